// Room dots: one frame of Update and RenderAlpha of 3,000 dots in 12 rooms,
// with the hero moving from cell to cell of the dots' grid (never near
// enough to eat one), against a plain loop over the same 3,000 points doing
// the same squared-distance tests and sprite writes.
#include <benchmark/benchmark.h>

#include <vector>

#include "Characters/CPropGulpo.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Nodes/CRoom.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CMunDotManager.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bSprite.h"
#include "bDisplay/bView.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFTransform.h"
#include "gBenchLevel.h"

namespace {

constexpr int kMunDotRooms = 12;
constexpr int kDotsPerRoom = 250;   // a 25 x 10 grid 200 apart
constexpr int kDots = kMunDotRooms * kDotsPerRoom;
constexpr float kSpacing = 200.0f;

// Both benchmarks build this whole world outside their timed loops, so each runs with the same
// view, dots and hero path.
struct BenchDots : BenchLevel {
    std::vector<CRoom*> rooms;
    CCharacterManager* characters = nullptr;
    CPropGulpo* hero = nullptr;
    CFEntityClass* heroClass = nullptr;
    struct SPoint {
        float v[4];
    };
    // The dots' positions again, in the order they were added, for the plain loop to walk without
    // the managers.
    std::vector<SPoint> points;
    int step = 0;

    BenchDots()
    {
        bdOpenDisplay(640, 448, 32, 32, 0);
        bdSetViewIdentity();
        bdSetViewClipPlanes(10.0f, 20000.0f);
        bdSetupView();
        CMunDotManager::RegisterDotCountFromSpline(kDots);
        for (int r = 0; r < kMunDotRooms; r++) {
            auto* room = new ("File", 0, BALLOC_GAME) CRoom;
            room->m_pDotManager = new ("File", 0, BALLOC_GAME) CMunDotManager(room);
            room->m_pDotManager->Init();
            for (int i = 0; i < kDotsPerRoom; i++) {
                // Rows run on from room to room, so the rooms form one grid of 25 by 120 dots: dot
                // 30 of room 1 is at x = 5 * 200 = 1000, z = 11 * 200 + 500 = 2700.
                TBVector at = {float(i % 25) * kSpacing, 50.0f, float(r * 10 + i / 25) * kSpacing + 500.0f, 1.0f};
                room->m_pDotManager->AddMunDot(at, 0, 0, 0, nullptr, 0);
                points.push_back({{at[0], at[1], at[2], 1.0f}});
            }
            rooms.push_back(room);
        }
        characters = new ("File", 0, BALLOC_GAME) CCharacterManager;
        hero = new ("File", 0, BALLOC_GAME) CPropGulpo;
        heroClass = new ("File", 0, BALLOC_GAME) CFEntityClass;
        heroClass->fId = FENTITYCLASSID_GULPO;
        hero->fEntityClass = heroClass;
        const float start[3] = {100.0f, 0.0f, 600.0f};
        auto* transform = new ("File", 0, BALLOC_GAME) CFTransform(start, FTRANSFORM_ORIENTED);
        hero->SetTransform(transform);
        // Drops the reference held since creation; MoveHero goes on using the transform through
        // the hero.
        transform->Release();
        characters->m_pCurrentCharacter = hero;
    }
    ~BenchDots()
    {
        for (CRoom* room : rooms)
            delete room;
        // The manager outlives the hero here, so its pointer is cleared first.
        characters->m_pCurrentCharacter = nullptr;
        // The class is deleted by itself below, so the hero lets go of it before its own deletion.
        hero->fEntityClass = nullptr;
        delete hero;
        delete heroClass;
        delete characters;
        bdCloseDisplay();
    }
    // The hero moves to the middle of the next cell of the grid, between four dots.
    void MoveHero(float* at)
    {
        // 25 by 120 dots leave 24 by 119 cells between them. Step 25 gives column 1, row 1: x =
        // 300, z = 800. After step 2855 the path wraps to cell 0.
        step = (step + 1) % (24 * 119);
        at[0] = float(step % 24) * kSpacing + kSpacing * 0.5f;
        at[1] = 0.0f;
        at[2] = float(step / 24) * kSpacing + 500.0f + kSpacing * 0.5f;
        at[3] = 1.0f;
        hero->GetSafeTransform()->SetPosition(at[0], at[1], at[2]);
    }
};

void BM_RoomDotsUpdateAndDraw(benchmark::State& state)
{
    BenchDots bench;
    float at[4];
    for (auto _ : state) {
        bench.MoveHero(at);
        ++bFlipCount;   // a new displayed frame: the shared buffers restart
        for (CRoom* room : bench.rooms) {
            room->m_pDotManager->Update();
            room->m_pDotManager->RenderAlpha();
        }
        // Runs once a frame, after every room has had its RenderAlpha.
        CMunDotManager::RenderAllDots();
    }
    state.SetItemsProcessed(state.iterations() * kDots);
}
BENCHMARK(BM_RoomDotsUpdateAndDraw)->Unit(benchmark::kMicrosecond);

void BM_DotPointsTestedAndWrittenDirectly(benchmark::State& state)
{
    BenchDots bench;
    // Four vertices a dot, enough for a frame in which every dot is drawn.
    std::vector<_TBPrimVertex2D> sprites(4 * kDots);
    float at[4];
    for (auto _ : state) {
        bench.MoveHero(at);
        // Lifts the test point to the dots' height, so the nearest dots are 100 away along x and
        // z: 20,000 squared, over the 10,000 limit. MoveHero resets the height each frame, so the
        // lift does not build up.
        at[1] += 50.0f;
        int eaten = 0, written = 0;
        for (BenchDots::SPoint& point : bench.points) {
            eaten += bmVectorSquaredDistance(point.v, at) < 10000.0f;
            // The index advances only when a sprite is written, so a skipped dot's four vertices
            // are reused by the next.
            if (bdDrawFlatSprite(point.v, 12.0f, 12.0f, 0.0f, nullptr, 0, 0, 127, 127, 127, 127, &sprites[written], 0.0f))
                written += 4;
        }
        // Keeps the compiler from dropping the distance tests, whose count is otherwise unread.
        benchmark::DoNotOptimize(eaten);
        benchmark::DoNotOptimize(sprites.data());
    }
    state.SetItemsProcessed(state.iterations() * kDots);
}
BENCHMARK(BM_DotPointsTestedAndWrittenDirectly)->Unit(benchmark::kMicrosecond);

}   // namespace
