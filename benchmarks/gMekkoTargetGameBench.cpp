// The robot rival's target game: one frame (the manager's update, then each
// target's) with 24 targets up, eight of them riding carrier splines of
// three segments, against BM_PlainCarrierMoves, which moves the same eight
// nodes along the same splines by the same distances in a plain loop (the
// segment walk, the point on the curve and the transform) and leaves the
// other sixteen alone. Each counts frames.
#include <benchmark/benchmark.h>

#include <vector>

#include "Framework/Nodes/CMekkoTargetManager.h"
#include "Framework/Nodes/CPropMekkoTarget.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CWorldNodeSpline.h"
#include "bBenchPlatform.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeSimple.h"
#include "tests/Game/Props/SplineFixtures.h"

namespace {

constexpr int kTargets = 24;
constexpr int kCarried = 8;
constexpr float kLifetime = 1.0e6f;   // up for the whole run
constexpr float kSpeed = 0.01f;       // carrier units a second: the run never reaches a spline's end

void Place(CFWorldNode* node, float x, float z)
{
    const float at[4] = {x, 0.0f, z, 1.0f};
    auto* transform = new ("File", 0, BALLOC_GAME) CFTransform(at, FTRANSFORM_ORIENTED);
    node->SetTransform(transform);
    transform->Release();
}

struct TargetGallery {
    BenchPlatform platform;
    CMekkoTargetManager* manager = nullptr;
    CECMekkoTargetManager* managerClass = nullptr;
    CECMekkoTarget* targetClass = nullptr;
    std::vector<CECMekkoTargetPoint*> pointClasses;
    std::vector<CFWorldNodeRefPoint*> points;
    std::vector<CWorldNodeSpline*> carriers;

    TargetGallery()
    {
        bInitHeap(nullptr, 16 * 1024 * 1024);
        CFSystem::deltaTSeconds = 1.0f / 60.0f;
        CFSystem::deltaT60ths = 1.0f;
        managerClass = new ("File", 0, BALLOC_GAME) CECMekkoTargetManager;
        managerClass->InitEntityClass();
        targetClass = new ("File", 0, BALLOC_GAME) CECMekkoTarget;
        targetClass->InitEntityClass();
        manager = new ("File", 0, BALLOC_GAME) CMekkoTargetManager;
        managerClass->AddRef();
        manager->fEntityClass = managerClass;
        manager->m_poolSize = manager->m_cycleTargets = manager->m_targetsUp = kTargets;
        manager->m_pPool = static_cast<CPropMekkoTarget**>(
            bkHeapAlloc(sizeof(CPropMekkoTarget*) * kTargets, "File", 0, BALLOC_GAME));
        for (int i = 0; i < kTargets; i++) {
            const float x = float(i % 6) * 400.0f, z = 1000.0f + float(i / 6) * 400.0f;
            auto* pc = new ("File", 0, BALLOC_GAME) CECMekkoTargetPoint;
            pc->InitEntityClass();
            if (i < kCarried) {
                // A bent path of three segments, so that the walk crosses segment ends.
                carriers.push_back(
                    LinearSplineThrough({{x, 0, z}, {x + 100, 0, z}, {x + 100, 0, z + 100}, {x, 0, z + 100}}));
                pc->fPath.node = carriers.back();
                pc->fPathSpeed = kSpeed;
            }
            pointClasses.push_back(pc);
            auto* point = new ("File", 0, BALLOC_GAME) CFWorldNodeRefPoint;
            pc->AddRef();
            point->fEntityClass = pc;
            Place(point, x, z);
            points.push_back(point);
            auto* target = new ("File", 0, BALLOC_GAME) CPropMekkoTarget;
            targetClass->AddRef();
            target->fEntityClass = targetClass;
            Place(target, x, z);
            target->m_pManager = manager;
            manager->m_pPool[i] = target;
            target->Activate(point, kLifetime, 0.0f, 0);
            target->Update();   // the delay runs out: up
        }
        manager->m_state = MEKKOGAME_PLAYING;
        manager->m_timeLeft = kLifetime;
    }
    ~TargetGallery()
    {
        for (int i = 0; i < kTargets; i++) {
            delete manager->m_pPool[i];
            delete points[i];
            pointClasses[i]->Release();
        }
        delete manager;
        managerClass->Release();
        targetClass->Release();
        for (CWorldNodeSpline* carrier : carriers)
            delete carrier;
    }
};

void BM_TargetGameFrame(benchmark::State& state)
{
    TargetGallery gallery;
    for (auto _ : state) {
        gallery.manager->Update();
        for (int i = 0; i < kTargets; i++)
            gallery.manager->m_pPool[i]->Update();
    }
    benchmark::DoNotOptimize(gallery.manager->m_pPool[0]->m_carrierParam);
    if (gallery.manager->m_targetsUp != kTargets)
        state.SkipWithError("a target went down");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TargetGameFrame)->Unit(benchmark::kMicrosecond);

void BM_PlainCarrierMoves(benchmark::State& state)
{
    TargetGallery gallery;
    float param[kCarried] = {};
    const float step = kSpeed * CFSystem::deltaTSeconds;
    for (auto _ : state) {
        for (int i = 0; i < kCarried; i++) {
            CWorldNodeSpline* spline = gallery.carriers[i];
            const int segment = int(param[i]);
            param[i] += step / spline->segments[segment < spline->segmentCount ? segment : 0].segmentLength;
            TBVector at = {0.0f, 0.0f, 0.0f, 1.0f};
            spline->GetPointOnCurve(param[i], at, 1);
            gallery.manager->m_pPool[i]->fTransform->SetPosition(at);
        }
    }
    benchmark::DoNotOptimize(param[0]);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainCarrierMoves)->Unit(benchmark::kMicrosecond);

}   // namespace
