// Input the tests take from their callers, at its worst: segments, radii,
// heights and triangles of no size, primitives on top of each other (centres
// on lines, parallel and collinear segments, coplanar triangles), motions of
// nothing or next to nothing, and NaN or infinite coordinates, with random
// request flags and capacities. Nothing crashes or writes past the capacity,
// and from finite input no record holds a NaN.
#include "bNarrowTestSupport.h"

namespace {

using namespace narrow;

// Shapes of input, from ordinary to broken.
enum class Shape { Ordinary, NoSize, OnTheOther, NonFinite };

// Draws primitives, motions and flags from one seeded stream, so a run repeats exactly. Adding,
// removing or reordering a draw changes all the input after it. The two primitives of a pair meet
// because both are placed about the same anchor.
class BadInput {
public:
    explicit BadInput(uint32_t seed) : random(seed) {}

    Shape PickShape()
    {
        // Rolls 0 to 2 are ordinary, 3 to 5 have no size, 6 to 8 lie on the anchor, and the rest,
        // about one in ten, are non-finite. Non-finite input is kept rare because its records are
        // not checked for NaN.
        const int roll = int(random.Uniform(0, 10));
        return roll < 3 ? Shape::Ordinary : roll < 6 ? Shape::NoSize : roll < 9 ? Shape::OnTheOther : Shape::NonFinite;
    }

    // A coordinate near the shared anchor, so that shapes meet often.
    void Near(float* p)
    {
        for (int k = 0; k < 3; ++k)
            p[k] = anchor[k] + Snap(random.Uniform(-1.5f, 1.5f));
        p[3] = 1;
    }

    // Coordinates often on a coarse grid, so that things line up exactly.
    float Snap(float x) { return random.Uniform(0, 1) < 0.5f ? std::round(x * 2) / 2 : x; }

    void Spoil(float* values, int count)
    {
        // The small amounts taken off the upper bounds keep the truncated index inside the array:
        // a count of 8 draws at most 7.99, which becomes 7.
        const float bad[] = {NAN, INFINITY, -INFINITY};
        values[int(random.Uniform(0, float(count) - 0.01f))] = bad[int(random.Uniform(0, 2.99f))];
    }

    _TBCollisionLine MakeLine(Shape shape)
    {
        _TBCollisionLine line;
        Near(line.start);
        Near(line.end);
        if (shape == Shape::NoSize)
            bmVectorCopy(line.end, line.start);
        if (shape == Shape::OnTheOther) {
            // Through the anchor, or along an axis through it.
            bmVectorCopy(line.start, anchor);
            line.start[int(random.Uniform(0, 2.99f))] += 1;
            // The end is the start mirrored in the anchor. With the anchor at (2, 0, 0) and the
            // first axis drawn, the start is (3, 0, 0) and the end (1, 0, 0), so the midpoint
            // falls exactly on the anchor.
            for (int k = 0; k < 3; ++k)
                line.end[k] = 2 * anchor[k] - line.start[k];
        }
        // Start and end are treated as eight floats in a row, so the bad value can land in either
        // end, or in a fourth component.
        if (shape == Shape::NonFinite)
            Spoil(&line.start[0], 8);
        return line;
    }

    _TBCollisionTriangle MakeTriangle(Shape shape)
    {
        _TBCollisionTriangle t;
        for (auto& v : t.vertex)
            Near(v);
        if (shape == Shape::NoSize) {
            // Collinear or repeated vertices; sometimes with a stale normal.
            const float f = random.Uniform(-1, 2);
            // The third vertex slides along the line of the first edge: f of 0.5 puts it at the
            // middle, below 0 before the first vertex, above 1 beyond the second. The area is zero
            // apart from rounding.
            for (int k = 0; k < 3; ++k)
                t.vertex[2][k] = t.vertex[0][k] + (t.vertex[1][k] - t.vertex[0][k]) * f;
            if (random.Uniform(0, 1) < 0.3f)
                bmVectorCopy(t.vertex[1], t.vertex[0]);
        }
        if (shape == Shape::OnTheOther)
            for (auto& v : t.vertex)
                v[1] = anchor[1];   // in the plane through the anchor
        // The normal is taken after the vertices have been reshaped and before any is spoiled. A
        // non-finite triangle can therefore carry a normal worked out from its former, finite
        // corners.
        bcCalculateTriangleNormal(&t);
        if (shape == Shape::NoSize && random.Uniform(0, 1) < 0.5f)
            bmVectorSet(t.normal, 0, 1, 0, 1);
        if (shape == Shape::NonFinite)
            Spoil(&t.vertex[0][0], 16);
        return t;
    }

    // Each call draws afresh, so the sides of a box, or a radius and a height, differ from one
    // another. Without size they are all exactly zero.
    float Size(Shape shape) { return shape == Shape::NoSize ? 0.0f : random.Uniform(0.1f, 2); }

    void Place(float* centre, Shape shape)
    {
        if (shape == Shape::OnTheOther)
            bmVectorCopy(centre, anchor);
        else
            Near(centre);
    }

    void Quaternion(float* q)
    {
        // Three in ten are the identity, so that oriented solids also meet others with their axes
        // exactly parallel.
        if (random.Uniform(0, 1) < 0.3f)
            bmVectorSet(q, 0, 0, 0, 1);
        else
            random.Quaternion(q);
    }

    // Storage for one primitive of a kind and the kind's record.
    struct Primitive {
        EBBodyType kind;
        // All members start at the same address, so a pointer to point serves as the pointer to
        // whichever record was filled, and the dispatcher reads it according to kind.
        union {
            _TBCollisionPoint point;
            _TBCollisionLine line;
            _TBCollisionTriangle triangle;
            _TBCollisionPlane plane;
            _TBCollisionAABox aaBox;
            _TBCollisionBox box;
            _TBCollisionSphere sphere;
            _TBCollisionAACylinder aaCylinder;
            _TBCollisionCylinder cylinder;
            _TBCollisionAACapsule aaCapsule;
            _TBCollisionCapsule capsule;
            _TBCollisionAACone aaCone;
            _TBCollisionCone cone;
        };
    };

    Primitive Make(EBBodyType kind, Shape shape)
    {
        Primitive p;
        p.kind = kind;
        // The choice goes through the table, so a kind without a case of its own is filled by the
        // case its entry names. The kind kept in p stays the one asked for, and that is what the
        // dispatcher is given.
        switch (bUniqueCollisionTypes[kind]) {
        case BCOLLUNIQUE_POINT:
            Place(p.point.position, shape);
            break;
        case BCOLLUNIQUE_LINE:
            p.line = MakeLine(shape);
            break;
        case BCOLLUNIQUE_TRIANGLE:
            p.triangle = MakeTriangle(shape);
            break;
        case BCOLLUNIQUE_PLANE: {
            TBVector n;
            Near(n);
            bmVectorSub(n, anchor);
            // Taking n dot the anchor as the offset puts the plane through the anchor for any n: a
            // normal (0, 1, 0) with the anchor at height 2 gives 2. Without size the normal is
            // left at whatever length it was drawn.
            if (shape != Shape::NoSize)
                bmVectorNorm(n, n);
            p.plane = {{n[0], n[1], n[2]}, bmVectorDot(n, anchor)};
            break;
        }
        case BCOLLUNIQUE_AABOX:
            Place(p.aaBox.min, shape);
            // The maximum starts as a copy of the minimum and only grows, so the box is never
            // inside out. Without size it shrinks to a single point.
            bmVectorCopy(p.aaBox.max, p.aaBox.min);
            for (int k = 0; k < 3; ++k)
                p.aaBox.max[k] += Size(shape);
            break;
        case BCOLLUNIQUE_BOX:
            Place(p.box.centre, shape);
            Quaternion(p.box.orientation);
            bmVectorSet(p.box.halfExtents, Size(shape), Size(shape), Size(shape), 0);
            break;
        case BCOLLUNIQUE_SPHERE:
            Place(p.sphere.centre, shape);
            p.sphere.radius = Size(shape);
            break;
        case BCOLLUNIQUE_AACYLINDER:
        case BCOLLUNIQUE_AACONE:
        case BCOLLUNIQUE_AACAPSULE:
            // Cones and capsules are filled through the cylinder's member, which relies on the
            // three records sharing one layout: base, radius, then height or length. The oriented
            // case below does the same with an orientation after the base.
            Place(p.aaCylinder.base, shape);
            p.aaCylinder.radius = Size(shape);
            p.aaCylinder.height = Size(shape);
            break;
        case BCOLLUNIQUE_CYLINDER:
        case BCOLLUNIQUE_CONE:
        case BCOLLUNIQUE_CAPSULE:
            Place(p.cylinder.base, shape);
            Quaternion(p.cylinder.orientation);
            p.cylinder.radius = Size(shape);
            p.cylinder.height = Size(shape);
            break;
        default:
            break;
        }
        // Lines and triangles were already spoiled by their own makers. For the others the bad
        // value goes into the first four floats of the record, which for a plane are its normal
        // and its offset.
        if (shape == Shape::NonFinite && kind != BBODYTYPE_LINE && kind != BBODYTYPE_TRIANGLE)
            Spoil(reinterpret_cast<float*>(&p.point), 4);
        return p;
    }

    // No motion, none at all, next to none, or some.
    const float* Motion(float* storage, bool finite)
    {
        // Roll 0 gives no motion pointer and returns before any spoiling, 1 leaves a zero vector,
        // 2 sets one axis to 1e-7 and 3 moves up to 3 on each axis. The result points into the
        // caller's storage, which must outlive the call.
        const int roll = int(random.Uniform(0, 4));
        if (roll == 0)
            return nullptr;
        bmVectorSet(storage, 0, 0, 0, 1);
        if (roll == 2)
            storage[int(random.Uniform(0, 2.99f))] = 1e-7f;
        if (roll == 3)
            for (int k = 0; k < 3; ++k)
                storage[k] = Snap(random.Uniform(-3, 3));
        if (!finite)
            Spoil(storage, 3);
        return storage;
    }

    int Flags()
    {
        static constexpr int kBits[] = {BCOLLREQ_TIME,        BCOLLREQ_POINT,     BCOLLREQ_NORMAL,  BCOLLREQ_POSITION,
                                        BCOLLREQ_DEPTH,       BCOLLREQ_ANGLE,     BCOLLREQ_INVERTED, BCOLLREQ_UNNORMALISED,
                                        BCOLLREQ_STOPINSIDE,  BCOLLREQ_ALLCONTACTS, BCOLLREQ_COPLANAR, BCOLLREQ_TUBEONLY,
                                        int(BCOLLREQ_NOEDGE01), int(BCOLLREQ_NOEDGE12), int(BCOLLREQ_NOEDGE20),
                                        int(BCOLLREQ_ONESIDED)};
        int flags = 0;
        // Each bit is drawn by itself, so about six of the sixteen are set on average, and
        // combinations no ordinary caller would ask for come up too.
        for (int bit : kBits)
            if (random.Uniform(0, 1) < 0.4f)
                flags |= bit;
        return flags;
    }

    Random random;
    TBVector anchor = {0, 0, 0, 1};
};

// Runs one pair through the dispatcher and checks what it wrote; returns the
// count of records from finite input.
int CheckPair(BadInput& in, EBBodyType first, EBBodyType second)
{
    const Shape shapeA = in.PickShape(), shapeB = in.PickShape();
    // Near reads the anchor while writing to it, so the anchor steps on from its last place by up
    // to 1.5 on each axis. It must move before the primitives are made, as both are placed about
    // it.
    in.Near(in.anchor);
    const BadInput::Primitive a = in.Make(first, shapeA), b = in.Make(second, shapeB);
    const bool finiteMotion = in.random.Uniform(0, 1) < 0.9f;
    TBVector motionStorage;
    const float* motion = in.Motion(motionStorage, finiteMotion);
    // A null motion counts as finite even when a spoiled one was drawn, because Motion returned
    // before spoiling anything.
    const bool finite = shapeA != Shape::NonFinite && shapeB != Shape::NonFinite && (finiteMotion || !motion);
    const int flags = in.Flags();
    const int capacity = 1 + int(in.random.Uniform(0, 3.99f));
    constexpr int kGuard = 2;
    // Two poisoned records stand past the capacity told to the dispatcher. With a capacity of 3,
    // records 3 and 4 must still hold the poison afterwards, or something was written beyond the
    // limit.
    std::vector<_TBCollision> records(size_t(capacity + kGuard), Poisoned());
    const int count =
        bcCollide(first, &a.point, second, &b.point, motion, nullptr, nullptr, flags, records.data(), capacity);
    SCOPED_TRACE(std::string(bSimBodyNameType[first]) + " vs " + bSimBodyNameType[second] + ", flags " +
                 std::to_string(flags) + ", capacity " + std::to_string(capacity));
    EXPECT_GE(count, 0);
    EXPECT_LE(count, capacity);
    for (int i = capacity; i < capacity + kGuard; ++i) {
        EXPECT_EQ(records[size_t(i)].time, kPoison);
        EXPECT_EQ(records[size_t(i)].point[0], kPoison);
    }
    // With non-finite input only the count and the guard records are checked. Returning 0 keeps
    // such pairs out of the total the test asks for at its end.
    if (!finite)
        return 0;
    for (int i = 0; i < count; ++i) {
        const _TBCollision& c = records[size_t(i)];
        const float fields[] = {c.time,      c.depth,     c.angle,       c.point[0],    c.point[1],   c.point[2],
                                c.normal[0], c.normal[1], c.normal[2],   c.position[0], c.position[1], c.position[2]};
        // Fields the flags did not ask for are looked at as well. That works because the poison is
        // not NaN itself: the guard checks compare it for equality, which NaN would fail. Infinite
        // results pass.
        for (float f : fields)
            EXPECT_FALSE(std::isnan(f)) << "record " << i << " of " << count;
    }
    return count;
}

TEST(NarrowBadInput, PairsThroughTheDispatcher)
{
    BadInput in(31);
    const EBBodyType lineColumns[] = {
        BBODYTYPE_POINT,      BBODYTYPE_LINE,          BBODYTYPE_TRIANGLE, BBODYTYPE_PLANE,     BBODYTYPE_AACYLINDER,
        BBODYTYPE_CYLINDER,   BBODYTYPE_AABOX,         BBODYTYPE_BOX,      BBODYTYPE_SPHERE,    BBODYTYPE_SPHERESHELL,
        BBODYTYPE_AACAPSULE,  BBODYTYPE_CAPSULE,       BBODYTYPE_AACONE,   BBODYTYPE_CONE,      BBODYTYPE_AACYLINDERSHELL,
    };
    const std::pair<EBBodyType, EBBodyType> pairs[] = {
        {BBODYTYPE_SPHERE, BBODYTYPE_PLANE},     {BBODYTYPE_SPHERE, BBODYTYPE_LINE},
        {BBODYTYPE_SPHERE, BBODYTYPE_TRIANGLE},  {BBODYTYPE_SPHERE, BBODYTYPE_SPHERE},
        {BBODYTYPE_SPHERE, BBODYTYPE_SPHERESHELL}, {BBODYTYPE_TRIANGLE, BBODYTYPE_PLANE},
        {BBODYTYPE_TRIANGLE, BBODYTYPE_TRIANGLE}, {BBODYTYPE_TRIANGLE, BBODYTYPE_SPHERE},
        {BBODYTYPE_TRIANGLE, BBODYTYPE_AABOX},   {BBODYTYPE_TRIANGLE, BBODYTYPE_BOX},
    };
    int records = 0;
    // A round runs 40 pairs, so 600 rounds make 24000. The loop ends with the first round that
    // fails, to keep one fault from filling the log.
    for (int round = 0; round < 600 && !HasFailure(); ++round) {
        for (EBBodyType column : lineColumns) {
            records += CheckPair(in, BBODYTYPE_LINE, column);
            records += CheckPair(in, BBODYTYPE_POINT, column);   // the moving branches of the point tests
        }
        for (const auto& [first, second] : pairs)
            records += CheckPair(in, first, second);
    }
    // A floor on the records, since the NaN checks would pass without testing anything if every
    // pair missed.
    EXPECT_GT(records, 5000);
}

TEST(NarrowBadInput, TwoDimensionalTests)
{
    BadInput in(32);
    // Here the shared place is the origin. Both ends of a segment drawn that way are therefore at
    // (0, 0), which makes it a segment of no length as well.
    const auto point = [&](Shape shape, float* p) {
        p[0] = shape == Shape::OnTheOther ? 0.0f : in.Snap(in.random.Uniform(-2, 2));
        p[1] = shape == Shape::OnTheOther ? 0.0f : in.Snap(in.random.Uniform(-2, 2));
        if (shape == Shape::NonFinite)
            in.Spoil(p, 2);
    };
    for (int round = 0; round < 4000; ++round) {
        const Shape shapes[2] = {in.PickShape(), in.PickShape()};
        _TBCollisionPoint2D points[2];
        _TBCollisionLine2D lines[2];
        _TBCollisionCircle2D circles[2];
        for (int i = 0; i < 2; ++i) {
            point(shapes[i], points[i].position);
            point(shapes[i], lines[i].start);
            // Only the start of a non-finite segment is spoiled; its end is drawn as an ordinary
            // point.
            point(shapes[i] == Shape::NonFinite ? Shape::Ordinary : shapes[i], lines[i].end);
            if (shapes[i] == Shape::NoSize)
                bmVector2DCopy(lines[i].end, lines[i].start);
            point(shapes[i], circles[i].centre);
            circles[i].radius = shapes[i] == Shape::NoSize ? 0.0f : in.random.Uniform(0.1f, 2);
        }
        const bool finite = shapes[0] != Shape::NonFinite && shapes[1] != Shape::NonFinite;
        const int flags = in.Flags() | BCOLLREQ_SOLID;
        const int capacity = 1 + int(in.random.Uniform(0, 1.99f));
        // A failed ASSERT in here leaves the lambda alone, which is why the round ends with a look
        // at HasFatalFailure. The one record past the capacity is the guard.
        const auto check = [&](const char* name, auto test, const auto& a, const auto& b) {
            std::vector<_TBCollision> records(size_t(capacity + 1), Poisoned());
            const int count = test(&a, &b, nullptr, 0.0f, nullptr, flags, records.data(), capacity);
            ASSERT_GE(count, 0) << name;
            ASSERT_LE(count, capacity) << name;
            EXPECT_EQ(records[size_t(capacity)].point[0], kPoison) << name;
            for (int i = 0; finite && i < count; ++i)
                for (float f : {records[size_t(i)].point[0], records[size_t(i)].point[1], records[size_t(i)].normal[0],
                                records[size_t(i)].normal[1], records[size_t(i)].depth, records[size_t(i)].angle})
                    ASSERT_FALSE(std::isnan(f)) << name << ", flags " << flags;
        };
        check("point-segment", bcCollidePointLine2D, points[0], lines[1]);
        check("point-circle", bcCollidePointCircle2D, points[0], circles[1]);
        check("segment-segment", bcCollideLineLine2D, lines[0], lines[1]);
        check("segment-circle", bcCollideLineCircle2D, lines[0], circles[1]);
        check("circle-segment", bcCollideCircleLine2D, circles[0], lines[1]);
        check("circle-circle", bcCollideCircleCircle2D, circles[0], circles[1]);
        if (HasFatalFailure())
            return;
    }
}

TEST(NarrowBadInput, SegmentGeometry)
{
    BadInput in(33);
    for (int round = 0; round < 4000; ++round) {
        const Shape shapeA = in.PickShape(), shapeB = in.PickShape();
        const _TBCollisionLine a = in.MakeLine(shapeA), b = in.MakeLine(shapeB);
        const bool finite = shapeA != Shape::NonFinite && shapeB != Shape::NonFinite;
        TBVector onA, onB;
        const float distance = bcSegmentSegmentClosestPoint(onA, onB, &a, &b, in.random.Uniform(0, 1) < 0.5f ? 0 : 1);
        TBVector p;
        in.Near(p);
        bcClampPointToLine(a.start, a.end, p);
        const _TBCollisionTriangle triangle = in.MakeTriangle(shapeB);
        TBVector q;
        in.Near(q);
        bcClampPointToTriangle(&triangle, q);
        // The functions have run on the non-finite input by now, which shows that they return from
        // it; their results are not looked at. The triangle was made from the second shape, so
        // this flag covers it too.
        if (!finite)
            continue;
        for (float f : {distance, onA[0], onA[1], onA[2], onB[0], onB[1], onB[2], p[0], p[1], p[2], q[0], q[1], q[2]})
            ASSERT_FALSE(std::isnan(f)) << round;
    }
}

}   // namespace
