// Crumpet monsters: one frame of 20 monsters in the middle of a charge,
// each with its probe 200 ahead outside its outline and so its three rays
// cast down (ground under the first two points, none under the third: each
// runs on over the edge), against the same 60 ray casts alone.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Enemies/CCrumpetMonster.h"
#include "Enemies/CObstacleAvoider.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CAvoidanceSpline.h"
#include "bMaths/bMathsQuat.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frRuntime/CFWorldNodeSimple.h"
#include "gBenchLevel.h"

namespace {

// Builds a row of charging monsters along x, all facing +z, and times either their whole Update or
// just the ground rays. BenchCrumpets prepares the same scene for both benchmarks: a closed
// outline, a piece of ground ahead of each monster, and an attack state already requested in
// charge mode. The first benchmark rewrites the charge step and timer before each Update, so every
// iteration starts from the same point of the charge. Each benchmark also checks its scene and
// reports an error if the expected situation did not arise, so a broken set-up cannot pass for a
// fast result.
constexpr int kBenchCrumpets = 20;
// Each monster's ground reaches 100 to either side of it, so a spacing of 300 leaves gaps of 100
// and no ray lands on a neighbour's ground.
constexpr float kBenchCrumpetSpacing = 300.0f;
// Four corners, with the first repeated as the fifth knot to close the outline.
constexpr int kBenchCrumpetKnots = 5;

struct BenchCrumpets : BenchLevel {
    BenchCrumpets()
    {
        room.fRoomFlags = FROOM_REACHED;
        MakeOutline();
        const float ahead[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        for (int i = 0; i < kBenchCrumpets; i++) {
            const float x = float(i) * kBenchCrumpetSpacing;
            // Ground from 300 to 700 ahead: under the rays at 400 and 600, not under the one at 800.
            Body(BBODYTYPE_BOX, x, -50.0f, 500.0f, 100.0f, 50.0f, 200.0f);
            auto* monster = new ("File", 0, BALLOC_GAME) CCrumpetMonster;
            auto* master = new ("File", 0, BALLOC_GAME) CECMasterCrumpetMonster;
            master->InitEntityClass();
            monster->fEntityClass = master;
            monster->InitNode();
            // The base's first pass (its state manager) without the animation set, which needs a package.
            monster->m_enemyType = ENEMYTYPE_CRUMPET_T2;
            monster->CAIBase::PostLoadFixup(world, 0);
            monster->PostLoadFixup(world, 1);
            monster->m_poolState = ENEMYPOOL_ACTIVE;
            monster->fRoom = &room;
            monster->GetSafeTransform()->SetPosition(x, 0.0f, 0.0f);
            // Both the current and the next transform get the facing, so the two agree from the
            // first frame.
            for (CFTransform* t : {monster->fTransform, monster->fNextTransform})
                bmDirectionToQuat(t->fOrientation, ahead, 0.0f);
            // The target equals the present facing, which leaves the monster no turn to make
            // before it runs.
            bmQuatCopy(monster->m_targetOrientation, monster->fTransform->fOrientation);
            monster->fKind = FSIMOBJKIND_BODY;
            monster->fBody = Body(BBODYTYPE_SPHERE, x, 40.0f, 0.0f, 40.0f, 0.0f, 0.0f);
            monster->m_pObstacleAvoider->AvoidSpline(outline);
            auto* attack = static_cast<CAICrumpetMonsterAttackState*>(monster->m_pAttackState);
            // The mode is set before the state is requested, so the attack state already holds the
            // charge when it is taken up.
            attack->m_mode = CRUMPETATTACK_CHARGE;
            monster->RequestState(attack);
            monsters.push_back(monster);
        }
    }
    ~BenchCrumpets()
    {
        for (CCrumpetMonster* monster : monsters) {
            // The monsters let go of the outline and the room before they are deleted, as both
            // outlive them: the outline goes further down, the room with the struct's members.
            monster->m_pObstacleAvoider->AvoidSpline(nullptr);
            monster->fRoom = nullptr;
            DeleteNode(monster);
        }
        // The parent, child and sibling links were made by hand, so they are cut by hand; each of
        // the two objects is then deleted separately, exactly once.
        outline->fFirstChild = nullptr;
        safePoint->fParent = safePoint->fNextSibling = safePoint->fPrevSibling = nullptr;
        delete safePoint;
        delete outline;
    }
    // The outline round the monsters' line, its far side 150 ahead of them, with its safe point behind them.
    void MakeOutline()
    {
        outline = new ("File", 0, BALLOC_GAME) CAvoidanceSpline;
        outline->knotCount = outline->segmentCount = kBenchCrumpetKnots;
        // The memory comes zeroed, and the loop below relies on it: only x and z are written to
        // each knot, so its height stays 0.
        outline->knots = static_cast<TFSplineKnot*>(
            bkHeapCalloc(kBenchCrumpetKnots * sizeof(TFSplineKnot), 0, "File", 0, BALLOC_GAME));
        outline->segments = static_cast<TFSplineSegment*>(
            bkHeapCalloc(kBenchCrumpetKnots * sizeof(TFSplineSegment), 0, "File", 0, BALLOC_GAME));
        // With 20 monsters this is 6000. The last monster stands at 5700 and the first at 0, so
        // the outline leaves 300 free at both ends of the row.
        const float right = float(kBenchCrumpets) * kBenchCrumpetSpacing;
        const float corners[kBenchCrumpetKnots][2] = {
            {-300.0f, -300.0f}, {right, -300.0f}, {right, 150.0f}, {-300.0f, 150.0f}, {-300.0f, -300.0f}};
        for (int k = 0; k < kBenchCrumpetKnots; k++) {
            outline->knots[k].position[0] = corners[k][0];
            outline->knots[k].position[2] = corners[k][1];
        }
        for (int k = 0; k < kBenchCrumpetKnots; k++) {
            outline->segments[k].start = &outline->knots[k];
            // The modulo joins the last knot to the first: segment 4 runs from knot 4 to knot 0.
            // Those two lie on the same corner, so that segment has no length.
            outline->segments[k].end = &outline->knots[(k + 1) % kBenchCrumpetKnots];
        }
        // The bounds are taken only now, once the knots and segments are filled in.
        outline->GetBounds();
        safePoint = new ("File", 0, BALLOC_GAME) CFWorldNodeRefPoint;
        auto* safeClass = new ("File", 0, BALLOC_GAME) CECAvoidSplineSafePoint;
        safeClass->InitEntityClass();
        safePoint->fEntityClass = safeClass;
        safePoint->InitNode();
        safePoint->GetSafeTransform()->SetPosition(0.0f, 0.0f, -100.0f);
        safePoint->fParent = outline;
        // A sibling ring of one: as the only child, the safe point is its own next and previous.
        safePoint->fNextSibling = safePoint->fPrevSibling = safePoint;
        outline->fFirstChild = safePoint;
    }

    CFWorldNodeRoom room;
    CAvoidanceSpline* outline = nullptr;
    CFWorldNodeRefPoint* safePoint = nullptr;
    std::vector<CCrumpetMonster*> monsters;
};

void BM_TwentyCrumpetMonstersChargingFrame(benchmark::State& state)
{
    BenchCrumpets bench;
    const float probe[4] = {0.0f, 0.0f, 200.0f, 1.0f};
    // The probe is at z 200 for the first monster, beyond the far side at 150, so CheckBounds has
    // to return 0. The attack state must also be the current one, or the loop would time some
    // other behaviour. An error here keeps the timed loop from running.
    if (bench.monsters[0]->m_pObstacleAvoider->CheckBounds(probe, 1) ||
        bench.monsters[0]->CurrentState() != bench.monsters[0]->m_pAttackState)
        state.SkipWithError("not charging out of the outline");
    for (auto _ : state) {
        for (CCrumpetMonster* monster : bench.monsters) {
            // Held in the run: the timer never runs out and the monster stays where it is.
            auto* attack = static_cast<CAICrumpetMonsterAttackState*>(monster->m_pAttackState);
            attack->m_chargeStep = CRUMPETCHARGE_RUN;
            attack->m_chargeTimer = 2.0f;
            monster->Update();
        }
        benchmark::ClobberMemory();
    }
    // Looks at what the last Update left behind, since the step is written before Update and not
    // after it. Any other step means the monster stopped running, for example because its rays did
    // not let it go on.
    if (static_cast<CAICrumpetMonsterAttackState*>(bench.monsters[0]->m_pAttackState)->m_chargeStep !=
        CRUMPETCHARGE_RUN)
        state.SkipWithError("the charge did not run on");
    state.SetItemsProcessed(state.iterations() * kBenchCrumpets);
}
BENCHMARK(BM_TwentyCrumpetMonstersChargingFrame);

void BM_TwentyCrumpetMonstersThreeRaysAlone(benchmark::State& state)
{
    BenchCrumpets bench;
    _TBSimulation* simulation = &bench.node->fSimulation;
    const float aheads[3] = {400.0f, 600.0f, 800.0f};
    int misses = 0;
    for (auto _ : state) {
        // Cleared in each iteration, so the check after the loop sees the misses of one pass over
        // the monsters, not a running total.
        misses = 0;
        for (CCrumpetMonster* monster : bench.monsters) {
            const float* at = monster->fTransform->fPosition;
            for (float ahead : aheads) {
                // Each ray starts 80 above the monster's position. The ground's top is at height 0
                // (centre -50, half height 50), so the rays at 400 and 600 ahead meet it after 80.
                float start[4] = {at[0], at[1] + 80.0f, at[2] + ahead, 1.0f};
                float down[4] = {0.0f, -2000.0f, 0.0f, 1.0f};
                _TBCollision hits[5];
                // A count of 0 hits adds 1. The ground ends at 700, so only the ray at 800 misses:
                // one per monster, 20 of the 60 in all.
                misses += bcSimulationCheckRayCollisions(simulation, start, down, 0x103, nullptr, nullptr, 5, 0,
                                                         0x04340000, hits, nullptr) == 0;
            }
        }
        benchmark::DoNotOptimize(misses);
    }
    if (misses != kBenchCrumpets)
        state.SkipWithError("expected one ray in three to find no ground");
    // Counts monsters and not rays, so that the rate compares with the full frame's.
    state.SetItemsProcessed(state.iterations() * kBenchCrumpets);
}
BENCHMARK(BM_TwentyCrumpetMonstersThreeRaysAlone);

}   // namespace
