// Collision geometry: the mass properties of every kind worked out by hand,
// the packing of tensors and their inverses, the scaling of huge tensors,
// meshes from the writer, the user kind, triangle lists, bad kinds and
// copied primitives, and deletion.
#include <cmath>
#include <functional>

#include "bSimulationTestEnv.h"

namespace {

// One type for every kind's record, so that a single table can hold them all. A union's address is
// also that of each member, so a pointer to it serves as a pointer to the record.
union AnyPrimitive {
    _TBCollisionPoint point;
    _TBCollisionLine line;
    _TBCollisionTriangle triangle;
    _TBCollisionPlane plane;
    _TBCollisionAACylinder aaCylinder;
    _TBCollisionCylinder cylinder;
    _TBCollisionAABox aaBox;
    _TBCollisionBox box;
    _TBCollisionSphere sphere;
    _TBCollisionAACapsule aaCapsule;
    _TBCollisionCapsule capsule;
    _TBCollisionAACone aaCone;
};

constexpr float kQuarter = 1.5707964f;
// No real flag value; it skips the packing check where rounding in a turned tensor may decide
// between a diagonal and a full matrix.
constexpr int kAnyPacking = -1;
// The two packed forms of a tensor: one moment for all axes, or three on the diagonal. With
// neither flag the full matrix is stored.
constexpr int kConstant = BCOLGEOMFLAG_MOICONSTANT;
constexpr int kVector = BCOLGEOMFLAG_MOIVECTOR;

// One row of the table: a primitive with a mass, and the properties worked out for it by hand. The
// centre is in the primitive's original coordinates, although the record is shifted on creation.
struct KindCase {
    const char* name;
    EBBodyType type;
    // A function and not a value, because creating the geometry rewrites the record; each call
    // starts from a fresh one.
    std::function<AnyPrimitive()> make;   // empty: no primitive
    float mass;
    std::array<float, 3> centreOfMass;
    std::array<float, 3> moments;   // the tensor's diagonal
    int packing;
    float minMoment;
    float radius;
    float volume;
    // Checks the record after creation. It may be empty, and then the test skips it.
    std::function<void(_UBGeometryType)> stored;   // the primitive relative to the centre of mass
};

// Braces on a union initialise only its first member, so the other kinds are set by assignment in
// fill.
AnyPrimitive Make(std::function<void(AnyPrimitive&)> fill)
{
    AnyPrimitive p{};
    fill(p);
    return p;
}

std::vector<KindCase> KindCases()
{
    std::vector<KindCase> cases;
    // Distances from centre to corner: a cylinder of radius 1 and half length 1 gives sqrt(1 + 1),
    // a box with half extents 1, 2 and 3 gives sqrt(1 + 4 + 9).
    const float root2 = std::sqrt(2.0f), root14 = std::sqrt(14.0f);
    // A point has no extent, yet its moments are 1e-4 and not 0, which keeps their inverse a
    // finite number other than 0.
    cases.push_back({"point", BBODYTYPE_POINT, [] { return Make([](AnyPrimitive& p) { p.point = {{1, 2, 3, 1}}; }); },
                     2, {1, 2, 3}, {1e-4f, 1e-4f, 1e-4f}, kConstant, 1e-4f, 0, 0,
                     [](_UBGeometryType d) { ExpectFloats(d.point->position, {0, 0, 0, 1}); }});
    // Length 4 and mass 3: 3 x 16 / 12 = 4 across the line, and the floor of 1e-4 along it. The
    // radius is half the length.
    cases.push_back({"line along x", BBODYTYPE_LINE,
                     [] { return Make([](AnyPrimitive& p) { p.line = {{1, 0, 0, 1}, {5, 0, 0, 1}}; }); }, 3, {3, 0, 0},
                     {1e-4f, 4, 4}, kVector, 1e-4f, 2, 0, [](_UBGeometryType d) {
                         // Both ends move by minus the centre: 1 - 3 = -2 and 5 - 3 = 2.
                         ExpectFloats(d.line->start, {-2, 0, 0, 1});
                         ExpectFloats(d.line->end, {2, 0, 0, 1});
                     }});
    cases.push_back({"line along y", BBODYTYPE_LINE,
                     [] { return Make([](AnyPrimitive& p) { p.line = {{0, 1, 0, 1}, {0, 5, 0, 1}}; }); }, 3, {0, 3, 0},
                     {4, 1e-4f, 4}, kVector, 1e-4f, 2, 0, nullptr});
    // The triangle's radius reaches its farthest vertex, and its tensor is a
    // solid sphere's of that radius.
    cases.push_back({"triangle", BBODYTYPE_TRIANGLE,
                     [] {
                         // The centre is the mean of the vertices, (1, 1, 0). The farthest vertex
                         // (3, 0, 0) is sqrt(4 + 1) away, and 0.4 x 1 x 5 = 2.
                         return Make([](AnyPrimitive& p) {
                             p.triangle = {{{0, 0, 0, 1}, {3, 0, 0, 1}, {0, 3, 0, 1}}, {0, 0, 1, 1}};
                         });
                     },
                     1, {1, 1, 0}, {2, 2, 2}, kConstant, 2, std::sqrt(5.0f), 0, [](_UBGeometryType d) {
                         ExpectFloats(d.triangle->vertex[0], {-1, -1, 0, 1});
                         ExpectFloats(d.triangle->vertex[2], {-1, 2, 0, 1});
                         // A direction, so it does not move with the vertices.
                         ExpectFloats(d.triangle->normal, {0, 0, 1, 1});
                     }});
    // Without mass the moments are 0, and so are their inverses. The radius of 1e18 covers a plane
    // that has no end.
    cases.push_back({"plane", BBODYTYPE_PLANE, [] { return Make([](AnyPrimitive& p) { p.plane = {{0, 1, 0}, 2}; }); }, 0,
                     {0, 0, 0}, {0, 0, 0}, kConstant, 0, 1e18f, 0, nullptr});
    // The base is at one end, so the centre is half the length up y. Along the axis 3 x 1 / 2 =
    // 1.5; across it 3 x (3 x 1 + 4) / 12 = 1.75.
    cases.push_back({"aa cylinder", BBODYTYPE_AACYLINDER,
                     [] { return Make([](AnyPrimitive& p) { p.aaCylinder = {{1, 0, 0, 1}, 1, 2}; }); }, 3, {1, 1, 0},
                     {1.75f, 1.5f, 1.75f}, kVector, 1.5f, root2, 6.2831855f,
                     [](_UBGeometryType d) { ExpectFloats(d.aaCylinder->base, {0, -1, 0, 1}); }});
    // All the mass is at the radius: 3 x 1 = 3 along the axis and 3 / 2 + 3 x 4 / 12 = 2.5 across.
    // The volume is still the solid's.
    cases.push_back({"aa cylinder shell", BBODYTYPE_AACYLINDERSHELL,
                     [] { return Make([](AnyPrimitive& p) { p.aaCylinder = {{1, 0, 0, 1}, 1, 2}; }); }, 3, {1, 1, 0},
                     {2.5f, 3, 2.5f}, kVector, 2.5f, root2, 6.2831855f, nullptr});
    // Turned a quarter about z, the cylinder's axis runs along x.
    cases.push_back({"cylinder", BBODYTYPE_CYLINDER,
                     [] {
                         // The same cylinder as above lying down: the moment of 1.5 moves from y
                         // to x, and the centre goes to (1, 0, 0).
                         return Make([](AnyPrimitive& p) {
                             p.cylinder = {{0, 0, 0, 1}, {}, 1, 2};
                             Turn(p.cylinder.orientation, 0, 0, 1, kQuarter);
                         });
                     },
                     3, {1, 0, 0}, {1.5f, 1.75f, 1.75f}, kAnyPacking, 1.5f, root2, 6.2831855f,
                     [](_UBGeometryType d) { ExpectFloats(d.cylinder->base, {-1, 0, 0, 1}, 1e-6f); }});
    // Sides of 2, 4 and 6 with mass 12: (16 + 36) = 52, (4 + 36) = 40 and (4 + 16) = 20, each
    // times 12 / 12.
    cases.push_back({"aa box", BBODYTYPE_AABOX,
                     [] { return Make([](AnyPrimitive& p) { p.aaBox = {{0, 0, 0, 1}, {2, 4, 6, 1}}; }); }, 12,
                     {1, 2, 3}, {52, 40, 20}, kVector, 20, root14, 48, [](_UBGeometryType d) {
                         ExpectFloats(d.aaBox->min, {-1, -2, -3, 1});
                         ExpectFloats(d.aaBox->max, {1, 2, 3, 1});
                     }});
    cases.push_back({"box", BBODYTYPE_BOX,
                     [] { return Make([](AnyPrimitive& p) { p.box = {{1, 1, 1, 1}, {0, 0, 0, 1}, {1, 2, 3, 0}}; }); },
                     12, {1, 1, 1}, {52, 40, 20}, kVector, 20, root14, 48,
                     [](_UBGeometryType d) { ExpectFloats(d.box->centre, {0, 0, 0, 1}); }});
    // 0.4 x 3 x 2^2 = 4.8.
    cases.push_back({"sphere", BBODYTYPE_SPHERE,
                     [] { return Make([](AnyPrimitive& p) { p.sphere = {{1, 2, 3, 1}, 2}; }); }, 3, {1, 2, 3},
                     {4.8f, 4.8f, 4.8f}, kConstant, 4.8f, 2, 33.510323f,
                     [](_UBGeometryType d) { ExpectFloats(d.sphere->centre, {0, 0, 0, 1}); }});
    // Two thirds instead of 0.4: 2 / 3 x 3 x 4 = 8.
    cases.push_back({"sphere shell", BBODYTYPE_SPHERESHELL,
                     [] { return Make([](AnyPrimitive& p) { p.sphere = {{0, 0, 0, 1}, 2}; }); }, 3, {0, 0, 0},
                     {8, 8, 8}, kConstant, 8, 2, 33.510323f, nullptr});
    // Three quarters of the capsule's mass in its cylinder, a quarter in
    // its caps at 1 + 3/16 from the centre.
    cases.push_back({"aa capsule", BBODYTYPE_AACAPSULE,
                     [] { return Make([](AnyPrimitive& p) { p.aaCapsule = {{0, 0, 0, 1}, 0.5f, 2}; }); }, 1,
                     {0, 1, 0}, {0.6494141f, 0.11875f, 0.6494141f}, kVector, 0.11875f, std::sqrt(2.5f), 2.0943952f,
                     [](_UBGeometryType d) { ExpectFloats(d.aaCapsule->base, {0, -1, 0, 1}); }});
    // The tensor is the aligned capsule's: 0.09375 + 0.025 along the axis and 0.296875 + 0.25 x
    // 1.1875^2 across. The radius differs: here it is 1 + 0.5, there sqrt(1.5^2 + 0.5^2), the
    // corner of the enclosing cylinder.
    cases.push_back({"capsule", BBODYTYPE_CAPSULE,
                     [] { return Make([](AnyPrimitive& p) { p.capsule = {{0, 0, 0, 1}, {0, 0, 0, 1}, 0.5f, 2}; }); },
                     1, {0, 1, 0}, {0.6494141f, 0.11875f, 0.6494141f}, kVector, 0.11875f, 1.5f, 2.0943952f, nullptr});
    // The centre is halfway up, with a cylinder's moments: 2 x 1 / 2 = 1 along the axis and 2 x (3
    // + 9) / 12 = 2 across. The volume is pi x 3 / 3, and the radius sqrt(1.5^2 + 1).
    cases.push_back({"aa cone", BBODYTYPE_AACONE,
                     [] { return Make([](AnyPrimitive& p) { p.aaCone = {{0, 0, 0, 1}, 1, 3}; }); }, 2, {0, 1.5f, 0},
                     {2, 1, 2}, kVector, 1, std::sqrt(3.25f), 3.1415927f, nullptr});
    // As for the cylinder shell: 2 x 1 = 2 along the axis and 1 + 2 x 9 / 12 = 2.5 across.
    cases.push_back({"aa cone shell", BBODYTYPE_AACONESHELL,
                     [] { return Make([](AnyPrimitive& p) { p.aaCone = {{0, 0, 0, 1}, 1, 3}; }); }, 2, {0, 1.5f, 0},
                     {2.5f, 2, 2.5f}, kVector, 2, std::sqrt(3.25f), 3.1415927f, nullptr});
    cases.push_back({"no collision", BBODYTYPE_NOCOLLISION, nullptr, 1, {0, 0, 0}, {1e-4f, 1e-4f, 1e-4f}, kConstant,
                     1e-4f, 0, 0, nullptr});
    // Differs from no collision in the radius alone, which is 1e18 here and 0 there.
    cases.push_back({"always collide", BBODYTYPE_ALWAYSCOLLIDE, nullptr, 1, {0, 0, 0}, {1e-4f, 1e-4f, 1e-4f},
                     kConstant, 1e-4f, 1e18f, 0, nullptr});
    return cases;
}

// A relative tolerance with a floor: 48 may be off by 9.6e-5, while an expected 0 still gets 1e-6.
// At 1e18, where neighbouring floats are billions apart, a fixed tolerance would be useless.
float Near(float expected) { return std::max(1e-6f, std::fabs(expected) * 2e-6f); }

// Adds nothing to the fixture; it only gives these tests a group name of their own.
class Geometries : public SimTest {};

TEST_F(Geometries, EveryKindHasItsMassProperties)
{
    for (const KindCase& c : KindCases()) {
        SCOPED_TRACE(c.name);
        // Keep holds the primitive beyond this statement, since the geometry points at it and does
        // not copy it, as the check of data.data shows.
        void* primitive = c.make ? Keep(c.make()) : nullptr;
        _TBCollisionGeometry* geom = Geometry(c.type, primitive, c.mass);
        ASSERT_NE(geom, nullptr);
        EXPECT_EQ(geom->type, c.type);
        EXPECT_EQ(geom->data.data, primitive);
        ExpectFloats(geom->centreOfMass, {c.centreOfMass[0], c.centreOfMass[1], c.centreOfMass[2], 1}, 1e-6f);
        ExpectFloats(geom->centreOfRotation, {c.centreOfMass[0], c.centreOfMass[1], c.centreOfMass[2], 1}, 1e-6f);
        ExpectFloats(geom->centreOfGeometry, {c.centreOfMass[0], c.centreOfMass[1], c.centreOfMass[2], 1}, 1e-6f);
        TBMatrix tensor;
        // Gives a full matrix whatever the packing, so one check serves all kinds.
        bcCollisionGeometryGetMomentOfInertia(geom, tensor);
        ExpectDiagonal(tensor, c.moments[0], c.moments[1], c.moments[2]);
        if (c.packing != kAnyPacking) {
            EXPECT_EQ(geom->flags & (kConstant | kVector), uint32_t(c.packing));
        }
        // The inverse: reciprocals of the moments (0 for none), or a matrix
        // that multiplies out to the identity.
        if (geom->flags & (kConstant | kVector)) {
            // Reading the diagonal works for both packed forms, as the reciprocals stand there as
            // well as in the first row.
            const float(*inverse)[4] = geom->inverseMomentOfInertia;
            for (int a = 0; a < 3; ++a) {
                const float moment = c.moments[size_t(a)];
                // A moment of 0, as the plane has, must give an inverse of 0 and not a division by
                // zero.
                EXPECT_NEAR(inverse[a][a], moment ? 1 / moment : 0, Near(moment ? 1 / moment : 0)) << a;
            }
        } else {
            TBMatrix product;
            bmMatMultiply(product, geom->inverseMomentOfInertia, tensor);
            ExpectDiagonal(product, 1, 1, 1, 1e-5f);
        }
        EXPECT_NEAR(geom->minMomentOfInertia, c.minMoment, Near(c.minMoment));
        EXPECT_NEAR(geom->radius, c.radius, Near(c.radius));
        EXPECT_NEAR(geom->volume, c.volume, Near(c.volume));
        EXPECT_EQ(geom->mass, c.mass);
        // Here too 0 stands for the inverse of nothing, which the massless plane relies on.
        EXPECT_EQ(geom->inverseMass, c.mass ? 1 / c.mass : 0);
        // A new geometry has no users and is in no list.
        EXPECT_EQ(geom->useCount, 0);
        EXPECT_EQ(geom->prev, nullptr);
        EXPECT_EQ(geom->next, nullptr);
        if (c.stored)
            c.stored(geom->data);
    }
}

TEST_F(Geometries, APackedTensorKeepsItsMomentsInTheFirstRow)
{
    _TBCollisionAACylinder cylinder = {{0, 0, 0, 1}, 1, 2};
    _TBCollisionGeometry* geom = Geometry(BBODYTYPE_AACYLINDER, &cylinder, 3);
    ASSERT_EQ(geom->flags & (kConstant | kVector), uint32_t(kVector));
    // In a packed tensor [0][1] is the moment about y, not a product of inertia. The diagonal
    // holds the moments too, so the raw array is no valid matrix.
    ExpectFloats(geom->momentOfInertia[0], {1.75f, 1.5f, 1.75f}, 1e-6f);
    ExpectFloats(geom->inverseMomentOfInertia[0], {1 / 1.75f, 1 / 1.5f, 1 / 1.75f}, 1e-6f);
    EXPECT_FLOAT_EQ(geom->momentOfInertia[1][1], 1.5f);
    EXPECT_FLOAT_EQ(geom->inverseMomentOfInertia[2][2], 1 / 1.75f);
    TBMatrix clean;
    // Clears the extra entries of the first row. Code that needs a true matrix has to go through
    // this call.
    bcCollisionGeometryGetMomentOfInertia(geom, clean);
    ExpectDiagonal(clean, 1.75f, 1.5f, 1.75f);
}

TEST_F(Geometries, StoringTensors)
{
    _TBCollisionGeometry* geom = Sphere(0, 0, 0, 1, 1);
    // A zero moment has a zero inverse.
    TBMatrix diagonal;
    // Moments of 2, 0 and 4 give inverses of 0.5, 0 and 0.25. The zero also counts for the least
    // moment, which is 0 and not 2.
    bmMatScale(diagonal, 2, 0, 4);
    bcCollisionGeometrySetMomentOfInertia(geom, diagonal);
    EXPECT_EQ(geom->flags & (kConstant | kVector), uint32_t(kVector));
    ExpectFloats(geom->inverseMomentOfInertia[0], {0.5f, 0, 0.25f});
    EXPECT_EQ(geom->minMomentOfInertia, 0);
    // A singular full tensor has a zero inverse.
    TBMatrix singular = {{1, 1, 0, 0}, {1, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    // The first two rows are equal, so the determinant is 0. The off-diagonal ones rule out both
    // packings.
    bcCollisionGeometrySetMomentOfInertia(geom, singular);
    EXPECT_EQ(geom->flags & (kConstant | kVector), 0u);
    ExpectMatrixNear(geom->inverseMomentOfInertia, bZeroMatrix, 0);
    // Moments around 10^13 (their logarithms sum to 39) are scaled by
    // 1 / 10^(2 x 0.333333) before the inverse is taken.
    TBMatrix huge = {{1e13f, 1e12f, 0, 0}, {1e12f, 1e13f, 0, 0}, {0, 0, 1e13f, 0}, {0, 0, 0, 1}};
    bcCollisionGeometrySetMomentOfInertia(geom, huge);
    // About 0.215. The determinant of huge is near 1e39, beyond the largest float of about 3.4e38;
    // three such factors bring it down by 100.
    const float scale = 1.0f / std::pow(10.0f, 0.666666f);
    EXPECT_NEAR(geom->momentOfInertia[0][0], 1e13f * scale, 1e13f * scale * 1e-5f);
    EXPECT_NEAR(geom->momentOfInertia[0][1], 1e12f * scale, 1e12f * scale * 1e-5f);
    // The whole matrix is scaled, the corner entry too: its 1 becomes 0.215.
    EXPECT_NEAR(geom->momentOfInertia[3][3], scale, scale * 1e-5f);
    EXPECT_NEAR(geom->minMomentOfInertia, 1e13f * scale, 1e13f * scale * 1e-5f);
    TBMatrix product;
    // The inverse belongs to the scaled tensor in the geometry. Multiplied with the tensor passed
    // in, it would not give the identity.
    bmMatMultiply(product, geom->inverseMomentOfInertia, geom->momentOfInertia);
    ExpectDiagonal(product, 1, 1, 1, 1e-4f);
    // Just below the limit nothing is scaled.
    TBMatrix large = {{1e12f, 1e11f, 0, 0}, {1e11f, 1e12f, 0, 0}, {0, 0, 1e12f, 0}, {0, 0, 0, 1}};
    // The logarithms sum to 36 here, and a determinant near 1e36 still fits a float, so the values
    // are stored unchanged.
    bcCollisionGeometrySetMomentOfInertia(geom, large);
    EXPECT_EQ(geom->momentOfInertia[0][0], 1e12f);
}

TEST_F(Geometries, MeshesFromTheWriterTakeItsMassFields)
{
    for (CmesKind kind : {CmesKind::Grid, CmesKind::Tree}) {
        SCOPED_TRACE(kind == CmesKind::Grid ? "grid" : "tree");
        // A closed box from (0, 0, 0) to (2, 4, 6): volume 48, centre (1, 2,
        // 3), unit density.
        _TBCollisionMesh* mesh = FromBytes(Build(Box({0, 0, 0}, {2, 4, 6}, kind)));
        ASSERT_NE(mesh, nullptr);
        _TBCollisionGeometry* geom = Geometry(BBODYTYPE_MESH, mesh, 5);
        // A mesh keeps its centre of mass at 0 and is moved itself, through its position.
        // Primitives instead record the centre and have their data rewritten.
        ExpectFloats(geom->centreOfMass, {0, 0, 0, 1});
        ExpectFloats(mesh->position, {-1, -2, -3, 1}, 1e-5f);
        EXPECT_TRUE(mesh->flags & BCOLLMESHFLAG_MOVED);
        TBMatrix tensor;
        bcCollisionGeometryGetMomentOfInertia(geom, tensor);
        // A box of volume 48 at unit density: 48 x (16 + 36) / 12 = 208, 48 x 40 / 12 = 160 and 48
        // x 20 / 12 = 80. The mass of 5 given above does not enter.
        ExpectDiagonal(tensor, 208, 160, 80, 1e-4f);   // the writer's, whatever the mass
        // sqrt(4 + 16 + 36), the box's whole diagonal.
        EXPECT_NEAR(geom->radius, std::sqrt(56.0f), 1e-5f);
        EXPECT_NEAR(geom->volume, 48, 1e-3f);
    }
    // An open mesh has no volume in the file: a sphere's of its radius.
    _TBCollisionMesh* open = FromBytes(Build(Terrain(2, 1, 0, CmesKind::Grid)));
    ASSERT_NE(open, nullptr);
    _TBCollisionGeometry* geom = Geometry(BBODYTYPE_MESH, open, 1);
    // 4.1887903 is 4 / 3 x pi.
    EXPECT_NEAR(geom->volume, 4.1887903f * std::pow(geom->radius, 3.0f), 1e-3f);
}

TEST_F(Geometries, TriangleListsTakeTheirStoredBounds)
{
    _TBCollisionTriangle triangles[2] = {{{{0, 0, 0, 1}, {2, 0, 0, 1}, {0, 0, 2, 1}}, {0, 1, 0, 1}},
                                         {{{2, 0, 0, 1}, {2, 0, 2, 1}, {0, 0, 2, 1}}, {0, 1, 0, 1}}};
    for (EBBodyType type : {BBODYTYPE_TRIANGLELIST, BBODYTYPE_BOUNDEDPLANE}) {
        // A list with its bounds: centre and radius as stored; the tensor of
        // a sphere of half that radius.
        _TBCollisionTriangleList* list = Keep(_TBCollisionTriangleList{2, 4, triangles, nullptr, {1, 2, 3, 1}, 0});
        // The stored centre (1, 2, 3) does not fit the triangles, which lie at y = 0. Getting it
        // back shows that stored bounds are taken as they are.
        _TBCollisionGeometry* geom = Geometry(type, list, 1);
        ExpectFloats(geom->centreOfMass, {1, 2, 3, 1});
        ExpectFloats(geom->centreOfRotation, {1, 2, 3, 1});
        EXPECT_EQ(geom->radius, 4);
        TBMatrix tensor;
        bcCollisionGeometryGetMomentOfInertia(geom, tensor);
        // Half of the radius 4 is 2, and 0.4 x 1 x 2^2 = 1.6. The volume below uses the full
        // radius: 4^3 = 64.
        ExpectDiagonal(tensor, 1.6f, 1.6f, 1.6f);
        EXPECT_NEAR(geom->volume, 4.1887903f * 64, 1e-3f);
        // Without bounds the list gets them first.
        list = Keep(_TBCollisionTriangleList{2, 0, triangles, nullptr, {0, 0, 0, 1}, 0});
        // A radius of 0 marks a list without bounds. They are written into the caller's list, so a
        // later geometry on it finds them there.
        geom = Geometry(type, list, 1);
        // The middle of the square from (0, 0, 0) to (2, 0, 2).
        ExpectFloats(list->centre, {1, 0, 1}, 1e-6f);
        EXPECT_GT(list->radius, 0);
        EXPECT_EQ(geom->radius, list->radius);
        ExpectFloats(geom->centreOfMass, {1, 0, 1, 1}, 1e-6f);
    }
}

// A user primitive whose functions give a tensor of (1, 2, 3) x mass and a
// sphere of radius 5 about (1, 1, 1), or (answering 0) only a radius.
void UserMass(void*, float (*inertia)[4], float mass) { bmMatScale(inertia, mass, 2 * mass, 3 * mass); }

// The answer tells the caller what was filled in: 1 for the centres and the radius, 0 for the
// radius alone. The radius is therefore written before the early return.
int UserBounds(void* value, float* centreOfMass, float* centreOfGeometry, float* radius)
{
    *radius = 5;
    if (!value)
        return 0;
    bmVectorSet(centreOfMass, 1, 1, 1, 1);
    bmVectorSet(centreOfGeometry, 1, 1, 1, 1);
    return 1;
}

TEST_F(Geometries, TheUserKindAsksItsFunctions)
{
    int value = 0;
    // Only the address of value matters: not being null, it makes UserBounds set the centres.
    _TBCollisionUser* user = Keep(_TBCollisionUser{&value, UserMass, UserBounds, nullptr, nullptr});
    _TBCollisionGeometry* geom = Geometry(BBODYTYPE_USERCOLLTYPE, user, 2);
    TBMatrix tensor;
    bcCollisionGeometryGetMomentOfInertia(geom, tensor);
    // Mass 2 times (1, 2, 3).
    ExpectDiagonal(tensor, 2, 4, 6);
    ExpectFloats(geom->centreOfMass, {1, 1, 1, 1});
    ExpectFloats(geom->centreOfRotation, {1, 1, 1, 1});
    EXPECT_EQ(geom->radius, 5);
    EXPECT_NEAR(geom->volume, 4.1887903f * 125, 1e-3f);
    // A bounds function that leaves the centres: its radius, plus how far
    // the centre of geometry lies from the centre of mass (here nothing).
    _TBCollisionUser* plain = Keep(_TBCollisionUser{nullptr, nullptr, UserBounds, nullptr, nullptr});
    geom = Geometry(BBODYTYPE_USERCOLLTYPE, plain, 2);
    EXPECT_EQ(geom->radius, 5);
    ExpectFloats(geom->centreOfMass, {0, 0, 0, 1});
    // Without a mass function the tensor is zero, although the geometry has a mass of 2.
    bcCollisionGeometryGetMomentOfInertia(geom, tensor);
    ExpectDiagonal(tensor, 0, 0, 0);
}

TEST_F(Geometries, BadKindsAndCopiedPrimitives)
{
    _TBCollisionSphere sphere = SphereAt(1, 2, 3, 1);
    // One below the first kind, one past the last, and the combined kind, which only attaching can
    // make.
    for (int kind : {-1, int(BBODYTYPE_COUNT), int(BBODYTYPE_COMBINED)}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(bcCollisionGeometryCreate(nullptr, EBBodyType(kind), &sphere, 1, nullptr, 0), nullptr);
        EXPECT_TRUE(LastError("bcCollisionGeometryCreate: Unsupported type: " + std::to_string(kind)));
    }
    // The copy flag brings its own message, so it is checked before the type: the combined kind
    // got the other message above. The user kind is refused only with this flag.
    for (EBBodyType kind : {BBODYTYPE_COMBINED, BBODYTYPE_USERCOLLTYPE}) {
        EXPECT_EQ(bcCollisionGeometryCreate(nullptr, kind, &sphere, 1, nullptr, BCOLGEOMFLAG_MAKECOPYOFDATA), nullptr);
        EXPECT_TRUE(LastError("Unsupported primitive type for BCOLGEOMFLAG_MAKECOPYOFDATA: " + std::to_string(kind)));
    }
    // A copy is made relative; the caller's record stays as it was and the
    // copy goes with the geometry.
    _TBCollisionGeometry* geom = Geometry(BBODYTYPE_SPHERE, &sphere, 1,
                                          BCOLGEOMFLAG_MAKECOPYOFDATA | BCOLGEOMFLAG_DELETEDATAWITHGEOM);
    // Without the flag the geometry would keep the caller's pointer and shift the caller's own
    // sphere.
    EXPECT_NE(geom->data.sphere, &sphere);
    ExpectFloats(sphere.centre, {1, 2, 3, 1});
    ExpectFloats(geom->data.sphere->centre, {0, 0, 0, 1});
    EXPECT_EQ(geom->data.sphere->radius, 1);
    // Kinds without a record copy none.
    _TBCollisionGeometry* none =
        Geometry(BBODYTYPE_ALWAYSCOLLIDE, &sphere, 1, BCOLGEOMFLAG_MAKECOPYOFDATA | BCOLGEOMFLAG_DELETEDATAWITHGEOM);
    // The caller's pointer is dropped rather than kept; otherwise DELETEDATAWITHGEOM would free a
    // sphere on the stack.
    EXPECT_EQ(none->data.data, nullptr);
}

TEST_F(Geometries, DeletingGeometry)
{
    // A caller's record is marked, not freed; its primitive goes with
    // DELETEDATAWITHGEOM.
    _TBCollisionGeometry record;
    // From the library's heap, because DELETEDATAWITHGEOM has the geometry free it; memory from
    // the stack or from Keep would not do.
    auto* sphere = static_cast<_TBCollisionSphere*>(bkHeapAlloc(sizeof(_TBCollisionSphere), "File", 0, BHEAP_KIND_MALLOC | BMODULE_COLLISION));
    *sphere = SphereAt(0, 0, 0, 1);
    // Given memory for the record, creation returns that same address.
    ASSERT_EQ(bcCollisionGeometryCreate(&record, BBODYTYPE_SPHERE, sphere, 1, nullptr,
                                        BCOLGEOMFLAG_DELETEDATAWITHGEOM),
              &record);
    // CALLERMEMORY is added by creation and MOICONSTANT comes from the sphere's tensor; the caller
    // passed only the remaining flag.
    EXPECT_EQ(record.flags, BCOLGEOMFLAG_CALLERMEMORY | BCOLGEOMFLAG_DELETEDATAWITHGEOM | BCOLGEOMFLAG_MOICONSTANT);
    bcCollisionGeometryDelete(&record, 0);
    EXPECT_TRUE(record.flags & BCOLGEOMFLAG_DELETED);
    // A geometry a body uses stays, with a message, until the body is gone.
    _TBCollisionGeometry* used = Sphere(0, 0, 0, 1, 1);
    _TBBody* body = Body(used);
    // The delete is refused, not put off: the geometry is still read after its body has gone.
    bcCollisionGeometryDelete(used, 0);
    EXPECT_TRUE(LastError("bcCollisionGeometryDelete: Geometry still used by 1"));
    EXPECT_EQ(used->useCount, 1);
    // Deleting the body gives its use back, which brings the count to 0.
    Delete(body);
    EXPECT_EQ(used->useCount, 0);
}

}   // namespace
