// The front end over the demo disc's crowded front-end world
// "tests\frontendcrowd": a screen of 12 panels of 40 buttons and a panel of
// 50 option widgets, each beside a plain string overlay of the same text.
//
// A screen's frame (its Update and panel check, the selection set full) is
// set against reading the 16 channels and walking the same 480 widgets in a
// plain loop; drawing the 50 option widgets against drawing their texts as
// plain engine string overlays.
#include <benchmark/benchmark.h>

#include <vector>

#include "gBenchFrontEnd.h"

namespace {

constexpr int kOptions = 50;
// The crowded screen's number: a screen still drawn by the framework's plain frame.
constexpr int kCrowdScreen = FRONTEND_MUSEUM;

void BM_FrontEndScreenFrame(benchmark::State& state)
{
    BenchFrontEnd bench;
    CFrontEnd_Component* screen = bench.Started(kCrowdScreen);
    if (!screen || screen->m_pSelectionSet->m_count != SELECTIONSET_MAX_MEMBERS) {
        state.SkipWithError("the crowded screen was not made");
        return;
    }
    for (auto _ : state) {
        screen->Update();
        benchmark::DoNotOptimize(screen->m_eventKind);
    }
    state.SetItemsProcessed(state.iterations() * FRONTEND_MAX_PANELS * PANEL_MAX_WIDGETS);
}
BENCHMARK(BM_FrontEndScreenFrame);

// The yardstick: the 16 channels read and the 480 widgets' flags walked.
void BM_FrontEndPlainLoop(benchmark::State& state)
{
    BenchFrontEnd bench;
    CFrontEnd_Component* screen = bench.Started(kCrowdScreen);
    if (!screen) {
        state.SkipWithError("the crowded screen was not made");
        return;
    }
    const CFController& controller = bench.game->m_controllers.m_controller;
    for (auto _ : state) {
        int32_t sum = 0;
        for (int i = 0; i < FRONTEND_CHANNELS && i < controller.fChannelCount; i++)
            sum += controller.fChannels[i]->value;
        for (int p = 0; p < screen->m_panelCount; p++)
            for (int w = 0; w < screen->m_panels[p]->m_widgetCount; w++)
                sum += int32_t(screen->m_panels[p]->m_widgets[w]->fFlags & FWORLDNODE_ENABLED);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * FRONTEND_MAX_PANELS * PANEL_MAX_WIDGETS);
}
BENCHMARK(BM_FrontEndPlainLoop);

// Draws the 50 nodes of the name pattern, the world's overlay (3D) buffer flipped after each round.
void DrawOptions(benchmark::State& state, const char* pattern)
{
    BenchFrontEnd bench;
    if (!bench.Started(FRONTEND_STATUS)) {
        state.SkipWithError("the option screen was not made");
        return;
    }
    std::vector<CFWorldNodeStringOverlay*> texts;
    for (int n = 0; n < kOptions; n++) {
        char name[32];
        bkStringNPrintf(name, sizeof name, pattern, n);
        auto* text = dynamic_cast<CFWorldNodeStringOverlay*>(CGameMode_FrontEndWorld::GetNodeByName(name));
        if (!text) {
            state.SkipWithError("a text is missing");
            return;
        }
        text->ShowNode(1);
        texts.push_back(text);
    }
    int vertices = 0;
    for (auto _ : state) {
        for (CFWorldNodeStringOverlay* text : texts)
            text->Render();
        vertices = bench.world->f3DVertexBuffer.fUsed;
        bench.world->f3DVertexBuffer.Flip();
    }
    if (vertices == 0)
        state.SkipWithError("nothing was drawn");
    state.counters["vertices"] = vertices;
    state.SetItemsProcessed(state.iterations() * kOptions);
}

void BM_FrontEndOptionWidgets(benchmark::State& state) { DrawOptions(state, "Option%d"); }
BENCHMARK(BM_FrontEndOptionWidgets);

// The yardstick: the same texts as plain engine string overlays.
void BM_FrontEndPlainTexts(benchmark::State& state) { DrawOptions(state, "Text%d"); }
BENCHMARK(BM_FrontEndPlainTexts);

}   // namespace
