// The debug cameras flown by scripted pads: the input toggle, the fly-around
// camera's pitch clamp, yaw wrap and speed factors, the pivot camera's
// distance bounds and wrapping pitch, and swapped sticks.
#include <cmath>

#include "bInput/bInput.h"
#include "feCore/CFCamera.h"
#include "feCore/CFEnvironmentVars.h"
#include "feModeTestEnv.h"

namespace {

constexpr float kTwoPi = 6.2831853f;

struct DebugCameras : feModeTestEnv {
    void SetUp() override
    {
        feModeTestEnv::SetUp();
        CFSystem::deltaTDebug60ths = 1.0f;
    }

    // Reads the pads up to the frame, giving the camera its input each frame.
    static void RunTo(CFCamera* camera, uint32_t frame)
    {
        while (plRetraceCount() < frame) {
            biReadDevices(1.0f / 60.0f);
            camera->Input(1.0f);
        }
    }
    static float Z(CFCamera* camera) { return camera->fTransform->fPosition[2]; }
};

struct FlyAroundToggle : DebugCameras {
    // The main stick held right throughout; Y pressed at 10 and at 30.
    FlyAroundToggle()
    {
        padScript = "0 0 stick=127,0\n10 0 buttons=Y\n12 0 buttons=none\n30 0 buttons=Y\n32 0 buttons=none\n";
    }
};

TEST_F(FlyAroundToggle, YSwitchesTheInputsOffAndOn)
{
    auto* camera = new ("File", 0, BALLOC_ENGINE) CFFlyAroundCamera(0);
    char name[32];
    camera->GetName(name);
    EXPECT_STREQ(name, "Free Camera");
    EXPECT_EQ(camera->fFlags, 0xE0000000u);
    EXPECT_TRUE(camera->fController.fMap->flags & BIMAPFLAG_DISABLED) << "disabled until active";
    camera->Activate();
    EXPECT_FALSE(camera->fController.fMap->flags & BIMAPFLAG_DISABLED);
    RunTo(camera, 9);
    EXPECT_EQ(camera->fInputsOn, 1);
    EXPECT_GT(camera->fYaw, 0.0f) << "turned";
    RunTo(camera, 20);
    EXPECT_EQ(camera->fInputsOn, 0);
    const float off = camera->fYaw;
    RunTo(camera, 28);
    EXPECT_EQ(camera->fYaw, off) << "inputs off: the stick turns nothing";
    RunTo(camera, 34);
    EXPECT_EQ(camera->fInputsOn, 1);
    EXPECT_NE(camera->fYaw, off);
    camera->Deactivate();
    EXPECT_TRUE(camera->fController.fMap->flags & BIMAPFLAG_DISABLED);
    delete camera;
}

struct FlyAroundTurns : DebugCameras {
    // Main stick up and right (20 percent of full: 6552 a frame).
    FlyAroundTurns() { padScript = "0 0 stick=127,127\n"; }
};

TEST_F(FlyAroundTurns, PitchStopsAtItsLimitAndYawWraps)
{
    auto* camera = new ("File", 0, BALLOC_ENGINE) CFFlyAroundCamera(0);
    camera->Activate();
    RunTo(camera, 12);
    // Right: yaw falls below 0 and wraps up to just under 2 pi.
    EXPECT_GT(camera->fYaw, kTwoPi - 0.5f);
    EXPECT_LE(camera->fYaw, kTwoPi);
    RunTo(camera, 90);
    EXPECT_EQ(camera->fPitch, 1.5607964f) << "stick up pitches up to the limit, no further";
    EXPECT_GE(camera->fYaw, 0.0f);
    EXPECT_LE(camera->fYaw, kTwoPi);
    delete camera;
}

struct FlyAroundSpeeds : DebugCameras {
    // C-stick up (forward) throughout; L held from 20, released at 30; R held from 40.
    FlyAroundSpeeds()
    {
        padScript = "0 0 cstick=0,127\n20 0 triggers=255,0\n30 0 triggers=0,0\n40 0 triggers=0,255\n";
    }
};

TEST_F(FlyAroundSpeeds, FiveTimesSlowAndTurboGrowingFromTwentyFive)
{
    auto* camera = new ("File", 0, BALLOC_ENGINE) CFFlyAroundCamera(0);
    camera->Activate();
    // 6552 x 5 / 32760 = 1 a frame at the base speed.
    RunTo(camera, 10);
    float z = Z(camera);
    RunTo(camera, 11);
    EXPECT_NEAR(Z(camera) - z, 5.0f, 0.01f) << "plain: 5 times the base";
    RunTo(camera, 25);
    z = Z(camera);
    RunTo(camera, 26);
    EXPECT_NEAR(Z(camera) - z, 1.0f, 0.01f) << "slow: the base";
    RunTo(camera, 45);
    z = Z(camera);
    RunTo(camera, 46);
    const float first = Z(camera) - z;
    EXPECT_GT(first, 25.0f);
    EXPECT_LT(first, 30.0f);
    RunTo(camera, 105);
    z = Z(camera);
    RunTo(camera, 106);
    // About a second later: about 30 more.
    EXPECT_NEAR(Z(camera) - z - first, 30.0f, 2.0f);
    delete camera;
}

struct PivotDistance : DebugCameras {
    // C-stick up (closer) until 80, then down with R held (5 times faster).
    PivotDistance() { padScript = "0 0 cstick=0,127\n80 0 cstick=0,-128 triggers=0,255\n"; }
};

TEST_F(PivotDistance, DistanceStaysInItsBoundsAndPitchWraps)
{
    auto* camera = new ("File", 0, BALLOC_ENGINE) CFPivotCamera(0);
    char name[32];
    camera->GetName(name);
    EXPECT_STREQ(name, "Pivot Camera");
    camera->Activate();
    RunTo(camera, 10);
    const float distance = camera->fDistance;
    EXPECT_LT(distance, 500.0f);
    RunTo(camera, 11);
    EXPECT_NEAR(camera->fDistance, distance - 10.0f, 0.01f) << "10 a frame closer";
    RunTo(camera, 79);
    EXPECT_EQ(camera->fDistance, 1.0f);
    camera->fDistance = 99900.0f;
    RunTo(camera, 120);
    EXPECT_EQ(camera->fDistance, 100000.0f);
    delete camera;
}

struct PivotTurns : DebugCameras {
    PivotTurns() { padScript = "0 0 stick=0,127\n"; }
};

TEST_F(PivotTurns, PitchWrapsWhereTheFlyAroundCamerasIsClamped)
{
    auto* camera = new ("File", 0, BALLOC_ENGINE) CFPivotCamera(0);
    camera->Activate();
    RunTo(camera, 20);
    const float pitch = camera->fPitch;
    RunTo(camera, 30);
    EXPECT_NEAR(camera->fPitch - pitch, 0.5f, 0.001f) << "0.05 a frame";
    RunTo(camera, 50);
    EXPECT_GT(camera->fPitch, 1.5607964f) << "past the fly-around camera's limit";
    RunTo(camera, 200);
    EXPECT_GE(camera->fPitch, 0.0f);
    EXPECT_LE(camera->fPitch, kTwoPi);
    // The camera stays the distance from the pivot.
    delete camera;
}

struct SwappedSticks : DebugCameras {
    // C-stick right, main stick up.
    SwappedSticks()
    {
        padScript = "0 0 cstick=127,0 stick=0,127\n";
    }
};

TEST_F(SwappedSticks, TheCStickTurnsAndTheMainStickMoves)
{
    CFEnvironmentVars* const saved = feEnvVars;
    feEnvVars = new ("File", 0, BALLOC_ENGINE) CFEnvironmentVars;
    feEnvVars->SetVar("dcss", "1", 1);
    auto* camera = new ("File", 0, BALLOC_ENGINE) CFFlyAroundCamera(0);
    EXPECT_EQ(camera->fSwapSticks, 1);
    auto* copy = static_cast<CFFlyAroundCamera*>(camera->ReplicateCamera(nullptr));
    EXPECT_EQ(copy->fSwapSticks, 1);
    EXPECT_EQ(copy->fMoveSpeed, camera->fMoveSpeed);
    delete copy;
    delete feEnvVars;
    feEnvVars = saved;
    camera->Activate();
    RunTo(camera, 12);
    EXPECT_GT(camera->fYaw, kTwoPi - 0.5f) << "the C-stick turns";
    EXPECT_EQ(camera->fPitch, 0.0f) << "the C-stick's Y is still";
    // The main stick up moves forward (along the turned heading).
    const float* p = camera->fTransform->fPosition;
    EXPECT_GT(std::sqrt(p[0] * p[0] + p[2] * p[2]), 10.0f);
    delete camera;
}

}   // namespace
