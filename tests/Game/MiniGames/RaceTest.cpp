// The race's manager, racer, rival and ghosts on a square closed track made
// in code, without a world file: starting and its bad tracks, the countdown
// into the roll, the finish screen's replay and way out, the racer's rev
// ramp, lap test, steering and hits, the racer slots, the rival's rubber
// band and bumps, and the ghosts' colours, stand and eating.
#include <gtest/gtest.h>

#include <cmath>

#include "Effects/CMunTrail.h"
#include "Framework/Player/CControllers.h"
#include "Framework/States/CStateManager.h"
#include "Game/Props/PickUpTestEnv.h"
#include "Game/Props/SplineFixtures.h"
#include "MiniGames/CPropRaceFiend.h"
#include "MiniGames/CPropRaceGhost.h"
#include "MiniGames/CPropRaceGulpo.h"
#include "MiniGames/CRaceManager.h"
#include "Props/CPropDestructableObject.h"
#include "bInput/bInput.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeSimple.h"

namespace {

constexpr float kSide = 4000.0f;

struct Race : PickUpTest {
    void SetUp() override
    {
        PickUpTest::SetUp();
        CFSystem::deltaT60ths = 1.0f;
        CFSystem::deltaTSeconds = 1.0f / 60.0f;
        pad = new ("File", 0, BALLOC_GAME) CControllers;
        // A square loop: its last segment ends on knot 0.
        track = LinearSplineThrough({{0, 0, 0}, {kSide, 0, 0}, {kSide, 0, kSide}, {0, 0, kSide}, {0, 0, 0}});
        track->segments[3].end = &track->knots[0];
        track->m_closed = 1;
        manager = new ("File", 0, BALLOC_GAME) CRaceManager;
        auto* race = NewClass<CECRaceManager>();
        race->fRaceNode.node = track;
        manager->fEntityClass = race;
    }
    void TearDown() override
    {
        characters->m_pCurrentCharacter = nullptr;
        for (CFWorldNode* node : nodes)
            delete node;
        delete manager;
        delete track;
        delete pad;
        PickUpTest::TearDown();
    }
    template <class Node, class Class>
    Node* Made(float x, float z)
    {
        auto* node = new ("File", 0, BALLOC_GAME) Node;
        node->fEntityClass = NewClass<Class>();
        const float at[3] = {x, 0.0f, z};
        auto* transform = new ("File", 0, BALLOC_GAME) CFTransform(at, FTRANSFORM_ORIENTED);
        node->SetTransform(transform);
        transform->Release();
        nodes.push_back(node);
        return node;
    }
    // A racer of the slot at (x, z), loaded as a level's fix-up passes load it.
    CPropRaceGulpo* Racer(int slot, float x = 0.0f, float z = 0.0f)
    {
        auto* racer = Made<CPropRaceGulpo, CECRaceGulpo>(x, z);
        static_cast<CECRaceGulpo*>(racer->fEntityClass)->fRacerNumber = uint8_t(slot);
        racer->PostLoadFixup(level, 0);
        racer->PostLoadFixup(level, 1);
        racer->m_pController = pad;
        return racer;
    }
    // The rival at (x, z) naming the manager (or another node) as its manager.
    CPropRaceFiend* Rival(float x, float z, CFWorldNode* partner)
    {
        auto* rival = Made<CPropRaceFiend, CECRaceFiend>(x, z);
        auto* fiend = static_cast<CECRaceFiend*>(rival->fEntityClass);
        rival->PostLoadFixup(level, 0);   // the class's references are resolved on this pass
        fiend->fTrackSpline.node = track;
        fiend->fPartner.node = partner;
        rival->PostLoadFixup(level, 1);
        return rival;
    }
    void FadeDone() { game->m_fadeState = 0; }
    void Press(int channel, bool on)
    {
        _TBIInputChannel* input = pad->m_controller.fChannels[channel];
        input->pressed = on ? 1 : 0;
    }

    CControllers* pad = nullptr;
    CWorldNodeSpline* track = nullptr;
    CRaceManager* manager = nullptr;
    std::vector<CFWorldNode*> nodes;
};

TEST_F(Race, AStartWithoutATrackOfLengthDoesNothing)
{
    CPropRaceGulpo* racer = Racer(0);
    CFWorldNodeRefPoint other;
    auto* empty = LinearSplineThrough({{0, 0, 0}});
    auto* race = static_cast<CECRaceManager*>(manager->fEntityClass);
    for (CFWorldNode* node : std::initializer_list<CFWorldNode*>{nullptr, &other, empty}) {
        race->fRaceNode.node = node;
        manager->Start(RACEGAMETYPE_SINGLE);
        EXPECT_EQ(manager->m_state, RACESTATE_IDLE);
        EXPECT_EQ(racer->m_pRaceManager, nullptr);
    }
    delete empty;
}

TEST_F(Race, AStartCountsDownAfterTheFadeAndRollsTheRacers)
{
    CPropRaceGulpo* racer = Racer(0, 100.0f, 0.0f);
    CPropRaceFiend* rival = Rival(200.0f, 0.0f, manager);
    EXPECT_EQ(manager->m_pRival, rival);
    rival->m_health = 5.0f;
    manager->Start(RACEGAMETYPE_SINGLE);
    EXPECT_EQ(manager->m_state, RACESTATE_INTRO);
    EXPECT_NEAR(manager->m_trackLength, 4.0f * kSide, 30.0f);   // 500 chords cut the corners
    EXPECT_EQ(manager->m_racerCount, 1);
    EXPECT_EQ(manager->m_pRacers[0], racer);
    EXPECT_EQ(racer->m_pRaceManager, manager);
    EXPECT_EQ(racer->CurrentStateCRC(), racer->m_pReadyState->m_nameCRC);
    EXPECT_EQ(rival->m_health, 100.0f);
    EXPECT_EQ(characters->m_pCurrentCharacter, racer);
    EXPECT_EQ(manager->m_fading, 1);
    EXPECT_EQ(manager->m_clock, 4.0f);
    // Nothing counts down while the fade runs.
    manager->Update();
    EXPECT_EQ(manager->m_clock, 4.0f);
    FadeDone();
    int updates = 0;
    while (manager->m_state == RACESTATE_INTRO && updates < 1000) {
        manager->Update();
        updates++;
    }
    EXPECT_NEAR(updates, 240, 1);   // 4 s of sixtieths, summed in single precision
    EXPECT_EQ(manager->m_state, RACESTATE_ACTIVE);
    EXPECT_EQ(manager->m_clock, 12000000.0f);
    racer->m_pStateManager->Update();
    EXPECT_EQ(racer->CurrentStateCRC(), racer->m_pRollState->m_nameCRC);
    // A type-0 race has no lap limit.
    racer->m_laps = RACE_LAPS_TO_FINISH - 1;
    racer->m_previousParameter = racer->m_startParameter - 0.1f;
    racer->m_currentParameter = racer->m_startParameter;
    manager->Update();
    EXPECT_EQ(manager->m_state, RACESTATE_ACTIVE);
}

// Cross replays (also with Circle held), Circle alone leaves; each after the fade.
TEST_F(Race, TheFinishScreenReplaysOrLeavesOnceItsFadeHasFinished)
{
    const struct {
        bool cross, circle, replays;
    } cases[] = {{true, false, true}, {true, true, true}, {false, true, false}};
    CPropRaceGulpo* racer = Racer(0, 100.0f, 0.0f);
    for (const auto& c : cases) {
        manager->Start(ERaceGameType(5));
        FadeDone();
        manager->CompleteRaceGame();
        manager->Update();
        EXPECT_EQ(manager->m_fading, 0);
        EXPECT_EQ(racer->CurrentStateCRC(), racer->m_pFinishedState->m_nameCRC);
        Press(6, c.cross);
        Press(5, c.circle);
        manager->Update();
        Press(6, false);
        Press(5, false);
        EXPECT_EQ(manager->m_fading, 1);
        EXPECT_EQ(manager->m_replay, c.replays ? 1 : 0);
        EXPECT_EQ(manager->m_leave, c.replays ? 0 : 1);
        manager->Update();   // the fade still runs
        EXPECT_EQ(manager->m_state, RACESTATE_FINISHED);
        FadeDone();
        manager->Update();
        if (c.replays) {
            EXPECT_EQ(manager->m_state, RACESTATE_INTRO);
            EXPECT_EQ(manager->m_type, RACEGAMETYPE_SINGLE);   // a replay is always type 0
        } else {
            EXPECT_EQ(manager->m_state, RACESTATE_FINISHED);
            EXPECT_FALSE(racer->fFlags & FWORLDNODE_ENABLED);
            racer->fFlags |= FWORLDNODE_ENABLED;
        }
    }
}

TEST_F(Race, TheRevRampsTheEngineNoteAndTheAnimation)
{
    CPropRaceGulpo* racer = Racer(0, 100.0f, 0.0f);
    manager->Start(RACEGAMETYPE_SINGLE);
    auto* ready = static_cast<CRaceGulpoStateReady*>(racer->m_pReadyState);
    ASSERT_NE(ready->m_pRevLoop, nullptr);
    EXPECT_EQ(ready->m_frequency, 32000);
    EXPECT_EQ(ready->m_animValue, 1024);
    int updates = 0;
    for (; ready->m_frequency < 44100 && updates < 1000; updates++)
        ready->Update(racer);
    EXPECT_EQ(updates, 121);
    for (; ready->m_animValue < 3064 && updates < 1000; updates++)
        ready->Update(racer);
    EXPECT_EQ(updates, 255);
    ready->Update(racer);
    EXPECT_EQ(ready->m_frequency, 44100);
    EXPECT_EQ(ready->m_animValue, 3064);
    // Entry 12 of the physics table is in force.
    EXPECT_EQ(racer->m_pCurrentProperties, &racer->m_pStateProperties[RACEGULPOSLOT_READY]);
    EXPECT_EQ(racer->m_pCurrentProperties->cameraState, 11u);
    EXPECT_EQ(racer->m_pStateProperties[RACEGULPOSLOT_ROLL].turnSpeed, 0.1f);
    EXPECT_EQ(racer->m_pStateProperties[RACEGULPOSLOT_FINISHED].inertia, 0.04f);
}

TEST_F(Race, ALapCountsOnlyFromBelowTheStartToAtOrAboveIt)
{
    CPropRaceGulpo* racer = Racer(0);
    const struct {
        float previous, current;
        bool lap;
    } cases[] = {{0.9f, 1.0f, true}, {0.9f, 1.5f, true}, {1.0f, 1.5f, false}, {1.1f, 1.2f, false},
                 {0.5f, 0.9f, false}};
    for (const auto& c : cases) {
        racer->m_laps = 0;
        racer->m_startParameter = 1.0f;
        racer->m_previousParameter = c.previous;
        racer->m_currentParameter = c.current;
        EXPECT_EQ(racer->PassedStartLine(), c.lap) << c.previous << " " << c.current;
        EXPECT_EQ(racer->m_laps, c.lap ? 1 : 0);
    }
}

// F is the track's pull at the current speed 2000 along +x; the stick's request is scaled by the top speed 6000.
TEST_F(Race, TheWantedVelocityAddsTheRequestToTheTracksPullButNeverRollsBack)
{
    CRaceGulpoStateRoll roll;
    roll.m_topSpeed = 6000.0f, roll.m_currentSpeed = 2000.0f, roll.m_minSpeed = 1000.0f;
    const float f[4] = {2000.0f, 0.0f, 0.0f, 1.0f};
    const struct {
        float ix, iz, wx, wz;
    } cases[] = {
        {0.0f, 0.0f, 2000.0f, 0.0f},        // no steering: the pull alone
        {6000.0f, 0.0f, 6000.0f, 0.0f},     // fully forward: the request alone
        {-6000.0f, 0.0f, 1000.0f, 0.0f},    // fully back: the minimum speed forward
        {-3000.0f, 0.0f, 1500.0f, 0.0f},    // half back: k -1.5, r -0.5
        {0.0f, 6000.0f, 2000.0f, 6000.0f},  // sideways: both
        {1000.0f, 0.0f, 2000.0f, 0.0f},     // a little forward: k 0.5, pulled up to 2000
    };
    for (const auto& c : cases) {
        const float request[4] = {c.ix, 0.0f, c.iz, 1.0f};
        float out[4];
        roll.WantedVelocity(f, request, out);
        EXPECT_NEAR(out[0], c.wx, 0.01f) << c.ix << " " << c.iz;
        EXPECT_NEAR(out[2], c.wz, 0.01f) << c.ix << " " << c.iz;
    }
    // A track without direction: k is 0, the request alone.
    const float none[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const float request[4] = {-100.0f, 0.0f, 50.0f, 1.0f};
    float out[4];
    roll.WantedVelocity(none, request, out);
    EXPECT_EQ(out[0], -100.0f);
    EXPECT_EQ(out[2], 50.0f);
}

TEST_F(Race, HitsOnlyBlinkTheRacerAndBumpedCratesStopAndArePassedOnceBroken)
{
    CPropRaceGulpo* racer = Racer(0);
    const int health = racer->m_pPlayer->Health();
    SDamage hit{};
    EXPECT_EQ(racer->Damage(&hit), 0);
    EXPECT_EQ(racer->m_blinkTimer, 120.0f);
    racer->m_blinkTimer = 30.0f;
    racer->Damage(&hit);
    EXPECT_EQ(racer->m_blinkTimer, 30.0f);   // a blink running is not restarted
    EXPECT_EQ(racer->m_pPlayer->Health(), health);
    EXPECT_EQ(racer->m_pPlayer->Lives(), 3);

    auto* crate = MakeProp<CHurtPropOf<CPropDestructableObject>>(NewClass<CECDestructableObject>());
    crate->fEntityClass->fId = FENTITYCLASSID_DESTRUCTABLEOBJECT;
    crate->fMainBody = reinterpret_cast<_TBBody**>(&crate->fBody);
    crate->m_hitPoints = 3;
    crate->GetMainBody()->velocity[0] = 500.0f;
    EXPECT_NE(racer->CollidedWith(FENTITYCLASSID_DESTRUCTABLEOBJECT, crate, nullptr, 0), 0);
    ASSERT_EQ(crate->damages.size(), 1u);
    EXPECT_EQ(crate->damages[0].m_cause, DAMAGEDBY_BLAST);
    EXPECT_EQ(crate->damages[0].m_amount, SDamage::GetDamage(DAMAGEDBY_BLAST));
    EXPECT_EQ(crate->damages[0].m_pSource, racer);
    EXPECT_EQ(crate->GetMainBody()->velocity[0], 0.0f);
    crate->m_hitPoints = 0;
    EXPECT_EQ(racer->CollidedWith(FENTITYCLASSID_DESTRUCTABLEOBJECT, crate, nullptr, 0), 0);
    nodes.push_back(crate);
}

// A racer fills its class's slot; slots 4 and 255 fill none (it still becomes current) and take slot 0's colours.
TEST_F(Race, RacersFillTheirSlotsAndTakeTheirColours)
{
    const struct {
        int slot;
        float head[4];
    } cases[] = {{0, {1, 1, 0, 0.5f}}, {2, {0, 1, 0, 0.5f}}, {3, {0, 0, 1, 0.5f}}, {4, {1, 1, 0, 0.5f}},
                 {255, {1, 1, 0, 0.5f}}};
    for (const auto& c : cases) {
        CPropRaceGulpo* racer = Racer(c.slot);
        EXPECT_EQ(characters->m_pCurrentCharacter, racer) << c.slot;
        EXPECT_EQ(characters->m_pMainCharacter, racer) << c.slot;
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(racer->m_pTrail->m_headColour[i], c.head[i]) << c.slot;
        EXPECT_EQ(racer->m_pTrail->m_tailColour[3], 0.0f);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(characters->m_pRaceGulpos[i] == racer, i == c.slot) << c.slot;
        for (CPropRaceGulpo*& slot : characters->m_pRaceGulpos)
            slot = nullptr;
    }
    // A racer that leaves the list leaves its slot.
    CPropRaceGulpo* racer = Racer(1);
    characters->AddToList(racer);
    characters->RemoveFromList(racer);
    EXPECT_EQ(characters->m_pRaceGulpos[1], nullptr);
}

TEST_F(Race, TheFourthCountedBumpBeatsTheRival)
{
    Racer(0, 100.0f, 0.0f);
    CPropRaceFiend* rival = Rival(300.0f, 0.0f, manager);
    manager->Start(RACEGAMETYPE_SINGLE);
    FadeDone();
    rival->m_pStateManager->Update();
    manager->m_state = RACESTATE_ACTIVE;
    rival->Request(rival->m_pRollState);
    rival->m_pStateManager->Update();
    auto* roll = static_cast<CRaceFiendStateRoll*>(rival->m_pRollState);
    for (int bump = 1; bump <= 3; bump++) {
        rival->CollidedWithGulpo();
        rival->CollidedWithGulpo();   // within the cooldown: not counted
        EXPECT_EQ(roll->m_boost, 1);
        roll->m_boost = 0;
        EXPECT_EQ(manager->m_state, RACESTATE_ACTIVE);
        // The cooldown runs only while the rival is close: a second of sixtieths (61 in single precision).
        for (int i = 0; i < 61; i++)
            rival->Update();
        EXPECT_LE(rival->m_hitCooldown, 0.0f) << bump;
    }
    EXPECT_NEAR(rival->m_health, 0.0000076f, 0.0000005f);
    EXPECT_GT(rival->m_health, 0.0f);
    rival->CollidedWithGulpo();
    EXPECT_EQ(manager->m_state, RACESTATE_FINISHED);
    rival->m_pStateManager->Update();
    EXPECT_TRUE(rival->InState(rival->m_pFinishedState));
}

TEST_F(Race, TheRivalsLeadIsMeasuredAlongTheTrackAndPastHalfALapItIsBehind)
{
    Racer(0, 1000.0f, 0.0f);
    CPropRaceFiend* rival = Rival(3000.0f, 0.0f, manager);
    manager->Start(RACEGAMETYPE_SINGLE);
    rival->CalculateDistanceAheadOfPlayer();
    // Half a segment ahead (t 0.75 against 0.25) of the four that make the track's length.
    const float length = manager->m_trackLength;
    EXPECT_NEAR(rival->m_distanceAhead, 0.5f * length / 4.0f, 1.0f);
    // Behind by 2000: a lead of most of a lap, not close; the cooldown stands.
    auto* transform = rival->fTransform;
    transform->SetPosition(0.0f, 0.0f, 2000.0f);   // on the fourth side, t 3.5
    FadeDone();
    manager->m_state = RACESTATE_ACTIVE;
    rival->m_initialised = 1;
    rival->m_hitCooldown = 0.5f;
    rival->Update();
    EXPECT_NEAR(rival->m_distanceAhead, 3.25f * length / 4.0f, 1.0f);   // t 3.5 against 0.25
    EXPECT_EQ(rival->m_close, 0);
    EXPECT_EQ(rival->m_hitCooldown, 0.5f);
}

// The rubber band by lead a, a second of updates from each speed.
TEST_F(Race, TheRivalsSpeedFollowsItsLead)
{
    EXPECT_EQ(CPropRaceFiend::WantedSpeed(2000.0f), 2500.0f);
    EXPECT_EQ(CPropRaceFiend::WantedSpeed(6000.0f), 1250.0f);
    EXPECT_EQ(CPropRaceFiend::WantedSpeed(10000.0f), 0.0f);
    EXPECT_EQ(CPropRaceFiend::WantedSpeed(15000.0f), 0.0f);
    CPropRaceFiend rival;
    const struct {
        float lead;
        int close;
        float from, to;
        int boostAfter;
    } cases[] = {
        {2000.0f, 1, 2500.0f, 2500.0f, 0},   // the preferred lead holds its speed
        {6000.0f, 1, 2500.0f, 2000.0f, 0},   // falls by 500 a second toward 1250
        {6000.0f, 1, 1000.0f, 1250.0f, 0},   // rises to 1250, not beyond
        {12000.0f, 1, 300.0f, 0.0f, 0},      // far ahead: stops
        {1000.0f, 1, 2500.0f, 3000.0f, 0},   // behind the preferred lead: up to 3000
        {1000.0f, 1, 3500.0f, 3500.0f, 0},   // already above 3000: left alone
        {9000.0f, 0, 2500.0f, 3500.0f, 1},   // behind: boosts
        {9000.0f, 0, 3500.0f, 4000.0f, 1},   // boosting up to 4000
    };
    for (const auto& c : cases) {
        CRaceFiendStateRoll roll;
        roll.m_speed = c.from;
        rival.m_distanceAhead = c.lead;
        rival.m_close = c.close;
        for (int i = 0; i < 60; i++)
            roll.UpdateSpeed(&rival, 1.0f / 60.0f);
        EXPECT_NEAR(roll.m_speed, c.to, 0.5f) << c.lead << " " << c.from;
        EXPECT_EQ(roll.m_boost, c.boostAfter) << c.lead;
    }
    // A boost from a bump lasts while the rival trails its preferred lead, and ends beyond it.
    CRaceFiendStateRoll roll;
    roll.m_speed = 2500.0f;
    roll.Boost();
    rival.m_close = 1;
    rival.m_distanceAhead = 1000.0f;
    for (int i = 0; i < 120; i++)
        roll.UpdateSpeed(&rival, 1.0f / 60.0f);
    EXPECT_NEAR(roll.m_speed, 4000.0f, 0.5f);
    rival.m_distanceAhead = 3000.0f;
    roll.UpdateSpeed(&rival, 1.0f / 60.0f);
    EXPECT_EQ(roll.m_boost, 0);
}

TEST_F(Race, ARivalNamingAnotherKindOfNodeWaitsWithoutAManager)
{
    CFWorldNodeRefPoint other;
    CPropRaceFiend* rival = Rival(300.0f, 0.0f, &other);
    EXPECT_EQ(rival->m_pManager, nullptr);
    rival->Update();
    EXPECT_EQ(rival->m_initialised, 0);
}

TEST_F(Race, GhostsTakeTheirColourStandWithoutSpeedAndAreEaten)
{
    const struct {
        uint32_t colour;
        int frame;
    } cases[] = {{0, 1}, {1, 0}, {2, 3}, {3, 2}, {4, 4}, {5, 5}, {6, 1}, {1000, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(CPropRaceGhost::TextureFrame(c.colour), c.frame) << c.colour;
    auto* ghost = Made<CPropRaceGhost, CECRaceGhost>(500.0f, 0.0f);
    auto* ghostClass = static_cast<CECRaceGhost*>(ghost->fEntityClass);
    ghostClass->fTrackSpeed = 0.0f;
    ghost->PostLoadFixup(level, 0);
    ghostClass->fTrackSpline.node = track;
    ghost->PostLoadFixup(level, 1);
    EXPECT_EQ(ghost->m_pSpline, track);
    ghost->Update();
    EXPECT_EQ(ghost->m_initialised, 1);
    EXPECT_EQ(ghost->fTransform->fPosition[0], 500.0f);
    // A racer with power eats a ghost it touches.
    CPropRaceGulpo* racer = Racer(0);
    ghost->fFlags |= FWORLDNODE_SHOWN | FWORLDNODE_ENABLED;
    racer->CollidedWith(FENTITYCLASSID_RACEGHOST, ghost, nullptr, 0);
    EXPECT_TRUE(ghost->fFlags & FWORLDNODE_SHOWN);
    racer->m_powerTimer = 1.0f;
    racer->CollidedWith(FENTITYCLASSID_RACEGHOST, ghost, nullptr, 0);
    EXPECT_FALSE(ghost->fFlags & (FWORLDNODE_SHOWN | FWORLDNODE_ENABLED));
}

}   // namespace
