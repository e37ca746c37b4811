// The camera actions against the camera manager's stacks in a level world
// read from a world source, with the level's follow camera: which pushes
// empty the stack, the focus pushed twice, the shake's fall-off from the
// running node, the follow camera's forced yaw (kept from the camera it
// replaces, given in degrees, or none when the top camera looks straight
// down or there is no top camera) and the intro camera with and without its
// object.
#include <gtest/gtest.h>

#include <cmath>

#include "Cameras/CCameraManager.h"
#include "Cameras/CIntroCamera.h"
#include "Cameras/CWorldNodeCamera.h"
#include "Cameras/FP_CCameraLookAtInfo.h"
#include "Cameras/FP_CCameraManager.h"
#include "Cameras/FP_CHintCamera.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Props/CSimpleAnimObject.h"
#include "Game/Cameras/CameraLevelTestEnv.h"
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "feCore/CFCamera.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFActionListEntry.h"
#include "frRuntime/frRegistries.h"

namespace {

// Two fixed cameras 1000 back along -z and 500 up, looking along +z (the
// identity faces -z), a third looking straight down, an intro camera, a
// focus at the origin and a node the shakes start from.
const char* const kCameraRoom = R"(
sector World class WorldSector
  node refpoint Focus
    position 0 0 0
  end
  node refpoint Shaker
    position 0 0 0
  end
  node camera First class FixedCamera factory CWorldNodeFixedCamera
    position 0 500 -1000
    orientation 0 1 0 0
  end
  node camera Second class FixedCamera factory CWorldNodeFixedCamera
    position 0 500 -1000
    orientation 0 1 0 0
  end
  node camera Down class FixedCamera factory CWorldNodeFixedCamera
    position 0 500 0
    orientation 0.70710678 0 0 0.70710678
  end
  node camera Intro class IntroCamera factory CWorldNodeIntroCamera
    position 0 500 -1000
  end
  node prop Dancer class "Simple Anim Object" factory CSimpleAnimObject
  end
end
)";

struct CameraActions : CameraLevelTest {
    void SetUp() override
    {
        LevelWorldTest::SetUp();
        frRegisterNodeFactory("CWorldNodeFixedCamera", NodeFactory_CWorldNodeFixedCamera);
        frRegisterNodeFactory("CWorldNodeIntroCamera", NodeFactory_CWorldNodeIntroCamera);
        frRegisterNodeFactory("CSimpleAnimObject", NodeFactory_CSimpleAnimObject);
        cameras = game->m_pCameraManager;
        if (!cameras->m_pCameraContext) {
            // A level made now looks through it; the camera manager deletes it.
            cameras->m_pCameraContext = new ("File", 0, BALLOC_GAME) CFCameraContext("CFCameraContext");
            delete level;
            level = new ("File", 0, BALLOC_GAME) CGameMode_World(staticWorld, 0, "CFModeStackEntry_World");
        }
        ASSERT_NO_FATAL_FAILURE(LoadSource("CameraRoom", kCameraRoom));
        target.SetPosition(0.0f, 0.0f, 0.0f);
        level->CreateHintCamera(&lookAt);
        hint = level->m_pHintCamera;
        context = level->m_pHintCameraManager;
        cameras->PushFocus(Get("Focus"), CAMERATRANSITION_CUT, 0.0f, 1, 0.6f);
    }
    void TearDown() override
    {
        fCurrentActionNode = nullptr;
        fCurrentCamera = nullptr;
        CameraLevelTest::TearDown();
    }
    TFNodeReference Ref(const char* name) const { return {0, Get(name)}; }
    CCamera* CameraOf(const char* name) const { return Get<CWorldNodeCamera>(name)->m_pCamera; }
    void Push(const char* name, int8_t clear)
    {
        CFPushCamera block;
        block.fCamera = Ref(name);
        block.fEmptyStack = clear;
        block.fEase = 0.6f;
        PushCamera(&block);
    }
    void FollowCam(int32_t type, float yaw)
    {
        CFStartFollowCam block;
        block.fTransitionType = type;
        block.fYaw = yaw;
        StartFollowCam(&block);
    }
    int Cameras() const { return cameras->m_cameraStack.m_count; }

    CFMovingTransform target{0};
    FP_CCameraLookAtInfo lookAt{&target};
    FP_CHintCamera* hint = nullptr;
    FP_CCameraManager* context = nullptr;
};

TEST_F(CameraActions, StartCameraAlwaysEmptiesTheStackPushCameraOnlyWhenAsked)
{
    ASSERT_EQ(cameras->TopCamera(), hint) << "the level's follow camera";
    Push("First", 0);
    EXPECT_EQ(Cameras(), 2);
    Push("Second", 0);
    EXPECT_EQ(Cameras(), 3);
    EXPECT_EQ(cameras->TopCamera(), CameraOf("Second"));
    CFStartCamera start;
    start.fCamera = Ref("First");
    start.fPositionSpline = Ref("Focus");   // not a spline: none is passed
    StartCamera(&start);
    EXPECT_EQ(Cameras(), 1);
    EXPECT_EQ(cameras->TopCamera(), CameraOf("First"));
    Push("Second", 0);
    Push("First", 1);
    EXPECT_EQ(Cameras(), 1);
    CFPopCamera pop;
    PopCamera(&pop);
    EXPECT_EQ(Cameras(), 0);
    // Nodes of another kind, or none, push nothing.
    for (const char* name : {"Focus", "Dancer"}) {
        start.fCamera = Ref(name);
        StartCamera(&start);
        Push(name, 1);
    }
    start.fCamera = {};
    StartCamera(&start);
    EXPECT_EQ(Cameras(), 0);
}

TEST_F(CameraActions, TheSameFocusTwiceChangesNothingAndAPopDropsTheTop)
{
    const int before = cameras->m_focusStack.m_count;
    CFPushCameraFocus push;
    push.fNode = Ref("Shaker");
    PushCameraFocus(&push);
    EXPECT_EQ(cameras->m_focusStack.m_count, before + 1);
    EXPECT_EQ(TopCameraFocus()->m_pNode, Get("Shaker"));
    PushCameraFocus(&push);
    EXPECT_EQ(cameras->m_focusStack.m_count, before + 1) << "already the top focus";
    push.fNode = {};
    PushCameraFocus(&push);
    EXPECT_EQ(cameras->m_focusStack.m_count, before + 1);
    CFPopCameraFocus pop;
    PopCameraFocus(&pop);
    EXPECT_EQ(cameras->m_focusStack.m_count, before);
    EXPECT_EQ(TopCameraFocus()->m_pNode, Get("Focus"));
}

TEST_F(CameraActions, AShakeFallsOffWithTheRunningNodesDistanceFromTheCamera)
{
    Push("First", 1);   // the eye at (0, 500, -1000)
    CFCameraContext* view = level->fCameraContext;
    ASSERT_EQ(view->fActiveCamera, CameraOf("First"));
    const struct {
        bool node;
        float range, offset, amplitude;
    } rows[] = {{true, 0.0f, 5000.0f, 12.0f},  {true, 100.0f, 50.0f, 6.0f}, {true, 100.0f, 100.0f, 0.0f},
                {true, 100.0f, 0.0f, 12.0f},   {false, 100.0f, 0.0f, 12.0f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.node << " " << row.range << " " << row.offset);
        view->Wobble(0.0f, 0.0f, FWOBBLE_NONE, 0.0f);
        Get("Shaker")->fTransform->SetPosition(row.offset, 500.0f, -1000.0f);
        fCurrentActionNode = row.node ? Get("Shaker") : nullptr;
        CFStartCameraShake shake;
        shake.fDuration = 30.0f;
        shake.fViolence = 12.0f;
        shake.fRange = row.range;
        StartCameraShake(&shake);
        EXPECT_EQ(view->fWobbleType, row.amplitude > 0.0f ? int(FWOBBLE_SHAKE) : int(FWOBBLE_NONE));
        if (row.amplitude > 0.0f) {
            EXPECT_NEAR(view->fWobbleAmplitude, row.amplitude, 1e-3f);
            EXPECT_NEAR(view->fWobbleDecay, row.amplitude * 2.0f, 1e-3f) << "over half a second";
        }
    }
}

TEST_F(CameraActions, TheFollowCameraKeepsTheReplacedYawOrTakesTheOneGiven)
{
    // Type 1 and -1.0: the yaw of the camera it replaces. First looks along
    // +z: the follow camera stands on the -z side of its target (yaw pi).
    Push("First", 1);
    hint->m_pLookAt->m_flags |= 0x10000000u;
    FollowCam(1, -1.0f);
    EXPECT_EQ(cameras->TopCamera(), hint);
    EXPECT_EQ(Cameras(), 1);
    EXPECT_NEAR(std::fabs(context->m_forcedYaw), 3.14159265f, 1e-4f);
    EXPECT_NEAR(std::fabs(hint->m_yaw), 3.14159265f, 1e-4f);
    EXPECT_EQ(context->m_forcedYawSet, 0) << "switched off again";
    EXPECT_TRUE(hint->m_pLookAt->m_flags & 0x10000000u) << "bit 28 restored";

    // Yaw 90: pi/2, whatever the type.
    Push("First", 1);
    FollowCam(0, 90.0f);
    EXPECT_NEAR(context->m_forcedYaw, 1.5707963f, 1e-5f);
    EXPECT_NEAR(hint->m_yaw, 1.5707963f, 1e-4f);

    // A top camera looking straight down, or none: no forced yaw, and still pushed.
    for (const char* top : {"Down", ""}) {
        SCOPED_TRACE(top);
        context->m_forcedYaw = 0.25f;
        if (*top) {
            Push(top, 1);
        } else {
            cameras->m_cameraStack.Clear();
            fCurrentCamera = nullptr;   // nothing rendered either
        }
        FollowCam(1, -1.0f);
        EXPECT_EQ(context->m_forcedYaw, 0.25f);
        EXPECT_FALSE(std::isnan(hint->m_yaw));
        EXPECT_EQ(cameras->TopCamera(), hint);
    }

    // Already the current camera: nothing.
    Push("First", 1);
    fCurrentCamera = hint;
    FollowCam(0, 45.0f);
    EXPECT_EQ(cameras->TopCamera(), CameraOf("First"));
    EXPECT_EQ(context->m_forcedYaw, 0.25f);
}

TEST_F(CameraActions, LeavingTheBattleCameraAndWithoutAFollowCamera)
{
    hint->InDanger(1);
    ASSERT_EQ(hint->m_settingsStack[0], int(HINTCAM_DANGER));
    CFLeaveBattleCam leave;
    ASSERT_TRUE(hint->m_flags & HINTCAMFLAG_INDANGER);
    LeaveBattleCam(&leave);
    EXPECT_FALSE(hint->m_flags & HINTCAMFLAG_INDANGER) << "out of danger";
    // A level without a follow camera: neither action does anything.
    game->m_pCurrentWorld = nullptr;
    Push("First", 1);
    FollowCam(0, 45.0f);
    LeaveBattleCam(&leave);
    EXPECT_EQ(cameras->TopCamera(), CameraOf("First"));
}

TEST_F(CameraActions, TheIntroCameraTakesItsObjectOnlyWhenBothAreThere)
{
    auto* intro = dynamic_cast<CIntroCamera*>(CameraOf("Intro"));
    auto* dancer = Get<CSimpleAnimObject>("Dancer");
    ASSERT_TRUE(intro && dancer);
    CFStartIntroCam block;
    block.fCamera = Ref("Intro");
    block.fScene = Ref("Focus");   // not a simple animated object
    block.fEmptyStack = 1;
    StartIntroCam(&block);
    EXPECT_EQ(intro->m_pObject, nullptr);
    EXPECT_EQ(cameras->TopCamera(), hint);
    block.fScene = Ref("Dancer");
    block.fCamera = Ref("First");   // not an intro camera
    StartIntroCam(&block);
    EXPECT_EQ(cameras->TopCamera(), hint);
    block.fCamera = Ref("Intro");
    StartIntroCam(&block);
    EXPECT_EQ(intro->m_pObject, dancer);
    EXPECT_EQ(cameras->TopCamera(), intro);
    EXPECT_EQ(Cameras(), 1);
}

}   // namespace
