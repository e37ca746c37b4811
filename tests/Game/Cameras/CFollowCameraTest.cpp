// The follow camera: the stick's turn and lift, the orbit goal about the
// top focus (its distance and elevation limits, the drift back to 15
// degrees), and the eased update with no focus. Values worked by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "Cameras/CCameraManager.h"
#include "Cameras/CFollowCamera.h"
#include "Framework/Player/CControllers.h"
#include "Game/Framework/GameTestEnv.h"
#include "bInput/bInput.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNode.h"

namespace {

// Tests the follow camera in separate steps: Input turns stick values into rates,
// CalculatePositions turns the current eye, the remembered target and the top focus into a goal,
// and Update eases the current state towards that goal. Tests write the camera's state directly
// and then call one step, so each result depends only on the values set. The constant is pi / 180,
// as the camera works in radians while the tables here are in degrees.
constexpr float kDegrees = 0.017453292f;

struct FollowCamera : GameModeTest {
    void SetUp() override
    {
        GameModeTest::SetUp();
        CFSystem::deltaT60ths = 1.0f;
        camera = new ("File", 0, BALLOC_GAME) CFollowCamera;
        // The camera is never handed this object: Input finds the controllers by itself, so they
        // must exist before it is called.
        controllers = new ("File", 0, BALLOC_GAME) CControllers;
        focus.InitNode();   // at the origin: the focus point is 100 above it
    }
    void TearDown() override
    {
        delete controllers;
        camera->Release();
        GameModeTest::TearDown();
    }
    // The share is of 32760 whatever range is given. The range goes only into the channel's full
    // scale, which lets a test pass a full scale of 0 and see the stick read as centred.
    void Stick(int channel, float share, int32_t range = 32760)
    {
        _TBIInputChannel* c = controllers->m_controller.fChannels[channel];
        c->fullScale = range;
        c->value = int32_t(std::lround(share * 32760.0f));
    }
    // The eye at the elevation (degrees) and distance from the focus point, straight along +z.
    void EyeAt(float degrees, float distance, const float* looked = nullptr)
    {
        const float eye[4] = {0.0f, 100.0f + distance * std::sin(degrees * kDegrees),
                              distance * std::cos(degrees * kDegrees), 1.0f};
        const float point[4] = {0.0f, 100.0f, 0.0f, 1.0f};
        for (int i = 0; i < 4; i++) {
            camera->m_currentState.m_position[i] = eye[i];
            // The remembered target is normally the focus point itself. Passing another point
            // makes the focus appear to have moved since the last frame.
            camera->m_currentState.m_target[i] = looked ? looked[i] : point[i];
        }
    }

    CFollowCamera* camera = nullptr;
    CControllers* controllers = nullptr;
    CFWorldNode focus{FWORLDNODETYPE_REFPOINT, FWORLDNODESUBTYPE_DEFAULT};
};

TEST_F(FollowCamera, StartsAsTheManagersDefaultOrbit)
{
    EXPECT_EQ(camera->m_kind, int(CAMERAKIND_FOLLOW));
    EXPECT_EQ(camera->fFlags, FCAMERA_DEFAULTFLAGS);
    EXPECT_STREQ(camera->fClassName, "FollowCamera");
    EXPECT_EQ(camera->m_nameCRC, 0u);
    // 15 degrees in radians.
    EXPECT_EQ(camera->m_elevation, 0.2617994f);
    EXPECT_EQ(camera->m_distance, 500.0f);
    EXPECT_EQ(camera->m_minDistance, 400.0f);
    EXPECT_EQ(camera->m_maxDistance, 500.0f);
    game->m_pCameraManager->Initialise();
    EXPECT_NE(dynamic_cast<CFollowCamera*>(game->m_pCameraManager->m_pDefaultCamera), nullptr);
    game->m_pCameraManager->Shutdown();
}

TEST_F(FollowCamera, TheStickTurnsTenDegreesAFrameAndAReleaseHalvesTheTurn)
{
    // Angles in degrees; each row's turn and elevation set before it reads the stick at a step of 1.
    const struct {
        const char* what;
        float x, y;
        int32_t range;
        // The stick asks for a turn of -10 degrees times x. A stronger turn is taken at once: half
        // left asks for 5 and replaces -2.5. A weaker one is only averaged in: quarter left asks
        // for 2.5, and from 5 the result is (5 + 2.5) / 2 = 3.75. A release asks for 0, which
        // halves the turn.
        float yawBefore, elevationBefore;
        // The lift is 5 degrees times y, so -0.6 gives -3, and 0.1 is too small to count. Above 50
        // degrees an upward push gives no lift and sets the elevation back to 50, while a downward
        // one keeps its rate. Input otherwise leaves the elevation alone, so full up still reads
        // 17 afterwards.
        float yawRate, elevationRate, elevationAfter;
    } rows[] = {
        {"full right", 1.0f, 0.0f, 32760, 0.0f, 17.0f, -10.0f, 0.0f, 17.0f},
        {"released", 0.0f, 0.0f, 32760, -10.0f, 17.0f, -5.0f, 0.0f, 17.0f},
        {"released again", 0.0f, 0.0f, 32760, -5.0f, 17.0f, -2.5f, 0.0f, 17.0f},
        {"half left, stronger", -0.5f, 0.0f, 32760, -2.5f, 17.0f, 5.0f, 0.0f, 17.0f},
        {"quarter left, weaker", -0.25f, 0.0f, 32760, 5.0f, 17.0f, 3.75f, 0.0f, 17.0f},
        {"full up", 0.0f, 1.0f, 32760, 0.0f, 17.0f, 0.0f, 5.0f, 17.0f},
        {"up at 50", 0.0f, 0.6f, 32760, 0.0f, 52.0f, 0.0f, 0.0f, 50.0f},
        {"down at 50", 0.0f, -0.6f, 32760, 0.0f, 52.0f, 0.0f, -3.0f, 52.0f},
        {"|y| of 0.1", 0.0f, 0.1f, 32760, 0.0f, 17.0f, 0.0f, 0.0f, 17.0f},
        {"a range of 0", 1.0f, 1.0f, 0, 0.0f, 17.0f, 0.0f, 0.0f, 17.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Stick(CONTROLLERCHANNEL_STICK2X, row.x, row.range);
        Stick(CONTROLLERCHANNEL_STICK2Y, row.y, row.range);
        camera->m_yawRate = row.yawBefore * kDegrees;
        camera->m_elevation = row.elevationBefore * kDegrees;
        camera->Input(1.0f);
        EXPECT_NEAR(camera->m_yawRate, row.yawRate * kDegrees, 1e-6f);
        EXPECT_NEAR(camera->m_elevationRate, row.elevationRate * kDegrees, 1e-6f);
        EXPECT_NEAR(camera->m_elevation, row.elevationAfter * kDegrees, 1e-6f);
    }
}

TEST_F(FollowCamera, TheGoalKeepsTheEyeWithinItsDistancesAndTenToSeventyDegrees)
{
    game->m_pCameraManager->PushFocus(&focus, CAMERATRANSITION_CUT, 0.0f, 1, 0.6f);
    // An arm at elevation e and length d from the focus point (0, 100, 0): (0, 100 + d sin e, d cos e).
    const struct {
        const char* what;
        float elevation, distance;   // the eye's, degrees
        // Distance is held between 400 and 500 and elevation between 10 and 70 degrees, each limit
        // on its own. An eye 300 away at 20 degrees goes to 400 at 20 degrees: y = 100 + 136.8 and
        // z = 375.9.
        float goalElevation, goalDistance;
    } rows[] = {
        {"300 away pushed out to 400", 20.0f, 300.0f, 20.0f, 400.0f},
        {"800 away pulled in to 500", 20.0f, 800.0f, 20.0f, 500.0f},
        {"level raised to 10 degrees", 0.0f, 450.0f, 10.0f, 450.0f},
        {"80 degrees lowered to 70", 80.0f, 450.0f, 70.0f, 450.0f},
        {"60 degrees kept", 60.0f, 450.0f, 60.0f, 450.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EyeAt(row.elevation, row.distance);
        float position[4], target[4];
        camera->CalculatePositions(position, target);
        EXPECT_NEAR(target[1], 100.0f, 1e-4f);
        const float e = row.goalElevation * kDegrees;
        EXPECT_NEAR(position[0], 0.0f, 1e-3f);
        EXPECT_NEAR(position[1], 100.0f + row.goalDistance * std::sin(e), 1e-2f);
        EXPECT_NEAR(position[2], row.goalDistance * std::cos(e), 1e-2f);
        // The limited distance is also stored as the orbit's radius, which a later turn will use.
        EXPECT_NEAR(camera->m_distance, row.goalDistance, 1e-3f);
    }
}

TEST_F(FollowCamera, AFocusThatMovedAwayDriftsTheElevationBackTowardsFifteenDegrees)
{
    game->m_pCameraManager->PushFocus(&focus, CAMERATRANSITION_CUT, 0.0f, 1, 0.6f);
    // From 30 degrees, 0.15 of the way to 15: 27.75 degrees.
    const struct {
        const char* what;
        // The two offsets are added before squaring, so movements of opposite sign cancel and
        // cause no drift. The limit lies between 16 and 36.
        float dx, dz, elevation;
    } rows[] = {{"3 and 3: (3 + 3)^2 = 36", 3.0f, 3.0f, 27.75f},
                {"3 and -3: (3 - 3)^2 = 0", 3.0f, -3.0f, 30.0f},
                {"2 and 2: 16", 2.0f, 2.0f, 30.0f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const float looked[4] = {row.dx, 100.0f, row.dz, 1.0f};
        EyeAt(30.0f, 450.0f, looked);
        float position[4], target[4];
        camera->CalculatePositions(position, target);
        // 30 - 0.15 x (30 - 15) = 27.75 for the row that drifts. The others keep the eye's 30.
        EXPECT_NEAR(camera->m_elevation, row.elevation * kDegrees, 1e-5f);
    }
}

TEST_F(FollowCamera, ATurnKeepsTheOrbitsRadiusAndTurnsTheGoalAboutTheFocus)
{
    game->m_pCameraManager->PushFocus(&focus, CAMERATRANSITION_CUT, 0.0f, 1, 0.6f);
    EyeAt(20.0f, 420.0f);
    // Deliberately different from the eye's 420, and within the limits, so that the result shows
    // which of the two a turning camera uses. Without a turn the eye's own distance counts.
    camera->m_distance = 480.0f;
    camera->m_yawRate = -10.0f * kDegrees;
    float position[4], target[4];
    camera->CalculatePositions(position, target);
    EXPECT_EQ(camera->m_distance, 480.0f) << "the orbit's radius, not the eye's 420";
    // The radius seen from above: 480 x cos 20 = 451.05. A turn about the vertical axis must not
    // change it.
    const float flat = 480.0f * std::cos(20.0f * kDegrees);
    EXPECT_NEAR(std::hypot(position[0], position[2]), flat, 1e-2f);
    // The angle is compared without its sign, so this checks the size of the turn and not its
    // direction.
    EXPECT_NEAR(std::fabs(std::atan2(position[0], position[2])), 10.0f * kDegrees, 1e-5f);
}

TEST_F(FollowCamera, WithoutAFocusItEasesTowardsItsLastGoal)
{
    const float goal[4] = {0.0f, 200.0f, 1000.0f, 1.0f};
    for (int i = 0; i < 4; i++)
        camera->m_resetState.m_position[i] = goal[i];
    // The 5 would move the camera further than expected. The step really used is deltaT60ths, set
    // to 1 in SetUp.
    camera->Update(5.0f);   // the step is not used: one sixtieth
    EXPECT_EQ(camera->m_resetState.m_position[2], 1000.0f) << "no goal written";
    // The current position starts at 0 and the goal is at 1000, so one step ends at 100.
    EXPECT_NEAR(camera->m_currentState.m_position[2], 100.0f, 1e-3f) << "a tenth of the way";
    // The eased position must also reach the camera's transform, not just its own state.
    EXPECT_NEAR(camera->fTransform->fPosition[2], 100.0f, 1e-3f);
}

}   // namespace
