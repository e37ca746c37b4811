// Tessellating a 16 by 16 cubic Bezier patch: by forward differencing (three
// additions per channel and point), and, as the yardstick, by evaluating the
// clamped cubic basis at every point (the general B-spline path, which gives
// the same surface for one clamped cubic span). The ratio of the two is the
// figure.
#include <benchmark/benchmark.h>

#include <vector>

#include "bBenchPlatform.h"
#include "bDisplay/bPatch.h"
#include "bKernel/bKernel.h"

namespace {

struct PatchBench {
    BenchPlatform platform;
    std::vector<_TBPatchControlVertex> controls = std::vector<_TBPatchControlVertex>(16);
    _TBPatch patch{};

    explicit PatchBench(EBPatchType type)
    {
        bkInit(nullptr, 8 << 20, 0);
        for (int i = 0; i < 16; i++) {
            _TBPatchControlVertex& c = controls[size_t(i)];
            c = {float(i % 4) / 3.0f, float(i / 4) / 3.0f, {uint8_t(i * 16), 128, 64, 255}, {0, 0, 1},
                 {float(i % 4) * 10.0f, float(i / 4) * 10.0f, float((i * 7) % 5)}};
        }
        bdSetPatchSubdivisions(16, 16);
        bdCreatePatch(&patch, type, 4, 4, controls.data(), nullptr, nullptr, 3);
    }
    ~PatchBench()
    {
        bdDeletePatch(&patch);
        bkShutdown();
    }

    void Run(benchmark::State& state)
    {
        for (auto _ : state) {
            bdUnlockPatch(&patch, BPATCHFLAG_CHANGED);
            bTessellatePatch(&patch);
            benchmark::DoNotOptimize(patch.grid);
        }
    }
};

void BM_PatchForwardDifferencing(benchmark::State& state)
{
    PatchBench bench(BPATCHTYPE_BEZIER);
    bench.Run(state);
}
BENCHMARK(BM_PatchForwardDifferencing);

void BM_PatchBasisAtEveryPoint(benchmark::State& state)
{
    PatchBench bench(BPATCHTYPE_BSPLINE);
    // The subdivisions in use as a tessellation would set them.
    bench.patch.subdivisions[0] = bench.patch.subdivisions[1] = 16;
    bench.patch.stripLength = (2 * 16 + 4) * 16;
    for (auto _ : state) {
        bBSplinePatchTessellate(&bench.patch);
        benchmark::DoNotOptimize(bench.patch.grid);
    }
}
BENCHMARK(BM_PatchBasisAtEveryPoint);

}   // namespace
