// The wall kick on the hero in the ledge fixture, with the wall found by
// hand: 49 out from the wall, the hang and the slide to the cut-out, the
// kick, a new wall only beyond 135 degrees, and no ledge grab too soon.
#include <gtest/gtest.h>

#include "Characters/GulpoStates.h"
#include "Game/Characters/HeroWorld.h"
#include "bCollision/bSimulation/bBody.h"
#include "bMaths/bMathsVector.h"

namespace {

struct WallKick : HeroWorld {
    void SetUp() override
    {
        HeroWorld::SetUp();
        kick = static_cast<CGulpoStateWallKick*>(gulpo->m_pStateWallKick);
        gulpo->m_jumpVelocity = 10.0f;
        Wall(0.0f, 0.0f, 1.0f);
    }
    // The wall test's answer: a wall at z = 100 facing along the normal.
    void Wall(float nx, float ny, float nz)
    {
        gulpo->m_canWallKick = 1;
        const float point[4] = {0.0f, 500.0f, 100.0f, 1.0f}, normal[4] = {nx, ny, nz, 1.0f};
        bmVectorCopy(gulpo->m_wallContactPoint, point);
        bmVectorCopy(gulpo->m_wallContactNormal, normal);
    }
    void Frame() { gulpo->m_pStateManager->Update(); }
    bool Enter(int32_t kickNow)
    {
        data = kickNow;
        return gulpo->RequestState(kick, &data);
    }
    CGulpoStateWallKick* kick = nullptr;
    int32_t data = 0;
};

TEST_F(WallKick, TheHeroClingsFortyNineOutOrKicksAtOnce)
{
    ASSERT_TRUE(Enter(0));
    EXPECT_FLOAT_EQ(gulpo->fTransform->fPosition[2], 149.0f);
    EXPECT_FLOAT_EQ(gulpo->fTransform->fPosition[1], 500.0f);
    EXPECT_TRUE(body->flags & 0x100);
    EXPECT_EQ(kick->m_clingNormal[2], 1.0f);
    gulpo->RequestState(gulpo->m_pBreatheState);
    EXPECT_FALSE(body->flags & 0x100) << "cleared on leaving";
    ASSERT_TRUE(Enter(1));
    EXPECT_FALSE(body->flags & 0x100) << "a kick at once never clings";
    Frame();
    EXPECT_GT(body->velocity[2], 0.0f) << "pushed away from the wall on the first frame";
    gulpo->RequestState(gulpo->m_pBreatheState);
    Wall(0.0f, 0.0f, 0.0f);
    ASSERT_TRUE(Enter(0));
    EXPECT_FLOAT_EQ(gulpo->fTransform->fPosition[2], 100.0f) << "no normal: at the contact";
}

// Still for 5 sixtieths, then 7 faster each frame: -287 after 41 sliding
// frames is past -280, so the 47th frame drops him off.
TEST_F(WallKick, TheHeroHangsThenSlidesFasterUntilHeDropsOff)
{
    ASSERT_TRUE(Enter(0));
    int frames = 0;
    while (Current() == kick && frames < 100) {
        Frame();
        frames++;
        if (frames <= 5) {
            EXPECT_EQ(body->velocity[1], 0.0f) << frames;
        }
    }
    EXPECT_EQ(frames, 47);
    EXPECT_EQ(Current(), gulpo->m_pFallingState);
    EXPECT_FALSE(body->flags & 0x100);
}

TEST_F(WallKick, TheKickButtonPushesOffAndAFacingWallTakesHimAgain)
{
    ASSERT_TRUE(Enter(0));
    Frame();
    Press(CONTROLLERCHANNEL_BUTTONRIGHT);
    Frame();
    ReleaseAll();
    EXPECT_EQ(kick->m_kicking, 1);
    EXPECT_FLOAT_EQ(body->velocity[1], 1000.0f);
    EXPECT_FALSE(body->flags & 0x100);
    EXPECT_EQ(gulpo->CanLedgeGrabInWallKickStateYet(), 0);
    for (int i = 0; i < 9; i++)
        Frame();
    EXPECT_EQ(gulpo->CanLedgeGrabInWallKickStateYet(), 1) << "10 sixtieths after the kick";
    Wall(0.8f, 0.0f, -0.6f);   // dot -0.6: under 135 degrees, not a new wall
    Frame();
    EXPECT_EQ(kick->m_kicking, 1);
    EXPECT_EQ(kick->m_clingNormal[2], 1.0f);
    Wall(0.0f, 0.0f, -1.0f);   // the facing wall
    Frame();
    EXPECT_EQ(kick->m_kicking, 0);
    EXPECT_EQ(kick->m_clingNormal[2], -1.0f);
    EXPECT_TRUE(body->flags & 0x100);
    EXPECT_EQ(gulpo->CanLedgeGrabInWallKickStateYet(), 0) << "the timer starts again on the new wall";
}

}   // namespace
