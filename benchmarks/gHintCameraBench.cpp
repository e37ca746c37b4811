// The hint camera in a level of 30 bodies (a ring of 24 pillars round the
// target inside four walls, a floor and a roof): one frame of its update,
// the target circling so that the camera moves, casts its four rotation rays
// and sweeps its sphere into a wall, against the same four rays and one
// collision of three sweeps into a corner called directly on the collision
// system. Each counts frames.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Cameras/FP_CCameraLookAtInfo.h"
#include "Cameras/FP_CCameraManager.h"
#include "Cameras/FP_CCollisionSystem.h"
#include "Cameras/FP_CHintCamera.h"
#include "Framework/Modes/CGameMode_World.h"
#include "bMaths/bMathsVector.h"
#include "gBenchLevel.h"

namespace {

constexpr int kPillars = 24;

// The level world of one sector, its simulation holding the 30 bodies, and
// the hint camera following a target at the origin.
struct BenchHintCamera : BenchLevel {
    CGameMode_World* level = nullptr;
    FP_CCollisionSystem collision;
    FP_CCameraManager context;
    CFMovingTransform target{0};
    FP_CCameraLookAtInfo* lookAt = nullptr;
    FP_CHintCamera* camera = nullptr;
    float angle = 0.0f;

    BenchHintCamera()
    {
        world->fCurrentSector = sector;
        game->m_pCurrentWorld = world;
        level = new ("File", 0, BALLOC_GAME) CGameMode_World(nullptr, FWORLDFLAG_AUXILIARY, "CameraBench");
        level->m_loaded = 1;
        game->m_pLevelWorld = level;

        for (int i = 0; i < kPillars; i++) {
            const float a = float(i) * 2.0f * BM_PI / kPillars;
            Box(std::sin(a) * 250.0f, 0, std::cos(a) * 250.0f, 8, 300, 8);
        }
        Box(0, -60, 0, 1000, 10, 1000);   // floor
        Box(0, 700, 0, 1000, 10, 1000);   // roof
        // Walls 350 from the target all round: nearer than the camera's
        // distance, so that its sphere meets one whatever its yaw.
        for (float side : {-360.0f, 360.0f}) {
            Box(side, 0, 0, 10, 400, 400);
            Box(0, 0, side, 400, 400, 10);
        }

        lookAt = new ("File", 0, BALLOC_GAME) FP_CCameraLookAtInfo(&target);
        camera = new ("File", 0, BALLOC_GAME) FP_CHintCamera(nullptr, lookAt, &collision);
        camera->m_pCameraManager = &context;
        camera->ResetCamera();
        for (int frame = 0; frame < 120; frame++)
            Frame();
    }
    ~BenchHintCamera()
    {
        camera->m_pCameraManager = nullptr;
        camera->Release();
        delete lookAt;
        game->m_pLevelWorld = nullptr;
        delete level;
        game->m_pCurrentWorld = nullptr;
    }
    void Box(float x, float y, float z, float hx, float hy, float hz) { Body(BBODYTYPE_BOX, x, y, z, hx, hy, hz); }
    // The target steps round a circle of radius 40 and the camera follows.
    void Frame()
    {
        angle += 0.05f;
        const float at[4] = {std::sin(angle) * 40.0f, 0.0f, std::cos(angle) * 40.0f, 1.0f};
        target.SetPosition(at);
        camera->Update(0.0f);
    }
};

void BM_HintCameraUpdate(benchmark::State& state)
{
    BenchHintCamera bench;
    int64_t collided = 0, blocked = 0;
    for (auto _ : state) {
        bench.Frame();
        collided += (bench.camera->m_flags & HINTCAMFLAG_COLLIDED) != 0;
        blocked += bench.camera->m_blockedSide != HINTCAMPOS_NONE;
    }
    // The share of frames whose sphere hit something and whose rays were blocked.
    state.counters["collided"] = double(collided) / double(state.iterations());
    state.counters["blocked"] = double(blocked) / double(state.iterations());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HintCameraUpdate)->Unit(benchmark::kMicrosecond);

void BM_FourRaysAndThreeSweepsDirect(benchmark::State& state)
{
    BenchHintCamera bench;
    // The camera's own last rays, and a move from its position into the
    // corner, which stops at one wall and slides into the other: three sweeps.
    FP_CLineOfSightData rays[4];
    std::copy(bench.camera->m_rays, bench.camera->m_rays + 4, rays);
    const float* at = bench.camera->m_position.m_value;
    float from[4] = {at[0], at[1], at[2], 1.0f}, motion[4] = {400.0f, 0.0f, 400.0f, 0.0f};
    int collided = 0;
    for (auto _ : state) {
        bench.collision.LineOfSightMulti(4, rays);
        float to[4], normal[4];
        collided = bench.collision.CheckCameraCollision(bench.camera, from, motion, to, normal);
        benchmark::DoNotOptimize(to);
    }
    state.counters["collided"] = collided;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FourRaysAndThreeSweepsDirect)->Unit(benchmark::kMicrosecond);

}   // namespace
