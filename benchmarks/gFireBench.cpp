// Fires as a level runs them each frame: 100 burning fires, each one Update
// (spawning, lifting and colouring its sections) and Render_Foreground (its
// ribbon of up to nine sections built facing the view and drawn in three
// passes), against writing the same strips, made once, from arrays with the
// same states. The fires are small and far, so that filling pixels weighs
// little in either.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Effects/CFireEffect.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Util/CLoopArray.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "gBenchEffectWorld.h"
#include "worldscript/worldscriptNodeKinds.h"
#include "worldscript/worldscriptSchema.h"

namespace {

constexpr int kFires = 100;

// A sector of kFires burning fires of the default class on a grid far ahead.
WsWorld FireScript()
{
    WsWorld script;
    script.sectors.resize(1);
    script.sectors[0].name = "World";
    WsEntityClass settings;
    std::string error;
    wsClassRecord(wsGameSchema, "FireEffect", 1, {}, &settings, &error);
    for (int i = 0; i < kFires; i++) {
        WsEffect effect;
        effect.noTimeout = true;
        WsPlacement placement;
        placement.position[0] = float(i % 10) * 200.0f - 900.0f;
        placement.position[1] = float(i / 10) * 60.0f - 300.0f;
        placement.position[2] = 4000.0f;
        effect.node.node.transform = placement;
        WsTokens data;
        wsEffect(&data, effect);
        script.sectors[0].nodes.push_back({"effect", "Fire" + std::to_string(i), settings, "CFireEffect", data, {}});
    }
    return script;
}

// The fires' world (the root game mode's noise is what the fires read),
// loaded and posed by a first update.
struct BenchFires : BenchEffectWorld {
    std::vector<CFireEffect*> fires;

    BenchFires() : BenchEffectWorld(FireScript(), {{"CFireEffect", NodeFactory_CFireEffect}}, CFireEffect::GlobalInit)
    {
        for (int i = 0; i < kFires; i++) {
            auto* fire = dynamic_cast<CFireEffect*>(world->FindNode(("Fire" + std::to_string(i)).c_str(), nullptr, 1));
            if (!fire)
                continue;
            fire->CalculateBounds();
            fire->Update();
            fire->m_screenSize = 0.1f;   // near enough for the glow pass
            fires.push_back(fire);
        }
    }
};

void BM_FiresUpdateAndDraw(benchmark::State& state)
{
    BenchFires bench;
    if (int(bench.fires.size()) != kFires || bench.fires[0]->m_pSections->m_count < 2) {
        state.SkipWithError("no burning fires");
        return;
    }
    for (auto _ : state) {
        for (CFireEffect* fire : bench.fires) {
            fire->Update();
            fire->Render_Foreground(nullptr);
        }
    }
    state.SetItemsProcessed(state.iterations() * kFires);
}
BENCHMARK(BM_FiresUpdateAndDraw);

// The reference: each fire's strip, its two edges at its sections in the
// fire's space, made once and drawn three times in the fire's states.
void BM_FireStripsFromArrays(benchmark::State& state)
{
    BenchFires bench;
    std::vector<std::vector<_TBPrimVertex>> strips;
    for (CFireEffect* fire : bench.fires) {
        std::vector<_TBPrimVertex> strip;
        for (int i = 0; i < fire->m_pSections->m_count; i++) {
            const auto* section = static_cast<const SFireSection*>(fire->m_pSections->GetOldest(i));
            for (const float side : {1.0f, -1.0f}) {
                _TBPrimVertex vertex{};
                vertex.position[0] = section->position[0] + side * section->width;
                vertex.position[1] = section->position[1];
                vertex.position[2] = section->position[2];
                vertex.u = side > 0.0f ? 0.0f : 1.0f;
                vertex.v = section->v;
                for (int channel = 0; channel < 4; channel++)
                    vertex.colour[channel] = section->colour[channel];
                strip.push_back(vertex);
            }
        }
        strips.push_back(strip);
    }
    if (strips.size() != size_t(kFires) || strips[0].size() < 4) {
        state.SkipWithError("no burning fires");
        return;
    }
    for (auto _ : state) {
        for (size_t k = 0; k < strips.size(); k++) {
            std::vector<_TBPrimVertex>& strip = strips[k];
            const int n = int(strip.size());
            bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);
            bdSetTexture(0, nullptr);
            bdSetRenderStateBlock(&CFireEffect::ms_initialRenderStateBlock);
            bdSetObjectMatrix(bench.fires[k]->m_objectMatrix);
            bdSetRenderState(BDRENDERSTATE_ALPHATEST, 5, 60);
            bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, strip.data(), n);
            bdSetRenderState(BDRENDERSTATE_ALPHABLEND, 1, 0);
            bdSetRenderState(BDRENDERSTATE_BLENDMODE, BDBLEND_ADDITIVE, 0);
            bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, strip.data(), n);
            bdSetRenderState(BDRENDERSTATE_ALPHATEST, 7, 0);
            bdPushRenderState(BDRENDERSTATE_FOG, 0, 0);
            bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, strip.data(), n);
            bdPopRenderState(BDRENDERSTATE_FOG);
            bdSetRenderState(BDRENDERSTATE_WRITEMASK, 1, 0);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFires);
}
BENCHMARK(BM_FireStripsFromArrays);

}   // namespace
