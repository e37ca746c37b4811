// Zarvos Pit as a new game starts it, played headless through the game's
// cameras: the hint camera reset behind the hero at his start point, then the
// main stick held towards the camera for eight seconds, then let go. He walks
// south off the Pit towards the yard, the camera backing away before him; the
// yard's ghost platform, floating 110 to 130 above the way in, soon blocks the
// lowest sight line and the camera's pitch climbs over it, until the camera
// holds a clear point behind him. Every frame the camera keeps its pitch within
// its preset's limits and the hero in the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Cameras/FP_CHintCamera.h"
#include "Game/Cameras/CameraViewEnv.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"

namespace {

struct ZarvosHintWalk : ViewedHeroLevel {
    void SetUp() override
    {
        DemoLevelEnv::SetUp();
        CFWorldNodeCamera* node = nullptr;
        ASSERT_NO_FATAL_FAILURE(LoadViewedLevel("Zarvos_Pit", "", "Pit", "PitCamera", &node));
    }
};

// Where a point falls in the camera's picture: its tangents right and up of
// the viewing axis (rows 0 to 2 of the eye's rotation), and its depth.
struct InView {
    float across, up, depth;
};
InView Project(const CFTransform* eye, const float* point)
{
    float m[4][4];
    bmQuatToMatrix(m, eye->fOrientation);
    float d[3];
    for (int i = 0; i < 3; i++)
        d[i] = point[i] - eye->fPosition[i];
    auto along = [&](int row) { return d[0] * m[row][0] + d[1] * m[row][1] + d[2] * m[row][2]; };
    const float depth = along(2);
    return {along(0) / depth, along(1) / depth, depth};
}

TEST_F(ZarvosHintWalk, WalkingTowardsTheCameraAndLettingGoNeverLeavesTheCameraLookingStraightDown)
{
    FP_CHintCamera* hint = level->m_pHintCamera;
    ASSERT_NE(hint, nullptr);
    ASSERT_EQ(cameras->TopCamera(), hint);
    // The level fades up with the camera reset behind the hero at StartPoint
    // (0, 0, -500), facing +z: row 0 at its default pitch 19.83 degrees, between
    // its low pitch 5.71 (distance 300) and high pitch 21.8 (distance 500),
    // puts the eye 300 + 200 x 14.12 / 16.09 = 475.51 behind him.
    hint->ResetCamera();
    EXPECT_NEAR(hint->m_pitch, 19.83f * HINTCAM_DEGREES, 1e-6f);
    EXPECT_NEAR(hint->fTransform->fPosition[0], 0.0f, 0.01f);
    EXPECT_NEAR(hint->fTransform->fPosition[2], -500.0f - 475.51f, 0.05f);

    // Walking and running keep row 0, whose pitch runs from -10 to 89
    // degrees. The picture is 70 degrees across at 4:3: a point is in it
    // while its tangents stay within tan 35 = 0.70021 across and 0.75 of
    // that, 0.52516, up, beyond the near plane at 15. The hero's body is his
    // sphere of radius 40 on his feet: from them to its top 80 above.
    const float kMinPitch = -10.0f * HINTCAM_DEGREES, kMaxPitch = 89.0f * HINTCAM_DEGREES;
    const float kAcross = 0.70021f, kUp = 0.52516f, kNear = 15.0f;
    // Held towards the camera for eight seconds, then let go for ten.
    PlayPadText("0 0 stick=0,-127\n480 0 stick=0,0\n");
    constexpr int kLetGo = 480, kEnd = 1080;
    // The climb's pitch passes 1.2 (68.75 degrees) while he walks on at 6 a
    // sixtieth: the camera finds a clear point behind him and holds it until
    // the pitch is back below 0.8, so it never looks straight down for long,
    // and not at all once he stands still.
    constexpr float kSteep = 75.0f;
    float highest = 0.0f, lastDown = 0.0f;
    int steep = 0, longestSteep = 0, steepAfter = 0;
    for (int frame = 0; frame < kEnd; frame++) {
        GameFrame(game, [] {});
        ASSERT_EQ(hint->fFov[0], 70.0f) << frame;
        EXPECT_GE(hint->m_pitch, kMinPitch) << frame;
        EXPECT_LE(hint->m_pitch, kMaxPitch) << frame;
        highest = std::max(highest, hint->m_pitch);
        const float* at = hero->fTransform->fPosition;
        for (const float height : {0.0f, 80.0f}) {
            const float point[4] = {at[0], at[1] + height, at[2], 1.0f};
            const InView seen = Project(hint->fTransform, point);
            EXPECT_GT(seen.depth, kNear) << frame << " at " << height;
            EXPECT_LE(std::fabs(seen.across), kAcross) << frame << " at " << height;
            EXPECT_LE(std::fabs(seen.up), kUp) << frame << " at " << height;
        }
        if (frame == 59) {
            EXPECT_LT(at[2], -500.0f - 150.0f) << "a second towards the camera";
        }
        // How far the eye looks down: its viewing axis (row 2) against the horizontal.
        float m[4][4];
        bmQuatToMatrix(m, hint->fTransform->fOrientation);
        const float down = std::asin(std::clamp(-m[2][1], -1.0f, 1.0f)) / HINTCAM_DEGREES;
        steep = down > kSteep ? steep + 1 : 0;
        longestSteep = std::max(longestSteep, steep);
        steepAfter += frame >= kLetGo && down > kSteep;
        lastDown = down;
        if (HasFailure())
            break;
    }
    EXPECT_GT(highest, 60.0f * HINTCAM_DEGREES) << "the climb over the ghost platform";
    EXPECT_LT(longestSteep, 60) << "frames on end looking down steeper than 75 degrees";
    EXPECT_EQ(steepAfter, 0) << "steep after the stick was let go";
    EXPECT_NEAR(lastDown, 19.83f, 2.0f) << "back behind him at the default pitch";
}

// The behind search at StartPoint, in the open middle of the Pit: the first
// angle it tries, the camera's own (straight south, yaw pi), is clear, so the
// goal becomes the point 525.51 out that way (row 0's 475.51 at its default
// pitch 19.83 degrees, plus 50) and 525.51 x tan 19.83 = 189.50 above the
// reference point the lines start from. The hero's origin lies a little
// inside the floor he stands on; lines started there were blocked at once
// in every direction, and the search left the goal where it was.
TEST_F(ZarvosHintWalk, TheBehindSearchFindsTheClearViewBehindTheHeroOnTheFloor)
{
    FP_CHintCamera* hint = level->m_pHintCamera;
    ASSERT_NE(hint, nullptr);
    hint->ResetCamera();
    for (int frame = 0; frame < 30; frame++)
        GameFrame(game, [] {});
    ASSERT_LT(hero->fTransform->fPosition[1], 0.0f) << "his origin under the floor's top";
    float reference[4];
    hint->GetCameraReference(reference, hint->m_pLookAt, -1.0f);
    float goal[4];
    bmVectorCopy(goal, hint->m_position.m_target);
    float yaw = 0.0f;
    ASSERT_EQ(hint->FindClosePointBehindCharacter(goal, yaw, 1), 1);
    EXPECT_NEAR(std::fabs(yaw), 3.14159265f, 1e-3f);
    EXPECT_NEAR(goal[0], reference[0], 0.5f);
    EXPECT_NEAR(goal[1] - reference[1], 189.50f, 0.1f);
    EXPECT_NEAR(goal[2] - reference[2], -525.51f, 0.5f);
}

// Three chained butt bounces from a standing jump at StartPoint. The hero
// writes his vertical speed into the camera every frame, in units a second;
// each slam falls faster than 500 a second, and once his feet drop into the
// picture's lowest third the camera's fast vertical follow starts, so that
// the slams' landings stay in the picture.
TEST_F(ZarvosHintWalk, ButtBouncesStartTheFastVerticalFollowAndKeepHisFeetInThePicture)
{
    FP_CHintCamera* hint = level->m_pHintCamera;
    ASSERT_NE(hint, nullptr);
    hint->ResetCamera();
    // Cross jumps, Cross in the air slams, and Cross at each bounce's top chains the next slam.
    PlayPadText("0 0 buttons=a\n1 0 buttons=none\n14 0 buttons=a\n15 0 buttons=none\n"
                "54 0 buttons=a\n55 0 buttons=none\n94 0 buttons=a\n95 0 buttons=none\n");
    const float kUp = 0.52516f;
    int fastFrames = 0, slams = 0;
    float fastest = 0.0f;
    bool wasSlamming = false;
    for (int frame = 0; frame < 200; frame++) {
        GameFrame(game, [] {});
        const bool slamming = hero->m_pStateManager->CurrentState() == hero->m_pStateButtBounce;
        slams += slamming && !wasSlamming;
        wasSlamming = slamming;
        fastest = std::min(fastest, hint->m_targetVerticalSpeed);
        fastFrames += (hint->m_flags & HINTCAMFLAG_FASTVERTICALFOLLOW) != 0;
        const float* at = hero->fTransform->fPosition;
        const float feet[4] = {at[0], at[1], at[2], 1.0f};
        EXPECT_GE(Project(hint->fTransform, feet).up, -kUp) << frame;
    }
    EXPECT_GE(slams, 1);
    EXPECT_LT(fastest, -1000.0f) << "a slam's fall in units a second";
    EXPECT_GT(fastFrames, 0) << "the fast vertical follow started";
}

}   // namespace
