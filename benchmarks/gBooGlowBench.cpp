// The boo's damage volume and the glow discs in a level world:
// - CBoo::Update among 300 simulated props of the level (a third of them in
//   its cone, each hit once and then remembered), against a plain loop of the
//   same cone test over their positions;
// - Update and Render_Foreground of 100 glows of four spinning, growing
//   discs through the level's shared buffer, against writing the same quads
//   from an array into that buffer and drawing them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Effects/CBooEffect.h"
#include "Effects/CNewGlowEffect.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Player/SDamage.h"
#include "Framework/Props/CPropObjectBase.h"
#include "Framework/Util/CLoopArray.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"
#include "bDisplay/bPrimitive.h"
#include "feCore/CFSharedVertexBuffer.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldSector.h"
#include "gBenchEffectWorld.h"
#include "worldscript/worldscriptNodeKinds.h"
#include "worldscript/worldscriptSchema.h"

namespace {

constexpr int kBooProps = 300;
constexpr int kGlows = 100;
constexpr int kGlowDiscs = 4;

// A prop that counts the damage it takes.
class CBooBenchProp : public CPropObjectBase {
public:
    int Damage(SDamage*) override { return ++hits; }
    int hits = 0;
};

// A level of one sector, with the glows when asked for, and a 3D buffer for them.
WsWorld BooGlowScript(int glows)
{
    WsWorld script;
    script.world.vertices3D = 4096;
    script.sectors.resize(1);
    script.sectors[0].name = "World";
    std::string error;
    for (int i = 0; i < glows; i++) {
        WsEntityClass settings;
        wsClassRecord(wsGameSchema, "NewGlowEffect", 1,
                      {{"fAlphaDiscCount", 0},
                       {"fColourDiscCount", kGlowDiscs},
                       {"fColourSpin", 1.0},
                       {"fColourGrowth", 0.25},
                       {"fFadeInTime", 0.0},
                       {"fGlowSize", 60.0}},
                      &settings, &error);
        WsEffect effect;
        effect.noTimeout = true;
        WsPlacement placement;
        placement.position[0] = float(i % 10 - 5) * 150.0f;
        placement.position[1] = float(i / 10 - 5) * 120.0f;
        placement.position[2] = 1500.0f;
        effect.node.node.transform = placement;
        WsTokens data;
        wsEffect(&data, effect);
        script.sectors[0].nodes.push_back({"effect", "Glow" + std::to_string(i), settings, "CNewGlowEffect", data, {}});
    }
    return script;
}

// The level with 300 props on bodies of radius 10 scattered before a boo
// volume at the origin looking down +z (radii 50 to 100 over 400).
struct BooLevel {
    BenchEffectWorld bench{BooGlowScript(0), {}, nullptr, true};
    _TBCollisionSphere sphere = {{0, 0, 0, 1}, 10.0f};
    _TBCollisionGeometry* geometry = nullptr;
    std::vector<CBooBenchProp*> props;
    std::vector<float> positions;   // x, y, z of each
    CBoo volume;

    BooLevel()
    {
        geometry = bcCollisionGeometryCreate(nullptr, BBODYTYPE_SPHERE, &sphere, 1.0f, nullptr, 0);
        CFWorldSector* const sector = bench.world->fSectors[0];
        uint32_t seed = 69;
        auto next = [&seed](float range) {
            seed = seed * 1664525u + 1013904223u;
            return (float(seed >> 8) / float(1 << 24) - 0.5f) * range;
        };
        for (int i = 0; i < kBooProps; i++) {
            const float at[4] = {next(220.0f), next(220.0f), next(400.0f) + 200.0f, 1.0f};
            auto* prop = new ("File", 0, BALLOC_GAME) CBooBenchProp;
            prop->InitNode();
            prop->GetSafeTransform()->SetPosition(at);
            prop->fKind = FSIMOBJKIND_BODY;
            prop->fBody = bcBodyCreate(nullptr, geometry, nullptr, at, nullptr, int(BBODYFLAG_MOVING), 0, nullptr);
            prop->fMainBody = reinterpret_cast<_TBBody**>(&prop->fBody);
            prop->fFlags |= FWORLDNODE_ENABLED;
            sector->AttachSiblingNode(prop, nullptr);
            props.push_back(prop);
            positions.insert(positions.end(), at, at + 3);
        }
        volume.m_startRadius[0] = volume.m_startRadius[1] = 50.0f;
        volume.m_endRadius[0] = volume.m_endRadius[1] = 100.0f;
        volume.m_length = 400.0f;
        volume.RefreshMatrices();
    }
    ~BooLevel()
    {
        for (CBooBenchProp* prop : props) {
            prop->Detach();
            delete prop;
        }
        bcCollisionGeometryDelete(geometry, 1);
    }
};

void BM_BooUpdateAmongProps(benchmark::State& state)
{
    BooLevel level;
    level.volume.Update();
    const size_t inside = level.volume.m_hit.size();
    if (inside == 0) {
        state.SkipWithError("no prop in the cone");
        return;
    }
    for (auto _ : state)
        level.volume.Update();
    state.counters["inside"] = double(inside);
    state.SetItemsProcessed(state.iterations() * kBooProps);
}
BENCHMARK(BM_BooUpdateAmongProps);

// The reference: the same cone test over the props' positions and radii, counting the hits.
void BM_BooConeTestLoop(benchmark::State& state)
{
    BooLevel level;
    level.volume.Update();
    for (auto _ : state) {
        int hits = 0;
        for (size_t i = 0; i < level.positions.size(); i += 3)
            hits += level.volume.IsPointWithinBoo(&level.positions[i], level.sphere.radius);
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * kBooProps);
}
BENCHMARK(BM_BooConeTestLoop);

// The level with its 100 glows, updated and drawn once so that their discs
// are under way and their screen sizes known.
struct GlowLevel {
    BenchEffectWorld bench{BooGlowScript(kGlows),
                           {{"CNewGlowEffect", NodeFactory_CNewGlowEffect}},
                           [] { CNewGlowEffect::GlobalInit(); },
                           true};
    std::vector<CNewGlowEffect*> glows;

    GlowLevel()
    {
        for (int i = 0; i < kGlows; i++)
            if (auto* glow = dynamic_cast<CNewGlowEffect*>(
                    bench.world->FindNode(("Glow" + std::to_string(i)).c_str(), nullptr, 1)))
                glows.push_back(glow);
        for (int frame = 0; frame < 30; frame++)
            Frame();
    }
    void Frame()
    {
        for (CNewGlowEffect* glow : glows) {
            glow->Update();
            glow->TestVisibility(nullptr, nullptr);
            glow->Render_Foreground(nullptr);
        }
        bench.world->Shared3DVertexBuffer().Flip();
    }
};

void BM_GlowsUpdateAndRender(benchmark::State& state)
{
    GlowLevel level;
    if (level.glows.size() != size_t(kGlows) || level.glows[0]->m_pColourDiscs->m_count == 0) {
        state.SkipWithError("no glows");
        return;
    }
    for (auto _ : state) {
        for (CNewGlowEffect* glow : level.glows) {
            glow->Update();
            glow->Render_Foreground(nullptr);
        }
        level.bench.world->Shared3DVertexBuffer().Flip();
    }
    state.SetItemsProcessed(state.iterations() * kGlows);
}
BENCHMARK(BM_GlowsUpdateAndRender);

// The reference: each glow's quads, as the glows last wrote them, copied
// from an array into the shared buffer and drawn under the same states.
void BM_GlowQuadsFromAnArray(benchmark::State& state)
{
    GlowLevel level;
    CFSharedVertexBuffer& buffer = level.bench.world->Shared3DVertexBuffer();
    int room = 0;
    level.Frame();
    // Each glow's drawing starts on the buffer's alignment: 16 vertices of 36 bytes are 9 blocks of 64.
    std::vector<_TBPrimVertex> quads(size_t(kGlows) * kGlowDiscs * 4);
    level.bench.world->Shared3DVertexBuffer().Flip();
    for (CNewGlowEffect* glow : level.glows)
        glow->Render_Foreground(nullptr);
    buffer.Flip();
    auto* written = static_cast<_TBPrimVertex*>(buffer.Lock(&room, 0));
    if (!written || room < int(quads.size())) {
        state.SkipWithError("no buffer");
        return;
    }
    std::memcpy(quads.data(), written, quads.size() * sizeof(_TBPrimVertex));
    buffer.UnlockAndDraw(0, BDPRIMTYPE_QUADLIST, nullptr);
    buffer.Flip();
    for (auto _ : state) {
        bdSetRenderStateBlock(&CNewGlowEffect::ms_renderStateBlock);
        for (int g = 0; g < kGlows; g++) {
            auto* to = static_cast<_TBPrimVertex*>(buffer.Lock(&room, 0));
            std::memcpy(to, &quads[size_t(g) * kGlowDiscs * 4], kGlowDiscs * 4 * sizeof(_TBPrimVertex));
            buffer.UnlockAndDraw(kGlowDiscs * 4, BDPRIMTYPE_QUADLIST, nullptr);
        }
        buffer.Flip();
    }
    state.SetItemsProcessed(state.iterations() * kGlows);
}
BENCHMARK(BM_GlowQuadsFromAnArray);

}   // namespace
