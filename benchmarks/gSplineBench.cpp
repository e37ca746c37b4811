// The game's spline: the nearest point of a winding 40-segment Bezier path to
// 64 positions about it, at each resolution of the search, against the
// nearest of 500 samples of the curve taken with CalcCurve for each position.
// Each run reports the mean distance of the points it found, so that speed is
// read together with how near they are.
#include <benchmark/benchmark.h>

#include <cfloat>
#include <cmath>
#include <random>
#include <vector>

#include "Props/CWorldNodeSpline.h"
#include "bBenchPlatform.h"
#include "bKernel/bKernel.h"
#include "bKernel/heap/bHeap.h"

namespace {

// Builds one winding spline by hand and a fixed set of positions scattered around it, then times
// two ways of finding the nearest point. BenchSpline starts the kernel, fills knots and segments,
// runs the fixup and only then asks the curve for points to scatter from. Both benchmarks
// construct it afresh with the same seed, so their meanDistance counters refer to the same
// positions and can be compared directly.
constexpr int kSegments = 40;
constexpr int kPositions = 64;
constexpr int kSamples = 500;

struct BenchSpline {
    // Declared first, so the platform exists before bkInit runs and outlives bkShutdown in the
    // destructor.
    BenchPlatform platform;
    CWorldNodeSpline* spline = nullptr;
    std::vector<std::vector<float>> positions;

    BenchSpline()
    {
        bkInit(nullptr, 8 << 20, 0);
        spline = new ("File", 0, BALLOC_GAME) CWorldNodeSpline;
        spline->knots = static_cast<TFSplineKnot*>(
            bkHeapCalloc(unsigned((kSegments + 1) * sizeof(TFSplineKnot)), 0, "File", 0, BALLOC_GAME));
        spline->segments = static_cast<TFSplineSegment*>(
            bkHeapCalloc(unsigned(kSegments * sizeof(TFSplineSegment)), 0, "File", 0, BALLOC_GAME));
        // Neighbouring segments share a knot, hence one knot more than segments: 41 for 40.
        spline->knotCount = kSegments + 1;
        spline->segmentCount = kSegments;
        // A path winding up and sideways as it goes along x.
        for (int i = 0; i <= kSegments; i++) {
            float* knot = spline->knots[i].position;
            // Knot 10, for example, lies at about (3000, 78.8, -84.3). The x step stays at 300, so
            // the path never turns back along x.
            knot[0] = 300.0f * float(i);
            knot[1] = 120.0f * std::sin(0.7f * float(i));
            knot[2] = 400.0f * std::cos(0.45f * float(i));
        }
        for (int i = 0; i < kSegments; i++) {
            TFSplineSegment& segment = spline->segments[i];
            segment.kind = 1;
            segment.start = &spline->knots[i];
            segment.end = &spline->knots[i + 1];
            for (int axis = 0; axis < 3; axis++) {
                const float a = segment.start->position[axis], b = segment.end->position[axis];
                // The control points are absolute positions at one and two thirds of the chord,
                // the first raised by 60 in y and the second lowered by 80 in z, so the curve
                // leaves the straight line. For x from 0 to 300 they stand at 100 and 200.
                segment.controlA[axis] = a + (b - a) / 3.0f + (axis == 1 ? 60.0f : 0.0f);
                segment.controlB[axis] = a + 2.0f * (b - a) / 3.0f - (axis == 2 ? 80.0f : 0.0f);
            }
            segment.speed = 1.0f;
        }
        // Has to follow the filling of knots and segments and come before the first query of the
        // curve.
        spline->PostLoadFixup(nullptr, 0);
        std::mt19937 random(38);
        std::uniform_real_distribution<float> along(0.0f, float(kSegments)), offset(-150.0f, 150.0f);
        for (int i = 0; i < kPositions; i++) {
            float point[4];
            spline->GetPointOnCurve(along(random), point, 1);
            // Offsets reach 150 on each axis, so a position is at most about 260 from the point it
            // was drawn from, and its true nearest distance can be no larger. The braces also fix
            // the order of the three random draws.
            positions.push_back({point[0] + offset(random), point[1] + offset(random), point[2] + offset(random), 1});
        }
    }

    ~BenchSpline()
    {
        // The spline came from the kernel's heap and must go before that is shut down.
        delete spline;
        bkShutdown();
    }

    float Distance(const float* point, const std::vector<float>& position) const
    {
        const float dx = point[0] - position[0], dy = point[1] - position[1], dz = point[2] - position[2];
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    }
};

void BM_SplineClosestPoint3D(benchmark::State& state)
{
    BenchSpline bench;
    const auto resolution = FP_EGetPointResolution(state.range(0));
    double distances = 0.0;
    for (auto _ : state) {
        // Starts again on each pass, so the counter is the mean over the 64 positions of the last
        // pass alone.
        distances = 0.0;
        for (std::vector<float>& position : bench.positions) {
            float point[4];
            benchmark::DoNotOptimize(bench.spline->GetClosestPoint3D(point, position.data(), -1, resolution));
            distances += bench.Distance(point, position);
        }
    }
    state.counters["meanDistance"] = distances / kPositions;
    state.SetItemsProcessed(state.iterations() * kPositions);
}
// One run for each resolution; the argument comes back as state.range(0).
BENCHMARK(BM_SplineClosestPoint3D)
    ->Arg(GETPOINT_RESOLUTION_LOW)
    ->Arg(GETPOINT_RESOLUTION_MEDIUM)
    ->Arg(GETPOINT_RESOLUTION_HIGH);

// The yardstick: 500 samples of the whole curve, the nearest of them taken.
void BM_SplineNearestOfSamples(benchmark::State& state)
{
    BenchSpline bench;
    std::vector<float> samples(kSamples * 4);
    auto* points = reinterpret_cast<float(*)[4]>(samples.data());
    double distances = 0.0;
    for (auto _ : state) {
        distances = 0.0;
        for (std::vector<float>& position : bench.positions) {
            // The curve is sampled anew for every position, 32,000 points a pass, so the sampling
            // is part of the time measured.
            bench.spline->CalcCurve(kSamples, points, nullptr);
            float nearest = FLT_MAX;
            for (int i = 0; i < kSamples; i++)
                nearest = std::fmin(nearest, bench.Distance(points[i], position));
            distances += nearest;
        }
        benchmark::DoNotOptimize(distances);
    }
    state.counters["meanDistance"] = distances / kPositions;
    state.SetItemsProcessed(state.iterations() * kPositions);
}
BENCHMARK(BM_SplineNearestOfSamples);

}   // namespace
