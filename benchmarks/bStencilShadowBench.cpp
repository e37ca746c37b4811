// Stencil shadows at 512x448 headless: a shadow pass (begin, eight box
// volumes counted into the frame's alpha, end) against drawing the same
// eight boxes plainly, over the same cleared frame. The ratio of the two is
// the pass's cost over ordinary drawing.
#include <benchmark/benchmark.h>

#include <vector>

#include "actor/actor.h"
#include "bActor/bActorInstance.h"
#include "bActor/bMesh.h"
#include "bActor/bStencilShadow.h"
#include "bBenchPackage.h"
#include "bBenchPlatform.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bView.h"
#include "bKernel/bKernel.h"
#include "bKernel/bResource.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsVector.h"
#include "hero/hero.h"

namespace {

constexpr int kShadowBoxes = 8;
constexpr uint32_t kPackageId = 0x7C10;

// Opens a headless display and loads one box actor with eight instances. Both benchmarks build it
// outside their timed loops, so they draw the same scene.
struct ShadowBench {
    BenchPlatform platform;
    _TBPackageIndex* package = nullptr;
    _TBActorInstance* boxes[kShadowBoxes] = {};

    ShadowBench()
    {
        bkInit(nullptr, 32 << 20, 0);
        bdOpenDisplay(512, 448, 32, 32, 0);
        // A box 80 across, 160 high: eight of them in two rows across the view.
        ActrSource source;
        ActrNode root;
        root.name = "root";
        ActrNode box;
        box.name = "box";
        box.parent = 0;
        box.type = BACTORNODE_MESH;
        ActrBatch batch;
        const float low[3] = {-40, -80, -40}, high[3] = {40, 80, 40};
        const uint8_t grey[4] = {128, 128, 128, 128};
        heroBox(&box.mesh, low, high, grey, 1.0f, &batch);
        box.mesh.passes[0].push_back(batch);
        // The nodes are copied here, so the box's mesh must be complete by now. The root has to
        // come first, as the box names node 0 as its parent.
        source.nodes = {root, box};
        std::vector<uint8_t> actorFile;
        std::string error;
        actrBuild(source, &actorFile, &error);
        package = BenchPackageInMemory({{"box.act", {bFourCC("ACTR")}, actorFile}}, kPackageId);
        _TBActor* actor = bkFindActorByCRC(bkStringCRC("box.act", 0), kPackageId, BRESOURCEGROUP_ANY, 0);
        for (int i = 0; i < kShadowBoxes; i++) {
            boxes[i] = bInitActorInstance(nullptr, actor, 1, 0, "File", __LINE__);
            // Columns stand at x = -180, -60, 60 and 180 and rows at y = -100 and 100, which
            // leaves gaps of 40 between boxes: i = 5 lands at (-60, 100).
            bmVectorSet(boxes[i]->position, float(i % 4) * 120.0f - 180.0f, float(i / 4) * 200.0f - 100.0f, 600, 1);
            // The boxes never move, so preparing them once here serves every frame.
            baPrepActorInstance(boxes[i], 1);
        }
        bdSetViewIdentity();
        bdSetupView();
    }

    ~ShadowBench()
    {
        // Instances go before the resources they were made from, then the package, the display and
        // last the kernel, the reverse of the constructor.
        for (_TBActorInstance* instance : boxes)
            baFreeActorInstance(instance);
        bDeletePackageResources(kPackageId, 0xFFFFFFFF);
        bkClosePackage(package);
        bdCloseDisplay();
        bkShutdown();
    }

    void DrawBoxes()
    {
        for (_TBActorInstance* instance : boxes)
            baDrawActorInstance(instance, 7);
    }
};

void BM_ShadowPassOfEightBoxVolumes(benchmark::State& state)
{
    ShadowBench bench;
    for (auto _ : state) {
        bdClear(32, 32, 40, 128, 1.0f, 0, 0x1F);
        // The calls nest: enable, begin, draw, end, disable. Shadows are switched off again before
        // the flip, so each frame starts from the same state.
        baEnableStencilShadows();
        baBeginStencilShadow();
        bench.DrawBoxes();
        baEndStencilShadow(128);
        baDisableStencilShadows();
        bdFlip(32, 32, 40, 127, 1);
    }
    // With kIsRate the library divides the count by the measured time: 500 frames in 2 seconds
    // show as 250.
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Clear and flip are timed here as in the shadow benchmark, so the ratio compares whole frames,
// not the drawing alone.
void BM_EightPlainBoxes(benchmark::State& state)
{
    ShadowBench bench;
    for (auto _ : state) {
        bdClear(32, 32, 40, 128, 1.0f, 0, 0x1F);
        bench.DrawBoxes();
        bdFlip(32, 32, 40, 127, 1);
    }
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

}   // namespace

BENCHMARK(BM_ShadowPassOfEightBoxVolumes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EightPlainBoxes)->Unit(benchmark::kMillisecond);
