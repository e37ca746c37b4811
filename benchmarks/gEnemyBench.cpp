// The enemy manager's and the avoidance outline's searches against the plain
// loops they wrap:
//  - GetClosestEnemy over 24 pools of 10 active enemies (with a facing test)
//    against the same squared-distance search over a plain array of their
//    positions;
//  - one frame of AlterTarget for 60 enemies, each pushed off every pooled
//    enemy within its radius, against the same push over the plain array;
//  - FindIntersects3d on a 64-knot outline for lines of which half lie
//    beyond its bounds, against testing every segment of the outline.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "Enemies/CAIBase.h"
#include "Enemies/CEnemyManager.h"
#include "Enemies/CObstacleAvoider.h"
#include "Framework/Util/UtilQueries.h"
#include "Props/CAvoidanceSpline.h"
#include "feCore/CFTransform.h"
#include "gBenchEnemy.h"
#include "gBenchLevel.h"

namespace {

// Times three searches, each beside a hand-written loop over the same data. The enemy benchmarks
// build BenchEnemies, which fills the manager's pools and a flat position array in one order, so
// both searches cover the same enemies. The outline pair builds BenchOutline, a closed ring of
// knots with a list of test lines. Fixed random seeds give both halves of a pair the same layout.
constexpr int kPools = 24;
constexpr int kPerPool = 10;
constexpr int kSteered = 60;
constexpr int kKnots = 64;
constexpr int kLines = 64;

struct BenchEnemies : BenchLevel {
    CEnemyManager* manager = nullptr;
    std::vector<CBenchEnemy*> enemies;
    std::vector<float> positions;   // x, y, z of each enemy, in pool order

    BenchEnemies()
    {
        manager = new ("File", 0, BALLOC_GAME) CEnemyManager;
        std::mt19937 random(51);
        std::uniform_real_distribution<float> spread(-3000.0f, 3000.0f);
        // The pool index doubles as the enemy type, so kPools must not exceed the length of
        // m_pools.
        for (int type = 0; type < kPools; type++) {
            CEnemyManager::SPool& pool = manager->m_pools[type];
            pool.enemies =
                static_cast<CAIBase**>(bkHeapAlloc(kPerPool * sizeof(CAIBase*), "File", 0, BALLOC_GAME));
            // The array has no spare slot: every entry counts as used and is filled by the loop
            // below.
            pool.size = pool.used = kPerPool;
            for (int i = 0; i < kPerPool; i++) {
                auto* enemy = new ("File", 0, BALLOC_GAME) CBenchEnemy;
                enemy->InitNode();
                enemy->m_enemyType = EEnemyType(type);
                // State and manager pointer are set by hand, because the enemies are put straight
                // into the pools.
                enemy->m_poolState = ENEMYPOOL_ACTIVE;
                enemy->m_pEnemyManager = manager;
                enemy->GetSafeTransform()->SetPosition(spread(random), 0.0f, spread(random));
                enemy->m_pObstacleAvoider = new ("File", 0, BALLOC_GAME) CObstacleAvoider(nullptr, 0.8f, enemy);
                pool.enemies[i] = enemy;
                // Both lists grow together, so enemy n owns positions 3n to 3n + 2. Slot 4 of pool
                // 3 is enemy 34, with its coordinates at 102 to 104.
                enemies.push_back(enemy);
                for (int axis = 0; axis < 3; axis++)
                    positions.push_back(enemy->fTransform->fPosition[axis]);
            }
        }
    }
    ~BenchEnemies()
    {
        // Enemies go first because they hold a pointer to the manager, which must still exist
        // while their destructors run.
        for (CBenchEnemy* enemy : enemies)
            delete enemy;
        delete manager;
    }
};

void BM_GetClosestEnemy(benchmark::State& state)
{
    BenchEnemies bench;
    float at[4] = {100.0f, 0.0f, -200.0f, 1.0f}, facing[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    for (auto _ : state) {
        // Set again for each search, since the call gets its address and may change it.
        float range = 1e7f;
        benchmark::DoNotOptimize(bench.manager->GetClosestEnemy(at, 0, 1, facing, 0.5f, &range));
    }
}
BENCHMARK(BM_GetClosestEnemy);

void BM_ClosestOfPlainPositions(benchmark::State& state)
{
    BenchEnemies bench;
    const float at[3] = {100.0f, 0.0f, -200.0f}, facing[3] = {0.0f, 0.0f, 1.0f};
    const std::vector<float>& p = bench.positions;
    for (auto _ : state) {
        // This limit is a squared distance, so the search reaches about 3162 units.
        float best = 1e7f;
        int found = -1;
        for (size_t i = 0; i < p.size(); i += 3) {
            const float d[3] = {p[i] - at[0], p[i + 1] - at[1], p[i + 2] - at[2]};
            const float distanceSq = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
            // On a tie the earlier enemy stays. Testing this first also spares the square root for
            // enemies that cannot win.
            if (!(distanceSq < best))
                continue;
            const float length = std::sqrt(distanceSq);
            // Keeps enemies within 60 degrees of the facing, as the cosine must be at least 0.5.
            // An offset of (300, 0, 400) gives 400 / 500 = 0.8 and passes; (400, 0, 300) gives 0.6
            // and passes too, while (400, 0, 0) gives 0 and fails. At distance zero there is no
            // direction, so the enemy is accepted.
            if (length > 0.0f && (d[0] * facing[0] + d[1] * facing[1] + d[2] * facing[2]) / length < 0.5f)
                continue;
            best = distanceSq;
            found = int(i / 3);
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_ClosestOfPlainPositions);

void BM_AlterTargetSixtyEnemies(benchmark::State& state)
{
    BenchEnemies bench;
    for (auto _ : state)
        for (int i = 0; i < kSteered; i++) {
            CAIBase* enemy = bench.enemies[size_t(i)];
            // Rebuilt for every enemy, so a target altered by one call does not feed into the
            // next.
            float target[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            enemy->m_pObstacleAvoider->AlterTarget(enemy, target, false);
            benchmark::DoNotOptimize(target);
        }
}
BENCHMARK(BM_AlterTargetSixtyEnemies);

void BM_PushOffPlainPositions(benchmark::State& state)
{
    BenchEnemies bench;
    const std::vector<float>& p = bench.positions;
    for (auto _ : state)
        for (int e = 0; e < kSteered; e++) {
            const float* at = &p[size_t(e) * 3];
            const float radius = 1000.0f, scale = 0.3f;
            // Starts as the way from the enemy to the origin, the target used in the AlterTarget
            // benchmark, and is then stretched or shrunk to the radius. From (300, 0, 400) it is
            // (-300, 0, -400), of length 500, and becomes (-600, 0, -800). An enemy at the origin
            // keeps a zero offset.
            float offset[3] = {-at[0], 0.0f, -at[2]};
            const float length = std::hypot(offset[0], offset[2]);
            for (float& o : offset)
                o = length > 0.0f ? o / length * radius : 0.0f;
            for (size_t i = 0; i < p.size(); i += 3) {
                // Skipping itself only saves work, as its own direction would be zero below.
                if (i == size_t(e) * 3)
                    continue;
                const float d = std::hypot(p[i] - at[0], p[i + 2] - at[2]);
                if (!(d < radius))
                    continue;
                float v[3] = {p[i] - at[0], p[i + 1] - at[1], p[i + 2] - at[2]};
                const float n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
                // Pushes away from the neighbour, harder the closer it is and fading to nothing at
                // the radius. One 400 away along +x takes 600 * 0.3 = 180 off offset[0].
                for (int k = 0; k < 3; k++)
                    offset[k] -= (n > 0.0f ? v[k] / n : 0.0f) * std::fabs(d - radius) * scale;
            }
            benchmark::DoNotOptimize(offset);
        }
}
BENCHMARK(BM_PushOffPlainPositions);

struct BenchOutline {
    BenchPlatform platform;
    CAvoidanceSpline* outline = nullptr;
    std::vector<std::array<float, 6>> lines;

    BenchOutline()
    {
        bkInit(nullptr, 8 << 20, 0);
        outline = new ("File", 0, BALLOC_GAME) CAvoidanceSpline;
        // The ring is closed, so it has as many segments as knots.
        outline->knotCount = outline->segmentCount = kKnots;
        outline->knots =
            static_cast<TFSplineKnot*>(bkHeapCalloc(kKnots * sizeof(TFSplineKnot), 0, "File", 0, BALLOC_GAME));
        outline->segments =
            static_cast<TFSplineSegment*>(bkHeapCalloc(kKnots * sizeof(TFSplineSegment), 0, "File", 0, BALLOC_GAME));
        for (int i = 0; i < kKnots; i++) {
            const float a = 6.2831853f * float(i) / float(kKnots);
            // Only x and z are written; the height relies on the zeroed allocation.
            outline->knots[i].position[0] = 1000.0f * std::cos(a);
            outline->knots[i].position[2] = 1000.0f * std::sin(a);
        }
        for (int i = 0; i < kKnots; i++) {
            outline->segments[i].start = &outline->knots[i];
            // The remainder closes the ring: segment 63 runs from knot 63 back to knot 0.
            outline->segments[i].end = &outline->knots[(i + 1) % kKnots];
        }
        // Must follow the placing of the knots and the linking of the segments, or the bounds
        // would not match the ring.
        outline->GetBounds();
        std::mt19937 random(64);
        std::uniform_real_distribution<float> inside(-1500.0f, 1500.0f), beyond(2000.0f, 4000.0f);
        for (int i = 0; i < kLines; i++) {
            // Half the lines cross the outline's area; the other half lie wholly beyond its bounds in x.
            const bool near = i % 2 == 0;
            // The ring ends at x = 1000 and far lines start at 2000, so none of them can touch it.
            // A near line may still miss it.
            lines.push_back({near ? inside(random) : beyond(random), 0.0f, inside(random),
                             near ? inside(random) : beyond(random), 0.0f, inside(random)});
        }
    }
    ~BenchOutline()
    {
        // The outline came from the kernel's heap, so it is deleted before the shutdown.
        delete outline;
        bkShutdown();
    }
};

void BM_FindIntersects3dSixtyFourKnots(benchmark::State& state)
{
    BenchOutline bench;
    for (auto _ : state)
        for (const auto& line : bench.lines) {
            SSplineIntersectionData record;
            bench.outline->FindIntersects3d(&line[0], &line[3], &record);
            benchmark::DoNotOptimize(record);
        }
}
BENCHMARK(BM_FindIntersects3dSixtyFourKnots);

void BM_EverySegmentSixtyFourKnots(benchmark::State& state)
{
    BenchOutline bench;
    for (auto _ : state)
        for (const auto& line : bench.lines) {
            int crossings = 0;
            // A result of zero or more counts as a crossing. With no bounds test first, each pass
            // over the lines makes 64 * 64 = 4096 calls.
            for (int s = 0; s < kKnots; s++)
                crossings += utilLineIntersect3D(&line[0], &line[3], bench.outline->segments[s].start,
                                                 bench.outline->segments[s].end) >= 0.0f;
            benchmark::DoNotOptimize(crossings);
        }
}
BENCHMARK(BM_EverySegmentSixtyFourKnots);

}   // namespace
