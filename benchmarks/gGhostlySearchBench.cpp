// The ghost-energy puzzle's searches over its members: BM_TransmuteCandidates
// has the pink ghost find the nearest ghostly objects within its reach among
// a puzzle of 200 members; BM_ActivateGhostlyObjects shows and then hides
// the members of a puzzle of 500, as a ghost coming out and going away does.
#include <benchmark/benchmark.h>

#include <vector>

#include "Characters/CPropMoxa.h"
#include "Framework/Nodes/CMoxaPuzzle.h"
#include "Framework/Props/CGhostObject.h"
#include "Framework/Props/CPropObjectBase.h"
#include "GameSchema/fEntityClasses.h"
#include "bBenchPlatform.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFTransform.h"

namespace {

// A puzzle whose members are ghostly props in a row 40 apart along x, every
// fourth within the pink ghost's reach of the origin.
struct GhostlyPuzzle {
    BenchPlatform platform;
    CECPropBodyBase* propClass = nullptr;
    CMoxaPuzzle* puzzle = nullptr;
    std::vector<CPropObjectBase*> members;

    explicit GhostlyPuzzle(int count)
    {
        bInitHeap(nullptr, 16 * 1024 * 1024);
        propClass = new ("File", 0, BALLOC_GAME) CECPropBodyBase;
        propClass->InitEntityClass();
        puzzle = new ("File", 0, BALLOC_GAME) CMoxaPuzzle;
        puzzle->m_pRegistered = static_cast<CFWorldNode**>(
            bkHeapAlloc(unsigned(count) * sizeof(CFWorldNode*), "File", 0, BALLOC_GAME));
        puzzle->m_capacity = puzzle->m_storedCount = puzzle->m_registeredCount = count;
        for (int i = 0; i < count; i++) {
            auto* prop = new ("File", 0, BALLOC_GAME) CPropObjectBase;
            propClass->AddRef();
            prop->fEntityClass = propClass;
            prop->m_pGhostObject = new ("File", 0, BALLOC_GAME) CGhostObject(prop);
            const float at[3] = {float(i % 4 == 0 ? i : 4000 + i) * 40.0f, 0.0f, 0.0f};
            prop->fTransform = new ("File", 0, BALLOC_GAME) CFTransform(at, FTRANSFORM_ORIENTED);
            puzzle->m_pRegistered[i] = prop;
            members.push_back(prop);
        }
    }
    ~GhostlyPuzzle()
    {
        for (CPropObjectBase* prop : members) {
            prop->fTransform->Release();
            prop->fTransform = nullptr;
            delete prop;
        }
        bkHeapFree(puzzle->m_pRegistered);
        puzzle->m_pRegistered = nullptr;
        puzzle->m_storedCount = puzzle->m_registeredCount = puzzle->m_capacity = 0;
        delete puzzle;
        propClass->Release();
    }
};

void BM_TransmuteCandidates(benchmark::State& state)
{
    GhostlyPuzzle ghostly(200);
    auto* ghost = new ("File", 0, BALLOC_GAME) CPropMoxa;
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    ghost->fTransform = new ("File", 0, BALLOC_GAME) CFTransform(origin, FTRANSFORM_ORIENTED);
    ghost->m_pMoxaPuzzle = ghostly.puzzle;
    for (auto _ : state) {
        ghost->FindTransmuteCandidates();
        benchmark::DoNotOptimize(ghost->m_transmuteCandidates[0].object);
    }
    state.SetItemsProcessed(state.iterations() * 200);
    ghost->m_pMoxaPuzzle = nullptr;
    ghost->fTransform->Release();
    ghost->fTransform = nullptr;
    delete ghost;
}
BENCHMARK(BM_TransmuteCandidates)->Unit(benchmark::kMicrosecond);

void BM_ActivateGhostlyObjects(benchmark::State& state)
{
    GhostlyPuzzle ghostly(500);
    for (auto _ : state) {
        ghostly.puzzle->ActivateGhostlyObjects(1);
        ghostly.puzzle->ActivateGhostlyObjects(0);
    }
    benchmark::DoNotOptimize(ghostly.members[0]->fFlags);
    state.SetItemsProcessed(state.iterations() * 500 * 2);
}
BENCHMARK(BM_ActivateGhostlyObjects)->Unit(benchmark::kMicrosecond);

}   // namespace
