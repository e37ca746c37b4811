// The boot menus' screens over the demo's own front-end world: one frame
// (Update with its panel check, then Render) of the main menu's title page
// and of the options screen's audio page, each against the framework's
// plain screen frame (the base update, the panel check and the plain
// render) over the same screen and panels.
#include <benchmark/benchmark.h>

#include "FrontEnd/CComponent_GameOptions.h"
#include "FrontEnd/CComponent_MainMenu.h"
#include "gBenchFrontEnd.h"

namespace {

// The screen started as the game starts it, with the page the benchmark times.
CFrontEnd_Component* StartedScreen(BenchFrontEnd& bench, int n)
{
    CFrontEnd_Manager* manager = bench.game->m_pFrontEndManager;
    CFrontEnd_Component* screen = manager->GetComponent(n);
    if (!screen)
        return nullptr;
    if (n == FRONTEND_GAMEOPTIONS)
        static_cast<CComponent_GameOptions*>(screen)->Fixup();
    manager->StartPanel(n);
    feModeStack->fRunActionQueue();
    if (n == FRONTEND_GAMEOPTIONS) {
        screen->EnablePanel(OPTIONSPANEL_MENU, false);
        screen->EnablePanel(OPTIONSPANEL_AUDIO, true);
    }
    return screen;
}

void ScreenFrames(benchmark::State& state, int n, bool plain)
{
    BenchFrontEnd bench("FrontEndWorld", "");
    CFrontEnd_Component* screen = StartedScreen(bench, n);
    if (!screen) {
        state.SkipWithError("the screen was not made");
        return;
    }
    for (auto _ : state) {
        if (plain) {
            screen->CFrontEnd_Component::Update();
            screen->CheckPanels();
            screen->CFMode::Render();
        } else {
            screen->Update();
            screen->Render();
        }
        bench.world->f3DVertexBuffer.Flip();
        benchmark::DoNotOptimize(screen->m_eventKind);
    }
}

void BM_MainMenuFrame(benchmark::State& state) { ScreenFrames(state, FRONTEND_MAINMENU, false); }
BENCHMARK(BM_MainMenuFrame);
void BM_MainMenuPlainFrame(benchmark::State& state) { ScreenFrames(state, FRONTEND_MAINMENU, true); }
BENCHMARK(BM_MainMenuPlainFrame);
void BM_OptionsAudioFrame(benchmark::State& state) { ScreenFrames(state, FRONTEND_GAMEOPTIONS, false); }
BENCHMARK(BM_OptionsAudioFrame);
void BM_OptionsAudioPlainFrame(benchmark::State& state) { ScreenFrames(state, FRONTEND_GAMEOPTIONS, true); }
BENCHMARK(BM_OptionsAudioPlainFrame);

}   // namespace
