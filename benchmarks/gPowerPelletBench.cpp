// Power pellets: one frame of Update and Render_Foreground of 500 pellets
// waiting to be taken (state 2), the hero out of reach, against a plain
// loop over the same points of the same reach test, the same four diamond
// vertices written and the same draw.
#include <benchmark/benchmark.h>

#include <vector>

#include "Characters/CPropGulpo.h"
#include "Effects/EffectView.h"
#include "Framework/Managers/CCharacterManager.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CPropPowerPellet.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bView.h"
#include "feCore/CFTransform.h"
#include "gBenchLevel.h"

namespace {

constexpr int kPellets = 500;
// Half the diamond's diagonal: 40 times the square root of 2, so with camera axes of unit length
// each edge is 80 long, equal to the grid spacing.
constexpr float kPelletSize = 56.568542f;

// Both benchmarks build this same scene before their timed loops, so their times compare. The
// sector comes from the base, which is constructed before this body and destroyed after it, so the
// pellets' parent outlives them.
struct BenchPellets : BenchLevel {
    CECPowerPellet* pelletClass = nullptr;
    CFEntityClass* heroClass = nullptr;
    CPropGulpo* hero = nullptr;
    CCharacterManager* characters = nullptr;
    std::vector<CPropPowerPellet*> pellets;

    BenchPellets()
    {
        bdOpenDisplay(640, 448, 32, 32, 0);
        bdSetViewIdentity();
        bdSetViewClipPlanes(10.0f, 20000.0f);
        bdSetupView();
        CPropPowerPellet::GlobalInit();
        pelletClass = new ("File", 0, BALLOC_GAME) CECPowerPellet;
        pelletClass->InitEntityClass();
        for (int i = 0; i < kPellets; i++) {
            auto* p = new ("File", 0, BALLOC_GAME) CPropPowerPellet;
            p->InitNode();
            // A grid of 25 columns and 20 rows, 80 apart: pellet 0 lies at x -1000, z 200, and
            // pellet 499 (column 24, row 19) at x 920, z 1720.
            const float x = float(i % 25) * 80.0f - 1000.0f, z = float(i / 25) * 80.0f + 200.0f;
            p->GetSafeTransform()->SetPosition(x, 0.0f, z);
            p->fEntityClass = pelletClass;
            p->m_state = COLLECTIBLE_COLLECTIBLE;
            p->m_enabled = 1;
            sector->AttachSiblingNode(p, nullptr);
            pellets.push_back(p);
        }
        characters = new ("File", 0, BALLOC_GAME) CCharacterManager;
        hero = new ("File", 0, BALLOC_GAME) CPropGulpo;
        heroClass = new ("File", 0, BALLOC_GAME) CFEntityClass;
        heroClass->fId = FENTITYCLASSID_GULPO;
        hero->fEntityClass = heroClass;
        hero->InitNode();
        // With the pellets at height 0, dy is -5000 in the direct loop, far outside its band of
        // 200 either way.
        hero->GetSafeTransform()->SetPosition(0.0f, 5000.0f, 0.0f);
        characters->m_pCurrentCharacter = characters->m_pMainCharacter = hero;
    }
    ~BenchPellets()
    {
        // The pellets share one class object, so each drops its pointer before it is deleted, and
        // the class goes once, after the last of them.
        for (CPropPowerPellet* p : pellets) {
            p->fEntityClass = nullptr;
            DeleteNode(p);
        }
        delete pelletClass;
        // The manager is deleted after the hero, so its two pointers are cleared first and never
        // refer to a deleted node.
        characters->m_pCurrentCharacter = characters->m_pMainCharacter = nullptr;
        hero->fEntityClass = nullptr;
        delete hero;
        delete heroClass;
        delete characters;
        bdCloseDisplay();
    }
};

void BM_PowerPelletsUpdateAndDraw(benchmark::State& state)
{
    BenchPellets bench;
    for (auto _ : state)
        for (CPropPowerPellet* p : bench.pellets) {
            p->Update();
            p->Render_Foreground(nullptr);
        }
    state.SetItemsProcessed(state.iterations() * kPellets);
}
BENCHMARK(BM_PowerPelletsUpdateAndDraw)->Unit(benchmark::kMicrosecond);

void BM_PelletPointsTestedAndDrawnDirectly(benchmark::State& state)
{
    BenchPellets bench;
    std::vector<float> points;
    // Copied before timing starts, four floats a pellet, which is why the timed loop steps by 4
    // and leaves the pellet nodes alone.
    for (CPropPowerPellet* p : bench.pellets)
        points.insert(points.end(), p->GetSafeTransform()->fPosition, p->GetSafeTransform()->fPosition + 4);
    const float* hero = bench.hero->GetSafeTransform()->fPosition;
    _TBPrimVertex verts[4] = {};
    const float uv[4][2] = {{0.5f, -0.20710677f}, {1.2071068f, 0.5f}, {-0.20710677f, 0.5f}, {0.5f, 1.2071068f}};
    // Corners in strip order: top, right, left, bottom. The two triangles, 0-1-2 and 1-2-3, share
    // the horizontal diagonal, so reordering the corners means reordering uv as well.
    const float side[4] = {0, 1, -1, 0}, rise[4] = {1, 0, 0, -1};
    for (auto _ : state) {
        int near = 0;
        for (size_t i = 0; i < points.size(); i += 4) {
            const float* at = &points[i];
            const float dx = at[0] - hero[0], dy = at[1] - hero[1], dz = at[2] - hero[2];
            // The height test comes first and already fails here, so the horizontal distance
            // (under 150, compared squared as 22500) is not compared and near stays 0.
            near += dy > -200.0f && dy < 200.0f && dx * dx + dz * dz < 22500.0f;
            const float* right = EffectCameraAxis(0);
            const float* up = EffectCameraAxis(1);
            for (int k = 0; k < 4; k++) {
                for (int c = 0; c < 3; c++)
                    verts[k].position[c] = at[c] + (side[k] * right[c] + rise[k] * up[c]) * kPelletSize;
                verts[k].colour[0] = verts[k].colour[1] = verts[k].colour[2] = verts[k].colour[3] = 127;
                verts[k].u = uv[k][0];
                verts[k].v = uv[k][1];
            }
            bdSetRenderState(BDRENDERSTATE_ALPHATEST, 5, 63);
            bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, verts, 4);
            bdSetRenderState(BDRENDERSTATE_ALPHATEST, 7, 0);
        }
        // Without a use of near, the optimiser could drop the whole reach test from the loop.
        benchmark::DoNotOptimize(near);
    }
    state.SetItemsProcessed(state.iterations() * kPellets);
}
BENCHMARK(BM_PelletPointsTestedAndDrawnDirectly)->Unit(benchmark::kMicrosecond);

}   // namespace
