// Animating actors: many instances of a 40-node actor, each playing a blended
// queue entry, updated and prepared once a frame; and, as the yardstick, as
// many matrix products. The ratio of the two times per frame is the figure.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Platform/plOS.h"
#include "Platform/plVideo.h"
#include "actor/actor.h"
#include "bActor/bActor.h"
#include "bActor/bActorLoaders.h"
#include "bBenchPackage.h"
#include "bKernel/bKernel.h"
#include "bKernel/bResource.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsMatrix.h"

namespace {

constexpr int kInstances = 64;
constexpr int kNodes = 40;

// A tree of 40 nodes, three children each, every node keyed in position,
// rotation and scale over 60 frames.
std::vector<uint8_t> BenchActorFile()
{
    ActrSource source;
    for (int i = 0; i < kNodes; i++) {
        ActrNode node;
        node.name = "node" + std::to_string(i);
        node.parent = i ? (i - 1) / 3 : -1;
        for (int f = 0; f < 60; f++) {
            const float a = float(f + i) * 0.05f;
            node.position.push_back({uint16_t(f), {a, 1.0f - a, 0.5f * a}});
            node.scale.push_back({uint16_t(f), {1.0f + 0.01f * a, 1.0f, 1.0f}});
            node.rotation.push_back({uint16_t(f), {0.0f, std::sin(a * 0.5f), 0.0f, std::cos(a * 0.5f)}});
        }
        source.nodes.push_back(node);
    }
    source.segments = {{"walk", 0, 59 * 1024, 1024, ""}, {"run", 0, 59 * 1024, 1024, ""}};
    std::vector<uint8_t> file;
    std::string error;
    actrBuild(source, &file, &error);
    return file;
}

struct BenchActors {
    _TBPackageIndex* package = nullptr;
    _TBActor* actor = nullptr;
    std::vector<_TBActorInstance*> instances;

    BenchActors()
    {
        plOSReset();
        plVideoReset();
        bkInit(nullptr, 32 << 20, 0);
        package = BenchPackageInMemory({{"bench.act", {bFourCC("ACTR")}, BenchActorFile()}}, 0x7A00);
        actor = package ? bkFindActorByCRC(bkStringCRC("bench.act", 0), package->packageId, BRESOURCEGROUP_DEFAULT,
                                           BFINDRESOURCE_THISPACKAGE)
                        : nullptr;
        _TBActorAnimSegment* run = baFindAnimSegmentByCRC(actor, bkStringCRC("run", 0));
        for (int i = 0; i < kInstances; i++) {
            _TBActorInstance* instance = bInitActorInstance(nullptr, actor, 4, 0, "File", __LINE__);
            // A blend held at one half: rate 0 keeps it blending for ever.
            baQueueAnim(instance, BQUEUETYPE_BLEND, run, 0, i * 512, 0.0f, BQUEUEFLAG_LOOP, nullptr, nullptr, 1);
            baSetAnimSpeed(instance, 0, 0.0f, 0.5f, 4);
            instance->position[2] = -10.0f - float(i);
            instances.push_back(instance);
        }
    }

    ~BenchActors()
    {
        for (_TBActorInstance* instance : instances)
            baFreeActorInstance(instance);
        bkClosePackage(package);
        bkShutdown();
    }
};

void BM_ActorUpdateAndPrepare(benchmark::State& state)
{
    BenchActors actors;
    if (!actors.actor) {
        state.SkipWithError("the bench actor did not load");
        return;
    }
    float motion[4];
    for (auto _ : state) {
        for (_TBActorInstance* instance : actors.instances) {
            baUpdateNodes(instance, 1.0f, motion, nullptr);
            baPrepActorInstance(instance, 1);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK(BM_ActorUpdateAndPrepare);

// The yardstick: as many matrix products as instances above.
void BM_ActorYardstickMatMultiply(benchmark::State& state)
{
    TBMatrix a, b, dst;
    bmMatXYZRotation(a, 0.3f, -0.7f, 1.1f);
    bmMatTranslate(b, 1, 2, 3);
    for (auto _ : state) {
        for (int i = 0; i < kInstances; i++) {
            bmMatMultiply(dst, a, b);
            benchmark::DoNotOptimize(dst);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK(BM_ActorYardstickMatMultiply);

}   // namespace
