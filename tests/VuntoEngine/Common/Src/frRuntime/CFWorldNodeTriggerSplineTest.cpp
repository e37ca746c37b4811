// Trigger volumes and splines read from their records: which points are
// inside each shape (in the node's local space), the plane's distances and
// collision plane, and where a spline puts a value in each mode and at each
// end, with its roll, by exact and table weights.
#include <cmath>

#include "bCollision/bCollisionTypes.h"
#include "frRuntime/CFWorldNodeSpline.h"
#include "frRuntime/CFWorldNodeTrigger.h"
#include "frWorldTestEnv.h"

namespace {

WsNode Placed(float x, float y, float z, float scale = 1.0f)
{
    WsNode node;
    WsPlacement placement;
    placement.position[0] = x;
    placement.position[1] = y;
    placement.position[2] = z;
    for (float& axis : placement.scale)
        axis = scale;
    node.transform = placement;
    return node;
}

class Shapes : public WorldNodeTest {
protected:
    template <class Kind, class Record>
    Kind* Load(EFWorldNodeType type, EFWorldNodeSubType subType, const Record& record,
               void (*write)(WsTokens*, const Record&))
    {
        auto* node = dynamic_cast<Kind*>(Make(type, "shape" + std::to_string(made++), nullptr, subType));
        EXPECT_NE(node, nullptr);
        WsTokens tokens;
        write(&tokens, record);
        Read(node, tokens, WsForm::Binary);
        EXPECT_FALSE(world->fParser.fFailed) << log;
        return node;
    }

    int made = 0;
};

struct PointCase {
    float point[3];
    int inside;
};

template <class Shape>
void ExpectInside(Shape* shape, const std::vector<PointCase>& cases)
{
    for (const PointCase& c : cases) {
        float point[3] = {c.point[0], c.point[1], c.point[2]};
        EXPECT_EQ(shape->ContainsPoint(point), c.inside) << point[0] << " " << point[1] << " " << point[2];
    }
}

// Surfaces are outside; a node scaled by 2 doubles its shape.
TEST_F(Shapes, BoxesSpheresAndBeamsHoldPointsStrictlyInside)
{
    WsTriggerBox box;
    box.node = Placed(10.0f, 0.0f, 0.0f, 2.0f);
    ExpectInside(Load<CFWorldNodeTriggerBox>(FWORLDNODETYPE_TRIGGER, FWORLDNODESUBTYPE_TRIGGERBOX, box, wsTriggerBox),
                 {{{10.0f, 0.0f, 0.0f}, 1},
                  {{11.9f, 1.9f, -1.9f}, 1},
                  {{12.0f, 0.0f, 0.0f}, 0},
                  {{10.0f, -2.0f, 0.0f}, 0},
                  {{12.1f, 0.0f, 0.0f}, 0}});
    WsTriggerSphere sphere;
    sphere.node = Placed(0.0f, 5.0f, 0.0f, 2.0f);
    ExpectInside(Load<CFWorldNodeTriggerSphere>(FWORLDNODETYPE_TRIGGER, FWORLDNODESUBTYPE_TRIGGERSPHERE, sphere,
                                                wsTriggerSphere),
                 {{{0.0f, 6.9f, 0.0f}, 1}, {{0.0f, 7.0f, 0.0f}, 0}, {{0.0f, 3.0f, 0.0f}, 0}, {{1.0f, 4.0f, 1.0f}, 1}});
    WsTriggerBeam beam;
    beam.node = Placed(0.0f, 0.0f, 0.0f);
    beam.end[2] = 4.0f;
    beam.radius = 1.0f;
    ExpectInside(Load<CFWorldNodeTriggerBeam>(FWORLDNODETYPE_TRIGGER, FWORLDNODESUBTYPE_TRIGGERBEAM, beam,
                                              wsTriggerBeam),
                 {{{0.99f, 0.0f, 2.0f}, 1},
                  {{1.0f, 0.0f, 2.0f}, 0},
                  {{0.0f, 0.0f, 4.9f}, 1},   // the rounded end
                  {{0.0f, 0.0f, 5.0f}, 0},
                  {{0.0f, 0.0f, -0.5f}, 1},
                  {{0.8f, 0.0f, 4.7f}, 0}});
}

TEST_F(Shapes, PlanesMeasureAlongTheirNormal)
{
    const struct {
        int32_t axis;
        float distance;   // of the point (5, 7, 1) from the plane through (0, 3, 0)
        float normal[3];
        float planeDistance;
    } cases[] = {
        {FTRIGGERPLANE_XZ, 4.0f, {0.0f, 1.0f, 0.0f}, 3.0f},
        {FTRIGGERPLANE_XY, 1.0f, {0.0f, 0.0f, 1.0f}, 0.0f},
        {FTRIGGERPLANE_ZY, 5.0f, {1.0f, 0.0f, 0.0f}, 0.0f},
        {7, 0.0f, {0.0f, 0.0f, 0.0f}, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.axis);
        WsTriggerPlane record;
        record.node = Placed(0.0f, 3.0f, 0.0f);
        record.axis = c.axis;
        auto* plane = Load<CFWorldNodeTriggerPlane>(FWORLDNODETYPE_TRIGGER, FWORLDNODESUBTYPE_TRIGGERPLANE, record,
                                                    wsTriggerPlane);
        float point[3] = {5.0f, 7.0f, 1.0f};
        EXPECT_FLOAT_EQ(plane->TestPoint(point, nullptr), c.distance);
        _TBCollisionPlane collision;
        EXPECT_EQ(plane->GetCollisionPlane(&collision), 1);
        for (int axis = 0; axis < 3; axis++)
            EXPECT_FLOAT_EQ(collision.normal[axis], c.normal[axis]);
        EXPECT_FLOAT_EQ(collision.distance, c.planeDistance);
    }
}

TEST_F(Shapes, APlaneTurnsWithItsNode)
{
    WsTriggerPlane record;
    record.node = Placed(2.0f, 0.0f, 0.0f);
    const float half = std::sqrt(0.5f);
    // A quarter turn about z carries the +Y normal onto the x axis.
    record.node.transform->orientation[2] = half;
    record.node.transform->orientation[3] = half;
    auto* plane =
        Load<CFWorldNodeTriggerPlane>(FWORLDNODETYPE_TRIGGER, FWORLDNODESUBTYPE_TRIGGERPLANE, record, wsTriggerPlane);
    _TBCollisionPlane collision;
    plane->GetCollisionPlane(&collision);
    EXPECT_NEAR(std::fabs(collision.normal[0]), 1.0f, 1e-6f);
    EXPECT_NEAR(collision.normal[1], 0.0f, 1e-6f);
    EXPECT_NEAR(collision.distance, 2.0f * collision.normal[0], 1e-6f);
    // The distance a point tests at is the one the collision plane gives.
    float point[3] = {-1.0f, 9.0f, 0.0f};
    EXPECT_NEAR(plane->TestPoint(point, nullptr), point[0] * collision.normal[0] - collision.distance, 1e-5f);
    EXPECT_NEAR(std::fabs(plane->TestPoint(point, nullptr)), 3.0f, 1e-5f);
    // A matrix given is used instead of the node's.
    float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    EXPECT_FLOAT_EQ(plane->TestPoint(point, identity), 9.0f);
}

// Knots (0,0,0), (10,0,0), (10,10,0); segment 0 runs along x at speed 1
// (10 of the walk), segment 1 along y at speed 2 (5 of the walk): 15 in all.
WsSpline LShape()
{
    WsSpline spline;
    spline.knots.resize(3);
    spline.knots[1].position[0] = 10.0f;
    spline.knots[2].position[0] = 10.0f;
    spline.knots[2].position[1] = 10.0f;
    WsSegment along;
    along.start = 0;
    along.end = 1;
    along.controlA[0] = 10.0f;
    along.length = 10.0f;
    WsSegment up;
    up.start = 1;
    up.end = 2;
    up.controlA[1] = 10.0f;
    up.length = 10.0f;
    up.speed = 2.0f;
    up.roll = 90.0f;
    spline.segments = {along, up};
    return spline;
}

TEST_F(Shapes, SplinesPlaceValuesInEveryModeAndAtEveryEnd)
{
    auto* spline = Load<CFWorldNodeSpline>(FWORLDNODETYPE_SPLINE, FWORLDNODESUBTYPE_DEFAULT, LShape(), wsSpline);
    EXPECT_FLOAT_EQ(spline->totalLength, 15.0f);
    const struct {
        float value;
        EPSEEvalSplinePosition mode;
        EPSEEvalSplineLoopMode loop;
        int segment;
        float fraction;
        float x, y;
    } cases[] = {
        // Segment numbers (value / 1000).
        {2000.0f, EPSE_SPLINE_SEGMENT, EPSE_SPLINE_CLAMP, 1, 1.0f, 10.0f, 10.0f},
        {-1000.0f, EPSE_SPLINE_SEGMENT, EPSE_SPLINE_CLAMP, 0, 0.0f, 0.0f, 0.0f},
        {-500.0f, EPSE_SPLINE_SEGMENT, EPSE_SPLINE_CLAMP, 0, 0.0f, 0.0f, 0.0f},
        {1250.0f, EPSE_SPLINE_SEGMENT, EPSE_SPLINE_WRAP, 1, 0.25f, 10.0f, 2.5f},
        // Negative values wrap and bounce whole, fraction included: -1.5 of 2
        // segments wraps to 0.5; -2.5 to 1.5; -1.5 of 4 (there and back) to
        // 2.5, which bounces to 1.5; -5.25 to 2.75, bouncing to 1.25.
        {-1500.0f, EPSE_SPLINE_SEGMENT, EPSE_SPLINE_WRAP, 0, 0.5f, 5.0f, 0.0f},
        {-2500.0f, EPSE_SPLINE_SEGMENT, EPSE_SPLINE_WRAP, 1, 0.5f, 10.0f, 5.0f},
        {2500.0f, EPSE_SPLINE_SEGMENT, EPSE_SPLINE_PINGPONG, 1, 0.5f, 10.0f, 5.0f},
        {-1500.0f, EPSE_SPLINE_SEGMENT, EPSE_SPLINE_PINGPONG, 1, 0.5f, 10.0f, 5.0f},
        {-5250.0f, EPSE_SPLINE_SEGMENT, EPSE_SPLINE_PINGPONG, 1, 0.25f, 10.0f, 2.5f},
        // Just below 0 wraps, after rounding, onto the very end.
        {-0.00001f, EPSE_SPLINE_SEGMENT, EPSE_SPLINE_WRAP, 1, 1.0f, 10.0f, 10.0f},
        {7500.0f, EPSE_SPLINE_SEGMENT, EPSE_SPLINE_UNCHANGED, 1, 0.5f, 10.0f, 5.0f},
        {-2500.0f, EPSE_SPLINE_SEGMENT, EPSE_SPLINE_UNCHANGED, 0, -0.5f, -5.0f, 0.0f},
        // Distances along the walk.
        {22.5f, EPSE_SPLINE_DISTANCE, EPSE_SPLINE_PINGPONG, 0, 0.75f, 7.5f, 0.0f},
        {12.5f, EPSE_SPLINE_DISTANCE, EPSE_SPLINE_CLAMP, 1, 0.5f, 10.0f, 5.0f},
        {-3.0f, EPSE_SPLINE_DISTANCE, EPSE_SPLINE_CLAMP, 0, 0.0f, 0.0f, 0.0f},
        {17.5f, EPSE_SPLINE_DISTANCE, EPSE_SPLINE_WRAP, 0, 0.25f, 2.5f, 0.0f},
        // -2.5 of a walk of 15 wraps to 12.5, 2.5 into segment 1's 5 (10 long
        // at speed 2); there and back (30) it is 27.5, which bounces to 2.5.
        {-2.5f, EPSE_SPLINE_DISTANCE, EPSE_SPLINE_WRAP, 1, 0.5f, 10.0f, 5.0f},
        {-2.5f, EPSE_SPLINE_DISTANCE, EPSE_SPLINE_PINGPONG, 0, 0.25f, 2.5f, 0.0f},
        {20.0f, EPSE_SPLINE_DISTANCE, EPSE_SPLINE_UNCHANGED, 1, 1.0f, 10.0f, 10.0f},
        {-2.0f, EPSE_SPLINE_DISTANCE, EPSE_SPLINE_UNCHANGED, 0, -0.2f, -2.0f, 0.0f},
        {10.0f, EPSE_SPLINE_DISTANCE, EPSE_SPLINE_CLAMP, 1, 0.0f, 10.0f, 0.0f},
        // Thousandths of the walk.
        {500.0f, EPSE_SPLINE_FRACTION, EPSE_SPLINE_CLAMP, 0, 0.75f, 7.5f, 0.0f},
        {1000.0f, EPSE_SPLINE_FRACTION, EPSE_SPLINE_CLAMP, 1, 1.0f, 10.0f, 10.0f},
        // -0.25 of the walk is -3.75, wrapping to 11.25: 1.25 into segment 1.
        {-250.0f, EPSE_SPLINE_FRACTION, EPSE_SPLINE_WRAP, 1, 0.25f, 10.0f, 2.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " mode " << c.mode << " loop " << c.loop);
        float position[4] = {};
        float fraction = -9.0f;
        EXPECT_EQ(spline->EvalSpline(position, nullptr, c.value, c.mode, c.loop, 1, &fraction), c.segment);
        EXPECT_NEAR(fraction, c.fraction, 1e-5f);
        EXPECT_NEAR(position[0], c.x, 1e-4f);
        EXPECT_NEAR(position[1], c.y, 1e-4f);
        EXPECT_EQ(position[3], 1.0f);
    }
    float untouched[4] = {7.0f, 7.0f, 7.0f, 7.0f};
    EXPECT_EQ(spline->EvalSpline(untouched, nullptr, 1.0f, EPSEEvalSplinePosition(3), EPSE_SPLINE_CLAMP, 1, nullptr),
              -1);
    EXPECT_EQ(untouched[0], 7.0f);
}

TEST_F(Shapes, RollHoldsMidSegmentAndBlendsAtJunctions)
{
    auto* spline = Load<CFWorldNodeSpline>(FWORLDNODETYPE_SPLINE, FWORLDNODESUBTYPE_DEFAULT, LShape(), wsSpline);
    const float quarter = 3.1415927f / 2.0f;
    float position[4];
    float roll = -1.0f;
    const struct {
        float distance;
        float roll;
    } cases[] = {
        {5.0f, 0.0f},                 // the middle of segment 0
        {12.5f, quarter},             // the middle of segment 1
        {10.0f, quarter / 2.0f},      // the junction: the mean
        {0.0f, quarter / 2.0f},       // the first segment's neighbour before it is the last
        {15.0f, quarter / 2.0f},      // and the last segment's after it the first
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        spline->EvalSpline(position, &roll, c.distance, EPSE_SPLINE_DISTANCE, EPSE_SPLINE_CLAMP, 1, nullptr);
        EXPECT_NEAR(roll, c.roll, 1e-6f);
    }
    WsSpline single = LShape();
    single.segments.resize(1);
    single.segments[0].roll = 30.0f;
    auto* one = Load<CFWorldNodeSpline>(FWORLDNODETYPE_SPLINE, FWORLDNODESUBTYPE_DEFAULT, single, wsSpline);
    for (float distance : {0.0f, 2.5f, 10.0f}) {
        one->EvalSpline(position, &roll, distance, EPSE_SPLINE_DISTANCE, EPSE_SPLINE_CLAMP, 1, nullptr);
        EXPECT_NEAR(roll, 30.0f * 3.1415927f / 180.0f, 1e-6f);
    }
}

TEST_F(Shapes, BezierSegmentsByExactAndTableWeights)
{
    WsSpline record;
    record.knots.resize(2);
    record.knots[1].position[0] = 8.0f;
    WsSegment curve;
    curve.kind = 1;
    curve.controlA[1] = 8.0f;
    curve.controlB[0] = 8.0f;
    curve.controlB[1] = 8.0f;
    curve.length = 4.0f;
    record.segments = {curve};
    auto* spline = Load<CFWorldNodeSpline>(FWORLDNODETYPE_SPLINE, FWORLDNODESUBTYPE_DEFAULT, record, wsSpline);
    // At t 0.5 the weights are 1/8, 3/8, 3/8, 1/8: x = 3 + 1, y = 3 + 3.
    for (int exact : {1, 0}) {
        SCOPED_TRACE(exact);
        float position[4];
        EXPECT_EQ(spline->EvalSpline(position, nullptr, 2.0f, EPSE_SPLINE_DISTANCE, EPSE_SPLINE_CLAMP, exact, nullptr),
                  0);
        EXPECT_NEAR(position[0], 4.0f, 1e-5f);
        EXPECT_NEAR(position[1], 6.0f, 1e-5f);
    }
    // Before the start: the exact form extrapolates, the table holds the start.
    float exact[4], table[4];
    spline->EvalSpline(exact, nullptr, -2.0f, EPSE_SPLINE_DISTANCE, EPSE_SPLINE_UNCHANGED, 1, nullptr);
    spline->EvalSpline(table, nullptr, -2.0f, EPSE_SPLINE_DISTANCE, EPSE_SPLINE_UNCHANGED, 0, nullptr);
    // t = -0.5: weights 3.375, -3.375, 1.125, -0.125.
    EXPECT_NEAR(exact[0], 1.125f * 8.0f - 0.125f * 8.0f, 1e-4f);
    EXPECT_NEAR(exact[1], -3.375f * 8.0f + 1.125f * 8.0f, 1e-4f);
    EXPECT_EQ(table[0], 0.0f);
    EXPECT_EQ(table[1], 0.0f);
}

TEST_F(Shapes, ASplineCopyHasKnotsOfItsOwn)
{
    auto* spline = Load<CFWorldNodeSpline>(FWORLDNODETYPE_SPLINE, FWORLDNODESUBTYPE_DEFAULT, LShape(), wsSpline);
    auto* copy = static_cast<CFWorldNodeSpline*>(Make(FWORLDNODETYPE_SPLINE, "copy"));
    spline->fReplicateNodeData(copy);
    ASSERT_EQ(copy->segmentCount, 2);
    ASSERT_EQ(copy->knotCount, 3);
    EXPECT_NE(copy->knots, spline->knots);
    EXPECT_EQ(copy->segments[1].start, copy->knots + 1);
    EXPECT_EQ(copy->segments[1].end, copy->knots + 2);
    EXPECT_EQ(copy->totalLength, 15.0f);
    float position[4];
    copy->EvalSpline(position, nullptr, 12.5f, EPSE_SPLINE_DISTANCE, EPSE_SPLINE_CLAMP, 1, nullptr);
    EXPECT_NEAR(position[1], 5.0f, 1e-5f);
}

}   // namespace

namespace {

// A walk of no length has nothing to wrap or bounce along: every distance
// lands on a real point, never on the NaN of a remainder by 0.
TEST_F(Shapes, AWalkOfNoLengthStaysOnItsPoints)
{
    WsSpline record = LShape();
    for (WsSegment& segment : record.segments)
        segment.length = 0.0f;
    auto* spline = Load<CFWorldNodeSpline>(FWORLDNODETYPE_SPLINE, FWORLDNODESUBTYPE_DEFAULT, record, wsSpline);
    EXPECT_EQ(spline->totalLength, 0.0f);
    for (EPSEEvalSplineLoopMode loop : {EPSE_SPLINE_PINGPONG, EPSE_SPLINE_CLAMP, EPSE_SPLINE_WRAP, EPSE_SPLINE_UNCHANGED})
        for (float distance : {-3.0f, 0.0f, 7.0f}) {
            float position[4];
            float fraction;
            // Before the start with the ends held: the first point; else the last.
            const bool first = loop == EPSE_SPLINE_UNCHANGED && distance < 0.0f;
            EXPECT_EQ(spline->EvalSpline(position, nullptr, distance, EPSE_SPLINE_DISTANCE, loop, 1, &fraction),
                      first ? 0 : 1);
            EXPECT_EQ(fraction, first ? 0.0f : 1.0f);
            EXPECT_EQ(position[1], first ? 0.0f : 10.0f);
        }
}

}   // namespace

namespace {

// A segment length that is negative, not a number, infinite or beyond what
// a walk in float steps can cross is refused when the node is read, naming
// the segment; the longest one taken is read as it stands.
TEST_F(Shapes, ASegmentLengthNoWalkCanCrossIsRefused)
{
    const struct {
        float length;
        bool refused;
    } cases[] = {
        {-1.0f, true},
        {std::nanf(""), true},
        {INFINITY, true},
        {1e12f, true},
        {FSPLINE_MAX_SEGMENT_LENGTH * 2.0f, true},
        {FSPLINE_MAX_SEGMENT_LENGTH, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        WsSpline record = LShape();
        record.segments[1].length = c.length;
        auto* spline = dynamic_cast<CFWorldNodeSpline*>(
            Make(FWORLDNODETYPE_SPLINE, "long" + std::to_string(made++), nullptr, FWORLDNODESUBTYPE_DEFAULT));
        ASSERT_NE(spline, nullptr);
        WsTokens tokens;
        wsSpline(&tokens, record);
        log.clear();
        Read(spline, tokens, WsForm::Binary);
        EXPECT_EQ(world->fParser.fFailed, c.refused) << log;
        EXPECT_EQ(log.find("segment 1 has a length of") != std::string::npos, c.refused) << log;
        if (!c.refused) {
            EXPECT_FLOAT_EQ(spline->totalLength, 10.0f + FSPLINE_MAX_SEGMENT_LENGTH / 2.0f);
        }
        world->fParser.fFailed = false;
    }
}

}   // namespace
