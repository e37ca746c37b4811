// The game's camera nodes read from a world source: their field of view and
// placement, the designer limits (all -1 switching the defaults off, the
// spline camera keeping its own), registration with the camera manager for
// the world's life, the fixed camera with and without tracking, the slide
// camera's slide, the intro camera without an object, the conversation
// camera's rest, the cutscene camera's forced step, the cinematic camera's
// spline and the focus reference's focus height.
#include <gtest/gtest.h>

#include <cmath>

#include "Cameras/CCameraManager.h"
#include "Cameras/CFixedCamera.h"
#include "Cameras/CIntroCamera.h"
#include "Cameras/CSlideCamera.h"
#include "Cameras/CSplineCamera.h"
#include "Cameras/CWorldNodeCamera.h"
#include "Framework/Main/GameNodeFactories.h"
#include "MiniGames/CPropMazeGulpo.h"
#include "Game/Cameras/CameraLevelTestEnv.h"
#include "Props/CWorldNodeSpline.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFCameraContext.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/frRegistries.h"


namespace {

// One small world written as text is loaded for each test, and the cameras its nodes create are
// checked and stepped by hand. Node and camera are separate objects: the node carries the
// placement and the settings from the text, the camera the moving state, and tests look up the
// first by name to reach the second. Factories must be registered before the text is loaded,
// because its nodes name them. Most tests then push a camera on the manager, which starts it on
// its goal, move the focus and run frames to compare the easing with worked numbers.
const char* const kCameraNodes = R"(
# The focus stands at the origin. Each camera stands 1000 back along -z,
# 500 up; the fixed ones look along +z (the identity faces -z: turned half
# round about y).
sector World class WorldSector
  node refpoint Focus
    position 0 0 0
  end
  node camera Fixed class FixedCamera factory CWorldNodeFixedCamera
    position 0 500 -1000
    orientation 0 1 0 0
    fov 60
    clip 10 8000
  end
  node camera Tracking class FixedCamera factory CWorldNodeFixedCamera
    set fTrackFocus=1 fMinDistance=300 fMaxDistance=5000 fMinElevation=-1 fMaxElevation=80
    position 0 500 -1000
    fov 45
  end
  node camera Slide class SlideCamera factory CWorldNodeSlideCamera
    position 0 500 -1000
    fov 50
  end
  node camera Intro class IntroCamera factory CWorldNodeIntroCamera
    position 0 500 -1000
  end
  node camera Spline class SplineCamera factory CWorldNodeSplineCamera
    set fMinDistance=300 fMaxDistance=5000 fMinElevation=5 fMaxElevation=20
    position 0 500 -1000
  end
  node camera CutsceneCamera class CutsceneCamera factory CCutsceneCamera
    position 0 500 -1000
  end
  node camera Talk class ConversationCamera factory CConversationCamera
    position 0 500 -1000
  end
  node camera Cinema class CinematicCamera factory CCinematicCamera
    set fSpline=Track fCinematicInt=7
    position 0 500 -1000
  end
  node camera Still class CinematicCamera factory CCinematicCamera
    position 0 500 -1000
  end
  node spline Track
    length 1000
    knot 100 0 0
    knot 1100 0 0
    segment linear 0 1 1000 0 0 1000 0 1
  end
end
)";

struct CameraNodes : CameraLevelTest {
    void SetUp() override
    {
        LevelWorldTest::SetUp();
// One name makes both the string and the function, so the string is sure to match the factory's
// name; it also has to be spelled as after "factory" in the text above.
#define REGISTER_CAMERA_NODE(name) frRegisterNodeFactory(#name, NodeFactory_##name);
        REGISTER_CAMERA_NODE(CWorldNodeFixedCamera)
        REGISTER_CAMERA_NODE(CWorldNodeSlideCamera)
        REGISTER_CAMERA_NODE(CWorldNodeIntroCamera)
        REGISTER_CAMERA_NODE(CWorldNodeSplineCamera)
        REGISTER_CAMERA_NODE(CCutsceneCamera)
        REGISTER_CAMERA_NODE(CConversationCamera)
        REGISTER_CAMERA_NODE(CCinematicCamera)
#undef REGISTER_CAMERA_NODE
        ASSERT_NO_FATAL_FAILURE(LoadSource("Cameras", kCameraNodes));
        // This is reached only when the load succeeded: an ASSERT inside LoadSource merely leaves
        // that function, and the macro around the call is what ends SetUp too. The focus comes
        // from the loaded level, so it cannot be pushed earlier.
        cameras->PushFocus(level->FindNode("Focus", nullptr, 1), CAMERATRANSITION_CUT, 0.0f, 1, 0.6f);
    }
    // Gives null both for a name that is not in the level and for a node of another class, since
    // the lookup ends in a dynamic_cast.
    template <class Node = CWorldNodeCamera>
    Node* Node_(const char* name) const
    {
        return Get<Node>(name);
    }
    // Null when the node is missing, has no camera, or has a camera of another class than the one
    // asked for.
    template <class Camera>
    Camera* CameraOf(const char* name) const
    {
        CWorldNodeCamera* node = Node_(name);
        return node ? dynamic_cast<Camera*>(node->m_pCamera) : nullptr;
    }
    // Steps this one camera and nothing else: neither its node nor the manager is updated, so what
    // changes is the camera's own work. Each step of 1 is a sixtieth of a second.
    void Frames(CCamera* camera, int count)
    {
        for (int i = 0; i < count; i++)
            camera->Update(1.0f);
    }

};

TEST_F(CameraNodes, EachNodeMakesItsKindRegisteredAtItsPlacementAndFieldOfView)
{
    // A field of view of 0 marks a node whose text gives none; it is not compared.
    const struct {
        const char* name;
        int kind;
        float fov;
    } rows[] = {{"Fixed", CAMERAKIND_FIXED, 60.0f},  {"Tracking", CAMERAKIND_FIXED, 45.0f},
                {"Slide", CAMERAKIND_SLIDE, 50.0f},  {"Intro", CAMERAKIND_PLAIN, 0.0f},
                {"Spline", CAMERAKIND_SPLINE, 0.0f}, {"CutsceneCamera", CAMERAKIND_FIXED, 0.0f},
                {"Talk", CAMERAKIND_FIXED, 0.0f},    {"Cinema", CAMERAKIND_FIXED, 0.0f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CWorldNodeCamera* node = Node_(row.name);
        ASSERT_NE(node, nullptr);
        ASSERT_NE(node->m_pCamera, nullptr);
        // The node holds its camera twice, as the game's type and as the engine's; both pointers
        // must lead to one object. The cast makes them comparable.
        EXPECT_EQ(static_cast<CFCamera*>(node->m_pCamera), node->fCamera);
        EXPECT_EQ(node->m_pCamera->m_kind, row.kind);
        EXPECT_EQ(node->m_pCamera->m_nameCRC, bkStringCRC(row.name, 0));
        if (row.fov > 0.0f) {
            EXPECT_NEAR(node->m_fov, row.fov, 1e-3f);
        }
        EXPECT_EQ(node->m_placedPosition[2], -1000.0f);
        // Find gives an index, so 0 is a hit as well and only a negative number means missing.
        EXPECT_GE(cameras->m_cameraList.Find(node->m_pCamera), 0);
        EXPECT_EQ(cameras->FindCameraByCRC(bkStringCRC(row.name, 0)), node->m_pCamera);
        EXPECT_EQ(node->m_pCamera->fContext, cameras->m_pCameraContext) << "the manager's, not the world's";
    }
    // The world goes: its cameras leave the manager.
    cameras->PushCamera(Node_("Fixed")->m_pCamera, CAMERATRANSITION_CUT, 0.0f, 0, nullptr, 0.6f);
    // A camera was pushed just before, so the empty top below shows that freeing the level clears
    // the stack as well as the list. The teardown calls Free on the same level once more.
    level->Free();
    EXPECT_EQ(cameras->m_cameraList.m_count, 0);
    EXPECT_EQ(cameras->TopCamera(), nullptr);
}

TEST_F(CameraNodes, LimitsOfMinusOneAreOffAndTheSplineCameraKeepsTheBases)
{
    // None of these nodes sets a distance or elevation in the text, so every limit is at -1 and no
    // flag may be left from the defaults.
    for (const char* name : {"Fixed", "Slide", "Intro", "CutsceneCamera", "Talk", "Cinema"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Node_(name)->m_pCamera->m_limits.m_flags, 0u);
    }
    const CCameraStateConstraints& tracking = Node_("Tracking")->m_pCamera->m_limits;
    // The text gives Tracking a minimum elevation of -1 and real values for the other three, so
    // just that one flag is missing: each limit is switched by itself.
    EXPECT_EQ(tracking.m_flags, CAMERACONSTRAINT_MINDISTANCE | CAMERACONSTRAINT_MAXDISTANCE |
                                    CAMERACONSTRAINT_MAXELEVATION);
    EXPECT_EQ(tracking.m_minDistance, 300.0f);
    EXPECT_NEAR(tracking.m_maxElevation, 80.0f * 0.017453292f, 1e-6f);
    const CCameraStateConstraints& spline = Node_("Spline")->m_pCamera->m_limits;
    // The text asks for distances of 300 to 5000 and elevations of 5 to 20 degrees, but none of it
    // arrives: there are no distance flags, and the elevations stay at -10 and 70 degrees, here in
    // radians.
    EXPECT_EQ(spline.m_flags, CAMERACONSTRAINT_MINELEVATION | CAMERACONSTRAINT_MAXELEVATION);
    EXPECT_EQ(spline.m_minElevation, -0.17453292f);
    EXPECT_EQ(spline.m_maxElevation, 1.2217305f);
}

TEST_F(CameraNodes, AFixedCameraShowsItsPlacedPoseOrTurnsToTheFocus)
{
    auto* fixed = CameraOf<CFixedCamera>("Fixed");
    cameras->PushCamera(fixed, CAMERATRANSITION_CUT, 0.0f, 1, nullptr, 0.6f);
    // Thirty frames give any easing or tracking time to show; the pose must still be the placed
    // one.
    Frames(fixed, 30);
    EXPECT_NEAR(fixed->fTransform->fPosition[2], -1000.0f, 1e-3f);
    EXPECT_NEAR(fixed->fTransform->fOrientation[1], 1.0f, 1e-6f) << "the placed orientation";
    EXPECT_NEAR(fixed->m_currentState.m_fov, 60.0f, 1e-3f);
    // Tracking: the eye stays, the look-at point eases a tenth of the way a frame to the focus (0, 100, 0).
    auto* tracking = CameraOf<CFixedCamera>("Tracking");
    cameras->PushCamera(tracking, CAMERATRANSITION_CUT, 0.0f, 1, nullptr, 0.6f);
    EXPECT_NEAR(tracking->m_currentState.m_target[1], 100.0f, 1e-3f) << "on the focus at once";
    // The focus's point moves from x 0 to x 1000, so one frame at a tenth brings the look-at point
    // to 100.
    level->FindNode("Focus", nullptr, 1)->GetSafeTransform()->SetPosition(1000.0f, 0.0f, 0.0f);
    Frames(tracking, 1);
    EXPECT_NEAR(tracking->m_currentState.m_target[0], 100.0f, 1e-2f);
    EXPECT_NEAR(tracking->m_currentState.m_position[2], -1000.0f, 1e-2f);
    // Pushed again, it reads the focus and its placement anew.
    Node_("Tracking")->m_placedPosition[0] = 250.0f;
    // Another camera goes on top first, so that pushing Tracking again is a real change of camera
    // and starts it anew.
    cameras->PushCamera(fixed, CAMERATRANSITION_CUT, 0.0f, 1, nullptr, 0.6f);
    cameras->PushCamera(tracking, CAMERATRANSITION_CUT, 0.0f, 1, nullptr, 0.6f);
    // The full 1000, not the 100 it had eased to: a cut puts the camera on its goal at once.
    EXPECT_NEAR(tracking->m_currentState.m_target[0], 1000.0f, 1e-2f);
    EXPECT_NEAR(tracking->m_currentState.m_position[0], 250.0f, 1e-2f);
}

// Slide fraction 0.1: the focus walks 1000 along x, the eye slides 100 (it
// follows at 0.05 a frame) and looks at the point 100 from where it started.
TEST_F(CameraNodes, TheSlideCameraSlidesAFractionOfTheFocussTravel)
{
    auto* slide = CameraOf<CSlideCamera>("Slide");
    cameras->PushCamera(slide, CAMERATRANSITION_CUT, 0.0f, 1, nullptr, 0.6f);
    // The text sets no slide fraction, so this is the default the numbers below rest on.
    EXPECT_NEAR(slide->m_slideFraction, 0.1f, 1e-6f);
    level->FindNode("Focus", nullptr, 1)->GetSafeTransform()->SetPosition(1000.0f, 0.0f, 0.0f);
    // At 0.05 a frame, 0.95^600 of the way is left, far less than the tolerance, so the slide has
    // in effect arrived.
    Frames(slide, 600);
    EXPECT_NEAR(slide->m_currentState.m_position[0], 100.0f, 1e-2f);
    EXPECT_NEAR(slide->m_currentState.m_position[2], -1000.0f, 1e-2f);
    EXPECT_NEAR(slide->m_currentState.m_target[0], 100.0f, 1e-2f) << "not on the focus";
    EXPECT_EQ(slide->m_armLength, 0.0f);
    EXPECT_EQ(slide->m_arm[0], 0.0f) << "the arm stays at zero length";
}

// A maze runner's power pill zooms the slide camera in view: its arm reaches
// 285 along the way from its eye (0, 500, -1000) to the focus's point
// (0, 100, 0), 1077.033 long, a hundredth of what is left a frame: 2.85
// after one frame, 285 x (1 - 0.99^100) = 180.681 after a hundred, so the eye
// ends 285 nearer. The pill's end sets the zoom back to 0 at the same rate.
// A camera of another kind in view takes nothing.
TEST_F(CameraNodes, AMazeRunnersPowerPillZoomsTheSlideCameraInViewAtItsRate)
{
    auto* slide = CameraOf<CSlideCamera>("Slide");
    cameras->PushCamera(slide, CAMERATRANSITION_CUT, 0.0f, 1, nullptr, 0.6f);
    auto* hero = new ("File", 0, BALLOC_GAME) CPropMazeGulpo;
    // The pill acts on whichever camera this global names. With the fixed one there, the slide
    // camera must stay untouched even though it was pushed on the manager.
    fCurrentCamera = CameraOf<CFixedCamera>("Fixed");
    hero->EatPowerPill();
    EXPECT_EQ(slide->m_armLength, 0.0f) << "not in view";
    fCurrentCamera = slide;
    // A rate the pill would not set itself, so that the 0.01 below can only come from the pill.
    slide->m_armRate = 0.5f;
    hero->EatPowerPill();
    EXPECT_EQ(slide->m_armLength, 285.0f);
    EXPECT_EQ(slide->m_armRate, 0.01f);
    // The unit vector from the eye to the focus's point: (0, -400, 1000) divided by its length,
    // 1077.033.
    const float way[3] = {0.0f, -400.0f / 1077.033f, 1000.0f / 1077.033f};
    const auto armIs = [&](float length) {
        for (int axis = 0; axis < 3; axis++)
            EXPECT_NEAR(slide->m_arm[axis], length * way[axis], 2e-3f) << axis;
    };
    Frames(slide, 1);
    armIs(2.85f);
    // With the frame before, this makes a hundred, the count the worked 180.681 is for.
    Frames(slide, 99);
    armIs(180.681f);
    Frames(slide, 500);
    const float* eye = slide->m_currentState.m_position;
    // x is 0 for both points, so y and z give the whole distance. After 600 frames 0.685 of the
    // 285 is still to go, which leaves 284.315.
    EXPECT_NEAR(std::hypot(eye[1] - 100.0f, eye[2]), 1077.033f - 284.315f, 0.5f) << "285 (1 - 0.99^600) nearer";
    hero->PowerPillExpired(1);
    EXPECT_EQ(slide->m_armLength, 0.0f);
    EXPECT_EQ(slide->m_armRate, 0.01f);
    Frames(slide, 100);
    // The zoom runs out at the same hundredth a frame, so a hundred frames leave 0.99^100 =
    // 0.366032 of it, about 104.07, and not yet 0.
    armIs(284.315f * 0.366032f);
    // The global would otherwise outlive the camera, which goes with the level in the teardown.
    fCurrentCamera = nullptr;
    delete hero;
}

TEST_F(CameraNodes, AnIntroCameraWithoutObjectKeepsItsPose)
{
    auto* intro = CameraOf<CIntroCamera>("Intro");
    // Without an object there is nothing to animate, and the call reports that with 0.
    EXPECT_EQ(intro->PlayAnim(bkStringCRC("shot", 0), EFAnimLoopStyle(0), 0, 0.12f, 1.0f), 0);
    float at[4] = {10.0f, 20.0f, 30.0f, 1.0f};
    // The pose goes into the wanted state, and activation has to carry it to the current one. Its
    // height of 20 differs from the node's 500, so a camera that took up its placement again would
    // show.
    bmVectorCopy(intro->m_wantedState.m_position, at);
    intro->Activate();
    Frames(intro, 5);
    EXPECT_EQ(intro->m_currentState.m_position[1], 20.0f);
    intro->Deactivate();
}

TEST_F(CameraNodes, TheConversationCameraRestsUntilPushed)
{
    CCutsceneCamera* talk = Node_<CCutsceneCamera>("Talk");
    // The text does not switch this node off; the loaded node does so itself, unlike the other
    // cameras.
    EXPECT_FALSE(talk->fFlags & FWORLDNODE_ENABLED) << "disabled after loading";
    EXPECT_TRUE(talk->fFlags & 0x80000000u);
}

TEST_F(CameraNodes, TheForcedStepHoldsForOneUpdateOfTheCutsceneCamera)
{
    CCutsceneCamera* node = Node_<CCutsceneCamera>("CutsceneCamera");
    CCamera* camera = node->m_pCamera;
    // A one-second blend from the fixed camera: 60 steps of one sixtieth.
    camera->TransitionFromCamera(Node_("Fixed")->m_pCamera, CAMERATRANSITION_BLEND, 1.0f, 0.0f);
    // The flag and the step go together: the node uses the step while the flag is set and clears
    // the flag in that update.
    node->m_forceStep = 1;
    node->m_forcedStep = 30.0f;
    // The 1 passed here is overruled: 30 sixtieths are half of the one-second blend, so t comes to
    // 0.5.
    node->Update(1.0f);
    EXPECT_NEAR(camera->m_pTransition->m_t, 0.5f, 1e-5f) << "the forced 30 sixtieths";
    // The forced step also changes the global frame time while the update runs. It has to be
    // restored, or everything updated later in the frame would run at the forced step.
    EXPECT_EQ(CFSystem::deltaTSeconds, 1.0f / 60.0f) << "the frame time put back";
    EXPECT_EQ(node->m_forceStep, 0);
    node->Update(1.0f);
    EXPECT_NEAR(camera->m_pTransition->m_t, 0.5f + 1.0f / 60.0f, 1e-5f) << "the given step again";
    // Neither of the camera's own update flags is set, as its node is what steps it; with one set
    // it could advance twice a frame.
    EXPECT_EQ(camera->fFlags & (FCAMERA_UPDATEACTIVE | FCAMERA_UPDATEALWAYS), 0u);
}

TEST_F(CameraNodes, TheCinematicCameraMeasuresItsSpline)
{
    auto* cinema = Node_<CCinematicCamera>("Cinema");
    // The text names the spline, and Track stands after the camera in it, so the name has to be
    // resolved once all nodes exist.
    EXPECT_NE(cinema->m_pSpline, nullptr);
    // The knots lie at x 100 and 1100; the tolerance of 1 leaves room for a length that is
    // measured rather than read.
    EXPECT_NEAR(cinema->m_length, 1000.0f, 1.0f);
    EXPECT_NEAR(cinema->m_point[0], 100.0f, 1e-3f) << "the point at distance 0";
    EXPECT_EQ(cinema->m_integer, 7);
    auto* still = Node_<CCinematicCamera>("Still");
    // A camera without a spline in the text is a valid case: the pointer stays null and the point
    // stays at 0.
    EXPECT_EQ(still->m_pSpline, nullptr);
    EXPECT_EQ(still->m_point[0], 0.0f);
}

TEST_F(CameraNodes, AFocusReferenceTakesFocusPointsAtTheNodesOrigin)
{
    // The height is a factor: 1 puts the focus point 100 above the node's origin and 0 puts it on
    // the origin.
    EXPECT_EQ(CCameraTuning::Get().m_focusHeight, 1.0f);
    // Creating the object is all it takes; the tuning is shared, so every focus point taken while
    // it exists is affected.
    auto* reference = new ("File", 0, BALLOC_GAME) CCameraFocusRef;
    EXPECT_EQ(CCameraTuning::Get().m_focusHeight, 0.0f);
    float point[4];
    ASSERT_TRUE(TopCameraFocusPoint(point));
    EXPECT_EQ(point[1], 0.0f);
    // Deleting it restores the height. Left alive, it would keep the shared height at 0 for the
    // tests that follow.
    delete reference;
    EXPECT_EQ(CCameraTuning::Get().m_focusHeight, 1.0f);
    ASSERT_TRUE(TopCameraFocusPoint(point));
    EXPECT_EQ(point[1], 100.0f);
}

}   // namespace
