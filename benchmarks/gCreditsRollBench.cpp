// The credits roll's frame with every overlay in flight (30 rising lines and
// 6 rising pictures): its Update (the put-away scans, no new batch due) and
// its set's update, against moving the same 36 overlays in a plain loop (the
// floor: the overlays' own tasks).
#include <benchmark/benchmark.h>

#include <vector>

#include "Framework/Overlays/COverlaySet.h"
#include "Framework/Overlays/CStringOverlay.h"
#include "Framework/Overlays/CTextureOverlay.h"
#include "FrontEnd/CGameCredits.h"
#include "Platform/plOS.h"
#include "bKernel/bKernel.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFSystem.h"

namespace {

// A long rise, so that no overlay reaches the top while the benchmark runs.
constexpr float RISE_60THS = 1.0e9f;

struct RollBench {
    COverlayManager* manager = nullptr;
    CGameCredits* credits = nullptr;

    RollBench()
    {
        plOSReset();
        bkInit(nullptr, 16 << 20, 0);
        CFSystem::deltaT60ths = 1.0f;
        CFSystem::deltaTSeconds = 1.0f / 60.0f;
        manager = new ("File", 0, BALLOC_GAME) COverlayManager;
        credits = new ("File", 0, BALLOC_GAME) CGameCredits;
        credits->Init(manager);
        credits->m_creditsState = CREDITS_ROLLING;
        credits->m_currentMode = credits->m_requestedMode = CREDITSMODE_SCROLLING;
        credits->m_nextEventTime = 1.0e9f;
        for (COverlay* o : Overlays()) {
            o->m_flags = 0x1000000;
            o->SetInfo(OVERLAYINFO_POSITION, 0.0f, -350.0f, 0.0f, 0.0f);
            o->AlterTo(OVERLAYINFO_POSITION, 0.0f, 350.0f, 0.0f, 0.0f, RISE_60THS, 0.0f, 0, 0);
        }
        for (CStringOverlay* line : credits->m_pStringOverlays)
            line->SetString(u"The Gulpovia Team");
        credits->m_stringsInFlight = CREDITS_STRINGS;
        credits->m_texturesInFlight = CREDITS_TEXTURES;
    }
    ~RollBench()
    {
        delete credits;
        delete manager;
        bkShutdown();
    }
    std::vector<COverlay*> Overlays() const
    {
        std::vector<COverlay*> all(credits->m_pStringOverlays, credits->m_pStringOverlays + CREDITS_STRINGS);
        all.insert(all.end(), credits->m_pTextureOverlays, credits->m_pTextureOverlays + CREDITS_TEXTURES);
        return all;
    }
};

void CreditsRollUpdate(benchmark::State& state)
{
    RollBench bench;
    for (auto _ : state) {
        bench.credits->Update();
        bench.credits->m_pCreditsOverlaySet->Update();
        benchmark::DoNotOptimize(bench.credits->m_stringsInFlight);
    }
    state.counters["inFlight"] = bench.credits->m_stringsInFlight + bench.credits->m_texturesInFlight;
}
BENCHMARK(CreditsRollUpdate);

void CreditsOverlaysAlone(benchmark::State& state)
{
    RollBench bench;
    const std::vector<COverlay*> overlays = bench.Overlays();
    for (auto _ : state) {
        for (COverlay* o : overlays)
            o->Update();
        benchmark::DoNotOptimize(overlays[0]->m_info[OVERLAYINFO_POSITION].value[1]);
    }
}
BENCHMARK(CreditsOverlaysAlone);

}   // namespace
