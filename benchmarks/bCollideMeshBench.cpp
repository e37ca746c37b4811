// The primitive-versus-mesh tests on a writer-built mesh of about 100,000
// triangles (grids and trees), each against a scan of every triangle through
// the same per-triangle test: spheres and capsules at rest and a point
// moving through, 512 seeded queries over the height fields.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bBenchMeshes.h"
#include "bCollision/bCollision.h"
#include "bMaths/bMaths.h"

namespace {

// Times sphere, capsule and moving-point queries against a loaded mesh in one of two ways, and
// tallies how many of them hit. Run loads the mesh, cycles through the shared queries in the timed
// loop, then asks each once more for the counter. Ask sends a query either to bcCollide with the
// whole mesh or to ScanMesh, which has bTraverseCollisionHierarchy call ScanSubMesh and adds up
// the hits in a Scan. The queries are built once from a fixed seed, so the benchmarks all work on
// the same input.
constexpr int kQueries = 512;
constexpr int kCapacity = 16;
constexpr int kFlags = BCOLLREQ_TIME | BCOLLREQ_POINT | BCOLLREQ_NORMAL | BCOLLREQ_POSITION | BCOLLREQ_DEPTH;

struct Query {
    _TBCollisionSphere sphere;
    _TBCollisionCapsule capsule;
    _TBCollisionPoint point;
    TBVector motion;
};

const std::vector<Query>& TheQueries()
{
    static const std::vector<Query> queries = [] {
        std::mt19937 random(9);
        std::uniform_real_distribution<float> across(0, kBenchMeshSide * kBenchMeshStep), height(-1.2f, 1.2f),
            size(0.3f, 1), slant(-2, 2), turn(-1, 1);
        std::vector<Query> made(kQueries);
        for (Query& q : made) {
            q.sphere = {{across(random), height(random), across(random), 1}, size(random)};
            // The empty braces leave the orientation zero until the next two lines fill it. The
            // two sizes come out at 0.15 to 0.5 and 0.6 to 2.
            q.capsule = {{across(random), height(random), across(random), 1}, {}, size(random) * 0.5f, size(random) * 2};
            bmVectorSet(q.capsule.orientation, turn(random), turn(random), turn(random), turn(random));
            // Four random components rarely make a unit quaternion, so it is normalised in place.
            bmQuatNorm(q.capsule.orientation, q.capsule.orientation);
            q.point = {{across(random), 3, across(random), 1}};
            // From its start at y = 3 the point falls by 6 to y = -3, so it crosses the whole band
            // of -1.2 to 1.2 in which the spheres and capsules are centred.
            bmVectorSet(q.motion, slant(random), -6, slant(random), 1);
        }
        return made;
    }();
    return queries;
}

// The scan: every triangle of every sub-mesh through the per-triangle test.
struct Scan {
    _TBCollisionParameters parameters;
    TBCollisionFunc test;
    int hits;
};

int ScanSubMesh(const float (*)[4], _TBCollisionMesh* sub, _TBActorNodeInstance*, void* context)
{
    auto* scan = static_cast<Scan*>(context);
    _TBCollisionParameters& p = scan->parameters;
    // Starting from zero gives each sub-mesh the full 16 records, so the hits of one query can add
    // up to more than 16. The loop below ends early once a sub-mesh has used them up.
    p.count = 0;
    for (unsigned t = 0; t < sub->triangleCount && p.count < p.capacity; ++t)
        bCollideMeshTriangle(sub, int(t), scan->test, &p);
    scan->hits += p.count;
    return 0;
}

int ScanMesh(_TBCollisionMesh* mesh, EBUniqueCollisionType kind, const void* primitive, const float* motion)
{
    _TBCollision records[kCapacity];
    // The empty braces value-initialise the parameters, so fields not set below are zero or null.
    Scan scan{{}, bColPrimTriFuncList[kind], 0};
    scan.parameters.motion = motion;
    // The cast works because sphere, capsule and point each begin with their four-float position.
    scan.parameters.reference = static_cast<const float*>(primitive);
    scan.parameters.flags = kFlags;
    scan.parameters.records = records;
    scan.parameters.capacity = kCapacity;
    scan.parameters.primitive = primitive;
    bTraverseCollisionHierarchy(mesh, nullptr, ScanSubMesh, &scan);
    return scan.hits;
}

// One query of the given kind by the mesh test, or by the scan.
int Ask(_TBCollisionMesh* mesh, EBBodyType kind, const Query& q, bool scan)
{
    const void* primitive = kind == BBODYTYPE_SPHERE    ? static_cast<const void*>(&q.sphere)
                            : kind == BBODYTYPE_CAPSULE ? static_cast<const void*>(&q.capsule)
                                                        : static_cast<const void*>(&q.point);
    // Only the point moves; a null motion asks for the test at rest.
    const float* motion = kind == BBODYTYPE_POINT ? q.motion : nullptr;
    // The function list is indexed by unique collision type, not by body type, hence the mapping.
    if (scan)
        return ScanMesh(mesh, EBUniqueCollisionType(bUniqueCollisionTypes[kind]), primitive, motion);
    _TBCollision records[kCapacity];
    return bcCollide(kind, primitive, BBODYTYPE_MESH, mesh, motion, nullptr, nullptr, kFlags, records, kCapacity);
}

void Run(benchmark::State& state, EBBodyType kind, CmesKind meshKind, bool scan)
{
    const LoadedMesh loaded(meshKind);
    if (!loaded.mesh) {
        state.SkipWithError("the mesh did not load");
        return;
    }
    const std::vector<Query>& queries = TheQueries();
    // Wraps after 512 iterations, so iteration 513 asks the first query again.
    int next = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(Ask(loaded.mesh, kind, queries[size_t(next++ % kQueries)], scan));
    // Every query once, untimed: as many hits either way (the scan keeps the
    // repeats the walks' order drops, so it may find a few more).
    int hits = 0;
    // Counts queries that hit, not records: 3 records by one way and 4 by the other both add 1.
    for (const Query& q : queries)
        hits += Ask(loaded.mesh, kind, q, scan) > 0;
    state.counters["hit queries"] = hits;
}

void BM_SphereMeshGrid(benchmark::State& state) { Run(state, BBODYTYPE_SPHERE, CmesKind::Grid, false); }
void BM_SphereMeshTree(benchmark::State& state) { Run(state, BBODYTYPE_SPHERE, CmesKind::Tree, false); }
// One scan, on the grid mesh, is the baseline for both the grid and the tree walk.
void BM_SphereMeshScan(benchmark::State& state) { Run(state, BBODYTYPE_SPHERE, CmesKind::Grid, true); }
void BM_CapsuleMeshGrid(benchmark::State& state) { Run(state, BBODYTYPE_CAPSULE, CmesKind::Grid, false); }
void BM_CapsuleMeshTree(benchmark::State& state) { Run(state, BBODYTYPE_CAPSULE, CmesKind::Tree, false); }
void BM_CapsuleMeshScan(benchmark::State& state) { Run(state, BBODYTYPE_CAPSULE, CmesKind::Grid, true); }
void BM_MovingPointMeshGrid(benchmark::State& state) { Run(state, BBODYTYPE_POINT, CmesKind::Grid, false); }
void BM_MovingPointMeshTree(benchmark::State& state) { Run(state, BBODYTYPE_POINT, CmesKind::Tree, false); }
void BM_MovingPointMeshScan(benchmark::State& state) { Run(state, BBODYTYPE_POINT, CmesKind::Grid, true); }
BENCHMARK(BM_SphereMeshGrid);
BENCHMARK(BM_SphereMeshTree);
BENCHMARK(BM_SphereMeshScan);
BENCHMARK(BM_CapsuleMeshGrid);
BENCHMARK(BM_CapsuleMeshTree);
BENCHMARK(BM_CapsuleMeshScan);
BENCHMARK(BM_MovingPointMeshGrid);
BENCHMARK(BM_MovingPointMeshTree);
BENCHMARK(BM_MovingPointMeshScan);

}   // namespace
