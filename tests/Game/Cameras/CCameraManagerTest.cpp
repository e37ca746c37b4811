// The camera manager: its containers, the camera and focus stacks with
// their activations and blends, the camera list, the look-at target and
// the camera context that every mode still looking through lets go of when
// the manager goes first.
#include <gtest/gtest.h>

#include <cmath>

#include "Cameras/CCameraManager.h"
#include "Cameras/FP_CCameraLookAtInfo.h"
#include "Game/Framework/GameTestEnv.h"
#include "bMaths/bMathsQuat.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsTypes.h"
#include "feCore/CFCameraContext.h"
#include "feCore/CFModeStack.h"
#include "feCore/CFSystem.h"
#include "feCore/fEngineClasses.h"
#include "frRuntime/CFWorldNode.h"

namespace {

// Exercises the manager's stacks, its camera list and its context with four real cameras that the
// fixture owns and lists. A push or pop changes a stack, and the result is read back from the
// context's active camera and from the blend on the camera concerned. Setup order matters: engine
// classes first, then the mode stack, then the manager, whose context depends on the registered
// classes. Teardown runs the other way and ends by searching the log for leaks, so each test must
// balance the references it takes.
struct CameraManager : KernelTest {
    void SetUp() override
    {
        KernelTest::SetUp();
        feRegisterEngineClasses();
        feModeStack = new ("File", 0, BALLOC_ENGINE) CFModeStack;
        manager = new ("File", 0, BALLOC_GAME) CCameraManager;
        for (CCamera*& camera : cameras) {
            camera = new ("File", 0, BALLOC_GAME) CCamera("Camera", nullptr, FCAMERA_DEFAULTFLAGS);
            manager->AddCamera(camera);
        }
    }
    void TearDown() override
    {
        // Null when a test has deleted the manager itself. That test must then also release the
        // four cameras, as this block is skipped.
        if (manager) {
            for (CCamera* camera : cameras) {
                // Taken off the manager before the release, so that the manager does not list a
                // camera that may already be gone.
                manager->RemoveCamera(camera);
                camera->Release();
            }
            // The manager goes while the mode stack still exists, because its destructor detaches
            // its context from the modes on it.
            delete manager;
        }
        feModeStack->fFlushNow(1, nullptr);
        delete feModeStack;
        feModeStack = nullptr;
        // Empties the class registry so that the next test's setup registers the classes afresh.
        noofRegisteredClasses = 0;
        KernelTest::TearDown();
        // Checked only after the base teardown, once the fixture has freed everything it made.
        EXPECT_EQ(log.find("Memory leaks detected"), std::string::npos) << log;
    }
    void Push(CCamera* camera, EPSECameraTransitionType type = CAMERATRANSITION_BLEND)
    {
        manager->PushCamera(camera, type, 1.0f, 0, nullptr, 0.6f);
    }
    // A camera may have no transition object, so the pointer is tested first.
    bool Blending(CCamera* camera) { return camera->m_pTransition && camera->m_pTransition->IsActive(); }
    CFCamera* Shown() { return manager->m_pCameraContext->fActiveCamera; }

    CCameraManager* manager = nullptr;
    CCamera* cameras[4] = {};
};

using CameraContainers = KernelTest;

TEST_F(CameraContainers, AStackRefusesBeyondItsCapacityAndAnArrayWithoutGrowthWhenFull)
{
    CStack<int> stack;
    stack.SetCapacity(2);
    // Top returns a pointer, null on an empty stack, so callers must test it before reading
    // through it.
    EXPECT_EQ(stack.Top(), nullptr);
    EXPECT_TRUE(stack.Push(1));
    EXPECT_TRUE(stack.Push(2));
    EXPECT_FALSE(stack.Push(3));
    EXPECT_EQ(*stack.Top(), 2);

    // The constructor's number serves as both first capacity and growth step: with 0 there is no
    // room and no way to make any.
    CArray<int> fixed(0);
    EXPECT_FALSE(fixed.Append(1)) << "no growth step, no room";
    EXPECT_EQ(fixed.m_count, 0);

    CArray<int> one(1);
    EXPECT_TRUE(one.Append(7));
    EXPECT_EQ(one.m_pElements, &one.m_inline) << "a capacity of 1 is the inline element";
    EXPECT_TRUE(one.Append(8));   // grows to 2 on the heap, keeping the first
    EXPECT_NE(one.m_pElements, &one.m_inline);
    EXPECT_EQ(one[0], 7);
    EXPECT_EQ(one[1], 8);
    // Later elements move down to fill the gap, so 8 goes from index 1 to index 0.
    one.RemoveAt(0);
    EXPECT_EQ(one.m_count, 1);
    EXPECT_EQ(one[0], 8);
    EXPECT_EQ(one.Find(7), -1);

    // Released, the grown array gives its heap block back and grows again.
    const uint32_t used = bHeap.usedBytes;
    one.Release();
    EXPECT_LT(bHeap.usedBytes, used);
    EXPECT_EQ(one.m_count, 0);
    // The growth step survives the release: the next append has room for one again, back in the
    // inline element.
    EXPECT_TRUE(one.Append(9));
    EXPECT_EQ(one.m_pElements, &one.m_inline);
}

TEST_F(CameraManager, PushingTheTopDoesNothingAndPushingAnotherBlendsIntoIt)
{
    Push(cameras[0], CAMERATRANSITION_CUT);
    EXPECT_EQ(Shown(), cameras[0]);
    Push(cameras[1]);
    EXPECT_EQ(Shown(), cameras[1]);
    EXPECT_TRUE(Blending(cameras[1]));
    // Ends the blend by hand, so that a blend wrongly started by pushing the top again would show
    // up as active.
    cameras[1]->m_pTransition->m_active = 0;
    Push(cameras[1]);
    EXPECT_FALSE(Blending(cameras[1])) << "the top again: no blend";
    EXPECT_EQ(manager->m_cameraStack.m_count, 2);
    Push(cameras[0]);   // lower in the stack: pushed again
    EXPECT_EQ(manager->m_cameraStack.m_count, 3);
    EXPECT_EQ(Shown(), cameras[0]);
}

TEST_F(CameraManager, PopsReturnTheTopAndActivateWhatIsBeneath)
{
    EXPECT_EQ(manager->PopCamera(CAMERATRANSITION_CUT, 0.0f, 0.6f, 0), nullptr);
    for (CCamera* camera : cameras)
        Push(camera);
    // The 2 asks for two more cameras to go besides the top: from 0, 1, 2, 3 the pop takes 3, 2
    // and 1. It returns the first one taken, 3, and activates only the one left, 0, without
    // showing those between.
    EXPECT_EQ(manager->PopCamera(CAMERATRANSITION_BLEND, 1.0f, 0.6f, 2), cameras[3]);
    EXPECT_EQ(manager->TopCamera(), cameras[0]);
    EXPECT_EQ(Shown(), cameras[0]);
    EXPECT_TRUE(Blending(cameras[0]));
    // The last one: returned, the context still shows it.
    EXPECT_EQ(manager->PopCamera(CAMERATRANSITION_CUT, 0.0f, 0.6f, 0), cameras[0]);
    EXPECT_EQ(manager->TopCamera(), nullptr);
    EXPECT_EQ(Shown(), cameras[0]);
}

TEST_F(CameraManager, APushToAFullStackStillBlendsButIsNotShown)
{
    // Two cameras alternate because pushing the one already on top adds nothing, so a single
    // camera could never fill the stack.
    for (int i = 0; i < CAMERAMANAGER_CAMERASTACK; i++)
        Push(cameras[i % 2]);
    ASSERT_TRUE(manager->m_cameraStack.IsFull());
    Push(cameras[2]);
    // The last successful push was cameras[1], which holds while the capacity is an even number.
    EXPECT_EQ(manager->TopCamera(), cameras[1]);
    EXPECT_EQ(Shown(), cameras[1]);
    EXPECT_TRUE(Blending(cameras[2])) << "its blend from the top started all the same";
}

TEST_F(CameraManager, RemovingAnyCameraEmptiesTheCameraStackButNotTheFocusStack)
{
    Push(cameras[0]);
    Push(cameras[1]);
    // A null focus still counts as an entry, as the count of 1 below shows.
    manager->PushFocus(nullptr, CAMERATRANSITION_CUT, 0.0f, 0, 0.6f);
    CCamera* stranger = new ("File", 0, BALLOC_GAME) CCamera("Stranger", nullptr, FCAMERA_DEFAULTFLAGS);
    // Removal clears the camera stack before it matters whether the camera is known, so even this
    // one empties it. The list keeps its four.
    manager->RemoveCamera(stranger);   // not even listed
    EXPECT_EQ(manager->m_cameraStack.m_count, 0);
    EXPECT_EQ(manager->m_focusStack.m_count, 1);
    EXPECT_EQ(manager->m_cameraList.m_count, 4);
    manager->RemoveCamera(cameras[3]);
    EXPECT_EQ(manager->m_cameraList.m_count, 3);
    // Removing the last entry leaves the others in their places.
    EXPECT_EQ(manager->m_cameraList[2], cameras[2]);
    manager->AddCamera(cameras[3]);
    manager->AddCamera(cameras[3]);
    EXPECT_EQ(manager->m_cameraList.m_count, 4) << "listed once";
    // The manager never listed this camera, so the test's own reference is the only one to give
    // back.
    stranger->Release();
}

TEST_F(CameraManager, TheBottomFocusStaysAndABlendingCameraKeepsItsBlend)
{
    CFWorldNode first(FWORLDNODETYPE_EFFECT, FWORLDNODESUBTYPE_DEFAULT);
    CFWorldNode second(FWORLDNODETYPE_EFFECT, FWORLDNODESUBTYPE_DEFAULT);
    Push(cameras[0], CAMERATRANSITION_CUT);
    manager->PushFocus(&first, CAMERATRANSITION_CUT, 0.0f, 0, 0.6f);
    // With one entry left the pop does nothing at all: the count stays at 1 and the requested
    // blend is not started.
    manager->PopFocus(CAMERATRANSITION_BLEND, 1.0f, 0.6f);
    EXPECT_EQ(manager->m_focusStack.m_count, 1) << "the bottom focus is never popped";
    EXPECT_FALSE(Blending(cameras[0]));

    manager->PushFocus(&second, CAMERATRANSITION_BLEND, 1.0f, 0, 0.6f);
    ASSERT_TRUE(Blending(cameras[0]));
    // 30 sixtieths of a one-second blend bring it to 0.5, a value that a restart would visibly set
    // back to 0.
    cameras[0]->m_pTransition->Update(30.0f);
    manager->PushFocus(&first, CAMERATRANSITION_BLEND, 1.0f, 0, 0.6f);
    EXPECT_FLOAT_EQ(cameras[0]->m_pTransition->m_t, 0.5f) << "not restarted";
    EXPECT_EQ(manager->m_focusStack.m_count, 3);
    manager->PushFocus(&first, CAMERATRANSITION_BLEND, 1.0f, 0, 0.6f);
    EXPECT_EQ(manager->m_focusStack.m_count, 3) << "already the top";
    // A pop blends back whether or not a blend runs.
    manager->PopFocus(CAMERATRANSITION_BLEND, 1.0f, 0.6f);
    EXPECT_EQ(cameras[0]->m_pTransition->m_t, 0.0f);
}

TEST_F(CameraManager, ACameraRemovedLeavesTheListEvenWithoutAContext)
{
    // The context is a registered class: a manager made before the classes
    // are has none, and must still forget a camera that goes.
    const int registered = noofRegisteredClasses;
    // A registry count of 0 hides the classes while this manager is made. It is restored straight
    // after, since the fixture still relies on them.
    noofRegisteredClasses = 0;
    auto* bare = new ("File", 0, BALLOC_GAME) CCameraManager;
    noofRegisteredClasses = registered;
    ASSERT_EQ(bare->m_pCameraContext, nullptr);
    bare->AddCamera(cameras[0]);
    bare->AddCamera(cameras[1]);
    bare->RemoveCamera(cameras[0]);
    EXPECT_EQ(bare->m_cameraList.m_count, 1);
    EXPECT_EQ(bare->m_cameraList[0], cameras[1]);
    // It goes with cameras[1] still in its list. The camera survives, because the fixture holds a
    // reference and releases it in teardown.
    delete bare;
}

TEST_F(CameraManager, FindsCamerasByTheirNodesName)
{
    CFWorldNode node(FWORLDNODETYPE_EFFECT, FWORLDNODESUBTYPE_DEFAULT);
    std::snprintf(node.fName, sizeof node.fName, "%s", "Overlook");
    auto* named = new ("File", 0, BALLOC_GAME) CCamera("Named", &node, FCAMERA_DEFAULTFLAGS);
    manager->AddCamera(named);
    // The search hashes the name of the camera's node, "Overlook", and not the camera's own name,
    // "Named".
    EXPECT_EQ(manager->FindCameraByCRC(bkStringCRC("Overlook", 0)), named);
    EXPECT_EQ(manager->FindCameraByCRC(bkStringCRC("Elsewhere", 0)), nullptr);
    // The node is a local that the camera points to, so the camera is removed and released before
    // the test returns.
    manager->RemoveCamera(named);
    named->Release();
}

TEST_F(CameraManager, TheFocusPointRisesAndTurnsWithItsNode)
{
    CFTransform transform(FTRANSFORM_ORIENTED);
    transform.SetPosition(100.0f, 0.0f, 0.0f);
    float q[4];
    bmEulerToQuatXYZ(q, 0.0f, BM_PI / 2.0f, 0.0f);
    transform.SetOrientation(q);
    CCameraFocus focus;
    focus.Init();
    focus.m_offset[2] = 10.0f;
    float out[4];
    focus.GetPosition(out);
    EXPECT_EQ(out[2], 10.0f) << "no transform: the offset itself";
    focus.m_pTransform = &transform;
    focus.GetPosition(out);
    // The expected offset is turned by the same library call, so the test does not depend on which
    // way a positive angle turns.
    float turned[4] = {0.0f, 0.0f, 10.0f, 1.0f};
    bmQuatRotateVector(q, turned);
    EXPECT_NEAR(out[0], 100.0f + turned[0], 1e-4f);
    EXPECT_NEAR(out[1], 100.0f, 1e-4f) << "raised by the focus height x 100";
    EXPECT_NEAR(out[2], turned[2], 1e-4f);
    EXPECT_EQ(out[3], 1.0f);
    EXPECT_EQ(focus.GetPlayableCharacterType(), 0u);
}

TEST_F(CameraManager, TheLookAtTargetRunsOnUnscaledTimeAndSharesItsVelocityHeading)
{
    manager->Initialise();
    EXPECT_NE(manager->m_pDefaultCamera, nullptr);
    EXPECT_EQ(manager->m_pDefaultCamera->m_kind, int(CAMERAKIND_FOLLOW));
    FP_CCameraLookAtInfo* lookAt = manager->m_pLookAt;
    EXPECT_EQ(lookAt->m_pOffsetA, manager->m_lookAtOffsetA);
    EXPECT_EQ(lookAt->m_flags, 0x04000000u | LOOKAT_ALTITUDELOWERING | LOOKAT_ADDOFFSET);
    EXPECT_EQ(lookAt->m_movementRadius, 3.0f);

    // The global system is swapped for a local one to control the time scale. It must be put back
    // before the local goes out of scope.
    CFSystem* kept = feSystem;
    CFSystem system;
    feSystem = &system;
    system.fTimeScale = 0.5f;
    CFSystem::deltaT60ths = 1.0f;
    lookAt->m_altitude.m_target = 100.0f;
    manager->Update();
    // A separate inertia with the same settings, stepped once by 1 / 0.5 = 2 sixtieths, gives the
    // value to compare with. Scaled time would have stepped it by 1.
    CHomerInertia expected;
    expected.Init(0.0f, 100.0f, 0.1f, 10000.0f);
    expected.Update(2.0f);
    EXPECT_FLOAT_EQ(lookAt->m_altitude.m_value, expected.m_value) << "two sixtieths at half speed";
    feSystem = kept;

    // One heading behind a moving target, kept by every look-at target while slow.
    CFMovingTransform moving(0), other(0);
    FP_CCameraLookAtInfo a(&moving), b(&other);
    a.m_flags = b.m_flags = LOOKAT_HEADINGFROMVELOCITY;
    moving.fVelocity[0] = 3.0f;   // squared speed 9: moving along +x, the camera behind on -x
    EXPECT_NEAR(a.GetYAngleBehind(), -BM_PI / 2.0f, 1e-5f);
    // Its own velocity points along +z, which would give another heading, so getting -90 degrees
    // proves that the shared value was used. The speed limit lies between squared speeds 4 and 9.
    other.fVelocity[2] = 2.0f;   // squared speed 4: too slow, the shared value
    EXPECT_NEAR(b.GetYAngleBehind(), -BM_PI / 2.0f, 1e-5f);
    a.m_flags = 0;   // from the orientation: unturned, behind is straight back
    EXPECT_NEAR(std::fabs(a.GetYAngleBehind()), 0.0f, 1e-5f);
    manager->Shutdown();
    EXPECT_EQ(manager->m_pDefaultCamera, nullptr);
}

TEST_F(CameraManager, AWorldLooksThroughTheContextUntilTheManagerGoes)
{
    CFCameraContext* context = manager->m_pCameraContext;
    ASSERT_NE(context, nullptr);
    auto* level = new ("File", 0, BALLOC_ENGINE) CFMode("Level");
    auto* other = new ("File", 0, BALLOC_ENGINE) CFMode("Other");
    feModeStack->fPushNow(level, nullptr);
    // The second mode sits on top without a context, so the manager has to look past the top of
    // the stack to find the level.
    feModeStack->fPushNow(other, nullptr);
    level->SetCameraContext(context);
    auto* camera = new ("File", 0, BALLOC_ENGINE) CFCamera("CFCamera", FCAMERA_DEFAULTFLAGS);
    context->AddCamera(camera);
    context->SetActiveCamera(camera, FCHANGE_NONE, 1.0f);

    delete manager;
    // Tells TearDown to skip the manager and the cameras, which are therefore released at the end
    // of this test.
    manager = nullptr;
    EXPECT_EQ(level->fCameraContext, nullptr) << "the world would otherwise delete it a second time";
    EXPECT_EQ(camera->fContext, nullptr);
    EXPECT_EQ(camera->fRefCount, 1) << "the camera's own holder keeps it";
    level->Update();   // no context to update
    camera->Release();
    for (CCamera*& held : cameras) {
        held->Release();
        held = nullptr;
    }
}

}   // namespace
