// Robotic grunts: one frame of 20 laser grunts' chase steps (the waypoint
// round the outline, the push off the others, the turn, the period count and
// the chase base's conditions) against the obstacle avoider's FindWaypoint
// alone for the same grunts and targets. The grunts stand on a ring 1,000 to
// 2,000 from the hero inside a 64-knot outline of radius 3,000.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Characters/CPropGulpo.h"
#include "Enemies/CObstacleAvoider.h"
#include "Enemies/CRoboticGrunt.h"
#include "Framework/Managers/CCharacterManager.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CAvoidanceSpline.h"
#include "feCore/CFResourceHandler.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "gBenchLevel.h"

namespace {

// Sets up a ring of grunts round a hero in the middle, all within one closed outline, and times
// two loops over them. The BenchGrunts constructor makes the hero the current character and builds
// the outline before any grunt, then gives each grunt its class, room, place and outline before
// asking for the chase state. One benchmark calls that state's Update directly; the other takes
// the grunt's position and the state's target and asks the avoider for the waypoint.
constexpr int kGrunts = 20;
constexpr int kGruntOutlineKnots = 64;
constexpr float kGruntOutlineRadius = 3000.0f;

struct BenchGrunts : BenchLevel {
    CCharacterManager* characters = nullptr;
    CPropGulpo* hero = nullptr;
    CAvoidanceSpline* outline = nullptr;
    CFWorldNodeRoom room;
    std::vector<CRoboticGrunt*> grunts;

    BenchGrunts()
    {
        // Each grunt registers its animation set.
        feResourceHandler = new ("File", 0, BALLOC_ENGINE) CFResourceHandler;
        characters = new ("File", 0, BALLOC_GAME) CCharacterManager;
        hero = new ("File", 0, BALLOC_GAME) CPropGulpo;
        const float start[3] = {0.0f, 0.0f, 0.0f};
        auto* heroTransform = new ("File", 0, BALLOC_GAME) CFTransform(start, FTRANSFORM_ORIENTED);
        hero->SetTransform(heroTransform);
        heroTransform->Release();
        characters->m_pCurrentCharacter = hero;
        MakeOutline();
        room.fRoomFlags = FROOM_REACHED;
        for (int i = 0; i < kGrunts; i++) {
            auto* grunt = new ("File", 0, BALLOC_GAME) CRoboticGrunt;
            auto* master = new ("File", 0, BALLOC_GAME) CECMasterRoboticGrunt;
            master->InitEntityClass();
            master->fTier = 2;   // never hops: every frame is a step on foot
            // The class is attached before InitNode and the two fixup passes, which run in the
            // order 0, 1.
            grunt->fEntityClass = master;
            grunt->InitNode();
            grunt->PostLoadFixup(world, 0);
            grunt->PostLoadFixup(world, 1);
            grunt->m_poolState = ENEMYPOOL_ACTIVE;
            grunt->fRoom = &room;
            // Equal angles with a radius that grows by 50 a grunt, from 1,000 to 1,950, so no two
            // share a spot and all are inside the outline. Grunt 5 has a quarter turn and r =
            // 1,250, so it stands at about x = 0, z = 1,250.
            const float a = 6.2831853f * float(i) / float(kGrunts), r = 1000.0f + 50.0f * float(i);
            grunt->GetSafeTransform()->SetPosition(r * std::cos(a), 0.0f, r * std::sin(a));
            if (grunt->m_pObstacleAvoider)
                grunt->m_pObstacleAvoider->AvoidSpline(outline);
            grunt->RequestState(grunt->m_pChaseState);
            grunts.push_back(grunt);
        }
    }
    ~BenchGrunts()
    {
        for (CRoboticGrunt* grunt : grunts) {
            // The room is a member of this struct and not on the heap, so the link to it is cut
            // before the grunt is deleted.
            grunt->fRoom = nullptr;
            delete grunt;
        }
        delete feResourceHandler;
        feResourceHandler = nullptr;
        // Cleared before the hero is deleted, so the manager is not left pointing at a deleted
        // character. The outline goes last, after the grunts whose avoiders were given it.
        characters->m_pCurrentCharacter = nullptr;
        delete hero;
        delete characters;
        delete outline;
    }
    void MakeOutline()
    {
        outline = new ("File", 0, BALLOC_GAME) CAvoidanceSpline;
        outline->knotCount = outline->segmentCount = kGruntOutlineKnots;
        outline->knots = static_cast<TFSplineKnot*>(
            bkHeapCalloc(kGruntOutlineKnots * sizeof(TFSplineKnot), 0, "File", 0, BALLOC_GAME));
        outline->segments = static_cast<TFSplineSegment*>(
            bkHeapCalloc(kGruntOutlineKnots * sizeof(TFSplineSegment), 0, "File", 0, BALLOC_GAME));
        // Knots go round the circle in order: knot 16 is a quarter turn, at about x = 0, z =
        // 3,000. Heights stay 0 from the zeroed allocation.
        for (int i = 0; i < kGruntOutlineKnots; i++) {
            const float a = 6.2831853f * float(i) / float(kGruntOutlineKnots);
            outline->knots[i].position[0] = kGruntOutlineRadius * std::cos(a);
            outline->knots[i].position[2] = kGruntOutlineRadius * std::sin(a);
        }
        for (int i = 0; i < kGruntOutlineKnots; i++) {
            outline->segments[i].start = &outline->knots[i];
            // The remainder closes the ring: segment 63 ends at knot 0.
            outline->segments[i].end = &outline->knots[(i + 1) % kGruntOutlineKnots];
        }
        // Called once every knot is in place, since bounds taken earlier would come from the
        // zeroed positions.
        outline->GetBounds();
    }
};

void BM_TwentyLaserGruntChaseSteps(benchmark::State& state)
{
    BenchGrunts bench;
    for (auto _ : state) {
        // The grunts are not put back between iterations, so each frame carries on from where the
        // last one left them.
        for (CRoboticGrunt* grunt : bench.grunts)
            grunt->m_pChaseState->Update(grunt);
        benchmark::ClobberMemory();
    }
    // An item is one grunt's step, 20 to an iteration, so the rate compares directly with the
    // waypoint benchmark's.
    state.SetItemsProcessed(state.iterations() * kGrunts);
}
BENCHMARK(BM_TwentyLaserGruntChaseSteps);

void BM_TwentyGruntWaypointsAlone(benchmark::State& state)
{
    BenchGrunts bench;
    for (auto _ : state) {
        for (CRoboticGrunt* grunt : bench.grunts) {
            // The cast is unchecked and relies on these grunts' chase state being the laser one.
            // No Update runs in this loop, so m_target keeps the value it had after set-up.
            const auto* chase = static_cast<CAIRoboticGruntLaserChaseState*>(grunt->m_pChaseState);
            float waypoint[4];
            grunt->m_pObstacleAvoider->FindWaypoint(grunt->fTransform->fPosition, chase->m_target, waypoint);
            benchmark::DoNotOptimize(waypoint);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kGrunts);
}
BENCHMARK(BM_TwentyGruntWaypointsAlone);

}   // namespace
