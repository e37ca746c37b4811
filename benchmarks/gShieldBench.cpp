// A boss shield of eight bolts, powered up and steady: one frame of it (the
// shield's update, which spins the bolts over its surface and turns its
// lights, then each bolt's update) against updating the same eight bolts
// alone, their ends left where they are.
#include <benchmark/benchmark.h>

#include <string>

#include "Effects/CBossShieldEffect.h"
#include "Effects/FP_CLightningEffect.h"
#include "Framework/Main/GameNodeFactories.h"
#include "feCore/CFActorResource.h"
#include "gBenchEffectWorld.h"
#include "worldscript/worldscriptNodeKinds.h"
#include "worldscript/worldscriptSchema.h"

namespace {

constexpr int kShieldBolts = 8;

// An effect record of the world, of the class's display name and values, placed 600 ahead of the camera.
WsNodeRecord ShieldBenchNode(const char* name, const char* display, const char* factory, const WsValues& values,
                             bool enabled)
{
    WsPlacement placement;
    placement.position[2] = 600.0f;
    placement.scale[0] = placement.scale[1] = placement.scale[2] = 2.0f;
    return BenchEffectRecord(name, display, factory, values, enabled, placement);
}

// The shield and the lightning template its eight bolts are made from.
WsWorld ShieldScript()
{
    WsWorld script;
    script.sectors.resize(1);
    script.sectors[0].name = "World";
    script.sectors[0].nodes = {
        ShieldBenchNode("Bolt", "Lightning Effect", "FP_CLightningEffect", {{"fWidth", 12.0}, {"fSegmentLength", 10.0}},
                        false),
        ShieldBenchNode("Shield", "Boss Shield Effect", "CBossShieldEffect",
                        {{"fBolts", kShieldBolts}, {"fLightning", "Bolt"}}, true),
    };
    return script;
}

// The world with the shield switched on and ready (as its actor of radius 50
// would make it), its bolts seeded on its surface and each shaped once.
struct BenchShield {
    BenchEffectWorld bench{ShieldScript(),
                           {{"CBossShieldEffect", NodeFactory_CBossShieldEffect},
                            {"FP_CLightningEffect", NodeFactory_FP_CLightningEffect}}};
    CBossShieldEffect* shield = nullptr;
    CFActorResource* actor = nullptr;   // a plain one of its own when the class's is not made here

    BenchShield()
    {
        shield = dynamic_cast<CBossShieldEffect*>(bench.world->FindNode("Shield", nullptr, 1));
        if (!shield || shield->m_boltCount != kShieldBolts)
            return;
        if (!shield->m_pActor) {
            actor = new ("File", 0, BALLOC_GAME) CFActorResource(0, "shield", 0, 0);
            shield->m_pActor = actor;
        }
        shield->m_pActor->fAlpha = shield->m_normalAlpha;
        shield->SwitchOn();
        shield->MakeReady(50.0f);
        Frame(true);
    }
    ~BenchShield()
    {
        if (shield && shield->m_pActor == actor)
            shield->m_pActor = nullptr;
        delete actor;
    }
    bool Ready() const { return shield && shield->m_ready && shield->m_boltCount == kShieldBolts; }
    // The shield's update (when asked), then every bolt's.
    void Frame(bool withShield)
    {
        if (withShield)
            shield->Update();
        for (int i = 0; i < shield->m_boltCount; i++)
            if (FP_CLightningEffect* bolt = shield->m_pBolts[i].bolt)
                bolt->Update();
    }
};

// One frame of the shield and its bolts (withShield), or the reference: the
// same bolts, bound and shaped as the shield left them, updated alone.
void BM_Shield(benchmark::State& state, bool withShield)
{
    BenchShield bench;
    if (!bench.Ready()) {
        state.SkipWithError("no shield of eight bolts");
        return;
    }
    for (auto _ : state) {
        bench.Frame(withShield);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kShieldBolts);
}
BENCHMARK_CAPTURE(BM_Shield, FrameOfEightBolts, true);
BENCHMARK_CAPTURE(BM_Shield, BoltsAlone, false);

}   // namespace
