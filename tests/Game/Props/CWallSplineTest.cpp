// The wall spline's per-segment orientations on small splines made in
// memory, with the quaternions worked out by hand: a crawler looking along
// -z upright is no turn at all; looking along +z it is half a turn about y;
// rolled by 90 degrees about -z it is a quarter turn about z.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "Game/Framework/GameTestEnv.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CWallSpline.h"
#include "bMaths/bMathsQuat.h"

namespace {

struct WallSegment {
    float from[3];
    float to[3];
    float roll;       // degrees
    bool hasClass;    // without a segment class the roll is 0
};

class WallSplines : public KernelTest {
protected:
    void TearDown() override
    {
        delete spline;
        KernelTest::TearDown();
    }

    // Each segment with knots of its own, through the first fix-up pass.
    void Make(const std::vector<WallSegment>& list)
    {
        spline = new ("File", 0, BALLOC_GAME) CWallSpline;
        const int n = int(list.size());
        spline->knots = static_cast<TFSplineKnot*>(
            bkHeapCalloc(unsigned(2 * n * sizeof(TFSplineKnot)), 0, "File", 0, BALLOC_GAME));
        spline->segments = static_cast<TFSplineSegment*>(
            bkHeapCalloc(unsigned(n * sizeof(TFSplineSegment)), 0, "File", 0, BALLOC_GAME));
        spline->knotCount = 2 * n;
        spline->segmentCount = n;
        for (int i = 0; i < n; i++) {
            TFSplineSegment& segment = spline->segments[i];
            segment.start = &spline->knots[2 * i];
            segment.end = &spline->knots[2 * i + 1];
            segment.kind = FSPLINESEGMENT_LINEAR;
            segment.speed = 1.0f;
            for (int axis = 0; axis < 3; axis++) {
                segment.start->position[axis] = list[i].from[axis];
                segment.end->position[axis] = list[i].to[axis];
                segment.controlA[axis] = list[i].to[axis] - list[i].from[axis];
            }
            if (list[i].hasClass) {
                auto* settings = static_cast<CECWallSplineSegment*>(EntityClassFactory_WallSplineSegment());
                settings->fRollAngle = list[i].roll;
                segment.entityClass = settings;
            }
        }
        spline->PostLoadFixup(nullptr, 0);
    }

    CWallSpline* spline = nullptr;
};

// q and -q are the same turn.
void ExpectSameTurn(const float* actual, std::array<float, 4> expected)
{
    float dot = 0.0f;
    for (int i = 0; i < 4; i++)
        dot += actual[i] * expected[i];
    const float sign = dot < 0.0f ? -1.0f : 1.0f;
    for (int i = 0; i < 4; i++)
        EXPECT_NEAR(sign * actual[i], expected[i], 1e-5f) << "component " << i;
}

constexpr float H = 0.70710678f;

TEST_F(WallSplines, OrientationsOfEachSegmentBothWaysWorkedByHand)
{
    Make({
        {{0, 0, 0}, {0, 0, -10}, 0.0f, true},      // upright along -z: none; back along +z: half a turn about y
        {{5, 2, 0}, {5, 2, -30}, 90.0f, true},     // rolled 90: a quarter turn about z; back: half a turn
                                                   // about the diagonal (1, 1, 0)
        {{0, 0, 0}, {0, 0, -10}, 90.0f, false},    // no segment class: no roll
        {{1, 1, 1}, {1, 1, 1}, 45.0f, true},       // a chord of no length: no turn, never a NaN
    });
    ASSERT_NE(spline->m_pForwardOrientations, nullptr);
    ASSERT_NE(spline->m_pBackwardOrientations, nullptr);
    const struct {
        std::array<float, 4> forward, backward;
    } expected[] = {
        {{0, 0, 0, 1}, {0, 1, 0, 0}},
        {{0, 0, H, H}, {H, H, 0, 0}},
        {{0, 0, 0, 1}, {0, 1, 0, 0}},
        {{0, 0, 0, 1}, {0, 0, 0, 1}},
    };
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        ExpectSameTurn(spline->m_pForwardOrientations[i], expected[i].forward);
        ExpectSameTurn(spline->m_pBackwardOrientations[i], expected[i].backward);
    }
}

// Mirror images: the crawler's up is the same seen from either end, and it
// looks the opposite way along the chord.
TEST_F(WallSplines, ForwardAndBackwardAreTheSameRollSeenFromEachEnd)
{
    Make({{{0, 0, 0}, {30, 10, -20}, 35.0f, true}});
    TBVector forwardUp = {0, 1, 0, 1}, backwardUp = {0, 1, 0, 1};
    TBVector forwardLook = {0, 0, -1, 1}, backwardLook = {0, 0, -1, 1};
    bmQuatRotateVector(spline->m_pForwardOrientations[0], forwardUp);
    bmQuatRotateVector(spline->m_pBackwardOrientations[0], backwardUp);
    bmQuatRotateVector(spline->m_pForwardOrientations[0], forwardLook);
    bmQuatRotateVector(spline->m_pBackwardOrientations[0], backwardLook);
    for (int axis = 0; axis < 3; axis++) {
        EXPECT_NEAR(forwardUp[axis], backwardUp[axis], 1e-5f) << axis;
        EXPECT_NEAR(forwardLook[axis], -backwardLook[axis], 1e-5f) << axis;
    }
}

}   // namespace
