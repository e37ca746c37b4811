// The hint camera in a level of 30 bodies (a ring of 24 pillars round the
// target inside four walls, a floor and a roof): one frame of its update,
// the target circling so that the camera moves, casts its four rotation rays
// and sweeps its sphere into a wall, against the same four rays and one
// collision of three sweeps into a corner called directly on the collision
// system. Each counts frames.
#include <benchmark/benchmark.h>

#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "Cameras/FP_CCameraLookAtInfo.h"
#include "Cameras/FP_CCameraManagerPlaceholder.h"
#include "Cameras/FP_CCollisionSystem.h"
#include "Cameras/FP_CHintCamera.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Nodes/GameWorldNodes.h"
#include "Framework/Worlds/CBaseWorld.h"
#include "bBenchPlatform.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bKernel/bKernel.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "frRuntime/CFWorldSector.h"
#include "frRuntime/frRuntime.h"
#include "worldscript/worldscriptWorld.h"

namespace {

using BenchWorld = TGameNodeWorld<CBaseWorld>;

constexpr int kPillars = 24;

// The level world of one sector, its simulation holding the 30 bodies, and
// the hint camera following a target at the origin.
struct BenchHintCamera {
    BenchPlatform platform;
    CMode_Game* game = nullptr;
    BenchWorld* world = nullptr;
    CGameMode_World* level = nullptr;
    CFWorldNodeSimulation* node = nullptr;
    std::vector<uint8_t> script;
    std::deque<_TBCollisionBox> boxes;
    std::vector<_TBCollisionGeometry*> geometries;
    std::vector<_TBBody*> bodies;
    FP_CCollisionSystem collision;
    FP_CCameraManager context;
    CFMovingTransform target{0};
    FP_CCameraLookAtInfo* lookAt = nullptr;
    FP_CHintCamera* camera = nullptr;
    float angle = 0.0f;

    BenchHintCamera()
    {
        bkInit(nullptr, 32 << 20, 0);
        frInitRuntimeEx(FENTITYCLASS_TABLESIZE);
        game = new ("File", 0, BALLOC_GAME) CMode_Game;
        world = new ("File", 0, BALLOC_GAME) BenchWorld(nullptr, 0, "CFMode_World");
        WsWorld written;
        written.sectors.resize(2);
        written.sectors[0].name = "World";
        written.sectors[1].name = "Level";
        WsTokens tokens;
        wsWorldScript(&tokens, written);
        std::string error;
        wsEncode(tokens, WsForm::Binary, &script, &error);
        world->ParseFETData(reinterpret_cast<const char*>(script.data()), script.size());
        world->PostScriptParse();
        CFWorldSector* sector = world->FindSectorByCrc(bkStringLwrCRC("Level", 0));
        node = new ("File", 0, BALLOC_GAME) CFWorldNodeSimulation;
        bcSimulationCreate(&node->fSimulation, 100, 0, nullptr, 0, 8, 40, nullptr, -1, 64);
        node->fCreated = true;
        sector->AttachSiblingNode(node, nullptr);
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

        CFSystem::deltaT60ths = 1.0f;
        CFSystem::deltaTSeconds = 1.0f / 60.0f;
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
        for (_TBBody* body : bodies)
            bcBodyDelete(body, 0);
        world->Free();
        delete world;
        for (_TBCollisionGeometry* geometry : geometries)
            bcCollisionGeometryDelete(geometry, 0);
        delete game;
        frShutdownRuntime();
        bkShutdown();
    }
    void Box(float x, float y, float z, float hx, float hy, float hz)
    {
        boxes.push_back({{0, 0, 0, 1}, {0, 0, 0, 1}, {hx, hy, hz, 1}});
        _TBCollisionGeometry* geometry = bcCollisionGeometryCreate(nullptr, BBODYTYPE_BOX, &boxes.back(), 0.0f,
                                                                   nullptr, 0);
        geometries.push_back(geometry);
        const TBVector at = {x, y, z, 1.0f};
        _TBBody* body = bcBodyCreate(nullptr, geometry, nullptr, at, nullptr, BBODYFLAG_AABOUNDINGBOX, 0, nullptr);
        bodies.push_back(body);
        bcSimulationAddBody(&node->fSimulation, body, nullptr, nullptr);
    }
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
