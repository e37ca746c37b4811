// The game's support library: a checkpoint's 61,440 bytes of mixed values
// written and read back through the stream helpers, against copying the same
// bytes there and back; a million inertia-homer updates through the power
// table, against the same updates with powf.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "Framework/Util/Homers.h"
#include "Framework/Util/UtilStream.h"

namespace {

constexpr int CHECKPOINT_BYTES = 61440;
constexpr int CHECKPOINT_MARGIN = 256;   // the checkpoint writer stops with this much left
constexpr int HOMER_UPDATES = 1000000;

alignas(16) char checkpoint[CHECKPOINT_BYTES];
alignas(16) char copied[CHECKPOINT_BYTES];

// One node's worth of mixed values; the bytes it moved.
long WriteRecord(char** cursor, int i)
{
    char* const start = *cursor;
    const float v[4] = {float(i), -2.5f * float(i), 0.125f, 1.0f};
    const float q[4] = {0.0f, 0.6f, 0.0f, 0.8f};
    UtilWriteUint32(cursor, 0x80000000u | unsigned(i));
    UtilWriteChar(cursor, char(i));
    UtilWriteShort(cursor, short(i));
    UtilWriteInt(cursor, -i);
    UtilWriteFloat(cursor, float(i) * 0.5f);
    UtilWriteVector(cursor, v, 0);
    UtilWriteShortVector(cursor, v);
    UtilWriteQuaternion(cursor, q);
    return *cursor - start;
}

void ReadRecord(char** cursor, float* sink)
{
    unsigned int u;
    char c;
    short s;
    int n;
    float f, v[4], sv[4], q[4];
    UtilReadUint32(cursor, &u);
    UtilReadChar(cursor, &c);
    UtilReadShort(cursor, &s);
    UtilReadInt(cursor, &n);
    UtilReadFloat(cursor, &f);
    UtilReadVector(cursor, v, 0);
    UtilReadShortVector(cursor, sv);
    UtilReadQuaternion(cursor, q);
    *sink += float(u) + float(c) + float(s) + float(n) + f + v[0] + sv[1] + q[3];
}

void BM_StreamCheckpointWriteRead(benchmark::State& state)
{
    for (auto _ : state) {
        char* cursor = checkpoint;
        int records = 0;
        while (checkpoint + CHECKPOINT_BYTES - cursor > CHECKPOINT_MARGIN)
            WriteRecord(&cursor, records++);
        char* reader = checkpoint;
        float sink = 0.0f;
        for (int i = 0; i < records; i++)
            ReadRecord(&reader, &sink);
        benchmark::DoNotOptimize(sink);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * CHECKPOINT_BYTES);
}
BENCHMARK(BM_StreamCheckpointWriteRead);

// The reference: the same bytes copied into the buffer and back out.
void BM_StreamCheckpointCopy(benchmark::State& state)
{
    std::memset(copied, 7, sizeof copied);
    for (auto _ : state) {
        std::memcpy(checkpoint, copied, CHECKPOINT_BYTES);
        benchmark::ClobberMemory();
        std::memcpy(copied, checkpoint, CHECKPOINT_BYTES);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * CHECKPOINT_BYTES);
}
BENCHMARK(BM_StreamCheckpointCopy);

void BM_HomerInertiaTable(benchmark::State& state)
{
    InitPowLookUpTables();
    for (auto _ : state) {
        CHomerInertia homer;
        homer.Init(0.0f, 1000.0f, 0.1f, 50.0f);
        for (int i = 0; i < HOMER_UPDATES; i++) {
            homer.Update(1.0f);
            if (homer.m_value > 999.0f)
                homer.m_value = 0.0f;
        }
        benchmark::DoNotOptimize(homer.m_value);
    }
    state.SetItemsProcessed(state.iterations() * HOMER_UPDATES);
}
BENCHMARK(BM_HomerInertiaTable)->Unit(benchmark::kMillisecond);

// The reference: the same rule with the power computed each update.
void BM_HomerInertiaPowf(benchmark::State& state)
{
    for (auto _ : state) {
        float value = 0.0f;
        const float target = 1000.0f, factor = 0.1f, maxSpeed = 50.0f;
        for (int i = 0; i < HOMER_UPDATES; i++) {
            float dt = 1.0f;
            benchmark::DoNotOptimize(dt);
            float step = (target - value) * (1.0f - std::pow(1.0f - factor, dt));
            if (step > maxSpeed * dt)
                step = maxSpeed * dt;
            if (step < -maxSpeed * dt)
                step = -maxSpeed * dt;
            value += step;
            if (value > 999.0f)
                value = 0.0f;
        }
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations() * HOMER_UPDATES);
}
BENCHMARK(BM_HomerInertiaPowf)->Unit(benchmark::kMillisecond);

}   // namespace
