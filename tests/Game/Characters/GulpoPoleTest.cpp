// The hero on bars in the hero fixture: where he hangs (a table of grabs
// near the origin, along a long bar, on a short bar, with centre grab and on
// a bar without a collision primitive), the swing angle's bounds both ways,
// jumping straight or across by the stick's angle, leaving exactly on the
// bar, and the drop that refuses everything for 20 sixtieths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include "Characters/GulpoStateCommon.h"
#include "Characters/GulpoStatesPoles.h"
#include "Game/Characters/HeroWorld.h"
#include "Props/CPropPole.h"
#include "bCollision/bSimulation/bBody.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"

namespace {

// A bar along x at (0, 600, 300); its length (units) is its capsule's.
struct PoleSwing : HeroWorld {
    void SetUp() override
    {
        HeroWorld::SetUp();
        swing = static_cast<CGulpoStatePoleSwing*>(gulpo->m_pStatePoleSwing);
        jump = static_cast<CGulpoStatePoleJump*>(gulpo->m_pStatePoleJump);
        drop = static_cast<CGulpoStatePoleDrop*>(gulpo->m_pStatePoleDrop);
    }
    void TearDown() override
    {
        for (CPropPole* bar : bars) {
            bar->fBody = nullptr;
            bar->fMainBody = nullptr;
            delete bar;
        }
        HeroWorld::TearDown();
    }
    // The bar's axis is its orientation's second row: a quarter turn about z lays it along -x or +x.
    CPropPole* Bar(float length, bool centre, bool withPrimitive = true)
    {
        auto* ec = new ("File", 0, BALLOC_GAME) CECPole;
        ec->InitEntityClass();
        ec->fFixedSwingStart = centre;
        auto* bar = new ("File", 0, BALLOC_GAME) CPropPole;
        bar->fEntityClass = ec;
        bar->InitNode();
        bar->GetSafeTransform()->SetPosition(0.0f, 600.0f, 300.0f);
        TBQuaternion along;
        bmQuatZRotation(along, -1.5707964f);
        bar->fTransform->SetOrientation(along);
        capsules.push_back({{0, 0, 0, 1}, {0, 0, 0, 1}, 10.0f, length});
        _TBCollisionGeometry* geometry = bcCollisionGeometryCreate(
            nullptr, withPrimitive ? BBODYTYPE_CAPSULE : BBODYTYPE_NOCOLLISION,
            withPrimitive ? &capsules.back() : nullptr, 1.0f, nullptr, 0);
        geometries.push_back(geometry);
        _TBBody* b = bcBodyCreate(nullptr, geometry, nullptr, bar->fTransform->fPosition, nullptr, 0, 0, nullptr);
        bodies.push_back(b);
        bar->fKind = FSIMOBJKIND_BODY;
        bar->fBody = b;
        bar->fMainBody = reinterpret_cast<_TBBody**>(&bar->fBody);
        bars.push_back(bar);
        return bar;
    }
    void Frame() { gulpo->m_pStateManager->Update(); }
    void At(float x, float z) { gulpo->fTransform->SetPosition(x, 600.0f, z); }
    // The bar's axis as the swing keeps it.
    void Axis(float* out) const
    {
        bmVectorSet(out, swing->m_poleMatrix[1][0], swing->m_poleMatrix[1][1], swing->m_poleMatrix[1][2], 1.0f);
    }

    CGulpoStatePoleSwing* swing = nullptr;
    CGulpoStatePoleJump* jump = nullptr;
    CGulpoStatePoleDrop* drop = nullptr;
    std::vector<CPropPole*> bars;
    std::deque<_TBCollisionCapsule> capsules;
};

TEST_F(PoleSwing, WhereTheHeroHangsAlongTheBar)
{
    const struct {
        const char* what;
        float length;   // units
        bool centre, primitive;
        float x, z;     // the hero's place on the grab
        float offset;   // hundreds of units
    } cases[] = {
        {"near the origin: the lower bound", 600.0f, false, true, 20.0f, 300.0f, 1.0f},
        {"along the bar: the horizontal distance", 600.0f, false, true, 300.0f, 340.0f, 3.0265491f},
        {"past the end: half a unit short of it", 600.0f, false, true, 900.0f, 300.0f, 5.5f},
        {"a bar shorter than 150 still gives 100", 120.0f, false, true, 60.0f, 300.0f, 1.0f},
        {"centre grab: the middle wherever he grabs", 600.0f, true, true, 500.0f, 300.0f, 3.0f},
        {"no primitive: length 0, the lower bound", 600.0f, false, false, 300.0f, 300.0f, 1.0f},
        {"no primitive with centre grab: 0", 600.0f, true, false, 300.0f, 300.0f, 0.0f},
    };
    for (const auto& c : cases) {
        CPropPole* bar = Bar(c.length, c.centre, c.primitive);
        At(c.x, c.z);
        ASSERT_TRUE(gulpo->RequestState(swing, bar)) << c.what;
        EXPECT_FLOAT_EQ(swing->m_grabOffset, c.offset) << c.what;
        Force(gulpo->m_pBreatheState);
    }
}

TEST_F(PoleSwing, TheAngleStaysWithinTwoTurnsEitherWay)
{
    CPropPole* bar = Bar(600.0f, false);
    int reversals = 0;
    for (float yaw : {0.0f, 3.1415927f}) {   // facing one way across the bar, then the other
        TBQuaternion facing;
        bmQuatYRotation(facing, yaw);
        gulpo->fTransform->SetOrientation(facing);
        At(200.0f, 300.0f);
        ASSERT_TRUE(gulpo->RequestState(swing, bar));
        reversals += swing->m_reversed;
        float low = 0.0f, high = 0.0f;
        for (int i = 0; i < 200; i++) {
            Frame();
            low = std::fmin(low, swing->m_angle);
            high = std::fmax(high, swing->m_angle);
        }
        EXPECT_GT(low, -6.2831853f);
        EXPECT_LT(high, 6.2831853f);
        EXPECT_GT(swing->m_reversed ? -low : high, 6.0f) << "swung close to a whole turn";
        Force(gulpo->m_pBreatheState);
    }
    EXPECT_EQ(reversals, 1) << "one facing spins the other way";
}

// The bar lies along x: across it is the z axis. The stick straight along z jumps across toward it; within 60
// degrees of the bar (|d| <= 0.5), or with the stick below 0.3, straight up keeping the heading.
TEST_F(PoleSwing, JumpsStraightOrAcrossByTheStick)
{
    CPropPole* bar = Bar(600.0f, false);
    const struct {
        float degreesFromAcross;   // the stick's angle from the +z axis
        float magnitude;
        float expectedZ;           // the jump direction's z (0: straight)
    } cases[] = {
        {0.0f, 1.0f, 1.0f},     {180.0f, 1.0f, -1.0f}, {59.0f, 1.0f, 1.0f}, {61.0f, 1.0f, 0.0f},
        {90.0f, 1.0f, 0.0f},    {0.0f, 0.2f, 0.0f},    {-119.0f, 1.0f, 0.0f}, {-121.0f, 1.0f, -1.0f},
    };
    for (const auto& c : cases) {
        At(200.0f, 300.0f);
        ASSERT_TRUE(gulpo->RequestState(swing, bar));
        const float headingBefore = gulpo->m_heading;
        const float a = c.degreesFromAcross * 3.1415927f / 180.0f;
        bmVectorSet(gulpo->m_stickDirection, std::sin(a), 0.0f, std::cos(a), 1.0f);
        controllers->m_controller.fSticks[FINPUTSTICK_0].strength = c.magnitude;
        Press(6);   // "Cross": jump
        Frame();
        ReleaseAll();
        EXPECT_EQ(Current(), jump) << c.degreesFromAcross;
        EXPECT_NEAR(jump->m_jumpDir[2], c.expectedZ, 1e-6f) << c.degreesFromAcross;
        EXPECT_NEAR(jump->m_jumpDir[0], 0.0f, 1e-6f) << c.degreesFromAcross;
        if (c.expectedZ == 0.0f)
            EXPECT_FLOAT_EQ(jump->m_jumpYaw, headingBefore) << c.degreesFromAcross;
        else
            EXPECT_NEAR(std::fabs(jump->m_jumpYaw), c.expectedZ > 0.0f ? 3.1415927f : 0.0f, 1e-5f) << c.degreesFromAcross;
        Force(gulpo->m_pBreatheState);
    }
    controllers->m_controller.fSticks[FINPUTSTICK_0].strength = 0.0f;
}

TEST_F(PoleSwing, LeavingPutsTheHeroExactlyOnTheBarFacingAgainstTheSwing)
{
    CPropPole* bar = Bar(600.0f, false);
    At(250.0f, 320.0f);
    ASSERT_TRUE(gulpo->RequestState(swing, bar));
    for (int i = 0; i < 7; i++)
        Frame();
    EXPECT_TRUE(body->flags & 0x100);
    Force(gulpo->m_pBreatheState);
    float axis[4];
    Axis(axis);
    CFTransform* placement = gulpo->fNextTransform ? gulpo->fNextTransform : gulpo->fTransform;
    for (int i = 0; i < 3; i++)
        EXPECT_NEAR(placement->fPosition[i], bar->fTransform->fPosition[i] + axis[i] * swing->m_grabOffset * 100.0f,
                    1e-3f) << i;
    float facing[4];
    bmQuatToDirection(facing, placement->fOrientation, nullptr);
    const float up[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    float against[4];
    bmVectorCross(against, axis, up);
    EXPECT_NEAR(bmVectorDot(facing, against), -1.0f, 1e-4f);
    EXPECT_FALSE(body->flags & 0x100);
}

TEST_F(PoleSwing, TheDropRefusesEverythingForTwentySixtieths)
{
    CPropPole* bar = Bar(600.0f, false);
    At(200.0f, 300.0f);
    ASSERT_TRUE(gulpo->RequestState(swing, bar));
    Press(5);   // "Circle": drop
    Frame();
    ReleaseAll();
    ASSERT_EQ(Current(), drop);
    EXPECT_FLOAT_EQ(body->velocity[1], -200.0f);
    for (int i = 1; i <= 20; i++) {
        EXPECT_FALSE(gulpo->RequestState(gulpo->m_pBreatheState)) << i;
        Frame();
    }
    EXPECT_EQ(Current(), drop) << "20 sixtieths are not more than 20";
    Frame();
    EXPECT_EQ(Current(), gulpo->m_pFallingState);
}

// A fireman pole whose base stands at (40, 0, 300), the hero 500 above it and 40 off its axis.
struct FiremanPole : PoleSwing {
    void SetUp() override
    {
        PoleSwing::SetUp();
        slide = static_cast<CGulpoStatePoleSlide*>(gulpo->m_pStatePoleSlide);
        pole = Bar(1000.0f, false);
        pole->fTransform->SetPosition(40.0f, 0.0f, 300.0f);
        const float at[4] = {0.0f, 500.0f, 300.0f, 1.0f};
        bcBodySetPosition(body, at, BBODYPOSREF_ROTATION, 1, 1);
        gulpo->fTransform->SetPosition(at[0], at[1], at[2]);
    }
    CGulpoStatePoleSlide* slide = nullptr;
    CPropPole* pole = nullptr;
};

TEST_F(FiremanPole, TheSlideFallsFasterEachFrameHalfWayOntoTheAxis)
{
    ASSERT_TRUE(gulpo->RequestState(slide, pole));
    const float velocities[] = {5.0f, -5.0f, -15.0f, -25.0f};
    const float xs[] = {20.0f, 30.0f, 35.0f, 37.5f};
    for (int i = 0; i < 4; i++) {
        Frame();
        EXPECT_FLOAT_EQ(body->velocity[1], velocities[i]) << i;
        EXPECT_FLOAT_EQ(body->position[0], xs[i]) << i;
        EXPECT_FLOAT_EQ(body->position[2], 300.0f) << i;
    }
    EXPECT_FLOAT_EQ(t_fallSpeed, -35.0f);
    Force(gulpo->m_pBreatheState);
    ASSERT_TRUE(gulpo->RequestState(slide, pole));
    EXPECT_FLOAT_EQ(t_fallSpeed, 5.0f) << "reset on entry";
}

TEST_F(FiremanPole, ThePitchSinksByOneAFrameToThirtyPercent)
{
    slide->m_baseFrequency = 101;   // 30 percent: 30.3, truncated to 30
    ASSERT_TRUE(gulpo->RequestState(slide, pole));
    EXPECT_EQ(slide->m_frequency, 101);
    for (int i = 1; i <= 75; i++) {
        Frame();
        EXPECT_EQ(slide->m_frequency, std::max(101 - i, 30)) << i;
    }
}

TEST_F(FiremanPole, TheHeroLetsGoTwoHundredAboveTheBaseAndTheDropEndsOnTheGround)
{
    ASSERT_TRUE(gulpo->RequestState(slide, pole));
    const float low[4] = {40.0f, 200.0f, 300.0f, 1.0f};
    bcBodySetPosition(body, low, BBODYPOSREF_ROTATION, 1, 1);
    gulpo->fTransform->SetPosition(low[0], low[1], low[2]);
    Frame();
    EXPECT_EQ(Current(), slide) << "exactly 200 above: not yet";
    gulpo->fTransform->SetPosition(low[0], 199.0f, low[2]);
    Frame();
    ASSERT_EQ(Current(), gulpo->m_pStateFiremanPoleDrop);
    gulpo->m_standingTime = 10.0f;   // the launch animation has not ended, but he is down
    Frame();
    EXPECT_EQ(Current(), gulpo->m_pFallingState);
}

}   // namespace
