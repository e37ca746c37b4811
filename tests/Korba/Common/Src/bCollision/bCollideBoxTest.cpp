// Boxes against planes, spheres and boxes: the support corner and every
// corner behind a plane, a box swept onto a plane (and its oriented form's
// report at time 0), axis-aligned boxes overlapping in a box, the
// separating-axis test's ties, contact corners and edge separation, the frame
// change of two oriented boxes and the sphere mirrors.
#include "bNarrowReference.h"
#include "bNarrowSolids.h"

namespace {

using namespace narrow;

TEST(Boxes, ProjectionOntoADirectionOfAnyLength)
{
    const _TBCollisionAABox box = AABox({0, 0, 0}, {2, 4, 6});
    float lo, hi;
    const TBVector diagonal = {1, 1, 0, 0}, doubled = {2, 0, 0, 0}, down = {0, 0, -1, 0};
    bProjectAABoxOntoVector(&lo, &hi, &box, diagonal);
    EXPECT_FLOAT_EQ(lo, 0);
    EXPECT_FLOAT_EQ(hi, 6);
    bProjectAABoxOntoVector(&lo, &hi, &box, doubled);
    EXPECT_FLOAT_EQ(lo, 0);
    EXPECT_FLOAT_EQ(hi, 4);
    bProjectAABoxOntoVector(&lo, &hi, &box, down);
    EXPECT_FLOAT_EQ(lo, -6);
    EXPECT_FLOAT_EQ(hi, 0);
}

TEST(Boxes, AxisAlignedBoxAgainstAPlane)
{
    const _TBCollisionAABox box = AABox({0, 0, 0}, {1, 1, 1});
    const _TBCollisionPlane floor = Plane({0, 1, 0}, 0);
    // Flat on the plane: the support corner (the maximum where the normal
    // has no part), depth 0.
    Result r = Call(bcCollideAABoxPlane, box, floor, nullptr, kAll);
    ASSERT_EQ(r.count, 1);
    ExpectFloats(r[0].point, {1, 0, 1, 1});
    ExpectFloats(r[0].normal, {0, 1, 0, 1});
    EXPECT_EQ(r[0].depth, 0.0f);
    ExpectFloats(r[0].position, {0, 0, 0, 1});
    // Every corner on or behind it, in corner order, as many as there is room for.
    r = Call(bcCollideAABoxPlane, box, floor, nullptr, kAll | BCOLLREQ_ALLCONTACTS, 8);
    ASSERT_EQ(r.count, 4);
    const std::array<float, 3> corners[] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        ExpectFloats(r[i].point, {corners[i][0], corners[i][1], corners[i][2], 1});
        EXPECT_EQ(r[i].depth, 0.0f);
    }
    r = Call(bcCollideAABoxPlane, box, floor, nullptr, kAll | BCOLLREQ_ALLCONTACTS, 2);
    ASSERT_EQ(r.count, 2);
    ExpectFloats(r[1].point, {1, 0, 0, 1});
    // A tilted plane cutting one corner off: depth of that corner.
    const float s = 1 / std::sqrt(3.0f);
    r = Call(bcCollideAABoxPlane, box, Plane({-s, -s, -s}, -2.5f * s), nullptr, kAll | BCOLLREQ_ALLCONTACTS, 8);
    ASSERT_EQ(r.count, 1);
    ExpectFloats(r[0].point, {1, 1, 1, 1});
    EXPECT_NEAR(r[0].depth, 0.5f * s, 1e-6f);
}

TEST(Boxes, BoxSweptOntoAPlane)
{
    const _TBCollisionAABox box = AABox({0, 2, 0}, {1, 3, 1});
    const _TBCollisionPlane floor = Plane({0, 1, 0}, 0);
    // 2 above the plane, moving 4 down: half way.
    const float down[4] = {0, -4, 0, 1};
    Result r = Call(bcCollideAABoxPlane, box, floor, down, kAll);
    ASSERT_EQ(r.count, 1);
    EXPECT_FLOAT_EQ(r[0].time, 0.5f);
    ExpectFloats(r[0].point, {1, 0, 1, 1});
    ExpectFloats(r[0].position, {0, 0, 0, 1});
    EXPECT_EQ(r[0].startedInside, 0u);
    // Too short, sideways or away: nothing.
    for (const auto& m : {std::array<float, 4>{0, -1, 0, 1}, {3, 0, 0, 1}, {0, 4, 0, 1}})
        EXPECT_EQ(Call(bcCollideAABoxPlane, box, floor, m.data(), kAll).count, 0);
    // A second motion input alone sweeps nothing.
    EXPECT_EQ(Call(bcCollideAABoxPlane, box, floor, nullptr, kAll, 4, nullptr, down).count, 0);
    // The oriented form reports the same hit at time 0 and started inside; its
    // point and position are where the contact was met.
    const _TBCollisionBox turned = {{0.5f, 2.5f, 0.5f, 1}, {0, 0, 0, 1}, {0.5f, 0.5f, 0.5f, 0}};
    r = Call(bcCollideBoxPlane, turned, floor, down, kAll);
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r[0].time, 0.0f);
    EXPECT_EQ(r[0].startedInside, 1u);
    ExpectFloats(r[0].point, {1, 0, 1, 1}, 1e-6f);
    ExpectFloats(r[0].position, {0.5f, 0.5f, 0.5f, 1}, 1e-6f);
    // Turned a quarter about y the box is the same: the support corner moves.
    _TBCollisionBox quarter = turned;
    bmQuatYRotation(quarter.orientation, 1.5707964f);
    r = Call(bcCollideBoxPlane, quarter, Plane({0, 1, 0}, 2.2f), nullptr, kAll | BCOLLREQ_ALLCONTACTS, 8);
    ASSERT_EQ(r.count, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(r[i].point[1], 2, 1e-6f);
        EXPECT_NEAR(r[i].depth, 0.2f, 1e-6f);
        ExpectFloats(r[i].normal, {0, 1, 0, 1}, 1e-6f);
    }
}

TEST(Boxes, AxisAlignedBoxesOverlapInABox)
{
    const _TBCollisionAABox unit = AABox({0, 0, 0}, {1, 1, 1});
    const struct {
        const char* name;
        _TBCollisionAABox other;
        int count;
        std::array<float, 3> normal, point;
        float depth;
    } cases[] = {
        {"sharing a face", AABox({1, 0, 0}, {2, 1, 1}), 1, {-1, 0, 0}, {1, 0.5f, 0.5f}, 0},
        {"inside a larger one", AABox({-1, -1, -1}, {2, 2, 2}), 1, {0, 0, 0}, {0.5f, 0.5f, 0.5f}, 1},
        {"over the top corner", AABox({0.75f, 0.5f, 0.5f}, {2, 2, 2}), 1, {-1, -1, -1}, {0.875f, 0.75f, 0.75f},
         0.25f},
        {"from below, reaching past", AABox({0, -1, -0.5f}, {1, 0.25f, 2}), 1, {0, 1, 0}, {0.5f, 0.125f, 0.5f},
         0.25f},
        {"apart", AABox({1.01f, 0, 0}, {2, 1, 1}), 0, {}, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = Call(bcCollideAABoxAABox, unit, c.other, nullptr, kAll);
        ASSERT_EQ(r.count, c.count);
        if (!c.count)
            continue;
        ExpectFloats(r[0].normal, {c.normal[0], c.normal[1], c.normal[2], 1});
        ExpectFloats(r[0].point, {c.point[0], c.point[1], c.point[2], 0});
        EXPECT_FLOAT_EQ(r[0].depth, c.depth);
        ExpectFloats(r[0].position, {0, 0, 0, 1});
    }
    // A motion only marks the overlap.
    const float motion[4] = {5, 0, 0, 1};
    const _TBCollisionAABox other = cases[0].other;
    Result r = Call(bcCollideAABoxAABox, unit, other, motion, kAll);
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r[0].startedInside, 1u);
    EXPECT_EQ(r[0].time, 0.0f);
}

TEST(Boxes, SeparatingAxesEarlierAxisWinsTiesAndTheDeepestCornerIsTheContact)
{
    const _TBCollisionAABox unit = AABox({0, 0, 0}, {1, 1, 1});
    // Overlapping 0.1 on x and on y: x, the earlier, gives the normal; the
    // contact is the oriented box's deepest x, 0.9, at the middle of the
    // spans the boxes share on y (0.9 to 1) and z (0 to 1), along which
    // its face lies flat.
    const _TBCollisionBox beside = {{1.4f, 1.4f, 0.5f, 1}, {0, 0, 0, 1}, {0.5f, 0.5f, 0.5f, 0}};
    Result r = Call(bcCollideAABoxBox, unit, beside, nullptr, kAll);
    ASSERT_EQ(r.count, 1);
    ExpectFloats(r[0].normal, {-1, 0, 0, 1});
    EXPECT_NEAR(r[0].depth, 0.1f, 1e-6f);
    ExpectFloats(r[0].point, {0.9f, 0.95f, 0.5f, 0}, 1e-6f);
    // The oriented box's own axis: turned 45 degrees about z, its face 0.1
    // into the edge x = y = 1; the contact is that edge of the axis-aligned
    // box, deepest in the other, at the middle of the z span they share.
    const float c = 1 + 0.4f * 0.70710678f;
    _TBCollisionBox turned = {{c, c, 0.5f, 1}, {}, {0.5f, 0.5f, 0.5f, 0}};
    bmQuatZRotation(turned.orientation, 0.7853982f);
    r = Call(bcCollideAABoxBox, unit, turned, nullptr, kAll);
    ASSERT_EQ(r.count, 1);
    ExpectFloats(r[0].normal, {-0.70710678f, -0.70710678f, 0, 1}, 1e-6f);
    EXPECT_NEAR(r[0].depth, 0.1f, 1e-5f);
    ExpectFloats(r[0].point, {1, 1, 0.5f, 0});
}

TEST(Boxes, ABoxFlatOnAWideSlabTouchesAtTheMiddleOfItsFace)
{
    // A unit cube 0.05 into a slab ten wide, either way round: the contact
    // is the middle of the cube's bottom face, not a corner of the slab or
    // of the cube, so a resting box is pushed up through its centre.
    const _TBCollisionAABox slab = AABox({-5, -1, -5}, {5, 0, 5});
    const _TBCollisionBox cube = {{0.2f, 0.45f, -0.3f, 1}, {0, 0, 0, 1}, {0.5f, 0.5f, 0.5f, 0}};
    Result r = Call(bcCollideAABoxBox, slab, cube, nullptr, kAll);
    ASSERT_EQ(r.count, 1);
    ExpectFloats(r[0].normal, {0, -1, 0, 1});
    EXPECT_NEAR(r[0].depth, 0.05f, 1e-6f);
    ExpectFloats(r[0].point, {0.2f, -0.05f, -0.3f, 0}, 1e-6f);
    const _TBCollisionAABox small = AABox({-0.5f, -0.05f, -0.5f}, {0.5f, 0.95f, 0.5f});
    const _TBCollisionBox wide = {{-0.2f, -0.5f, 0.3f, 1}, {0, 0, 0, 1}, {5, 0.5f, 5, 0}};
    r = Call(bcCollideAABoxBox, small, wide, nullptr, kAll);
    ASSERT_EQ(r.count, 1);
    ExpectFloats(r[0].normal, {0, 1, 0, 1});
    ExpectFloats(r[0].point, {0, 0, 0, 0}, 1e-6f);
}

TEST(Boxes, AnEdgeAxisAloneCanSeparate)
{
    // Seeded boxes whose six face axes all overlap: the test answers as the
    // sampled solids do, and some are kept apart only by an edge axis.
    SolidMaker maker(31);
    int edgeSeparated = 0;
    for (int trial = 0; trial < 4000 && edgeSeparated < 5; ++trial) {
        const Solid a = maker.Make(BBODYTYPE_AABOX), b = maker.Make(BBODYTYPE_BOX);
        TBMatrix axes;
        bmQuatToMatrix(axes, b.record.box.orientation);
        bool facesOverlap = true;
        for (int i = 0; i < 6; ++i) {
            TBVector k = {0, 0, 0, 0};
            if (i < 3)
                k[i] = 1;
            else
                bmVectorCopy(k, axes[i - 3]);
            float alo, ahi;
            bProjectAABoxOntoVector(&alo, &ahi, &a.record.aaBox, k);
            float r = 0;
            for (int j = 0; j < 3; ++j)
                r += b.record.box.halfExtents[j] * std::fabs(bmVectorDot(k, axes[j]));
            const float at = bmVectorDot(k, b.record.box.centre);
            facesOverlap = facesOverlap && !(at + r < alo || ahi < at - r);
        }
        if (!facesOverlap)
            continue;
        const Result r = Call(bcCollideAABoxBox, a.record.aaBox, b.record.box, nullptr, kAll);
        if (r.count == 0) {
            EXPECT_NE(SampleOverlap(a, b, 0.01f), Sampled::Overlap) << trial;
            ++edgeSeparated;
        }
    }
    EXPECT_EQ(edgeSeparated, 5);
}

TEST(Boxes, TwoOrientedBoxesInTheFirstsFrame)
{
    // Side by side, overlapping 0.5 along x; then both turned the same way.
    _TBCollisionBox a = {{0, 0, 0, 1}, {0, 0, 0, 1}, {1, 1, 1, 0}}, b = {{1.5f, 0, 0, 1}, {0, 0, 0, 1}, {1, 1, 1, 0}};
    Result r = Call(bcCollideBoxBox, a, b, nullptr, kAll);
    ASSERT_EQ(r.count, 1);
    ExpectFloats(r[0].normal, {-1, 0, 0, 1}, 1e-6f);
    EXPECT_NEAR(r[0].depth, 0.5f, 1e-6f);
    ExpectFloats(r[0].point, {0.5f, 0, 0, 1}, 1e-6f);
    ExpectFloats(r[0].position, {0, 0, 0, 1});
    TBQuaternion q;
    bmEulerToQuatXYZ(q, 0.3f, -0.7f, 1.1f);
    TBMatrix m;
    bmQuatToMatrix(m, q);
    bmQuatCopy(a.orientation, q);
    bmQuatCopy(b.orientation, q);
    bmMatMultiply33Vector2(b.centre, m, b.centre);
    const float reference[4] = {4, 5, 6, 1};
    const float motion2[4] = {0, 0, 0, 1};
    r = Call(bcCollideBoxBox, a, b, nullptr, kAll, 4, reference, motion2);
    ASSERT_EQ(r.count, 1);
    TBVector normal = {-1, 0, 0, 1}, point = {0.5f, 0, 0, 1};
    bmMatMultiply33Vector(m, normal);
    bmMatMultiply33Vector(m, point);
    ExpectFloats(r[0].normal, {normal[0], normal[1], normal[2], 1}, 1e-5f);
    ExpectFloats(r[0].point, {point[0], point[1], point[2], 1}, 1e-5f);
    EXPECT_NEAR(r[0].depth, 0.5f, 1e-5f);
    ExpectFloats(r[0].position, {4, 5, 6, 1});
    EXPECT_EQ(r[0].startedInside, 1u);
    // The box-aabox mirror turns the separating-axis test round.
    const _TBCollisionAABox aligned = AABox({-1, -1, -1}, {1, 1, 1});
    const Result forward = Call(bcCollideAABoxBox, aligned, b, nullptr, kAll);
    const Result back = Call(bcCollideBoxAABox, b, aligned, nullptr, kAll);
    ASSERT_EQ(forward.count, 1);
    ASSERT_EQ(back.count, 1);
    ExpectFloats(back[0].normal, {-forward[0].normal[0], -forward[0].normal[1], -forward[0].normal[2], 1});
    EXPECT_EQ(back[0].depth, forward[0].depth);
    ExpectFloats(back[0].position, {b.centre[0], b.centre[1], b.centre[2], 1});
}

TEST(Boxes, SphereMirrorsAndTinySpheresAsPoints)
{
    const _TBCollisionAABox box = AABox({0, 0, 0}, {1, 1, 1});
    // The sphere's record turned back: normal negated, point and position
    // carried along the motion to the time of contact.
    const _TBCollisionSphere sphere = Sphere({0.5f, 3, 0.5f}, 0.5f);
    const float up[4] = {0, 4, 0, 1};
    const Result forward = Call(bcCollideSphereAABox, sphere, box, std::array<float, 4>{0, -4, 0, 1}.data(), kAll);
    Result r = Call(bcCollideAABoxSphere, box, sphere, up, kAll);
    ASSERT_EQ(r.count, 1);
    EXPECT_FLOAT_EQ(r[0].time, 0.375f);
    ExpectFloats(r[0].normal, {0, -1, 0, 1});
    ExpectFloats(r[0].point, {forward[0].point[0], forward[0].point[1] + 1.5f, forward[0].point[2], 1}, 1e-6f);
    ExpectFloats(r[0].position, {0, 1.5f, 0, 1}, 1e-6f);
    // Radius below bcMinimumSize: the point test, which misses a centre
    // 5e-7 outside the box that a sphere of radius 2e-5 reaches.
    const _TBCollisionSphere tiny = Sphere({1.0000005f, 0.5f, 0.5f}, 5e-6f), small = Sphere({1.0000005f, 0.5f, 0.5f}, 2e-5f);
    EXPECT_EQ(Call(bcCollideAABoxSphere, box, tiny, nullptr, kAll).count, 0);
    EXPECT_EQ(Call(bcCollideAABoxSphere, box, small, nullptr, kAll).count, 1);
    const _TBCollisionBox turned = {{0.5f, 0.5f, 0.5f, 1}, {0, 0, 0, 1}, {0.5f, 0.5f, 0.5f, 0}};
    EXPECT_EQ(Call(bcCollideBoxSphere, turned, tiny, nullptr, kAll).count, 0);
    EXPECT_EQ(Call(bcCollideBoxSphere, turned, small, nullptr, kAll).count, 1);
}

}   // namespace
