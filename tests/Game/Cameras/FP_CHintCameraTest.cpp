// The hint camera's model: its presets, the settings stack with its delayed
// pitches, the special modes, the distance curves worked by hand, and what
// construction and the setters leave.
#include <gtest/gtest.h>

#include <cmath>

#include "Cameras/FP_CCameraLookAtInfo.h"
#include "Cameras/FP_CCameraManager.h"
#include "Cameras/FP_CHintCamera.h"
#include "Game/Framework/GameTestEnv.h"
#include "bMaths/bMathsTypes.h"
#include "feCore/CFSystem.h"

namespace {

// Tests the hint camera piece by piece, with no level and no collision system given to its
// constructor. Each fixture test gets a newly built camera following one look-at info; it sets
// camera fields directly, calls a single step such as the settings delay or an angle request, and
// reads the fields back. Whole-frame updates are not run here, so the tests set the frame time and
// per-frame flags themselves where a step depends on them. State carries over from line to line
// within a test, so the order of the statements matters.
struct HintCamera : KernelTest {
    void SetUp() override
    {
        KernelTest::SetUp();
        camera = new ("File", 0, BALLOC_GAME) FP_CHintCamera(nullptr, &lookAt, nullptr);
    }
    void TearDown() override
    {
        camera->Release();
        KernelTest::TearDown();
    }
    // The five active pitch fields, in degrees.
    float Degrees(float radians) { return radians / HINTCAM_DEGREES; }
    // Runs the settings delay for that many frames of a sixtieth.
    void Frames(int count)
    {
        for (int i = 0; i < count; i++)
            camera->UpdateSettingsDelay(1.0f / 60.0f);
    }

    // Declared before lookAt, which takes its address. Both outlive the camera, which TearDown
    // releases before the fixture's members are destroyed.
    CFMovingTransform target{0};
    FP_CCameraLookAtInfo lookAt{&target};
    FP_CHintCamera* camera = nullptr;
};

TEST(HintCameraPresets, TheTableHoldsDegreesRadiansAndDistancesAsGiven)
{
    const FP_CHintCameraSettings& normal = FP_CHintCamera::s_settingValues[HINTCAM_NORMAL];
    // In the order of the struct's members: pitches in degrees, yaw limits in radians (6.283185 is
    // a full turn), then distances and heights.
    const float row0[14] = {-10.0f,    89.0f,      5.71f,     21.8f, 19.83f, -6.283185f, 6.283185f,
                            -6.283185f, 6.283185f, 300.0f, 0.0f,  500.0f, 50.0f,      200.0f};
    // Reads 14 floats in a row starting at m_minPitch, so adding, removing or reordering a float
    // member among them shifts every later comparison.
    const float* fields = &normal.m_minPitch;
    for (int i = 0; i < 14; i++)
        EXPECT_EQ(fields[i], row0[i]) << "field " << i;
    EXPECT_EQ(normal.m_spare14, 0u);
    EXPECT_EQ(normal.m_altitudeFlag, 1u);
    // Rows 10 to 12 hold the yaw straight behind, row 7 within a quarter turn;
    // rows 5 and 7 reset at half a turn; the boss death's spare word is 1.
    for (int row : {HINTCAM_RACE, HINTCAM_REVROLL, HINTCAM_REVROLLING}) {
        EXPECT_EQ(FP_CHintCamera::s_settingValues[row].m_yawMin, 0.0f) << row;
        EXPECT_EQ(FP_CHintCamera::s_settingValues[row].m_yawMax, 0.0f) << row;
    }
    EXPECT_EQ(FP_CHintCamera::s_settingValues[HINTCAM_LEDGEHALFTURN].m_yawMax, 1.570796f);
    for (int row : {HINTCAM_LEDGE, HINTCAM_LEDGEHALFTURN})
        EXPECT_EQ(FP_CHintCamera::s_settingValues[row].m_resetYawMax, 3.141593f) << row;
    EXPECT_EQ(FP_CHintCamera::s_settingValues[HINTCAM_BOSSDEATH].m_spare14, 1u);
    EXPECT_EQ(FP_CHintCamera::s_settingValues[HINTCAM_RACE].m_spare10, 50.0f);
    EXPECT_EQ(FP_CHintCamera::s_settingValues[HINTCAM_MEKKO].m_highDistance, 1200.0f);
    EXPECT_EQ(FP_CHintCamera::s_settingValues[HINTCAM_IDLE].m_maxPitch, 100.0f);
    for (int row : {2, 4, 5, 6, 7})
        EXPECT_EQ(FP_CHintCamera::s_settingValues[row].m_altitudeFlag, 0u) << row;
}

TEST_F(HintCamera, ConstructionFollowsRowZero)
{
    EXPECT_EQ(camera->m_kind, int(CAMERAKIND_HINT));
    EXPECT_EQ(camera->fFlags, FCAMERA_SETSFOV | FCAMERA_SETSCLIPPLANES | FCAMERA_UPDATEACTIVE);
    EXPECT_EQ(camera->m_flags, uint32_t(HINTCAMFLAG_LOOKAHEAD));
    for (int entry : camera->m_settingsStack)
        EXPECT_EQ(entry, HINTCAM_NORMAL);
    // The table holds degrees but the camera's copy holds radians; the tolerance covers the
    // conversion there and back.
    EXPECT_NEAR(Degrees(camera->m_settings.m_defaultPitch), 19.83f, 1e-4f);
    EXPECT_EQ(camera->m_settings.m_lowLookAtHeight, 50.0f);
    EXPECT_EQ(camera->m_settings.m_highLookAtHeight, 250.0f) << "until the next preset copy";
    EXPECT_EQ(camera->m_sphere.radius, 50.0f);
    EXPECT_NE(camera->m_pBody, nullptr);
    EXPECT_EQ(camera->m_blockedSide, 4);
    EXPECT_EQ(camera->m_distanceModifier, 1.0f);
    EXPECT_TRUE(lookAt.m_flags & LOOKAT_ALTITUDELOWERING) << "row 0's altitude flag";
    // The default pitch is already row 0's, yet the pitches still count as not applied: the
    // settings delay has to run out first.
    EXPECT_EQ(camera->m_settingsAnglesApplied, 0);
}

TEST_F(HintCamera, DistanceCurvesWorkedByHand)
{
    // Row 0: tan 5.71 x 300 = 30 and tan 21.8 x 500 = 200 high; full
    // distances 30 / sin 5.71 = 301.5 and 200 / sin 21.8 = 538.5.
    EXPECT_NEAR(camera->m_minCameraHeight, 30.0f, 0.01f);
    EXPECT_NEAR(camera->m_maxCameraHeight, 200.0f, 0.02f);
    // Three ranges. Below the low pitch the full distance is constant: 301.5 x cos 10 = 296.9 at
    // -10. Between the pitches the horizontal distance is interpolated: 300 + 200 x (10 - 5.71) /
    // 16.09 = 353.3 at 10. Above the high pitch the larger full distance is constant: 538.5 x cos
    // 45 = 380.8.
    const struct {
        float degrees, distance;
    } cases[] = {{0.0f, 301.5f}, {-10.0f, 296.9f}, {10.0f, 353.3f}, {45.0f, 380.8f}};
    for (const auto& c : cases)
        EXPECT_NEAR(camera->GetXZDistAtXAngle(c.degrees * HINTCAM_DEGREES), c.distance, 0.2f) << c.degrees;
    camera->m_distanceModifier = 0.5f;
    EXPECT_NEAR(camera->GetXZDistAtXAngle(0.0f), 150.75f, 0.1f);
    // Height is distance times the pitch's tangent: 100 x tan 45 = 100.
    EXPECT_NEAR(camera->GetHeightAtXAngle(100.0f, BM_PI / 4.0f), 100.0f, 1e-3f);

    // Construction left the high look-at height at 250; pushing row 0 again copies the preset's
    // 200, which the next checks need.
    camera->PushCameraSettings(HINTCAM_NORMAL);   // look-at heights 50 and 200
    EXPECT_EQ(camera->GetLookAtHeightAtCurrentXAngle(10.0f), 50.0f);
    EXPECT_EQ(camera->GetLookAtHeightAtCurrentXAngle(300.0f), 200.0f);
    // The argument is a camera height, placed between the 30 and 200 found above: (115 - 30) / 170
    // = 0.5, so 50 + 0.5 x 150 = 125. Outside that range the nearer end holds. The modifier of 0.5
    // still set here does not scale the range.
    EXPECT_NEAR(camera->GetLookAtHeightAtCurrentXAngle(115.0f), 125.0f, 0.1f);

    camera->m_distanceModifier = 1.0f;
    float reference[4] = {10.0f, 20.0f, 30.0f, 1.0f}, out[4];
    // A yaw of a quarter turn puts the whole offset on x and none on z. The two pitches differ on
    // purpose: the distance at 45 degrees would be 380.8, so 301.5 shows that the camera's own
    // pitch of 0 sets the distance, while tan 45 sets the height.
    camera->FindCameraPosition(reference, out, BM_PI / 2.0f, BM_PI / 4.0f);
    EXPECT_NEAR(out[0], 10.0f + 301.5f, 0.2f) << "the distance of the current pitch (0)";
    EXPECT_NEAR(out[1], 20.0f + 301.5f, 0.2f) << "the height of the given pitch";
    EXPECT_NEAR(out[2], 30.0f, 1e-3f);
}

TEST_F(HintCamera, PitchesFollowAfterTheDelayOrAtTheNextUpdate)
{
    // Construction leaves the delay at 0: its pitches apply after 0.75 s.
    Frames(46);
    EXPECT_EQ(camera->m_settingsAnglesApplied, 1);
    camera->PushCameraSettings(HINTCAM_IDLE);
    EXPECT_EQ(camera->m_settings.m_highDistance, 400.0f) << "distances at once";
    // 45 / 60 is exactly 0.75 s, and the delay must be exceeded, not just reached; the 46th frame
    // does that.
    Frames(45);   // 0.75 s: not yet past
    EXPECT_NEAR(Degrees(camera->m_settings.m_maxPitch), 89.0f, 1e-3f);
    Frames(1);
    EXPECT_NEAR(Degrees(camera->m_settings.m_maxPitch), 100.0f, 1e-3f);

    camera->PushCameraSettings(HINTCAM_DANGER);
    Frames(1);
    EXPECT_NEAR(Degrees(camera->m_settings.m_highPitch), 35.0f, 1e-3f) << "danger switches at the next update";
    camera->PopCameraSettings();
    EXPECT_EQ(camera->m_settings.m_highDistance, 400.0f) << "row 1's distances again";
    // 100 frames are 1.67 s, over twice the delay, so a pitch change left pending by the pop would
    // have shown by now.
    Frames(100);
    EXPECT_NEAR(Degrees(camera->m_settings.m_highPitch), 35.0f, 1e-3f) << "a pop keeps the pitches";
}

TEST_F(HintCamera, TheStackLosesItsBottomAndFillsItWithRowZero)
{
    // The stack holds four rows with the newest first. Five pushes onto four zeros leave 6, 5, 4,
    // 2: row 1 has dropped out.
    for (int row : {1, 2, 4, 5, 6})
        camera->PushCameraSettings(FP_EHintCameraSetting(row));
    EXPECT_EQ(camera->m_settingsStack[0], 6);
    EXPECT_EQ(camera->m_settingsStack[3], 2) << "a fifth push loses the bottom";
    // Leaves 5, 4, 2, 0: the entries move up and row 0 fills the bottom.
    camera->PopCameraSettings();
    EXPECT_EQ(camera->m_settingsStack[0], 5);
    EXPECT_EQ(camera->m_settingsStack[3], 0);
    // Popping by name removes that entry wherever it lies and closes the gap: 5, 4, 2, 0 becomes
    // 5, 4, 0, 0.
    camera->PopCameraSettings(HINTCAM_POLESWING);   // the third entry
    EXPECT_EQ(camera->m_settingsStack[0], 5);
    EXPECT_EQ(camera->m_settingsStack[1], 4);
    EXPECT_EQ(camera->m_settingsStack[2], 0);
    camera->PopCameraSettings(HINTCAM_BOSSDEATH);   // absent: nothing
    EXPECT_EQ(camera->m_settingsStack[1], 4);
}

TEST_F(HintCamera, DangerRibbonAndRobotRivalModes)
{
    camera->InDanger(1);
    EXPECT_EQ(camera->m_settingsStack[0], HINTCAM_DANGER);
    EXPECT_EQ(camera->m_basePreset, HINTCAM_DANGER);
    EXPECT_EQ(camera->m_dangerTime, 15.0f);
    EXPECT_FALSE(lookAt.m_flags & LOOKAT_LOOKAHEAD);
    // Leaving danger flushes the stack, and a flush fills it from m_basePreset, which is still the
    // danger row here.
    camera->OutOfDanger();
    EXPECT_EQ(camera->m_settingsStack[0], HINTCAM_DANGER) << "the flush filled the stack with row 9";
    EXPECT_FALSE(camera->m_flags & HINTCAMFLAG_INDANGER);
    EXPECT_TRUE(lookAt.m_flags & LOOKAT_LOOKAHEAD);

    // The base must be put back before the flush, since the flush copies it into the stack.
    camera->m_basePreset = HINTCAM_NORMAL;
    camera->FlushCameraSettings();
    camera->PushMekkoMode();
    EXPECT_EQ(camera->m_settingsStack[0], HINTCAM_MEKKO);
    EXPECT_FALSE(camera->m_flags & HINTCAMFLAG_FIRSTPERSONALLOWED);
    // Cleared so that a timer restarted by the next call would show; entering danger sets it to
    // 15.
    camera->m_dangerTime = 0.0f;
    camera->InDanger(1);
    EXPECT_EQ(camera->m_basePreset, HINTCAM_MEKKO) << "the robot rival ignores danger";
    EXPECT_EQ(camera->m_dangerTime, 0.0f);
    camera->PopMekkoMode();
    EXPECT_EQ(camera->m_basePreset, HINTCAM_NORMAL);
    EXPECT_TRUE(camera->m_flags & HINTCAMFLAG_FIRSTPERSONALLOWED);

    camera->FlushCameraSettings();
    camera->PushRibbonMode();
    EXPECT_EQ(camera->m_settingsStack[0], HINTCAM_RIBBON);
    EXPECT_EQ(camera->m_basePreset, HINTCAM_RIBBON);
    camera->InDanger(1);
    EXPECT_EQ(camera->m_basePreset, HINTCAM_RIBBON) << "nor does the ribbon";
    camera->PopRibbonMode();
    EXPECT_EQ(camera->m_basePreset, HINTCAM_NORMAL);
    EXPECT_EQ(camera->m_settingsStack[0], HINTCAM_RIBBON) << "the stack waits for the next flush";
}

TEST_F(HintCamera, ANewTargetFreezesTheHomersForItsBlend)
{
    camera->SetLookAtInfo(&lookAt, 1.0f);
    EXPECT_EQ(camera->m_freezeTime, 0.0f) << "already followed";
    // These two are locals, so the camera must be pointed back at the fixture's look-at info
    // before the test ends: TearDown releases the camera after they are gone.
    CFMovingTransform other{0};
    FP_CCameraLookAtInfo next{&other};
    camera->SetLookAtInfo(&next, 1.0f);
    EXPECT_EQ(camera->m_pLookAt, &next);
    EXPECT_EQ(camera->m_freezeDuration, 1.0f);
    // A factor of 0 keeps a homer where it is; the reference's fourth component keeps its factor
    // of 1.
    EXPECT_EQ(camera->m_position.m_factor[0], 0.0f);
    EXPECT_EQ(camera->m_reference.m_factor[3], 1.0f);
    EXPECT_EQ(camera->m_lookAtHeight.m_factor, 0.0f);
    // Setting the rolling state writes the factors anew, even with 0 and straight after the
    // freeze.
    camera->SetIsRevRolling(0);
    EXPECT_EQ(camera->m_position.m_factor[1], 0.07f);
    EXPECT_EQ(camera->m_reference.m_factor[1], 0.04f);
    camera->SetIsRevRollCharging(1);
    EXPECT_EQ(camera->m_position.m_factor[2], 0.14f);
    EXPECT_EQ(camera->m_reference.m_factor[1], 0.4f);
    camera->SetLookAtInfo(&lookAt, 0.0f);
}

TEST_F(HintCamera, HintSpeedsAndTheNearerHeading)
{
    // Both speeds use the same fraction, times pi for yaw and 500 for pitch. Speed 1 gives pi /
    // 240 a sixtieth, a half turn in 240 sixtieths or four seconds.
    const struct {
        int speed;
        float perSixtieth;
    } speeds[] = {{0, 1.0f / 600.0f}, {1, 1.0f / 240.0f}, {2, 1.0f / 120.0f}, {3, 1.0f / 60.0f}, {4, 0.05f},
                  {7, 0.0f} /* outside 0 to 4: at once */};
    for (const auto& c : speeds) {
        camera->UseHintInfo(0.2f, HINTCAMELEVATION_DEFAULT, EPSEHintCameraSpeed(c.speed), true, false);
        EXPECT_NEAR(camera->m_yawRequest.m_speed, c.perSixtieth * BM_PI, 1e-6f) << c.speed;
        EXPECT_NEAR(camera->m_pitchRequest.m_speed, c.perSixtieth * 500.0f, 1e-4f) << c.speed;
        EXPECT_EQ(camera->m_yawRequest.m_active, 1);
    }
    camera->m_yaw = 0.0f;
    // Without the exact flag the heading half a turn away is also allowed: 0.75 pi - pi = -0.25
    // pi, only a quarter of pi from the current yaw of 0, against three quarters.
    camera->UseHintInfo(0.75f * BM_PI, HINTCAMELEVATION_KEEP, HINTCAMSPEED_FAST, false, false);
    EXPECT_NEAR(camera->m_yawRequest.m_angle, -0.25f * BM_PI, 1e-5f) << "the opposite heading is nearer";
    camera->UseHintInfo(0.75f * BM_PI, HINTCAMELEVATION_KEEP, HINTCAMSPEED_FAST, true, false);
    EXPECT_NEAR(camera->m_yawRequest.m_angle, 0.75f * BM_PI, 1e-5f) << "exact";
    // A target straight ahead along +z: the camera goes to its far side.
    float point[4] = {0.0f, 0.0f, 100.0f, 1.0f};
    camera->UseHintTarget(point, HINTCAMELEVATION_KEEP, HINTCAMSPEED_FAST, true);
    // Yaw 0 puts the camera on the +z side, so the far side is half a turn round. Plus and minus
    // pi are the same heading, hence the absolute value.
    EXPECT_NEAR(std::fabs(camera->m_yawRequest.m_angle), BM_PI, 1e-5f);
    camera->CancelHintInfo();
    EXPECT_EQ(camera->m_yawRequest.m_active, 0);
    EXPECT_EQ(camera->m_pitchRequest.m_active, 0);
}

TEST_F(HintCamera, RequestsApplyAtOnceWithoutSpeedAndKeepThePitchFinite)
{
    // One sixtieth per update, so a request's speed is also its step.
    CFSystem::deltaT60ths = 1.0f;
    // Angle, speed, active, then relative: 0.3 is added to the current yaw.
    camera->m_yawRequest = {0.3f, 0.0f, 1, 1, 0};
    camera->UpdateYAngleRequest(0.0f);
    EXPECT_NEAR(camera->m_yaw, 0.3f, 1e-6f) << "relative, at once";
    EXPECT_EQ(camera->m_yawRequest.m_active, 0);
    // Not relative this time: the yaw heads for 1.0 and gets from 0.3 to 0.4, so the request stays
    // active.
    camera->m_yawRequest = {1.0f, 0.1f, 1, 0, 0};
    camera->UpdateYAngleRequest(0.0f);
    EXPECT_NEAR(camera->m_yaw, 0.4f, 1e-6f) << "0.1 a sixtieth";
    EXPECT_EQ(camera->m_yawRequest.m_active, 1);

    // The preset limits are opened past a quarter turn either way, so the result has to come from
    // HINTCAM_MAXPITCH. The height follows the pitch's tangent, which has no finite value at 90
    // degrees, and the idle row allows 100.
    camera->m_settings.m_minPitch = -2.0f;
    camera->m_settings.m_maxPitch = 100.0f * HINTCAM_DEGREES;
    for (float angle : {3.0f, -3.0f}) {
        camera->m_pitchRequest = {angle, 0.0f, 1, 0, 0};
        camera->UpdateXAngleRequest(0.0f, 0.0f);
        EXPECT_EQ(camera->m_pitch, angle > 0.0f ? HINTCAM_MAXPITCH : -HINTCAM_MAXPITCH);
    }
    camera->m_pitch = 0.0f;
    camera->m_pitchRequest = {1.0f, 0.25f, 1, 0, 0};
    camera->UpdateXAngleRequest(0.0f, 0.0f);
    EXPECT_NEAR(camera->m_pitch, 0.25f, 1e-6f);
}

TEST_F(HintCamera, RowsTenToTwelveHoldTheCameraBehind)
{
    camera->PushCameraSettings(HINTCAM_REVROLL);
    camera->m_yawRequest = {0.5f, 0.0f, 1, 1, 0};   // the stick
    // The yaw limits, both 0 in this row, hold straight after the push; only pitches wait for the
    // delay.
    camera->UpdateYAngleRequest(0.0f);
    EXPECT_EQ(camera->m_yaw, 0.0f) << "straight behind an unturned target";
}

TEST_F(HintCamera, NoPresetResetsThroughItsYawLimits)
{
    // A reset records the camera in the manager's m_pPreviousCamera, so that pointer staying null
    // is the evidence that none ran.
    FP_CCameraManager context;
    FP_CCollisionSystem collision;
    camera->m_pCameraManager = &context;
    camera->m_pCollisionSystem = &collision;
    for (int row = 0; row < HINTCAM_SETTINGCOUNT; row++) {
        camera->PushCameraSettings(FP_EHintCameraSetting(row));
        // Close to half a turn on both sides, one moderate angle, and 1.6, just past row 7's limit
        // of 1.570796.
        for (float angle : {-3.1f, -1.0f, 1.6f, 3.1f}) {
            camera->m_yawRequest = {angle, 0.0f, 1, 0, 0};
            camera->UpdateYAngleRequest(0.0f);
        }
    }
    EXPECT_EQ(context.m_pPreviousCamera, nullptr) << "ResetThisCamera never ran";
    // The manager is a local and is gone before TearDown releases the camera.
    camera->m_pCameraManager = nullptr;
}

TEST_F(HintCamera, TheModifierMovesOnceAFrameBetween045And1)
{
    EXPECT_EQ(camera->AdjustDistanceModifier(1.0f), 1);
    // Lowering takes 0.025 a sixtieth and raising gives back 0.01.
    EXPECT_NEAR(camera->m_distanceModifier, 0.975f, 1e-6f);
    EXPECT_EQ(camera->AdjustDistanceModifier(1.0f), 0) << "once a frame";
    camera->ResetDistanceModifier(1.0f);
    EXPECT_NEAR(camera->m_distanceModifier, 0.975f, 1e-6f) << "not while lowered this frame";
    // Clearing the flag stands in for a new frame; while it is set, neither call moves the
    // modifier.
    camera->m_flags &= ~HINTCAMFLAG_MODIFIERLOWERED;
    camera->ResetDistanceModifier(1.0f);
    EXPECT_NEAR(camera->m_distanceModifier, 0.985f, 1e-6f);
    camera->m_distanceModifier = 0.46f;
    // 0.46 - 10 x 0.025 would be 0.21; the step is cut off at 0.45 but still counts as a move.
    EXPECT_EQ(camera->AdjustDistanceModifier(10.0f), 1);
    EXPECT_EQ(camera->m_distanceModifier, 0.45f);
    // Cleared so that the 0 returned next comes from the lower limit and not from the once-a-frame
    // rule.
    camera->m_flags &= ~HINTCAMFLAG_MODIFIERLOWERED;
    EXPECT_EQ(camera->AdjustDistanceModifier(1.0f), 0) << "stops at 0.45";
}

}   // namespace
