// Drawing an actor, frame by frame at 640x448 headless: a textured ball of
// 2,000 triangles in render mode 1, lit by two lights (a directional one and
// a point), and the same triangles unlit. The frames per second of the two,
// and their ratio, are the figures.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Platform/plOS.h"
#include "Platform/plVideo.h"
#include "actor/actor.h"
#include "bActor/bActorInstance.h"
#include "bActor/bLight.h"
#include "bActor/bMesh.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bView.h"
#include "bKernel/bKernel.h"
#include "bKernel/bResource.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsVector.h"
#include "gcpack/gcpack.h"
#include "hero/hero.h"
#include "texture/texture.h"

namespace {

// The whole scene of one benchmark run: kernel, display, a package built in memory, one actor
// instance and two lights. The constructor builds it in order of dependence and the destructor
// takes it down, so a run starts from a reset platform and leaves nothing for the next one.
struct DrawBench {
    _TBPackageIndex* package = nullptr;
    _TBActor* actor = nullptr;
    _TBActorInstance* instance = nullptr;
    _TBLightsource* lights[2] = {};

    DrawBench()
    {
        plOSReset();
        plVideoReset();
        bkInit(nullptr, 32 << 20, 0);
        bdOpenDisplay(640, 448, 32, 32, 0);
        // 25 rings of 40 segments: 2,000 triangles.
        ActrSource source;
        ActrNode root;
        root.name = "root";
        ActrNode ball;
        ball.name = "ball";
        ball.parent = 0;
        ball.type = BACTORNODE_MESH;
        ActrBatch batch;
        // The same name as the texture's entry in the package built below, which is how the mesh
        // and its skin are tied together.
        batch.texture[0] = "skin.tex";
        const float centre[3] = {0, 0, 0};
        const uint8_t grey[4] = {128, 128, 128, 128};
        heroSphere(&ball.mesh, centre, 60, 25, 40, grey, &batch);
        ball.mesh.passes[0].push_back(batch);
        source.nodes = {root, ball};
        TexSource skin;
        texFormatFromName("RGBA8", &skin.format);
        TexImage picture{64, 64, {}};
        // Red repeats a ramp every 32 texels and green steps once every two rows. Texel 200 (row
        // 3, column 8) gets red 200 + 8 = 208 and green 120 + 1 = 121, as 200 >> 7 is 1.
        for (int i = 0; i < 64 * 64; i++)
            for (uint8_t c : {uint8_t(200 + (i & 31)), uint8_t(120 + (i >> 7 & 63)), uint8_t(40), uint8_t(255)})
                picture.rgba.push_back(c);
        skin.frames = {picture};
        std::vector<uint8_t> actorFile, textureFile, file;
        std::string error;
        actrBuild(source, &actorFile, &error);
        texBuild(skin, &textureFile, &error);
        GcpPackage built;
        built.packageId = 0x7C00;
        built.blockSize = 32;
        built.entries = {{"skin.tex", {bFourCC("TEXR")}, textureFile}, {"ball.act", {bFourCC("ACTR")}, actorFile}};
        gcpBuild(built, &file, &error);
        // The file vector ends with the constructor while the package is used until the
        // destructor, so the package is given a copy on the kernel heap. This needs bkInit to have
        // run.
        auto* image = static_cast<uint8_t*>(bkHeapAlloc(uint32_t(file.size()), "File", __LINE__, BALLOC_KERNEL));
        std::memcpy(image, file.data(), file.size());
        package = bFixupPackage(image, uint32_t(file.size()), 0, "ball.gcp");
        bLoadPackageResources(package, 0xFFFFFFFF, BRESOURCEGROUP_DEFAULT, 0);
        actor = bkFindActorByCRC(bkStringCRC("ball.act", 0), package->packageId, BRESOURCEGROUP_ANY, 0);
        instance = bInitActorInstance(nullptr, actor, 1, 0, "File", __LINE__);
        bmVectorSet(instance->position, 0, 0, 180, 1);
        bdSetViewIdentity();
        bdSetupView();
        baSetAmbientLight(24, 24, 24);
        // The fourth component is 0 for a direction and 1 for a position.
        TBVector direction = {-1, 1, -1, 0}, point = {40, 40, 100, 1};
        lights[0] = baCreateLight(nullptr, 0);
        baSetDirectionalLight(lights[0], direction);
        lights[1] = baCreateLight(nullptr, 0);
        baSetPointLight(lights[1], point, 1.0f / 100.0f);
        for (_TBLightsource* light : lights)
            baEnableLight(light, 1);
    }

    ~DrawBench()
    {
        // Users go before what they use: the instance before the actor's package resources, those
        // before the package, and the kernel last, since the heap behind them is its own.
        for (_TBLightsource* light : lights)
            baDeleteLight(light);
        baFreeActorInstance(instance);
        bDeletePackageResources(package->packageId, 0xFFFFFFFF);
        bkClosePackage(package);
        bdCloseDisplay();
        bkShutdown();
    }

    // One full frame, from clear to flip. The instance is prepared anew each time although nothing
    // moves, so the figure covers preparation as well as drawing.
    void Frame()
    {
        bdClear(32, 32, 40, 128, 1.0f, 0, 0x1F);
        baPrepActorInstance(instance, 1);
        baDrawActorInstance(instance, 7);
        bdFlip(32, 32, 40, 127, 1);
    }
};

// Both benchmarks run this same body and differ only in the lighting state, which is set after the
// constructor because that resets video and opens the display. The lights are created and enabled
// in the unlit case too. Building the scene lies outside the loop and is not timed.
void ActorFrames(benchmark::State& state, bool lit)
{
    DrawBench bench;
    bdSetRenderState(BDRENDERSTATE_LIGHTING, lit ? 1 : 0, 0);
    for (auto _ : state)
        bench.Frame();
    // A rate counter is divided by the measured time: 500 iterations in 2 seconds show as 250
    // frames/s.
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_LitTexturedActor(benchmark::State& state) { ActorFrames(state, true); }
void BM_UnlitTexturedActor(benchmark::State& state) { ActorFrames(state, false); }

}   // namespace

BENCHMARK(BM_LitTexturedActor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnlitTexturedActor)->Unit(benchmark::kMillisecond);
