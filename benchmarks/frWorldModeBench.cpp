// A world's frame and its load. The four passes of the main state (updates,
// conditions, post-updates, end of update) over a world of 64 sectors and
// 5,000 nodes written by the world-script writer (moving reference points
// that ask for both updates, and conditions that hold and fire each frame),
// against a plain loop making the same calls on the same nodes. Reading its
// binary script into sectors and nodes (and freeing them), against the
// tokenizer reading the script's tokens by their types with nothing built.
#include <benchmark/benchmark.h>

#include <vector>

#include "bBenchPlatform.h"
#include "bDisplay/bDisplay.h"
#include "bKernel/bKernel.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeCondition.h"
#include "frRuntime/CFWorldSector.h"
#include "frRuntime/frRuntime.h"
#include "worldscript/worldscriptNodeKinds.h"
#include "worldscript/worldscriptWorld.h"

namespace {

constexpr int kSectors = 64;
constexpr int kNodes = 5000;
constexpr int kConditionEvery = 5;   // one node in five is a condition

WsTokens WorldTokens()
{
    WsWorld script;
    script.world.streamed = false;
    for (int s = 0; s < kSectors; s++) {
        WsSector sector;
        sector.name = s == 0 ? "World" : "Sector" + std::to_string(s);
        script.sectors.push_back(sector);
    }
    WsTokens refpoint, condition;
    WsAdvancedNode moving;
    moving.node.transform = WsPlacement{};
    moving.node.isStatic = false;
    wsAdvancedNode(&refpoint, moving);
    wsCondition(&condition, WsCondition{});
    for (int i = 0; i < kNodes; i++) {
        const bool isCondition = i % kConditionEvery == 0;
        WsNodeRecord record;
        record.keyword = isCondition ? "condition" : "refpoint";
        record.name = "node" + std::to_string(i);
        record.data = isCondition ? condition : refpoint;
        script.sectors[size_t(i % kSectors)].nodes.push_back(record);
    }
    WsTokens tokens;
    wsWorldScript(&tokens, script);
    return tokens;
}

const std::vector<uint8_t>& BinaryScript()
{
    static std::vector<uint8_t> script;
    if (script.empty()) {
        std::string error;
        wsEncode(WorldTokens(), WsForm::Binary, &script, &error);
    }
    return script;
}

struct BenchWorld {
    BenchPlatform platform;
    CFMode_World* world = nullptr;
    std::vector<CFWorldNode*> nodes;   // by sector, in ring order

    BenchWorld()
    {
        bkInit(nullptr, 48 << 20, 0);
        frInitRuntimeEx(FENTITYCLASS_TABLESIZE);
        CFSystem::deltaT60ths = 1.0f;
        CFSystem::deltaTSeconds = 1.0f / 60.0f;
        world = new ("File", 0, BALLOC_ENGINE) CFMode_World(0, "CFMode_World");
        const std::vector<uint8_t>& script = BinaryScript();
        world->ParseFETData(reinterpret_cast<const char*>(script.data()), script.size());
        world->SetState(FWORLDSTATE_MAIN);
        for (int s = 0; s < world->fSectorCount; s++) {
            CFWorldSector* sector = world->fSectors[s];
            for (int type : {int(FWORLDNODETYPE_REFPOINT), int(FWORLDNODETYPE_CONDITION)}) {
                CFWorldNode* head = sector->fTypeRings[type];
                CFWorldNode* node = head;
                do {
                    if (type == FWORLDNODETYPE_REFPOINT)
                        node->SetPollingFlags(FNODEPOLL_UPDATE | FNODEPOLL_POSTUPDATE,
                                              FNODEPOLL_UPDATE | FNODEPOLL_POSTUPDATE);
                    nodes.push_back(node);
                    node = node->fNextOfType;
                } while (node != head);
            }
        }
    }

    ~BenchWorld()
    {
        delete world;
        frShutdownRuntime();
        bkShutdown();
    }
};

void BM_WorldPasses(benchmark::State& state)
{
    BenchWorld bench;
    if (bench.nodes.size() != size_t(kNodes))
        state.SkipWithError("the world did not load");
    for (auto _ : state) {
        bFlipCount++;
        bench.world->Update();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_WorldPasses);

// The yardstick: the calls the passes make, on the same nodes in the same order.
void BM_PlainPassCalls(benchmark::State& state)
{
    BenchWorld bench;
    for (auto _ : state) {
        bFlipCount++;
        for (CFWorldNode* node : bench.nodes)
            if (node->fType == FWORLDNODETYPE_REFPOINT)
                node->Update();
        for (CFWorldNode* node : bench.nodes)
            if (node->fType == FWORLDNODETYPE_CONDITION)
                static_cast<CFWorldNodeCondition*>(node)->Eval();
        for (CFWorldNode* node : bench.nodes)
            if (node->fType == FWORLDNODETYPE_REFPOINT)
                static_cast<CFWorldNodeAdvanced*>(node)->PostUpdate();
        for (CFWorldNode* node : bench.nodes)
            if (node->fType == FWORLDNODETYPE_REFPOINT)
                static_cast<CFWorldNodeAdvanced*>(node)->fEndUpdate();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_PlainPassCalls);

void BM_LoadBinaryScript(benchmark::State& state)
{
    BenchWorld bench;
    const std::vector<uint8_t>& script = BinaryScript();
    delete bench.world;
    for (auto _ : state) {
        bench.world = new ("File", 0, BALLOC_ENGINE) CFMode_World(0, "CFMode_World");
        benchmark::DoNotOptimize(
            bench.world->ParseFETData(reinterpret_cast<const char*>(script.data()), script.size()));
        delete bench.world;
    }
    bench.world = nullptr;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(script.size()));
}
BENCHMARK(BM_LoadBinaryScript)->Unit(benchmark::kMillisecond);

// The yardstick: every token of the script read by its type, nothing built.
void BM_TokenizeBinaryScript(benchmark::State& state)
{
    const std::vector<uint8_t>& script = BinaryScript();
    const WsTokens tokens = WorldTokens();
    CFWorldFileParser parser;
    char text[64];
    for (auto _ : state) {
        parser.fOpen(script.data(), script.size(), 1, 1);
        uint64_t sum = 0;
        for (const WsToken& token : tokens) {
            if (token.type == WS_STRING) {
                parser.fGetNextToken(text, sizeof text);
                sum += uint8_t(text[0]);
            } else if (token.type == WS_FLOAT) {
                sum += uint64_t(parser.fGetNextFloat());
            } else if (token.type == WS_HEX) {
                sum += parser.fGetNextHex8(0);
            } else {
                sum += uint32_t(parser.fGetNextInt());
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(script.size()));
}
BENCHMARK(BM_TokenizeBinaryScript)->Unit(benchmark::kMillisecond);

}   // namespace
