// The heat haze's Render_Foreground for 10 particles of 3 x 3 cells over a
// box before the camera (projection, the warped grid strips and the draw from
// its own buffer), as the frame's first haze, which captures the screen first
// ("capture": 1), and as a later one (0), against writing the same vertices
// from precomputed arrays into that buffer and drawing them.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Effects/CHeatHazeParticleEffect.h"
#include "Framework/Main/GameNodeFactories.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bVertexBuffer.h"
#include "gBenchEffectWorld.h"
#include "worldscript/worldscriptNodeKinds.h"
#include "worldscript/worldscriptSchema.h"

namespace {

// A level of one sector: a box 1000 ahead of the camera and a haze of 10 particles of 3 x 3 in it.
WsWorld HazeScript()
{
    WsWorld script;
    script.sectors.resize(1);
    script.sectors[0].name = "World";
    WsTriggerBox box;
    box.node.transform = WsPlacement{};
    box.node.transform->position[2] = 1000.0f;
    for (int axis = 0; axis < 3; axis++) {
        box.min[axis] = -150.0f;
        box.max[axis] = 150.0f;
    }
    WsTokens boxData;
    wsTriggerBox(&boxData, box);
    script.sectors[0].nodes.push_back({"trigger_box", "HotAir", std::nullopt, "", boxData, {}});
    WsEntityClass settings;
    std::string error;
    wsClassRecord(wsGameSchema, "HeatHaze Particle Effect", 1,
                  {{"fBox", "HotAir"}, {"fParticles", 10}, {"fMeshColumns", 3}, {"fMeshRows", 3},
                   {"fParticleSize", 60.0}},
                  &settings, &error);
    WsEffect effect;
    effect.noTimeout = true;
    effect.node.node.transform = WsPlacement{};
    WsTokens data;
    wsEffect(&data, effect);
    script.sectors[0].nodes.push_back({"effect", "Haze", settings, "CHeatHazeParticleEffect", data, {}});
    return script;
}

struct HazeLevel {
    BenchEffectWorld bench{HazeScript(), {{"CHeatHazeParticleEffect", NodeFactory_CHeatHazeParticleEffect}}, nullptr,
                           true};
    CHeatHazeParticleEffect* haze = nullptr;

    HazeLevel()
    {
        haze = dynamic_cast<CHeatHazeParticleEffect*>(bench.world->FindNode("Haze", nullptr, 1));
        // Every particle well inside the view, side by side.
        int i = 0;
        for (auto* p = haze ? haze->m_pActive : nullptr; p; p = p->next, i++) {
            p->matrix[3][0] = float(i % 5 - 2) * 70.0f;
            p->matrix[3][1] = float(i / 5) * 70.0f - 35.0f;
            p->matrix[3][2] = 1000.0f;
        }
    }
};

void BM_HeatHazeRender(benchmark::State& state)
{
    HazeLevel level;
    if (!level.haze || level.haze->m_activeCount != 10) {
        state.SkipWithError("no haze");
        return;
    }
    const bool capture = state.range(0) != 0;
    for (auto _ : state) {
        CHeatHazeParticleEffect::g_boFirstHeatHazeParticleThisFrame = capture;
        level.haze->Render_Foreground(nullptr);
    }
    state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(BM_HeatHazeRender)->ArgName("capture")->Arg(0)->Arg(1);

// The reference: the vertices the haze wrote, copied from an array into its
// buffer and drawn as one strip under the same states.
void BM_HeatHazeVerticesFromAnArray(benchmark::State& state)
{
    HazeLevel level;
    if (!level.haze || !level.haze->m_pVertexBuffer) {
        state.SkipWithError("no haze");
        return;
    }
    CHeatHazeParticleEffect::g_boFirstHeatHazeParticleThisFrame = false;
    level.haze->Render_Foreground(nullptr);
    const int count = 10 * (2 * 3 + 4) * 3;
    auto* written = static_cast<_TBPrimVertex*>(bdVertexBufferLock(level.haze->m_pVertexBuffer, 0));
    std::vector<_TBPrimVertex> vertices(written, written + count);
    bdVertexBufferUnlock(level.haze->m_pVertexBuffer);
    for (auto _ : state) {
        auto* to = static_cast<_TBPrimVertex*>(bdVertexBufferLock(level.haze->m_pVertexBuffer, 0));
        std::memcpy(to, vertices.data(), vertices.size() * sizeof(_TBPrimVertex));
        bdVertexBufferUnlock(level.haze->m_pVertexBuffer);
        bdPushProjectionMode(BDPROJECTION_PERSPECTIVE);
        bdSetIdentityObjectMatrix();
        bdPushRenderState(BDRENDERSTATE_ALPHABLEND, 0, 0);
        bdPushRenderState(BDRENDERSTATE_ZCOMPARE, 3, 0);
        bdPushRenderState(BDRENDERSTATE_ZWRITE, 0, 0);
        bdPushRenderState(BDRENDERSTATE_LIGHTING, 0, 0);
        bdDrawPrimitiveVB(BDPRIMTYPE_TRIANGLESTRIP, level.haze->m_pVertexBuffer, 0, count);
        for (const unsigned key :
             {BDRENDERSTATE_ALPHABLEND, BDRENDERSTATE_ZWRITE, BDRENDERSTATE_ZCOMPARE, BDRENDERSTATE_LIGHTING})
            bdPopRenderState(key);
        bdPopProjectionMode();
    }
    state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(BM_HeatHazeVerticesFromAnArray);

}   // namespace
