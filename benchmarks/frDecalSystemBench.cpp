// 10,000 decal adds and expiries through a decal system of 500 decals (its
// run-length vertex map, records and the frame's ageing), against a plain
// free list of 500 quads in an array doing the same: a frame every 50 adds,
// lives of 10 frames, so the pool just fills and every decal expires.
#include <benchmark/benchmark.h>

#include <vector>

#include "Platform/plVideo.h"
#include "bBenchPlatform.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bPrimitive.h"
#include "bKernel/bKernel.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFWorldNodeDecalSystem.h"
#include "frRuntime/frRuntime.h"

namespace {

constexpr int kDecals = 500;
constexpr int kAdds = 10000;
constexpr int kAddsPerFrame = 50;
constexpr float kFrame = 0.1f;
// Ends midway between nine and ten steps of 0.1, so rounding in the repeated subtraction can't
// shift the expiry by a frame.
constexpr float kLife = 0.95f;   // gone on the tenth frame

struct DecalBench {
    BenchPlatform platform;

    // The kernel comes up before the display, and the destructor takes them down in reverse.
    DecalBench()
    {
        plVideoReset();
        bkInit(nullptr, 32 << 20, 0);
        bdOpenDisplay(512, 448, 32, 32, 0);
        CFSystem::deltaTSeconds = kFrame;
    }
    ~DecalBench()
    {
        bdCloseDisplay();
        bkShutdown();
    }
};

float gUp[4] = {0.0f, 1.0f, 0.0f, 0.0f};

void DecalSystemAddsAndExpiries(benchmark::State& state)
{
    DecalBench bench;
    auto* decals = new ("File", 0, FALLOC_RUNTIME) CFWorldNodeDecalSystem;
    // 500 decals of 6 vertices make 3,000, the same as the plain array holds; the sizes are set
    // before AllocateMemory is called.
    decals->fVertexCount = kDecals * 6;
    decals->fDecalLimit = kDecals;
    decals->fSlotSize = 6;
    decals->AllocateMemory();
    for (auto _ : state) {
        for (int i = 0; i < kAdds; i++) {
            // Adds walk a 100 by 100 grid: add 1234 lands at x 34, z 12.
            float at[4] = {float(i % 100), 0.0f, float(i / 100), 1.0f};
            benchmark::DoNotOptimize(decals->AddSimpleDecal(at, gUp, 1.0f, 200, 40, 40, 255, kLife, 0, 0, 1, 1));
            if (i % kAddsPerFrame == kAddsPerFrame - 1) {
                // Nothing in this loop flips the display, so the frame count is stepped by hand
                // ahead of each ageing.
                bFlipCount++;
                decals->Update();
            }
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kAdds);
    // Must go before bench leaves scope, whose destructor shuts the kernel down.
    delete decals;
}
BENCHMARK(DecalSystemAddsAndExpiries)->Unit(benchmark::kMicrosecond);

// The same quads kept in a plain array of 500 places with a stack of free ones.
struct PlainDecal {
    float life;
    bool live;
};

// Builds two perpendicular edge vectors in the plane of gUp and steps half of each from the
// centre. The cross product with the x axis would vanish for a normal along x. The second edge
// needs no scaling, since its factors are perpendicular and n has unit length.
void PlainQuad(_TBPrimVertex* v, const float* at, float size)
{
    TBVector n, axis = {1.0f, 0.0f, 0.0f, 0.0f}, a, b;
    bmVectorNorm(n, gUp);
    bmVectorCross(a, n, axis);
    bmVectorScaleToLength(a, size);
    bmVectorCross(b, a, n);
    const float corners[4][2] = {{0.5f, 0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {-0.5f, -0.5f}};
    for (int k = 0; k < 4; k++) {
        for (int i = 0; i < 3; i++) {
            v[k + 1].position[i] = at[i] + corners[k][0] * a[i] + corners[k][1] * b[i];
            v[k + 1].normal[i] = n[i];
        }
        v[k + 1].colour[0] = 200;
        v[k + 1].colour[3] = 255;
        v[k + 1].u = corners[k][0] + 0.5f;
        v[k + 1].v = corners[k][1] + 0.5f;
    }
    // The end corners are doubled once the loop has filled places 1 to 4, giving six vertices a
    // quad; in a strip the repeats make zero-area triangles between neighbours.
    v[0] = v[1];
    v[5] = v[4];
}

void PlainFreeListAddsAndExpiries(benchmark::State& state)
{
    std::vector<_TBPrimVertex> vertices(kDecals * 6);
    std::vector<PlainDecal> decals(kDecals);
    std::vector<int> free;
    for (auto _ : state) {
        // An iteration ends with the last nine batches, 450 decals, still live, so the list is
        // rebuilt from nothing. Pushing downwards makes slot 0 the first popped.
        free.clear();
        for (int i = kDecals - 1; i >= 0; i--) {
            decals[size_t(i)].live = false;
            free.push_back(i);
        }
        for (int i = 0; i < kAdds; i++) {
            float at[4] = {float(i % 100), 0.0f, float(i / 100), 1.0f};
            // With these constants a slot is always free: add 499 takes the last one, and the
            // ageing right after it releases the first 50. A longer life would skip adds and do
            // less work.
            if (!free.empty()) {
                const int slot = free.back();
                free.pop_back();
                decals[size_t(slot)] = {kLife, true};
                PlainQuad(&vertices[size_t(slot) * 6], at, 1.0f);
            }
            if (i % kAddsPerFrame == kAddsPerFrame - 1)
                for (int slot = 0; slot < kDecals; slot++) {
                    PlainDecal& decal = decals[size_t(slot)];
                    // The live test comes first, so a dead slot is neither aged nor pushed a
                    // second time.
                    if (decal.live && (decal.life -= kFrame) <= 0.0f) {
                        decal.live = false;
                        free.push_back(slot);
                    }
                }
        }
        benchmark::DoNotOptimize(vertices.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kAdds);
}
BENCHMARK(PlainFreeListAddsAndExpiries)->Unit(benchmark::kMicrosecond);

}   // namespace
