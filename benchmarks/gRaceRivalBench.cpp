// The race's rival: its roll update (closest point of its own path, the
// rubber band, the aim one second ahead, its facing) with its lead over the
// racer measured along the track, against the track's closest-point search
// alone for the same rival and racer positions. Both run over the same 64
// positions round a square closed track of 16,000.
#include <benchmark/benchmark.h>

#include <cmath>

#include "Framework/States/CStateManager.h"
#include "MiniGames/CPropRaceFiend.h"
#include "MiniGames/CPropRaceGulpo.h"
#include "MiniGames/CRaceManager.h"
#include "Props/CWorldNodeSpline.h"
#include "bBenchPlatform.h"
#include "bKernel/bKernel.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"

namespace {

// Measures a rival's frame on a track of four straight segments, and the spline searches by
// themselves. BenchRace builds the track, the manager, the racer and the rival once, and works out
// both tables of positions in advance. The roll benchmark moves the two nodes to entry i,
// refreshes the rival's lead, then updates the roll state, in that order; the other passes the
// same entries straight to the track. Both wrap i at 64, so they go through the same laps.
constexpr int kPositions = 64;
constexpr float kSide = 4000.0f;

// A point on the square's edge at the fraction (0 to 1) of its lap, pushed out by the offset.
void OnSquare(float fraction, float offset, float* out)
{
    // The distance along the lap picks the side, and what is left over is the way along it.
    // Fraction 0.3 gives along = 4,800, so side 1 and s = 800, which is x = 4,000, z = 800. Both
    // callers keep the fraction below 1, so side and s agree.
    const float along = fraction * 4.0f * kSide;
    const int side = int(along / kSide) % 4;
    const float s = along - float(side) * kSide;
    const float corners[5][2] = {{0, 0}, {kSide, 0}, {kSide, kSide}, {0, kSide}, {0, 0}};
    out[0] = corners[side][0] + (corners[side + 1][0] - corners[side][0]) * s / kSide;
    out[2] = corners[side][1] + (corners[side + 1][1] - corners[side][1]) * s / kSide;
    // The offset moves both axes, x up and z down: 100 turns (4,000, 800) into (4,100, 700).
    out[0] += offset, out[2] -= offset;
    out[1] = 0.0f, out[3] = 1.0f;
}

void Place(CFWorldNode* node, const float* at)
{
    auto* transform = new ("File", 0, BALLOC_GAME) CFTransform(at, FTRANSFORM_ORIENTED);
    node->SetTransform(transform);
    // Gives up this function's own reference; from here on the transform is reached through the
    // node, as Move does.
    transform->Release();
}

struct BenchRace {
    BenchPlatform platform;
    CWorldNodeSpline* track = nullptr;
    CRaceManager* manager = nullptr;
    CPropRaceGulpo* racer = nullptr;
    CPropRaceFiend* rival = nullptr;
    CRaceFiendStateRoll* roll = nullptr;
    float rivalAt[kPositions][4];
    float racerAt[kPositions][4];

    BenchRace()
    {
        bkInit(nullptr, 8 << 20, 0);
        CFSystem::deltaTSeconds = 1.0f / 60.0f;
        CFSystem::deltaT60ths = 1.0f;
        track = new ("File", 0, BALLOC_GAME) CWorldNodeSpline;
        track->knots = static_cast<TFSplineKnot*>(bkHeapCalloc(4 * sizeof(TFSplineKnot), 0, "File", 0, BALLOC_GAME));
        track->segments =
            static_cast<TFSplineSegment*>(bkHeapCalloc(4 * sizeof(TFSplineSegment), 0, "File", 0, BALLOC_GAME));
        track->knotCount = track->segmentCount = 4;
        const float corners[4][2] = {{0, 0}, {kSide, 0}, {kSide, kSide}, {0, kSide}};
        for (int i = 0; i < 4; i++) {
            track->knots[i].position[0] = corners[i][0];
            track->knots[i].position[2] = corners[i][1];
        }
        // A second loop, because each segment reads the positions of both its knots, and the last
        // one ends at knot 0. controlA is the vector from start to end: segment 3 runs from (0,
        // 4,000) to (0, 0), giving -4,000 in z. The knots' heights stay 0 from the zeroed
        // allocation.
        for (int i = 0; i < 4; i++) {
            TFSplineSegment& s = track->segments[i];
            s.kind = FSPLINESEGMENT_LINEAR;
            s.start = &track->knots[i];
            s.end = &track->knots[(i + 1) % 4];
            for (int k = 0; k < 3; k++)
                s.controlA[k] = s.end->position[k] - s.start->position[k];
            s.segmentLength = kSide;
            s.speed = 1.0f;
        }
        track->m_closed = 1;
        manager = new ("File", 0, BALLOC_GAME) CRaceManager;
        manager->m_pTrack = track;
        // The length is taken only once the knots, segments and closed flag are all set.
        manager->m_trackLength = track->GetLength(nullptr);
        manager->m_state = RACESTATE_ACTIVE;
        for (int i = 0; i < kPositions; i++) {
            const float f = float(i) / float(kPositions);
            OnSquare(f, 150.0f * std::sin(float(i)), rivalAt[i]);
            // The racer trails by a tenth of a lap, about 1,600 along the track: at i = 32 the
            // rival is at 0.5 and the racer at 0.4. fmod brings sums of 1 or more back onto the
            // lap. The sine and cosine scatter the two off the line by different amounts.
            OnSquare(std::fmod(f + 0.9f, 1.0f), -100.0f * std::cos(float(i)), racerAt[i]);
        }
        racer = new ("File", 0, BALLOC_GAME) CPropRaceGulpo;
        rival = new ("File", 0, BALLOC_GAME) CPropRaceFiend;
        Place(racer, racerAt[0]);
        Place(rival, rivalAt[0]);
        manager->m_pRacers[0] = racer;
        rival->m_pManager = manager;
        rival->m_pSpline = track;
        roll = new ("File", 0, BALLOC_GAME) CRaceFiendStateRoll;
        // Entered last, when the rival has its manager, path and transform.
        roll->EnterState(rival, nullptr);
    }
    ~BenchRace()
    {
        // Objects go before the ones they point to, so the track, held by both the rival and the
        // manager, is last.
        delete roll;
        delete rival;
        delete racer;
        delete manager;
        delete track;
    }
    // Changes the transform that Place made, so the timed loop allocates nothing for a move.
    void Move(CFWorldNode* node, const float* at) { node->fTransform->SetPosition(at[0], at[1], at[2]); }
};

void BM_RaceRivalRollUpdate(benchmark::State& state)
{
    BenchRace bench;
    int i = 0;
    for (auto _ : state) {
        bench.Move(bench.rival, bench.rivalAt[i]);
        bench.Move(bench.racer, bench.racerAt[i]);
        bench.rival->CalculateDistanceAheadOfPlayer();
        // Set from the lead just calculated and before the update. Half the track is 8,000, so a
        // lead near 1,600 counts as close.
        bench.rival->m_close = bench.rival->m_distanceAhead < bench.manager->m_trackLength * 0.5f;
        bench.roll->Update(bench.rival);
        benchmark::DoNotOptimize(bench.roll->m_speed);
        i = (i + 1) % kPositions;
    }
}
BENCHMARK(BM_RaceRivalRollUpdate);

// The closest-point searches alone: the rival's own path, then the track for the rival and for the racer.
void BM_RaceClosestPointsAlone(benchmark::State& state)
{
    BenchRace bench;
    int i = 0;
    float out[4];
    for (auto _ : state) {
        float t = bench.track->GetClosestPoint(out, bench.rivalAt[i], -1.0f, GETPOINT_RESOLUTION_MEDIUM);
        // The same search as the line above on purpose: the rival's own path and the track are one
        // spline here, but stand for two searches. Adding to t keeps all three results in use.
        t += bench.track->GetClosestPoint(out, bench.rivalAt[i], -1.0f, GETPOINT_RESOLUTION_MEDIUM);
        t += bench.track->GetClosestPoint(out, bench.racerAt[i], -1.0f, GETPOINT_RESOLUTION_MEDIUM);
        benchmark::DoNotOptimize(t);
        i = (i + 1) % kPositions;
    }
}
BENCHMARK(BM_RaceClosestPointsAlone);

}   // namespace
