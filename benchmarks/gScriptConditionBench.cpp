// The game's trigger and range conditions: one condition pass over 1,000
// operands (a node inside a trigger box and a trigger sphere, in front of
// and behind a trigger plane, in range of another node and in range along
// an axis, 16 walkers in turn) through the engine's evaluator, against the
// same 1,000 tests made by calling ContainsPoint, TestPoint and the
// distance tests directly on the same nodes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "Framework/Nodes/GameWorldNodes.h"
#include "Framework/Worlds/CBaseWorld.h"
#include "bBenchPlatform.h"
#include "bKernel/bKernel.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeCondition.h"
#include "frRuntime/CFWorldNodeTrigger.h"
#include "frRuntime/frExpression.h"
#include "frRuntime/frRuntime.h"
#include "gBenchSourceWorld.h"

namespace {

constexpr int kOperands = 1000;
constexpr int kWalkers = 16;
constexpr int kKinds = 6;

using BenchWorld = TGameNodeWorld<CBaseWorld>;

// The name of walker i.
std::string Walker(int i) { return "W" + std::to_string(i); }

// Operand i's condition line: the kinds in turn, each on the next walker.
std::string Operand(int i)
{
    const std::string walker = Walker(i % kWalkers), other = Walker((i + 5) % kWalkers);
    switch (i % kKinds) {
    case 0:
        return "IsNodeInsideTriggerBox fTriggerBox=Box fNode=" + walker;
    case 1:
        return "IsNodeInsideTriggerSphere fTriggerSphere=Ball fNode=" + walker;
    case 2:
        return "IsNodeInFrontOfTriggerPlane fTriggerPlane=Floor fNode=" + walker;
    case 3:
        return "IsNodeBehindTriggerPlane fTriggerPlane=Floor fNode=" + walker;
    case 4:
        return "IsNodeInRangeOfNode fFirstNode=" + walker + " fSecondNode=" + other + " fRange=4";
    default:
        return "IsNodeInRangeOfNodeAlongAxis fFirstNode=" + walker + " fSecondNode=" + other +
               " fAxis=1 fRange=2";
    }
}

// The level: the three shapes, the walkers spread over a few hundred units
// so that every test answers both ways, and one condition whose "exactly"
// never settles early, so that every operand is evaluated.
std::string Level()
{
    std::string source = "sector World\n"
                         "  node trigger_box Box\n    min -200 -200 -200\n    max 200 200 200\n  end\n"
                         "  node trigger_sphere Ball\n    position 300 0 0\n    radius 250\n  end\n"
                         "  node trigger_plane Floor\n    position 0 100 0\n    width 800\n    height 800\n"
                         "    axis 0\n  end\n";
    for (int i = 0; i < kWalkers; i++)
        source += "  node refpoint " + Walker(i) + "\n    position " + std::to_string(i * 50 - 300) + " " +
                  std::to_string((i * 37) % 400 - 150) + " " + std::to_string((i * 71) % 500 - 250) + "\n  end\n";
    source += "  node condition Pass\n    operator exactly " + std::to_string(kOperands + 1) + "\n";
    for (int i = 0; i < kOperands; i++)
        source += "    when " + Operand(i) + "\n";
    return source + "  end\nend\n";
}

struct BenchConditions {
    BenchPlatform platform;
    BenchWorld* world = nullptr;
    std::vector<uint8_t> script;
    CFWorldNodeCondition* pass = nullptr;
    CFWorldNodeTriggerBox* box = nullptr;
    CFWorldNodeTriggerSphere* ball = nullptr;
    CFWorldNodeTriggerPlane* floor = nullptr;
    std::vector<CFWorldNode*> walkers;

    BenchConditions()
    {
        bkInit(nullptr, 32 << 20, 0);
        frInitRuntimeEx(FENTITYCLASS_TABLESIZE);
        world = new ("File", 0, BALLOC_GAME) BenchWorld(nullptr, 0, "CFMode_World");
        BenchReadSource(world, Level(), &script);
        pass = dynamic_cast<CFWorldNodeCondition*>(world->FindNode("Pass", nullptr, 1));
        box = dynamic_cast<CFWorldNodeTriggerBox*>(world->FindNode("Box", nullptr, 1));
        ball = dynamic_cast<CFWorldNodeTriggerSphere*>(world->FindNode("Ball", nullptr, 1));
        floor = dynamic_cast<CFWorldNodeTriggerPlane*>(world->FindNode("Floor", nullptr, 1));
        for (int i = 0; i < kWalkers; i++)
            walkers.push_back(world->FindNode(Walker(i).c_str(), nullptr, 1));
    }
    ~BenchConditions()
    {
        world->Free();
        delete world;
        frShutdownRuntime();
        bkShutdown();
    }
};

void BM_ConditionPassOverTriggerAndRangeOperands(benchmark::State& state)
{
    BenchConditions bench;
    if (!bench.pass || bench.pass->fExpression.operandCount != kOperands) {
        state.SkipWithError("the level's condition was not read");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(frEvaluateExpression(&bench.pass->fExpression));
    state.SetItemsProcessed(state.iterations() * kOperands);
}
BENCHMARK(BM_ConditionPassOverTriggerAndRangeOperands);

// The yardstick: the same tests on the same nodes, called directly.
void BM_DirectTriggerAndRangeTests(benchmark::State& state)
{
    BenchConditions bench;
    for (auto _ : state) {
        int trues = 0;
        for (int i = 0; i < kOperands; i++) {
            float* a = bench.walkers[size_t(i % kWalkers)]->GetSafeTransform()->fPosition;
            const float* b = bench.walkers[size_t((i + 5) % kWalkers)]->GetSafeTransform()->fPosition;
            switch (i % kKinds) {
            case 0:
                trues += bench.box->ContainsPoint(a) != 0;
                break;
            case 1:
                trues += bench.ball->ContainsPoint(a) != 0;
                break;
            case 2:
                trues += bench.floor->TestPoint(a, nullptr) > 0.0f;
                break;
            case 3:
                trues += bench.floor->TestPoint(a, nullptr) < 0.0f;
                break;
            case 4:
                trues += bmVectorSquaredDistance(a, b) <= 400.0f * 400.0f;
                break;
            default:
                trues += std::fabs(a[1] - b[1]) <= 200.0f;
                break;
            }
        }
        benchmark::DoNotOptimize(trues);
    }
    state.SetItemsProcessed(state.iterations() * kOperands);
}
BENCHMARK(BM_DirectTriggerAndRangeTests);

}   // namespace
