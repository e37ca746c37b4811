// A blinker asking whether its space is free before it fades in again:
// CheckSpaceForCollisions over a simulation of 100 bodies (the blinker's
// box and 99 character spheres, four of them by its corners, inside its
// box widened by their radius but clear of it, so the exact test runs for
// them and finds nothing), against BM_BlinkerCoarseBoxTestsAlone, the same
// walk over the bodies with the coarse box tests alone. Each counts checks.
#include <benchmark/benchmark.h>

#include <vector>

#include "Framework/Nodes/SBodyOwner.h"
#include "Framework/Props/CPropObjectBase.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CPropBlinker.h"
#include "bBenchPlatform.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bKernel/heap/bHeap.h"

namespace {

// Both benchmarks build the same fixture before timing starts, so they walk equal scenes. Each
// prop is tied to its body through an owner record, which leads from a body in the simulation back
// to the prop. One benchmark calls the blinker's own check, and the other walks the simulation's
// body list by hand and compares positions with the blinker's bounds. The scene must stay free of
// overlaps, or the first benchmark reports an error.
constexpr int kCharacters = 99;
constexpr float kRadius = 40.0f;

struct BlinkerSpace {
    BenchPlatform platform;
    _TBSimulation* sim = nullptr;
    _TBCollisionBox box = {{0, 0, 0, 1}, {0, 0, 0, 1}, {100, 100, 20, 1}};
    _TBCollisionSphere sphere = {{0, 0, 0, 1}, kRadius};
    _TBCollisionGeometry* boxGeom = nullptr;
    _TBCollisionGeometry* sphereGeom = nullptr;
    CECBlinker* blinkerClass = nullptr;
    CECGulpo* characterClass = nullptr;
    CPropBlinker* blinker = nullptr;
    std::vector<CPropObjectBase*> props;   // the blinker first

    // Sets up both directions between prop and body, then adds the body. The owner record goes
    // into userData first, so the simulation is never handed a body without an owner.
    void Own(CPropObjectBase* prop, CFEntityClass* ec, _TBBody* body)
    {
        // The 99 characters share one class, so each prop takes its own reference beside the one
        // the destructor drops.
        ec->AddRef();
        prop->fEntityClass = ec;
        prop->fKind = FSIMOBJKIND_BODY;
        prop->fBody = body;
        prop->fMainBody = reinterpret_cast<_TBBody**>(&prop->fBody);
        prop->m_pOwner = new ("File", 0, BALLOC_GAME) SBodyOwner{BODYOWNER_BODY, prop};
        body->userData = prop->m_pOwner;
        bcSimulationAddBody(sim, body, nullptr, nullptr);
        props.push_back(prop);
    }

    BlinkerSpace()
    {
        // The heap has to exist before the first allocation from BALLOC_GAME below.
        bInitHeap(nullptr, 16 * 1024 * 1024);
        blinkerClass = new ("File", 0, BALLOC_GAME) CECBlinker;
        blinkerClass->InitEntityClass();
        characterClass = new ("File", 0, BALLOC_GAME) CECGulpo;
        characterClass->InitEntityClass();
        sim = bcSimulationCreate(nullptr, 8 * (kCharacters + 1), BSIMCREATE_NEVERSLEEP, nullptr, 0, 8, 0, nullptr, 64,
                                 kCharacters + 1);
        boxGeom = bcCollisionGeometryCreate(nullptr, BBODYTYPE_BOX, &box, 1, nullptr, 0);
        sphereGeom = bcCollisionGeometryCreate(nullptr, BBODYTYPE_SPHERE, &sphere, 1, nullptr, 0);
        const TBVector middle = {0, 100, 0, 1};
        blinker = new ("File", 0, BALLOC_GAME) CPropBlinker;
        Own(blinker, blinkerClass, bcBodyCreate(nullptr, boxGeom, nullptr, middle, nullptr, 0, 0, nullptr));
        for (int i = 0; i < kCharacters; i++) {
            TBVector at = {0, 100, 0, 1};
            // Bit 0 of i picks the side in x and bit 1 the side in z, so 0 to 3 cover the four
            // corners. 135 is below 100 + 40 and 55 below 20 + 40, which puts them inside the
            // widened box.
            if (i < 4) {
                // 35 out from a corner on both axes: 49.5 from it, beyond the radius.
                at[0] = (i & 1 ? 1.0f : -1.0f) * 135.0f;
                at[2] = (i & 2 ? 1.0f : -1.0f) * 55.0f;
            } else {
                // The rest stand in rows of ten, x from -1350 to 1350 and z from 600 up, far
                // outside the widened box.
                at[0] = float(i % 10) * 300.0f - 1350.0f;
                at[2] = 600.0f + float(i / 10) * 300.0f;
            }
            _TBBody* body = bcBodyCreate(nullptr, sphereGeom, nullptr, at, nullptr, BBODYFLAG_MOVING, 0, nullptr);
            Own(new ("File", 0, BALLOC_GAME) CPropObjectBase, characterClass, body);
        }
    }
    // Bodies leave the simulation before their props go, and the shared classes and geometries are
    // given up only after the last prop that uses them.
    ~BlinkerSpace()
    {
        for (CPropObjectBase* prop : props) {
            bcSimulationRemoveBody(sim, prop->GetMainBody());
            delete prop;
        }
        blinkerClass->Release();
        characterClass->Release();
        bcSimulationDelete(sim);
        bcCollisionGeometryDelete(sphereGeom, 0);
        bcCollisionGeometryDelete(boxGeom, 0);
    }
};

void BM_BlinkerCheckSpaceForCollisions(benchmark::State& state)
{
    BlinkerSpace space;
    int occupied = 0;
    for (auto _ : state)
        occupied += space.blinker->CheckSpaceForCollisions();
    // Tested once after the loop, so the check adds nothing to the timed work.
    if (occupied)
        state.SkipWithError("the space is taken");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BlinkerCheckSpaceForCollisions);

void BM_BlinkerCoarseBoxTestsAlone(benchmark::State& state)
{
    BlinkerSpace space;
    _TBBody* own = space.blinker->GetMainBody();
    _TBBody* const sentinel = space.sim->bodySentinel;
    int near = 0;
    for (auto _ : state) {
        // The list is a ring through the sentinel, so coming back to it ends the walk; a null link
        // ends it too.
        for (_TBBody* body = sentinel->nextBody; body && body != sentinel; body = body->nextBody) {
            if (body == own)
                continue;
            TBVector at;
            bcBodyGetPosition(body, at, BBODYPOSREF_ROTATION);
            bool inside = true;
            // All three axes are compared without an early exit, and the result is added as 0 or
            // 1.
            for (int i = 0; i < 3; i++)
                inside &= at[i] >= own->bounds.min[i] - kRadius && at[i] <= own->bounds.max[i] + kRadius;
            near += inside;
        }
    }
    benchmark::DoNotOptimize(near);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BlinkerCoarseBoxTestsAlone);

}   // namespace
