// World nodes. Lookups by name: FindNodeByCrc in a tree of 10,000 nodes
// inserted in random order, against a binary search of the same keys in a
// sorted array. One frame's end of update of 10,000 moving advanced nodes, a
// third of them following another node, against copying each node's next
// transform into its committed one in a plain loop (what the end of update
// does when nothing follows anything).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "bBenchPlatform.h"
#include "bDisplay/bDisplay.h"
#include "bKernel/bKernel.h"
#include "bKernel/bString.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeAdvanced.h"
#include "frRuntime/CFWorldSector.h"
#include "frRuntime/frRuntime.h"

namespace {

constexpr int kNodes = 10000;
constexpr int kLookups = 4096;

struct BenchWorld {
    BenchPlatform platform;
    CFMode_World* world = nullptr;
    CFWorldSector* sector = nullptr;
    std::vector<CFWorldNodeAdvanced*> nodes;

    BenchWorld()
    {
        bkInit(nullptr, 48 << 20, 0);
        world = new ("File", 0, BALLOC_ENGINE) CFMode_World(0, "CFMode_World");
        sector = new ("File", 0, FALLOC_RUNTIME) CFWorldSector("World", nullptr, world);
        std::mt19937 random(2024);
        std::vector<int> order(kNodes);
        for (int i = 0; i < kNodes; i++)
            order[size_t(i)] = i;
        std::shuffle(order.begin(), order.end(), random);
        for (int i : order) {
            auto* node = new ("File", 0, FALLOC_RUNTIME) CFWorldNodeAdvanced(FWORLDNODETYPE_REFPOINT, FWORLDNODESUBTYPE_DEFAULT);
            sector->AttachSiblingNode(node, nullptr);
            bkStringNPrintf(node->fName, sizeof node->fName, "node%d", i);
            node->fNameCRC = bkStringLwrCRC(node->fName, 0);
            world->fAddNodeToTree(node);
            node->fFlags |= FWORLDNODE_ENABLED;
            node->InitNode();
            nodes.push_back(node);
        }
        // A third follow a node made before them, copying position and orientation.
        for (size_t i = 2; i < nodes.size(); i += 3)
            nodes[i]->MakeAttachment(nodes[random() % i], 0, FATTACHMENT_POSITION | FATTACHMENT_ORIENTATION);
    }

    ~BenchWorld()
    {
        sector->fFirstNode->fDeleteNodeList();
        delete sector;
        delete world;
        bkShutdown();
    }

    // Names of nodes there are, in random order.
    std::vector<uint32_t> Keys() const
    {
        std::mt19937 random(7);
        std::vector<uint32_t> keys;
        for (int i = 0; i < kLookups; i++)
            keys.push_back(nodes[random() % nodes.size()]->fNameCRC);
        return keys;
    }
};

void BM_FindNodeByCrc(benchmark::State& state)
{
    BenchWorld bench;
    const std::vector<uint32_t> keys = bench.Keys();
    for (auto _ : state) {
        for (uint32_t key : keys)
            benchmark::DoNotOptimize(bench.world->FindNodeByCrc(key, nullptr, 1));
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_FindNodeByCrc);

// The yardstick: the same keys searched in a sorted array of (key, node).
void BM_SortedArraySearch(benchmark::State& state)
{
    BenchWorld bench;
    const std::vector<uint32_t> keys = bench.Keys();
    std::vector<std::pair<uint32_t, CFWorldNode*>> sorted;
    for (CFWorldNode* node : bench.nodes)
        sorted.emplace_back(node->fNameCRC, node);
    std::sort(sorted.begin(), sorted.end());
    for (auto _ : state) {
        for (uint32_t key : keys) {
            auto found = std::lower_bound(sorted.begin(), sorted.end(), key,
                                          [](const std::pair<uint32_t, CFWorldNode*>& entry, uint32_t k) {
                                              return entry.first < k;
                                          });
            benchmark::DoNotOptimize(found->second);
        }
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_SortedArraySearch);

void BM_EndOfUpdate(benchmark::State& state)
{
    BenchWorld bench;
    for (auto _ : state) {
        bFlipCount++;
        for (CFWorldNodeAdvanced* node : bench.nodes)
            node->fEndUpdate();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_EndOfUpdate);

// The yardstick: every node's next transform copied into its committed one.
void BM_PlainTransformCopies(benchmark::State& state)
{
    BenchWorld bench;
    for (auto _ : state) {
        for (CFWorldNodeAdvanced* node : bench.nodes)
            node->fTransform->CopyValuesFrom(node->fNextTransform);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_PlainTransformCopies);

}   // namespace
