// The engine's script handlers over a world of 1,000 nodes: a list of 1,000
// actions (counters, timers, user flags, moves and shows, each on the next
// node) run whole through the action-list runner, against the same node
// operations called directly; and one condition pass of 1,000 operands
// (counter tests, user-flag tests and trigger-box tests in turn) through the
// evaluator, against the same tests made directly. Both handler runs read
// every node through the checked references of a running world.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Framework/Nodes/GameWorldNodes.h"
#include "Framework/Worlds/CBaseWorld.h"
#include "bBenchPlatform.h"
#include "bKernel/bKernel.h"
#include "bKernel/bShift.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFModeStack.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFActionListEntry.h"
#include "frRuntime/CFWorldNodeCondition.h"
#include "frRuntime/CFWorldNodeTrigger.h"
#include "frRuntime/frExpression.h"
#include "frRuntime/frRuntime.h"
#include "gBenchSourceWorld.h"

namespace {

constexpr int kNodes = 1000;
constexpr int kActionKinds = 7;
constexpr int kConditionKinds = 3;

using BenchWorld = TGameNodeWorld<CBaseWorld>;

std::string NodeName(int i) { return "N" + std::to_string(i); }

// Action i, on node i.
std::string Action(int i)
{
    const std::string node = " fNode=" + NodeName(i);
    switch (i % kActionKinds) {
    case 0: return "faSetNodeCounter" + node + " fValue=" + std::to_string(i);
    case 1: return "faIncrementNodeCounter" + node + " fAmount=3";
    case 2: return "faSetNodeTimer" + node + " fValue=1.5";
    case 3: return "faIncrementNodeTimer" + node + " fSeconds=0.25";
    case 4: return "faSetUserFlag" + node + " fFlag=3 fSet=1";
    case 5: return "faMoveNode" + node + " fOffset=0,1,0 fLocal=0";
    default: return "faShowNode" + node + " fShow=1";
    }
}

// Operand i, on node i.
std::string Operand(int i)
{
    const std::string node = " fNode=" + NodeName(i);
    switch (i % kConditionKinds) {
    case 0: return "ffTestNodeCounter" + node + " fValue=5 fComparison=2";
    case 1: return "ffTestUserFlag" + node + " fFlagNumber=3";
    default: return "ffInTriggerZone" + node + " fZone=Box";
    }
}

// The nodes spread over a few hundred units so that the box test answers
// both ways; a condition running the actions, and one whose "exactly" never
// settles early, so that every operand is evaluated.
std::string Level()
{
    std::string source = "sector World\n"
                         "  node trigger_box Box\n    min -200 -200 -200\n    max 200 200 200\n  end\n";
    for (int i = 0; i < kNodes; i++)
        source += "  node refpoint " + NodeName(i) + "\n    position " + std::to_string(i % 37 * 20 - 360) +
                  " 0 " + std::to_string(i % 23 * 20 - 220) + "\n    counter " + std::to_string(i % 11) + "\n  end\n";
    source += "  node condition Actions\n";
    for (int i = 0; i < kNodes; i++)
        source += "    action " + Action(i) + "\n";
    source += "  end\n  node condition Pass\n    operator exactly " + std::to_string(kNodes + 1) + "\n";
    for (int i = 0; i < kNodes; i++)
        source += "    when " + Operand(i) + "\n";
    return source + "  end\nend\n";
}

struct BenchHandlers {
    BenchPlatform platform;
    BenchWorld* world = nullptr;
    std::vector<uint8_t> script;
    CFWorldNodeCondition* actions = nullptr;
    CFWorldNodeCondition* pass = nullptr;
    CFWorldNodeTriggerBox* box = nullptr;
    std::vector<CFWorldNode*> nodes;

    BenchHandlers()
    {
        bkInit(nullptr, 64 << 20, 0);
        frInitRuntimeEx(FENTITYCLASS_TABLESIZE);
        feModeStack = new ("File", 0, BALLOC_ENGINE) CFModeStack;
        world = new ("File", 0, BALLOC_GAME) BenchWorld(nullptr, 0, "CFMode_World");
        BenchReadSource(world, Level(), &script);
        // The scripts of the world being polled.
        feModeStack->fCurrentMode = world;
        actions = dynamic_cast<CFWorldNodeCondition*>(world->FindNode("Actions", nullptr, 1));
        pass = dynamic_cast<CFWorldNodeCondition*>(world->FindNode("Pass", nullptr, 1));
        box = dynamic_cast<CFWorldNodeTriggerBox*>(world->FindNode("Box", nullptr, 1));
        for (int i = 0; i < kNodes; i++)
            nodes.push_back(world->FindNode(NodeName(i).c_str(), nullptr, 1));
    }
    ~BenchHandlers()
    {
        world->Free();
        delete world;
        delete feModeStack;
        feModeStack = nullptr;
        frShutdownRuntime();
        bkShutdown();
    }
    bool Ready() const { return actions && actions->fActionCount == kNodes && pass && pass->fExpression.operandCount == kNodes; }
};

void BM_EngineActionListOverNodes(benchmark::State& state)
{
    BenchHandlers bench;
    if (!bench.Ready()) {
        state.SkipWithError("the world's conditions were not read");
        return;
    }
    for (auto _ : state)
        frExecCompleteActionList(bench.actions->fActions);
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_EngineActionListOverNodes);

// The yardstick: the same operations on the same nodes, called directly.
void BM_DirectNodeOperations(benchmark::State& state)
{
    BenchHandlers bench;
    for (auto _ : state) {
        for (int i = 0; i < kNodes; i++) {
            CFWorldNode* node = bench.nodes[size_t(i)];
            switch (i % kActionKinds) {
            case 0: node->fCounter = i; break;
            case 1: node->fCounter += 3; break;
            case 2: node->fTimer = 1.5f; break;
            case 3: node->fTimer += 0.25f; break;
            case 4: node->fFlags |= bkShiftLeft(1, 3); break;
            case 5: {
                const float* at = node->GetSafeTransform()->fPosition;
                node->fNextTransform->SetPosition(at[0], at[1] + 1.0f, at[2]);
                break;
            }
            default: node->ShowNode(1); break;
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_DirectNodeOperations);

void BM_EngineConditionPass(benchmark::State& state)
{
    BenchHandlers bench;
    if (!bench.Ready()) {
        state.SkipWithError("the world's conditions were not read");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(frEvaluateExpression(&bench.pass->fExpression));
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_EngineConditionPass);

// The yardstick: the same tests on the same nodes, made directly.
void BM_DirectConditionTests(benchmark::State& state)
{
    BenchHandlers bench;
    for (auto _ : state) {
        int trues = 0;
        for (int i = 0; i < kNodes; i++) {
            CFWorldNode* node = bench.nodes[size_t(i)];
            switch (i % kConditionKinds) {
            case 0: trues += node->fCounter >= 5; break;
            case 1: trues += (node->fFlags & bkShiftLeft(1, 3)) != 0; break;
            default: trues += bench.box->ContainsPoint(node->GetSafeTransform()->fPosition); break;
            }
        }
        benchmark::DoNotOptimize(trues);
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_DirectConditionTests);

}   // namespace
