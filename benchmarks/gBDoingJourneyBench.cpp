// A bounce-pad journey of 600 frames of CGulpoStateBDoingJourney::Update
// (the thrown body's progress, the point on the pad's curve, the body placed
// in the level's simulation and turned along the flight) on a straight
// journey long enough never to end; against BM_JourneyPointsDirect, the same
// 600 points of the curve evaluated directly. Each counts frames.
#include <benchmark/benchmark.h>

#include "Characters/CPropGulpo.h"
#include "Characters/GulpoStatesBDoing.h"
#include "Props/CPropBDoing.h"
#include "Props/CWorldNodeSpline.h"
#include "tests/Game/Props/SplineFixtures.h"
#include "feCore/CFTransform.h"
#include "gBenchLevel.h"

namespace {

constexpr int kJourneyFrames = 600;
constexpr float kJourneyEnd = 200000.0f;

struct JourneyLevel : BenchLevel {
    CPropGulpo* hero = nullptr;
    CWorldNodeSpline* spline = nullptr;
    CPropBDoing* pad = nullptr;
    CGulpoStateBDoingJourney journey;

    JourneyLevel()
    {
        hero = new ("File", 0, BALLOC_GAME) CPropGulpo;
        hero->InitNode();
        hero->GetSafeTransform()->SetPosition(0.0f, 100.0f, 0.0f);
        sector->AttachSiblingNode(hero, nullptr);
        _TBBody* body = Body(BBODYTYPE_SPHERE, 0.0f, 100.0f, 0.0f, 40.0f, 40.0f, 40.0f);
        hero->fKind = FSIMOBJKIND_BODY;
        hero->fBody = body;
        hero->fMainBody = reinterpret_cast<_TBBody**>(&hero->fBody);
        spline = LinearSplineThrough({{0.0f, 100.0f, 0.0f}, {kJourneyEnd, 100.0f, 0.0f}});
        pad = new ("File", 0, BALLOC_GAME) CPropBDoing;
        pad->m_pJourneySpline = spline;
        pad->m_journeyLength = spline->GetLength(nullptr);
        pad->m_journeySpeed = 600.0f;
        journey.m_bPlayerActs = 0;   // no state manager here to act through
    }
    ~JourneyLevel()
    {
        hero->fKind = FSIMOBJKIND_UNSET;
        hero->fBody = nullptr;
        hero->fMainBody = nullptr;
        hero->Detach();
        delete hero;
        delete pad;
        delete spline;
    }
    void Launch() { journey.m_journey.Start(pad); }
};

void BM_BDoingJourneyUpdate(benchmark::State& state)
{
    JourneyLevel level;
    CFSystem::deltaT60ths = 1.0f;
    CFSystem::deltaTSeconds = 1.0f / 60.0f;
    for (auto _ : state) {
        level.Launch();
        level.journey.m_journey.m_pBDoing = level.pad;
        for (int i = 0; i < kJourneyFrames; i++)
            level.journey.Update(level.hero);
        benchmark::DoNotOptimize(level.journey.m_journey.m_journeyT);
    }
    state.SetItemsProcessed(state.iterations() * kJourneyFrames);
}
BENCHMARK(BM_BDoingJourneyUpdate);

void BM_JourneyPointsDirect(benchmark::State& state)
{
    JourneyLevel level;
    float point[4];
    for (auto _ : state) {
        for (int i = 0; i < kJourneyFrames; i++) {
            level.pad->GetJourneyPosition(point, float(i) * 10.0f);
            benchmark::DoNotOptimize(point);
        }
    }
    state.SetItemsProcessed(state.iterations() * kJourneyFrames);
}
BENCHMARK(BM_JourneyPointsDirect);

}   // namespace
