// The game's effects. A thousand copies of a template effect started by the
// effect manager (copied, named, tracked, placed and restarted), each run
// for one frame in which it finishes and deletes itself, against copying and
// deleting the same node through ReplicateNode alone. The hero's trail: one
// frame of UpdateTrail and Draw of its full 16-point tube, against writing
// the same 300 vertices from an array into its buffer and drawing them.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Effects/CEffectManager.h"
#include "Effects/CMunTrail.h"
#include "bBenchPlatform.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bVertexBuffer.h"
#include "bDisplay/bView.h"
#include "bKernel/bKernel.h"
#include "bKernel/bString.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeEffect.h"
#include "frRuntime/CFWorldSector.h"
#include "frRuntime/frRuntime.h"

namespace {

constexpr int kCopies = 1000;
constexpr int kTubeVertices = 300;

// A world with one sector holding a timed, disabled template effect, loaded.
struct EffectWorld {
    BenchPlatform platform;
    CFMode_World* world = nullptr;
    CFWorldSector* sector = nullptr;
    CFWorldNodeEffect* effectTemplate = nullptr;

    EffectWorld()
    {
        bkInit(nullptr, 48 << 20, 0);
        world = new ("File", 0, BALLOC_ENGINE) CFMode_World(0, "CFMode_World");
        sector = new ("File", 0, FALLOC_RUNTIME) CFWorldSector("World", nullptr, world);
        effectTemplate = new ("File", 0, FALLOC_RUNTIME) CFWorldNodeEffect;
        sector->AttachSiblingNode(effectTemplate, nullptr);
        bkStringNPrintf(effectTemplate->fName, sizeof effectTemplate->fName, "FX_Bench");
        effectTemplate->fNameCRC = bkStringLwrCRC(effectTemplate->fName, 0);
        world->fAddNodeToTree(effectTemplate);
        effectTemplate->InitNode();
        effectTemplate->fDuration = 0.0f;
        fCurrentFixupPassNumber = fLastFixupPassNumber + 1;
        CFSystem::deltaTSeconds = 1.0f / 60.0f;
    }
    ~EffectWorld()
    {
        sector->fFirstNode->fDeleteNodeList();
        delete sector;
        delete world;
        frShutdownRuntime();
        bkShutdown();
    }
};

void BM_EffectManagerStartRunFinish(benchmark::State& state)
{
    EffectWorld bench;
    auto* manager = new ("File", 0, BALLOC_GAME) CEffectManager;
    const float position[4] = {1.0f, 2.0f, 3.0f, 1.0f};
    std::vector<CFWorldNodeEffect*> copies(kCopies);
    for (auto _ : state) {
        for (CFWorldNodeEffect*& copy : copies)
            copy = manager->StartEffect(bench.effectTemplate, position, nullptr, nullptr, bench.sector);
        for (CFWorldNodeEffect* copy : copies)
            copy->Update();
        benchmark::DoNotOptimize(CFWorldNodeEffect::deleted);
    }
    delete manager;
    state.SetItemsProcessed(state.iterations() * kCopies);
}
BENCHMARK(BM_EffectManagerStartRunFinish);

// The reference: the same copies made and deleted by the engine alone.
void BM_ReplicateAndDeleteNode(benchmark::State& state)
{
    EffectWorld bench;
    std::vector<CFWorldNode*> copies(kCopies);
    for (auto _ : state) {
        for (CFWorldNode*& copy : copies)
            copy = bench.effectTemplate->ReplicateNode(nullptr, bench.sector, FATTACH_CHILD, "%s1", 0);
        for (CFWorldNode* copy : copies)
            copy->Delete();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCopies);
}
BENCHMARK(BM_ReplicateAndDeleteNode);

// A trail of 16 points along a curve in front of the view, on an open display.
struct TrailBench {
    BenchPlatform platform;
    CMunTrail* trail = nullptr;

    TrailBench()
    {
        bkInit(nullptr, 16 << 20, 0);
        bdOpenDisplay(512, 448, 32, 32, 0);
        bdSetViewIdentity();
        bdSetupView();
        CFSystem::deltaTSeconds = 1.0f / 60.0f;
        CFSystem::deltaT60ths = 1.0f;
        trail = new ("File", 0, BALLOC_GAME) CMunTrail;
        trail->Activate();
        for (int k = 0; k < 16; k++)
            trail->UpdateTrail(Point(k));
    }
    ~TrailBench()
    {
        delete trail;
        bdCloseDisplay();
        bkShutdown();
    }
    const float* Point(int k)
    {
        position[0] = -220.0f + 12.0f * float(k % 40);
        position[1] = 70.0f * float((k * 7) % 11) / 11.0f;
        position[2] = 600.0f;
        position[3] = 1.0f;
        return position;
    }
    float position[4];
};

void BM_MunTrailUpdateAndDraw(benchmark::State& state)
{
    TrailBench bench;
    int k = 16;
    for (auto _ : state) {
        bench.trail->UpdateTrail(bench.Point(k++));
        bench.trail->Draw();
    }
    state.SetItemsProcessed(state.iterations() * kTubeVertices);
}
BENCHMARK(BM_MunTrailUpdateAndDraw);

// The reference: the tube's 300 vertices, made once, written into the same
// buffer and drawn in the same states.
void BM_MunTrailWriteVertices(benchmark::State& state)
{
    TrailBench bench;
    bench.trail->Draw();
    std::vector<_TBPrimVertex> tube(kTubeVertices);
    auto* data = static_cast<_TBPrimVertex*>(bdVertexBufferLock(bench.trail->m_pVertexBuffer, 0));
    std::memcpy(tube.data(), data, sizeof(_TBPrimVertex) * kTubeVertices);
    bdVertexBufferUnlock(bench.trail->m_pVertexBuffer);
    for (auto _ : state) {
        data = static_cast<_TBPrimVertex*>(bdVertexBufferLock(bench.trail->m_pVertexBuffer, 0));
        std::memcpy(data, tube.data(), sizeof(_TBPrimVertex) * kTubeVertices);
        bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);
        bdSetIdentityObjectMatrix();
        bdSetRenderStateBlock(&CMunTrail::ms_RenderStateBlock_Trail);
        bdSetTexture(0, nullptr);
        bdVertexBufferUnlock(bench.trail->m_pVertexBuffer);
        bdDrawPrimitiveVB(BDPRIMTYPE_TRIANGLESTRIP, bench.trail->m_pVertexBuffer, 0, kTubeVertices);
        bdSetRenderState(BDRENDERSTATE_FOG, 1, 0);
        bdSetRenderState(BDRENDERSTATE_CULL, 0, 0);
    }
    state.SetItemsProcessed(state.iterations() * kTubeVertices);
}
BENCHMARK(BM_MunTrailWriteVertices);

}   // namespace
