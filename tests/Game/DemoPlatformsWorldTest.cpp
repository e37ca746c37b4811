// The platforms world of the demo disc, loaded headless in both forms: each
// platform on the plain spline its class names, the speed profile worked by
// hand, the spline pair sharing the ferry's far knot; then the platforms'
// own frames of a tenth of a second: the ferry's states and pauses in order
// and the lift climbing and spinning, or the ferry taking the spline that
// shares its far knot.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Game/DemoClassWorldEnv.h"
#include "Props/CPropAdvancedMovingPlatform.h"
#include "Props/CPropMovingPlatform.h"
#include "Props/CWorldNodeSpline.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"

namespace {

struct PlatformsWorld : DemoClassWorld {
    void SetUp() override
    {
        DemoClassWorld::SetUp();
        world = Load();
        ASSERT_EQ(world->m_loaded, 1) << log;
        ferry = dynamic_cast<CPropMovingPlatform*>(world->FindNode("Ferry", nullptr, 1));
        lift = dynamic_cast<CPropAdvancedMovingPlatform*>(world->FindNode("Lift", nullptr, 1));
        out = dynamic_cast<CWorldNodeSpline*>(world->FindNode("Out", nullptr, 1));
        onward = dynamic_cast<CWorldNodeSpline*>(world->FindNode("Onward", nullptr, 1));
        ASSERT_TRUE(ferry && lift && out && onward);
        CFSystem::deltaTSeconds = 0.1f;
    }
    void TearDown() override
    {
        CFSystem::deltaTSeconds = 1.0f / 60.0f;
        if (world) {
            feModeStack->fExtractModeNow(world, nullptr);
            feClientShutdown();
        }
        DemoClassWorld::TearDown();
    }
    // Where the platform has put itself this frame.
    static const float* Pos(CPropSplinePlatform* p)
    {
        return (p->fNextTransform ? p->fNextTransform : p->fTransform)->fPosition;
    }

    CTestWorld* world = nullptr;
    CPropMovingPlatform* ferry = nullptr;
    CPropAdvancedMovingPlatform* lift = nullptr;
    CWorldNodeSpline* out = nullptr;
    CWorldNodeSpline* onward = nullptr;
};

TEST_P(PlatformsWorld, TheFerryRestsAtItsFarEndAndComesBackWhileTheLiftClimbsAndSpins)
{
    EXPECT_EQ(ferry->m_pSpline, out);
    EXPECT_EQ(lift->m_pSpline, world->FindNode("Shaft", nullptr, 1));
    // A leg of 1,000 in 2 s, a tenth speeding up and a tenth slowing down: a cruise of 1000 / 1.8.
    EXPECT_NEAR(ferry->m_profile.m_maxSpeed, 555.56f, 0.01f);
    EXPECT_EQ(PlatformSharedKnot(out, 1, onward), PLATFORMINFO_LEGSTART);

    // The states in the order they come: out, resting 0.5 s at knot 1, back.
    std::string states;
    float farthest = 0.0f, highest = 0.0f;
    int rest = 0;
    for (int frame = 0; frame < 40; frame++) {
        ferry->Update();
        lift->Update();
        const char state = ferry->m_state == 1 ? (ferry->IsPlatformPausedAtKnot(1) ? 'R' : 'P')
                                                : (ferry->m_direction == PLATFORM_FORWARD ? 'O' : 'B');
        rest += state == 'R';
        if (states.empty() || states.back() != state)
            states += state;
        farthest = std::max(farthest, Pos(ferry)[0]);
        highest = std::max(highest, Pos(lift)[1]);
    }
    EXPECT_EQ(states.substr(0, 3), "ORB") << states;
    // The frame that reaches the end, then five of 0.1 s while the 0.5 s timer stays at 0 or more.
    EXPECT_EQ(rest, 6);
    EXPECT_NEAR(farthest, 1000.0f, 1.0f);
    EXPECT_NEAR(highest, 600.0f, 1.0f);
    // 40 frames of 0.1 s at 90 degrees a second: the lift has turned, wrapped into a half turn either way.
    EXPECT_NE(lift->m_spinAngle[1], 0.0f);
    // Both are moving nodes: a frame of the world takes their bodies where the platforms put themselves,
    // not left at the start.
    feModeStack->Poll(0);
    for (CPropSplinePlatform* platform : {static_cast<CPropSplinePlatform*>(ferry), static_cast<CPropSplinePlatform*>(lift)}) {
        ASSERT_NE(platform->fNextTransform, nullptr) << platform->fName;
        const _TBBody* body = platform->fGetBody();
        ASSERT_NE(body, nullptr);
        for (int axis = 0; axis < 3; axis++)
            EXPECT_NEAR(body->position[axis], Pos(platform)[axis], 0.5f) << platform->fName << " axis " << axis;
    }
}

TEST_P(PlatformsWorld, TheFerryTakesTheSplineThatSharesItsFarKnot)
{
    ferry->ChangeSpline(onward);
    for (int frame = 0; frame < 30 && ferry->m_pSpline != onward; frame++)
        ferry->Update();
    ASSERT_EQ(ferry->m_pSpline, onward);
    EXPECT_EQ(ferry->m_pNewSpline, nullptr);
    for (int frame = 0; frame < 5; frame++)
        ferry->Update();
    EXPECT_NEAR(Pos(ferry)[0], 1000.0f, 1.0f) << "on Onward, along z";
    EXPECT_GT(Pos(ferry)[2], 10.0f);
}

INSTANTIATE_TEST_SUITE_P(BothForms, PlatformsWorld, testing::Values("platforms", "platformstext"));

}   // namespace
