// The HUD's frame over the fixture HUD world with every item bound, a health
// chunk shattering and a life dying (both restarted whenever they end),
// against moving the same item and shard nodes with their overlay
// alterations directly in a loop.
#include <benchmark/benchmark.h>

#include "Characters/CPropPlayableCharacter.h"
#include "Framework/Managers/CCharacterManager.h"
#include "FrontEnd/CComponent_Hud.h"
#include "FrontEnd/CHudBase.h"
#include "FrontEnd/CHud_HealthLives.h"
#include "gBenchFrontEnd.h"

namespace {

// A hero that does nothing but hold the player's record.
class BenchHero : public CPropPlayableCharacter {
public:
    void CheckActions() override {}
};

struct BenchHud {
    BenchFrontEnd bench{"hudfixture", "tests"};
    CComponent_Hud* hud = nullptr;
    CHud_HealthLives* health = nullptr;
    CCharacterManager* characters = nullptr;
    BenchHero* hero = nullptr;

    BenchHud()
    {
        CFrontEnd_Manager* manager = bench.game->m_pFrontEndManager;
        hud = static_cast<CComponent_Hud*>(manager->GetComponent(FRONTEND_HUD));
        if (!hud)
            return;
        characters = new ("File", 0, BALLOC_GAME) CCharacterManager;
        hero = new ("File", 0, BALLOC_GAME) BenchHero;
        hero->m_pPlayer = &bench.game->m_player;
        characters->AddToList(hero);
        characters->m_pMainCharacter = characters->m_pCurrentCharacter = hero;
        manager->StartPanel(FRONTEND_HUD);
        feModeStack->fRunActionQueue();
        bench.game->m_pHud = hud;
        bench.game->m_player.IncMaxHealth(6);
        health = static_cast<CHud_HealthLives*>(hud->m_items[HUDITEM_HEALTHLIVES].controller);
        hud->SetItemVisible(HUDITEM_HEALTHLIVES, 1);
    }
    ~BenchHud()
    {
        bench.game->m_pHud = nullptr;
        delete characters;
        delete hero;
    }
    // A chunk shatters and a life dies again once the last ones have ended.
    void KeepAnimating()
    {
        if (health->m_pItem->m_needsUpdate)
            return;
        CPlayer& player = bench.game->m_player;
        player.Health(9);
        player.Lives(3);
        player.Health(8);
        player.Lives(2);
    }
};

void BM_HudFrame(benchmark::State& state)
{
    BenchHud bench;
    if (!bench.health) {
        state.SkipWithError("the HUD or its health item was not made");
        return;
    }
    for (auto _ : state) {
        bench.KeepAnimating();
        bench.hud->Update();
        benchmark::DoNotOptimize(bench.hud->m_items[HUDITEM_HEALTHLIVES].state);
    }
}
BENCHMARK(BM_HudFrame);

void BM_HudNodesMovedDirectly(benchmark::State& state)
{
    BenchHud bench;
    if (!bench.health) {
        state.SkipWithError("the HUD or its health item was not made");
        return;
    }
    float t = 0.0f;
    for (auto _ : state) {
        t += 1.0f / 60.0f;
        for (const SHudItemRecord& record : bench.hud->m_items)
            if (record.controller)
                record.controller->m_pItem->AlterToPosition(record.onScreenX, record.onScreenY + t, 0.0f, 0, 0);
        for (SHealthIcon& icon : bench.health->m_icons)
            for (SHealthShard& shard : icon.shards)
                if (shard.node)
                    shard.node->AlterToPosition(icon.position[0] + t, icon.position[1] - t, 0.0f, 0, 0);
        benchmark::DoNotOptimize(t);
    }
}
BENCHMARK(BM_HudNodesMovedDirectly);

}   // namespace
