// The demo disc's level "levels\demo\shock", loaded over the static world
// "S1" and played with the pads: the hero, with the electric pill, holds
// Circle before a test enemy, a gun turret and an electrified switch in
// turn. His bolts land on what he shocks; the enemy is hurt once an attack,
// the turret's six hit points go in one attack for exactly 500 and its
// pop-up, a turret is shocked once until another turret has been, and the
// switch switches on and lights its counter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Characters/GulpoStateCommon.h"
#include "Enemies/CTestEnemy.h"
#include "Framework/Nodes/LevelLogicNodes.h"
#include "Framework/Player/SDamage.h"
#include "FrontEnd/CComponent_Hud.h"
#include "Game/Enemies/RosterLevelEnv.h"
#include "Game/FrontEnd/HudPopUps.h"
#include "Platform/plPad.h"
#include "Props/CPropDestructableObject.h"
#include "Props/CPropElectrifiedTimedCollectible.h"
#include "Props/CPropGunTurret.h"

namespace {

// The yard's test enemy, counting the electric attack's shocks it is dealt.
class CShockYardProbe : public CTestEnemy {
public:
    int Damage(SDamage* damage) override
    {
        shocks += damage->m_cause == DAMAGEDBY_ELECTRICATTACK;
        return CTestEnemy::Damage(damage);
    }
    int shocks = 0;
};

CFWorldNode* MakeShockYardProbe() { return new ("File", 0, BALLOC_GAME) CShockYardProbe; }

struct ShockYard : RosterLevelEnv {
    void SetUp() override
    {
        RosterLevelEnv::SetUp();
        frRegisterNodeFactory("CShockYardProbe", MakeShockYardProbe);
        ASSERT_NO_FATAL_FAILURE(LoadRoster("shock", "Yard", "YardCamera"));
        hud = new ("File", 0, BALLOC_GAME) CComponent_Hud;
        nodes = new ("File", 0, BALLOC_GAME) HudStringNodes(hud);
        game->m_pHud = hud;
        Frames(30);   // he lands
        hero->m_pillType = GULPO_PILL_ELECTRIC;
        hero->m_pillTimer = 3600.0f;
    }
    void TearDown() override
    {
        game->m_pHud = nullptr;
        delete nodes;
        delete hud;
        RosterLevelEnv::TearDown();
    }
    // Circle pressed the next frame and let go after the frames given, as the pads play it.
    void HoldCircle(int frames)
    {
        const uint32_t now = plRetraceCount();
        const std::string text = std::to_string(now + 1) + " 0 buttons=B\n" + std::to_string(now + 1 + frames) +
                                 " 0 buttons=\n";
        std::string error;
        ASSERT_TRUE(plPadScriptLoadText(text, error)) << error;
    }
    // Every bolt's far end on the node's actor: within the reach of its nodes from its place.
    void ExpectBoltsOn(const CFWorldNode* node, float reach) const
    {
        for (int k = 0; k < 4; k++) {
            ASSERT_NE(hero->m_pBoltTargets[k], nullptr) << k;
            const float* end = hero->m_pBoltTargets[k]->fPosition;
            const float* at = node->fTransform->fPosition;
            EXPECT_LT(std::hypot(end[0] - at[0], end[1] - at[1], end[2] - at[2]), reach) << k;
        }
    }

    CComponent_Hud* hud = nullptr;
    HudStringNodes* nodes = nullptr;
};

TEST_F(ShockYard, TheTurretsSixHitPointsGoInOneAttackForExactly500AndItsPopUp)
{
    auto* turret = Get<CPropGunTurret>(level, "Turret");
    ASSERT_NE(turret, nullptr);
    ASSERT_EQ(turret->m_hitPoints, 6);
    const int score = game->m_player.Score();
    const int popUps = HudStringsInFlight(hud);   // the HUD is not run here: its strings stay
    PlaceStanding(hero, 0.0f, 0.0f);   // 400 before it, facing it
    HoldCircle(60);
    Frames(2);
    ASSERT_EQ(hero->m_electricAttackActive, 1);
    ExpectBoltsOn(turret, 100.0f);
    EXPECT_EQ(turret->m_hitPoints, 0);
    EXPECT_NE(turret->m_deathState, DESTRUCTABLE_ALIVE);
    Frames(60);   // held on: the turret is not shocked again
    EXPECT_EQ(game->m_player.Score(), score + 500);
    EXPECT_EQ(HudStringsInFlight(hud), popUps + 1);
    EXPECT_EQ(HudLatestString(hud), u"500");
    EXPECT_EQ(hero->m_electricAttackActive, 0) << "let go";
    EXPECT_EQ(hero->m_pLastShockedTurret, turret) << "kept after the attack";

    HoldCircle(20);   // a second attack finds nothing: the turret is gone
    Frames(21);
    EXPECT_EQ(game->m_player.Score(), score + 500);
    EXPECT_EQ(HudStringsInFlight(hud), popUps + 1);
}

TEST_F(ShockYard, ATurretIsShockedOnceUntilAnotherTurretHasBeen)
{
    auto* tough = Get<CPropGunTurret>(level, "Tough");
    auto* turret = Get<CPropGunTurret>(level, "Turret");
    ASSERT_TRUE(tough && turret);
    const int score = game->m_player.Score();
    PlaceStanding(hero, 0.0f, -1100.0f);   // 400 before Tough, Turret behind him
    for (int attack = 0; attack < 2; attack++) {
        HoldCircle(30);
        Frames(32);
        EXPECT_EQ(tough->m_hitPoints, 6) << "one shock in all, attack " << attack;
        EXPECT_EQ(hero->m_pLastShockedTurret, tough);
    }
    PlaceStanding(hero, 0.0f, 0.0f);
    HoldCircle(5);
    Frames(7);
    EXPECT_EQ(turret->m_hitPoints, 0);
    EXPECT_EQ(hero->m_pLastShockedTurret, turret);
    PlaceStanding(hero, 0.0f, -1100.0f);
    HoldCircle(5);
    Frames(7);
    EXPECT_EQ(tough->m_hitPoints, 0) << "shocked again once another was";
    EXPECT_EQ(game->m_player.Score(), score + 1000);
}

// The attack hurts the enemy through its hurt state alone: while the attack holds it, it loses 6 each
// time its hurt clip ends. Its clip set has no "electrocuted", so its hit clip "gethit" repeats: frames 270
// to 284 of the set, over once its time passes 14/60 s. The first clip starts in the frame of the shock,
// before the enemy's animation steps on, and is seen over 14 frames later; each replay starts after its
// frame's step, so the next losses come 15 frames apart. Held 60 frames, it loses 6 four times; the clip
// playing when he lets go ends the hurt.
TEST_F(ShockYard, TheTestEnemyIsShockedOnceAnAttackAndDrainedOnceEachHurtClip)
{
    auto* probe = Pooled<CShockYardProbe>(ENEMYTYPE_TESTENEMY);
    ASSERT_NE(probe, nullptr);
    ASSERT_EQ(probe->m_poolState, ENEMYPOOL_ACTIVE);
    const int health = probe->m_health;
    PlaceStanding(hero, -1500.0f, 0.0f);
    Frames(40);   // he settles where he was put
    HoldCircle(60);
    int shockedAt = -1, last = health;
    std::vector<int> drains;
    for (int frame = 1; frame <= 80; frame++) {
        Frames(1);
        if (shockedAt < 0 && probe->shocks) {
            shockedAt = frame;
            ExpectBoltsOn(probe, 150.0f);
            EXPECT_EQ(hero->m_pLastShockedEnemy, probe);
            EXPECT_TRUE(probe->InState(probe->m_pHurtState));
        }
        if (probe->m_health != last) {
            EXPECT_EQ(last - probe->m_health, 6) << frame;
            drains.push_back(frame - shockedAt);
            last = probe->m_health;
        }
    }
    EXPECT_EQ(probe->shocks, 1) << "once in one attack";
    EXPECT_EQ(drains, (std::vector<int>{14, 29, 44, 59}));
    EXPECT_EQ(probe->m_health, health - 24);
    EXPECT_EQ(hero->m_electricAttackActive, 0);
    EXPECT_EQ(hero->m_pLastShockedEnemy, nullptr);
    EXPECT_FALSE(probe->InState(probe->m_pHurtState)) << "the last clip over";

    HoldCircle(5);
    Frames(2);
    EXPECT_EQ(probe->shocks, 2) << "again in the next";
}

TEST_F(ShockYard, TheSwitchSwitchesOnUnderTheBoltsAndOffAfterItsTime)
{
    auto* electricSwitch = Get<CPropElectrifiedTimedCollectible>(level, "Switch");
    auto* lights = Get<CCounter>(level, "Lights");
    ASSERT_TRUE(electricSwitch && lights);
    ASSERT_EQ(electricSwitch->m_state, ELECSWITCH_OFF);
    PlaceStanding(hero, 1500.0f, 0.0f);
    HoldCircle(10);
    Frames(3);
    ASSERT_EQ(hero->m_electricAttackActive, 1);
    ExpectBoltsOn(electricSwitch, 100.0f);
    EXPECT_EQ(electricSwitch->m_state, ELECSWITCH_ON);
    EXPECT_EQ(lights->m_value, 1);
    Frames(60);
    EXPECT_EQ(electricSwitch->m_state, ELECSWITCH_ON) << "on for 2 s";
    Frames(90);
    EXPECT_EQ(electricSwitch->m_state, ELECSWITCH_OFF);
    EXPECT_EQ(lights->m_value, 0);
}

}   // namespace
