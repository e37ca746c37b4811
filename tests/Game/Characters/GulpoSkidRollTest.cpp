// The skid roll and the jump out of it on the hero in the ledge fixture:
// braking on flat ground, the end below 350 (not in mid-air after sliding
// off an enemy), the heading kept when still, and the jump's rise of at
// least 10 sixtieths with a long frame counting as 2.
#include <gtest/gtest.h>

#include "Characters/GulpoStates.h"
#include "Game/Characters/HeroWorld.h"
#include "bCollision/bSimulation/bBody.h"
#include "feCore/CFSystem.h"

namespace {

struct SkidRoll : HeroWorld {
    void Frame() { gulpo->m_pStateManager->Update(); }
    void SetVelocity(float x, float y, float z)
    {
        const float v[4] = {x, y, z, 1.0f};
        bcBodySetVelocity(body, v, BBODYSPACE_WORLD);
    }
    CGulpoStateSkidRoll* Skid() { return static_cast<CGulpoStateSkidRoll*>(gulpo->m_pStateSkidRoll); }
};

TEST_F(SkidRoll, ItEndsBelow350ButNotInTheAirAfterAnEnemyAndBrakesOnFlatGround)
{
    const struct {
        const char* name;
        float speed, standing, up;
        int fromEnemy;
        bool breathes, braked;
    } cases[] = {
        {"fast on a slope", 1000.0f, 10.0f, 0.7f, 0, false, false},
        {"fast on flat ground: braked", 1000.0f, 10.0f, 0.9f, 0, false, true},
        {"slow on a slope", 349.0f, 10.0f, 0.7f, 0, true, false},
        {"slow in the air", 100.0f, 0.0f, 1.0f, 0, true, false},
        {"slow in the air off an enemy", 100.0f, 0.0f, 1.0f, 1, false, false},
        {"slow on the ground off an enemy", 100.0f, 10.0f, 0.7f, 1, true, false},
    };
    for (const auto& c : cases) {
        Force(gulpo->m_pBreatheState);
        Force(gulpo->m_pStateSkidRoll);
        EXPECT_EQ(Skid()->m_enteredFromEnemy, 0) << c.name;
        Skid()->m_enteredFromEnemy = c.fromEnemy;
        gulpo->m_standingTime = c.standing;
        gulpo->m_surfaceVector[1] = c.up;
        SetVelocity(c.speed, 0.0f, 0.0f);
        Frame();
        EXPECT_EQ(Current() == gulpo->m_pBreatheState, c.breathes) << c.name;
        const SStatePhysicsProperties& record = gulpo->m_pStateProperties[GULPOSLOT_SKIDROLL];
        EXPECT_EQ((record.flags & PSF_FORCED) != 0 && record.speed == 0.0f, c.braked) << c.name;
    }
    gulpo->m_surfaceVector[1] = 1.0f;
}

TEST_F(SkidRoll, TheHeadingFollowsTheMotionAndStaysWhenStill)
{
    gulpo->m_standingTime = 10.0f;
    gulpo->m_surfaceVector[1] = 0.7f;
    Force(gulpo->m_pStateSkidRoll);
    SetVelocity(1000.0f, 0.0f, 0.0f);   // atan2(1, 0): a quarter turn
    Frame();
    EXPECT_NEAR(gulpo->m_heading, BM_PI / 2.0f, 1e-4f);
    Force(gulpo->m_pStateSkidRoll);
    gulpo->m_heading = 1.0f;
    SetVelocity(0.0f, 0.0f, 0.0f);
    Frame();
    EXPECT_EQ(gulpo->m_heading, 1.0f);
    gulpo->m_surfaceVector[1] = 1.0f;
}

TEST_F(SkidRoll, TheJumpRisesForTenSixtiethsAndALongFrameCountsAsTwo)
{
    gulpo->m_jumpVelocity = 600.0f;
    Force(gulpo->m_pStateJumpFromSlopeRoll);
    auto* jump = static_cast<CGulpoStateJumpFromSlopeRoll*>(gulpo->m_pStateJumpFromSlopeRoll);
    const SStatePhysicsProperties& record = gulpo->m_pStateProperties[GULPOSLOT_JUMPFROMSLOPEROLL];
    EXPECT_EQ(record.flags & (PSF_FORCED | PSF_AFTER_TOUCH), uint32_t(PSF_FORCED | PSF_AFTER_TOUCH));
    Frame();   // the first frame takes the curve's speed at once
    TBVector v;
    bcBodyGetVelocity(body, v, BBODYSPACE_WORLD);
    EXPECT_FLOAT_EQ(v[1], gulpo->MaxVerticalSpeedAfterJump(0.0f, 600.0f));
    CFSystem::deltaT60ths = 5.0f;
    Frame();
    EXPECT_FLOAT_EQ(jump->m_time, 3.0f);
    CFSystem::deltaT60ths = 1.0f;
    for (int i = 0; i < 6; i++) {   // still rising before 10 even with no upward speed
        SetVelocity(0.0f, 0.0f, 0.0f);
        Frame();
        EXPECT_EQ(Current(), jump) << jump->m_time;
    }
    EXPECT_FLOAT_EQ(jump->m_time, 9.0f);
    SetVelocity(0.0f, 0.0f, 0.0f);
    Frame();   // 10: past the rise
    SetVelocity(0.0f, 0.0f, 0.0f);
    Frame();
    EXPECT_EQ(Current(), gulpo->m_pFallingState);
}

}   // namespace
