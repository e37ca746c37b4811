// Reading the designer data of enemy spawners as a world loads it: 1,000
// GenericSpawner records (76 field tokens each, over the prop body base,
// the destructible object, the enemy attribute block and the spawner's own)
// in binary form through fGetNextEntityClass, against reading the same
// tokens with the parser's single-token readers into a plain array.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "GameSchema/fEntityClasses.h"
#include "bBenchPlatform.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFResourceHandler.h"
#include "frRuntime/CFWorldFileParser.h"
#include "frRuntime/frRuntime.h"
#include "worldscript/worldscriptSchema.h"

namespace {

constexpr int kRecords = 1000;

// The records' tokens, each spawner with values of its own.
const WsTokens& Tokens()
{
    static WsTokens tokens;
    if (!tokens.empty())
        return tokens;
    std::string error;
    for (int i = 0; i < kRecords; i++) {
        const WsValues values = {{"fObjectHitPoints", 1 + i % 7}, {"fCapacity", 2 + i % 5},
                                 {"fMenaceDistance", 300.0 + i}, {"fSpawnInterval", 0.5 * (i % 9)},
                                 {"fPatrolSpline", "patrol" + std::to_string(i % 13)}};
        WsEntityClass record;
        wsClassRecord(wsGameSchema, "GenericSpawner", 1, values, &record, &error);
        wsEntityClass(&tokens, record);
    }
    return tokens;
}

const std::vector<uint8_t>& Script()
{
    static std::vector<uint8_t> bytes;
    if (bytes.empty()) {
        std::string error;
        wsEncode(Tokens(), WsForm::Binary, &bytes, &error);
    }
    return bytes;
}

void BM_SpawnerClassRecords(benchmark::State& state)
{
    BenchPlatform platform;
    bInitHeap(nullptr, 8 << 20);
    feResourceHandler = new ("File", 0, BALLOC_ENGINE) CFResourceHandler;
    frInitRuntimeEx(FENTITYCLASS_TABLESIZE);
    const std::vector<uint8_t>& script = Script();
    std::vector<CFEntityClass*> read(kRecords);
    CFWorldFileParser parser;
    for (auto _ : state) {
        parser.fOpen(script.data(), script.size(), 1, 1);
        for (CFEntityClass*& c : read)
            c = parser.fGetNextEntityClass(1);
        benchmark::DoNotOptimize(read.data());
        state.PauseTiming();
        for (CFEntityClass* c : read)
            c->Release();
        state.ResumeTiming();
    }
    frShutdownRuntime();
    delete feResourceHandler;
    feResourceHandler = nullptr;
    bShutdownHeap();
}
BENCHMARK(BM_SpawnerClassRecords);

// The reference: each token read by the reader of its type into one word.
void BM_SpawnerPlainTokens(benchmark::State& state)
{
    BenchPlatform platform;
    const WsTokens& tokens = Tokens();
    const std::vector<uint8_t>& script = Script();
    std::vector<uint32_t> words(tokens.size());
    CFWorldFileParser parser;
    char text[64];
    for (auto _ : state) {
        parser.fOpen(script.data(), script.size(), 1, 1);
        for (size_t i = 0; i < tokens.size(); i++) {
            switch (tokens[i].type) {
            case WS_HEX:
                words[i] = parser.fGetNextHex8(0);
                break;
            case WS_FLOAT: {
                const float f = parser.fGetNextFloat();
                std::memcpy(&words[i], &f, 4);
                break;
            }
            case WS_STRING:
                parser.fGetNextToken(text, sizeof text);
                words[i] = uint8_t(text[0]);
                break;
            default:
                words[i] = uint32_t(parser.fGetNextInt());
                break;
            }
        }
        benchmark::DoNotOptimize(words.data());
    }
}
BENCHMARK(BM_SpawnerPlainTokens);

}   // namespace
