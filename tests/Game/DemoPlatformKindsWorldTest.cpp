// The platform kinds world of the demo disc, loaded headless in both forms:
// each node of its class with the values the world gives it, each plate
// riding its platform and spinning the first node below its actor's root,
// the slab's clips; then frames of a tenth of a second worked by hand: the
// four rev-roll platforms' end modes, the two blocks on one counter, the
// negative spinner, the drawer's cycle and the slab held crumbled while the
// test character stands in its space.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Framework/Nodes/LevelLogicNodes.h"
#include "Framework/Props/CPropCharacter.h"
#include "Game/DemoLevelEnv.h"
#include "GameSchema/fEntityClasses.h"
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "Props/CPropAxisAlignedPlatform.h"
#include "Props/CPropButtBouncePlatform.h"
#include "Props/CPropCrumblingPlatform.h"
#include "Props/CPropProximityPlatform.h"
#include "Props/CPropRetractingPlatform.h"
#include "Props/CPropRevRollPlate.h"
#include "Props/CPropRevRollPlatform.h"
#include "Props/CPropRevRollRotatingPlatform.h"
#include "Props/CPropRotatingPlatform.h"
#include "Props/CWorldNodeSpline.h"
#include "bActor/bActorTypes.h"
#include "bMaths/bMathsVector.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/bString.h"
#include "feCore/CFAnimationResource.h"
#include "feCore/CFSoundContext.h"
#include "feCore/CFSoundResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/frRegistries.h"

namespace {

CFWorldNode* MakeKindsTestCharacter() { return new ("File", 0, BALLOC_GAME) CPropCharacter; }

struct PlatformKindsWorld : DemoLevelEnv, testing::WithParamInterface<const char*> {
    void SetUp() override
    {
        DemoLevelEnv::SetUp();
        frRegisterNodeFactory("CTestCharacter", MakeKindsTestCharacter);
        // The level's own sound context, as in the program, so that the platforms' sounds play.
        feRegisterClass("CFSoundContext", ClassFactory_CFSoundContext);
        world = LoadLevel(GetParam(), "levels\\demo");
        ASSERT_NE(world, nullptr) << log;
        CFSystem::deltaTSeconds = 0.1f;
    }
    void TearDown() override
    {
        CFSystem::deltaTSeconds = 1.0f / 60.0f;
        DemoLevelEnv::TearDown();
    }
    template <class Node>
    Node* Get(const char* name)
    {
        auto* node = dynamic_cast<Node*>(world->FindNode(name, nullptr, 1));
        EXPECT_NE(node, nullptr) << name;
        return node;
    }
    // Where the prop has put itself this frame.
    static const float* Pos(CPropObjectBase* p) { return (p->fNextTransform ? p->fNextTransform : p->fTransform)->fPosition; }
    // Where the prop's body is.
    static float BodyZ(CPropObjectBase* p)
    {
        TBVector at;
        bcBodyGetPosition(p->GetMainBody(), at, BBODYPOSREF_ROTATION);
        return at[2];
    }
    // Puts the prop and its body there.
    static void Move(CPropObjectBase* p, const float* position)
    {
        bmVectorCopy(p->fTransform->fPosition, position);
        if (p->fNextTransform)
            bmVectorCopy(p->fNextTransform->fPosition, position);
        bcBodySetPosition(p->GetMainBody(), position, BBODYPOSREF_ROTATION, 1, 1);
        // Its bounds now, as the simulation's next step would make them.
        bcBodySetWorldCollisionGeometry(p->GetMainBody(), nullptr, nullptr, 0);
    }
    template <class Node>
    static void Run(Node* node, int frames)
    {
        for (int frame = 0; frame < frames; frame++)
            node->Update();
    }

    CGameMode_World* world = nullptr;
};

TEST_P(PlatformKindsWorld, EachPlateRidesItsPlatformAndTheActorsHaveTheirWheelAndClips)
{
    struct Pair {
        const char* platform;
        const char* plate;
        int bounce, loop, returnMode;
    };
    const Pair pairs[] = {{"Stopper", "StopPlate", 0, 0, 0},
                          {"Bouncer", "BouncePlate", 1, 0, 0},
                          {"Looper", "LoopPlate", 0, 1, 0},
                          {"Returner", "ReturnPlate", 0, 0, 1}};
    for (const Pair& pair : pairs) {
        auto* platform = Get<CPropRevRollPlatform>(pair.platform);
        auto* plate = Get<CPropRevRollPlate>(pair.plate);
        ASSERT_TRUE(platform && plate);
        EXPECT_EQ(platform->m_pPlate, plate) << pair.platform;
        EXPECT_EQ(plate->m_pPlatform, platform) << pair.platform;
        EXPECT_EQ(plate->m_platformHasBody, 1);
        EXPECT_EQ(platform->m_bounce, pair.bounce) << pair.platform;
        EXPECT_EQ(platform->m_loop, pair.loop) << pair.platform;
        EXPECT_EQ(platform->m_returnMode, pair.returnMode) << pair.platform;
        // Class values × 100: 200 a second either way, at most 500.
        EXPECT_FLOAT_EQ(platform->m_accel, 200.0f);
        EXPECT_FLOAT_EQ(platform->m_maxSpeed, 500.0f);
        // The plate sits 20 above the platform's middle, in the platform's frame.
        EXPECT_NEAR(plate->m_localOffset[1], 20.0f, 1e-3f) << pair.plate;
    }
    const SPlatformSounds& sounds = Get<CPropRevRollPlatform>("Stopper")->m_sounds;
    EXPECT_TRUE(sounds.m_pStartSound && sounds.m_pMiddleSound && sounds.m_pStopSound) << "from the audio node";
    auto* turner = Get<CPropRevRollRotatingPlatform>("Turner");
    ASSERT_NE(turner, nullptr);
    EXPECT_EQ(turner->m_pPlate, Get<CPropRevRollPlate>("TurnPlate"));
    EXPECT_EQ(turner->m_negative, 1);
    EXPECT_NEAR(turner->m_range, 90.0f * BM_PI / 180.0f, 1e-5f);

    // The plate's first update takes its wheel: the first node below the actor's root. Running down
    // from 1,024 it turns by 768 / 3064 x 27 degrees, and the root, the whole plate, stays.
    auto* plate = Get<CPropRevRollPlate>("StopPlate");
    plate->Update();
    ASSERT_NE(plate->m_pWheelNode, nullptr);
    EXPECT_EQ(plate->m_pWheelNode->node->crc, bkStringCRC("wheel", 0));
    ASSERT_NE(plate->m_pWheelNode->parent, nullptr);
    EXPECT_EQ(plate->m_pWheelNode->parent->node->crc, bkStringCRC("plate", 0));
    plate->m_wheelDirection = 1;
    plate->m_wheelSpeed = 1024.0f;
    plate->Update();
    const float angle = 768.0f / 3064.0f * 27.0f * BM_PI / 180.0f;
    EXPECT_NEAR(plate->m_pWheelNode->additionalOrientation[0][0], std::cos(angle), 1e-4f);
    EXPECT_NEAR(std::fabs(plate->m_pWheelNode->additionalOrientation[0][2]), std::sin(angle), 1e-4f);
    EXPECT_FLOAT_EQ(plate->m_pWheelNode->parent->additionalOrientation[0][0], 1.0f);

    // The slab's clips, by name.
    auto* slab = Get<CPropCrumblingPlatform>("Slab");
    auto* actor = slab ? dynamic_cast<CFAnimatingActorResource*>(slab->fActorResource) : nullptr;
    ASSERT_NE(actor, nullptr);
    CFAnimationResource* clips = actor->GetAnimationResource();
    ASSERT_NE(clips, nullptr);
    for (const char* clip : {"rumble", "crumble", "reassemble"})
        EXPECT_NE(clips->FindSegment(bkStringCRC(clip, 0)), nullptr) << clip;

    for (const char* name : {"Slider"})
        EXPECT_NE(Get<CPropAxisAlignedPlatform>(name), nullptr);
    EXPECT_NE(Get<CPropProximityPlatform>("Ghostly"), nullptr);
    auto* walker = Get<CPropObjectBase>("Walker");
    ASSERT_NE(walker, nullptr);
    EXPECT_TRUE(walker->IsClass(FENTITYCLASSID_PLAYABLECHARACTER));
}

TEST_P(PlatformKindsWorld, EachRevRollPlatformMeetsTheEndOfItsRoadAsItsClassSays)
{
    const char* names[] = {"Stopper", "Bouncer", "Looper", "Returner"};
    CPropRevRollPlatform* platforms[4];
    for (int i = 0; i < 4; i++) {
        platforms[i] = Get<CPropRevRollPlatform>(names[i]);
        ASSERT_NE(platforms[i], nullptr);
        platforms[i]->m_pPlate->m_driven = 1;
    }
    // Revved: 20, 40 ... 200 a second over ten frames of 0.1 s covers 2 × (1 + ... + 10) = 110 of a road of 100.
    const SPlatformSounds& sounds = platforms[0]->m_sounds;
    for (int frame = 0; frame < 10; frame++) {
        for (CPropRevRollPlatform* p : platforms)
            p->Update();
        if (frame == 0) {
            EXPECT_TRUE(sounds.m_pStartSound->IsActive()) << "the stopper starts";
            EXPECT_FALSE(sounds.m_pStopSound->IsActive());
        }
    }
    EXPECT_TRUE(sounds.m_pStopSound->IsActive()) << "the stopper stopped for good";
    EXPECT_FALSE(sounds.m_pStartSound->IsActive());
    CPropRevRollPlatform *stopper = platforms[0], *bouncer = platforms[1], *looper = platforms[2],
                         *returner = platforms[3];
    EXPECT_FLOAT_EQ(stopper->m_distance, 100.0f);
    EXPECT_EQ(stopper->m_enabled, 0) << "stopped for good";
    EXPECT_FLOAT_EQ(bouncer->m_distance, 90.0f) << "10 past the end, reflected";
    EXPECT_EQ(bouncer->m_direction, PLATFORM_BACKWARD);
    EXPECT_FLOAT_EQ(looper->m_distance, 0.0f);
    EXPECT_EQ(looper->m_atStart, 1);
    EXPECT_FLOAT_EQ(returner->m_distance, 100.0f);
    EXPECT_EQ(returner->m_waiting, 1);
    EXPECT_NEAR(Pos(returner)[0], 1300.0f, 1e-3f) << "at its road's far knot";
    EXPECT_NEAR(Pos(bouncer)[0], 490.0f, 1e-3f);

    // Let go: the returner waits its 0.5 s, then rolls back to its start and stops there.
    returner->m_pPlate->m_driven = 0;
    Run(returner, 5);
    EXPECT_EQ(returner->m_waiting, 1);
    Run(returner, 40);
    EXPECT_EQ(returner->m_waiting, 0);
    EXPECT_FLOAT_EQ(returner->m_distance, 0.0f);
    EXPECT_FLOAT_EQ(returner->m_speed, 0.0f);
    EXPECT_NEAR(Pos(returner)[0], 1200.0f, 1e-3f);
}

TEST_P(PlatformKindsWorld, TwoBlocksOnOneCounterSinkTogether)
{
    auto* a = Get<CPropButtBouncePlatform>("BlockA");
    auto* b = Get<CPropButtBouncePlatform>("BlockB");
    auto* stages = Get<CCounter>("Stages");
    ASSERT_TRUE(a && b && stages);
    EXPECT_EQ(a->StageCounter(), stages);
    EXPECT_EQ(b->StageCounter(), stages);
    // A bounce on either block moves the shared stage; both slide to stage 1 of 3 of -180 in 0.5 s.
    stages->m_value = 1;
    for (int frame = 0; frame < 6; frame++) {
        a->Update();
        b->Update();
    }
    EXPECT_NEAR(Pos(a)[1], -60.0f, 1e-3f);
    EXPECT_NEAR(Pos(b)[1], -60.0f, 1e-3f);
    EXPECT_NEAR(Pos(b)[0], 300.0f, 1e-3f);
}

TEST_P(PlatformKindsWorld, TheSpinnerTurnsTheNegativeWayAndTheDrawerRetractsByItsDepth)
{
    auto* spinner = Get<CPropRotatingPlatform>("Spinner");
    auto* drawer = Get<CPropRetractingPlatform>("Drawer");
    ASSERT_TRUE(spinner && drawer);
    // -90 degrees a second for 1 s without easing: -45 degrees at 0.5 s.
    Run(spinner, 5);
    EXPECT_NEAR(spinner->m_angles[1], -45.0f * BM_PI / 180.0f, 1e-4f);
    // Retracting by its 100 of depth in 1 s: halfway at 0.5 s, in at 1 s.
    Run(drawer, 5);
    EXPECT_NEAR(BodyZ(drawer), 550.0f, 1e-2f);
    Run(drawer, 5);
    EXPECT_NEAR(BodyZ(drawer), 500.0f, 1e-2f);
}

TEST_P(PlatformKindsWorld, TheSlabCrumblesAtATouchAndWaitsForTheCharacterToLeaveItsSpace)
{
    auto* slab = Get<CPropCrumblingPlatform>("Slab");
    auto* walker = Get<CPropObjectBase>("Walker");
    ASSERT_TRUE(slab && walker);
    EXPECT_FALSE(slab->SpaceOccupied());
    slab->CollidedWith(FENTITYCLASSID_PLAYABLECHARACTER, walker, nullptr, 0);
    EXPECT_EQ(slab->m_state, CRUMBLING_TOUCHED);
    // Level frames of a sixtieth: 30 to the end of the delay, the 60-frame clip, then crumbled.
    CFSystem::deltaTSeconds = 1.0f / 60.0f;
    int frame = 0;
    std::string states;
    for (; frame < 300 && slab->m_state != CRUMBLING_CRUMBLED; frame++) {
        Frame();
        if (states.empty() || states.back() != char('0' + slab->m_state))
            states += char('0' + slab->m_state);
    }
    EXPECT_EQ(states, "123");
    EXPECT_NEAR(frame, 90, 3);
    EXPECT_FALSE(slab->fFlags & FWORLDNODE_SHOWN) << "hidden once crumbled";
    // The character steps into the slab's space, at its middle.
    const float inside[4] = {600.0f, 0.0f, 1000.0f, 1.0f};
    Move(walker, inside);
    EXPECT_TRUE(slab->SpaceOccupied());
    // Its 2 s are up, but the character stands in its space.
    for (int more = 0; more < 150; more++)
        Frame();
    EXPECT_EQ(slab->m_state, CRUMBLING_CRUMBLED);
    EXPECT_TRUE(slab->SpaceOccupied());
    const float away[4] = {0.0f, 0.0f, 1500.0f, 1.0f};
    Move(walker, away);
    Frame();
    EXPECT_EQ(slab->m_state, CRUMBLING_REASSEMBLING);
    EXPECT_TRUE(slab->fFlags & FWORLDNODE_SHOWN);
    for (int more = 0; more < 70 && slab->m_state != CRUMBLING_WHOLE; more++)
        Frame();
    EXPECT_EQ(slab->m_state, CRUMBLING_WHOLE) << "after the 60-frame clip";
    EXPECT_EQ(log.find("couldnt find"), std::string::npos) << log;
}

// The script operations on platforms, called as the action runner calls them, on the kinds each
// belongs to and on others, which they leave alone.
TEST_P(PlatformKindsWorld, TheScriptOperationsReachTheirKindsOfPlatformAndLeaveOthersAlone)
{
    auto* spinner = Get<CPropRotatingPlatform>("Spinner");
    auto* slider = Get<CPropAxisAlignedPlatform>("Slider");
    auto* stopper = Get<CPropRevRollPlatform>("Stopper");
    auto* returner = Get<CPropRevRollPlatform>("Returner");
    auto* turner = Get<CPropRevRollRotatingPlatform>("Turner");
    auto* block = Get<CPropButtBouncePlatform>("BlockA");
    auto* bounceRoad = Get<CWorldNodeSpline>("BounceRoad");
    ASSERT_TRUE(spinner && slider && stopper && returner && turner && block && bounceRoad);
    const auto ref = [](CFWorldNode* node) { return TFNodeReference{0, node}; };

    // The rotating platform: paused by a script, whatever the numbers, until resumed.
    CFPausePlatform pause;
    pause.fPlatform = ref(spinner), pause.fKnots = 2, pause.fPauseTime = 500.0f;
    PausePlatform(&pause);
    CFIsRotatingPlatformPaused paused;
    paused.fPlatform = ref(spinner);
    EXPECT_EQ(spinner->m_state, ROTATING_PAUSED_BY_SCRIPT);
    EXPECT_EQ(IsRotatingPlatformPaused(&paused), 1u);
    CFSetRotatingPlatformAxis axis;
    axis.fPlatform = ref(spinner), axis.fAxis = 2;
    SetRotatingPlatformAxis(&axis);
    EXPECT_EQ(spinner->m_axis, PSEAXIS_Y) << "a new axis only in its own pause";
    CFResumeRotatingPlatform resume;
    resume.fPlatform = ref(spinner);
    ResumeRotatingPlatform(&resume);
    EXPECT_EQ(spinner->m_state, ROTATING_TURNING);
    EXPECT_EQ(IsRotatingPlatformPaused(&paused), 0u);

    // The axis-aligned platform turns round, and starts again after a pause.
    CFChangePlatformDirection turn;
    turn.fPlatform = ref(slider);
    ChangePlatformDirection(&turn);
    EXPECT_EQ(slider->m_direction, 1);
    slider->PausePlatform();
    CFStartPlatform start;
    start.fPlatform = ref(slider);
    StartPlatform(&start);
    EXPECT_EQ(slider->m_state, 0);

    // Rev-roll platforms: driven to their ends (110 in ten frames), asked where they are.
    stopper->m_pPlate->m_driven = returner->m_pPlate->m_driven = 1;
    Run(stopper, 10);
    Run(returner, 10);
    CFIsRevRollPlatformAtEnd atEnd;
    atEnd.fPlatform = ref(returner), atEnd.fEnd = 1;
    EXPECT_EQ(IsRevRollPlatformAtEnd(&atEnd), 1u);
    atEnd.fEnd = 0;
    EXPECT_EQ(IsRevRollPlatformAtEnd(&atEnd), 0u);
    CFIsRevRollPlatformAtKnot atKnot;
    atKnot.fPlatform = ref(returner), atKnot.fKnotIndex = 1;
    EXPECT_EQ(IsRevRollPlatformAtKnot(&atKnot), 1u);
    atKnot.fKnotIndex = 0;
    EXPECT_EQ(IsRevRollPlatformAtKnot(&atKnot), 0u);
    atKnot.fKnotIndex = 0xFFFFFFFFu;
    EXPECT_EQ(IsRevRollPlatformAtKnot(&atKnot), 0u) << "a knot the spline has not";

    // The stopper stopped for good at its end: a new spline there is taken at once, and enables it.
    ASSERT_EQ(stopper->m_enabled, 0);
    CFPlatformSetNewSpline route;
    route.fPlatform = ref(stopper), route.fSpline = ref(bounceRoad);
    PlatformSetNewSpline(&route);
    EXPECT_EQ(stopper->m_pSpline, bounceRoad);
    EXPECT_EQ(stopper->m_enabled, 1);
    EXPECT_FLOAT_EQ(stopper->m_distance, 0.0f);
    // Between its ends the platform keeps its spline.
    stopper->m_pPlate->m_driven = 1;
    Run(stopper, 3);
    route.fSpline = ref(Get<CWorldNodeSpline>("StopRoad"));
    PlatformSetNewSpline(&route);
    EXPECT_EQ(stopper->m_pSpline, bounceRoad);

    CFRevRollPlatformSetEnabled enable;
    enable.fPlatform = ref(stopper), enable.fEnable = 0;
    RevRollPlatformSetEnabled(&enable);
    EXPECT_EQ(stopper->m_enabled, 0);
    enable.fPlatform = ref(turner);
    RevRollPlatformSetEnabled(&enable);
    EXPECT_EQ(turner->m_enabled, 0) << "written directly";

    // Other kinds, and references that did not resolve: nothing happens, conditions answer false.
    const int blockStage = block->m_stage;
    pause.fPlatform = ref(block);
    PausePlatform(&pause);
    start.fPlatform = ref(block);
    StartPlatform(&start);
    enable.fPlatform = ref(spinner), enable.fEnable = 1;
    RevRollPlatformSetEnabled(&enable);
    EXPECT_EQ(block->m_stage, blockStage);
    EXPECT_EQ(spinner->m_state, ROTATING_TURNING);
    atEnd.fPlatform = ref(spinner);
    EXPECT_EQ(IsRevRollPlatformAtEnd(&atEnd), 0u);
    paused.fPlatform = ref(block);
    EXPECT_EQ(IsRotatingPlatformPaused(&paused), 0u);
    paused.fPlatform = TFNodeReference{};
    EXPECT_EQ(IsRotatingPlatformPaused(&paused), 0u);
    route.fPlatform = ref(returner), route.fSpline = TFNodeReference{};
    PlatformSetNewSpline(&route);
    EXPECT_EQ(returner->m_pSpline, Get<CWorldNodeSpline>("ReturnRoad"));
}

// The world's own condition: once Spinner pauses (after its 1 s turn), its axis becomes x.
TEST_P(PlatformKindsWorld, TheWorldsConditionTurnsTheSpinnersAxisInItsPause)
{
    auto* spinner = Get<CPropRotatingPlatform>("Spinner");
    ASSERT_NE(spinner, nullptr);
    CFSystem::deltaTSeconds = 1.0f / 60.0f;
    int frame = 0;
    for (; frame < 120 && spinner->m_state != ROTATING_PAUSING; frame++) {
        EXPECT_EQ(spinner->m_axis, PSEAXIS_Y) << "turning";
        Frame();
    }
    EXPECT_NEAR(frame, 60, 2);
    Frame();
    EXPECT_EQ(spinner->m_axis, PSEAXIS_X);
}

INSTANTIATE_TEST_SUITE_P(BothForms, PlatformKindsWorld, testing::Values("platformkinds", "platformkindstext"));

}   // namespace
