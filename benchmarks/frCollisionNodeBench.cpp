// The broad phase over a collision node's posts: 1,000 static posts in a
// row along x, 3 apart, with 50 moving bodies drifting just above them, as
// one flat child list of a grouping root against the same posts divided into
// a balanced tree by the collision node's division (at most 4 children a
// node). Each iteration finds every candidate pair of the space once;
// "pairs" counts the pairs found.
#include <benchmark/benchmark.h>

#include <vector>

#include "bBenchPlatform.h"
#include "bCollision/bCollisionSpace.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bDataArray.h"
#include "frRuntime/CFWorldNodeCollisionNode.h"

namespace {

constexpr int kPosts = 1000;
constexpr int kMovers = 50;

struct Posts {
    BenchPlatform platform;
    _TBCollisionSpace* space = nullptr;
    _TBCollisionNode* root = nullptr;
    std::vector<_TBCollisionNode*> nodes, groups;
    int user = 0;

    explicit Posts(bool divided)
    {
        bInitHeap(nullptr, 16 * 1024 * 1024);
        space = bCollisionSpaceCreate(BCOLLSPACE_TREE);
        root = bcCollisionNodeInit(nullptr, FCOLLNODE_ROOTFLAGS | BCOLLNODE_AUTOBOUNDS, nullptr);
        bcCollisionNodeAdd(space, root, nullptr);
        const TBVector still = {0, 0, 0, 1};
        for (int i = 0; i < kPosts; ++i) {
            _TBCollisionNode* post = bcCollisionNodeInit(nullptr, 0, &user);
            const TBVector at = {float(i) * 3, 1, 0, 1};
            bcCollisionNodePosition(post, at, still, 0);
            post->radius = 1;
            bcCollisionNodeAdd(space, post, root);
            nodes.push_back(post);
        }
        for (int i = 0; i < kMovers; ++i) {
            _TBCollisionNode* mover = bcCollisionNodeInit(nullptr, BCOLLNODE_DYNAMIC | BCOLLNODE_MOVING, &user);
            const TBVector at = {float(i) * 60 + 1, 2.5f, 0, 1}, drift = {0.5f, 0, 0, 1};
            bcCollisionNodePosition(mover, at, drift, -1);
            mover->radius = 1;
            bcCollisionNodeAdd(space, mover, nullptr);
            nodes.push_back(mover);
        }
        bCollisionSpaceAutoUpdate(space);
        if (divided) {
            for (_TBCollisionNode* post = root->children->next; post != root->children; post = post->next)
                post->flags |= FCOLLNODE_UNDIVIDED;
            groups.assign(kPosts, nullptr);
            TBDataArray* scratch = bmDataArrayCreate(kPosts, 1);
            int used = 0;
            MakeCollisionNodeTreeByDivision(root, 4, groups.data(), kPosts - 1, &used, scratch);
            bmDataArrayDelete(scratch);
            groups.resize(size_t(used));
            bCollisionSpaceAutoUpdate(space);
        }
    }

    ~Posts()
    {
        for (_TBCollisionNode* node : groups)
            bcCollisionNodeDelete(node);
        for (_TBCollisionNode* node : nodes)
            bcCollisionNodeDelete(node);
        bcCollisionNodeDelete(root);
        bCollisionSpaceDelete(space);
    }
};

int CountPair(_TBCollisionSpace*, _TBCollisionNode* a, _TBCollisionNode* b, void* context)
{
    if (a->user && b->user)
        ++*static_cast<int*>(context);
    return 1;
}

void BM_CollisionNodePairs(benchmark::State& state)
{
    Posts posts(state.range(0) != 0);
    int pairs = 0;
    for (auto _ : state) {
        pairs = 0;
        bCollisionSpaceCheckTree(posts.space, CountPair, &pairs);
        benchmark::DoNotOptimize(pairs);
    }
    state.counters["pairs"] = pairs;
    state.counters["groups"] = double(posts.groups.size());
}
BENCHMARK(BM_CollisionNodePairs)->ArgName("divided")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}   // namespace
