// Seeded random cross-checks. Bodies of every placed kind at random poses:
// each world copy is the primitive as made, moved by hand, and every point
// sampled inside it lies within the body's bounds and its radius. Tensors of
// turned boxes and of combined boxes and spheres against the inertia of
// points sampled through their volumes.
#include <random>

#include "bCollision/bSimulation/bSimulationInternal.h"
#include "bSimulationTestEnv.h"

namespace {

// Compares what the collision library computes with values worked out separately by hand. The pose
// test builds each geometry together with two functions, one drawing points in the geometry's own
// frame and one checking the world copy, then runs both for two poses of the same body. The tensor
// tests feed grid points to Sampled, which must be finished before it is compared. Shapes, masses
// and poses come from the fixture's single generator, so adding or moving a draw changes every
// case after it in that test.
constexpr float kTolerance = 2e-4f;

class RandomBodies : public SimTest {
protected:
    float Uniform(float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); }

    void RandomVector(float* v, float low, float high)
    {
        bmVectorSet(v, Uniform(low, high), Uniform(low, high), Uniform(low, high), 1);
    }

    // Draws an axis again while bmVectorNorm returns less than 0.1, so a draw close to zero, whose
    // direction is poorly defined, does not reach Turn. The angle covers nearly a full half turn
    // either way.
    void RandomTurn(float* q)
    {
        TBVector axis;
        do
            RandomVector(axis, -1, 1);
        while (bmVectorNorm(axis, axis) < 0.1f);
        Turn(q, axis[0], axis[1], axis[2], Uniform(-3.1f, 3.1f));
    }

    // A point inside the unit ball.
    void InBall(float* v)
    {
        // Points of the cube outside the ball are thrown away rather than scaled back, which keeps
        // the remaining ones evenly spread. About half the draws (pi / 6) are kept.
        do
            RandomVector(v, -1, 1);
        while (bmVectorSquaredLen(v) > 1);
    }

    // A record of the axial kind (its shell shares it).
    void* MakeAxial(EBBodyType type, const float* base, const float* q, float radius, float length)
    {
        // Only the pointer for the given type is set. Any type not listed falls through to the
        // cone record, so a new axial kind needs its own case.
        _UBGeometryType data;
        switch (type) {
        case BBODYTYPE_AACYLINDER:
            data.aaCylinder = Keep(_TBCollisionAACylinder{});
            break;
        case BBODYTYPE_AACAPSULE:
            data.aaCapsule = Keep(_TBCollisionAACapsule{});
            break;
        case BBODYTYPE_AACONE:
            data.aaCone = Keep(_TBCollisionAACone{});
            break;
        case BBODYTYPE_CYLINDER:
            data.cylinder = Keep(_TBCollisionCylinder{});
            break;
        case BBODYTYPE_CAPSULE:
            data.capsule = Keep(_TBCollisionCapsule{});
            break;
        default:
            data.cone = Keep(_TBCollisionCone{});
            break;
        }
        // The view points at the fields inside the record, so writing through it fills the record
        // without a second switch on the type.
        TBAxialView view;
        bAxialView(type, data, &view);
        bmVectorSet(view.base, base[0], base[1], base[2], 1);
        *view.radius = radius;
        *view.length = length;
        // Axis-aligned kinds have no orientation to write, and for them q is ignored.
        if (view.orientation)
            bmQuatCopy(view.orientation, q);
        return data.data;
    }

    // The seed is fixed, and the test framework makes a new fixture for each test, so a test draws
    // the same sequence whichever others run with it. The distributions may still give different
    // values under another standard library.
    std::mt19937 random{20240527};
};

// x . m (w = 1).
void Place(float* out, const float* x, const TBMatrix m)
{
    // The fourth component is set here because some samplers, such as those of the triangle and
    // the axis-aligned box, write only three floats. It must be 1 for the translation row of m to
    // count.
    const TBVector p = {x[0], x[1], x[2], 1};
    bmMatMultiplyVector2(out, m, p);
}

void ExpectPlaced(const float* actual, const float* local, const TBMatrix m)
{
    TBVector expected;
    Place(expected, local, m);
    ExpectFloats(actual, {expected[0], expected[1], expected[2], 1}, kTolerance);
}

// The body's turn is applied after the local one, so the product has local first and q second.
// This matches the row-vector order used in Place.
void ExpectTurned(const float* actual, const float* local, const float* q)
{
    TBQuaternion expected;
    bmQuatMultiply(expected, local, q);
    ExpectFloats(actual, {expected[0], expected[1], expected[2], expected[3]}, 1e-5f);
}

TEST_F(RandomBodies, WorldCopiesAndBoundsFollowThePose)
{
    // The two meshes are built once and shared by all trials, one with a tree and one with a grid.
    _TBCollisionMesh* meshes[2] = {FromBytes(Build(Box({-1, 0, 2}, {3, 1, 4}, CmesKind::Tree))),
                                   FromBytes(Build(Terrain(3, 1.5f, 9, CmesKind::Grid)))};
    ASSERT_TRUE(meshes[0] && meshes[1]);
    for (int trial = 0; trial < 300; ++trial) {
        SCOPED_TRACE(trial);
        // Cycling through the cases instead of drawing them gives each of the 15 exactly 20 of the
        // 300 trials.
        const int pick = trial % 15;
        TBQuaternion spin;
        RandomTurn(spin);
        TBVector base, half;
        RandomVector(base, -3, 3);
        // What half means depends on the case: half extents for the turned box, the whole edge
        // lengths for the axis-aligned box, and plain coordinates for the line and the triangle.
        RandomVector(half, 0.2f, 2);
        const float radius = Uniform(0.2f, 1.5f), length = Uniform(0.1f, 3);
        _TBCollisionGeometry* geom = nullptr;
        // Both functions are called after the switch has ended, so the lambdas stored in them copy
        // the case's local records. Capturing those by reference would leave them dangling.
        std::function<void(float*)> sample;
        std::function<void(_UBGeometryType, const TBMatrix, const float*)> check;
        // Set for records that can't hold a turn. Their bodies keep the identity orientation in
        // both poses, since a turned one could not be compared field by field.
        bool axisAligned = false;
        // Axial kinds: a point at height t and distance s of the radius.
        const auto axial = [&](EBBodyType type, bool oriented, bool capsule, bool cone) {
            axisAligned = !oriented;
            // The spin is passed for aligned kinds too, but MakeAxial stores it only where the
            // record has an orientation.
            void* record = MakeAxial(type, base, spin, radius, length);
            const TBVector origin = {base[0], base[1], base[2], 1};
            TBQuaternion turn;
            bmQuatCopy(turn, oriented ? spin : bIdentityQuaternion);
            sample = [=, this](float* out) {
                TBVector local;
                if (capsule) {
                    InBall(local);
                    bmVectorCMul(local, radius);
                    // Sliding a ball point up the axis by 0 to length stays inside the capsule,
                    // whose base is the centre of its lower cap. With radius 1 and length 2 the
                    // heights run from -1 to 3.
                    local[1] += Uniform(0, length);
                } else {
                    const float t = Uniform(0, 1), a = Uniform(0, 6.2831855f);
                    // The square root spreads points evenly over the disc instead of crowding them
                    // at the axis. A cone's reach shrinks linearly with height: at t = 0.25 it is
                    // at most 0.75 of the radius, and at t = 1 it is zero.
                    const float reach = radius * std::sqrt(Uniform(0, 1)) * (cone ? 1 - t : 1);
                    bmVectorSet(local, reach * std::cos(a), t * length, reach * std::sin(a), 1);
                }
                // The turn comes before the origin is added, because the record turns about its
                // base and not about the frame's origin.
                bmQuatRotateVector(turn, local);
                bmVectorAdd(out, local, origin);
            };
            check = [=](_UBGeometryType world, const TBMatrix m, const float* q) {
                TBAxialView view;
                // A failure here returns from this lambda only. It keeps the null fields of the
                // view from being read, but the trial goes on to its sampled points.
                ASSERT_TRUE(bAxialView(type, world, &view));
                ExpectPlaced(view.base, origin, m);
                // Compared exactly, because placing a body must copy sizes unchanged.
                EXPECT_EQ(*view.radius, radius);
                EXPECT_EQ(*view.length, length);
                if (oriented)
                    ExpectTurned(view.orientation, turn, q);
            };
            return record;
        };
        switch (pick) {
        case 0: {
            const TBVector point = {base[0], base[1], base[2], 1};
            geom = Geometry(BBODYTYPE_POINT, Keep(_TBCollisionPoint{{base[0], base[1], base[2], 1}}), 1);
            sample = [=](float* out) { bmVectorCopy(out, point); };
            check = [=](_UBGeometryType w, const TBMatrix m, const float*) { ExpectPlaced(w.point->position, point, m); };
            break;
        }
        case 1: {
            // The end point is a position of its own and not an offset from the start, so it is
            // placed by the full matrix like the start.
            const _TBCollisionLine line = {{base[0], base[1], base[2], 1}, {half[0], half[1], half[2], 1}};
            geom = Geometry(BBODYTYPE_LINE, Keep(line), 1);
            sample = [=, this](float* out) { bmVectorLerp(out, line.start, line.end, Uniform(0, 1)); };
            check = [=](_UBGeometryType w, const TBMatrix m, const float*) {
                ExpectPlaced(w.line->start, line.start, m);
                ExpectPlaced(w.line->end, line.end, m);
            };
            break;
        }
        case 2: {
            _TBCollisionTriangle tri = {{{base[0], base[1], base[2], 1}, {half[0], 0, half[2], 1}, {0, half[1], 1, 1}}, {}};
            bmVectorGetPlaneContainingPoints(tri.normal, tri.vertex[0], tri.vertex[1], tri.vertex[2]);
            tri.normal[3] = 1;
            geom = Geometry(BBODYTYPE_TRIANGLE, Keep(tri), 1);
            sample = [=, this](float* out) {
                float a = Uniform(0, 1), b = Uniform(0, 1);
                // Folds the far half of the parallelogram back onto the triangle. For example a =
                // 0.7 and b = 0.6 become 0.3 and 0.4, whose sum is below 1.
                if (a + b > 1) {
                    a = 1 - a;
                    b = 1 - b;
                }
                for (int k = 0; k < 3; ++k)
                    out[k] = tri.vertex[0][k] + a * (tri.vertex[1][k] - tri.vertex[0][k]) +
                             b * (tri.vertex[2][k] - tri.vertex[0][k]);
            };
            check = [=](_UBGeometryType w, const TBMatrix m, const float*) {
                for (int k = 0; k < 3; ++k)
                    ExpectPlaced(w.triangle->vertex[k], tri.vertex[k], m);
                TBVector normal;
                // Only the 3x3 part is applied, since a normal must turn with the body but not
                // move with it.
                bmMatMultiply33Vector2(normal, m, tri.normal);
                ExpectFloats(w.triangle->normal, {normal[0], normal[1], normal[2], 1}, 1e-5f);
            };
            break;
        }
        case 3:
        case 4: {
            const _TBCollisionSphere sphere = SphereAt(base[0], base[1], base[2], radius);
            // The sphere and its shell use the same record, so only the geometry type differs
            // between the two cases.
            geom = Geometry(pick == 3 ? BBODYTYPE_SPHERE : BBODYTYPE_SPHERESHELL, Keep(sphere), 1);
            sample = [=, this](float* out) {
                InBall(out);
                bmVectorCMul(out, radius);
                bmVectorAdd(out, sphere.centre);
            };
            check = [=](_UBGeometryType w, const TBMatrix m, const float*) {
                ExpectPlaced(w.sphere->centre, sphere.centre, m);
                EXPECT_EQ(w.sphere->radius, radius);
            };
            break;
        }
        case 5: {
            axisAligned = true;
            const _TBCollisionAABox box = {{base[0], base[1], base[2], 1},
                                           {base[0] + half[0], base[1] + half[1], base[2] + half[2], 1}};
            geom = Geometry(BBODYTYPE_AABOX, Keep(box), 1);
            sample = [=, this](float* out) {
                for (int a = 0; a < 3; ++a)
                    out[a] = Uniform(box.min[a], box.max[a]);
            };
            check = [=](_UBGeometryType w, const TBMatrix m, const float*) {
                ExpectPlaced(w.aaBox->min, box.min, m);
                ExpectPlaced(w.aaBox->max, box.max, m);
            };
            break;
        }
        case 6: {
            _TBCollisionBox box = {{base[0], base[1], base[2], 1}, {}, {half[0], half[1], half[2], 0}};
            bmQuatCopy(box.orientation, spin);
            geom = Geometry(BBODYTYPE_BOX, Keep(box), 1);
            sample = [=, this](float* out) {
                // The point is chosen in the box's own axes, where the limits are the half
                // extents, then turned and moved to the centre.
                TBVector local = {Uniform(-1, 1) * box.halfExtents[0], Uniform(-1, 1) * box.halfExtents[1],
                                  Uniform(-1, 1) * box.halfExtents[2], 1};
                bmQuatRotateVector(box.orientation, local);
                bmVectorAdd(out, local, box.centre);
            };
            check = [=](_UBGeometryType w, const TBMatrix m, const float* q) {
                ExpectPlaced(w.box->centre, box.centre, m);
                ExpectTurned(w.box->orientation, box.orientation, q);
                ExpectFloats(w.box->halfExtents, {box.halfExtents[0], box.halfExtents[1], box.halfExtents[2]});
            };
            break;
        }
        case 7:
            geom = Geometry(BBODYTYPE_AACYLINDER, axial(BBODYTYPE_AACYLINDER, false, false, false), 1);
            break;
        case 8:
            // The shell is created with its own type, but its record is filled and viewed as a
            // plain cylinder. The samples fill the whole solid, which has the same extent as its
            // wall.
            geom = Geometry(BBODYTYPE_CYLINDERSHELL, axial(BBODYTYPE_CYLINDER, true, false, false), 1);
            break;
        case 9:
            geom = Geometry(BBODYTYPE_AACAPSULE, axial(BBODYTYPE_AACAPSULE, false, true, false), 1);
            break;
        case 10:
            geom = Geometry(BBODYTYPE_CAPSULE, axial(BBODYTYPE_CAPSULE, true, true, false), 1);
            break;
        case 11:
            geom = Geometry(BBODYTYPE_AACONE, axial(BBODYTYPE_AACONE, false, false, true), 1);
            break;
        case 12:
            geom = Geometry(BBODYTYPE_CONE, axial(BBODYTYPE_CONE, true, false, true), 1);
            break;
        case 13:
        case 14: {
            // A mesh keeps its file's frame: its vertices are placed as they
            // are in the file.
            _TBCollisionMesh* mesh = meshes[pick - 13];
            geom = Geometry(BBODYTYPE_MESH, mesh, 1);
            sample = [=, this](float* out) {
                // Vertices are enough: every point of a triangle lies between its corners, so a
                // box or ball that holds the corners holds the triangle too.
                const float* v = mesh->vertices[std::uniform_int_distribution<uint32_t>(0, mesh->vertexCount - 1)(random)];
                bmVectorSet(out, v[0], v[1], v[2], 1);
            };
            check = [=](_UBGeometryType w, const TBMatrix m, const float* q) {
                // The world copy of a mesh stores the pose, so it is compared with the translation
                // row and the quaternion themselves rather than with placed points.
                ExpectFloats(w.mesh->position, {m[3][0], m[3][1], m[3][2]}, kTolerance);
                ExpectFloats(w.mesh->orientation, {q[0], q[1], q[2], q[3]}, 1e-6f);
            };
            break;
        }
        }
        ASSERT_NE(geom, nullptr);
        // Two poses: as created, then turned about the centre of rotation
        // and moved by the geometry-frame origin.
        TBVector at;
        TBQuaternion q;
        RandomVector(at, -20, 20);
        if (axisAligned)
            bmQuatCopy(q, bIdentityQuaternion);
        else
            RandomTurn(q);
        _TBBody* body = Body(geom, {at[0], at[1], at[2]}, q);
        for (int pose = 0; pose < 2; ++pose) {
            SCOPED_TRACE(pose);
            if (pose == 1) {
                RandomVector(at, -20, 20);
                if (!axisAligned)
                    RandomTurn(q);
                // The turn goes first. Turning about a centre of rotation away from the origin
                // also moves the origin, and setting the position by the origin afterwards brings
                // it back to at, which the matrix below relies on.
                bBodySetOrientation(body, q, BBODYPOSREF_ROTATION);
                bBodySetPosition(body, at, BBODYPOSREF_ORIGIN, 0);
            }
            TBMatrix m;
            // Built from q and at alone, so the expected values don't depend on anything the body
            // has stored.
            bmQuatToMatrix(m, q);
            bmVectorSet(m[3], at[0], at[1], at[2], 1);
            check(body->worldGeometry, m, q);
            for (int s = 0; s < 50; ++s) {
                TBVector local, world;
                sample(local);
                Place(world, local, m);
                for (int a = 0; a < 3; ++a) {
                    ASSERT_GE(world[a], body->bounds.min[a] - kTolerance);
                    ASSERT_LE(world[a], body->bounds.max[a] + kTolerance);
                }
                // The distance is taken from the body's position and not from at, because that
                // need not be the origin of the geometry's frame.
                ASSERT_LE(bmVectorDistance(world, body->position), geom->radius + kTolerance);
            }
        }
    }
}

TEST_F(RandomBodies, ACombinedBodyPlacesItsChildren)
{
    for (int trial = 0; trial < 50; ++trial) {
        SCOPED_TRACE(trial);
        TBVector first, second, half;
        RandomVector(first, -3, 3);
        RandomVector(second, -3, 3);
        RandomVector(half, 0.2f, 1.5f);
        _TBCollisionBox box = {{0, 0, 0, 1}, {}, {half[0], half[1], half[2], 0}};
        RandomTurn(box.orientation);
        // Expected values are taken from this copy, made before the record is handed over.
        const _TBCollisionBox original = box;
        const float radius = Uniform(0.2f, 1.5f);
        _TBCollisionGeometry* ball = Sphere(0, 0, 0, radius, Uniform(0.5f, 3));
        _TBCollisionGeometry* brick = Geometry(BBODYTYPE_BOX, Keep(box), Uniform(0.5f, 3));
        // Attaching to null creates the combined geometry. The second attach extends the same one,
        // so its result isn't needed.
        _TBCollisionGeometry* combined = bcCollisionGeometryAttach(nullptr, ball, first, nullptr, 2);
        geometries.push_back(combined);
        bcCollisionGeometryAttach(combined, brick, second, nullptr, 2);
        TBVector at;
        TBQuaternion q;
        RandomVector(at, -20, 20);
        RandomTurn(q);
        _TBBody* body = Body(combined, {at[0], at[1], at[2]}, q);
        TBMatrix m;
        bmQuatToMatrix(m, q);
        bmVectorSet(m[3], at[0], at[1], at[2], 1);
        // Children stand in the order they were attached: the ball first, then the brick.
        _UBGeometryType* children = body->worldGeometry.children;
        ExpectPlaced(children[0].sphere->centre, first, m);
        EXPECT_EQ(children[0].sphere->radius, radius);
        ExpectPlaced(children[1].box->centre, second, m);
        // No turn was given when attaching, so the brick's own orientation is combined with the
        // body's alone.
        ExpectTurned(children[1].box->orientation, original.orientation, q);
        // Both children lie within the combined radius of the body's position.
        for (int s = 0; s < 50; ++s) {
            TBVector local, world;
            InBall(local);
            bmVectorCMul(local, radius);
            bmVectorAdd(local, first);
            Place(world, local, m);
            ASSERT_LE(bmVectorDistance(world, body->position), combined->radius + kTolerance);
            // Follows the order of placement: the point is turned in the brick's own frame, moved
            // by its attachment offset, then placed by the body's pose.
            bmVectorSet(local, Uniform(-1, 1) * half[0], Uniform(-1, 1) * half[1], Uniform(-1, 1) * half[2], 1);
            bmQuatRotateVector(original.orientation, local);
            bmVectorAdd(local, second);
            Place(world, local, m);
            ASSERT_LE(bmVectorDistance(world, body->position), combined->radius + kTolerance);
        }
    }
}

// The inertia tensor of equal point masses about a centre.
struct Sampled {
    double tensor[3][3] = {};
    // Holds the sum of mass times position until Finish divides it by the total mass.
    double centre[3] = {};
    double mass = 0;

    // Samples are stored because the tensor needs the final centre, which isn't known until the
    // last one has been added.
    void Add(const float* x, double m)
    {
        for (int a = 0; a < 3; ++a)
            centre[a] += m * x[a];
        mass += m;
        samples.push_back({x[0], x[1], x[2], m});
    }

    // The tensor about the samples' own centre of mass.
    void Finish()
    {
        // Call this once, after at least one Add. With no samples it would divide by zero, and a
        // second call would divide the centre again and add to the tensor twice.
        for (double& c : centre)
            c /= mass;
        for (const auto& s : samples) {
            const double r[3] = {s[0] - centre[0], s[1] - centre[1], s[2] - centre[2]};
            const double r2 = r[0] * r[0] + r[1] * r[1] + r[2] * r[2];
            // Adds m * (r2 - r_i * r_i) on the diagonal and -m * r_i * r_j off it. A mass of 2 at
            // (1, 0, 0) from the centre gives a diagonal of 0, 2, 2.
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    tensor[i][j] += s[3] * ((i == j ? r2 : 0) - r[i] * r[j]);
        }
    }

    void ExpectMatches(const _TBCollisionGeometry* geom, double relative) const
    {
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(geom->centreOfMass[a], centre[a], 1e-3) << "centre " << a;
        TBMatrix actual;
        bcCollisionGeometryGetMomentOfInertia(geom, actual);
        // The tolerance is scaled by the largest diagonal element, as off-diagonal ones may be
        // near zero and have no useful relative error. With a largest element of 50 and relative
        // 2e-3, each may differ by 0.1.
        const double scale = std::max({tensor[0][0], tensor[1][1], tensor[2][2]});
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(actual[i][j], tensor[i][j], relative * scale) << "element " << i << j;
    }

    std::vector<std::array<double, 4>> samples;
};

// Points on a grid of n cells a side over a box turned by q about its
// centre, each weighing mass / n^3.
void SampleBox(Sampled* sampled, const float* centre, const float* half, const float* q, float mass, int n)
{
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k) {
                // Uses cell centres, so no point lies on a face. With n = 4 the factors are -0.75,
                // -0.25, 0.25 and 0.75.
                TBVector local = {half[0] * ((2 * i + 1) / float(n) - 1), half[1] * ((2 * j + 1) / float(n) - 1),
                                  half[2] * ((2 * k + 1) / float(n) - 1), 1};
                bmQuatRotateVector(q, local);
                bmVectorAdd(local, centre);
                sampled->Add(local, double(mass) / (double(n) * n * n));
            }
}

// Points on a grid inside a sphere, sharing its mass.
void SampleSphere(Sampled* sampled, const float* centre, float radius, float mass, int n)
{
    // The points are gathered before any is added, since each one's share of the mass depends on
    // how many fall inside. The total then equals the given mass for any grid that has points
    // inside.
    std::vector<std::array<float, 4>> inside;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k) {
                const TBVector local = {radius * ((2 * i + 1) / float(n) - 1), radius * ((2 * j + 1) / float(n) - 1),
                                        radius * ((2 * k + 1) / float(n) - 1), 1};
                if (bmVectorSquaredLen(local) <= radius * radius)
                    inside.push_back({centre[0] + local[0], centre[1] + local[1], centre[2] + local[2], 1});
            }
    for (const auto& p : inside)
        sampled->Add(p.data(), double(mass) / double(inside.size()));
}

TEST_F(RandomBodies, TurnedBoxTensorsMatchSampledInertia)
{
    for (int trial = 0; trial < 20; ++trial) {
        SCOPED_TRACE(trial);
        _TBCollisionBox box = {{0, 0, 0, 1}, {}, {0, 0, 0, 0}};
        // The centre is away from the origin, so a tensor taken about the origin instead of the
        // centre of mass would not match.
        RandomVector(box.centre, -2, 2);
        RandomVector(box.halfExtents, 0.2f, 2);
        RandomTurn(box.orientation);
        const float mass = Uniform(0.5f, 10);
        Sampled sampled;
        SampleBox(&sampled, box.centre, box.halfExtents, box.orientation, mass, 30);
        sampled.Finish();
        // On 30 cells a side the mean squared coordinate falls short by 1 part in 900, about 0.11
        // percent, which the tolerance of 0.2 percent covers.
        sampled.ExpectMatches(Geometry(BBODYTYPE_BOX, Keep(box), mass), 2e-3);
    }
}

TEST_F(RandomBodies, CombinedTensorsMatchSampledInertia)
{
    for (int trial = 0; trial < 6; ++trial) {
        SCOPED_TRACE(trial);
        Sampled sampled;
        _TBCollisionGeometry* combined = nullptr;
        for (int child = 0; child < 4; ++child) {
            TBVector at, half;
            RandomVector(at, -4, 4);
            RandomVector(half, 0.2f, 1.5f);
            const float mass = Uniform(0.5f, 5);
            _TBCollisionGeometry* geom;
            // Odd children are boxes and even ones spheres. Each is centred in its own frame, so
            // its attachment offset is also the centre for its samples.
            if (child % 2) {
                geom = Geometry(BBODYTYPE_AABOX,
                                Keep(_TBCollisionAABox{{-half[0], -half[1], -half[2], 1}, {half[0], half[1], half[2], 1}}),
                                mass);
                SampleBox(&sampled, at, half, bIdentityQuaternion, mass, 24);
            } else {
                geom = Sphere(0, 0, 0, half[0], mass);
                SampleSphere(&sampled, at, half[0], mass, 40);
            }
            combined = bcCollisionGeometryAttach(combined, geom, at, nullptr, 4);
            // Later attaches extend the geometry made by the first, so it is recorded only once.
            if (child == 0)
                geometries.push_back(combined);
        }
        sampled.Finish();
        // Looser than for a single box, because a cubic grid follows a sphere's surface only in
        // steps.
        sampled.ExpectMatches(combined, 1e-2);
    }
}

}   // namespace
