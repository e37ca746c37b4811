// The spline camera and the hint boxes. The spline camera's frame with ten
// target splines near its focus, in ten of twenty rooms (the other ten far
// off, passed over by their managers' bounds), against the closest-point
// queries on those ten splines alone; the hint boxes' check of 64 boxes,
// none holding the point, against a plain loop of the same 64 containment
// tests. Each counts frames.
#include <benchmark/benchmark.h>

#include <vector>

#include "Cameras/CCameraManager.h"
#include "Cameras/CCameraSplineManager.h"
#include "Cameras/CSplineCamera.h"
#include "Cameras/FP_CCameraManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Nodes/CRoom.h"
#include "Framework/Nodes/CTriggerBoxes.h"
#include "GameSchema/fEntityClasses.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldSector.h"
#include "gBenchLevel.h"

namespace {

// Holds two separate comparisons, one for the spline camera and one for the hint boxes.
// BenchSplineCamera parses a small world script to get a sector, hangs twenty rooms in it, each
// with its own spline manager and a linked target and position spline, and then activates a camera
// on a moving focus. BenchHintBoxes registers its boxes with a camera manager. In each pair the
// reference builds the same fixture and calls only the inner geometric query.
constexpr int kRooms = 20;
constexpr int kNear = 10;
constexpr int kBoxes = 64;

// A straight spline of two segments along x at (y, z), fixed up.
template <class Spline>
Spline* Straight(float y, float z, float x)
{
    auto* spline = new ("File", 0, BALLOC_GAME) Spline;
    spline->knots = static_cast<TFSplineKnot*>(bkHeapCalloc(3 * sizeof(TFSplineKnot), 0, "File", 0, BALLOC_GAME));
    spline->knotCount = 3;
    spline->segments =
        static_cast<TFSplineSegment*>(bkHeapCalloc(2 * sizeof(TFSplineSegment), 0, "File", 0, BALLOC_GAME));
    spline->segmentCount = 2;
    for (int i = 0; i < 3; i++) {
        // The three knots stand at x - 1000, x and x + 1000, so the spline is centred on the x
        // passed in.
        spline->knots[i].position[0] = x + float(i - 1) * 1000.0f;
        spline->knots[i].position[1] = y;
        spline->knots[i].position[2] = z;
    }
    for (int i = 0; i < 2; i++) {
        TFSplineSegment& s = spline->segments[i];
        s.kind = FSPLINESEGMENT_LINEAR;
        s.start = &spline->knots[i];
        s.end = &spline->knots[i + 1];
        // For this straight segment controlA is the step from start knot to end knot, (1000, 0,
        // 0), with y and z left at zero by the calloc. It and segmentLength must change along with
        // the knot spacing.
        s.controlA[0] = 1000.0f;
        s.segmentLength = 1000.0f;
        s.speed = 1.0f;
    }
    spline->PostLoadFixup(nullptr, 0);
    return spline;
}

struct BenchSplineCamera : BenchLevel {
    CGameMode_World* level = nullptr;
    // The encoded script is kept as a member, so its bytes stay alive as long as the level parsed
    // from them.
    std::vector<uint8_t> levelScript;
    std::vector<CCameraSpline*> splines;
    std::vector<CCameraTargetSpline*> nearSplines;
    CSplineCamera* camera = nullptr;
    CFWorldNode focus{FWORLDNODETYPE_REFPOINT, FWORLDNODESUBTYPE_DEFAULT};
    float step = 0.0f;

    BenchSplineCamera()
    {
        level = new ("File", 0, BALLOC_GAME) CGameMode_World(nullptr, FWORLDFLAG_AUXILIARY, "SplineBench");
        WsWorld written;
        written.sectors.resize(1);
        written.sectors[0].name = "World";
        WsTokens tokens;
        wsWorldScript(&tokens, written);
        std::string error;
        wsEncode(tokens, WsForm::Binary, &levelScript, &error);
        level->ParseFETData(reinterpret_cast<const char*>(levelScript.data()), levelScript.size());
        level->PostScriptParse();
        // The script's single sector, to which every room below is attached.
        CFWorldSector* rooms = level->fSectors[0];
        for (int r = 0; r < kRooms; r++) {
            auto* room = new ("File", 0, BALLOC_GAME) CRoom;
            rooms->AttachSiblingNode(room, nullptr);
            room->m_pCameraSplineManager = new ("File", 0, BALLOC_GAME) CCameraSplineManager(rooms);
            const bool near = r < kNear;
            // Near rooms are centred on x = 0. The others begin at 50,000 for room 10 and end at
            // 77,000 for room 19, far beyond the focus, which keeps within 800 of the origin.
            const float x = near ? 0.0f : 20000.0f + 3000.0f * float(r);
            // Splines of one kind lie 250 apart in z, and each eye spline runs 300 above its
            // target and 500 further on: room 3 has its target at z = 850 and its eye at z = 1350.
            auto* target = Straight<CCameraTargetSpline>(0.0f, 250.0f * float(r % kNear) + 100.0f, x);
            auto* eye = Straight<CCameraPositionSpline>(300.0f, 250.0f * float(r % kNear) + 600.0f, x);
            for (int k = 0; k < 3; k++) {
                // Each knot of the position spline gets an entity class of its own; the target's
                // knots have none.
                auto* knot = new ("File", 0, BALLOC_GAME) CECCameraPositionSplineKnot;
                knot->InitEntityClass();
                eye->knots[k].entityClass = knot;
            }
            // The pair is linked in both directions before either spline is handed to the room's
            // manager.
            target->m_pPartner = eye;
            eye->m_pPartner = target;
            room->m_pCameraSplineManager->AddTargetSpline(target);
            room->m_pCameraSplineManager->AddPositionSpline(eye);
            splines.push_back(target);
            splines.push_back(eye);
            if (near)
                nearSplines.push_back(target);
        }
        // The current world and the focus are in place before the camera is created and activated.
        game->m_pCurrentWorld = level;
        focus.InitNode();
        game->m_pCameraManager->PushFocus(&focus, CAMERATRANSITION_CUT, 0.0f, 1, 0.6f);
        camera = new ("File", 0, BALLOC_GAME) CSplineCamera("Bench", nullptr);
        camera->Activate();
    }
    ~BenchSplineCamera()
    {
        // The camera goes first, then the splines it was following, and the level with its rooms
        // last, once the game no longer names it as the current world.
        camera->Release();
        for (CCameraSpline* spline : splines)
            delete spline;
        game->m_pCurrentWorld = nullptr;
        delete level;
    }
    // The focus walks to and fro along x; the camera follows.
    void Frame()
    {
        // A hundredth of a radian a frame makes one swing to and fro take about 628 frames, moving
        // the focus by at most 8 units at a time. Its range of -800 to 800 stays within the near
        // splines' ends at -1000 and 1000.
        step += 0.01f;
        focus.GetSafeTransform()->SetPosition(std::sin(step) * 800.0f, 0.0f, 0.0f);
        camera->Update(1.0f);
    }
};

void BM_SplineCameraUpdate(benchmark::State& state)
{
    BenchSplineCamera bench;
    for (auto _ : state)
        bench.Frame();
    state.counters["near"] = bench.camera->m_nearCount;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SplineCameraUpdate)->Unit(benchmark::kMicrosecond);

void BM_ClosestPointsOfTheNearSplines(benchmark::State& state)
{
    BenchSplineCamera bench;
    for (auto _ : state) {
        bench.step += 0.01f;
        // Follows the same path along x as the focus, but in a local array: neither the focus node
        // nor the camera is touched, so only the ten queries are timed.
        float at[4] = {std::sin(bench.step) * 800.0f, 100.0f, 0.0f, 1.0f}, point[4];
        for (CCameraTargetSpline* spline : bench.nearSplines)
            benchmark::DoNotOptimize(spline->GetClosestPoint3D(point, at, -1, GETPOINT_RESOLUTION_HIGH));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ClosestPointsOfTheNearSplines)->Unit(benchmark::kMicrosecond);

// 64 enabled boxes of 200 in a visible sector, in a row along x; the point lies beyond them all.
struct BenchHintBoxes : BenchLevel {
    // As a member the manager is still alive while the destructor's body deletes the boxes
    // registered with it.
    FP_CCameraManager context;
    std::vector<CHintCameraBox*> boxes;
    const float point[4] = {-5000.0f, 0.0f, 0.0f, 1.0f};

    BenchHintBoxes()
    {
        sector->SetVisible(1);
        for (int i = 0; i < kBoxes; i++) {
            auto* box = new ("File", 0, BALLOC_GAME) CHintCameraBox;
            box->InitNode();
            // Box centres are 300 apart and each box reaches 100 either way, which leaves gaps of
            // 100 between them. The first begins at x = -100, so the point at x = -5000 is 4,900
            // short of it.
            box->GetSafeTransform()->SetPosition(float(i) * 300.0f, 0.0f, 0.0f);
            for (int axis = 0; axis < 3; axis++)
                box->boxMin[axis] = -100.0f, box->boxMax[axis] = 100.0f;
            auto* settings = new ("File", 0, BALLOC_GAME) CECHintCameraBox;
            settings->InitEntityClass();
            box->fEntityClass = settings;
            box->fSector = sector;
            box->fFlags |= FWORLDNODE_ENABLED;
            // The box's own m_pHintEntry field is passed by address along with the box, so every
            // box has a separate entry pointer.
            context.AddHintBox(box, &box->m_pHintEntry);
            boxes.push_back(box);
        }
    }
    ~BenchHintBoxes()
    {
        for (CHintCameraBox* box : boxes)
            delete box;
    }
};

void BM_CheckHintBoxes(benchmark::State& state)
{
    BenchHintBoxes bench;
    for (auto _ : state)
        bench.context.CheckHintBoxes(bench.point);
    // One item is a whole pass over the 64 boxes, here and in the plain loop, so the two rates
    // compare directly.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CheckHintBoxes)->Unit(benchmark::kMicrosecond);

void BM_PlainContainmentLoop(benchmark::State& state)
{
    BenchHintBoxes bench;
    for (auto _ : state) {
        int inside = 0;
        // The tests are summed and the sum is handed to DoNotOptimize, so that they cannot be
        // dropped; with the point outside every box it stays 0.
        for (CHintCameraBox* box : bench.boxes)
            inside += box->ContainsPointRecursive(bench.point, true);
        benchmark::DoNotOptimize(inside);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainContainmentLoop)->Unit(benchmark::kMicrosecond);

}   // namespace
