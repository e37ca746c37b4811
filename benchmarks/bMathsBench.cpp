// Throughput of the maths module's hot paths: matrix product, vector
// transform, quaternion product and the interpolations.
#include <benchmark/benchmark.h>

#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"

namespace {

// Inputs are built once before the timed loop, so only the product is measured. DoNotOptimize and
// ClobberMemory make the compiler treat dst as used and memory as touched, so it cannot drop the
// repeated, identical product.
void BM_MatMultiply(benchmark::State& state) {
    TBMatrix a, b, dst;
    bmMatXYZRotation(a, 0.3f, -0.7f, 1.1f);
    bmMatTranslate(b, 1, 2, 3);
    for (auto _ : state) {
        bmMatMultiply(dst, a, b);
        benchmark::DoNotOptimize(dst);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MatMultiply);

void BM_MatMultiplyVector(benchmark::State& state) {
    TBMatrix m;
    bmMatXYZRotation(m, 0.3f, -0.7f, 1.1f);
    m[3][0] = 4;
    // Static storage outlives a call, and the loop transforms the points in place, so they are
    // refilled before timing starts.
    static TBVector points[1024];
    for (int i = 0; i < 1024; i++) {
        points[i][0] = float(i);
        points[i][1] = 1;
        points[i][2] = -float(i);
        points[i][3] = 1;
    }
    for (auto _ : state) {
        bmMatMultiplyVector(m, points, 1024);
        benchmark::ClobberMemory();
    }
    // One call transforms 1024 points, so the reported rate is per point, not per call.
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_MatMultiplyVector);

void BM_QuatMultiply(benchmark::State& state) {
    TBQuaternion a, b, dst;
    bmEulerToQuatXYZ(a, 0.3f, -0.7f, 1.1f);
    bmEulerToQuatXYZ(b, -0.2f, 0.4f, 0.9f);
    for (auto _ : state) {
        bmQuatMultiply(dst, a, b);
        benchmark::DoNotOptimize(dst);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QuatMultiply);

// The function is a template argument, so each interpolation is timed by the same loop without a
// run-time function pointer.
template <void (*Interpolate)(TBQuaternion, const TBQuaternion, const TBQuaternion, float)>
void BM_Interpolate(benchmark::State& state) {
    TBQuaternion a, b, dst;
    bmEulerToQuatXYZ(a, 0.3f, -0.7f, 1.1f);
    bmEulerToQuatXYZ(b, -0.2f, 0.4f, 0.9f);
    float t = 0.0f;
    for (auto _ : state) {
        Interpolate(dst, a, b, t);
        benchmark::DoNotOptimize(dst);
        benchmark::ClobberMemory();
        // Sweeps the weight up from 0 in steps of 0.01, then restarts, so the timing covers about
        // a hundred weights.
        t = t < 1.0f ? t + 0.01f : 0.0f;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Interpolate<bmQuatSlerp>)->Name("BM_QuatSlerp");
BENCHMARK(BM_Interpolate<bmQuatSlerpApprox>)->Name("BM_QuatSlerpApprox");

}   // namespace
