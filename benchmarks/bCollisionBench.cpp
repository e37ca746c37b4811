// Collision queries against a scan of everything: a moving point's path
// through a writer-built mesh of about 100,000 triangles (a hierarchy of two
// height fields of 49,928 triangles each, as grids and as trees; a grid or
// tree holds at most 65,536 triangles) against the same per-triangle test on
// every triangle; the triangles within a sphere-sized box against a scan of
// every triangle's box; and the candidate pairs of a 1,000-node collision
// space against a bounds test of all 499,500 pairs.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Platform/plOS.h"
#include "bBenchMeshes.h"
#include "bBenchPlatform.h"
#include "bCollision/bCollision.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMaths.h"

namespace {

// Measures three collision look-ups, each beside its brute-force counterpart. The path and box
// benchmarks load a mesh, have bTraverseCollisionHierarchy call a callback for the sub-meshes, and
// pass settings and running totals through its context pointer (PathWalk or BoxCollect); a scan
// flag there picks the walk or the scan. Both draw on one set of seeded queries. The space
// benchmarks build a SpaceBench each and count node pairs, through bCollisionSpaceCheckTree or a
// double loop. Each benchmark reports its count, so that the two ways can be compared by result as
// well as by time.
constexpr int kPaths = 512;

// The queries: paths (a point and its motion) and boxes over the meshes.
struct Queries {
    // Floats 0 to 3 hold the start and 4 to 7 the motion; WalkPath relies on this layout when it
    // takes the address of float 4.
    std::vector<std::array<float, 8>> paths;
    std::vector<_TBCollisionAABox> boxes;
};

const Queries& TheQueries()
{
    static const Queries queries = [] {
        Queries q;
        std::mt19937 random(5);
        std::uniform_real_distribution<float> across(0, kBenchMeshSide * kBenchMeshStep), slant(-2, 2);
        for (int i = 0; i < kPaths; ++i) {
            q.paths.push_back({across(random), 3, across(random), 1, slant(random), -6, slant(random), 1});
            // Drawn into variables because both corners of the box need the same centre: x = 10
            // gives a box from 9 to 11.
            const float x = across(random), z = across(random);
            q.boxes.push_back({{x - 1, -2, z - 1, 1}, {x + 1, 2, z + 1, 1}});
        }
        return q;
    }();
    return queries;
}

// Carried through the hierarchy for one path: the test and the scan flag go in, and hits gathers
// the total over the sub-meshes.
struct PathWalk {
    TBCollisionFunc test;
    bool scan;
    _TBCollisionParameters parameters;
    int hits;
};

int WalkSubMesh(const float (*)[4], _TBCollisionMesh* sub, _TBActorNodeInstance*, void* context)
{
    auto* walk = static_cast<PathWalk*>(context);
    _TBCollisionParameters& p = walk->parameters;
    // Each sub-mesh starts with an empty record list. Without this the records of the first would
    // use up the capacity of 4 for the next, so the running total is kept in hits instead.
    p.count = 0;
    if (walk->scan) {
        for (unsigned t = 0; t < sub->triangleCount && p.count < p.capacity; ++t)
            bCollideMeshTriangle(sub, int(t), walk->test, &p);
    } else if (sub->kind == BCOLLMESH_TREE) {
        // The routine is chosen by the sub-mesh's own kind, not by the benchmark's; whatever is
        // not a tree goes to the cell walk below.
        bCollideAABBMesh(sub, bMovingPointCollideBoundsCallback, walk->test, &p);
    } else {
        bCollideCellBasedMesh(sub, nullptr, walk->test, &p);
    }
    walk->hits += p.count;
    return 0;
}

// The hits of one path through every sub-mesh.
int WalkPath(_TBCollisionMesh* mesh, const std::array<float, 8>& at, bool scan)
{
    _TBCollision records[4];
    _TBCollisionPoint point = {{at[0], at[1], at[2], 1}};
    const float* motion = &at[4];
    // Reciprocals are worked out once per path and shared by the sub-meshes: a fall of -6 gives
    // about -0.167. The fourth is simply 1.
    const float inverse[4] = {1 / motion[0], 1 / motion[1], 1 / motion[2], 1};
    PathWalk walk{bColPrimTriFuncList[BCOLLUNIQUE_POINT], scan, {}, 0};
    // Filled by position, so the values must stay in the order of the structure's fields. The last
    // pair of braces clears the box.
    walk.parameters = {motion,  inverse, nullptr, nullptr, BCOLLREQ_TIME | BCOLLREQ_POINT | BCOLLREQ_NORMAL,
                       records, 4,       &point,  0,       {}};
    // Has to follow the assignment above, which would otherwise wipe the box, and precede the
    // traversal, whose walks receive it with the parameters.
    bcPointGetBounds(&point, &walk.parameters.box, motion, nullptr, nullptr);
    bTraverseCollisionHierarchy(mesh, nullptr, WalkSubMesh, &walk);
    return walk.hits;
}

void MovingPoint(benchmark::State& state, CmesKind kind, bool scan)
{
    const LoadedMesh loaded(kind);
    if (!loaded.mesh) {
        state.SkipWithError("the mesh did not load");
        return;
    }
    const Queries& q = TheQueries();
    int path = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(WalkPath(loaded.mesh, q.paths[size_t(path++ % kPaths)], scan));
    // Every path once, untimed: the same hits whichever way.
    int hits = 0;
    // Sums hits rather than paths, so a path that meets two triangles adds 2.
    for (const auto& at : q.paths)
        hits += WalkPath(loaded.mesh, at, scan);
    state.counters["hits"] = hits;
}

void BM_MovingPointGridWalk(benchmark::State& state) { MovingPoint(state, CmesKind::Grid, false); }
void BM_MovingPointTreeWalk(benchmark::State& state) { MovingPoint(state, CmesKind::Tree, false); }
void BM_MovingPointScan(benchmark::State& state) { MovingPoint(state, CmesKind::Grid, true); }
BENCHMARK(BM_MovingPointGridWalk);
BENCHMARK(BM_MovingPointTreeWalk);
BENCHMARK(BM_MovingPointScan);

// The size of out is the capacity, and it never grows here. found is the total, and in the scan
// also the index of the next free slot.
struct BoxCollect {
    const _TBCollisionAABox* box;
    bool scan;
    std::vector<_TBCollisionTriangle> out;
    int found;
};

int CollectSubMesh(const float (*)[4], _TBCollisionMesh* sub, _TBActorNodeInstance*, void* context)
{
    auto* collect = static_cast<BoxCollect*>(context);
    if (!collect->scan) {
        // Each sub-mesh writes from the start of out with its full size as the limit. Only the
        // returned counts are added up; the triangles themselves are not read afterwards.
        collect->found += bcCollisionMeshTrianglesWithinAABox(sub, collect->box, collect->out.data(),
                                                              int(collect->out.size()), nullptr, nullptr, 1);
        return 0;
    }
    const _TBCollisionAABox& q = *collect->box;
    for (unsigned t = 0; t < sub->triangleCount; ++t) {
        _TBCollisionTriangle tri;
        _TBCollisionAABox box;
        bcCollisionMeshTriangleGetInfo(sub, t, &tri, nullptr, nullptr, BCOLLSPACE_MESH);
        bcTriangleGetStaticBounds(&tri, &box);
        // Two boxes overlap when their ranges meet on all three axes. The comparisons include
        // equality, so for a query from 9 to 11 a triangle box ending at exactly 9 still counts,
        // and one ending at 8.9 does not. The last condition keeps the write below inside out.
        if (box.max[0] >= q.min[0] && box.min[0] <= q.max[0] && box.max[1] >= q.min[1] && box.min[1] <= q.max[1] &&
            box.max[2] >= q.min[2] && box.min[2] <= q.max[2] && collect->found < int(collect->out.size()))
            collect->out[size_t(collect->found++)] = tri;
    }
    return 0;
}

// The triangles one box collects from every sub-mesh.
int CollectBox(_TBCollisionMesh* mesh, BoxCollect* collect, const _TBCollisionAABox& box)
{
    // Only the address is kept, so the box must outlive the traversal. Resetting found is enough
    // to reuse the collector; old triangles in out are overwritten.
    collect->box = &box;
    collect->found = 0;
    bTraverseCollisionHierarchy(mesh, nullptr, CollectSubMesh, collect);
    return collect->found;
}

void TrianglesInBox(benchmark::State& state, CmesKind kind, bool scan)
{
    const LoadedMesh loaded(kind);
    if (!loaded.mesh) {
        state.SkipWithError("the mesh did not load");
        return;
    }
    const Queries& q = TheQueries();
    // Allocated once, before the timed loop, so the timings hold no allocation of the 512 slots.
    BoxCollect collect{nullptr, scan, std::vector<_TBCollisionTriangle>(512), 0};
    int box = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(CollectBox(loaded.mesh, &collect, q.boxes[size_t(box++ % kPaths)]));
    // Every box once, untimed: the tree's quantised boxes may take a few more.
    int found = 0;
    for (const _TBCollisionAABox& each : q.boxes)
        found += CollectBox(loaded.mesh, &collect, each);
    state.counters["triangles"] = found;
}

void BM_TrianglesInBoxGrid(benchmark::State& state) { TrianglesInBox(state, CmesKind::Grid, false); }
void BM_TrianglesInBoxTree(benchmark::State& state) { TrianglesInBox(state, CmesKind::Tree, false); }
void BM_TrianglesInBoxScan(benchmark::State& state) { TrianglesInBox(state, CmesKind::Grid, true); }
BENCHMARK(BM_TrianglesInBoxGrid);
BENCHMARK(BM_TrianglesInBoxTree);
BENCHMARK(BM_TrianglesInBoxScan);

// ------------------------------------------------------------------ spaces
constexpr int kBodies = 1000;

// 1,000 bodies over a 200 by 200 area, a third of them static, in a tree of
// 100 grouping nodes by area, on a fresh platform and heap; all of it gone
// again when the benchmark ends.
struct SpaceBench {
    // Declared first, so it is constructed before the other members and destroyed after them, once
    // the destructor's body has given the nodes back.
    BenchPlatform platform;
    _TBCollisionSpace* space = nullptr;
    std::vector<_TBCollisionNode*> groups, bodies;

    SpaceBench()
    {
        // On failure space stays null and both lists stay empty, which the destructor checks for.
        if (!bInitHeap(nullptr, 8 * 1024 * 1024))
            return;
        space = bCollisionSpaceCreate(BCOLLSPACE_TREE);
        for (int g = 0; g < 100; ++g) {
            // The groups are made first because each body is added beneath one of them.
            groups.push_back(bcCollisionNodeInit(nullptr, BCOLLNODE_AUTOBOUNDS, nullptr));
            bcCollisionNodeAdd(space, groups.back(), nullptr);
        }
        std::mt19937 random(17);
        std::uniform_real_distribution<float> across(0, 200), radius(0.5f, 3);
        for (int i = 0; i < kBodies; ++i) {
            // Bodies 0, 3, 6 and so on get no dynamic flag: 334 static and 666 dynamic.
            _TBCollisionNode* node = bcCollisionNodeInit(nullptr, i % 3 ? int(BCOLLNODE_DYNAMIC) : 0, &bodies);
            // The factor 0.05 squeezes the height into 0 to 10, so the bodies form a flat layer
            // and neighbours in the plane can meet.
            const TBVector at = {across(random), across(random) * 0.05f, across(random), 1};
            const TBVector still = {0, 0, 0, 1};
            bcCollisionNodePosition(node, at, still, 0);
            node->radius = radius(random);
            // The area is cut into 10 by 10 tiles of 20 units, numbered along z within x: a body
            // at x = 45, z = 130 goes to 2 * 10 + 6 = group 26.
            bcCollisionNodeAdd(space, node, groups[size_t(int(at[0] / 20) * 10 + int(at[2] / 20))]);
            bodies.push_back(node);
        }
        // Runs once, after the last node is in place; the timed loops only query the space.
        bCollisionSpaceAutoUpdate(space);
    }
    ~SpaceBench()
    {
        if (!space)
            return;
        // The space goes first, while its nodes still exist, then the bodies, then the groups that
        // held them.
        bCollisionSpaceDelete(space);
        for (_TBCollisionNode* node : bodies)
            bcCollisionNodeDelete(node);
        for (_TBCollisionNode* node : groups)
            bcCollisionNodeDelete(node);
    }
};

int CountPair(_TBCollisionSpace*, _TBCollisionNode*, _TBCollisionNode*, void* context)
{
    ++*static_cast<int*>(context);
    return 1;
}

void BM_SpaceCandidatePairs(benchmark::State& state)
{
    const SpaceBench s;
    int pairs = 0;
    for (auto _ : state) {
        // Reset in each iteration, so the counter reports the pairs of one pass and not a sum that
        // grows with the iterations.
        pairs = 0;
        bCollisionSpaceCheckTree(s.space, CountPair, &pairs);
    }
    state.counters["pairs"] = pairs;
}
BENCHMARK(BM_SpaceCandidatePairs);

void BM_SpaceAllPairs(benchmark::State& state)
{
    const SpaceBench s;
    int pairs = 0;
    for (auto _ : state) {
        pairs = 0;
        // Starting j at i + 1 visits each unordered pair once and never pairs a body with itself:
        // 1000 * 999 / 2 = 499,500.
        for (size_t i = 0; i < s.bodies.size(); ++i)
            for (size_t j = i + 1; j < s.bodies.size(); ++j) {
                _TBCollisionNode *a = s.bodies[i], *b = s.bodies[j];
                // A pair is dropped if either body's group bits appear in the other's exclusion
                // mask; both directions are tested because the masks can differ. These cheap bit
                // tests come before the bounds check.
                if (!(a->group & b->exclusion) && !(b->group & a->exclusion) &&
                    bCollisionSpaceBoundsCheck(s.space, a, b))
                    ++pairs;
            }
    }
    state.counters["pairs"] = pairs;
}
BENCHMARK(BM_SpaceAllPairs);

}   // namespace
