// A particle system of 2,000 live particles, as a world runs it each frame:
// Update (motion and ageing, gravity and the floor on) and Render_Foreground
// (camera-facing quads with their frames and colours, copied into the
// world's shared 3D buffer and drawn), against writing the same number of
// ready-made quads from an array into the same buffer and drawing them. The
// particles are small and far, so that filling pixels weighs little in either.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "GameSchema/fEntityClasses.h"
#include "frBenchWorld.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bView.h"
#include "bKernel/bKernel.h"
#include "feCore/CFCamera.h"
#include "feCore/CFSharedVertexBuffer.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeParticleSystem.h"
#include "frRuntime/CFWorldSector.h"
#include "frRuntime/frRuntime.h"
#include "worldscript/worldscriptNodeKinds.h"
#include "worldscript/worldscriptSchema.h"
#include "worldscript/worldscriptWorld.h"

namespace {

constexpr int kParticles = 2000;
constexpr int kVertices = 4 * kParticles;
char kTag[] = "Reference";

// A world of one particle system of kParticles slots, with room for their quads.
WsWorld ParticleScript()
{
    WsWorld script;
    script.world.vertices3D = kVertices;
    script.sectors.resize(1);
    script.sectors[0].name = "World";
    WsEffect effect;
    effect.noTimeout = true;
    WsTokens data;
    wsEffect(&data, effect);
    WsEntityClass settings;
    std::string error;
    wsClassRecord(wsGameSchema, "DefaultParticleSystem", 1,
                  {{"fMaxParticles", kParticles},
                   {"fEmitInterval", 1000.0},
                   {"fFloorOn", 1},
                   {"fFloorHeight", -50.0},
                   {"fFrameCount", 4},
                   {"fStartColour", {255, 200, 40, 255}},
                   {"fEndColour", {40, 80, 255, 128}}},
                  &settings, &error);
    script.sectors[0].nodes.push_back({"effect", "Particles", settings, "CFWorldNodeParticleSystem", data, {}});
    return script;
}

struct BenchParticles : BenchDrawnWorld {
    CFWorldNodeParticleSystem* node = nullptr;

    BenchParticles() : BenchDrawnWorld(ParticleScript(), 32 << 20)
    {
        world->PostScriptParse();
        world->SetState(FWORLDSTATE_MAIN);
        camera->SetupView(nullptr);
        CFSystem::deltaTSeconds = 1.0f / 60.0f;
        node = dynamic_cast<CFWorldNodeParticleSystem*>(world->FindNode("Particles", nullptr, 1));
        // Every slot live for the whole run, on a grid far ahead.
        for (int i = 0; node && i < node->fParticleCount; i++) {
            TFParticle& particle = node->fParticles[i];
            std::memset(&particle, 0, sizeof particle);
            particle.position[0] = float(i % 50) * 20.0f - 500.0f;
            particle.position[1] = float(i / 50) * 10.0f - 200.0f;
            particle.position[2] = 3000.0f;
            particle.position[3] = particle.velocity[3] = 1.0f;
            particle.velocity[0] = 1.0f;
            particle.size = 0.5f;
            particle.spinRate = 0.1f;
            particle.totalLife = particle.lifeLeft = 1.0e9f;
        }
    }
};

void BM_ParticleSystemUpdateAndDraw(benchmark::State& state)
{
    BenchParticles bench;
    if (!bench.node || bench.node->fParticleCount != kParticles || !bench.world->f3DVertexBuffer.fCapacity) {
        state.SkipWithError("no particle system");
        return;
    }
    CFSharedVertexBuffer& buffer = bench.world->Shared3DVertexBuffer();
    for (auto _ : state) {
        bench.node->Update();
        bench.node->Render_Foreground(nullptr);
        buffer.Flip();
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_ParticleSystemUpdateAndDraw);

// The reference: the same number of quads, made once, copied from an array
// into the same buffer and drawn with the same call.
void BM_ParticleQuadsFromArray(benchmark::State& state)
{
    BenchParticles bench;
    if (!bench.node || !bench.world->f3DVertexBuffer.fCapacity) {
        state.SkipWithError("no particle system");
        return;
    }
    bench.node->Render_Foreground(nullptr);
    CFSharedVertexBuffer& buffer = bench.world->Shared3DVertexBuffer();
    buffer.Flip();
    std::vector<_TBPrimVertex> quads(kVertices);
    int room = 0;
    std::memcpy(quads.data(), buffer.Lock(&room, 0), sizeof(_TBPrimVertex) * kVertices);
    buffer.UnlockAndDraw(0, BDPRIMTYPE_QUADLIST, kTag);
    buffer.Flip();
    for (auto _ : state) {
        void* out = bench.world->Lock3DVertexBuffer(&room, kVertices);
        std::memcpy(out, quads.data(), sizeof(_TBPrimVertex) * kVertices);
        bench.world->UnlockAndDraw3DVertexBuffer(kVertices, BDPRIMTYPE_QUADLIST, kTag);
        buffer.Flip();
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_ParticleQuadsFromArray);

}   // namespace
