// Beam lasers: one update of a manager with 64 active beams of a turret's
// kind (unlimited, grown until a pillar 1000 ahead cuts each, four side
// rays), each casting its main and side rays through a level of 64
// pillars, against a plain loop casting one ray of the beam's length per
// beam through the same simulation.
#include <benchmark/benchmark.h>

#include <vector>

#include "Framework/Nodes/SBodyOwner.h"
#include "Framework/Props/CPropObjectBase.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CProjectileManager.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "gBenchLevel.h"

namespace {

constexpr int kBeams = 64;
constexpr float kBeamSpacing = 400.0f;

struct BeamLevel : BenchLevel {
    BeamLevel()
    {
        // A pillar in front of every muzzle, 1000 along +z, each a body of one prop (beams pass bodies
        // of no node).
        pillar = new ("File", 0, BALLOC_GAME) CPropObjectBase;
        owners.resize(kBeams, SBodyOwner{BODYOWNER_BODY, pillar});
        for (int i = 0; i < kBeams; i++)
            Body(BBODYTYPE_BOX, X(i), 0.0f, 1000.0f, 30.0f, 200.0f, 30.0f)->userData = &owners[size_t(i)];
        auto* ec = new ("File", 0, BALLOC_GAME) CECProjectileManager;
        ec->InitEntityClass();
        ec->fKind = PROJECTILE_BEAM;
        ec->fPoolSize = kBeams;
        ec->fMaxLength = PROJECTILE_UNLIMITED;
        ec->fLife = PROJECTILE_UNLIMITED;
        ec->fDiesOnHit = 0;
        ec->fHitDamageKind = 0;
        ec->fSideRay1 = ec->fSideRay2 = ec->fSideRay3 = ec->fSideRay4 = 10.0f;
        manager = new ("File", 0, BALLOC_GAME) CProjectileManager;
        manager->fEntityClass = ec;
        manager->BuildProjectileList(world);
        muzzles.resize(kBeams);
        for (int i = 0; i < kBeams; i++) {
            SBeamLaserInfo& m = muzzles[size_t(i)];
            bmVectorSet(m.position, X(i), 0.0f, 0.0f, 1.0f);
            bmQuatCopy(m.orientation, bIdentityQuaternion);
            float at[4] = {X(i), 0.0f, 0.0f, 1.0f};
            TBQuaternion q = {0.0f, 0.0f, 0.0f, 1.0f};
            manager->FireProjectile(at, q, &node->fSimulation, nullptr, &m);
        }
        for (int frame = 0; frame < 60; frame++)   // grown to the pillars
            manager->Update();
    }
    ~BeamLevel()
    {
        delete manager;
        for (_TBBody* body : bodies)
            body->userData = nullptr;
        delete pillar;
    }
    static float X(int i) { return float(i) * kBeamSpacing; }

    CProjectileManager* manager = nullptr;
    CPropObjectBase* pillar = nullptr;
    std::vector<SBodyOwner> owners;
    std::vector<SBeamLaserInfo> muzzles;
};

int CountBeamHit(_TBSimulation*, _TBBody*, const float*, const float*, _TBCollision*, int count, void* user)
{
    *static_cast<int*>(user) += count > 0;
    return 0;
}

void BM_BeamsUpdate(benchmark::State& state)
{
    BeamLevel level;
    for (auto _ : state)
        level.manager->Update();
    if (!(level.manager->m_pProjectiles[0]->m_beamLength < 1000.0f))
        state.SkipWithError("the pillar did not cut the beam");
    state.SetItemsProcessed(state.iterations() * kBeams);
}
BENCHMARK(BM_BeamsUpdate);

void BM_BeamsOneRayEach(benchmark::State& state)
{
    BeamLevel level;
    const float length = level.manager->m_pProjectiles[0]->m_beamLength;
    int hits = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBeams; i++) {
            float start[4] = {BeamLevel::X(i), 0.0f, 0.0f, 1.0f};
            float ray[4] = {0.0f, 0.0f, length, 0.0f};
            bcSimulationCheckRayCollisions(&level.node->fSimulation, start, ray, 7, CountBeamHit, &hits, 8, 0, 0x6400000,
                                           nullptr, nullptr);
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * kBeams);
}
BENCHMARK(BM_BeamsOneRayEach);

}   // namespace
