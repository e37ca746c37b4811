// Giving a node its private copy of a cutscene locator: a CutsceneLocator
// holding a 64-entry action list replicated as the runtime replicates a
// private class (ReplicateEntityClass, then CopyEntityClass, which copies
// the list deeply), against frReplicateActionList of the same list alone.
// The copies are released outside the timing.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "GameSchema/fEntityClasses.h"
#include "bBenchPlatform.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFResourceHandler.h"
#include "frRuntime/CFActionListEntry.h"
#include "frRuntime/CFWorldFileParser.h"
#include "frRuntime/frRuntime.h"
#include "worldscript/worldscriptSchema.h"

namespace {

constexpr int kEntries = 64;

// The runtime over a heap of its own, and a locator read from a record whose list holds kEntries actions.
struct LocatorBench {
    BenchPlatform platform;
    std::vector<uint8_t> script;
    CFWorldFileParser parser;
    CECCutsceneLocator* locator = nullptr;

    LocatorBench()
    {
        bInitHeap(nullptr, 16 << 20);
        feResourceHandler = new ("File", 0, BALLOC_ENGINE) CFResourceHandler;
        frInitRuntimeEx(FENTITYCLASS_TABLESIZE);
        std::string error;
        std::vector<WsAction> actions(kEntries);
        for (int i = 0; i < kEntries; i++)
            wsActionRecord(wsGameSchema, "ShowNode", {{"fNode", "Actor" + std::to_string(i % 8)}, {"fShow", i & 1}},
                           &actions[i], &error);
        WsEntityClass record;
        wsClassRecord(wsGameSchema, "CutsceneLocator", 1, {{"fActions", actions}}, &record, &error);
        WsTokens tokens;
        wsEntityClass(&tokens, record);
        wsEncode(tokens, WsForm::Binary, &script, &error);
        parser.fOpen(script.data(), script.size(), 1, 1);
        locator = static_cast<CECCutsceneLocator*>(parser.fGetNextEntityClass(1));
    }
    ~LocatorBench()
    {
        if (locator)
            locator->Release();
        frShutdownRuntime();
        delete feResourceHandler;
        feResourceHandler = nullptr;
        bShutdownHeap();
    }
};

// Whether the bench's locator holds its list; the benchmark is skipped otherwise.
bool Ready(const LocatorBench& bench, benchmark::State& state)
{
    if (bench.locator && bench.locator->fActions)
        return true;
    state.SkipWithError("the locator's record did not read");
    return false;
}

void BM_CutsceneLocatorPrivateCopy(benchmark::State& state)
{
    LocatorBench bench;
    if (!Ready(bench, state))
        return;
    for (auto _ : state) {
        CFEntityClass* copy = frReplicateEntityClass(bench.locator);
        benchmark::DoNotOptimize(copy);
        state.PauseTiming();
        copy->Release();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CutsceneLocatorPrivateCopy);

// The reference: the same list replicated alone.
void BM_CutsceneActionListReplica(benchmark::State& state)
{
    LocatorBench bench;
    if (!Ready(bench, state))
        return;
    for (auto _ : state) {
        CFActionListEntry* list = frReplicateActionList(bench.locator->fActions);
        benchmark::DoNotOptimize(list);
        state.PauseTiming();
        list->DeleteActionList();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CutsceneActionListReplica);

}   // namespace
