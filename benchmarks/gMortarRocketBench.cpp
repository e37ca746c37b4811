// One frame of a rack of 30 rockets in steered flight: each rocket's
// steering factor read through the shared power table (as the rocket does)
// against the same slerps with the factor from powf.
#include <benchmark/benchmark.h>

#include <cmath>

#include "Enemies/CPropMortarRocket.h"
#include "Framework/Util/Homers.h"
#include "bMaths/bMathsQuat.h"

namespace {

constexpr int kRockets = 30;

struct Rack {
    float orientation[kRockets][4];
    float wanted[kRockets][4];
    float s[kRockets];
    Rack()
    {
        for (int i = 0; i < kRockets; i++) {
            bmQuatYRotation(orientation[i], 0.1f * float(i));
            bmQuatXRotation(wanted[i], 1.0f - 0.05f * float(i));
            s[i] = 0.01f * (1.0f + 0.1f * float(i) * 15.0f);
        }
    }
};

template <class Factor> void Frame(Rack& rack, Factor factor)
{
    for (int i = 0; i < kRockets; i++) {
        float turned[4];
        bmQuatSlerp(turned, rack.orientation[i], rack.wanted[i], factor(rack.s[i], 1.0f));
        bmQuatCopy(rack.orientation[i], turned);
    }
}

void BM_MortarRocketSteeringTable(benchmark::State& state)
{
    InitPowLookUpTables();
    Rack rack;
    for (auto _ : state) {
        Frame(rack, MortarRocketSteering);
        benchmark::DoNotOptimize(rack.orientation);
    }
}
BENCHMARK(BM_MortarRocketSteeringTable);

void BM_MortarRocketSteeringPowf(benchmark::State& state)
{
    Rack rack;
    for (auto _ : state) {
        Frame(rack, [](float s, float dt) { return 1.0f - std::pow(1.0f - s, dt); });
        benchmark::DoNotOptimize(rack.orientation);
    }
}
BENCHMARK(BM_MortarRocketSteeringPowf);

}   // namespace
