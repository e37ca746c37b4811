// A full gas cloud as a level runs it each frame: 150 particles over three
// zones moved, braked in the bands by the zones' faces and aged
// (`UpdateParticles`), then written as sprites into the world's 2D buffer and
// drawn (`Render_Foreground`); against the same integration and sprite
// writes over a plain array, drawn as one quad list.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Effects/CGasCloud.h"
#include "Framework/Main/GameNodeFactories.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bSprite.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFSystem.h"
#include "gBenchEffectWorld.h"
#include "worldscript/worldscriptSchema.h"
#include "worldscript/worldscriptSource.h"

namespace {

constexpr int kGasParticles = 150;

// Three boxes of 200 x 100 x 200 in front of the camera; the density asks
// for 900 particles, clamped to the class's 150, every zone filled to its
// share; the particles live far longer than the run.
WsWorld GasScript()
{
    std::string text = "vertices2d 1024\nsector World\n"
                       "  node effect Gas class GasCloud\n    position 0 0 600\n    notimeout\n"
                       "    set fDensity=100 fParticlesMax=150 fValue4=1 fValue18=100000 fValue19=0\n";
    for (int zone = 0; zone < 3; zone++)
        text += "    node trigger_box Zone" + std::to_string(zone) + "\n      position " +
                std::to_string(zone * 220 - 220) + " -50 600\n      min -100 0 -100\n      max 100 100 100\n    end\n";
    text += "  end\nend\n";
    WsWorldSource source;
    std::string error;
    wsReadWorldSource(text, wsGameSchema, &source, &error);
    return source.world;
}

struct BenchGas : BenchEffectWorld {
    CGasCloud* cloud = nullptr;

    BenchGas() : BenchEffectWorld(GasScript(), {{"CGasCloud", NodeFactory_CGasCloud}})
    {
        cloud = dynamic_cast<CGasCloud*>(world->FindNode("Gas", nullptr, 1));
    }
    bool Full() const
    {
        if (!cloud || cloud->m_particleCount != kGasParticles || cloud->m_zoneCount != 3)
            return false;
        for (int i = 0; i < cloud->m_particleCount; i++)
            if (cloud->m_pParticles[i].life <= 0.0f)
                return false;
        return true;
    }
    // The view as the world's drawing leaves it for each node, and the buffer as a new frame finds it.
    void NewFrame()
    {
        world->f2DVertexBuffer.Flip();
        bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);
    }
};

void BM_GasCloudFrame(benchmark::State& state)
{
    BenchGas bench;
    if (!bench.Full()) {
        state.SkipWithError("no full cloud");
        return;
    }
    int sprites = 0;
    for (auto _ : state) {
        bench.NewFrame();
        bench.cloud->UpdateParticles();
        bench.cloud->Render_Foreground(nullptr);
        sprites = bench.world->f2DVertexBuffer.fUsed / 4;
    }
    if (sprites < kGasParticles)
        state.SkipWithError("sprites were not written");
    state.SetItemsProcessed(state.iterations() * kGasParticles);
}
BENCHMARK(BM_GasCloudFrame);

// The reference: the cloud's particles copied into an array, each frame
// moved with the same damping, kept within its zone's box with the same
// bands, spun, aged and grown, then written as flat sprites with the same
// fades and drawn as one quad list.
void BM_GasFromArray(benchmark::State& state)
{
    BenchGas bench;
    if (!bench.Full()) {
        state.SkipWithError("no full cloud");
        return;
    }
    const CGasCloud& cloud = *bench.cloud;
    const CECGasCloud& s = *cloud.m_pSettings;
    std::vector<SGasParticle> particles(cloud.m_pParticles, cloud.m_pParticles + cloud.m_particleCount);
    std::vector<SGasZone> zones(cloud.m_pZones, cloud.m_pZones + cloud.m_zoneCount);
    std::vector<_TBPrimVertex2D> verts(size_t(kGasParticles) * 4);
    int written = 0;
    for (auto _ : state) {
        bench.NewFrame();
        const float dt = CFSystem::deltaTSeconds;
        const float k = 1.0f - s.fDamping * dt;
        for (SGasParticle& p : particles) {
            SGasZone& zone = zones[size_t(p.zone)];
            for (int axis = 0; axis < 3; axis++) {
                float& v = p.velocity[axis];
                float& at = p.position[axis];
                v *= k;
                at += v * dt;
                if (at > zone.boxMax[axis] - 50.0f) {
                    if (at > zone.boxMax[axis]) {
                        at = zone.boxMax[axis];
                        v = v > 0.0f ? -v * 0.01f : v;
                    } else if (v > 0.0f) {
                        v -= v * 0.025f;
                    }
                } else if (at < zone.boxMin[axis] + 50.0f) {
                    if (at < zone.boxMin[axis]) {
                        at = zone.boxMin[axis];
                        v = v < 0.0f ? -v * 0.01f : v;
                    } else if (v < 0.0f) {
                        v -= v * 0.025f;
                    }
                }
                zone.gasMin[axis] = std::min(zone.gasMin[axis], at - p.size);
                zone.gasMax[axis] = std::max(zone.gasMax[axis], at + p.size);
            }
            p.spinAngle += p.spinRate * dt;
            p.life -= dt;
            p.size += p.growth * dt;
        }
        written = 0;
        for (SGasParticle& p : particles) {
            int f = 256;
            if (p.life < s.fValue15)
                f = int(p.life * 256.0f / s.fValue15);
            else if (p.life + s.fValue14 > p.lifetime)
                f = int((p.lifetime - p.life) * 256.0f / s.fValue14);
            if (bdDrawFlatSprite(p.position, p.size, p.size, p.spinAngle * BM_TWOPI, nullptr, 0, 0, s.fColour[0],
                                 s.fColour[1], s.fColour[2], (int(s.fColour[3]) * f) >> 8,
                                 verts.data() + written, 0.0f))
                written += 4;
        }
        // The cloud's own blending, depth and fog states.
        bdSetRenderStateBlockState(&CGasCloud::ms_RenderStateBlock_Cloud, BDRENDERSTATE_BLENDMODE, s.fValue11, 0);
        bdSetRenderStateBlock(&CGasCloud::ms_RenderStateBlock_Cloud);
        bdSetProjectionMode(BDPROJECTION_SPRITE, 0);
        bdSetTexture(0, nullptr);
        bdDrawPrimitive(BDPRIMTYPE_QUADLIST, verts.data(), written, BVERTTYPE_SINGLE2D);
        bdSetRenderState(BDRENDERSTATE_FOG, 1, 0);
        benchmark::ClobberMemory();
    }
    if (written < kGasParticles * 4)
        state.SkipWithError("sprites were not written");
    state.SetItemsProcessed(state.iterations() * kGasParticles);
}
BENCHMARK(BM_GasFromArray);

}   // namespace
