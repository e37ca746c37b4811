// Moving platforms: one frame of Update of 200 ping-pong platforms, each on
// a straight spline of its own (a leg of 5 s, a tenth speeding up and a
// tenth slowing down, as the levels' platforms run), against writing the
// same platforms' poses from a table worked out beforehand.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Framework/Nodes/SBodyOwner.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CPropMovingPlatform.h"
#include "Props/CWorldNodeSpline.h"
#include "bCollision/bSimulation/bBody.h"
#include "feCore/CFTransform.h"
#include "gBenchLevel.h"
#include "gBenchPlatforms.h"

namespace {

constexpr int kPlatforms = 200;
constexpr int kPosesPerPlatform = 600;   // ten seconds of frames: a leg out and back
constexpr float kLegLength = 1000.0f;

struct BenchPlatforms : BenchLevel {
    std::vector<CWorldNodeSpline*> splines;
    std::vector<CPropMovingPlatform*> platforms;
    std::vector<float> poses;   // x, y, z for each platform's frames
    _TBCollisionBox slab = {{0, 0, 0, 1}, {0, 0, 0, 1}, {100, 10, 100, 0}};
    _TBCollisionGeometry* geometry = nullptr;

    BenchPlatforms()
    {
        geometry = bcCollisionGeometryCreate(nullptr, BBODYTYPE_BOX, &slab, 1.0f, nullptr, 0);
        for (int i = 0; i < kPlatforms; i++) {
            const float z = float(i) * 300.0f;
            CWorldNodeSpline* spline = Line(0.0f, z, kLegLength);
            auto* entityClass = new ("File", 0, BALLOC_GAME) CECMovingPlatform;
            entityClass->InitEntityClass();
            entityClass->fRunTime = 5.0f;
            auto* platform = new ("File", 0, BALLOC_GAME) CPropMovingPlatform;
            platform->fEntityClass = entityClass;
            BenchPlatformBody(platform, geometry, 0.0f, z);
            platform->PostLoadFixup(world, 0);
            entityClass->fSpline.node = spline;
            platform->PostLoadFixup(world, fLastFixupPassNumber);
            platforms.push_back(platform);
        }
        // The poses the platforms take, a frame of 1/60 s at a time, worked out once.
        poses.resize(size_t(kPlatforms) * kPosesPerPlatform * 3);
        for (int frame = 0; frame < kPosesPerPlatform; frame++)
            for (int i = 0; i < kPlatforms; i++) {
                platforms[size_t(i)]->Update();
                const float* p = platforms[size_t(i)]->GetSafeTransform()->fPosition;
                float* pose = &poses[(size_t(frame) * kPlatforms + size_t(i)) * 3];
                pose[0] = p[0], pose[1] = p[1], pose[2] = p[2];
            }
    }
    ~BenchPlatforms()
    {
        // A platform deletes its body and its class with it.
        for (CPropMovingPlatform* platform : platforms) {
            platform->fMainBody = nullptr;
            delete platform;
        }
        for (CWorldNodeSpline* spline : splines)
            delete spline;
        bcCollisionGeometryDelete(geometry, 0);
    }
    // A straight spline along x from (x, 0, z), deleted with the benchmark.
    CWorldNodeSpline* Line(float x, float z, float length)
    {
        splines.push_back(BenchLine(x, z, length));
        return splines.back();
    }
};

void BM_MovingPlatformsUpdate(benchmark::State& state)
{
    BenchPlatforms bench;
    for (auto _ : state)
        for (CPropMovingPlatform* platform : bench.platforms)
            platform->Update();
    state.SetItemsProcessed(state.iterations() * kPlatforms);
}
BENCHMARK(BM_MovingPlatformsUpdate)->Unit(benchmark::kMicrosecond);

void BM_PlatformPosesWrittenFromATable(benchmark::State& state)
{
    BenchPlatforms bench;
    int frame = 0;
    for (auto _ : state) {
        const float* pose = &bench.poses[size_t(frame) * kPlatforms * 3];
        for (CPropMovingPlatform* platform : bench.platforms) {
            platform->GetSafeTransform()->SetPosition(pose[0], pose[1], pose[2]);
            pose += 3;
        }
        frame = (frame + 1) % kPosesPerPlatform;
    }
    state.SetItemsProcessed(state.iterations() * kPlatforms);
}
BENCHMARK(BM_PlatformPosesWrittenFromATable)->Unit(benchmark::kMicrosecond);

}   // namespace
