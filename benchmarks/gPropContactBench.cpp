// Simulated props' contact rules: one frame of a simulation of 1,000 boxes,
// each a simulated prop, resting on a floor prop, half reporting contacts
// and collisions (their bodies carry the props' callbacks), half harmful to
// touch, followed by every prop's post-update timers; against
// BM_RestingPropsWithoutCallbacks, the same frame's step with no callback on
// any body and no timers run. Each counts frames.
#include <benchmark/benchmark.h>

#include <vector>

#include "Framework/Nodes/SBodyOwner.h"
#include "Framework/Props/CPropObjectBase.h"
#include "GameSchema/fEntityClasses.h"
#include "bBenchPlatform.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFSystem.h"

namespace {

// Times single steps of a world that has already settled. The RestingProps constructor makes the
// heap, the simulation and the two shared shapes, sends each body through Own to tie it to a prop,
// then runs untimed steps; both benchmarks then step with the same arguments. Its one flag decides
// whether Own puts callbacks on bodies, so the layout and the props' report flags are the same in
// both. The destructor works from the same props list that Own fills.
constexpr int kProps = 1000;
constexpr float kFrame = 1.0f / 60;

struct RestingProps {
    BenchPlatform platform;
    _TBSimulation* sim = nullptr;
    _TBCollisionPlane plane = {{0, 1, 0}, 0};
    _TBCollisionBox box = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0.5f, 0.5f, 0.5f, 1}};
    _TBCollisionGeometry* floorGeom = nullptr;
    _TBCollisionGeometry* boxGeom = nullptr;
    std::vector<CPropObjectBase*> props;   // the floor first
    CECPropBodyBase* propClass = nullptr;  // every prop's

    // The prop owns the body through its owner record, as a level's props do.
    CPropObjectBase* Own(_TBBody* body, uint32_t reportFlags, bool callbacks)
    {
        auto* prop = new ("File", 0, BALLOC_GAME) CPropObjectBase;
        propClass->AddRef();
        prop->fEntityClass = propClass;
        prop->fKind = FSIMOBJKIND_BODY;
        prop->fBody = body;
        // userData holds this record and the record holds the prop, so code that is handed just a
        // body can get back to its prop.
        prop->m_pOwner = new ("File", 0, BALLOC_GAME) SBodyOwner{BODYOWNER_BODY, prop};
        body->userData = prop->m_pOwner;
        prop->m_reportFlags = reportFlags;
        // The report flags are stored on the prop either way; the callbacks argument changes the
        // body alone. The floor is passed 0 flags, so it gets neither callback even when callbacks
        // is true.
        if (callbacks && (reportFlags & PROPREPORT_CONTACTS))
            body->contactCallback = CPropObjectBase::BodyContactCallback;
        if (callbacks && (reportFlags & PROPREPORT_COLLISIONS))
            body->collisionCallback = CPropObjectBase::BodyCollisionCallback;
        bcSimulationAddBody(sim, body, nullptr, nullptr);
        props.push_back(prop);
        return prop;
    }

    explicit RestingProps(bool callbacks)
    {
        bInitHeap(nullptr, 48 * 1024 * 1024);
        propClass = new ("File", 0, BALLOC_GAME) CECPropBodyBase;
        propClass->InitEntityClass();
        sim = bcSimulationCreate(nullptr, 8 * kProps + 8, BSIMCREATE_NEVERSLEEP, nullptr, 0, 8, 0, nullptr, 64,
                                 kProps + 1);
        bcSimulationSetMethod(sim, BSIMMETHOD_RESPONSES, 1, 0, 0, 1.0f / 240);
        floorGeom = bcCollisionGeometryCreate(nullptr, BBODYTYPE_PLANE, &plane, 0, nullptr, 0);
        boxGeom = bcCollisionGeometryCreate(nullptr, BBODYTYPE_BOX, &box, 1, nullptr, 0);
        Own(bcBodyCreate(nullptr, floorGeom, nullptr, nullptr, nullptr, 0, 0, nullptr), 0, callbacks);
        for (int i = 0; i < kProps; ++i) {
            // A grid 40 boxes wide with 2 units between centres; a box is 1 unit wide, so
            // neighbours stay 1 unit apart and rest on the floor alone. Box 85 goes to x = 10, z =
            // 4. A y of 0.5 is half a box's height, which puts its underside on the plane.
            const TBVector at = {float(i % 40) * 2, 0.5f, float(i / 40) * 2, 1};
            _TBBody* body = bcBodyCreate(nullptr, boxGeom, nullptr, at, nullptr, BBODYFLAG_MOVING, 0, nullptr);
            Own(body, i % 2 ? PROPREPORT_HARMFUL : PROPREPORT_CONTACTS | PROPREPORT_COLLISIONS, callbacks);
        }
        // Half a simulated second (30 steps of 1/60) passes before timing, so the first contacts
        // are not part of the measurement.
        for (int frame = 0; frame < 30; ++frame)
            bcSimulationStep(sim, kFrame, -1, 8, 0);
        CFSystem::deltaT60ths = 1.0f;
    }

    ~RestingProps()
    {
        // Props go before the simulation, and the shapes last because the bodies were made on
        // them. Release gives up the constructor's own reference to the class, which is separate
        // from the one Own took for each prop.
        for (CPropObjectBase* prop : props)
            delete prop;
        propClass->Release();
        bcSimulationDelete(sim);
        bcCollisionGeometryDelete(boxGeom, 0);
        bcCollisionGeometryDelete(floorGeom, 0);
    }
};

void BM_RestingPropsWithCallbacksAndTimers(benchmark::State& state)
{
    RestingProps world(true);
    for (auto _ : state) {
        bcSimulationStep(world.sim, kFrame, -1, 8, 0);
        for (CPropObjectBase* prop : world.props)
            prop->PostUpdate();
    }
    // Counted after the timed loop, so it adds nothing to the frame time; the floor is in the list
    // too.
    int standing = 0;
    for (const CPropObjectBase* prop : world.props)
        standing += prop->m_standingTime > 0.0f;
    state.counters["standing"] = standing;
    state.counters["contacts"] = world.sim->contactsInUse;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RestingPropsWithCallbacksAndTimers)->Unit(benchmark::kMicrosecond);

void BM_RestingPropsWithoutCallbacks(benchmark::State& state)
{
    RestingProps world(false);
    for (auto _ : state)
        bcSimulationStep(world.sim, kFrame, -1, 8, 0);
    state.counters["contacts"] = world.sim->contactsInUse;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RestingPropsWithoutCallbacks)->Unit(benchmark::kMicrosecond);

}   // namespace
