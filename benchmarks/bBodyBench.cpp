// Rigid bodies: an impulse at an offset on the scalar path (a sphere, whose
// tensor is a multiple of the identity) and on the full-tensor path (a turned
// box), and placing a static body of each kind (bBodySetPosition, which
// moves its world copy and its bounds). Compare with BM_MatMultiply.
#include <benchmark/benchmark.h>

#include <vector>

#include "bBenchPlatform.h"
#include "bCollision/bCollision.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMaths.h"
#include "cmes/cmes.h"
#include "tests/Korba/Common/Src/bCollision/bCollisionFixtures.h"

namespace {

// A fresh platform and heap with one geometry and a body on it, all gone
// when the benchmark ends.
struct OneBody {
    // Declared first, so destroyed last: the destructor's body and the other members still have
    // the platform and its heap.
    BenchPlatform platform;
    // Kept here so that the bytes outlast the mesh built from them.
    std::vector<uint8_t> meshFile;
    _TBCollisionMesh* mesh = nullptr;
    std::vector<_TBCollisionGeometry*> geometries;
    _TBBody* body = nullptr;

    OneBody() { bInitHeap(nullptr, 8 * 1024 * 1024); }

    ~OneBody()
    {
        // Users go before what they use: the body, then its geometries, then the mesh under them.
        // A benchmark that stops early leaves some of these null, hence the tests.
        if (body)
            bcBodyDelete(body, 0);
        // Newest first: a combined geometry is kept after its two children, so it is deleted
        // before them.
        for (auto it = geometries.rbegin(); it != geometries.rend(); ++it)
            bcCollisionGeometryDelete(*it, 0);
        if (mesh)
            bDeleteCollisionMesh(&mesh->info);
    }

    // Hands its argument back, so a create call can be wrapped in place while the destructor
    // learns what to delete.
    _TBCollisionGeometry* Keep(_TBCollisionGeometry* geom)
    {
        geometries.push_back(geom);
        return geom;
    }
};

// The primitive records of every placed kind, as made.
struct Records {
    _TBCollisionPoint point = {{1, 2, 3, 1}};
    _TBCollisionLine line = {{0, 0, 0, 1}, {1, 2, 3, 1}};
    // The three corners lie in the plane y = 0, and the fourth vector is that plane's unit normal.
    _TBCollisionTriangle triangle = {{{0, 0, 0, 1}, {2, 0, 0, 1}, {0, 0, 2, 1}}, {0, 1, 0, 1}};
    _TBCollisionPlane plane = {{0, 1, 0}, 1};
    _TBCollisionSphere sphere = {{0, 0, 0, 1}, 1};
    _TBCollisionAABox aaBox = {{0, 0, 0, 1}, {1, 2, 3, 1}};
    // The rotation is a unit quaternion: 0.04 + 0.09 + 0.01 + 0.86 = 1. The other turned kinds
    // below use the same one.
    _TBCollisionBox box = {{0, 0, 0, 1}, {0.2f, 0.3f, 0.1f, 0.927362f}, {1, 2, 3, 0}};
    _TBCollisionAACylinder aaCylinder = {{0, 0, 0, 1}, 1, 2};
    _TBCollisionCylinder cylinder = {{0, 0, 0, 1}, {0.2f, 0.3f, 0.1f, 0.927362f}, 1, 2};
    _TBCollisionAACapsule aaCapsule = {{0, 0, 0, 1}, 0.5f, 2};
    _TBCollisionCapsule capsule = {{0, 0, 0, 1}, {0.2f, 0.3f, 0.1f, 0.927362f}, 0.5f, 2};
    _TBCollisionAACone aaCone = {{0, 0, 0, 1}, 1, 2};
    _TBCollisionCone cone = {{0, 0, 0, 1}, {0.2f, 0.3f, 0.1f, 0.927362f}, 1, 2};
    // Two spheres of radius 1 with centres 2 apart, so they touch at x = 1.
    _TBCollisionSphere children[2] = {{{0, 0, 0, 1}, 1}, {{2, 0, 0, 1}, 1}};
};

// The benchmark's argument is an index into this table. A kind added here also needs a record in
// RecordOf, or a branch of its own in BM_BodyPlaceStatic.
constexpr EBBodyType kPlacedKinds[] = {
    BBODYTYPE_POINT,      BBODYTYPE_LINE,     BBODYTYPE_TRIANGLE,  BBODYTYPE_PLANE,   BBODYTYPE_SPHERE,
    BBODYTYPE_AABOX,      BBODYTYPE_BOX,      BBODYTYPE_AACYLINDER, BBODYTYPE_CYLINDER, BBODYTYPE_AACAPSULE,
    BBODYTYPE_CAPSULE,    BBODYTYPE_AACONE,   BBODYTYPE_CONE,      BBODYTYPE_MESH,    BBODYTYPE_COMBINED,
};

// The default case serves the cone. Meshes and combined bodies have no record and would get the
// cone's, so the caller must deal with them first.
void* RecordOf(Records* r, EBBodyType type)
{
    switch (type) {
    case BBODYTYPE_POINT: return &r->point;
    case BBODYTYPE_LINE: return &r->line;
    case BBODYTYPE_TRIANGLE: return &r->triangle;
    case BBODYTYPE_PLANE: return &r->plane;
    case BBODYTYPE_SPHERE: return &r->sphere;
    case BBODYTYPE_AABOX: return &r->aaBox;
    case BBODYTYPE_BOX: return &r->box;
    case BBODYTYPE_AACYLINDER: return &r->aaCylinder;
    case BBODYTYPE_CYLINDER: return &r->cylinder;
    case BBODYTYPE_AACAPSULE: return &r->aaCapsule;
    case BBODYTYPE_CAPSULE: return &r->capsule;
    case BBODYTYPE_AACONE: return &r->aaCone;
    default: return &r->cone;
    }
}

void BM_BodyApplyImpulse(benchmark::State& state, bool fullTensor)
{
    OneBody one;
    Records records;
    TBQuaternion turn;
    bmEulerToQuatXYZ(turn, 0.3f, -0.7f, 1.1f);
    _TBCollisionGeometry* geom = fullTensor ? bcCollisionGeometryCreate(nullptr, BBODYTYPE_BOX, &records.box, 12, nullptr, 0)
                                            : bcCollisionGeometryCreate(nullptr, BBODYTYPE_SPHERE, &records.sphere, 2,
                                                                        nullptr, 0);
    one.Keep(geom);
    one.body = bcBodyCreate(nullptr, geom, nullptr, nullptr, fullTensor ? turn : nullptr, BBODYFLAG_MOVING, 0, nullptr);
    // The flag must be set for the scalar path and clear for the full tensor; equality with
    // fullTensor means the body would take the other path and the figure would carry the wrong
    // name.
    if (!one.body || bool(geom->flags & BCOLGEOMFLAG_MOICONSTANT) == fullTensor) {
        state.SkipWithError("not the path asked for");
        return;
    }
    // The cross product of the point and the impulse is (-0.00075, -0.00225, -0.00125), nonzero on
    // each axis, so about the origin the impulse turns the body as well as pushing it.
    const TBVector impulse = {0.001f, -0.002f, 0.003f, 1}, at = {0.5f, 0.25f, -0.75f, 1};
    for (auto _ : state) {
        bBodyApplyImpulse(one.body, 1.0f, impulse, at);
        // Makes the compiler treat the body's memory as read here, so the stores of each pass have
        // to be carried out.
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(one.body->angularVelocity);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_BodyApplyImpulse, scalar, false);
BENCHMARK_CAPTURE(BM_BodyApplyImpulse, fullTensor, true);

void BM_BodyPlaceStatic(benchmark::State& state)
{
    const EBBodyType type = kPlacedKinds[state.range(0)];
    state.SetLabel(bSimBodyNameType[type]);
    OneBody one;
    Records records;
    _TBCollisionGeometry* geom;
    if (type == BBODYTYPE_MESH) {
        one.meshFile.clear();
        std::string error;
        CmesSource source;
        source.mesh = Terrain(8, 1, 3, CmesKind::Tree);
        cmesBuild(source, &one.meshFile, &error);
        one.mesh = bBuildCollisionMesh(one.meshFile.data(), uint32_t(one.meshFile.size()), 0);
        // A mesh that was not built leaves the geometry null, which ends in the skip below.
        geom = one.mesh ? one.Keep(bcCollisionGeometryCreate(nullptr, type, one.mesh, 1, nullptr, 0)) : nullptr;
    } else if (type == BBODYTYPE_COMBINED) {
        _TBCollisionGeometry* a = one.Keep(bcCollisionGeometryCreate(nullptr, BBODYTYPE_SPHERE, &records.children[0], 1, nullptr, 0));
        _TBCollisionGeometry* b = one.Keep(bcCollisionGeometryCreate(nullptr, BBODYTYPE_SPHERE, &records.children[1], 1, nullptr, 0));
        // Attaching to null makes the parent, holding the first child; the next call adds the
        // second child to that same parent.
        geom = one.Keep(bcCollisionGeometryAttach(nullptr, a, nullptr, nullptr, 2));
        bcCollisionGeometryAttach(geom, b, nullptr, nullptr, 2);
    } else {
        geom = one.Keep(bcCollisionGeometryCreate(nullptr, type, RecordOf(&records, type), 1, nullptr, 0));
    }
    TBQuaternion turn;
    bmEulerToQuatXYZ(turn, 0.3f, -0.7f, 1.1f);
    // The flags are 0, without BBODYFLAG_MOVING, which makes the body static.
    one.body = geom ? bcBodyCreate(nullptr, geom, nullptr, nullptr, turn, 0, 0, nullptr) : nullptr;
    if (!one.body) {
        state.SkipWithError("the body was not made");
        return;
    }
    TBVector at = {1, 2, 3, 1};
    for (auto _ : state) {
        // The target changes on each pass, so the body is not placed again where it already
        // stands.
        at[0] += 0.001f;
        bBodySetPosition(one.body, at, BBODYPOSREF_ORIGIN, 0);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(one.body->bounds);
    state.SetItemsProcessed(state.iterations());
}
// DenseRange includes its upper end, so the 15 kinds take the indices 0 to 14.
BENCHMARK(BM_BodyPlaceStatic)->DenseRange(0, int(std::size(kPlacedKinds)) - 1);

}   // namespace
