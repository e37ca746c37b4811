// The per-frame work of scrolling props: BM_GhostlyAndUVShifterUpdates runs
// Update on 500 ghostly objects (puzzle objects, ghostly) and 500 UV
// shifters; BM_PlainNoiseAndMatrices makes the same noise calls and matrix
// builds in a plain loop over arrays. The ratio of the two times per frame
// is the figure.
#include <benchmark/benchmark.h>

#include <vector>

#include "Framework/Props/CGhostObject.h"
#include "Framework/Props/CPropObjectBase.h"
#include "Framework/Props/CPropUVShifter.h"
#include "Framework/Util/CNoiseGenerator.h"
#include "GameSchema/fEntityClasses.h"
#include "bBenchPlatform.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsMatrix.h"
#include "feCore/CFSystem.h"

namespace {

constexpr int kEach = 500;

// The destructor body runs before the members go, so the props and shifters are deleted while the
// platform and the noise generator still exist.
struct ScrollingProps {
    BenchPlatform platform;
    CNoiseGenerator noise{true};
    std::vector<CPropObjectBase*> ghostly;
    std::vector<CPropUVShifter*> shifters;
    CECUVShifter* shifterClass = nullptr;

    ScrollingProps()
    {
        // The heap has to be set up first, because the class, props and shifters below are all
        // allocated from it.
        bInitHeap(nullptr, 16 * 1024 * 1024);
        // A fixed step of a sixtieth of a second, the same value as dt in the plain loop, so both
        // sides advance by equal time per frame.
        CFSystem::deltaTSeconds = 1.0f / 60.0f;
        shifterClass = new ("File", 0, BALLOC_GAME) CECUVShifter;
        shifterClass->InitEntityClass();
        shifterClass->fUSpeed = 0.3f;
        shifterClass->fVSpeed = -0.2f;
        shifterClass->fRotationSpeed = 0.1f;
        for (int i = 0; i < kEach; i++) {
            auto* prop = new ("File", 0, BALLOC_GAME) CPropObjectBase;
            prop->m_pGhostObject = new ("File", 0, BALLOC_GAME) CGhostObject(prop);
            // Staggers the pulse clocks from 0 to 4.99, so the 500 objects do not all sample the
            // noise at the same point.
            prop->m_pGhostObject->m_pulseTime = float(i) * 0.01f;
            ghostly.push_back(prop);
            auto* shifter = new ("File", 0, BALLOC_GAME) CPropUVShifter;
            // All the shifters share one class object, so a reference is taken for each before its
            // pointer is stored. The reference from creation stays with this struct.
            shifterClass->AddRef();
            shifter->fEntityClass = shifterClass;
            shifters.push_back(shifter);
        }
    }
    ~ScrollingProps()
    {
        for (CPropObjectBase* prop : ghostly)
            delete prop;
        for (CPropUVShifter* shifter : shifters)
            delete shifter;
        // Gives up the creation reference last, so the class outlives every shifter that points to
        // it.
        shifterClass->Release();
    }
};

void BM_GhostlyAndUVShifterUpdates(benchmark::State& state)
{
    ScrollingProps props;
    for (auto _ : state) {
        for (CPropObjectBase* prop : props.ghostly)
            prop->m_pGhostObject->Update();
        for (CPropUVShifter* shifter : props.shifters)
            shifter->Update();
    }
    benchmark::DoNotOptimize(props.ghostly[0]->m_pGhostObject->m_opacity);
    // One item is a whole frame of 1,000 updates, not one object; the plain loop counts the same
    // way, so the two rates compare directly.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GhostlyAndUVShifterUpdates)->Unit(benchmark::kMicrosecond);

void BM_PlainNoiseAndMatrices(benchmark::State& state)
{
    CNoiseGenerator noise(true);
    // Four clocks and four values per object, stored side by side: object i owns entries i * 4 to
    // i * 4 + 3.
    std::vector<float> times(kEach * 4, 0.5f), values(kEach * 4, 0.0f);
    std::vector<TBMatrix> matrices(kEach);
    const float dt = 1.0f / 60.0f;
    for (auto _ : state) {
        for (int i = 0; i < kEach; i++) {
            float* t = &times[i * 4];
            float* v = &values[i * 4];
            for (int k = 0; k < 3; k++)
                t[k] += dt * 0.15f;
            // Five noise calls per object, 2,500 a frame. The clock t[1] is sampled twice, and
            // v[0] is added to once here and once more from the faster clock t[3].
            v[0] += noise.Noise(t[0]) * dt;
            v[1] += noise.Noise(t[1]) * dt * 0.5f;
            v[2] += noise.Noise(t[1]) * dt;
            v[3] += noise.Noise(t[2]) * dt * 0.5f;
            t[3] += dt * 0.6f;
            v[0] += noise.Noise(t[3]);
        }
        for (int i = 0; i < kEach; i++) {
            bmMatYZXRotation(matrices[i], 0.0f, 0.0f, float(i) * dt);
            matrices[i][3][0] = values[i];
        }
    }
    benchmark::DoNotOptimize(values.data());
    benchmark::DoNotOptimize(matrices.data());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainNoiseAndMatrices)->Unit(benchmark::kMicrosecond);

}   // namespace
