// Spinners: one frame of 40 patrolling spinners, each spun about its spine,
// leant, its beam matrix taken from its head node and its beam quad drawn
// (their whole update and foreground pass), against the same 40 quads drawn
// from matrices worked out beforehand.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <vector>

#include "Enemies/CSpinner.h"
#include "GameSchema/fEntityClasses.h"
#include "bActor/bActorTypes.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bMaths/bMathsMatrix.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "gBenchLevel.h"

namespace {

// Puts together just enough of a level, display and actor for a spinner to patrol and draw its
// beam. The constructor gives each spinner a hand-made two-node actor and runs one untimed Update,
// which finds the nodes. The full benchmark then updates all spinners before drawing any, while
// the reference copies the beam matrices left by that setup and issues only the draw calls.
constexpr int kSpinners = 40;

// An actor instance of two nodes, "spine" and "head" (120 up), for one spinner.
struct SBenchSpinnerActor {
    _TBActorInstance instance = {};
    _TBActorNode records[2] = {};
    _TBActorNodeInstance nodes[2] = {};
};

struct BenchSpinners : BenchLevel {
    BenchSpinners()
    {
        bdOpenDisplay(640, 448, 32, 32, 0);
        room.fRoomFlags = FROOM_REACHED;
        // Sized once, before any address is taken: each element holds pointers into itself, and
        // the actor resources point at its instance, so growing the vector later would leave them
        // dangling.
        actors.resize(kSpinners);
        for (int i = 0; i < kSpinners; i++) {
            SBenchSpinnerActor& a = actors[size_t(i)];
            std::memcpy(a.instance.objectMatrix, bIdentityMatrix, sizeof(TBMatrix));
            for (int n = 0; n < 2; n++) {
                a.nodes[n].node = &a.records[n];
                // The two nodes form a ring, 0 to 1 and back to 0, so a walk along next comes
                // round to its start and never meets a null.
                a.nodes[n].next = &a.nodes[1 - n];
                std::memcpy(a.nodes[n].nodeMatrix, bIdentityMatrix, sizeof(TBMatrix));
            }
            a.nodes[0].crc = bkStringCRC("spine", 0);
            a.nodes[1].crc = bkStringCRC("head", 0);
            // Row 3 of the matrix is its translation: the head of spinner 2 sits at (600, 120, 0),
            // above the position its transform is given below.
            a.nodes[1].nodeMatrix[3][0] = float(i) * 300.0f;
            a.nodes[1].nodeMatrix[3][1] = 120.0f;
            a.instance.nodes = &a.nodes[0];

            auto* spinner = new ("File", 0, BALLOC_GAME) CSpinner;
            auto* master = new ("File", 0, BALLOC_GAME) CECMasterSpinner;
            master->InitEntityClass();
            spinner->fEntityClass = master;
            spinner->InitNode();
            spinner->PostLoadFixup(world, 0);
            spinner->PostLoadFixup(world, 1);
            spinner->m_poolState = ENEMYPOOL_ACTIVE;
            spinner->fRoom = &room;
            spinner->GetSafeTransform()->SetPosition(float(i) * 300.0f, 0.0f, 0.0f);
            auto* actor = new ("File", 0, BALLOC_GAME) CFActorResource(0u, "spinner", 0, 0);
            actor->fInstance = &a.instance;
            spinner->fActorResource = actor;
            // The pool state, room, position and actor are all in place before the state is
            // requested and the first Update runs.
            spinner->RequestState(spinner->m_pPatrolState);
            spinner->Update();   // the nodes found
            spinners.push_back(spinner);
        }
    }
    ~BenchSpinners()
    {
        for (CSpinner* spinner : spinners) {
            // The actor's instance lives in the actors vector, not on the heap. Both links are
            // cut, spinner to actor and actor to instance, so that each delete meets only its own
            // object.
            CFActorResource* actor = spinner->fActorResource;
            spinner->fActorResource = nullptr;
            actor->fInstance = nullptr;
            delete actor;
            spinner->fRoom = nullptr;
            delete spinner;
        }
        bdCloseDisplay();
    }

    CFWorldNodeRoom room;
    std::vector<SBenchSpinnerActor> actors;
    std::vector<CSpinner*> spinners;
};

void BM_FortySpinnersUpdateAndBeams(benchmark::State& state)
{
    BenchSpinners bench;
    // bFlipCount is a global, so it is put back to 0 after the loop and does not carry over into
    // the benchmarks that follow.
    bFlipCount = 1;   // a frame on which the beams are drawn
    for (auto _ : state) {
        for (CSpinner* spinner : bench.spinners)
            spinner->Update();
        for (CSpinner* spinner : bench.spinners)
            spinner->Render_Foreground(nullptr);
        benchmark::ClobberMemory();
    }
    bFlipCount = 0;
    state.SetItemsProcessed(state.iterations() * kSpinners);
}
BENCHMARK(BM_FortySpinnersUpdateAndBeams);

void BM_FortyBeamQuadsFromMatrices(benchmark::State& state)
{
    BenchSpinners bench;
    // A plain array type cannot be a vector's element, so each matrix is held as nested
    // std::arrays, sixteen floats in a row, and cast back to rows of four for the draw.
    std::vector<std::array<std::array<float, 4>, 4>> matrices(kSpinners);
    for (int i = 0; i < kSpinners; i++)
        std::memcpy(matrices[size_t(i)].data(), bench.spinners[size_t(i)]->m_beamMatrix, sizeof(TBMatrix));
    for (auto _ : state) {
        for (int i = 0; i < kSpinners; i++) {
            CSpinner* spinner = bench.spinners[size_t(i)];
            // State block, matrix and texture are set for each quad, with nothing shared between
            // neighbours. Four strip vertices make the two triangles of one beam.
            bdSetRenderStateBlock(&CSpinner::ms_RenderStateBlock_Laser);
            bdSetObjectMatrix(reinterpret_cast<const float(*)[4]>(matrices[size_t(i)].data()));
            bdSetTexture(0, nullptr);
            bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, spinner->m_beamVertices, 4);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSpinners);
}
BENCHMARK(BM_FortyBeamQuadsFromMatrices);

}   // namespace
