// One frame of 32 generic spawners whose five slots are all taken (the
// destructible's update, the parked-enemy restore, the total and stage
// tests and the countdown, with the full spawner refusing at once) against
// a plain loop over the same slot arrays and countdowns, and beside it the
// destructibles' own update, which the spawner's frame includes.
#include <benchmark/benchmark.h>

#include <vector>

#include "Enemies/CAIBase.h"
#include "Enemies/CGenericSpawner.h"
#include "GameSchema/fEntityClasses.h"
#include "feCore/CFTransform.h"
#include "gBenchEnemy.h"
#include "gBenchLevel.h"

namespace {

constexpr int kSpawners = 32;
constexpr int kSlotsEach = 5;

struct BenchSpawners : BenchLevel {
    CECHenchmanSpawner* settings = nullptr;
    std::vector<CGenericSpawner*> spawners;
    std::vector<CBenchEnemy*> enemies;

    BenchSpawners()
    {
        settings = new ("File", 0, BALLOC_GAME) CECHenchmanSpawner;
        settings->InitEntityClass();
        settings->fCapacity = kSlotsEach;
        settings->fSpawnInterval = 2.0f;
        settings->fShardCount = 0;
        for (int s = 0; s < kSpawners; s++) {
            auto* spawner = new ("File", 0, BALLOC_GAME) CGenericSpawner;
            settings->AddRef();
            spawner->fEntityClass = settings;
            spawner->InitNode();
            const float x = float(s % 8) * 400.0f, z = float(s / 8) * 400.0f;
            spawner->GetSafeTransform()->SetPosition(x, 0.0f, z);
            spawner->fKind = FSIMOBJKIND_BODY;
            spawner->fBody = Body(BBODYTYPE_BOX, x, 0.0f, z, 50.0f, 50.0f, 50.0f);
            spawner->fMainBody = reinterpret_cast<_TBBody**>(&spawner->fBody);
            spawner->PostLoadFixup(world, 0);
            spawner->PostLoadFixup(world, 1);
            for (int i = 0; i < kSlotsEach; i++) {
                auto* enemy = new ("File", 0, BALLOC_GAME) CBenchEnemy;
                enemy->InitNode();
                enemy->m_poolState = ENEMYPOOL_ACTIVE;
                enemy->AddToSpawner(spawner, i);
                enemies.push_back(enemy);
            }
            spawners.push_back(spawner);
        }
    }
    ~BenchSpawners()
    {
        for (CBenchEnemy* enemy : enemies)
            delete enemy;
        for (CGenericSpawner* spawner : spawners) {
            spawner->fKind = FSIMOBJKIND_UNSET;
            spawner->fBody = nullptr;
            spawner->fMainBody = nullptr;
            delete spawner;
        }
        settings->Release();
    }
};

void BM_GenericSpawnersFullFrame(benchmark::State& state)
{
    BenchSpawners bench;
    for (auto _ : state)
        for (CGenericSpawner* spawner : bench.spawners)
            spawner->Update();
    benchmark::DoNotOptimize(bench.spawners[0]->m_spawnTimer);
}
BENCHMARK(BM_GenericSpawnersFullFrame);

// The destructible's own update of the same props, the part of the frame that is not the spawner's.
void BM_DestructablesUnderTheSpawners(benchmark::State& state)
{
    BenchSpawners bench;
    for (auto _ : state)
        for (CGenericSpawner* spawner : bench.spawners)
            spawner->CPropDestructableObject::Update();
    benchmark::DoNotOptimize(bench.spawners[0]->m_deathState);
}
BENCHMARK(BM_DestructablesUnderTheSpawners);

void BM_PlainSlotsAndCountdowns(benchmark::State& state)
{
    BenchSpawners bench;
    std::vector<float> countdowns(kSpawners, 0.0f);
    for (auto _ : state)
        for (int s = 0; s < kSpawners; s++) {
            CSpawnerBase* spawner = bench.spawners[size_t(s)];
            for (int i = 0; i < spawner->m_numSlots; i++)
                if (spawner->m_enemies[i] && spawner->m_enemies[i]->m_poolState == ENEMYPOOL_PARKED)
                    spawner->m_enemies[i]->m_poolState = ENEMYPOOL_ACTIVE;
            countdowns[size_t(s)] -= CFSystem::deltaTSeconds;
            benchmark::DoNotOptimize(countdowns[size_t(s)] <= 0.0f && spawner->m_numAlive < spawner->m_numSlots);
        }
}
BENCHMARK(BM_PlainSlotsAndCountdowns);

}   // namespace
