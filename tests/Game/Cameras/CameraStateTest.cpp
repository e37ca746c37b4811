// Camera states, eye limits and transitions: easing rates and where they
// overshoot, the climbing look-at point, the limits, and blends along the
// gain curve (one value worked by hand).
#include <gtest/gtest.h>

#include <cmath>

#include "Cameras/CCamera.h"
#include "Game/Framework/GameTestEnv.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsTypes.h"

namespace {

void Set(float* v, float x, float y, float z)
{
    v[0] = x;
    v[1] = y;
    v[2] = z;
    v[3] = 1.0f;
}

float Elevation(const float* eye, const float* target)
{
    const float dx = eye[0] - target[0], dy = eye[1] - target[1], dz = eye[2] - target[2];
    return std::atan2(dy, std::sqrt(dx * dx + dz * dz));
}

float Distance(const float* a, const float* b)
{
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

TEST(CameraState, MoveToLeavesTheStateAloneAcrossModes)
{
    CCameraState from, to, out;
    to.m_mode = CAMERASTATE_ORIENTATION;
    Set(from.m_position, 100.0f, 0.0f, 0.0f);
    Set(out.m_position, 7.0f, 7.0f, 7.0f);
    out.m_fov = 33.0f;
    out.MoveTo(from, to, CCameraStateInfo(), 1.0f);
    EXPECT_EQ(out.m_position[0], 7.0f);
    EXPECT_EQ(out.m_fov, 33.0f);
}

TEST(CameraState, VectorsOvershootWhileFieldOfViewAndRollSnap)
{
    struct Case {
        float step, position, fov, roll;
    };
    // Gap of 100 in x, field of view 70 to 90, roll 0 to 1; rates 0.1, 0.05, 0.1.
    const Case cases[] = {
        {1.0f, 10.0f, 71.0f, 0.1f},
        {10.0f, 100.0f, 80.0f, 1.0f},   // exactly the goal; fov halfway
        {20.0f, 200.0f, 90.0f, 1.0f},   // twice the gap; fov and roll snap
        {30.0f, 300.0f, 90.0f, 1.0f},
    };
    for (const Case& c : cases) {
        CCameraState from, to, out;
        Set(to.m_position, 100.0f, 0.0f, 0.0f);
        to.m_fov = 90.0f;
        to.m_roll = 1.0f;
        out.MoveTo(from, to, CCameraStateInfo(), c.step);
        EXPECT_NEAR(out.m_position[0], c.position, 1e-3f) << c.step;
        EXPECT_NEAR(out.m_fov, c.fov, 1e-4f) << c.step;
        EXPECT_NEAR(out.m_roll, c.roll, 1e-6f) << c.step;
    }
}

TEST(CameraState, AClimbingLookAtPointFollowsSlowerTheFartherTheEye)
{
    // Rise of 100 in one sixtieth: near rate 0.06 within 300, far rate 0.01
    // beyond 2000, linear between ((1150 - 300) / 1700 = 0.5: 0.035).
    const float cases[][2] = {{200.0f, 6.0f}, {2500.0f, 1.0f}, {1150.0f, 3.5f}};
    for (const auto& c : cases) {
        CCameraState from, to, out;
        Set(to.m_target, 0.0f, 100.0f, 0.0f);
        Set(to.m_position, c[0], 100.0f, 0.0f);
        out.MoveTo(from, to, CCameraStateInfo(), 1.0f);
        EXPECT_NEAR(out.m_target[1], c[1], 1e-3f) << c[0];
    }
    // A dropping one follows at the target rate.
    CCameraState from, to, out;
    Set(from.m_target, 0.0f, 100.0f, 0.0f);
    Set(to.m_position, 2500.0f, 0.0f, 0.0f);
    out.MoveTo(from, to, CCameraStateInfo(), 1.0f);
    EXPECT_NEAR(out.m_target[1], 90.0f, 1e-3f);
}

TEST(CameraState, FinalStateOfAnOrientationWithOffsets)
{
    CCameraState state;
    state.m_mode = CAMERASTATE_ORIENTATION;
    bmEulerToQuatXYZ(state.m_targetOffset, 0.0f, 0.5f, 0.0f);
    Set(state.m_position, 1.0f, 2.0f, 3.0f);
    Set(state.m_positionOffset, 10.0f, 0.0f, 0.0f);
    state.m_target[0] = state.m_target[1] = state.m_target[2] = 0.0f;
    float position[4], q[4], fov;
    state.GetFinalState(position, q, &fov);
    EXPECT_EQ(position[0], 11.0f);
    EXPECT_EQ(position[3], 1.0f);
    EXPECT_EQ(fov, 70.0f);
    float expected[4];
    bmEulerToQuatXYZ(expected, 0.0f, 0.5f, 0.0f);
    for (int i = 0; i < 4; i++)
        EXPECT_NEAR(q[i], expected[i], 1e-6f);
    // A yaw offset turns the other way about Y: the two cancel.
    state.m_yawOffset = 0.5f;
    state.GetFinalState(position, q, &fov);
    EXPECT_NEAR(std::fabs(q[3]), 1.0f, 1e-6f);
}

TEST(CameraConstraints, ElevationLimitKeepsTheDistance)
{
    CCameraStateConstraints limits;   // elevation -10 to 70 degrees only
    CCameraState state;
    const float angle = 80.0f * BM_PI / 180.0f;
    Set(state.m_target, 0.0f, 50.0f, 0.0f);
    Set(state.m_position, 500.0f * std::cos(angle), 50.0f + 500.0f * std::sin(angle), 0.0f);
    CCameraState orientation = state;
    orientation.m_mode = CAMERASTATE_ORIENTATION;
    limits.ApplyToState(state);
    EXPECT_NEAR(Elevation(state.m_position, state.m_target), limits.m_maxElevation, 1e-5f);
    EXPECT_NEAR(Distance(state.m_position, state.m_target), 500.0f, 1e-2f);
    const float before = orientation.m_position[1];
    limits.ApplyToState(orientation);
    EXPECT_EQ(orientation.m_position[1], before);
}

TEST(CameraConstraints, OffsetLimitsMoveAlongTheRayOrOnlyTheHeight)
{
    CCameraStateConstraints limits;
    limits.m_flags = CAMERACONSTRAINT_MAXDISTANCE;
    limits.m_maxDistance = 300.0f;
    CCameraState state;
    Set(state.m_position, 1000.0f, 0.0f, 0.0f);
    limits.ApplyToStatesOffset(state);
    EXPECT_NEAR(state.m_position[0], 300.0f, 1e-3f);
    EXPECT_NEAR(state.m_position[1], 0.0f, 1e-4f);

    // With an offset target the eye lands on the ray from the plain target,
    // at the limit's distance from the offset one.
    Set(state.m_position, 1000.0f, 0.0f, 0.0f);
    Set(state.m_targetOffset, 0.0f, 100.0f, 0.0f);
    limits.ApplyToStatesOffset(state);
    float offsetTarget[4] = {0.0f, 100.0f, 0.0f, 1.0f};
    EXPECT_NEAR(Distance(state.m_position, offsetTarget), 300.0f, 1e-2f);
    EXPECT_NEAR(state.m_position[1], 0.0f, 1e-4f);

    // Elevation out of range: the horizontal distance stays, the height changes.
    CCameraStateConstraints elevation;
    Set(state.m_targetOffset, 0.0f, 0.0f, 0.0f);
    Set(state.m_position, 200.0f, 1000.0f, 0.0f);   // 78.7 degrees up
    elevation.ApplyToStatesOffset(state);
    EXPECT_EQ(state.m_position[0], 200.0f);
    EXPECT_NEAR(state.m_position[1], 549.5f, 0.05f);   // 200 tan 70 degrees
}

struct CameraTransition : KernelTest {
    void SetUp() override
    {
        KernelTest::SetUp();
        from = new ("File", 0, BALLOC_GAME) CCamera("From", nullptr, FCAMERA_DEFAULTFLAGS);
        to = new ("File", 0, BALLOC_GAME) CCamera("To", nullptr, FCAMERA_DEFAULTFLAGS);
        Set(to->m_currentState.m_position, 1000.0f, 0.0f, 0.0f);
        Set(to->m_currentState.m_target, 1000.0f, 0.0f, 100.0f);
        to->m_wantedState = to->m_currentState;
    }
    void TearDown() override
    {
        from->Release();
        to->Release();
        KernelTest::TearDown();
    }
    // The blended eye's x: 1000 times the curve's value.
    float BlendX()
    {
        float position[4], q[4], fov;
        to->GetFinalState(position, q, &fov);
        return position[0];
    }

    CCamera* from = nullptr;
    CCamera* to = nullptr;
};

TEST_F(CameraTransition, TheGainCurve)
{
    struct Case {
        float gain, steps, x;
    };
    const Case cases[] = {
        {0.0f, 15.0f, 250.0f},   // linear
        {0.6f, 30.0f, 500.0f},   // symmetric about t = 0.5
        // p = -log2(10) ln(0.5) = ln 10; 0.5 x 0.5^ln 10 = 0.5 x 10^ln 0.5 = 0.101345
        {0.5f, 15.0f, 101.345f},
        {0.5f, 45.0f, 898.655f},
        {1.0f, 15.0f, 0.0f},   // kept at 0.999: a finite curve, flat at the start
    };
    for (const Case& c : cases) {
        to->TransitionFromCamera(from, CAMERATRANSITION_BLEND, 1.0f, c.gain);
        for (int i = 0; i < c.steps; i++)
            to->m_pTransition->Update(1.0f);
        EXPECT_NEAR(BlendX(), c.x, 0.05f) << c.gain << " " << c.steps;
    }
}

TEST_F(CameraTransition, ABlendEndsAfterItsTimeAndOtherKindsCut)
{
    to->TransitionFromCamera(from, CAMERATRANSITION_BLEND, 1.0f, 0.6f);
    // Sixty single-precision steps of 1/60 sum to 0.9999997: the view is
    // there after 60 updates, and the 61st ends the blend.
    for (int i = 0; i < 60; i++)
        to->m_pTransition->Update(1.0f);
    EXPECT_NEAR(to->m_pTransition->m_t, 1.0f, 1e-6f);
    EXPECT_NEAR(BlendX(), 1000.0f, 1e-2f);
    to->m_pTransition->Update(1.0f);
    EXPECT_FALSE(to->m_pTransition->IsActive());
    EXPECT_EQ(BlendX(), 1000.0f);

    struct Case {
        EPSECameraTransitionType type;
        float time;
    };
    const Case cuts[] = {{CAMERATRANSITION_CUT, 1.0f},
                         {CAMERATRANSITION_BLEND, 0.0f},
                         {CAMERATRANSITION_BLEND, -1.0f},
                         {EPSECameraTransitionType(2), 1.0f}};
    for (const Case& c : cuts) {
        to->TransitionFromCamera(from, c.type, c.time, 0.6f);
        EXPECT_FALSE(to->m_pTransition->IsActive()) << c.type << " " << c.time;
        EXPECT_EQ(BlendX(), 1000.0f);
    }
}

TEST_F(CameraTransition, AFixedPoseOfNoTimeEndsAtItsFirstUpdate)
{
    for (float time : {0.0f, -2.0f}) {
        for (float step : {1.0f, 0.0f}) {
            float pose[4] = {5.0f, 6.0f, 7.0f, 1.0f};
            from->StartTransitionTo(pose, nullptr, CAMERATRANSITION_BLEND, time, 0.6f);
            ASSERT_TRUE(from->m_pTransition->IsActive());
            from->m_pTransition->Update(step);
            EXPECT_FALSE(from->m_pTransition->IsActive()) << time << " " << step;
            EXPECT_EQ(from->m_resetState.m_position[0], 5.0f);
            EXPECT_EQ(from->m_resetState.m_mode, uint32_t(CAMERASTATE_ORIENTATION));
        }
    }
}

}   // namespace
