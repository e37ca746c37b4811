// Cameras and camera contexts: fields of view and their changes, blends
// between cameras, the view set up from them, the wobble, input and updates
// by flag, and cameras that outlive their context.
#include <cmath>
#include <string>
#include <vector>

#include "bDisplay/bView.h"
#include "bMaths/bMathsQuat.h"
#include "feCore/CFCamera.h"
#include "feCore/CFCameraContext.h"
#include "feModeTestEnv.h"

namespace {

// Records what the context calls on it.
struct RecordingCamera : CFCamera {
    // The name goes in as the class name, which is what the log lines begin with. The log is
    // borrowed and not copied, so it must outlive the camera, whose last entries can come while
    // its context is released.
    RecordingCamera(const char* name, unsigned int flags, std::vector<std::string>* log)
        : CFCamera(name, flags), log(log)
    {
    }
    void Input(float) override { log->push_back(std::string(fClassName) + " input"); }
    // Calls the base after logging, so that a recorded camera still goes on with its field of
    // view. The other overrides only log.
    void Update(float dt) override
    {
        log->push_back(std::string(fClassName) + " update");
        CFCamera::Update(dt);
    }
    void SetAsCurrentCamera() override { log->push_back(std::string(fClassName) + " current"); }
    void UnsetAsCurrentCamera() override { log->push_back(std::string(fClassName) + " notcurrent"); }
    std::vector<std::string>* log;
};

struct Cameras : feModeTestEnv {
    CFCameraContext* context = nullptr;

    // The step is fixed at one sixtieth of a second and given in both units. The two must agree,
    // because some durations count in seconds and others in update units.
    void SetUp() override
    {
        feModeTestEnv::SetUp();
        context = static_cast<CFCameraContext*>(feCreateClass("CFCameraContext"));
        CFSystem::deltaTSeconds = 1.0f / 60.0f;
        CFSystem::deltaT60ths = 1.0f;
    }

    void TearDown() override
    {
        // A test that releases the context itself sets it to null, which keeps it from being
        // released twice. Letting the context go must delete its cameras, so none may be current
        // before the base cleans up.
        if (context)
            context->Release();
        EXPECT_EQ(fCurrentCamera, nullptr);
        feModeTestEnv::TearDown();
    }

    // A plain camera added to the context (which holds the only reference) at x.
    CFCamera* Camera(float x)
    {
        auto* camera = static_cast<CFCamera*>(feCreateClass("CFCamera"));
        camera->GetTransform()->SetPosition(x, 0.0f, 0.0f);
        context->AddCamera(camera);
        // The camera is created with one reference and the context adds its own; dropping the
        // first leaves a count of 1. The returned pointer is good as long as the context keeps the
        // camera.
        camera->Release();
        return camera;
    }

    // One mode update: the view set up, then the context's update.
    void Frame()
    {
        // The view is set up before the update, so it shows the state left by the frame before.
        // Tests that want the result of the last update call SetupView() once more.
        context->SetupView();
        context->fUpdate(CFSystem::deltaT60ths);
    }
};

TEST_F(Cameras, ANewCameraHasTheDefaultViewAndName)
{
    CFCamera* camera = Camera(0.0f);
    EXPECT_EQ(camera->fFov[0], 70.0f);
    EXPECT_EQ(camera->fFov[1], 0.0f);
    EXPECT_EQ(camera->fNearClip, 50.0f);
    EXPECT_EQ(camera->fFarClip, 50000.0f);
    EXPECT_EQ(camera->GetTransform(), &camera->fOwnTransform);
    EXPECT_EQ(camera->fOwnTransform.fFlags, uint32_t(FTRANSFORM_ORIENTED));
    char name[32];
    camera->GetName(name);
    EXPECT_STREQ(name, "Default Camera");
    context->SetActiveCamera(camera, FCHANGE_NONE, 0.0f);
    context->SetupView();
    // SetupView() is what makes the active camera the current one.
    EXPECT_EQ(fCurrentCamera, camera);
    // The camera holds its field of view in degrees and the view holds it in radians: 70 degrees
    // are about 1.2217.
    EXPECT_NEAR(bViewInfo.fovX, 70.0f * BM_PI / 180.0f, 1e-6f);
    EXPECT_EQ(bViewInfo.nearZ, 50.0f);
    EXPECT_EQ(bViewInfo.farZ, 50000.0f);
}

TEST_F(Cameras, FieldOfViewChanges)
{
    CFCamera* camera = Camera(0.0f);
    context->SetActiveCamera(camera, FCHANGE_NONE, 0.0f);
    // At once, with the vertical one derived from the horizontal one and the aspect.
    camera->SetFov(90.0f, -1.0f, FCHANGE_ATONCE, 0.0f);
    EXPECT_EQ(camera->fFov[0], 90.0f);
    const float derived = bdCalcVerticalFOV(BM_HALFPI, 0.0f, 0.0f) * 180.0f / BM_PI;
    EXPECT_NEAR(camera->fFov[1], derived, 1e-4f);
    EXPECT_NEAR(camera->fFov[1], 2.0f * std::atan(0.75f) * 180.0f / BM_PI, 1e-3f) << "a 4:3 display";

    // Over 30 sixtieths, linearly.
    camera->SetFov(70.0f, 0.0f, FCHANGE_LINEAR, 30.0f);
    for (int i = 0; i < 15; i++)
        Frame();
    EXPECT_NEAR(camera->fFov[0], 80.0f, 1e-4f);
    for (int i = 0; i < 15; i++)
        Frame();
    EXPECT_EQ(camera->fFov[0], 70.0f);
    EXPECT_EQ(camera->fChangeType, FCHANGE_NONE);

    // A change of no duration stays at its start until another is set.
    camera->SetFov(100.0f, 0.0f, FCHANGE_LINEAR, 0.0f);
    for (int i = 0; i < 10; i++)
        Frame();
    EXPECT_EQ(camera->fFov[0], 70.0f);
    camera->SetFov(100.0f, 0.0f, FCHANGE_NONE, 5.0f);
    EXPECT_EQ(camera->fFov[0], 70.0f) << "type 0 changes nothing";
    camera->SetFov(100.0f, 0.0f, FCHANGE_ATONCE, 0.0f);
    EXPECT_EQ(camera->fFov[0], 100.0f);
}

TEST_F(Cameras, ALinearBlendMovesTheViewOverItsSeconds)
{
    CFCamera* from = Camera(0.0f);
    CFCamera* to = Camera(120.0f);
    from->SetFov(60.0f, 0.0f, FCHANGE_ATONCE, 0.0f);
    to->SetFov(90.0f, 0.0f, FCHANGE_ATONCE, 0.0f);
    context->SetActiveCamera(from, FCHANGE_NONE, 0.0f);
    // One frame with the first camera, so that there is an old view on show before the blend
    // begins.
    Frame();
    context->SetActiveCamera(to, FCHANGE_LINEAR, 2.0f);
    // The count of 2 is the context's reference and the blend's. Without the second, removing the
    // source from the context would leave the blend with a dead camera.
    EXPECT_EQ(from->fRefCount, 2) << "the blend holds its source";
    Frame();
    EXPECT_EQ(bViewInfo.position[0], 0.0f) << "the first frame shows the old view";
    // While blending, the transform handed out is the shared temporary one that holds the mix, and
    // the camera's own stays as it was. It is static, so it is not to be kept across frames.
    EXPECT_EQ(to->GetTransform(), &CFCamera::tempTransform);
    // The duration of 2 means two seconds for the position but two updates for the field of view.
    // It goes from 60 to 90, so one update gives 75 and the next one 90.
    EXPECT_EQ(to->fFov[0], 75.0f) << "the field of view counts the same duration in update units";
    for (int i = 1; i < 60; i++)
        Frame();
    // Sixty updates have run, but the last frame's view was made before its update. Setting it up
    // again shows 60 of 120 steps, which is 60 units.
    context->SetupView();
    EXPECT_NEAR(bViewInfo.position[0], 60.0f, 1e-3f) << "halfway after a second";
    EXPECT_EQ(to->fFov[0], 90.0f);
    for (int i = 0; i < 61; i++)
        Frame();
    context->SetupView();
    EXPECT_EQ(bViewInfo.position[0], 120.0f);
    EXPECT_FALSE(to->fIsBlending());
    EXPECT_EQ(from->fRefCount, 1);
    EXPECT_EQ(to->GetTransform(), to->fTransform);
}

TEST_F(Cameras, ANewBlendLetsTheOldSourceGo)
{
    CFCamera* first = Camera(0.0f);
    CFCamera* second = Camera(10.0f);
    CFCamera* third = Camera(20.0f);
    context->SetActiveCamera(first, FCHANGE_NONE, 0.0f);
    context->SetActiveCamera(second, FCHANGE_LINEAR, 1.0f);
    // Adds a third holder to the first camera beside the context and the second camera's blend.
    // The next call changes the source, so the count must come back to 2 and the second camera's
    // rise to 2.
    third->fBlendFrom(first, FCHANGE_LINEAR, 1.0f);
    third->fBlendFrom(second, FCHANGE_LINEAR, 1.0f);
    EXPECT_EQ(first->fRefCount, 2) << "held by the second camera's blend only";
    EXPECT_EQ(second->fRefCount, 2);
    // Type NONE ends the running blend and lets its source go even though it names that same
    // camera.
    third->fBlendFrom(second, FCHANGE_NONE, 0.0f);
    EXPECT_EQ(second->fRefCount, 1);
    EXPECT_FALSE(third->fIsBlending());
}

TEST_F(Cameras, TypeFiveJumpsToTheOldView)
{
    CFCamera* from = Camera(25.0f);
    CFCamera* to = Camera(-40.0f);
    // The turn makes the orientation differ too, so that the test covers more than the position.
    from->fTransform->SetOrientation_YXZ(0.0f, 0.7f, 0.0f);
    context->SetActiveCamera(from, FCHANGE_NONE, 0.0f);
    context->SetActiveCamera(to, FCHANGE_ATONCE, 0.0f);
    EXPECT_FALSE(to->fIsBlending());
    // The old view is written into the new camera's own transform. Its former place at -40 is
    // lost, and no blend is left running.
    EXPECT_EQ(to->fTransform->fPosition[0], 25.0f);
    EXPECT_EQ(to->fTransform->fOrientation[1], from->fTransform->fOrientation[1]);
}

TEST_F(Cameras, ABlendOfNoDurationShowsTheNewViewAtOnce)
{
    CFCamera* from = Camera(0.0f);
    CFCamera* to = Camera(10.0f);
    to->SetFov(50.0f, 0.0f, FCHANGE_ATONCE, 0.0f);
    context->SetActiveCamera(from, FCHANGE_NONE, 0.0f);
    Frame();
    // With a duration of 0 the fraction of the blend would be 0 / 0. The blend has to end before
    // that is worked out, or the view would be filled with NaN, which the check on the rotation
    // would catch.
    context->SetActiveCamera(to, FCHANGE_EASEIN, 0.0f);
    Frame();
    EXPECT_EQ(bViewInfo.position[0], 10.0f);
    EXPECT_FALSE(std::isnan(bViewInfo.rotation[0][0]));
    EXPECT_FALSE(to->fIsBlending());
    // The new camera shows its own 50 degrees and does not start from the 70 of the old one.
    EXPECT_EQ(to->fFov[0], 50.0f);
    EXPECT_EQ(from->fRefCount, 1);
}

TEST_F(Cameras, TheWobbleSwingsThreeTimesASecondAndDiesInTwo)
{
    CFCamera* camera = Camera(0.0f);
    context->SetActiveCamera(camera, FCHANGE_NONE, 0.0f);
    // The sign of the amplitude is dropped, so -10 is stored as 10. The decay is the amplitude
    // over the duration, 10 / 2 = 5 units a second.
    context->Wobble(-10.0f, 2.0f, FWOBBLE_SIDEWAYS, 3.0f);
    EXPECT_EQ(context->fWobbleAmplitude, 10.0f);
    EXPECT_EQ(context->fWobbleDecay, 5.0f);
    for (int frame = 1; frame <= 130; frame++) {
        // Updated first and then set up, unlike in Frame(), so the view of frame n shows the time
        // n / 60.
        context->fUpdate(1.0f);
        context->SetupView();
        const float t = float(frame) / 60.0f;
        const float amplitude = std::max(0.0f, 10.0f - 5.0f * t);
        // A sine at three swings a second under an amplitude that falls in a line. At frame 5, a
        // twelfth of a second in, the sine is at its peak of 1 and the amplitude is 10 - 5 / 12,
        // about 9.58. From two seconds on the offset must be exactly gone.
        const float expected = frame <= 120 ? std::sin(3.0f * t * BM_TWOPI) * amplitude : 0.0f;
        ASSERT_NEAR(bViewInfo.position[0], expected, 2e-3f) << "frame " << frame;
    }
    EXPECT_EQ(context->fWobbleType, FWOBBLE_NONE);
}

TEST_F(Cameras, AWobbleOfNoDurationEndsAtOnce)
{
    CFCamera* camera = Camera(3.0f);
    context->SetActiveCamera(camera, FCHANGE_NONE, 0.0f);
    // With no duration the decay would be 0 / 0 for the first amplitude and 4 / 0 for the second.
    // Both must be caught by Wobble() itself, since the type is checked before any update.
    for (float amplitude : {0.0f, 4.0f}) {
        context->Wobble(amplitude, 0.0f, FWOBBLE_UPDOWN, 3.0f);
        EXPECT_EQ(context->fWobbleType, FWOBBLE_NONE);
        Frame();
        context->SetupView();
        EXPECT_EQ(bViewInfo.position[0], 3.0f);
        EXPECT_EQ(bViewInfo.position[1], 0.0f);
    }
}

TEST_F(Cameras, TheWobbleTurnsWithTheCamera)
{
    CFCamera* camera = Camera(0.0f);
    // A quarter turn about the y axis, so a sideways swing has to show on z and leave x alone.
    // Were the wobble added in world axes, it would show on x.
    const TBQuaternion quarter = {0.0f, 0.70710677f, 0.0f, 0.70710677f};   // right axis (0, 0, 1)
    camera->fTransform->SetOrientation(quarter);
    context->SetActiveCamera(camera, FCHANGE_NONE, 0.0f);
    // At a quarter of a swing a second the sine peaks after exactly 60 updates. The slow decay of
    // 8 / 100 leaves nearly the full amplitude to measure.
    context->Wobble(8.0f, 100.0f, FWOBBLE_SIDEWAYS, 0.25f);
    for (int i = 0; i < 60; i++)
        context->fUpdate(1.0f);   // a second: sin(pi/2), amplitude 8 - 0.08
    context->SetupView();
    EXPECT_NEAR(bViewInfo.position[2], 7.92f, 1e-3f);
    EXPECT_NEAR(bViewInfo.position[0], 0.0f, 1e-4f);
}

TEST_F(Cameras, InputAndUpdatesGoByFlag)
{
    std::vector<std::string> log;
    // The context is left with the only reference, so the cameras die with it and still write to
    // the log while they do. The list captured here must therefore outlast the context.
    auto add = [&](const char* name, unsigned int flags) {
        auto* camera = new ("File", 0, BALLOC_ENGINE) RecordingCamera(name, flags, &log);
        context->AddCamera(camera);
        camera->Release();
        return camera;
    };
    add("always", FCAMERA_UPDATEALWAYS);
    CFCamera* active = add("active", FCAMERA_UPDATEACTIVE);
    CFCamera* idle = add("idle", FCAMERA_UPDATEACTIVE);
    add("never", 0);
    // With no active camera, the two flagged for updates while active stay silent, and so does the
    // one without flags.
    context->fInput(1.0f);
    context->fUpdate(1.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"always input", "always update"}));
    log.clear();
    context->SetActiveCamera(active, FCHANGE_NONE, 0.0f);
    context->fInput(1.0f);
    context->fUpdate(1.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"active current", "always input", "active input", "always update",
                                             "active update"}));
    log.clear();
    // The old camera is told that it is no longer current before the new one is told that it is.
    // Although it is the source of the blend, it gets no more updates, as it is not the active
    // one.
    context->SetActiveCamera(idle, FCHANGE_LINEAR, 1.0f);
    context->fUpdate(1.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"active notcurrent", "idle current", "always update", "idle update"}));
    context->Release();   // while the log is there to hear the last calls
    context = nullptr;
}

TEST_F(Cameras, RemovingTheActiveCameraLeavesNone)
{
    CFCamera* camera = Camera(0.0f);
    // Keeps the camera alive once the context drops its reference, so that its fields can still be
    // read. The count of 1 at the end is this reference.
    camera->AddRef();
    context->SetActiveCamera(camera, FCHANGE_NONE, 0.0f);
    EXPECT_EQ(camera->fActiveCount, 1);
    context->RemoveCamera(camera);
    EXPECT_EQ(context->fActiveCamera, nullptr);
    EXPECT_EQ(camera->fActiveCount, 0);
    EXPECT_EQ(camera->fContext, nullptr);
    EXPECT_EQ(camera->fRefCount, 1);
    // The ring has its head inside the context; a head that points to itself means that no camera
    // is left.
    EXPECT_EQ(context->fCameras.fNext, &context->fCameras);
    camera->Release();
}

TEST_F(Cameras, ACameraHeldElsewhereOutlivesItsContext)
{
    CFCamera* kept = Camera(1.0f);
    CFCamera* other = Camera(2.0f);
    kept->AddRef();
    context->SetActiveCamera(kept, FCHANGE_NONE, 0.0f);
    // Makes the kept camera the current one, so that its deletion at the end has something to
    // clear.
    context->SetupView();
    context->Release();
    context = nullptr;
    EXPECT_EQ(kept->fContext, nullptr);
    // The context takes each camera out of its ring before it goes, and a camera linked to itself
    // is out of any ring. Otherwise the later deletion would write into freed memory.
    EXPECT_EQ(kept->fNext, kept) << "no longer linked into the dead ring";
    EXPECT_EQ(kept->fActiveCount, 0);
    (void)other;
    kept->Release();
    EXPECT_EQ(fCurrentCamera, nullptr) << "a deleted camera is no longer current";
}

TEST_F(Cameras, ACameraMovesBetweenContextsWithOneReference)
{
    CFCamera* camera = Camera(0.0f);
    auto* second = static_cast<CFCameraContext*>(feCreateClass("CFCameraContext"));
    second->AddCamera(camera);
    // Adding a camera to the context it is already in must change nothing. The first call moved it
    // over with its reference, so the count stays at 1 through both.
    second->AddCamera(camera);
    EXPECT_EQ(camera->fContext, second);
    EXPECT_EQ(camera->fRefCount, 1);
    EXPECT_EQ(context->fCameras.fNext, &context->fCameras);
    second->Release();
}

TEST_F(Cameras, ReplicationCopiesTheSettings)
{
    CFCamera* camera = Camera(7.0f);
    camera->SetClipPlanes(5.0f, 500.0f);
    camera->SetFov(100.0f, 0.0f, FCHANGE_ATONCE, 0.0f);
    camera->SetFov(40.0f, 0.0f, FCHANGE_LINEAR, 10.0f);
    camera->fFlags = FCAMERA_SETSFOV | FCAMERA_UPDATEALWAYS;
    // Five of ten updates from 100 to 40 give 70. The camera is copied in the middle of the change
    // on purpose.
    camera->Update(5.0f);
    CFCamera* copy = camera->ReplicateCamera(nullptr);
    EXPECT_EQ(copy->fFlags, camera->fFlags);
    EXPECT_EQ(copy->fFarClip, 500.0f);
    EXPECT_EQ(copy->fFov[0], 70.0f);
    EXPECT_EQ(copy->fTransform, &copy->fOwnTransform) << "own transforms are copied by value";
    EXPECT_EQ(copy->fTransform->fPosition[0], 7.0f);
    // The copy has the start, the target and the time gone by, so it stands at 7.5 of 10 and gives
    // 100 - 60 * 0.75 = 55. A copy that took the current 70 as its start would give 47.5.
    copy->Update(2.5f);
    EXPECT_EQ(copy->fFov[0], 55.0f) << "the copied change goes on from where it began, 100";
    copy->Release();

    auto* shared = new ("File", 0, BALLOC_ENGINE) CFTransform(FTRANSFORM_ORIENTED);
    camera->SetTransform(shared);
    // Leaves the camera as the one holder of the transform, so the count of 2 below is the camera
    // and its copy.
    shared->Release();
    copy = camera->ReplicateCamera(nullptr);
    EXPECT_EQ(copy->fTransform, shared) << "a given transform is shared";
    EXPECT_EQ(shared->fRefs, 2);
    copy->Release();
}

}   // namespace
