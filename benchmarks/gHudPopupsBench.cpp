// The HUD's frame over the fixture HUD world with its pop-ups at their
// fullest: ten score strings, nineteen pick-up meshes queued and twenty in
// flight, and fifteen fruit icons (all made again as they end), against
// moving the same overlay nodes with their alterations directly in a loop.
#include <benchmark/benchmark.h>

#include "Framework/Modes/CMode_Game.h"
#include "FrontEnd/CComponent_Hud.h"
#include "FrontEnd/CFrontEnd_Mesh.h"
#include "Props/CCollectible.h"
#include "frRuntime/CFWorldNodeStringOverlay.h"
#include "frRuntime/CFWorldNodeTextureOverlay.h"
#include "gBenchFrontEnd.h"

namespace {

struct BenchPopups {
    BenchFrontEnd bench{"hudfixture", "tests"};
    CComponent_Hud* hud = nullptr;

    BenchPopups()
    {
        CFrontEnd_Manager* manager = bench.game->m_pFrontEndManager;
        hud = static_cast<CComponent_Hud*>(manager->GetComponent(FRONTEND_HUD));
        if (!hud)
            return;
        manager->StartPanel(FRONTEND_HUD);
        feModeStack->fRunActionQueue();
        // Twenty in flight for long: they never land while measured.
        hud->SetMovingQueueSpeed(0.0f);
        for (int i = 0; i < HUD_MESH_SLOTS; i++) {
            Mesh(1000.0f);
            hud->Update();
        }
        Refill();
    }
    void Mesh(float seconds)
    {
        float from[4] = {0.0f, 0.0f, 0.0f, 1.0f}, to[2] = {200.0f, 100.0f};
        hud->CreateMovingMesh(COLLECTIBLETYPE_CHROMEPILL, from, to, seconds, 1.0f, 1);
    }
    // Every pop-up at its fullest again.
    void Refill()
    {
        const float from[2] = {0.0f, 0.0f}, to[2] = {0.0f, 60.0f};
        const uint8_t colour[4] = {0, 102, 127, 127}, faded[4] = {0, 102, 127, 0};
        while (hud->m_queue.count < HUD_MESH_QUEUE_MAX)
            Mesh(1000.0f);
        for (int i = 0; i < HUD_MOVING_STRINGS; i++)
            hud->CreateMovingString(u"500", from, to, colour, faded, 1000.0f);
        while (hud->m_movingTextureCount < HUD_MOVING_TEXTURES)
            hud->CreateMovingTexture(hud->m_movingTextureCount % HUD_FRUIT_KINDS, from, to, 1000.0f, 0.0f);
        hud->m_queueTimer = 1000.0f;
    }
    bool Ready() const
    {
        return hud && hud->m_flights.count == HUD_MESH_SLOTS && hud->m_queue.count == HUD_MESH_QUEUE_MAX &&
               hud->m_movingTextureCount == HUD_MOVING_TEXTURES;
    }
};

void BM_HudPopupsFrame(benchmark::State& state)
{
    BenchPopups bench;
    if (!bench.Ready()) {
        state.SkipWithError("the HUD's pop-ups were not all made");
        return;
    }
    for (auto _ : state) {
        bench.hud->Update();
        benchmark::DoNotOptimize(bench.hud->m_flights.count);
    }
}
BENCHMARK(BM_HudPopupsFrame);

void BM_HudPopupNodesMovedDirectly(benchmark::State& state)
{
    BenchPopups bench;
    if (!bench.Ready()) {
        state.SkipWithError("the HUD's pop-ups were not all made");
        return;
    }
    float t = 0.0f;
    for (auto _ : state) {
        t += 1.0f / 60.0f;
        for (const SHudMovingString& record : bench.hud->m_movingStrings)
            record.node->AlterToPosition(0.0f, t, 0.0f, 0, 0);
        for (const SHudMovingMesh* list : {bench.hud->m_queueSlots, bench.hud->m_flightSlots})
            for (int i = 0; i < HUD_MESH_SLOTS; i++)
                if (list[i].node)
                    list[i].node->AlterToPosition(t, t, 0.0f, 0, 0);
        for (const SHudMovingTexture& record : bench.hud->m_movingTextures)
            record.node->AlterToPosition(t, 0.0f, 0.0f, 0, 0);
        benchmark::DoNotOptimize(t);
    }
}
BENCHMARK(BM_HudPopupNodesMovedDirectly);

}   // namespace
