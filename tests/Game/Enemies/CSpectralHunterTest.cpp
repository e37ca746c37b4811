// The spectral creatures: the type and states by master class, the classic
// pill (not during the portal entry), the pill's first 40 sixtieths ending an
// attack, the blue flashing, the boo and its cooldown, the orange ghost's blue
// time and credit, the freeze while the hero eats another, the movement
// sound's cadence, the run-to point, being eaten and going home (at most 361
// updates), the spawner clean-up, the fallen creature, and creatures without
// an attachment manager, particle body or projectile source.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Characters/CPropGulpo.h"
#include "Enemies/AIStateHelpers.h"
#include "Enemies/CAIGenericStates.h"
#include "Enemies/CGenericSpawner.h"
#include "Enemies/CObstacleAvoider.h"
#include "Enemies/CSpectralHunter.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Player/SDamage.h"
#include "Game/Audio/RecordingSoundContext.h"
#include "Game/Effects/EffectWorldsTestEnv.h"
#include "Game/Enemies/EnemyTestEnv.h"
#include "Props/CAvoidanceSpline.h"
#include "bCollision/bSimulation/bBody.h"
#include "bMaths/bMathsVector.h"
#include "bActor/bActorTypes.h"
#include "bMaths/bMathsMatrix.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFSystem.h"
#include "Enemies/CSpectralEffect.h"
#include "bKernel/bString.h"
#include "frRuntime/CFWorldNodeSimple.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frRuntime/frRegistries.h"

namespace {

class SpectralHunters : public EnemyTest {
protected:
    void SetUp() override
    {
        EnemyTest::SetUp();
        WithPackageHandlers();   // the creature registers its animation set
        savedSeconds = CFSystem::deltaTSeconds;
        saved60ths = CFSystem::deltaT60ths;
        CFSystem::deltaTSeconds = 0.03125f;   // exact in binary: the flash toggles every second update
        CFSystem::deltaT60ths = 1.875f;
        room.fRoomFlags = FROOM_REACHED;   // seen, so it is not parked
        game->m_pLevelWorld = level;
        level->m_lowestHeight = 0.0f;   // the kill height
    }
    void TearDown() override
    {
        CFSystem::deltaTSeconds = savedSeconds;
        CFSystem::deltaT60ths = saved60ths;
        game->m_pLevelWorld = nullptr;
        for (CAIBase* enemy : enemies)
            enemy->fRoom = nullptr;
        if (gulpo) {
            characters->m_pCurrentCharacter = hero;
            delete gulpo;
        }
        EnemyTest::TearDown();
    }
    // A creature of the master class through both fix-up passes, in play at (x, 0, z).
    template <class Master = CECMasterSpectralHunter>
    CSpectralHunter* Creature(float x = 0.0f, float z = 0.0f)
    {
        CSpectralHunter* creature = EnemyOf<CSpectralHunter, Master>(x, z);
        creature->PostLoadFixup(level, 1);
        creature->fRoom = &room;
        creature->m_health = creature->m_maxHealth = 5;
        return creature;
    }
    // The hero as the player, with a classic pill of the time left (sixtieths; -1 type for none).
    CPropGulpo* Hero(int pill = 0, float pillTime = 720.0f)
    {
        if (!gulpo) {
            gulpo = new ("File", 0, BALLOC_GAME) CPropGulpo;
            gulpo->fEntityClass = new ("File", 0, BALLOC_GAME) CFEntityClass;
            gulpo->fEntityClass->fId = FENTITYCLASSID_GULPO;
            gulpo->InitNode();
            Place(gulpo, 300.0f, 0.0f, 0.0f);
        }
        gulpo->m_pillType = pill;
        gulpo->m_pillTimer = pillTime;
        characters->m_pCurrentCharacter = gulpo;
        return gulpo;
    }
    // The recording player as the orange ghost.
    void OrangeGhost() { hero->fEntityClass->fId = FENTITYCLASSID_DORRAN; }

    CPropGulpo* gulpo = nullptr;
    float savedSeconds = 0.0f, saved60ths = 0.0f;
    CFWorldNodeRoom room;
};

// An outline 20000 wide about the origin, fixed up; the caller deletes it.
CAvoidanceSpline* WideOutline()
{
    CAvoidanceSpline* outline = LinearSplineThrough<CAvoidanceSpline>(
        {{-10000, 0, -10000}, {10000, 0, -10000}, {10000, 0, 10000}, {-10000, 0, 10000}, {-10000, 0, -10000}});
    outline->PostLoadFixup(nullptr, 0);
    return outline;
}

bool Blue(CSpectralHunter* creature) { return creature->CurrentState() == creature->m_pBlueState; }

TEST_F(SpectralHunters, TheMasterClassFixesTheTypeAndItsAttack)
{
    CSpectralHunter* hunter = Creature<CECMasterSpectralHunter>();
    CSpectralHunter* sneaker = Creature<CECMasterSpectralSneaker>();
    CSpectralHunter* spitter = Creature<CECMasterSpectralSpitter>();
    const struct {
        CSpectralHunter* creature;
        EEnemyType type;
        bool generic, sneaks, spits;
    } cases[] = {{hunter, ENEMYTYPE_SPECTRAL_HUNTER, true, false, false},
                 {sneaker, ENEMYTYPE_SPECTRAL_SNEAKER, false, true, false},
                 {spitter, ENEMYTYPE_SPECTRAL_SPITTER, false, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(c.creature->m_enemyType, c.type);
        EXPECT_EQ(dynamic_cast<CAIGenericAttackState*>(c.creature->m_pAttackState) != nullptr, c.generic);
        EXPECT_EQ(dynamic_cast<CAISpectralSneakerAttackState*>(c.creature->m_pAttackState) != nullptr, c.sneaks);
        EXPECT_EQ(dynamic_cast<CAISpectralSpitterAttackState*>(c.creature->m_pAttackState) != nullptr, c.spits);
        EXPECT_NE(c.creature->m_pMenaceState, nullptr);
        EXPECT_NE(c.creature->m_pPortalEntryState, nullptr);
        EXPECT_EQ(c.creature->m_pHurtState, nullptr) << "no hurt state";
        EXPECT_EQ(c.creature->FinishHurtCondition(), 0);
        EXPECT_EQ(c.creature->m_hearingRadius, 2000.0f);
        EXPECT_EQ(c.creature->m_sightRange, 3000.0f);
        EXPECT_EQ(c.creature->m_gravityTimer, -1.0f);
    }
}

// Without a colours node each type and the blue state take the built-in sets.
TEST_F(SpectralHunters, TheColourSetsWithoutAColoursNode)
{
    const struct {
        int record;
        uint8_t bytes[7];
    } cases[] = {{SPECTRALCOLOURS_HUNTER, {0, 0, 120, 128, 0, 16, 32}},
                 {SPECTRALCOLOURS_SNEAKER, {120, 0, 0, 128, 32, 16, 0}},
                 {SPECTRALCOLOURS_SPITTER, {0, 80, 20, 128, 0, 16, 16}},
                 {SPECTRALCOLOURS_BLUE, {0, 0, 127, 128, 16, 16, 16}}};
    for (const auto& c : cases) {
        const SSpectralColours colours = SpectralColours(c.record);
        for (int i = 0; i < 7; i++)
            EXPECT_EQ(colours.bytes[i], c.bytes[i]) << c.record << " byte " << i;
    }
}

// The classic pill turns a creature blue, not one riding out of its portal;
// one already blue stays in its blue state as it is.
TEST_F(SpectralHunters, TheClassicPillTurnsCreaturesBlueExceptInThePortalEntry)
{
    Hero();
    CSpectralHunter* patrolling = Creature();
    CSpectralHunter* entering = Creature();
    CSpectralHunter* blue = Creature();
    patrolling->RequestState(patrolling->m_pPatrolState);
    entering->RequestState(entering->m_pPortalEntryState);
    blue->SetChompable(1);
    ASSERT_TRUE(Blue(blue));
    blue->m_pBlueState->m_subState = SPECTRALBLUE_EATEN;
    for (CSpectralHunter* creature : {patrolling, entering, blue})
        creature->SetChompable(1);
    EXPECT_TRUE(Blue(patrolling));
    EXPECT_EQ(patrolling->m_chompable, 1);
    EXPECT_EQ(patrolling->m_pBlueState->m_subState, SPECTRALBLUE_FLEEING) << "the hero makes it flee";
    EXPECT_EQ(patrolling->m_angry, 0);
    EXPECT_TRUE(entering->InState(entering->m_pPortalEntryState));
    EXPECT_EQ(entering->m_chompable, 0);
    EXPECT_EQ(blue->m_pBlueState->m_subState, SPECTRALBLUE_EATEN) << "not entered again";
    patrolling->SetChompable(0);
    EXPECT_TRUE(Blue(patrolling)) << "turning it off leaves the state to the blue state";
}

// More than 680 of the classic pill's 720 sixtieths left ends any attack at once.
TEST_F(SpectralHunters, AClassicPillJustEatenEndsTheAttack)
{
    CSpectralHunter* hunter = Creature();
    const struct {
        int pill;
        float left;
        int finished;
    } cases[] = {{0, 720.0f, 1}, {0, 680.5f, 1}, {0, 680.0f, 0}, {1, 720.0f, 0}, {-1, 720.0f, 0}};
    static_cast<CAIGenericAttackState*>(hunter->m_pAttackState)->m_finished = 0;
    for (const auto& c : cases) {
        Hero(c.pill, c.left);
        EXPECT_EQ(hunter->FinishAttackCondition(), c.finished) << c.pill << " " << c.left;
    }
}

// Blue with under 200 sixtieths of the classic pill left, it flashes with a
// 0.05 s half-period (two updates of 1/32 s each); with 200 or more it stays
// blue; another pill while the hero is not chomping ends the blue phase.
TEST_F(SpectralHunters, ItFlashesForTheLast200SixtiethsOfTheClassicPill)
{
    CSpectralHunter* creature = Creature();
    creature->m_attributesCopied = 1;
    Hero(0, 199.0f);
    creature->SetChompable(1);
    const int flashes[] = {1, 1, 0, 0, 1, 1};
    for (int i = 0; i < 6; i++) {
        creature->Update();
        EXPECT_EQ(creature->m_flashOn, flashes[i]) << i;
        EXPECT_EQ((creature->fFlags & FWORLDNODE_SHOWN) == 0, flashes[i] == 1) << "hidden while on, " << i;
    }
    Hero(0, 200.0f);
    creature->Update();
    EXPECT_EQ(creature->m_flashOn, 0);
    EXPECT_EQ(creature->m_flashTimer, 0.0f);
    Hero(1, 720.0f);
    gulpo->m_chompingGhost = 1;
    creature->Update();
    EXPECT_EQ(creature->m_chompable, 1) << "kept while he chomps";
    gulpo->m_chompingGhost = 0;
    creature->Update();
    EXPECT_EQ(creature->m_chompable, 0);
}

// A boo turns it blue for 720 sixtieths and is ignored for the next second;
// a boo on a blue creature is ordinary damage.
TEST_F(SpectralHunters, TheOrangeGhostsBooAndItsCooldown)
{
    OrangeGhost();
    CSpectralHunter* creature = Creature();
    creature->m_attributesCopied = 1;
    SDamage boo = SDamage::Of(EDamagedBy(24), bIdentityVector, bIdentityVector);
    EXPECT_EQ(creature->Damage(&boo), 1);
    EXPECT_TRUE(Blue(creature));
    EXPECT_EQ(creature->m_blueTime, 720.0f);
    EXPECT_EQ(creature->m_booCooldown, 1.0f);
    EXPECT_EQ(creature->m_pBlueState->m_subState, SPECTRALBLUE_FLEEING);
    SDamage uber = SDamage::Of(EDamagedBy(25), bIdentityVector, bIdentityVector);
    EXPECT_EQ(creature->Damage(&uber), 0) << "within the second";
    // 32 updates of 1/32 s: the cooldown runs out; the blue time drops 1.875 sixtieths an update.
    for (int i = 0; i < 32; i++)
        creature->Update();
    EXPECT_LE(creature->m_booCooldown, 0.0f);
    EXPECT_EQ(creature->m_blueTime, 720.0f - 32 * 1.875f);
    EXPECT_EQ(creature->m_flashOn, 0) << "steady above 200";
    // The last 200 flash, and at 0 it is no longer blue and chases again.
    creature->m_blueTime = 199.0f;
    creature->Update();
    EXPECT_EQ(creature->m_flashOn, 1);
    creature->m_blueTime = 0.0f;
    creature->Update();
    EXPECT_EQ(creature->m_chompable, 0);
    EXPECT_TRUE(creature->InState(creature->m_pChaseState));
    // A boo on a blue creature is ordinary damage (hurt reason 13), with no new cooldown.
    CSpectralHunter* blue = Creature(0.0f, 50.0f);
    blue->SetChompable(1);
    boo.m_amount = 1;
    EXPECT_EQ(blue->Damage(&boo), 1);
    EXPECT_EQ(blue->m_health, 4);
    EXPECT_EQ(blue->m_booCooldown, 0.0f);
}

// Killed while blue with the orange ghost as the player, it is eaten at once
// and the ghost is credited with the type's score; the hero is credited with nothing.
TEST_F(SpectralHunters, TheOrangeGhostIsCreditedWhenTheEatingStarts)
{
    for (bool orange : {true, false}) {
        SCOPED_TRACE(orange);
        if (orange)
            OrangeGhost();
        else
            Hero();
        CSpectralHunter* creature = Creature(500.0f, 0.0f);
        CPropPlayableCharacter* player = EnemyPlayer();
        player->m_lastEnemyType = ENEMYTYPE_NONE;
        creature->m_blueTime = 720.0f;
        creature->SetChompable(1);
        creature->RequestState(creature->m_pDeathState);
        ASSERT_TRUE(Blue(creature));
        if (!orange) {
            EXPECT_EQ(creature->m_pBlueState->m_subState, SPECTRALBLUE_FLEEING) << "the hero's creature flees";
            continue;
        }
        ASSERT_EQ(creature->m_pBlueState->m_subState, SPECTRALBLUE_EATEN);
        creature->m_pBlueState->Update(creature);
        EXPECT_EQ(creature->m_pBlueState->m_subState, SPECTRALBLUE_GOINGHOME);
        EXPECT_EQ(player->m_lastEnemyType, ENEMYTYPE_SPECTRAL_HUNTER);
        hero->fEntityClass->fId = FENTITYCLASSID_GULPO;
    }
}

// While the hero chomps a creature, every other one stands still; the one eaten keeps updating.
TEST_F(SpectralHunters, TheOthersFreezeWhileTheHeroChomps)
{
    Hero()->m_chompingGhost = 1;
    CSpectralHunter* eaten = Creature();
    CSpectralHunter* other = Creature(800.0f, 0.0f);
    MakeSphereBody(other);
    const float moving[4] = {100.0f, 0.0f, 50.0f, 1.0f};
    bcBodySetVelocity(other->fGetBody(), moving, BBODYSPACE_WORLD);
    eaten->m_pBlueState->m_subState = SPECTRALBLUE_EATEN;
    eaten->m_attributesCopied = other->m_attributesCopied = 1;
    other->m_frameCounter = eaten->m_frameCounter = 0;
    eaten->Update();
    other->Update();
    EXPECT_NE(other->fFlags & FWORLDNODE_STATIC, 0u);
    float velocity[4];
    bcBodyGetVelocity(other->fGetBody(), velocity, BBODYSPACE_WORLD);
    EXPECT_EQ(velocity[0], 0.0f);
    EXPECT_EQ(velocity[2], 0.0f);
    EXPECT_EQ(other->m_frameCounter, 0) << "its update ended early";
    EXPECT_EQ(eaten->fFlags & FWORLDNODE_STATIC, 0u);
    gulpo->m_chompingGhost = 0;
    other->Update();
    EXPECT_EQ(other->fFlags & FWORLDNODE_STATIC, 0u) << "free again";
}

// The facing is compared with the last heading on every 20th update only,
// and the type's sound plays after a turn of more than about 78 degrees.
TEST_F(SpectralHunters, TheMovementSoundAfterATurnEvery20Updates)
{
    auto* sounds = new ("File", 0, BALLOC_GAME) CRecordingContext;   // the world's from here on
    level->SetSoundContext(sounds);
    CSpectralHunter* creature = Creature<CECMasterSpectralSneaker>();
    creature->m_attributesCopied = 1;
    const std::string moved = "play at " + std::to_string(AICrc("s_move_spec_t2.wav"));
    const auto plays = [&] {
        return std::count_if(sounds->calls.begin(), sounds->calls.end(),
                             [&](const std::string& call) { return call.rfind(moved, 0) == 0; });
    };
    // Facing +z, then turned a quarter (dot 0) after the first update; then a sixth more (dot 0.5).
    const float quarter[4] = {0.0f, 0.7071068f, 0.0f, 0.7071068f};
    const float further[4] = {0.0f, 0.8660254f, 0.0f, 0.5f};   // 120 degrees from +z: 30 more
    float quarterFacing[4];
    bmQuatToDirection(quarterFacing, quarter, nullptr);
    const struct {
        int updates;
        const float* turnAfterFirst;
        bool quarterSeen;
        long played;
    } cases[] = {{1, quarter, false, 0}, {20, nullptr, false, 0}, {21, nullptr, true, 1},
                 {22, further, true, 1}, {41, nullptr, false, 1}};
    int done = 0;
    for (const auto& c : cases) {
        for (bool first = true; done < c.updates; done++, first = false) {
            creature->Update();
            if (first && c.turnAfterFirst) {
                for (CFTransform* t : {creature->fTransform, creature->fNextTransform})
                    t->SetOrientation(c.turnAfterFirst);
                std::memcpy(creature->m_targetOrientation, c.turnAfterFirst, sizeof quarter);
            }
        }
        if (c.quarterSeen) {
            EXPECT_NEAR(creature->m_lastHeading[0], quarterFacing[0], 1e-4f) << c.updates;
        }
        EXPECT_EQ(plays(), c.played) << c.updates;
    }
    EXPECT_EQ(creature->m_frameCounter, 41);
}

// The sneaker waits a second facing the player, then charges, 400 faster each
// update up to 1200, and stops near the point beyond him; within 100 of him
// it hurts him on every update of its attack.
TEST_F(SpectralHunters, TheSneakerWaitsChargesAndHurtsOnEveryUpdateWithin100)
{
    CSpectralHunter* sneaker = Creature<CECMasterSpectralSneaker>();
    CAvoidanceSpline* open = WideOutline();
    sneaker->m_pObstacleAvoider->AvoidSpline(open);
    MakeSphereBody(sneaker);
    Place(hero, 50.0f, 0.0f, 400.0f);
    auto* attack = static_cast<CAISpectralSneakerAttackState*>(sneaker->m_pAttackState);
    sneaker->RequestState(attack);
    // 32 updates of 1/32 s: still waiting after 31.
    for (int i = 0; i < 31; i++)
        attack->Update(sneaker);
    EXPECT_EQ(attack->m_subState, 0);
    attack->Update(sneaker);
    ASSERT_EQ(attack->m_subState, 1);
    EXPECT_FLOAT_EQ(attack->m_chargeTarget[0], 100.0f);
    EXPECT_FLOAT_EQ(attack->m_chargeTarget[2], 800.0f);
    EXPECT_GE(attack->m_waitTimer, 1.0f);
    EXPECT_LE(attack->m_waitTimer, 3.0f);
    attack->Update(sneaker);   // no start animation to wait for
    EXPECT_EQ(attack->m_subState, 2);
    EXPECT_EQ(sneaker->m_animDrivesMovement, 0);
    for (float speed : {400.0f, 800.0f, 1200.0f, 1200.0f}) {
        attack->Update(sneaker);
        EXPECT_EQ(attack->m_chargeSpeed, speed);
    }
    EXPECT_TRUE(hero->damages.empty()) << "the player is 400 away";
    Place(sneaker, 100.0f, 0.0f, 750.0f);   // 50 from the charge target
    attack->Update(sneaker);
    EXPECT_EQ(attack->m_subState, 3);
    EXPECT_EQ(sneaker->m_velocityBlend, 0.1f);
    Place(hero, 100.0f, 0.0f, 690.0f);
    attack->Update(sneaker);
    EXPECT_EQ(attack->m_finished, 1);
    attack->Update(sneaker);
    EXPECT_EQ(hero->damages.size(), 2u) << "once an update within 100";
    EXPECT_EQ(hero->damages[0].m_cause, EDamagedBy(0));
    EXPECT_EQ(hero->damages[0].m_pSource, sneaker);
    sneaker->m_pObstacleAvoider->AvoidSpline(nullptr);
    delete open;
}

// With an auto-attack distance the spitter starts by aiming; facing the
// player it sprays for 3 to 6 s, re-aiming each second; without one it
// first moves off to a place of its own.
TEST_F(SpectralHunters, TheSpitterAimsSpraysAndReAims)
{
    CSpectralHunter* spitter = Creature<CECMasterSpectralSpitter>();
    auto* attack = static_cast<CAISpectralSpitterAttackState*>(spitter->m_pAttackState);
    spitter->RequestState(attack);
    EXPECT_EQ(attack->m_subState, 0) << "no auto-attack distance";
    attack->Update(spitter);
    EXPECT_EQ(attack->m_subState, 1);
    spitter->RequestState(spitter->m_pPatrolState);
    spitter->m_autoAttackDistance = 500.0f;
    Place(hero, 0.0f, 0.0f, -300.0f);   // straight ahead: an unturned creature faces -z
    spitter->RequestState(attack);
    ASSERT_EQ(attack->m_subState, 2);
    attack->Update(spitter);
    ASSERT_EQ(attack->m_subState, 3);
    const float spray = attack->m_sprayTimer;
    EXPECT_GE(spray, 3.0f);
    EXPECT_LE(spray, 6.0f);
    int updates = 0, reAims = 0;
    while (attack->m_subState == 3 && updates < 400) {
        attack->Update(spitter);
        updates++;
        reAims += attack->m_reAimTimer == 0.0f;
    }
    EXPECT_EQ(updates, int(std::ceil(spray * 32.0f)));
    EXPECT_EQ(reAims, updates / 33) << "the re-aim timer passes 1.0 on every 33rd update";
    EXPECT_EQ(spitter->m_turnSpeed, 0.25f);
    attack->Update(spitter);
    EXPECT_EQ(attack->m_finished, 1);
}

// Without an outline the point is 600 straight away from a near player; with
// nowhere valid the search stops after a full turn and keeps its last candidate.
TEST_F(SpectralHunters, TheRunToPoint)
{
    CSpectralHunter* creature = Creature();
    CAvoidanceSpline* open = WideOutline();
    creature->m_pObstacleAvoider->AvoidSpline(open);
    Place(hero, 300.0f, 0.0f, 0.0f);
    creature->FindPointToRunTo();
    EXPECT_FLOAT_EQ(creature->m_runToPoint[0], -600.0f);
    EXPECT_NEAR(creature->m_runToPoint[2], 0.0f, 1e-4f);
    // Without an outline no point is valid, as inside one far away.
    CAvoidanceSpline* elsewhere = LinearSplineThrough<CAvoidanceSpline>(
        {{5000, 0, 5000}, {5100, 0, 5000}, {5100, 0, 5100}, {5000, 0, 5100}, {5000, 0, 5000}});
    elsewhere->PostLoadFixup(nullptr, 0);
    for (CAvoidanceSpline* outline : {elsewhere, static_cast<CAvoidanceSpline*>(nullptr)}) {
        creature->m_pObstacleAvoider->AvoidSpline(outline);
        for (float far : {300.0f, 3000.0f}) {
            Place(hero, far, 0.0f, 0.0f);
            creature->FindPointToRunTo();
            EXPECT_NEAR(std::hypot(creature->m_runToPoint[0], creature->m_runToPoint[2]), 600.0f, 1e-2f) << far;
        }
    }
    delete elsewhere;
    delete open;
}

// Eaten: the home point is 100 off the spawner towards the creature, it goes
// home and is released there; never reaching it, it is released on the
// update after its 361st on the way.
TEST_F(SpectralHunters, AnEatenCreatureGoesHomeAndIsReleased)
{
    Hero()->m_chompingGhost = 1;
    CHurtProp* spot = MakeProp(nullptr, false);
    spot->InitNode();
    Place(spot, 0.0f, 0.0f, 0.0f);
    CAvoidanceSpline* open = WideOutline();
    for (bool reaches : {true, false}) {
        SCOPED_TRACE(reaches);
        CSpectralHunter* creature = Creature(500.0f, 0.0f);
        creature->m_pObstacleAvoider->AvoidSpline(open);
        creature->m_pSpawnerNode = spot;
        creature->SetChompable(1);
        creature->m_pBlueState->m_eaten = 1;
        creature->m_pBlueState->Update(creature);
        EXPECT_EQ(creature->m_pBlueState->m_subState, SPECTRALBLUE_GOINGHOME);
        EXPECT_EQ(creature->m_boundsCheckSuspended, 1);
        EXPECT_FLOAT_EQ(creature->m_pBlueState->m_homePoint[0], 100.0f);
        EXPECT_FLOAT_EQ(creature->m_pBlueState->m_homePoint[2], 0.0f);
        if (reaches) {
            Place(creature, 150.0f, 0.0f, 0.0f);
            creature->m_pBlueState->Update(creature);
        } else {
            for (int i = 0; i < 361; i++)
                creature->m_pBlueState->Update(creature);
            EXPECT_EQ(creature->m_poolState, ENEMYPOOL_ACTIVE) << "361 updates on the way";
            creature->m_pBlueState->Update(creature);
        }
        EXPECT_EQ(creature->m_poolState, ENEMYPOOL_FREE);
        EXPECT_EQ(creature->m_pBlueState->m_subState, SPECTRALBLUE_IDLE);
        EXPECT_EQ(creature->m_angry, 1);
        creature->m_pObstacleAvoider->AvoidSpline(nullptr);
    }
    delete open;
    delete spot;
}

// A generic spawner that has spawned its total ends all its creatures
// together once each is being eaten or going home; with no total, one by one.
TEST_F(SpectralHunters, TheSpawnerCleanUp)
{
    Hero()->m_chompingGhost = 1;
    for (int total : {2, 0}) {
        SCOPED_TRACE(total);
        auto* spawner = new ("File", 0, BALLOC_GAME) CGenericSpawner;
        auto* ec = NewClass<CECGenericSpawner>();
        ec->fSpawnTotal = uint16_t(total);
        spawner->fEntityClass = ec;
        spawner->InitNode();
        Place(spawner, 0.0f, 0.0f, 0.0f);
        spawner->SetupSpawner(2);
        spawner->m_numSpawned = total;
        CSpectralHunter* first = Creature(500.0f, 0.0f);
        CSpectralHunter* second = Creature(-500.0f, 0.0f);
        for (int i = 0; i < 2; i++) {
            CSpectralHunter* creature = i == 0 ? first : second;
            creature->AddToSpawner(spawner, i);
            creature->m_pSpawnerNode = spawner;
            creature->SetChompable(1);
        }
        second->m_pBlueState->m_subState = SPECTRALBLUE_GOINGHOME;
        Place(second, -5000.0f, 0.0f, 0.0f);   // far from home
        first->m_pBlueState->m_eaten = 1;
        first->m_pBlueState->Update(first);
        const int freed = total ? 2 : 0;
        EXPECT_EQ((first->m_poolState == ENEMYPOOL_FREE) + (second->m_poolState == ENEMYPOOL_FREE), freed);
        EXPECT_EQ(first->m_pSpawner == nullptr, total != 0);
        for (CSpectralHunter* creature : {first, second})
            if (creature->m_pSpawner)
                creature->RemoveFromSpawner(SPAWNERREMOVE_REUSED);
        delete spawner;
    }
}

// Only hurt reasons 5 and 13 take hit points, and none while it enters.
TEST_F(SpectralHunters, OnlyReasons5And13Hurt)
{
    CSpectralHunter* creature = Creature();
    const struct {
        int reason;
        int entering;
        int taken;
    } cases[] = {{5, 0, 1}, {13, 0, 1}, {0, 0, 0}, {9, 0, 0}, {5, 1, 0}};
    for (const auto& c : cases) {
        creature->m_health = 5;
        creature->m_inEntryState = c.entering;
        EXPECT_EQ(creature->HurtEnemy(EAIBaseHurtReason(c.reason), 2), c.taken) << c.reason;
        EXPECT_EQ(creature->m_health, c.taken ? 3 : 5);
    }
}

// The hunter attacks within 120 units on the ground plane, and never while blue.
TEST_F(SpectralHunters, TheHunterAttacksWithin120)
{
    CSpectralHunter* creature = Creature();
    const struct {
        float x;
        int chompable;
        int attack;
    } cases[] = {{119.9f, 0, 1}, {120.1f, 0, 0}, {50.0f, 1, 0}};
    for (const auto& c : cases) {
        Place(hero, c.x, 400.0f, 0.0f);
        creature->m_chompable = c.chompable;
        EXPECT_EQ(creature->AttackCondition(), c.attack) << c.x;
    }
}

// Only the hero and the orange ghost are stung on contact (cause 9), and not by a blue creature.
TEST_F(SpectralHunters, ContactStingsOnlyTheHeroOrTheOrangeGhost)
{
    CSpectralHunter* creature = Creature();
    CHurtPlayer other;
    other.fEntityClass = NewClass<CECPropBodyBase>();
    const struct {
        CPropObjectBase* touched;
        int chompable;
        size_t stings;
    } cases[] = {{hero, 0, 1}, {hero, 1, 0}, {&other, 0, 0}};
    for (const auto& c : cases) {
        hero->damages.clear();
        other.damages.clear();
        creature->m_chompable = c.chompable;
        EXPECT_EQ(creature->CollidedWith(c.touched->fEntityClass->fId, c.touched, nullptr, 0), 1);
        auto& damages = c.touched == hero ? hero->damages : other.damages;
        ASSERT_EQ(damages.size(), c.stings) << c.chompable;
        if (c.stings) {
            EXPECT_EQ(damages[0].m_cause, DAMAGEDBY_STING);
            EXPECT_EQ(damages[0].m_pSource, creature);
        }
    }
    delete other.fEntityClass;
    other.fEntityClass = nullptr;
}

// A creature fallen 1000 below the kill height is released and requests nothing
// more; any other dying creature is handed to its blue state.
TEST_F(SpectralHunters, AFallenCreatureIsReleasedAndRunsNoState)
{
    Hero();
    CSpectralHunter* fallen = Creature();
    Place(fallen, 0.0f, -1001.0f, 0.0f);
    CSpectralHunter* dying = Creature();
    for (CSpectralHunter* creature : {fallen, dying})
        creature->RequestState(creature->m_pDeathState);
    EXPECT_EQ(fallen->m_poolState, ENEMYPOOL_FREE);
    EXPECT_FALSE(Blue(fallen));
    EXPECT_EQ(fallen->m_pBlueState->m_subState, SPECTRALBLUE_IDLE);
    EXPECT_TRUE(Blue(dying));
    EXPECT_EQ(dying->m_poolState, ENEMYPOOL_ACTIVE);
}

// No attachment manager, no particle body, no trails, no projectile source:
// every step that would use them is skipped.
TEST_F(SpectralHunters, WithoutAttachmentsBodyOrProjectileSourceItStillPlays)
{
    CSpectralHunter* spitter = Creature<CECMasterSpectralSpitter>();
    EXPECT_EQ(spitter->m_pAttachmentManager, nullptr);
    auto* spawnerClass = NewClass<CECSpectralSpitter>();
    spawnerClass->fSpectralEffect = AICrc("NoSuchTemplate");
    spawnerClass->fAttackSetting = 300.0f;
    CHurtProp* spawner = MakeProp(spawnerClass, false);
    spawner->InitNode();
    spitter->CopyAttributesFromSpawner(spawner);
    EXPECT_EQ(spitter->m_attributesCopied, 1);
    EXPECT_EQ(spitter->m_pSpectralEffect, nullptr);
    EXPECT_EQ(spitter->m_autoAttackDistance, 300.0f);
    EXPECT_EQ(spitter->m_pProjectileSource, nullptr);
    spitter->RestoreEnemy();
    spitter->SetBeingAngry(0);
    spitter->SetInsideSpectralPortal(1);
    spitter->SetForegroundPriority(65);
    spitter->Update();
    spitter->StartProjectileFromNode(nullptr);
    EXPECT_EQ(spitter->m_pProjectile, nullptr) << "no beam without a source";
    EXPECT_FALSE(spitter->BeamLives());
    spitter->RequestState(spitter->m_pAttackState);
    EXPECT_EQ(static_cast<CAISpectralSpitterAttackState*>(spitter->m_pAttackState)->m_subState, 2)
        << "an auto-attack distance starts by aiming";
    spitter->ReleaseEnemy();
    spitter->m_pBlueState->KillCreature(nullptr);
    EXPECT_EQ(spitter->m_poolState, ENEMYPOOL_FREE);
    delete spawner;
}

// The creatures with the effect manager and their templates in the static world.
CFWorldNode* MakeTestSpectralBody() { return new ("File", 0, BALLOC_GAME) CSpectralEffect; }

struct SpectralBodies : EffectWorldsTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(EffectWorldsTest::SetUp());
        frRegisterNodeFactory("CTestSpectralBody", MakeTestSpectralBody);
        StartPackageHandlers();
        room.fRoomFlags = FROOM_REACHED;
        game->m_pCurrentWorld = level;
        // The body's preset is placed nowhere, as the static world's is.
        WsEffect bodyPreset = TemplateRecord(100.0f);
        bodyPreset.node.node.transform.reset();
        Load({EffectNode("FX_HunterTrailEffect", TemplateRecord(100.0f)),
              EffectNode("FX_SpectralBlueTrailEffect", TemplateRecord(100.0f)),
              EffectNode("FX_SpectralHunter_Particles", bodyPreset, "", "CTestSpectralBody"),
              EffectNode("FX_GhostChomp", TemplateRecord(0.5f))},
             {});
    }
    void TearDown() override
    {
        for (CSpectralHunter* creature : creatures) {
            creature->fRoom = nullptr;
            delete creature;
        }
        delete spawner;
        CAISpectralHunterBlueState::GlobalInitAtLevelStart(nullptr);
        StopPackageHandlers();
        EffectWorldsTest::TearDown();
    }
    // A creature of the master class named "Ghost%<n>", spawned by a single spawner naming the body.
    template <class Master>
    CSpectralHunter* Spawned(const char* body = "FX_SpectralHunter_Particles")
    {
        auto* creature = new ("File", 0, BALLOC_GAME) CSpectralHunter;
        creature->fEntityClass = new ("File", 0, BALLOC_GAME) Master;
        creature->fEntityClass->InitEntityClass();
        creature->InitNode();
        bkStringNPrintf(creature->fName, sizeof creature->fName, "Ghost%%%d", int(creatures.size()));
        creature->PostLoadFixup(level, 0);
        creature->PostLoadFixup(level, 1);
        creature->m_pEnemyManager = level->m_pEnemyManager;
        creature->m_poolState = ENEMYPOOL_ACTIVE;
        creature->fRoom = &room;
        creature->fSector = LevelSector();
        creatures.push_back(creature);
        if (!spawner) {
            spawner = new ("File", 0, BALLOC_GAME) CFWorldNodeDummy;
            auto* c = new ("File", 0, BALLOC_GAME) CECSpectralHunter;
            c->InitEntityClass();
            c->fHitPoints = 3;
            spawner->fEntityClass = c;
        }
        static_cast<CECSpectralHunter*>(spawner->fEntityClass)->fSpectralEffect = bkStringLwrCRC(body, 0);
        creature->CopyAttributesFromSpawner(spawner);
        return creature;
    }

    CFWorldNodeRoom room;
    CFWorldNode* spawner = nullptr;
    std::vector<CSpectralHunter*> creatures;
};

// The first spawn copies the body as "<name>_SpecEffect" and starts both
// trails, kept (not deleted when finished); a second spawn makes nothing
// new; releasing switches them off and restoring back on.
TEST_F(SpectralBodies, TheBodyAndTrailsAreMadeOnceAndSwitchedOffAndOn)
{
    CSpectralHunter* hunter = Spawned<CECMasterSpectralHunter>();
    CSpectralHunter* sneaker = Spawned<CECMasterSpectralSneaker>();
    ASSERT_NE(hunter->m_pSpectralEffect, nullptr);
    EXPECT_STREQ(hunter->m_pSpectralEffect->fName, "Ghost%0_SpecEffect");
    EXPECT_EQ(hunter->m_pSpectralEffect->m_pParent, hunter);
    EXPECT_NE(hunter->m_pSpectralEffect->fFlags & FWORLDNODE_SHOWN, 0u);
    EXPECT_EQ(hunter->m_health, 3);
    const struct {
        CSpectralHunter* creature;
        uint8_t colours[7];
    } cases[] = {{hunter, {0, 0, 120, 128, 0, 16, 32}}, {sneaker, {120, 0, 0, 128, 32, 16, 0}}};
    for (const auto& c : cases)
        for (int i = 0; i < 7; i++) {
            EXPECT_EQ(c.creature->m_pSpectralEffect->m_baseColours[i], c.colours[i]) << i;
            EXPECT_EQ(c.creature->m_pSpectralEffect->m_currentColours[i], c.colours[i]) << i;
        }
    CFWorldNodeEffect* trails[2] = {hunter->HunterTrail(), hunter->BlueTrail()};
    for (CFWorldNodeEffect* trail : trails) {
        ASSERT_NE(trail, nullptr);
        EXPECT_EQ(trail->fEffectFlags & FEFFECT_DELETEWHENFINISHED, 0u) << "kept while the creature lives";
    }
    CSpectralEffect* body = hunter->m_pSpectralEffect;
    hunter->CopyAttributesFromSpawner(spawner);
    EXPECT_EQ(hunter->m_pSpectralEffect, body);
    EXPECT_EQ(hunter->HunterTrail(), trails[0]);
    EXPECT_EQ(hunter->BlueTrail(), trails[1]);
    hunter->ReleaseEnemy();
    EXPECT_EQ(body->fFlags & (FWORLDNODE_SHOWN | FWORLDNODE_ENABLED), 0u);
    for (CFWorldNodeEffect* trail : trails)
        EXPECT_NE(trail->fEffectFlags & FEFFECT_STOPPING, 0u);
    hunter->RestoreEnemy();
    EXPECT_NE(body->fFlags & FWORLDNODE_SHOWN, 0u);
    for (CFWorldNodeEffect* trail : trails)
        EXPECT_EQ(trail->fEffectFlags & FEFFECT_STOPPING, 0u);
}

// A copy of the preset, placed nowhere, has no transform of its own: the
// body gets one and follows the creature's root, or it could never be placed
// nor pass its visibility test once out of the portal.
TEST_F(SpectralBodies, TheBodyFollowsTheCreatureItWasMadeFor)
{
    CSpectralHunter* creature = Spawned<CECMasterSpectralHunter>();
    CSpectralEffect* body = creature->m_pSpectralEffect;
    ASSERT_NE(body, nullptr);
    ASSERT_NE(body->GetSafeTransform(), nullptr);
    EXPECT_EQ(body->fAttachedTo, creature);
    // The creature's actor with its "root" node 30 above its feet.
    _TBActorInstance instance = {};
    _TBActorNodeInstance root = {};
    _TBActorNode record = {};
    std::memcpy(instance.objectMatrix, bIdentityMatrix, sizeof(TBMatrix));
    root.node = &record;
    root.crc = bkStringCRC("root", 0);
    root.next = &root;
    std::memcpy(root.nodeMatrix, bIdentityMatrix, sizeof(TBMatrix));
    root.nodeMatrix[3][1] = 30.0f;
    instance.nodes = &root;
    auto* actor = new ("File", 0, BALLOC_GAME) CFActorResource(0u, "spectral", 0, 0);
    actor->fInstance = &instance;
    actor->SetTransform(creature->fTransform);
    creature->fActorResource = actor;
    body->SetParent(creature);
    ASSERT_EQ(body->fAttachedTo, creature);
    for (CFTransform* t : {creature->fTransform, creature->fNextTransform})
        t->SetPosition(-640.0f, 35.0f, 1210.0f);
    body->UpdateAttachment();
    EXPECT_FLOAT_EQ(body->fNextTransform->fPosition[0], -640.0f);
    EXPECT_FLOAT_EQ(body->fNextTransform->fPosition[1], 65.0f);
    EXPECT_FLOAT_EQ(body->fNextTransform->fPosition[2], 1210.0f);
    body->BreakAttachment();
    actor->fInstance = nullptr;
}

// The static world's "FX_GhostChomp" flashes where a creature starts being
// eaten, and the creature's body turns invisible (alpha 0).
TEST_F(SpectralBodies, TheChompFlashesWhereACreatureIsEaten)
{
    CAISpectralHunterBlueState::GlobalInitAtLevelStart(nullptr);
    EXPECT_EQ(CAISpectralHunterBlueState::ms_pCollectionEffect, nullptr);
    CAISpectralHunterBlueState::GlobalInitAtLevelStart(staticWorld);
    CFWorldNodeEffect* chomp = CAISpectralHunterBlueState::ms_pCollectionEffect;
    ASSERT_NE(chomp, nullptr);
    EXPECT_EQ(chomp, Find("FX_GhostChomp"));
    CSpectralHunter* creature = Spawned<CECMasterSpectralHunter>();
    for (CFTransform* t : {creature->fTransform, creature->fNextTransform})
        t->SetPosition(250.0f, 40.0f, -75.0f);
    creature->SetChompable(1);
    creature->m_pBlueState->m_subState = SPECTRALBLUE_EATEN;
    creature->m_pBlueState->Update(creature);   // no player: the eating goes on at once
    EXPECT_EQ(creature->m_pBlueState->m_subState, SPECTRALBLUE_GOINGHOME);
    EXPECT_FLOAT_EQ(chomp->fNextTransform->fPosition[0], 250.0f);
    EXPECT_FLOAT_EQ(chomp->fNextTransform->fPosition[2], -75.0f);
    EXPECT_EQ(chomp->fSector, creature->fSector);
    const uint8_t eaten[7] = {0, 0, 248, 0, 0, 0, 0};   // without a colours node: blue 248, alpha 0, no second colour
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(creature->m_pSpectralEffect->m_currentColours[i], eaten[i]) << i;
}

// A test actor with the 25 body nodes in the table's order, node i at
// (10 i, 100, 0): each update reads their positions, and the hunter trail of
// a creature seen this frame follows "tail2", node 2, at (20, 100, 0).
TEST_F(SpectralBodies, TheBodyNodesAreReadAndTheTrailFollowsTheTail)
{
    CSpectralHunter* creature = Spawned<CECMasterSpectralHunter>();
    _TBActorInstance instance = {};
    _TBActorNodeInstance nodes[SPECTRAL_NODE_COUNT] = {};
    _TBActorNode records[SPECTRAL_NODE_COUNT] = {};
    std::memcpy(instance.objectMatrix, bIdentityMatrix, sizeof(TBMatrix));
    for (int i = 0; i < SPECTRAL_NODE_COUNT; i++) {
        nodes[i].node = &records[i];
        nodes[i].crc = bkStringCRC(g_spectralNodeNames[i], 0);
        nodes[i].next = &nodes[(i + 1) % SPECTRAL_NODE_COUNT];
        std::memcpy(nodes[i].nodeMatrix, bIdentityMatrix, sizeof(TBMatrix));
        nodes[i].nodeMatrix[3][0] = 10.0f * float(i), nodes[i].nodeMatrix[3][1] = 100.0f;
    }
    instance.nodes = &nodes[0];
    auto* actor = new ("File", 0, BALLOC_GAME) CFActorResource(0u, "spectral", 0, 0);
    actor->fInstance = &instance;
    creature->fActorResource = actor;
    creature->PostLoadFixup(level, 1);   // the body nodes are looked up
    EXPECT_STREQ(g_spectralNodeNames[9], "lpinky1");
    EXPECT_STREQ(g_spectralNodeNames[19], "rpinky2");
    creature->fPollingFlags |= FNODEPOLL_VISIBLE;
    creature->Update();
    for (int i : {0, 2, 9, 24}) {
        EXPECT_FLOAT_EQ(creature->m_nodePositions[i][0], 10.0f * float(i)) << g_spectralNodeNames[i];
        EXPECT_FLOAT_EQ(creature->m_nodePositions[i][1], 100.0f) << g_spectralNodeNames[i];
    }
    CFWorldNodeEffect* trail = creature->HunterTrail();
    ASSERT_NE(trail, nullptr);
    EXPECT_NE(trail->fFlags & FWORLDNODE_SHOWN, 0u);
    EXPECT_FLOAT_EQ(trail->fNextTransform->fPosition[0], 20.0f);
    EXPECT_FLOAT_EQ(trail->fNextTransform->fPosition[1], 100.0f);
    // Not seen this frame: the trail hides.
    creature->fPollingFlags &= ~FNODEPOLL_VISIBLE;
    creature->Update();
    EXPECT_EQ(trail->fFlags & FWORLDNODE_SHOWN, 0u);
    actor->fInstance = nullptr;
}

// A class naming no template leaves the creature without a body; it still plays.
TEST_F(SpectralBodies, WithoutItsTemplateTheCreatureHasNoBody)
{
    CSpectralHunter* creature = Spawned<CECMasterSpectralSpitter>("FX_NoSuchBody");
    EXPECT_EQ(creature->m_pSpectralEffect, nullptr);
    EXPECT_EQ(creature->m_attributesCopied, 1);
    EXPECT_NE(creature->HunterTrail(), nullptr) << "the trails are the creature's own";
    creature->Update();
    creature->ReleaseEnemy();
    creature->RestoreEnemy();
}

}   // namespace
