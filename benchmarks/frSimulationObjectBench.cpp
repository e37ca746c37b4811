// Props and simulation objects. A sector's end of update over 1,000
// simulation objects, half of them asleep (the pause test and the pull of
// each body into its node), against a plain loop copying each body's pose
// into its node's next transform. 1,000 props' Update and Midground pass,
// each with a small actor, against calling the same actors' update and
// passes directly. The ratios of the pairs are the nodes' overheads.
#include <benchmark/benchmark.h>

#include <vector>

#include "actor/actor.h"
#include "bBenchPackage.h"
#include "bBenchPlatform.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bView.h"
#include "bKernel/bKernel.h"
#include "bKernel/bResource.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFResourceHandler.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "frRuntime/CFWorldSector.h"
#include "frRuntime/frRuntime.h"

namespace {

// Sets up a world with a single sector and fills it with either simulation objects or props, so
// that the engine's own path and a hand-written loop can be timed on identical nodes. The shared
// base brings up the kernel, resource handler, world and sector, and the two derived fixtures add
// their nodes, bodies or actors. Teardown runs the other way: a derived destructor first releases
// what its nodes hold, then the base deletes the remaining nodes, the sector, the world and
// finally the kernel. Each benchmark builds its fixture before its timed loop.
constexpr int kObjects = 1000;

// A world of one sector, current and visible.
struct BenchSector {
    // As the first member it is constructed before the kernel starts and destroyed after the
    // kernel has shut down.
    BenchPlatform platform;
    CFMode_World* world = nullptr;
    CFWorldSector* sector = nullptr;

    BenchSector()
    {
        bkInit(nullptr, 48 << 20, 0);
        feResourceHandler = new ("File", 0, BALLOC_ENGINE) CFResourceHandler;
        world = new ("File", 0, BALLOC_ENGINE) CFMode_World(0, "CFMode_World");
        sector = new ("File", 0, FALLOC_RUNTIME) CFWorldSector("World", nullptr, world);
        world->fGlobalSector = world->fCurrentSector = sector;
    }

    ~BenchSector()
    {
        // Nodes left by BenchObjects are deleted here, while BenchProps has already deleted its
        // own. The test lets a sector without nodes through.
        if (sector->fFirstNode)
            sector->fFirstNode->fDeleteNodeList();
        delete sector;
        delete world;
        delete feResourceHandler;
        feResourceHandler = nullptr;
        bkShutdown();
    }
};

struct BenchObjects : BenchSector {
    CFWorldNodeSimulation* simulation = nullptr;
    std::vector<CFWorldNodeSimulationObject*> objects;

    BenchObjects()
    {
        simulation = new ("File", 0, FALLOC_RUNTIME) CFWorldNodeSimulation;
        // fCreated records whether the call returned a simulation. The destructor below clears it
        // again once the simulation is deleted.
        simulation->fCreated =
            bcSimulationCreate(&simulation->fSimulation, 200, 0x494, nullptr, 0, -1, 20, nullptr, -1, kObjects) != nullptr;
        simulation->fSimulation.userData = simulation;
        for (int i = 0; i < kObjects; i++) {
            auto* object = new ("File", 0, FALLOC_RUNTIME) CFWorldNodeSimulationObject;
            sector->AttachSiblingNode(object, nullptr);
            object->fFlags = (object->fFlags & ~FWORLDNODE_STATIC) | FWORLDNODE_ENABLED;
            object->InitNode();
            // A grid of 40 columns and 25 rows, 30 apart, at height 50. Object 999 stands at x =
            // 39 * 30 = 1170 and z = 24 * 30 = 720. Spheres of radius 10 leave a gap of 10 between
            // neighbours, so none touch at the start. The body below is created from this same
            // position.
            object->fNextTransform->SetPosition(float(i % 40) * 30.0f, 50.0f, float(i / 40) * 30.0f);
            _TBCollisionSphere sphere = {{0, 0, 0, 1}, 10.0f};
            object->fGeometry = bcCollisionGeometryCreate(nullptr, BBODYTYPE_SPHERE, &sphere, 1.0f, nullptr, 0x25);
            object->fBody = bcBodyCreate(nullptr, object->fGeometry, nullptr, object->fNextTransform->fPosition,
                                         nullptr, BBODYFLAG_MOVING | 0x38000, 0, object);
            object->fKind = FSIMOBJKIND_BODY;
            // Holds the address of the fBody field, not the body itself, so a later change of
            // fBody is seen through it. The body, kind and this pointer are all set before the
            // object joins the simulation.
            object->fMainBody = reinterpret_cast<_TBBody**>(&object->fBody);
            object->fSwitchSimulation(simulation);
            // Odd indices are put to sleep, 500 of the 1,000, so sleeping and waking objects
            // alternate through the sector.
            if (i % 2)
                bcBodyDisable(object->fGetBody(), 0, 0, 1);
            objects.push_back(object);
        }
    }

    // The objects leave the simulation while it still exists, and only then is it deleted. The
    // object nodes stay attached to the sector for the base destructor, but the simulation node
    // was never attached, so it is deleted here.
    ~BenchObjects()
    {
        for (CFWorldNodeSimulationObject* object : objects)
            object->fLeaveSimulation();
        bcSimulationDelete(&simulation->fSimulation);
        simulation->fCreated = false;
        delete simulation;
    }
};

void BM_SimulationObjectsEndOfUpdate(benchmark::State& state)
{
    BenchObjects bench;
    for (auto _ : state) {
        // Moves the frame counter on, so that each pass of the loop counts as a new frame.
        bFlipCount++;
        bench.sector->EndUpdate();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_SimulationObjectsEndOfUpdate);

// The yardstick: each body's pose copied into its node's next transform.
void BM_BodyPosesIntoTransforms(benchmark::State& state)
{
    BenchObjects bench;
    for (auto _ : state) {
        // Copies all 1,000 poses, those of sleeping bodies included, with no test in the loop.
        for (CFWorldNodeSimulationObject* object : bench.objects) {
            const _TBBody* body = object->fGetBody();
            object->fNextTransform->SetPosition(body->position);
            object->fNextTransform->SetOrientation(body->orientation);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_BodyPosesIntoTransforms);

// A square of side 2 facing the camera.
std::vector<uint8_t> SquareActor()
{
    ActrSource source;
    ActrNode root;
    root.name = "root";
    ActrNode body;
    body.name = "body";
    // An index into source.nodes, so root has to stay first in that list.
    body.parent = 0;
    body.type = BACTORNODE_MESH;
    // Zigzag order, left top, left bottom, right top, right bottom, as a strip needs: vertices 0,
    // 1, 2 and 1, 2, 3 form the two halves of the square.
    for (const auto& c : {std::pair{-1.0f, 1.0f}, {-1.0f, -1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}}) {
        ActrVertex v;
        v.position[0] = c.first;
        v.position[1] = c.second;
        v.normal[2] = -1.0f;
        v.colour[0] = v.colour[1] = v.colour[2] = v.colour[3] = 128;
        body.mesh.vertices.push_back(v);
    }
    ActrPrim prim;
    prim.code = BDPRIMTYPE_TRIANGLESTRIP;
    prim.vertices = {0, 1, 2, 3};
    ActrBatch batch;
    batch.prims.push_back(prim);
    body.mesh.passes[0].push_back(batch);
    source.nodes = {root, body};
    // Entries 0 and 2 take the low edges and 1 and 3 the high ones, matching the corners at -1 and
    // 1.
    source.bounds[0] = source.bounds[2] = -1.0f;
    source.bounds[1] = source.bounds[3] = 1.0f;
    std::vector<uint8_t> file;
    std::string error;
    actrBuild(source, &file, &error);
    return file;
}

struct BenchProps : BenchSector {
    _TBPackageIndex* package = nullptr;
    std::vector<CFWorldNodeProp*> props;

    BenchProps()
    {
        // The base constructor has already started the kernel. The display and view are ready
        // before an actor is loaded.
        bdOpenDisplay(512, 448, 32, 32, 0);
        bdSetViewIdentity();
        bdSetupView();
        package = BenchPackageInMemory({{"square.act", {bFourCC("ACTR")}, SquareActor()}}, 0x7C00);
        for (int i = 0; i < kObjects; i++) {
            auto* prop = new ("File", 0, FALLOC_RUNTIME) CFWorldNodeProp;
            sector->AttachSiblingNode(prop, nullptr);
            prop->fFlags |= FWORLDNODE_ENABLED;
            prop->InitNode();
            // Centred on the view axis at depth 200, x from -60 to 57 and y from -36 to 36. Prop 0
            // gets (0 - 20) * 3 = -60 and (0 - 12) * 3 = -36. A step of 3 leaves 1 between squares
            // of side 2.
            prop->fTransform->SetPosition(float(i % 40 - 20) * 3.0f, float(i / 40 - 12) * 3.0f, 200.0f);
            prop->fActorResource = new ("File", 0, FALLOC_RUNTIME) CFActorResource(0, "square.act", 0, 0x28040020);
            prop->fActorResource->AddLevelOfDetail("square.act", 0.0f);
            prop->fActorResource->SetTransform(prop->fTransform);
            prop->fActorResource->Load(package);
            prop->fPropFlags |= FPROP_BOUNDSPENDING;
            // Set by hand, as BM_PropActorsDirectly does with the visibility of each actor
            // instance.
            prop->fVisibilityResult = 1;
            props.push_back(prop);
        }
    }

    // Actors are unloaded while their nodes and the package still exist. The package's resources
    // go next, while its id can still be read, then the package and the display. The base
    // destructor tests fFirstNode again, so it relies on the node list being left empty.
    ~BenchProps()
    {
        for (CFWorldNodeProp* prop : props)
            prop->fActorResource->Unload();
        sector->fFirstNode->fDeleteNodeList();
        bDeletePackageResources(package->packageId, 0xFFFFFFFF);
        bkClosePackage(package);
        bdCloseDisplay();
    }
};

void BM_PropsUpdateAndMidground(benchmark::State& state)
{
    BenchProps bench;
    for (auto _ : state) {
        // Each prop is updated and drawn before the next one, the order the direct loop keeps too.
        for (CFWorldNodeProp* prop : bench.props) {
            prop->Update();
            prop->Render_Midground(nullptr);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_PropsUpdateAndMidground);

// The yardstick: the same actors updated and drawn by hand.
void BM_PropActorsDirectly(benchmark::State& state)
{
    BenchProps bench;
    for (auto _ : state) {
        for (CFWorldNodeProp* prop : bench.props) {
            CFActorResource* actor = prop->fActorResource;
            actor->fInstance->visibility = 1;
            actor->Update(1.0f);
            actor->RenderSolidPass();
            actor->RenderCKeyPass();
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_PropActorsDirectly);

}   // namespace
