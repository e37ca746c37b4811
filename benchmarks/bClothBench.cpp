// The cloth's, the simulated particles' and the 2D sweeps' costs, each
// against the plain loop at their core:
//  - a 16 by 16 banner's per-step work (triangle-list-free, as the level's
//    banners are made: its normals and its air) against the same normals
//    computed alone;
//  - 256 colliding sparks stepped and tested against a terrain mesh under
//    the emitter against the same particles integrated alone;
//  - a point turning and moving across a segment (fifteen sub-steps)
//    against fifteen plain segment tests at rest.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "bBenchPlatform.h"
#include "bCollision/bCollide2D.h"
#include "bCollision/bCollisionMesh.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCloth.h"
#include "bCollision/bSimulation/bParticles.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMaths.h"
#include "tests/Korba/Common/Src/bCollision/bCollisionFixtures.h"

namespace {

// Quads along each side; the nodes are one more, 17 by 17, or 289 for the whole cloth.
constexpr int kGrid = 16;
constexpr int kParticles = 256;

struct Banner {
    BenchPlatform platform;
    _TBSimulation* sim = nullptr;
    _TBCloth* cloth = nullptr;

    Banner()
    {
        bInitHeap(nullptr, 32 * 1024 * 1024);
        sim = bcSimulationCreate(nullptr, 512, 0, nullptr, 0, 8, 0, nullptr, 64, 512);
        // The demo banner's make: 0x24, 160 by 120 units.
        const TBVector at = {0, 200, 0, 1};
        cloth = bcClothCreate(nullptr, 160, 120, kGrid, kGrid, 4, 1, 0, at, nullptr, 0x24, nullptr);
        bcSimulationAddSystem(sim, cloth, nullptr, nullptr);
        for (int i = 0; i < cloth->bodyCount; i++) {
            // Ripples the flat sheet and gives the nodes differing velocities, so that normals and
            // air resistance are worked out on uneven input. The sines of the index give the same
            // shape on every run.
            cloth->bodies[i]->position[2] = std::sin(float(i)) * 3;
            bmVectorSet(cloth->bodies[i]->velocity, 0, -1, std::cos(float(i)), 1);
        }
    }
    ~Banner()
    {
        // The cloth leaves the simulation before it is deleted, and the simulation goes last; the
        // platform member, with the heap, outlives all three calls.
        bcSimulationRemoveSystem(sim, cloth);
        bcSystemDelete(cloth);
        bcSimulationDelete(sim);
    }
};

void BM_ClothStepWork(benchmark::State& state)
{
    Banner banner;
    for (auto _ : state) {
        bClothUpdate(banner.cloth);
        bClothApplyAirResistance(banner.cloth);
    }
    state.SetItemsProcessed(state.iterations() * banner.cloth->bodyCount);
}
BENCHMARK(BM_ClothStepWork)->Unit(benchmark::kMicrosecond);

void BM_ClothNormalsAlone(benchmark::State& state)
{
    Banner banner;
    _TBCloth* cloth = banner.cloth;
    // Nodes are stored row by row, so node (r, c) is at r * 17 + c.
    const int columns = kGrid + 1;
    for (auto _ : state) {
        for (int r = 0; r <= kGrid; r++)
            for (int c = 0; c <= kGrid; c++) {
                const float* p = cloth->bodies[r * columns + c]->position;
                // Each node takes one neighbour in its column and one in its row, the previous one
                // except at the first row or column, where there is only the next. Node (2, 3),
                // index 37, uses 20 and 36; node (0, 0) uses 17 and 1.
                const float* a = cloth->bodies[(r > 0 ? r - 1 : r + 1) * columns + c]->position;
                const float* b = cloth->bodies[r * columns + (c > 0 ? c - 1 : c + 1)]->position;
                TBVector e1, e2, m;
                bmVectorSub(e1, p, a);
                bmVectorSub(e2, p, b);
                bmVectorCross(m, e2, e1);
                const float length = bmSqrtApprox(bmVectorSquaredLen(m));
                // Edges that are parallel or of no length give a zero cross product; the node then
                // keeps its earlier normal instead of being divided by zero.
                if (length != 0.0f)
                    bmVectorCDiv(cloth->normals[r * columns + c], m, length);
            }
        benchmark::DoNotOptimize(cloth->normals);
    }
    state.SetItemsProcessed(state.iterations() * cloth->bodyCount);
}
BENCHMARK(BM_ClothNormalsAlone)->Unit(benchmark::kMicrosecond);

struct Sparks {
    BenchPlatform platform;
    std::vector<uint8_t> file;
    _TBCollisionMesh* mesh = nullptr;
    _TBCollisionGeometry* geometry = nullptr;
    _TBBody* ground = nullptr;
    _TBSimulation* sim = nullptr;
    _TBSimParticleSystem* system = nullptr;

    Sparks()
    {
        CmesSource source;
        CmesSubMesh sub;
        // Eight quads of step 1 span 8 units, which puts the middle at x = z = 4, under the
        // emitter.
        sub.mesh = Terrain(8, 1, 3, CmesKind::Tree);
        source.subMeshes.push_back(sub);
        std::string error;
        cmesBuild(source, &file, &error);
        bInitHeap(nullptr, 32 * 1024 * 1024);
        mesh = bBuildCollisionMesh(file.data(), uint32_t(file.size()), 0);
        sim = bcSimulationCreate(nullptr, 512, 0, nullptr, 0, 8, 0, nullptr, 64, 64);
        const TBVector gravity = {0, -10, 0, 1};
        bcSimulationSetGravity(sim, gravity);
        geometry = bcCollisionGeometryCreate(nullptr, BBODYTYPE_MESH, mesh, 0, nullptr, 0);
        ground = bcBodyCreate(nullptr, geometry, nullptr, nullptr, nullptr, 0, 0, nullptr);
        // MakeSystem also stores the system in the member that Refill and the destructor use, so
        // it has to run before Refill.
        bcSimulationAddSystem(sim, MakeSystem(), nullptr, nullptr);
        bcSimulationAddBody(sim, ground, nullptr, nullptr);
        Refill();
    }
    _TBSimParticleSystem* MakeSystem()
    {
        // The emitter's sphere over the terrain's middle: its bounds cover
        // the part the sparks fall on.
        _TBCollisionSphere sphere = {{4, 1, 4, 1}, 1.5f};
        system = bcParticleSystemCreate(nullptr, 1, nullptr, kParticles, 0, 0, BBODYTYPE_SPHERE, &sphere, 0, nullptr);
        system->restitution = 0.5f;
        return system;
    }
    // Every slot alive, spread over the emitter, falling.
    void Refill()
    {
        for (int i = 0; i < kParticles; i++) {
            // Far longer than the single step of 1/60 between refills, so no particle runs out
            // during a pass.
            system->lifetimes[i] = 100.0f;
            _TBSimParticle& p = system->particles[i];
            // A 16 by 16 square at height 1.5, x and z running from 3 to 4.875 in steps of 1/8.
            // Particle 37 has column 5 and row 2, so it starts at (3.625, 1.5, 3.25). The farthest
            // corner, (3, 1.5, 3), is exactly the sphere's radius of 1.5 from its centre.
            bmVectorSet(p.position, 3 + float(i % 16) / 8, 1.5f, 3 + float(i / 16) / 8, 1);
            bmVectorSet(p.velocity, 0, -20, 0, 1);
            p.state = 0;
        }
        system->activeParticles = kParticles;
    }
    ~Sparks()
    {
        // Taken down from user to used: the system, the ground body, the simulation, then the
        // geometry and at the end the mesh it was made from.
        bcSimulationRemoveSystem(sim, system);
        bcSystemDelete(system);
        bcBodyDelete(ground, 0);
        bcSimulationDelete(sim);
        bcCollisionGeometryDelete(geometry, 0);
        bDeleteCollisionMesh(&mesh->info);
    }
};

void BM_ParticleStepWithMesh(benchmark::State& state)
{
    Sparks sparks;
    for (auto _ : state) {
        // Refilling is kept out of the timing. Without it the particles would carry on from where
        // the last pass left them, and later passes would measure a different scene.
        state.PauseTiming();
        sparks.Refill();
        state.ResumeTiming();
        bParticleStep(sparks.system, 1.0f / 60);
        // Runs after the step, so it tests the particles where the step has just moved them.
        bParticleSystemMeshCollision(sparks.system, sparks.ground);
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_ParticleStepWithMesh)->Unit(benchmark::kMicrosecond);

void BM_ParticleIntegrationAlone(benchmark::State& state)
{
    Sparks sparks;
    const float dt = 1.0f / 60;
    for (auto _ : state) {
        state.PauseTiming();
        sparks.Refill();
        state.ResumeTiming();
        for (int i = 0; i < kParticles; i++) {
            _TBSimParticle& p = sparks.system->particles[i];
            // Velocity first, then position from the new velocity: the speed goes from -20 to
            // about -20.167 and the height from 1.5 to about 1.164. The 10 repeats the gravity set
            // on the simulation.
            p.velocity[1] -= 10 * dt;
            for (int a = 0; a < 3; a++)
                p.position[a] += p.velocity[a] * dt;
        }
        benchmark::DoNotOptimize(sparks.system->particles);
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_ParticleIntegrationAlone)->Unit(benchmark::kMicrosecond);

void BM_SweptTurningPoint(benchmark::State& state)
{
    const _TBCollisionPoint2D point = {{1, 0}};
    const _TBCollisionLine2D line = {{-3, -0.5f}, {3, -0.5f}};
    // The motion alone would bring the point down to y = -0.4, short of the segment at -0.5, so
    // reaching it depends on the turn about the pivot.
    const float motion[2] = {0.2f, -0.4f};
    const float pivot[2] = {0, 0};
    _TBCollision records[4];
    for (auto _ : state)
        benchmark::DoNotOptimize(bcCollidePointLine2D(&point, &line, motion, 1.0f, pivot, 7, records, 4));
}
BENCHMARK(BM_SweptTurningPoint);

void BM_FifteenStaticSegmentTests(benchmark::State& state)
{
    const _TBCollisionLine2D line = {{-3, -0.5f}, {3, -0.5f}};
    _TBCollision records[4];
    // One pass is all fifteen tests, so its time compares directly with one pass of the sweep.
    for (auto _ : state)
        for (int k = 0; k < 15; k++) {
            // The points run from (1, 0) to about (0.067, 0.933), all above the segment at y =
            // -0.5, so none of these tests touches it.
            const _TBCollisionPoint2D point = {{1 - float(k) / 15, float(k) / 15}};
            benchmark::DoNotOptimize(bcCollidePointLine2D(&point, &line, nullptr, 0.0f, nullptr, 7, records, 4));
        }
}
BENCHMARK(BM_FifteenStaticSegmentTests);

}   // namespace
