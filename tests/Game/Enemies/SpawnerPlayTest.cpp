// The demo disc's spawner play level ("tests\spawnerplay") played headless
// with the hero walked by a pad script (tests/data/enemies/spawnerplay.pad):
// the garrison fills its three slots through its portal while the sentry's
// enemy walks in along its entrance spline; they patrol, and once the hero
// walks in one attacks while the others menace; a punch combo knocks the
// attacker down, the next combo's last punch throws it dead against the
// wall, the garrison's fourth enemy replaces it and the garrison runs out;
// with the electric pill the hero electrocutes the sentry's enemy, which
// leaves its spawner dead; re-enabled, the garrison is punched apart and
// takes its three enemies with it. Each death drops its spawner's dots,
// fades and goes back to its pool; the henchmen score by the combo count.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "Characters/CPropGulpo.h"
#include "Enemies/CAIBase.h"
#include "Enemies/CAIGenericChaseState.h"
#include "Enemies/CAIGenericDeathState.h"
#include "Enemies/CAIGenericHurtState.h"
#include "Enemies/CAIGenericMenaceState.h"
#include "Enemies/CAIGenericPatrolState.h"
#include "Enemies/CAIGenericStates.h"
#include "Enemies/CEnemyManager.h"
#include "Enemies/CGenericSpawner.h"
#include "Enemies/COneOffSpawner.h"
#include "Enemies/CTestEnemy.h"
#include "Game/DemoLevelEnv.h"
#include "Game/Framework/Overlays/PixelCheck.h"
#include "GameSchema/fEntityClasses.h"
#include "Korba/Common/Src/bDisplay/bPictureCheck.h"
#include "Props/CMundotFountainManager.h"
#include "bInput/bInput.h"
#include "bKernel/bString.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeCamera.h"
#include "frRuntime/frRegistries.h"

namespace {

// The game's test enemy of the type of its master class, with a menace state and a death that throws.
class CSpawnerPlayEnemy : public CTestEnemy {
public:
    CSpawnerPlayEnemy()
    {
        m_pMenaceState = new ("File", 0, BALLOC_GAME)
            CAIGenericMenaceState(this, bkStringCRC("breathe", 0), bkStringCRC("walk", 0), 0, 0);
        static_cast<CAIGenericDeathState*>(m_pDeathState)->m_throwable = 1;
    }
    void PostLoadFixup(CFMode_World* world, int pass) override
    {
        if (pass == 0 && fEntityClass && fEntityClass->fId == FENTITYCLASSID_MASTERHENCHMAN)
            m_enemyType = ENEMYTYPE_HENCHMAN;
        CTestEnemy::PostLoadFixup(world, pass);
    }
    // A spawner of another family names no animations: the test enemy's actor's own.
    void CopyAttributesFromSpawner(CFWorldNode* spawnerNode) override
    {
        CTestEnemy::CopyAttributesFromSpawner(spawnerNode);
        if (spawnerNode && spawnerNode->fEntityClass && spawnerNode->fEntityClass->HasClass(FENTITYCLASSID_TESTENEMY))
            return;
        const uint32_t walk = bkStringCRC("walk", 0), breathe = bkStringCRC("breathe", 0),
                       look = bkStringCRC("lookaround", 0);
        auto* patrol = static_cast<CAIGenericPatrolState*>(m_pPatrolState);
        patrol->m_walkAnim = walk;
        patrol->m_idleAnim = breathe;
        auto* chase = static_cast<CAIGenericChaseState*>(m_pChaseState);
        chase->m_runAnim = walk;
        chase->m_idleAnim = breathe;
        static_cast<CAIGenericAttackState*>(m_pAttackState)->m_attackAnim = look;
        static_cast<CAIGenericHurtState*>(m_pHurtState)->m_hitAnim = look;
        static_cast<CAIGenericDeathState*>(m_pDeathState)->m_deathAnim = breathe;
    }
};

CFWorldNode* MakeSpawnerPlayEnemy() { return new ("File", 0, BALLOC_GAME) CSpawnerPlayEnemy; }

// What one enemy did, as the frames saw it.
struct SSeen {
    float firstAt[3] = {};          // where it was on its first frame in play
    float minX = 1e9f, maxX = -1e9f;   // along its patrol
    std::set<std::string> states;   // every state (death sub-states as "deathN", the knock-down as "knockdown")
    int hurtReason = -1;            // the reason of its last hurt
    float wallZ = 0.0f;             // where it met the wall, thrown
};

struct SpawnerPlay : DemoLevelEnv {
    CGameMode_World* level = nullptr;
    CEnemyManager* manager = nullptr;
    CPropGulpo* hero = nullptr;
    CFWorldNodeCamera* camera = nullptr;
    CGenericSpawner* garrison = nullptr;
    COneOffSpawner* sentry = nullptr;
    std::map<std::string, SSeen> seen;
    int maxAttackers = 0, maxMenacing = 0, frame = 0;

    void SetUp() override
    {
        DemoLevelEnv::SetUp();
        frRegisterNodeFactory("CSpawnerPlayEnemy", MakeSpawnerPlayEnemy);
        bHoldRand = 91;   // the enemies' scales, pauses and rings: the same each run
        level = LoadHeroLevel("spawnerplay", "tests", "Arena", "PlayCamera", &hero, &camera);
        ASSERT_NE(level, nullptr) << log;
        game->m_controllers.Enable(true);
        manager = level->m_pEnemyManager;
        garrison = Get<CGenericSpawner>(level, "Garrison");
        sentry = Get<COneOffSpawner>(level, "Sentry");
        ASSERT_TRUE(manager && hero && camera && camera->fCamera && level->m_pMundotFountainManager);
        ASSERT_TRUE(garrison && sentry) << "the spawners are the game's own nodes";
    }
    void TearDown() override
    {
        game->m_controllers.Enable(false);
        game->m_pCurrentWorld = nullptr;
        DemoLevelEnv::TearDown();
    }
    CAIBase* Enemy(const char* name) { return Get<CAIBase>(level, name); }
    std::string StateOf(CAIBase* e)
    {
        CState* s = e->CurrentState();
        if (s == e->m_pDeathState)
            return "death" + std::to_string(static_cast<CAIGenericDeathState*>(s)->m_subState);
        if (s == e->m_pHurtState && static_cast<CAIGenericHurtState*>(s)->m_stage == 1)
            return "knockdown";
        return s == e->m_pPatrolState           ? "patrol"
               : s == e->m_pChaseState          ? "chase"
               : s == e->m_pAttackState         ? "attack"
               : s == e->m_pHurtState           ? "hurt"
               : s == e->m_pMenaceState         ? "menace"
               : s == e->m_pSplineEntranceState ? "entrance"
                                                : "other";
    }
    // Notes what every enemy in play does this frame.
    void Watch()
    {
        for (int type : {ENEMYTYPE_HENCHMAN, ENEMYTYPE_TESTENEMY}) {
            const CEnemyManager::SPool& pool = manager->m_pools[type];
            for (int i = 0; i < pool.size; i++) {
                CAIBase* e = pool.enemies[i];
                if (e->m_poolState == ENEMYPOOL_FREE || !e->fTransform)
                    continue;
                SSeen& s = seen[e->fName];
                const float* at = e->fTransform->fPosition;
                if (s.states.empty())
                    std::copy(at, at + 3, s.firstAt);
                const std::string state = StateOf(e);
                if (state == "patrol") {
                    s.minX = std::min(s.minX, at[0]);
                    s.maxX = std::max(s.maxX, at[0]);
                }
                if (state == "death8")
                    s.wallZ = at[2];
                if (e->InState(e->m_pHurtState) || e->InState(e->m_pDeathState))
                    s.hurtReason = e->m_lastHurtReason;
                s.states.insert(state);
            }
        }
        maxAttackers = std::max(maxAttackers, manager->m_attackerCount);
        maxMenacing = std::max(maxMenacing, manager->m_menaceCount);
    }
    // Runs the frames as the game does: the pads read, then the level's frame through the play camera.
    void FramesTo(int last)
    {
        for (; frame < last; frame++) {
            biReadDevices(1.0f / 60.0f);
            game->m_controllers.Update();
            FrameThrough(camera->fCamera);
            Watch();
        }
    }
    // The kills' points and any of the dots he ate since, 10 each.
    static void ExpectKillScore(int gained, int kills, int dots)
    {
        const int eaten = gained - kills;
        EXPECT_TRUE(eaten >= 0 && eaten % 10 == 0 && eaten <= 10 * dots) << gained << " for kills of " << kills;
    }
    bool Saw(const char* name, const char* state) { return seen[name].states.count(state) > 0; }
    int Score() const { return game->m_player.m_score; }
    // One frame drawn through the play camera, checked against the stored picture under enemies/; the frame
    // stays in the EFB for checks by hand.
    void Shoot(const char* stored)
    {
        DrawThrough(camera->fCamera);
        bCheckPicture(std::string("enemies/") + stored, 2);
        // Worked by hand: the ambient of 60 alone lights each face at 60 / 128 of its colour, rounded. The
        // camera at (0, 1800, -2200) looks 39.3 degrees down at the origin: the floor's far edge (z = 2000) is
        // 16.1 degrees above the view's middle, the wall's near face from 7.5 (its foot) to 12.0 (its top), the
        // origin in the middle; the middle column looks along x = 0, inside the wall's span (-1500 to 500).
        ExpectPixelByHand(256, 330, 42, 70, 38);   // the floor (90, 150, 80), below the middle: nearer than the fight
        ExpectPixelByHand(256, 131, 70, 52, 38);   // the wall's near face (150, 110, 80), 9.7 degrees up
        ExpectPixelByHand(256, 20, 0, 0, 0);       // past the floor's far edge
    }
};

TEST_F(SpawnerPlay, TheHeroFightsTheGarrisonAndTheSentryToTheirEnd)
{
    PlayPadFile("enemies/spawnerplay.pad");
    const CMundotFountainManager* dots = level->m_pMundotFountainManager;
    const int dotsBefore = dots->m_nextBody;

    // Five seconds standing: the garrison's three come through its portal (a portal of no depth: its mouth
    // at (-900, 60, 0), the enemies put down on the floor below it) and patrol its beat; the sentry's one
    // walks in along its spline at z = 300 and patrols its loop.
    FramesTo(300);
    for (const char* name : {"Trooper", "Trooper_1", "Trooper_2"}) {
        SCOPED_TRACE(name);
        EXPECT_NEAR(seen[name].firstAt[0], -900.0f, 5.0f);
        EXPECT_NEAR(seen[name].firstAt[2], 0.0f, 5.0f);
        EXPECT_GT(seen[name].maxX - seen[name].minX, 100.0f) << "along the beat";
    }
    EXPECT_EQ(garrison->m_numSpawned, 3);
    EXPECT_TRUE(Saw("Scout", "entrance") && Saw("Scout", "patrol"));
    EXPECT_NEAR(seen["Scout"].firstAt[0], 900.0f, 5.0f);
    EXPECT_EQ(maxAttackers + maxMenacing, 0) << "no one sees the hero yet";

    // He walks in: one attacker at a time, the others on the menace ring.
    FramesTo(700);
    EXPECT_EQ(maxAttackers, 2) << "the garrison's limit of one, and the sentry's enemy, which has none";
    EXPECT_GE(maxMenacing, 2);
    CAIBase* first = Enemy("Trooper_1");
    EXPECT_EQ(first->CurrentState(), first->m_pAttackState);
    Shoot("spawnerplay_menace.png");

    // The first combo knocks the attacker down with its last punch, there being others about (the first
    // punch of 1 and the last of 2 land: 5 - 1 - 2); it lies still for the stun.
    FramesTo(800);
    EXPECT_TRUE(Saw("Trooper_1", "knockdown"));
    EXPECT_EQ(first->m_health, 2);

    // The next combo's last punch (2) kills it: thrown away from the hero against the wall, it slides
    // down, fades and goes back to its pool. The kill scores 400 (the first of a combo) and its four dots
    // come out; the garrison's fourth replaces it.
    const int before = Score();
    FramesTo(990);
    EXPECT_TRUE(Saw("Trooper_1", "death6") && Saw("Trooper_1", "death8")) << "thrown, then against the wall";
    // The wall's face at 700, less the body's radius (40 at its scale of at least 1.36, as its pool's placed one).
    const float thrownRadius = first->fGetBody()->worldGeometry.sphere->radius;
    EXPECT_GE(thrownRadius, 40.0f * 1.36f - 0.01f);
    EXPECT_NEAR(seen["Trooper_1"].wallZ, 700.0f - thrownRadius, 5.0f);
    ExpectKillScore(Score() - before, 400, 4);
    EXPECT_EQ(dots->m_nextBody - dotsBefore, 4);
    EXPECT_EQ(garrison->m_numSpawned, 4);
    Shoot("spawnerplay_thrown.png");

    // With the electric pill his Circle electrocutes the sentry's enemy, which loses its 4 hit points when
    // its first hurt clip ends and dies without scoring (a test enemy scores nothing), fades, goes back to its
    // pool and leaves its one-off spawner dead; three more dots.
    FramesTo(1090);
    hero->EatPill(GULPO_PILL_ELECTRIC);
    const int beforeShock = Score();
    FramesTo(1450);
    EXPECT_EQ(seen["Scout"].hurtReason, 9) << "electrocuted";
    EXPECT_TRUE(Saw("Scout", "death3"));
    EXPECT_EQ(Enemy("Scout")->m_poolState, ENEMYPOOL_FREE) << "faded and back in its pool";
    EXPECT_EQ(sentry->m_isDead, 1);
    EXPECT_EQ(dots->m_nextBody - dotsBefore, 7);
    ExpectKillScore(Score() - beforeShock, 0, 3);

    // The garrison ran out: four made, none more with its slots full again; re-enabled it counts afresh.
    FramesTo(1700);
    EXPECT_EQ(garrison->m_numSpawned, 4);
    garrison->ReEnable();
    EXPECT_EQ(garrison->m_numSpawned, 0);

    // He punches the garrison apart (1 hit point): it takes its three enemies down with it, each scoring
    // 400 times the combo's count (2, 3, 4: 3,600) and dropping its four dots.
    const int beforeBreak = Score();
    FramesTo(1945);
    EXPECT_TRUE(garrison->IsDead());
    for (const char* name : {"Trooper", "Trooper_2", "Trooper_3"}) {
        SCOPED_TRACE(name);
        CAIBase* e = Enemy(name);
        EXPECT_TRUE(e->InState(e->m_pDeathState));
    }
    ExpectKillScore(Score() - beforeBreak, 3600, 16);
    EXPECT_EQ(dots->m_nextBody - dotsBefore, 23) << "the garrison's own four, as a broken destructible, too";
    Shoot("spawnerplay_broken.png");
    {
        // The level has no lines of dots, yet the dropped dots are drawn where they came to rest, their centres
        // 22.5 up: four of them lie 97 round (-637, 115). The one at (-540, 22.5, 115) is 2918 deep, 91 above
        // the view's middle and 540 left of it, so row 224 - 91 / 2918 x 517 = 208 and column 256 - 540 / 2918
        // x 443 = 174 (443 pixels a tangent across); the one at (-637, 22.5, 18) is 2842 deep, 29 above and 637
        // left: row 219, column 157. Their pale sprites, not the floor, within two pixels of those places (a
        // dot's last bounce moves it by up to about ten units, as the fight's timing moves).
        for (const auto& [x, y] : {std::pair{174, 208}, std::pair{157, 219}}) {
            uint8_t rgba[5 * 5 * 4];
            plGXReadEFB(x - 2, y - 2, 5, 5, rgba);
            uint8_t brightest = 0;
            for (int i = 0; i < 5 * 5; i++)
                brightest = std::max(brightest, rgba[i * 4]);
            EXPECT_GT(brightest, 200) << x << ", " << y;
        }
    }
    FramesTo(2400);
    for (const char* name : {"Trooper", "Trooper_2", "Trooper_3"})
        EXPECT_EQ(Enemy(name)->m_poolState, ENEMYPOOL_FREE) << name;
}

}   // namespace
