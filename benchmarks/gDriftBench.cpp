// The drift's Render_Foreground (two ribbons along a four-knot spline and
// the mist puffs on it) against writing the same strips and quads from
// precomputed positions into the level's shared buffer and drawing them.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "Effects/CDriftEffect.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Util/CLoopArray.h"
#include "bDisplay/bPrimitive.h"
#include "feCore/CFSharedVertexBuffer.h"
#include "gBenchEffectWorld.h"
#include "worldscript/worldscriptNodeKinds.h"
#include "worldscript/worldscriptSchema.h"

namespace {

// A spline of four knots 1000 apart across the view, 3000 ahead, and a drift of two ribbons along it.
WsWorld DriftScript()
{
    WsWorld script;
    script.world.vertices3D = 8192;
    script.sectors.resize(1);
    script.sectors[0].name = "World";
    std::string error;
    WsSpline spline;
    spline.length = 3000.0f;
    WsEntityClass header;
    wsClassRecord(wsGameSchema, "DriftSplineKnot", 0, {}, &header, &error);
    header.kind = 1;
    spline.knotClass = header;
    const float widths[4] = {400.0f, 250.0f, 300.0f, 400.0f};
    for (int i = 0; i < 4; i++) {
        WsKnot knot;
        knot.position[0] = -1500.0f + 1000.0f * float(i);
        knot.position[2] = 3000.0f;
        WsEntityClass own;
        wsClassRecord(wsGameSchema, "DriftSplineKnot", 1, {{"fMistRadius", double(widths[i])}}, &own, &error);
        knot.entityClass = WsElementClass{own.nodeClassCrc, own.signature, own.fields};
        spline.knots.push_back(knot);
    }
    for (int i = 0; i < 3; i++) {
        WsSegment segment;
        segment.start = i;
        segment.end = i + 1;
        segment.controlA[0] = 1000.0f;
        segment.length = 1000.0f;
        spline.segments.push_back(segment);
    }
    WsTokens splineData;
    wsSpline(&splineData, spline);
    script.sectors[0].nodes.push_back({"spline", "Path", std::nullopt, "", splineData, {}});
    WsEntityClass settings;
    wsClassRecord(wsGameSchema, "DriftEffect", 1, {{"fSpline", "Path"}, {"fRibbons", 2}}, &settings, &error);
    WsEffect effect;
    effect.noTimeout = true;
    effect.node.node.enabled = true;
    effect.node.node.transform = WsPlacement{};
    WsTokens data;
    wsEffect(&data, effect);
    script.sectors[0].nodes.push_back({"effect", "Drift", settings, "CDriftEffect", data, {}});
    return script;
}

struct DriftLevel {
    BenchEffectWorld bench{DriftScript(), {{"CDriftEffect", NodeFactory_CDriftEffect}}, nullptr, true};
    CDriftEffect* drift = nullptr;

    DriftLevel()
    {
        drift = dynamic_cast<CDriftEffect*>(bench.world->FindNode("Drift", nullptr, 1));
        if (!drift)
            return;
        drift->EnableNode(1);
        drift->Reset();
        drift->m_growing = 0;
        for (int frame = 0; frame < 10; frame++)
            Frame();
    }
    // One frame: update, the knots' visibility, the drawing.
    void Frame()
    {
        drift->Update();
        drift->CalculateVisibilityData();
        bench.world->Shared3DVertexBuffer().Flip();
        drift->Render_Foreground(nullptr);
    }
};

void BM_DriftRender(benchmark::State& state)
{
    DriftLevel level;
    if (!level.drift || !level.drift->m_pSpline || level.drift->m_pParticles->m_count == 0) {
        state.SkipWithError("no drift");
        return;
    }
    CFSharedVertexBuffer& buffer = level.bench.world->Shared3DVertexBuffer();
    for (auto _ : state) {
        level.drift->m_updated = 1;
        level.drift->m_drawable = 1;
        level.drift->Render_Foreground(nullptr);
        buffer.Flip();
    }
}
BENCHMARK(BM_DriftRender);

// The reference: the drift's mist quads (drawn alone once to count them)
// and its ribbon strips (the rest of a whole frame), copied from arrays into
// the shared buffer and drawn.
void BM_DriftVerticesFromArrays(benchmark::State& state)
{
    DriftLevel level;
    if (!level.drift || !level.drift->m_pSpline) {
        state.SkipWithError("no drift");
        return;
    }
    CFSharedVertexBuffer& buffer = level.bench.world->Shared3DVertexBuffer();
    int room = 0;
    std::vector<_TBPrimVertex> mist, frame;
    buffer.Flip();
    level.drift->m_updated = 0;
    level.drift->DrawMist();
    auto* start = static_cast<_TBPrimVertex*>(buffer.Lock(&room, 0));
    const int quads = start ? 8192 - room : 0;
    buffer.UnlockAndDraw(0, BDPRIMTYPE_QUADLIST, nullptr);
    buffer.Flip();
    level.drift->m_updated = 1;
    level.drift->m_drawable = 1;
    level.drift->Render_Foreground(nullptr);
    start = static_cast<_TBPrimVertex*>(buffer.Lock(&room, 0));
    const int strips = start ? 8192 - room - quads : 0;
    buffer.UnlockAndDraw(0, BDPRIMTYPE_QUADLIST, nullptr);
    if (quads <= 0 || strips <= 0) {
        state.SkipWithError("nothing drawn");
        return;
    }
    // The strips were written first from the buffer's start; the quads as the mist alone wrote them.
    buffer.Flip();
    level.drift->m_updated = 1;
    level.drift->Render_Foreground(nullptr);
    buffer.Flip();
    start = static_cast<_TBPrimVertex*>(buffer.Lock(&room, 0));
    frame.assign(start, start + strips + quads);
    buffer.UnlockAndDraw(0, BDPRIMTYPE_QUADLIST, nullptr);
    mist.assign(frame.end() - quads, frame.end());
    buffer.Flip();
    for (auto _ : state) {
        auto* to = static_cast<_TBPrimVertex*>(buffer.Lock(&room, 0));
        std::memcpy(to, frame.data(), size_t(strips) * sizeof(_TBPrimVertex));
        buffer.UnlockAndDraw(strips, BDPRIMTYPE_TRIANGLESTRIP, nullptr);
        to = static_cast<_TBPrimVertex*>(buffer.Lock(&room, 0));
        std::memcpy(to, mist.data(), size_t(quads) * sizeof(_TBPrimVertex));
        buffer.UnlockAndDraw(quads, BDPRIMTYPE_QUADLIST, nullptr);
        buffer.Flip();
    }
    state.counters["strip vertices"] = strips;
    state.counters["quad vertices"] = quads;
}
BENCHMARK(BM_DriftVerticesFromArrays);

}   // namespace
