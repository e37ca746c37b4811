// The hero's damage, collisions and chomps in a level: which hits reach his
// health and what follows (death sound, recoil or blink), the collisions by
// the other's class and their common end, the attack's damage with its
// impact sounds, effect sets and wall recoils, standing on an enemy, and the
// ghost chain's points.
#include <gtest/gtest.h>

#include <cmath>

#include "Characters/PlayerStates.h"
#include "Enemies/CAIBase.h"
#include "Enemies/CAIState.h"
#include "Enemies/CEnemyStateManager.h"
#include "Enemies/CPropMortarRocket.h"
#include "Enemies/CSpectralHunter.h"
#include "FrontEnd/CComponent_Hud.h"
#include "Game/FrontEnd/HudPopUps.h"
#include "Game/Characters/HeroLevel.h"
#include "Props/CPropDestructableObject.h"
#include "Framework/Nodes/SBodyOwner.h"
#include "Framework/Player/SDamage.h"
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bSimulation.h"

namespace {

constexpr float kStillVelocity[4] = {0.0f, 0.0f, 0.0f, 1.0f};

// A prop that records the damage it is given and answers as told.
class CStruckProp : public CPropObjectBase {
public:
    int Damage(SDamage* damage) override
    {
        damages.push_back(*damage);
        return answer;
    }
    std::vector<SDamage> damages;
    int answer = 0;
};

// An enemy of the type that records its damage; a spectral creature as well, for the pill.
class CStruckEnemy : public CSpectralHunter {
public:
    CStruckEnemy()
    {
        m_pDeathState = new ("File", 0, BALLOC_GAME) CAIState(this);
        m_enemyType = ENEMYTYPE_TESTENEMY;
    }
    int EnterChaseCondition() override { return 0; }
    int ExitChaseCondition() override { return 0; }
    int AttackCondition() override { return 0; }
    int FinishAttackCondition() override { return 0; }
    int FinishHurtCondition() override { return 0; }
    void CopyAttributesFromSpawner(CFWorldNode*) override {}
    int Damage(SDamage* damage) override
    {
        damages.push_back(*damage);
        return answer;
    }
    std::vector<SDamage> damages;
    int answer = 1;
};

struct HeroHurt : HeroLevel {
    void TearDown() override
    {
        for (CPropObjectBase* prop : props) {
            prop->fKind = FSIMOBJKIND_UNSET;
            prop->fBody = nullptr;
            delete prop;
        }
        for (_TBBody* made : bodies)
            bcBodyDelete(made, 0);
        g_pLastStandingOnNode = nullptr;
        HeroLevel::TearDown();
    }
    // A node of the class id at the position, with a sphere body there (centre at y).
    template <class Prop = CStruckProp>
    Prop* Other(EFEntityClassId id, float x = 0.0f, float y = 0.0f, float z = -100.0f)
    {
        // The node's: it lets the class go.
        CFEntityClass* made = fGlobalEntityClassFactories[id]();
        auto* prop = new ("File", 0, BALLOC_GAME) Prop;
        prop->fEntityClass = made;
        prop->InitNode();
        prop->GetSafeTransform()->SetPosition(x, y, z);
        const float at[4] = {x, y, z, 1.0f};
        _TBBody* made_body = bcBodyCreate(nullptr, geometry, nullptr, at, nullptr, 0, 0, nullptr);
        bodies.push_back(made_body);
        prop->fKind = FSIMOBJKIND_BODY;
        prop->fBody = made_body;
        prop->fFlags |= FWORLDNODE_ENABLED;
        props.push_back(prop);
        return prop;
    }
    // A collision of the hero's body (first) with the other, its normal (from the other to the hero) as given.
    _TBSimulationCollision Hit(CPropObjectBase* other, float nx, float ny, float nz)
    {
        _TBSimulationCollision hit = {};
        hit.collision.normal[0] = nx, hit.collision.normal[1] = ny, hit.collision.normal[2] = nz;
        hit.collision.point[0] = 0.0f, hit.collision.point[1] = 40.0f, hit.collision.point[2] = -40.0f;
        hit.collision.point[3] = 1.0f;
        hit.body1 = body;
        hit.body2 = other->fGetBody();
        return hit;
    }
    int Collide(CPropObjectBase* other, float nx = 0.0f, float ny = 0.0f, float nz = 1.0f)
    {
        _TBSimulationCollision hit = Hit(other, nx, ny, nz);
        return gulpo->CollidedWith(other->fEntityClass->fId, other, &hit, 1);
    }
    SDamage Blow(EDamagedBy cause, int amount, CPropObjectBase* source = nullptr)
    {
        const float at[4] = {0.0f, 0.0f, -100.0f, 1.0f};
        SDamage damage = SDamage::Of(cause, at, kStillVelocity);
        damage.m_amount = amount;
        damage.m_pSource = source;
        return damage;
    }

    std::vector<CPropObjectBase*> props;
    std::vector<_TBBody*> bodies;
};

// Each row from health 5 (unless it gives another) on the ground, blinking without recoil, unless it says otherwise.
TEST_F(HeroHurt, DamageIsTakenOrIgnoredByCauseStateAndPill)
{
    const struct {
        const char* what;
        EDamagedBy cause;
        int amount;
        int attack;
        int pill;
        float standing;
        uint32_t heroFlags;
        EFEntityClassId source;
        int taken, health;
        bool blinks, recoils;
        int before = 5;
    } cases[] = {
        {"a hit on the ground blinks", DAMAGEDBY_HIT, 2, 0, -1, 10.0f, 0, FENTITYCLASSID_NULL, 1, 3, true, false},
        {"in the air he is knocked back", DAMAGEDBY_HIT, 2, 0, -1, 0.0f, 0, FENTITYCLASSID_NULL, 1, 3, true, true},
        {"the recoil flag knocks back", DAMAGEDBY_HIT, 1, 0, -1, 10.0f, 0x40000, FENTITYCLASSID_NULL, 1, 4, true, true},
        {"stomping", DAMAGEDBY_HIT, 2, 4, -1, 10.0f, 0, FENTITYCLASSID_NULL, 0, 5, false, false},
        {"instant death takes one", DAMAGEDBY_INSTANTDEATH, 50, 0, -1, 10.0f, 0, FENTITYCLASSID_NULL, 1, 4, true, false},
        {"crumpet while punching", DAMAGEDBY_CRUMPETMONSTER, 1, 5, -1, 10.0f, 0, FENTITYCLASSID_NULL, 0, 5, false, false},
        {"crumpet while rolling", DAMAGEDBY_CRUMPETMONSTER, 1, 8, -1, 10.0f, 0, FENTITYCLASSID_NULL, 1, 4, true, false},
        {"a sting while punching", DAMAGEDBY_STING, 1, 6, -1, 10.0f, 0, FENTITYCLASSID_MASTERENEMY, 0, 5, false, false},
        {"a sting while rolling", DAMAGEDBY_STING, 3, 8, -1, 10.0f, 0, FENTITYCLASSID_MASTERENEMY, 1, 2, true, false},
        {"a creature's sting at its own amount", DAMAGEDBY_STING, 3, 6, -1, 10.0f, 0, FENTITYCLASSID_MASTERSPECTRALHUNTER,
         1, 4, true, false},
        {"chrome ignores a hit", DAMAGEDBY_HIT, 2, 0, 1, 0.0f, 0, FENTITYCLASSID_NULL, 0, 5, false, false},
        {"chrome: a dangerous object recoils, no harm", DAMAGEDBY_DANGEROUSOBJECT, 2, 0, 1, 0.0f, 0,
         FENTITYCLASSID_NULL, 1, 5, false, true},
        {"chrome: the death drop hurts", DAMAGEDBY_DEATHDROP, 2, 0, 1, 10.0f, 0, FENTITYCLASSID_NULL, 1, 3, true, false},
        {"four off five leaves one", DAMAGEDBY_HIT, 4, 0, -1, 10.0f, 0, FENTITYCLASSID_NULL, 1, 1, true, false},
        {"at one, a hit of one leaves him at 0, alive", DAMAGEDBY_HIT, 1, 0, -1, 10.0f, 0, FENTITYCLASSID_NULL, 1, 0,
         true, false, 1},
    };
    for (const auto& c : cases) {
        game->m_player.Health(c.before);
        gulpo->m_hurtTimer = 0.0f;
        gulpo->m_attackDamageKind = c.attack;
        gulpo->m_pillType = c.pill;
        gulpo->m_standingTime = c.standing;
        gulpo->fFlags = (gulpo->fFlags & ~0x40000u) | c.heroFlags;
        Force(gulpo->m_pBreatheState);
        CPropObjectBase* source = c.source ? Other(c.source) : nullptr;
        SDamage damage = Blow(c.cause, c.amount, source);
        EXPECT_EQ(gulpo->Damage(&damage), c.taken) << c.what;
        EXPECT_EQ(game->m_player.Health(), c.health) << c.what;
        EXPECT_EQ(gulpo->m_hurtTimer, c.blinks ? 240.0f : 0.0f) << c.what;
        EXPECT_EQ(In(gulpo->m_pRecoilState), c.recoils) << c.what;
        EXPECT_EQ(Played("s_ge_gulpo_hurt.wav"), c.blinks) << c.what;
        sounds->calls.clear();
    }
    gulpo->m_pillType = -1;
    gulpo->fFlags &= ~0x40000u;
}

TEST_F(HeroHurt, NothingHurtsWhileBlinkingInvincibleInACutsceneOrDying)
{
    SDamage damage = Blow(DAMAGEDBY_HIT, 2);
    gulpo->m_hurtTimer = 1.0f;
    EXPECT_EQ(gulpo->Damage(&damage), 0) << "a second hit within 240 sixtieths";
    gulpo->m_hurtTimer = 0.0f;
    g_GULPO_INVINCIBLE = 1;
    EXPECT_EQ(gulpo->Damage(&damage), 0);
    g_GULPO_INVINCIBLE = 0;
    game->m_gameFlags |= 0x40000000;
    EXPECT_EQ(gulpo->Damage(&damage), 0);
    game->m_gameFlags &= ~0x40000000u;
    Force(gulpo->m_pStateDie);
    EXPECT_EQ(gulpo->Damage(&damage), 0);
    EXPECT_EQ(game->m_player.Health(), 5);
    EXPECT_EQ(gulpo->Damage(nullptr), 0);
}

// Health runs to -1: the last hit asks for the die state (which takes it) and plays the death cry, without blinking.
TEST_F(HeroHurt, TheLastHitAsksForDeath)
{
    CAcceptingState* die = Accepting(gulpo->m_pStateDie);
    game->m_player.Health(0);
    SDamage damage = Blow(DAMAGEDBY_HIT, 2);
    EXPECT_EQ(gulpo->Damage(&damage), 1);
    EXPECT_EQ(game->m_player.Health(), -1);
    EXPECT_EQ(die->entered, 1);
    EXPECT_TRUE(Played("s_ge_gulpo_die.wav"));
    EXPECT_FALSE(Played("s_ge_gulpo_hurt.wav"));
    EXPECT_EQ(gulpo->m_hurtTimer, 0.0f);
}

TEST_F(HeroHurt, ClassesThatActOnTouch)
{
    CAcceptingState* slide = Accepting(gulpo->m_pStatePoleSlide);
    CAcceptingState* swing = Accepting(gulpo->m_pStatePoleSwing);
    // The fireman pole: only in the air and more than 200 above its origin.
    CPropObjectBase* pole = Other(FENTITYCLASSID_FIREMANPOLE, 0.0f, -150.0f);
    gulpo->m_standingTime = 10.0f;
    gulpo->fTransform->SetPosition(0.0f, 100.0f, 0.0f);
    Collide(pole);
    EXPECT_EQ(slide->entered, 0) << "grounded";
    gulpo->m_standingTime = 0.0f;
    gulpo->fTransform->SetPosition(0.0f, 50.0f, 0.0f);
    Collide(pole);
    EXPECT_EQ(slide->entered, 0) << "200 above";
    gulpo->fTransform->SetPosition(0.0f, 51.0f, 0.0f);
    Collide(pole);
    EXPECT_EQ(slide->entered, 1);
    EXPECT_EQ(slide->data, pole);
    // The swing pole, unless swinging already.
    CPropObjectBase* bar = Other(FENTITYCLASSID_POLE);
    Collide(bar);
    EXPECT_EQ(swing->entered, 1);
    EXPECT_EQ(swing->data, bar);
    Collide(bar);
    EXPECT_EQ(swing->entered, 1) << "already swinging";
    // A spawner hurts him (cause 32, one point).
    Force(gulpo->m_pBreatheState);
    gulpo->m_standingTime = 10.0f;
    Collide(Other(FENTITYCLASSID_SPECTRALHUNTERSPAWNER));
    EXPECT_EQ(game->m_player.Health(), 4);
    EXPECT_EQ(gulpo->m_hurtTimer, 240.0f);
    // A rocket not yet armed lets him through and leaves his group out.
    CPropObjectBase* rocket = Other(FENTITYCLASSID_MORTARROCKET);
    EXPECT_EQ(Collide(rocket), 0);
    EXPECT_EQ(rocket->fGetBody()->collisionNode->exclusion & 0x40000u, 0x40000u);
    // A landed one is solid to him: his group stays in.
    auto* landed = Other<CPropMortarRocket>(FENTITYCLASSID_MORTARROCKET, 300.0f);
    landed->m_landed = 1;
    Collide(landed);
    EXPECT_EQ(landed->fGetBody()->collisionNode->exclusion & 0x40000u, 0u);
    // A bounce pad without a journey: the collision stands whether he bounces or walks.
    CStruckProp* pad = Other(FENTITYCLASSID_B_DOING);
    EXPECT_EQ(Collide(pad), 1);
    EXPECT_TRUE(pad->damages.empty());
}

TEST_F(HeroHurt, ContactWithAnySpectralSpawnerHurts)
{
    for (EFEntityClassId spawner : {FENTITYCLASSID_SPECTRALSPITTERSPAWNER, FENTITYCLASSID_SPECTRALHUNTERSPAWNER,
                                    FENTITYCLASSID_SPECTRALSNEAKERSPAWNER}) {
        game->m_player.Health(5);
        gulpo->m_hurtTimer = 0.0f;
        CPropObjectBase* other = Other(spawner);
        _TBSimulationContact contact = {};
        contact.body1 = body;
        contact.body2 = other->fGetBody();
        contact.next = &contact;
        gulpo->InContactWith(spawner, other, &contact, 1);
        EXPECT_EQ(game->m_player.Health(), 4) << spawner;
    }
}

// The classic pill's bite: an edible creature is eaten once the pill has more than 25 sixtieths left.
TEST_F(HeroHurt, AnEdibleCreatureIsEatenDuringTheClassicPill)
{
    CAcceptingState* eat = Accepting(gulpo->m_pStateEatGhost);
    auto* creature = Other<CStruckEnemy>(FENTITYCLASSID_MASTERSPECTRALHUNTER);
    gulpo->m_pillType = 0;
    gulpo->m_pillTimer = 25.0f;
    creature->SetChompable(1);
    Collide(creature);
    EXPECT_EQ(eat->entered, 0) << "25 sixtieths left";
    gulpo->m_pillTimer = 26.0f;
    creature->SetChompable(0);
    Collide(creature);
    EXPECT_EQ(eat->entered, 0) << "not edible";
    creature->SetChompable(1);
    creature->m_pBlueState->m_subState = 4;
    Collide(creature);
    EXPECT_EQ(eat->entered, 1);
    EXPECT_EQ(creature->m_pBlueState->m_eaten, 0) << "leaving the blue state";
    Force(gulpo->m_pBreatheState);
    creature->m_pBlueState->m_subState = 1;
    Collide(creature);
    EXPECT_EQ(eat->entered, 2);
    EXPECT_EQ(creature->m_pBlueState->m_eaten, 1);
    EXPECT_EQ(creature->m_chompable, 1) << "an eaten creature stays edible";
    gulpo->m_pillTimer = GULPO_NO_PILL_TIME;
    gulpo->m_pillType = -1;
}

// Rolling passes through what is reeling, dying, disabled or destroyed; walking passes only through reeling enemies.
TEST_F(HeroHurt, TheCommonEndLetsHimThroughWhatCannotStopHim)
{
    auto* enemy = Other<CStruckEnemy>(FENTITYCLASSID_MASTERENEMY);
    enemy->answer = 0;
    auto* crate = Other<CPropDestructableObject>(FENTITYCLASSID_DESTRUCTABLEOBJECT);
    EXPECT_EQ(Collide(enemy), 1);
    enemy->m_hurtMotion = 1;
    EXPECT_EQ(Collide(enemy), 0) << "reeling";
    enemy->m_hurtMotion = 0;
    crate->m_hitPoints = 0;
    EXPECT_EQ(Collide(crate), 1) << "walking into a destroyed prop";
    Force(gulpo->m_pStateRevRoll);
    ASSERT_TRUE(In(gulpo->m_pStateRevRoll));
    gulpo->m_attackDamageKind = 0;
    EXPECT_EQ(Collide(crate), 0) << "rolling into a destroyed prop";
    crate->m_hitPoints = 1;
    EXPECT_EQ(Collide(crate), 1);
    EXPECT_EQ(Collide(enemy), 1);
    enemy->fFlags &= ~FWORLDNODE_ENABLED;
    EXPECT_EQ(Collide(enemy), 0) << "disabled";
    enemy->fFlags |= FWORLDNODE_ENABLED;
    enemy->m_pStateManager = new ("File", 0, BALLOC_GAME) CEnemyStateManager(enemy, "Enemy", 4);
    enemy->m_pStateManager->RequestStateChange(enemy->m_pDeathState, false, false, nullptr, true);
    EXPECT_EQ(Collide(enemy), 0) << "dying";
}

// Each attack kind's damage, and the impact set by size: the punches' stages 0 to 2, else 1 or 2 by amount.
TEST_F(HeroHurt, AttacksDamageWhatTheyTouchWithTheirImpactSet)
{
    const struct {
        int kind;
        EDamagedBy cause;
        int amount;
        bool big;
        const char* teleport;
    } cases[] = {
        {1, DAMAGEDBY_LIGHTHIT, 2, true, "FX_PunchImpactTeleportBig"},
        {5, DAMAGEDBY_BITE, 1, false, "FX_PunchImpactTeleportSmall"},
        {6, DAMAGEDBY_SCRATCH, 1, false, "FX_PunchImpactTeleport"},
        {7, DAMAGEDBY_SHOCK, 2, true, "FX_PunchImpactTeleportBig"},
        {8, DAMAGEDBY_BLAST, 6, true, "FX_PunchImpactTeleportBig"},
    };
    for (const auto& c : cases) {
        auto* enemy = Other<CStruckEnemy>(FENTITYCLASSID_MASTERENEMY, 0.0f, 60.0f);
        gulpo->m_attackDamageKind = c.kind;
        gulpo->m_attackActive = 1;
        const int sparks = Started("FX_PunchImpactSparks"), bigSparks = Started("FX_PunchImpactSparksBig");
        const int teleports = Started(c.teleport);
        Collide(enemy);
        ASSERT_EQ(enemy->damages.size(), 1u) << c.kind;
        EXPECT_EQ(enemy->damages[0].m_cause, c.cause) << c.kind;
        EXPECT_EQ(enemy->damages[0].m_amount, c.amount) << c.kind;
        EXPECT_EQ(enemy->damages[0].m_pSource, gulpo) << c.kind;
        EXPECT_EQ(Started("FX_PunchImpactSparks") - sparks, c.big ? 0 : 1) << c.kind;
        EXPECT_EQ(Started("FX_PunchImpactSparksBig") - bigSparks, c.big ? 1 : 0) << c.kind;
        EXPECT_EQ(Started(c.teleport) - teleports, 1) << c.kind;
    }
    // A punch outside its attack window, a punch from above and a roll into a pick-up do nothing.
    auto* enemy = Other<CStruckEnemy>(FENTITYCLASSID_MASTERENEMY, 0.0f, 60.0f);
    gulpo->m_attackDamageKind = 5;
    gulpo->m_attackActive = 0;
    Collide(enemy);
    gulpo->m_attackActive = 1;
    gulpo->fTransform->SetPosition(0.0f, 36.0f, 0.0f);
    Collide(enemy);
    EXPECT_TRUE(enemy->damages.empty());
    gulpo->fTransform->SetPosition(0.0f, 0.0f, 0.0f);
    gulpo->m_attackDamageKind = 8;
    CStruckProp* pickup = Other(FENTITYCLASSID_COLLECTIBLE);
    Collide(pickup);
    EXPECT_TRUE(pickup->damages.empty());
    gulpo->m_attackDamageKind = 0;
}

// Stage by punch, volume 255 from 2 points up (else 180), by what was struck.
TEST_F(HeroHurt, PunchImpactsSoundByStageAndByWhatWasStruck)
{
    auto* metal = Other<CStruckEnemy>(FENTITYCLASSID_MASTERENEMY);
    metal->m_enemyType = ENEMYTYPE_SPINNER_T1;
    auto* soft = Other<CStruckEnemy>(FENTITYCLASSID_MASTERENEMY);
    CStruckProp* wall = Other(FENTITYCLASSID_PROPBODYBASE);
    const struct {
        int kind;
        CPropObjectBase* other;
        int amount;
        const char* sample;
        int volume;
    } cases[] = {
        {5, metal, 1, "s_ge_enemy_impact_metal_1.wav", 180}, {7, metal, 2, "s_ge_enemy_impact_metal_3.wav", 255},
        {6, soft, 1, "s_ge_punch_impact_2.wav", 180},        {7, soft, 4, "s_ge_punch_impact_3.wav", 255},
        {5, wall, 1, "mun_punch_01.wav", 180},               {6, wall, 2, "mun_punch_02.wav", 255},
        {7, wall, 1, "mun_punch_02.wav", 180},
    };
    for (const auto& c : cases) {
        sounds->calls.clear();
        gulpo->m_attackDamageKind = c.kind;
        gulpo->PlayAttackImpactSound(c.other, c.amount);
        EXPECT_TRUE(Played(c.sample, c.volume)) << c.sample;
        EXPECT_EQ(sounds->calls.size(), 1u) << c.sample;
    }
    sounds->calls.clear();
    gulpo->m_attackDamageKind = 1;
    gulpo->PlayAttackImpactSound(soft, 4);
    EXPECT_TRUE(sounds->calls.empty()) << "the butt bounce has no impact sound";
    gulpo->m_attackDamageKind = 0;
}

// A butt-bounce impact's teleport copy reads a class of its own without the
// ground glow; the template's class, and a punch's copy, keep it.
TEST_F(HeroHurt, AButtBounceImpactLeavesTheTeleportTemplatesClassAlone)
{
    auto* templateNode = dynamic_cast<CFWorldNodeEffect*>(Find("FX_PunchImpactTeleportBig"));
    ASSERT_NE(templateNode, nullptr);
    auto* shared = dynamic_cast<CECTeleportEffect*>(templateNode->fEntityClass);
    ASSERT_NE(shared, nullptr);
    ASSERT_EQ(shared->fGroundGlow, 1);
    const float at[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    SDamage slam = SDamage::Of(DAMAGEDBY_LIGHTHIT, at, kStillVelocity);
    gulpo->StartAttackImpactEffects(5.0f, -30.0f, &slam, 0);
    EXPECT_EQ(shared->fGroundGlow, 1);
    CFWorldNodeEffect* copy = nullptr;
    for (CFWorldNode* node = LevelSector()->fFirstNode; node && !copy; node = node->fNextSibling)
        if (std::string(node->fName).rfind("FX_PunchImpactTeleportBig", 0) == 0)
            copy = dynamic_cast<CFWorldNodeEffect*>(node);
    ASSERT_NE(copy, nullptr);
    auto* own = dynamic_cast<CECTeleportEffect*>(copy->fCurrentClass);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, shared);
    EXPECT_EQ(own->fGroundGlow, 0);
    // Placed 5 ahead (along -z) and 30 below the hero.
    EXPECT_FLOAT_EQ(copy->fTransform->fPosition[2], -5.0f);
    EXPECT_FLOAT_EQ(copy->fTransform->fPosition[1], -30.0f);
}

// Facing -z into a wall whose normal (toward him) is +z: a refused punch
// recoils him back out at 400 for 0.1 s; a roll at 800 for 0.2 s with the
// shockwave and the thump, unless a body carries the no-recoil flag.
TEST_F(HeroHurt, BlowsThatDoNotLandRecoilFromAWallHeFaces)
{
    CStruckProp* wall = Other(FENTITYCLASSID_PROPBODYBASE, 0.0f, 200.0f);
    auto* recoil = static_cast<CPlayerStateRecoil*>(gulpo->m_pRecoilState);
    const struct {
        const char* what;
        int kind;
        float nx, ny, nz;
        uint32_t wallFlags;
        bool recoils;
        float push, seconds;
    } cases[] = {
        {"a punch", 5, 0.0f, 0.0f, 1.0f, 0, true, 400.0f, 0.1f},
        {"a roll", 8, 0.0f, 0.0f, 1.0f, 0, true, 800.0f, 0.2f},
        {"a roll into a flagged body", 8, 0.0f, 0.0f, 1.0f, 0x80000, false, 0.0f, 0.0f},
        {"a steep surface", 5, 0.0f, 0.3f, 0.954f, 0, false, 0.0f, 0.0f},
        {"a wall to the side", 5, 1.0f, 0.0f, 0.0f, 0, false, 0.0f, 0.0f},
        {"a butt bounce", 1, 0.0f, 0.0f, 1.0f, 0, false, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        Force(gulpo->m_pBreatheState);
        recoil->m_pushTimer = 0.0f;
        sounds->calls.clear();
        wall->fGetBody()->flags = c.wallFlags;
        gulpo->m_attackDamageKind = c.kind;
        gulpo->m_attackActive = 1;
        const int shockwaves = Started("FX_RecoilShockwave");
        // As the hero sees it: the normal into the wall.
        _TBCollision seen = Hit(wall, -c.nx, -c.ny, -c.nz).collision;
        gulpo->CheckCauseCollisionDamage(wall, &seen, 1);
        EXPECT_EQ(In(gulpo->m_pRecoilState), c.recoils) << c.what;
        if (!c.recoils)
            continue;
        EXPECT_FLOAT_EQ(recoil->m_pushVelocity[2], c.push) << c.what;
        EXPECT_FLOAT_EQ(recoil->m_pushVelocity[0], 0.0f) << c.what;
        EXPECT_FLOAT_EQ(recoil->m_pushTimer, c.seconds) << c.what;
        EXPECT_EQ(Started("FX_RecoilShockwave") - shockwaves, c.kind == 8 ? 1 : 0) << c.what;
        EXPECT_EQ(Played("s_ge_hit_wall_bass.wav"), c.kind == 8) << c.what;
    }
    gulpo->m_attackDamageKind = 0;
}

// Revving on a plate he is thrown back level, away from where the hit came
// from, at 500, with the plate's launch of 10 instead of 14.63.
TEST_F(HeroHurt, AHitWhileRevvingOnAPlateThrowsHimBackFromIt)
{
    CStruckProp* plate = Other(FENTITYCLASSID_REVROLLPLATE);
    gulpo->m_pRevRollPlate = reinterpret_cast<CPropRevRollPlate*>(plate);
    Force(gulpo->m_pStateStaticRevRoll);
    gulpo->m_standingTime = 10.0f;
    const float from[4] = {30.0f, 80.0f, 40.0f, 1.0f};
    SDamage damage = SDamage::Of(DAMAGEDBY_HIT, from, kStillVelocity);
    EXPECT_EQ(gulpo->Damage(&damage), 1);
    ASSERT_TRUE(In(gulpo->m_pRecoilState));
    // From (30, 40) to (0, 0): (-0.6, -0.8) x 500.
    EXPECT_NEAR(body->velocity[0], -300.0f, 1e-3f);
    EXPECT_NEAR(body->velocity[2], -400.0f, 1e-3f);
    EXPECT_FLOAT_EQ(static_cast<CPlayerStateRecoil*>(gulpo->m_pRecoilState)->m_launchSpeed, 10.0f);
    gulpo->m_pRevRollPlate = nullptr;
}

// Landing on an enemy (stood on it for 10 sixtieths) skids him off it at 700, horizontally.
TEST_F(HeroHurt, StandingOnAnEnemySkidsHimOff)
{
    CAcceptingState* skid = Accepting(gulpo->m_pStateSkidRoll);
    auto* enemy = Other<CStruckEnemy>(FENTITYCLASSID_MASTERENEMY, -30.0f, -50.0f, -40.0f);
    g_pLastStandingOnNode = enemy;
    gulpo->m_standingTime = 9.0f;
    gulpo->CheckStandingOnEnemy(enemy);
    EXPECT_EQ(skid->entered, 0) << "not stood long enough";
    Force(gulpo->m_pStateButtBounce);
    gulpo->m_standingTime = 10.0f;
    body->velocity[1] = 5.0f;
    gulpo->CheckStandingOnEnemy(enemy);
    EXPECT_EQ(skid->entered, 0) << "bouncing up";
    Force(gulpo->m_pBreatheState);
    gulpo->CheckStandingOnEnemy(enemy);
    EXPECT_EQ(skid->entered, 1);
    EXPECT_EQ(gulpo->m_standingTime, 0.0f);
    // From (-30, -40) to (0, 0): the direction (0.6, 0.8) x 700.
    EXPECT_NEAR(body->velocity[0], 420.0f, 1e-3f);
    EXPECT_NEAR(body->velocity[2], 560.0f, 1e-3f);
}

// 200, 400, 800, 1600; the fifth ghost counts but neither scores nor shows.
TEST_F(HeroHurt, GhostsEatenInAChainScoreDoublingUpToTheFourth)
{
    auto* hud = new ("File", 0, BALLOC_GAME) CComponent_Hud;
    auto* nodes = new ("File", 0, BALLOC_GAME) HudStringNodes(hud);
    game->m_pHud = hud;
    game->m_player.Score(0);
    const int totals[] = {200, 600, 1400, 3000, 3000};
    for (int i = 0; i < 5; i++) {
        CPropGulpo::EventChompGhost(nullptr);
        EXPECT_EQ(gulpo->m_ghostComboCount, i + 1);
        EXPECT_EQ(game->m_player.Score(), totals[i]) << i;
        EXPECT_EQ(game->m_player.GameScore(), totals[i]) << i;
    }
    EXPECT_EQ(gulpo->m_chompingGhost, 1);
    EXPECT_EQ(HudStringsInFlight(hud), 4) << "no string for the fifth";
    EXPECT_EQ(HudLatestString(hud), u"1600");
    // A classic pill restarts the count but keeps the chain.
    gulpo->EatPill(0);
    EXPECT_EQ(gulpo->m_ghostComboCount, 0);
    EXPECT_EQ(gulpo->m_ghostScoreStep, GULPO_GHOST_CHAIN_RUNNING);
    gulpo->SetChompingGhost(1);
    EXPECT_EQ(game->m_player.Score(), 3200);
    gulpo->SetChompingGhost(0);
    EXPECT_EQ(gulpo->m_chompingGhost, 0);
    EXPECT_EQ(game->m_player.Score(), 3200);
    // Its end ends the chain.
    gulpo->PillExpired();
    EXPECT_EQ(gulpo->m_ghostScoreStep, GULPO_GHOST_CHAIN_AT_REST);
    EXPECT_EQ(gulpo->m_ghostComboCount, 0);
    game->m_pHud = nullptr;
    delete nodes;
    delete hud;
}

TEST_F(HeroHurt, AChompStartsOnlyWhenTheMouthIsFree)
{
    gulpo->m_hurtTimer = 10.0f;
    gulpo->Chomp(0);
    EXPECT_EQ(gulpo->m_chomping, 0) << "hurt";
    gulpo->m_hurtTimer = 0.0f;
    Force(gulpo->m_pStateFollowMunChain);
    gulpo->Chomp(0);
    EXPECT_EQ(gulpo->m_chomping, 0) << "following a chain";
    Force(gulpo->m_pBreatheState);
    gulpo->Chomp(0);
    EXPECT_EQ(gulpo->m_chomping, 1);
    EXPECT_EQ(gulpo->m_pFaceAnimNode, nullptr) << "no head to play it: no face node";
}

}   // namespace
