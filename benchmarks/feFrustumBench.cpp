// The frustum's box test (corners in the locked-cache scratch, three edges
// added to one transformed corner) against a plain test that carries all
// eight corners through the matrix into ordinary memory and outcodes them.
// 4,096 boxes of random size and place, many crossing a side, on transforms
// turned and moved at random; the ratio of the two times per box is the figure.
#include <benchmark/benchmark.h>

#include <vector>

#include "bBenchPlatform.h"
#include "bDisplay/bDisplay.h"
#include "bKernel/bKernel.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFFrustum.h"
#include "feCore/CFTransform.h"

namespace {

constexpr int kBoxes = 4096;

struct BenchBoxes {
    BenchPlatform platform;
    CFFrustum frustum;
    std::vector<_TFBoundingBox> boxes;
    std::vector<CFTransform> transforms;

    BenchBoxes()
    {
        bkInit(nullptr, 8 << 20, 0);
        frustum.Setup(nullptr);
        bHoldRand = 1234;
        for (int i = 0; i < kBoxes; i++) {
            const float size = 1.0f + 20.0f * bmRandf();
            boxes.push_back({{-size, -size, -size, 1.0f}, {size, size, size, 1.0f}});
            CFTransform transform(FTRANSFORM_ORIENTED);
            transform.SetPosition(400.0f * bmRandfSigned(), 400.0f * bmRandfSigned(), 500.0f * bmRandf());
            transform.SetOrientation_YXZ(bmRandfSigned(), 3.0f * bmRandfSigned(), 0.0f);
            transforms.push_back(transform);
        }
    }

    ~BenchBoxes() { bkShutdown(); }
};

// The eight corners each through the matrix, into an array on the stack.
int PlainBoxTest(const CFFrustum& frustum, const _TFBoundingBox& box, const CFTransform& transform)
{
    TBMatrix m;
    transform.GetMatrix(m);
    TBVector corners[8];
    for (int c = 0; c < 8; c++) {
        bmVectorSet(corners[c], c & 1 ? box.max[0] : box.min[0], c & 2 ? box.max[1] : box.min[1],
                    c & 4 ? box.max[2] : box.min[2], 1.0f);
        bmMatMultiplyVector(m, corners[c]);
    }
    unsigned int all = 0x3F, any = 0;
    for (const TBVector& corner : corners) {
        unsigned int code = 0;
        for (int i = 0; i < FFRUSTUM_SIDES; i++)
            if (frustum.fPlanes[i][3] > bmVectorDot(frustum.fPlanes[i], corner))
                code |= 1u << i;
        all &= code;
        any |= code;
    }
    return all ? FFRUSTUM_OUTSIDE : any ? FFRUSTUM_CROSSING : FFRUSTUM_INSIDE;
}

void BM_FrustumTestBoundingBox(benchmark::State& state)
{
    BenchBoxes bench;
    if (!bLockedCache)
        state.SkipWithError("no locked cache");
    int inside = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBoxes; i++)
            inside += bench.frustum.TestBoundingBox(&bench.boxes[size_t(i)], &bench.transforms[size_t(i)]);
        benchmark::DoNotOptimize(inside);
    }
    state.SetItemsProcessed(state.iterations() * kBoxes);
}
BENCHMARK(BM_FrustumTestBoundingBox);

// The yardstick: the plain eight-corner test of the same boxes.
void BM_FrustumPlainEightCorners(benchmark::State& state)
{
    BenchBoxes bench;
    int inside = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBoxes; i++)
            inside += PlainBoxTest(bench.frustum, bench.boxes[size_t(i)], bench.transforms[size_t(i)]);
        benchmark::DoNotOptimize(inside);
    }
    state.SetItemsProcessed(state.iterations() * kBoxes);
}
BENCHMARK(BM_FrustumPlainEightCorners);

}   // namespace
