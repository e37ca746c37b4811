// The whole pair table (every pair of the 29 kinds served, but for the
// empty cells and their message), the triangle tables, the mirrored tests
// against the tests they turn round, cones as bounding cylinders, upright
// solids against boxes, and the triangle-list dispatch in both orders.
#include "bCollisionTestEnv.h"
#include "bNarrowSolids.h"

namespace {

using namespace narrow;

// Gives the untyped wrapper of a typed test as a function pointer. The same template argument
// names the same function, so a table entry can be checked by comparing addresses, without running
// a collision.
template <auto Test> TBCollisionFunc U() { return bcUntypedTest<Test>; }

// The table is one flat array stored row by row, with BCOLLTABLE_WIDTH as the stride rather than
// BCOLLUNIQUE_COUNT. Row and column are not range-checked, so callers must stay within the table.
TBCollisionFunc Cell(int row, int column) { return bColFuncList[size_t(row * BCOLLTABLE_WIDTH + column)]; }

// The rule is not symmetric. The plane, combined and user rows are empty whatever the column, yet
// a plane as the column is served: mesh against plane has a test, plane against mesh has none. The
// combined and user columns are empty too, except in the no-collision and always-collide rows,
// which answer without looking at the second primitive's kind.
bool EmptyCell(int row, int column)
{
    return row == BCOLLUNIQUE_PLANE || row == BCOLLUNIQUE_COMBINED || row == BCOLLUNIQUE_USER ||
           (row != BCOLLUNIQUE_NOCOLLISION && row != BCOLLUNIQUE_ALWAYSCOLLIDE &&
            (column == BCOLLUNIQUE_COMBINED || column == BCOLLUNIQUE_USER));
}

class PairTable : public CollisionTest {};

TEST_F(PairTable, EveryPairIsServedButTheEmptyCells)
{
    // Columns run over the whole stride, past the last unique kind, so the padding cells are
    // checked to be null as well.
    for (int row = 0; row < BCOLLUNIQUE_COUNT; ++row)
        for (int column = 0; column < BCOLLTABLE_WIDTH; ++column) {
            SCOPED_TRACE(std::to_string(row) + " " + std::to_string(column));
            // Comparing two truth values catches both mistakes: a missing test in a cell that
            // should be served, and a test in a cell that should be empty.
            EXPECT_EQ(Cell(row, column) == nullptr, column >= BCOLLUNIQUE_COUNT || EmptyCell(row, column));
        }
    // Some cells by name.
    const struct {
        // The row is the first primitive's kind and the column the second's, as in the box row and
        // AA box column holding bcCollideBoxAABox.
        int row, column;
        TBCollisionFunc test;
    } named[] = {
        {BCOLLUNIQUE_AABOX, BCOLLUNIQUE_POINT, U<bcCollideAABoxPoint>()},
        {BCOLLUNIQUE_BOX, BCOLLUNIQUE_AABOX, U<bcCollideBoxAABox>()},
        {BCOLLUNIQUE_SPHERE, BCOLLUNIQUE_AACONE, U<bcCollideSphereAACone>()},
        {BCOLLUNIQUE_AACONE, BCOLLUNIQUE_AABOX, U<bcCollideAAConeAABox>()},
        {BCOLLUNIQUE_CONE, BCOLLUNIQUE_CAPSULE, U<bcCollideConeCapsule>()},
        {BCOLLUNIQUE_MESH, BCOLLUNIQUE_PLANE, U<bcCollideMeshPlane>()},
        {BCOLLUNIQUE_MESH, BCOLLUNIQUE_MESH, U<bcCollideMeshMesh>()},
        {BCOLLUNIQUE_CAPSULE, BCOLLUNIQUE_MESH, U<bcCollideCapsuleMesh>()},
        {BCOLLUNIQUE_TRIANGLE, BCOLLUNIQUE_BOUNDEDPLANE, U<bcCollideTriangleTriList>()},
        {BCOLLUNIQUE_SPHERE, BCOLLUNIQUE_TRIANGLELIST, U<bcCollideSphereTriList>()},
        {BCOLLUNIQUE_TRIANGLELIST, BCOLLUNIQUE_PLANE, U<bcCollideTriListPlane>()},
        {BCOLLUNIQUE_BOUNDEDPLANE, BCOLLUNIQUE_TRIANGLELIST, U<bcCollideTriListTriList>()},
        {BCOLLUNIQUE_TRIANGLELIST, BCOLLUNIQUE_NOCOLLISION, bcCollideFalse},
        {BCOLLUNIQUE_ALWAYSCOLLIDE, BCOLLUNIQUE_COMBINED, bcCollideTrue},
    };
    // The loop above only tells null from non-null, so it would miss two tests swapped between
    // cells; these addresses would not.
    for (const auto& c : named)
        EXPECT_EQ(Cell(c.row, c.column), c.test) << c.row << " " << c.column;
}

TEST_F(PairTable, TriangleTablesHoldEveryEntry)
{
    const struct {
        int kind;
        // The two orders live in separate tables, each indexed by the kind of the other primitive.
        // Null marks a kind without a triangle test. This differs from the pair table in two ways:
        // plane before triangle has a test here although the plane row there is empty, and
        // always-collide is null here although its row there is served.
        TBCollisionFunc primitiveFirst, triangleFirst;
    } entries[] = {
        {BCOLLUNIQUE_POINT, U<bcCollidePointTriangle>(), U<bcCollideTrianglePoint>()},
        {BCOLLUNIQUE_LINE, U<bcCollideLineTriangle>(), U<bcCollideTriangleLine>()},
        {BCOLLUNIQUE_TRIANGLE, U<bcCollideTriangleTriangle>(), U<bcCollideTriangleTriangle>()},
        {BCOLLUNIQUE_PLANE, U<bcCollidePlaneTriangle>(), U<bcCollideTrianglePlane>()},
        // A bounded plane is a triangle list both ways.
        {BCOLLUNIQUE_BOUNDEDPLANE, U<bcCollideTriListTriangle>(), U<bcCollideTriangleTriList>()},
        {BCOLLUNIQUE_MESH, U<bcCollideMeshTriangle>(), U<bcCollideTriangleMesh>()},
        {BCOLLUNIQUE_AACYLINDER, U<bcCollideAACylinderTriangle>(), U<bcCollideTriangleAACylinder>()},
        {BCOLLUNIQUE_CYLINDER, U<bcCollideCylinderTriangle>(), U<bcCollideTriangleCylinder>()},
        {BCOLLUNIQUE_AABOX, U<bcCollideAABoxTriangle>(), U<bcCollideTriangleAABox>()},
        {BCOLLUNIQUE_BOX, U<bcCollideBoxTriangle>(), U<bcCollideTriangleBox>()},
        {BCOLLUNIQUE_SPHERE, U<bcCollideSphereTriangle>(), U<bcCollideTriangleSphere>()},
        {BCOLLUNIQUE_AACAPSULE, U<bcCollideAACapsuleTriangle>(), U<bcCollideTriangleAACapsule>()},
        {BCOLLUNIQUE_CAPSULE, U<bcCollideCapsuleTriangle>(), U<bcCollideTriangleCapsule>()},
        {BCOLLUNIQUE_COMBINED, nullptr, nullptr},
        {BCOLLUNIQUE_TRIANGLELIST, U<bcCollideTriListTriangle>(), U<bcCollideTriangleTriList>()},
        {BCOLLUNIQUE_AACONE, U<bcCollideAAConeTriangle>(), U<bcCollideTriangleAACone>()},
        {BCOLLUNIQUE_CONE, U<bcCollideConeTriangle>(), U<bcCollideTriangleCone>()},
        {BCOLLUNIQUE_USER, nullptr, nullptr},
        {BCOLLUNIQUE_ALWAYSCOLLIDE, nullptr, nullptr},
    };
    for (const auto& e : entries) {
        // A kind is used directly as the index, so a change in the numbering of the unique kinds
        // shows up here as a wrong address.
        EXPECT_EQ(bColPrimTriFuncList[size_t(e.kind)], e.primitiveFirst) << e.kind;
        EXPECT_EQ(bColTriPrimFuncList[size_t(e.kind)], e.triangleFirst) << e.kind;
    }
}

// A sample of every kind near the origin, most of them overlapping.
class EveryKind : public CollisionTest {
protected:
    void SetUp() override
    {
        // The base fixture's set-up runs first, before the mesh is built.
        CollisionTest::SetUp();
        mesh = FromBytes(Build(Terrain(4, 1, 3, CmesKind::Grid)));
        const TBVector at = {-2, 0, -2, 1};
        bcCollisionMeshSetPosition(mesh, at);
        // Both triangles must be filled before the bounds are set below, since the list only
        // points at this array and the bounds are taken from what it holds then.
        triangles[0] = Triangle({-1, 0, -1}, {0, 0, 1}, {1, 0, -1});
        triangles[1] = Triangle({-1, 0.2f, 0}, {0, 1, 0}, {1, 0.2f, 0});
        list = {2, 0, triangles, nullptr, {}, 0};
        bcTriangleListSetBounds(&list);
        // Value-initialised, because this record is handed out for several kinds and should not
        // hold indeterminate values.
        user = {};
    }

    // Gives the sample record for a body kind. The kind is first mapped to its unique type, so
    // body kinds that share a type share a sample. The pointer stays owned by the fixture, and the
    // caller must pass it on together with the same kind, since the type is lost here.
    const void* Of(EBBodyType kind)
    {
        switch (bUniqueCollisionTypes[kind]) {
        case BCOLLUNIQUE_POINT:
            return &point;
        case BCOLLUNIQUE_LINE:
            return &line;
        case BCOLLUNIQUE_TRIANGLE:
            return &triangles[1];
        case BCOLLUNIQUE_PLANE:
            return &plane;
        case BCOLLUNIQUE_BOUNDEDPLANE:
        // Bounded planes and triangle lists go to the same tests in the pair table, so one list
        // record serves both.
        case BCOLLUNIQUE_TRIANGLELIST:
            return &list;
        case BCOLLUNIQUE_MESH:
            return mesh;
        case BCOLLUNIQUE_AACYLINDER:
        // The upright cone takes the upright cylinder's record: both are laid out as base, radius
        // and height. The turned cone and cylinder share theirs in the same way.
        case BCOLLUNIQUE_AACONE:
            return &aaCylinder;
        case BCOLLUNIQUE_CYLINDER:
        case BCOLLUNIQUE_CONE:
            return &cylinder;
        case BCOLLUNIQUE_AABOX:
            return &aaBox;
        case BCOLLUNIQUE_BOX:
            return &box;
        case BCOLLUNIQUE_SPHERE:
            return &sphere;
        case BCOLLUNIQUE_AACAPSULE:
            return &aaCapsule;
        case BCOLLUNIQUE_CAPSULE:
            return &capsule;
        // What is left here is no-collision, always-collide, combined and user, none of which has
        // a sample shape of its own.
        default:
            return &user;
        }
    }

    _TBCollisionMesh* mesh = nullptr;
    _TBCollisionPoint point = Point(0.1f, 0.05f, 0.1f);
    _TBCollisionLine line = Line({-1, -0.5f, 0.2f}, {1, 0.5f, -0.1f});
    _TBCollisionTriangle triangles[2];
    _TBCollisionPlane plane = Plane({0, 1, 0}, 0.3f);
    _TBCollisionTriangleList list;
    _TBCollisionAACylinder aaCylinder = {{0, -0.5f, 0, 1}, 0.6f, 1};
    // The rotation is a quaternion with w last and must have unit length: 0.1² + 0.1² = 0.02, and
    // √0.98 = 0.98994949.
    _TBCollisionCylinder cylinder = {{0, -0.5f, 0.1f, 1}, {0.1f, 0, 0.1f, 0.98994949f}, 0.6f, 1};
    _TBCollisionAABox aaBox = AABox({-0.5f, -0.4f, -0.5f}, {0.5f, 0.4f, 0.5f});
    // 0.38268343 and 0.92387953 are the sine and cosine of 22.5°, half the angle, so the box is
    // turned 45° about y.
    _TBCollisionBox box = {{0, 0.1f, 0, 1}, {0, 0.38268343f, 0, 0.92387953f}, {0.5f, 0.4f, 0.5f, 0}};
    _TBCollisionSphere sphere = Sphere({0.1f, 0.2f, 0}, 0.6f);
    _TBCollisionAACapsule aaCapsule = {{0, -0.6f, 0, 1}, 0.4f, 1};
    // 0.25881905 is the sine of 15°, so the capsule leans 30° about z.
    _TBCollisionCapsule capsule = {{0.2f, -0.6f, 0, 1}, {0, 0, 0.25881905f, 0.96592583f}, 0.4f, 1};
    _TBCollisionUser user;
};

TEST_F(EveryKind, EveryPairOfKindsAnswersOrGivesTheMessageForAnEmptyCell)
{
    const float motion[4] = {0.3f, -0.2f, 0.1f, 1};
    int hits = 0;
    for (int a = 0; a < BBODYTYPE_COUNT; ++a)
        for (int b = 0; b < BBODYTYPE_COUNT; ++b) {
            const EBBodyType ka = EBBodyType(a), kb = EBBodyType(b);
            SCOPED_TRACE(std::string(bSimBodyNameType[a]) + " vs " + bSimBodyNameType[b]);
            const bool empty = EmptyCell(bUniqueCollisionTypes[a], bUniqueCollisionTypes[b]);
            // Each pair is asked twice, at rest and over the motion. The cast gives both list
            // items the same type, which a bare nullptr beside an array would not.
            for (const float* m : {static_cast<const float*>(nullptr), motion}) {
                // Cleared before every call, so a message left by an earlier pair can neither
                // satisfy the check for an empty cell nor fail the one for a served cell.
                std::memset(bErrorMessages, 0, sizeof bErrorMessages);
                const Result r = Collide(ka, Of(ka), kb, Of(kb), m, kAll | BCOLLREQ_USERWORD, 16);
                ExpectClean(r, false);
                const std::string expected = std::string("bcCollide: Unimplemented collision case ") +
                                             bSimBodyNameType[a] + " vs " + bSimBodyNameType[b];
                // An empty cell must fail quietly as well as loudly: no records, and a message
                // naming both kinds in the order they were passed.
                if (empty) {
                    EXPECT_EQ(r.count, 0);
                    EXPECT_TRUE(LastError(expected)) << bErrorMessages[0].text;
                } else {
                    EXPECT_STREQ(bErrorMessages[0].text, "");
                    // Counts calls that found a contact, not the contacts themselves.
                    hits += r.count > 0;
                }
            }
        }
    // 29 kinds make 29 x 29 x 2 = 1682 calls, so more than half must report a contact. Without
    // this floor the test would still pass if every served cell answered with nothing.
    EXPECT_GT(hits, 900);
}

// A reversed test that reports one contact half-way along the motion it was
// given, and keeps what it was handed.
TBVector gSeenMotion, gSeenMotion2;
// These are globals because the fake is passed as a template argument and so must be a plain
// function that captures nothing. They keep their values between calls, and the two motions are
// only overwritten when one is given.
bool gHadMotion2;
const float* gSeenReference;
int FakeLinePoint(const _TBCollisionLine*, const _TBCollisionPoint*, const float* motion, const float* motion2,
                  const float* reference, int, _TBCollision* records, int)
{
    if (motion)
        bmVectorCopy(gSeenMotion, motion);
    gHadMotion2 = motion2;
    if (motion2)
        bmVectorCopy(gSeenMotion2, motion2);
    gSeenReference = reference;
    // A time strictly between 0 and 1 makes every carry along the motion visible in the results.
    records[0].time = 0.5f;
    bmVectorSet(records[0].point, 3, 0, 0, 1);
    bmVectorSet(records[0].normal, 0, 1, 0, 1);
    // A value no input could produce, so the test can tell whether the mirror rewrote the position
    // or left it alone.
    bmVectorSet(records[0].position, 9, 9, 9, 1);
    records[0].depth = 0;
    return 1;
}

TEST(Mirrors, RecordsComeBackTurnedRound)
{
    const _TBCollisionPoint p = Point(1, 2, 3);
    const _TBCollisionLine l = Line({0, 0, 0}, {1, 0, 0});
    const float motion[4] = {1, 0, 0, 1}, motion2[4] = {2, 3, 4, 5};
    _TBCollision record{};
    // The point carried by motion x time, the normal negated, the position
    // the first primitive's place then.
    EXPECT_EQ((bcMirroredTest<FakeLinePoint, true>(&p, &l, motion, motion2, nullptr, kAll, &record, 1)), 1);
    // The fake's x of 3 plus motion 1 x time 0.5 gives 3.5.
    ExpectFloats(record.point, {3.5f, 0, 0, 1});
    ExpectFloats(record.normal, {0, -1, 0, 1});
    // The point at (1, 2, 3) moved half of (1, 0, 0).
    ExpectFloats(record.position, {1.5f, 2, 3, 1});
    EXPECT_EQ(record.time, 0.5f);
    // The first primitive moving by m is the second moving by -m, so the reversed test must
    // receive the motion negated.
    ExpectFloats(gSeenMotion, {-1, 0, 0});
    // Only x, y and z are negated; the fourth component, 5, passes through unchanged.
    ExpectFloats(gSeenMotion2, {-2, -3, -4, 5});
    // With no reference given, the mirror supplies the first primitive's own position, compared
    // here as a pointer and not as a value.
    EXPECT_EQ(gSeenReference, p.position);
    // The second motion input dropped; a reference point handed on.
    const float reference[4] = {7, 7, 7, 1};
    // The second template argument decides whether the second motion is passed on.
    bcMirroredTest<FakeLinePoint, false>(&p, &l, motion, motion2, reference, kAll, &record, 1);
    EXPECT_FALSE(gHadMotion2);
    EXPECT_EQ(gSeenReference, reference);
    // The given reference takes the place of the primitive's position and is carried the same way:
    // 7 + 1 x 0.5 = 7.5.
    ExpectFloats(record.position, {7.5f, 7, 7, 1});
    // At rest the records stay but for the normal.
    bcMirroredTest<FakeLinePoint, true>(&p, &l, nullptr, nullptr, nullptr, kAll, &record, 1);
    // Without a motion the record's time of 0.5 moves nothing: the point stays at 3 and the
    // position is still what the reversed test wrote.
    ExpectFloats(record.point, {3, 0, 0, 1});
    ExpectFloats(record.position, {9, 9, 9, 1});
}

TEST(Mirrors, EachMirrorIsTheReversedTestTurnedRound)
{
    // The mirrored cells against their reversed tests on seeded pairs, over
    // a motion: the same decisions and times, the normals negated, the
    // points carried along the motion.
    const struct {
        EBBodyType first, second;
    } pairs[] = {
        {BBODYTYPE_AABOX, BBODYTYPE_TRIANGLE},   {BBODYTYPE_AABOX, BBODYTYPE_CYLINDER},
        {BBODYTYPE_AABOX, BBODYTYPE_AACONE},     {BBODYTYPE_AABOX, BBODYTYPE_AACAPSULE},
        {BBODYTYPE_BOX, BBODYTYPE_AACYLINDER},   {BBODYTYPE_BOX, BBODYTYPE_CONE},
        {BBODYTYPE_BOX, BBODYTYPE_CAPSULE},      {BBODYTYPE_BOX, BBODYTYPE_TRIANGLE},
        {BBODYTYPE_AACAPSULE, BBODYTYPE_CYLINDER}, {BBODYTYPE_CAPSULE, BBODYTYPE_AACYLINDER},
        {BBODYTYPE_CONE, BBODYTYPE_AACONE},      {BBODYTYPE_CYLINDER, BBODYTYPE_AACYLINDER},
        {BBODYTYPE_TRIANGLE, BBODYTYPE_CAPSULE}, {BBODYTYPE_TRIANGLE, BBODYTYPE_AACYLINDER},
        {BBODYTYPE_AABOX, BBODYTYPE_SPHERE},     {BBODYTYPE_CONE, BBODYTYPE_SPHERE},
    };
    for (const auto& pair : pairs) {
        SCOPED_TRACE(std::string(bSimBodyNameType[pair.first]) + " vs " + bSimBodyNameType[pair.second]);
        // Seeded afresh for each pair, so the solids of one pair do not depend on which pairs ran
        // before it or on their order.
        SolidMaker maker(61);
        int hits = 0;
        for (int trial = 0; trial < 200; ++trial) {
            const Solid a = maker.Make(pair.first, 0), b = maker.Make(pair.second, 0);
            const auto m = maker.random.Vector(-1, 1);
            const float motion[4] = {m[0], m[1], m[2], 1}, back[4] = {-m[0], -m[1], -m[2], 1};
            const Result r = Collide(a.kind, &a.record, b.kind, &b.record, motion, kAll, 4);
            // The reversed call gets the first solid's leading floats as its reference, matching
            // what the mirror supplies when it is given none.
            const Result reversed =
                Collide(b.kind, &b.record, a.kind, &a.record, back, kAll, 4, reinterpret_cast<const float*>(&a.record));
            // Fatal on purpose, because the loop below indexes both results with one count.
            ASSERT_EQ(r.count, reversed.count);
            for (int i = 0; i < r.count; ++i) {
                const float t = reversed[i].time;
                // Time and depth are compared exactly, since the mirror hands them over untouched.
                // The point is recomputed with the motion, so it gets a small tolerance.
                EXPECT_EQ(r[i].time, t);
                EXPECT_EQ(r[i].depth, reversed[i].depth);
                ExpectFloats(r[i].normal, {-reversed[i].normal[0], -reversed[i].normal[1], -reversed[i].normal[2], 1});
                // The reversed test keeps the first solid where it started and moves the other one
                // back. By time t the first solid has really moved m x t, so the contact point
                // must be shifted by that much.
                ExpectFloats(r[i].point, {reversed[i].point[0] + m[0] * t, reversed[i].point[1] + m[1] * t,
                                          reversed[i].point[2] + m[2] * t, 1},
                             1e-6f);
            }
            hits += r.count > 0;
        }
        // Over a tenth of the 200 trials must hit, or the comparisons above would hardly have been
        // exercised.
        EXPECT_GT(hits, 20);
    }
}

TEST(Mirrors, ConesAreTheirBoundingCylindersAndUprightSolidsMeetBoxesUnturned)
{
    const _TBCollisionAACone cone = {{0, 0, 0, 1}, 1, 2};
    const _TBCollisionAACylinder cylinder = {{0, 0, 0, 1}, 1, 2};
    // The capsule's axis stands 0.75 x √2 = 1.06 from the cone's, so with radius 0.2 it comes
    // within 0.86. That is inside the cylinder's radius of 1, but the cone has narrowed to 0.5 at
    // half its height, where the capsule's axis begins. A contact therefore shows that the cone is
    // tested as its cylinder.
    const _TBCollisionCapsule capsule = {{0.75f, 1, 0.75f, 1}, {0, 0, 0, 1}, 0.2f, 3};
    // The capsule reaches the cylinder's rim but not the cone's slant.
    const Result asCone = Call(bcCollideAAConeCapsule, cone, capsule, nullptr, kAll);
    const Result asCylinder = Call(bcCollideAACylinderCapsule, cylinder, capsule, nullptr, kAll);
    ASSERT_EQ(asCone.count, 1);
    ASSERT_EQ(asCylinder.count, 1);
    ExpectFloats(asCone[0].normal, {asCylinder[0].normal[0], asCylinder[0].normal[1], asCylinder[0].normal[2], 1});
    EXPECT_EQ(asCone[0].depth, asCylinder[0].depth);
    const _TBCollisionCone turned = {{0, 0, 0, 1}, {0, 0, 0.38268343f, 0.92387953f}, 1, 2};
    const _TBCollisionCylinder turnedCylinder = {{0, 0, 0, 1}, {0, 0, 0.38268343f, 0.92387953f}, 1, 2};
    const _TBCollisionTriangle t = Triangle({-1, 1, -1}, {0, 1, 1}, {1, 1, -1});
    const Result coneTriangle = Call(bcCollideTriangleCone, t, turned, nullptr, kAll);
    ASSERT_EQ(coneTriangle.count, 1);
    // Equal depths, with no tolerance, because both calls should reach the same computation.
    EXPECT_EQ(coneTriangle[0].depth, Call(bcCollideTriangleCylinder, t, turnedCylinder, nullptr, kAll)[0].depth);
    // An upright cone or cylinder against a box: the unturned oriented test,
    // the upright record's base as the reference.
    const _TBCollisionAABox box = AABox({0.5f, 0.5f, -0.5f}, {2, 1.5f, 0.5f});
    // The identity rotation makes this the same solid as the upright cylinder above.
    const _TBCollisionCylinder unturned = {{0, 0, 0, 1}, {0, 0, 0, 1}, 1, 2};
    const Result a = Call(bcCollideAACylinderAABox, cylinder, box, nullptr, kAll);
    const Result b = Call(bcCollideCylinderAABox, unturned, box, nullptr, kAll);
    ASSERT_EQ(a.count, 1);
    ExpectFloats(a[0].normal, {b[0].normal[0], b[0].normal[1], b[0].normal[2], 1});
    ExpectFloats(a[0].point, {b[0].point[0], b[0].point[1], b[0].point[2], 1});
    ExpectFloats(a[0].position, {0, 0, 0, 1});
    EXPECT_EQ(Call(bcCollideAAConeAABox, cone, box, nullptr, kAll).count, 1);
    // The plane's mirror reports the triangle's first vertex by default.
    const Result plane = Call(bcCollidePlaneTriangle, Plane({0, 1, 0}, 1.5f), t, nullptr, kAll, 4);
    // The triangle lies at height 1, wholly below the plane at 1.5, so each of its vertices gives
    // a contact. Room for 4 records shows that 3 is not the limit cutting the answer short.
    ASSERT_EQ(plane.count, 3);
    ExpectFloats(plane[0].position, {-1, 1, -1, 1});
    ExpectFloats(plane[0].normal, {0, -1, 0, 1});
}

class TriangleLists : public CollisionTest {
protected:
    // Three level triangles at height 0, 2 apart along x, with gaps between them, so a small
    // sphere can meet just one and its index is known.
    _TBCollisionTriangle triangles[3] = {Triangle({0, 0, 0}, {0, 0, 1}, {1, 0, 0}),
                                         Triangle({2, 0, 0}, {2, 0, 1}, {3, 0, 0}),
                                         Triangle({4, 0, 0}, {4, 0, 1}, {5, 0, 0})};
    // Left unset until a test fills them and points the list at them; entry i must belong to
    // triangle i.
    _TBCollisionAABox boxes[3];
    // The null boxes and the zero size leave both early rejections out of play, so every triangle
    // is tried. The sphere at x = 2.3 is found although the zeroed centre is at the origin.
    _TBCollisionTriangleList list = {3, 0, triangles, nullptr, {}, 0};
};

TEST_F(TriangleLists, EachTriangleTestedAndNamedByItsIndex)
{
    // The sphere spans x from 1.8 to 2.8, so it meets only the middle triangle, index 1. Its
    // centre is 0.2 above the plane of that triangle, which gives the depth of 0.5 - 0.2 = 0.3
    // expected below.
    const _TBCollisionSphere sphere = Sphere({2.3f, 0.2f, 0.3f}, 0.5f);
    // Directly the record names the triangle; through the dispatcher the
    // list, being no mesh, leaves index 0.
    std::vector<_TBCollision> records(4);
    EXPECT_EQ(bcCollidePrimTriList(BBODYTYPE_SPHERE, &sphere, &list, nullptr, nullptr, nullptr, kAll, records.data(), 4),
              1);
    EXPECT_EQ(records[0].side[1].triangle, 1);
    EXPECT_EQ(records[0].side[1].mesh, nullptr);
    const Result r = Collide(BBODYTYPE_SPHERE, &sphere, BBODYTYPE_TRIANGLELIST, &list, nullptr, kAll);
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r[0].side[1].triangle, 0);
    EXPECT_NEAR(r[0].depth, 0.3f, 1e-6f);
    // The list first: the first side names it, the normal turned.
    EXPECT_EQ(bcCollideTriListPrim(BBODYTYPE_SPHERE, &list, &sphere, nullptr, nullptr, nullptr, kAll, records.data(), 4),
              1);
    EXPECT_EQ(records[0].side[0].triangle, 1);
    ExpectFloats(records[0].normal, {-r[0].normal[0], -r[0].normal[1], -r[0].normal[2], 1});
    // A list against a list, triangle by triangle.
    _TBCollisionTriangle crossing = Triangle({2.5f, -0.5f, 0.2f}, {2.5f, 0.5f, 0.2f}, {2.7f, 0, 0.8f});
    _TBCollisionTriangleList other = {1, 0, &crossing, nullptr, {}, 0};
    // Only the presence of contacts is checked, because two crossing triangles may report more
    // than one.
    EXPECT_GT(Collide(BBODYTYPE_TRIANGLELIST, &list, BBODYTYPE_TRIANGLELIST, &other, nullptr, kAll).count, 0);
    EXPECT_GT(Collide(BBODYTYPE_BOUNDEDPLANE, &other, BBODYTYPE_TRIANGLELIST, &list, nullptr, kAll).count, 0);
    // A bounded plane given to the list-first dispatch is a list too.
    const int asList = bcCollideTriListPrim(BBODYTYPE_TRIANGLELIST, &list, &other, nullptr, nullptr, nullptr, kAll,
                                            records.data(), 4);
    EXPECT_GT(asList, 0);
    EXPECT_EQ(bcCollideTriListPrim(BBODYTYPE_BOUNDEDPLANE, &list, &other, nullptr, nullptr, nullptr, kAll,
                                   records.data(), 4),
              asList);
}

TEST_F(TriangleLists, BoxesAndTheBoundingCubeKeepTestsAway)
{
    const _TBCollisionSphere sphere = Sphere({2.3f, 0.2f, 0.3f}, 0.5f);
    // Boxes all elsewhere: no triangle is tried.
    for (auto& box : boxes)
        box = AABox({10, 10, 10}, {11, 11, 11});
    // From here the boxes decide which triangles are tried. This sphere meets the middle triangle
    // when there are no boxes, so a count of 0 means the boxes were consulted.
    list.boxes = boxes;
    EXPECT_EQ(Collide(BBODYTYPE_SPHERE, &sphere, BBODYTYPE_TRIANGLELIST, &list, nullptr, kAll).count, 0);
    // Their own boxes: the hit again; moving towards them, swept.
    for (int i = 0; i < 3; ++i)
        bcTriangleGetStaticBounds(&triangles[i], &boxes[i]);
    EXPECT_EQ(Collide(BBODYTYPE_SPHERE, &sphere, BBODYTYPE_TRIANGLELIST, &list, nullptr, kAll).count, 1);
    const _TBCollisionSphere above = Sphere({2.3f, 3, 0.3f}, 0.5f);
    const float down[4] = {0, -4, 0, 1}, up[4] = {0, 4, 0, 1};
    Result r = Collide(BBODYTYPE_SPHERE, &above, BBODYTYPE_TRIANGLELIST, &list, down, kAll);
    ASSERT_EQ(r.count, 1);
    // The sphere's lowest point starts at 3 - 0.5 = 2.5 and falls 4 over the motion, so it touches
    // at 2.5 / 4 = 0.625.
    EXPECT_NEAR(r[0].time, 0.625f, 1e-6f);
    // The list first moving up to the sphere: the sphere's bounds swept back.
    r = Collide(BBODYTYPE_TRIANGLELIST, &list, BBODYTYPE_SPHERE, &above, up, kAll);
    ASSERT_EQ(r.count, 1);
    EXPECT_NEAR(r[0].time, 0.625f, 1e-6f);
    // A bounding cube the sphere misses: nothing, though a triangle would meet it.
    list.boxes = nullptr;
    bcTriangleListSetBounds(&list);
    // This must follow the call that sets the bounds, which would undo it. The triangles stay
    // where they are, so the cube alone causes the miss.
    list.centre[0] += 20;
    EXPECT_EQ(Collide(BBODYTYPE_SPHERE, &sphere, BBODYTYPE_TRIANGLELIST, &list, nullptr, kAll).count, 0);
}

TEST_F(TriangleLists, AListMovingOntoALevelPlaneMeetsIt)
{
    // A plane's box is never swept, and a level plane's tops out at its
    // level: a list moving down onto it is met all the same, half-way as
    // its triangle alone is, and as on a plane tilted a little.
    _TBCollisionTriangle high = Triangle({0, 1, 0}, {0, 1, 1}, {1, 1, 0});
    _TBCollisionTriangleList one = {1, 0, &high, nullptr, {}, 0};
    bcTriangleListSetBounds(&one);
    // From height 1 at 2 per unit of time, the triangle reaches height 0 at time 0.5.
    const float down[4] = {0, -2, 0, 1};
    const float tilt = 0.01f;
    for (const _TBCollisionPlane& plane : {Plane({0, 1, 0}, 0), Plane({std::sin(tilt), std::cos(tilt), 0}, 0)}) {
        // The x of the normal, 0 or about 0.01, tells which plane failed.
        SCOPED_TRACE(plane.normal[0]);
        const Result alone = Collide(BBODYTYPE_TRIANGLE, &high, BBODYTYPE_PLANE, &plane, down, kAll);
        ASSERT_GT(alone.count, 0);
        const Result r = Collide(BBODYTYPE_TRIANGLELIST, &one, BBODYTYPE_PLANE, &plane, down, kAll);
        ASSERT_EQ(r.count, alone.count);
        EXPECT_EQ(r[0].time, alone[0].time);
        // On the tilted plane the corners at x = 0 arrive at 0.5 and the one at x = 1 at about
        // 0.505, so the tolerance covers whichever contact comes first.
        EXPECT_NEAR(r[0].time, 0.5f, 0.01f);
    }
    // Moving away from it: nothing.
    const float up[4] = {0, 2, 0, 1};
    const _TBCollisionPlane level = Plane({0, 1, 0}, 0);
    EXPECT_EQ(Collide(BBODYTYPE_TRIANGLELIST, &one, BBODYTYPE_PLANE, &level, up, kAll).count, 0);
}

TEST_F(TriangleLists, ListFlagsGoToTheTrianglesAndUnsupportedKindsGiveTheirMessage)
{
    // A sphere behind the triangles: two-sided, pushed back down; one-sided
    // by the list's flags, pushed up through.
    const _TBCollisionSphere below = Sphere({2.3f, -0.2f, 0.3f}, 0.5f);
    Result r = Collide(BBODYTYPE_SPHERE, &below, BBODYTYPE_TRIANGLELIST, &list, nullptr, kAll);
    ASSERT_EQ(r.count, 1);
    // The sign of the product compares the two directions, so the check does not depend on how the
    // triangle is wound. Negative means the contact normal points against the triangle's.
    EXPECT_LT(r[0].normal[1] * triangles[1].normal[1], 0);
    // Set on the list while the request stays the same, so a changed answer can only come from the
    // list's own flags.
    list.listFlags = BCOLLREQ_ONESIDED;
    r = Collide(BBODYTYPE_SPHERE, &below, BBODYTYPE_TRIANGLELIST, &list, nullptr, kAll);
    ASSERT_EQ(r.count, 1);
    EXPECT_GT(r[0].normal[1] * triangles[1].normal[1], 0);
    // Kinds with no triangle test, or none at all.
    _TBCollision record;
    // The first two are real kinds whose triangle table entries are null, while 99 is no kind at
    // all. All three must be turned away with the message, in both orders.
    for (const unsigned kind : {unsigned(BBODYTYPE_COMBINED), unsigned(BBODYTYPE_USERCOLLTYPE), 99u}) {
        std::memset(bErrorMessages, 0, sizeof bErrorMessages);
        EXPECT_EQ(bcCollidePrimTriList(kind, &below, &list, nullptr, nullptr, nullptr, kAll, &record, 1), 0);
        EXPECT_TRUE(LastError("bcCollidePrimTriList: Unsupported primitive type: " + std::to_string(kind)));
        std::memset(bErrorMessages, 0, sizeof bErrorMessages);
        EXPECT_EQ(bcCollideTriListPrim(kind, &list, &below, nullptr, nullptr, nullptr, kAll, &record, 1), 0);
        EXPECT_TRUE(LastError("bcCollideTriListPrim: Unsupported primitive type: " + std::to_string(kind)));
    }
}

}   // namespace
