// 200 animating actor resources, each on its own moving transform and
// looping a walk from an animation set, updated and prepared once a frame
// as their owners do (Update, then the first render pass's PreparePosition);
// and, as the yardstick, the actor layer's own calls on the same instances
// (the node update, the object matrix and the node preparation). The ratio of
// the two times per frame is the resources' overhead.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "actor/actor.h"
#include "bBenchPackage.h"
#include "bBenchPlatform.h"
#include "bKernel/bKernel.h"
#include "bKernel/bResource.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFAnimationResource.h"
#include "feCore/CFResourceHandler.h"
#include "feCore/CFTransform.h"

namespace {

constexpr int kActors = 200;
constexpr int kNodes = 20;

// A chain of `kNodes` nodes with a branch every fourth; with keys over 60
// frames and a walk segment, an animation set; without, its model.
ActrSource BenchSource(bool keyed)
{
    ActrSource source;
    for (int i = 0; i < kNodes; i++) {
        ActrNode node;
        node.name = "node" + std::to_string(i);
        node.parent = i ? (i % 4 ? i - 1 : i / 2) : -1;
        node.position = {{0, {0.0f, 1.0f, 0.0f}}};
        for (int f = 0; keyed && f < 60; f++) {
            const float a = float(f + i) * 0.05f;
            node.position.push_back({uint16_t(f), {a, 1.0f, 0.5f * a}});
            node.rotation.push_back({uint16_t(f), {0.0f, std::sin(a * 0.5f), 0.0f, std::cos(a * 0.5f)}});
        }
        if (keyed)
            node.position.erase(node.position.begin());
        source.nodes.push_back(node);
    }
    if (keyed)
        source.segments = {{"walk", 0, 59 * 1024, 1024, ""}};
    return source;
}

std::vector<uint8_t> Built(const ActrSource& source)
{
    std::vector<uint8_t> file;
    std::string error;
    actrBuild(source, &file, &error);
    return file;
}

struct BenchResources {
    BenchPlatform platform;
    _TBPackageIndex* package = nullptr;
    CFAnimationResource* set = nullptr;
    std::vector<CFAnimatingActorResource*> actors;

    BenchResources()
    {
        bkInit(nullptr, 48 << 20, 0);
        feResourceHandler = new ("File", 0, BALLOC_ENGINE) CFResourceHandler;
        package = BenchPackageInMemory({{"model.act", {bFourCC("ACTR")}, Built(BenchSource(false))},
                                        {"walks.act", {bFourCC("ACTR")}, Built(BenchSource(true))}},
                                       0x7C00);
        set = new ("File", 0, BALLOC_ENGINE) CFAnimationResource(0, "walks.act");
        set->Load(package);
        for (int i = 0; i < kActors; i++) {
            auto* actor = new ("File", 0, BALLOC_ENGINE) CFAnimatingActorResource(0, "model.act", 4, FACTOR_OWNTRANSFORM);
            actor->Load(package);
            actor->SetAnimationResource(set);
            actor->AnimationResourceLoaded();   // neither is registered: no notification comes
            actor->fTransform->SetPosition(float(i), 0.0f, 100.0f);
            actor->PlayAnim(bkStringCRC("walk", 0), FANIMLOOP_LOOP, 0, 0.0f, 1.0f, float(i % 60) / 60.0f, nullptr);
            actor->fInstance->visibility = 1;
            actors.push_back(actor);
        }
    }

    ~BenchResources()
    {
        for (CFAnimatingActorResource* actor : actors)
            actor->Release();
        set->Release();
        delete feResourceHandler;
        feResourceHandler = nullptr;
        bDeletePackageResources(package->packageId, 0xFFFFFFFF);
        bkClosePackage(package);
        bkShutdown();
    }
};

void BM_AnimatingActorResources(benchmark::State& state)
{
    BenchResources bench;
    for (auto _ : state) {
        for (CFAnimatingActorResource* actor : bench.actors) {
            actor->Update(1.0f);
            actor->PreparePosition();
            // The last pass of the frame lets the next frame prepare again.
            actor->fActorFlags &= ~(FACTOR_NODESPREPARED | FACTOR_POSITIONPREPARED);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kActors);
}
BENCHMARK(BM_AnimatingActorResources);

// The yardstick: the actor layer's calls on the same instances.
void BM_AnimatingActorLayerCalls(benchmark::State& state)
{
    BenchResources bench;
    for (auto _ : state) {
        for (CFAnimatingActorResource* actor : bench.actors) {
            _TBActorInstance* instance = actor->fInstance;
            baUpdateNodes(instance, 1.0f, nullptr, nullptr);
            actor->fTransform->GetMatrix(instance->objectMatrix);
            bPrepActorInstance_NodeList(instance);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kActors);
}
BENCHMARK(BM_AnimatingActorLayerCalls);

}   // namespace
