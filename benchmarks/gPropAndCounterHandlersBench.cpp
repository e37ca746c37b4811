// The game's prop, pick-up, hero and counter handlers over a world of
// doors, switches, spikes, counters and effects: one condition pass of
// 1,000 operands (a door's state, a switch, spikes, a collected count and a
// hero query in turn, each prop the next of its kind) through the engine's
// evaluator, against reading the same fields in a plain loop; and a list of
// 1,000 actions (counting up, opening doors and starting effects in turn)
// run whole through the action-list runner, against the same calls made
// directly. No game runs here, so the count and hero queries answer false
// on both sides.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Characters/CPropGulpo.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Nodes/GameWorldNodes.h"
#include "Framework/Nodes/LevelLogicNodes.h"
#include "Framework/Worlds/CBaseWorld.h"
#include "Props/CCollectiblesManager.h"
#include "Props/CPropAnimatingSpikes.h"
#include "Props/CPropDoors.h"
#include "Props/CPropSwitch.h"
#include "bBenchPlatform.h"
#include "bKernel/bKernel.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFModeStack.h"
#include "frRuntime/CFActionListEntry.h"
#include "frRuntime/CFWorldNodeCondition.h"
#include "frRuntime/CFWorldNodeEffect.h"
#include "frRuntime/frExpression.h"
#include "frRuntime/frRegistries.h"
#include "frRuntime/frRuntime.h"
#include "gBenchSourceWorld.h"

namespace {

constexpr int kEntries = 1000;
// Shares no factor with the 5 condition kinds or the 3 action kinds, so every kind reaches all 16
// of its nodes: the door operands go D0, D5, D10, D15, D4 and so on.
constexpr int kEach = 16;   // nodes of each kind
constexpr int kConditionKinds = 5;
constexpr int kActionKinds = 3;

using BenchWorld = TGameNodeWorld<CBaseWorld>;

// Gives each node type a plain function of its own that the factory registry can hold, allocating
// from the game heap and returning the base pointer.
template <class Node>
CFWorldNode* Make()
{
    return new ("File", 0, BALLOC_GAME) Node;
}

// Wraps the entry number onto the nodes that exist: entry 21 with kind "D" names D5.
std::string Name(const char* kind, int i) { return kind + std::to_string(i % kEach); }

// Text of condition operand i. BM_DirectPropCountAndHeroReads repeats this choice by hand,
// including the door state i % 7, the type 10 and the count 2, so a change here has to be made
// there too. Entry 10, for example, asks whether D10 is in state 3.
std::string Operand(int i)
{
    switch (i % kConditionKinds) {
    case 0: return "IsDoorInState fDoors=" + Name("D", i) + " fDoorState=" + std::to_string(i % 7);
    case 1: return "IsSwitchOn fSwitch=" + Name("S", i);
    case 2: return "AreSpikesExtended fSpikes=" + Name("K", i);
    case 3: return "AreCollectiblesCollected fCollectibleType=10 fNumberRequired=2";
    default: return "IsGulpoRevRolling";
    }
}

// Text of action i, mirrored by the switch in BM_DirectCounterDoorAndEffectCalls. Of 1,000 actions
// 334 count up, 333 open doors and 333 start effects; entry 4, for example, opens D4.
std::string Action(int i)
{
    switch (i % kActionKinds) {
    case 0: return "IncrementCounter fCounter=" + Name("C", i);
    case 1: return "OpenDoors fDoors=" + Name("D", i);
    default: return "StartEffect fEffect=" + Name("E", i);
    }
}

// Builds the world's source text: the props under one simulation node, the counters and effects
// directly in the sector, then the two condition nodes. The node names must agree with what Name()
// yields, and the factory names with those registered in BenchHandlers.
std::string Level()
{
    // The props are simulation objects, without classes or bodies.
    std::string source = "sector World\n  node simulation Props\n";
    for (int i = 0; i < kEach; i++) {
        const std::string n = std::to_string(i);
        source += "    node simulation_object D" + n + " factory CPropDoors\n    end\n";
        source += "    node simulation_object S" + n + " factory CPropSwitch\n    end\n";
        source += "    node simulation_object K" + n + " factory CPropAnimatingSpikes\n    end\n";
    }
    source += "  end\n";
    for (int i = 0; i < kEach; i++) {
        const std::string n = std::to_string(i);
        source += "  node refpoint C" + n + " factory CCounter\n  end\n";
        source += "  node effect E" + n + "\n    notimeout\n  end\n";
    }
    source += "  node condition Actions\n";
    for (int i = 0; i < kEntries; i++)
        source += "    action " + Action(i) + "\n";
    // One more than the number of operands, so the condition cannot be met, however many of them
    // are true.
    source += "  end\n  node condition Pass\n    operator exactly " + std::to_string(kEntries + 1) + "\n";
    for (int i = 0; i < kEntries; i++)
        source += "    when " + Operand(i) + "\n";
    return source + "  end\nend\n";
}

// Brings up the runtime, reads the generated world and keeps typed pointers to its nodes. Lookups
// happen once here, so the direct loops index the vectors without searching by name. Callers must
// check Ready() before using any pointer.
struct BenchHandlers {
    BenchPlatform platform;
    BenchWorld* world = nullptr;
    // A member rather than a local of the constructor, so the buffer lasts until after the
    // destructor body has deleted the world.
    std::vector<uint8_t> script;
    CFWorldNodeCondition* actions = nullptr;
    CFWorldNodeCondition* pass = nullptr;
    std::vector<CPropDoors*> doors;
    std::vector<CPropSwitch*> switches;
    std::vector<CPropAnimatingSpikes*> spikes;
    std::vector<CCounter*> counters;
    std::vector<CFWorldNodeEffect*> effects;

    BenchHandlers()
    {
        // The order matters: the kernel starts before the first heap allocation, the runtime
        // before factories are registered, and the factories before the source that names them is
        // read.
        bkInit(nullptr, 64 << 20, 0);
        frInitRuntimeEx(FENTITYCLASS_TABLESIZE);
        frRegisterNodeFactory("CPropDoors", Make<CPropDoors>);
        frRegisterNodeFactory("CPropSwitch", Make<CPropSwitch>);
        frRegisterNodeFactory("CPropAnimatingSpikes", Make<CPropAnimatingSpikes>);
        frRegisterNodeFactory("CCounter", Make<CCounter>);
        feModeStack = new ("File", 0, BALLOC_ENGINE) CFModeStack;
        world = new ("File", 0, BALLOC_GAME) BenchWorld(nullptr, 0, "CFMode_World");
        BenchReadSource(world, Level(), &script);
        feModeStack->fCurrentMode = world;
        actions = dynamic_cast<CFWorldNodeCondition*>(world->FindNode("Actions", nullptr, 1));
        pass = dynamic_cast<CFWorldNodeCondition*>(world->FindNode("Pass", nullptr, 1));
        for (int i = 0; i < kEach; i++) {
            doors.push_back(Find<CPropDoors>("D", i));
            switches.push_back(Find<CPropSwitch>("S", i));
            spikes.push_back(Find<CPropAnimatingSpikes>("K", i));
            counters.push_back(Find<CCounter>("C", i));
            effects.push_back(Find<CFWorldNodeEffect>("E", i));
        }
    }
    ~BenchHandlers()
    {
        world->Free();
        delete world;
        delete feModeStack;
        feModeStack = nullptr;
        frShutdownRuntime();
        // Last, since everything deleted above came from the kernel's heaps.
        bkShutdown();
    }
    // Gives null both when no node has the name and when the node is of another type. The
    // constructor stores such nulls too, keeping each vector at 16 entries for Ready() to test.
    template <class Node>
    Node* Find(const char* kind, int i) const
    {
        return dynamic_cast<Node*>(world->FindNode(Name(kind, i).c_str(), nullptr, 1));
    }
    // Guards against timing a partly read world: a dropped action or operand changes a count, and
    // a missing node leaves a null. Either makes the benchmark report an error instead of a
    // misleadingly short time.
    bool Ready() const
    {
        if (!actions || actions->fActionCount != kEntries || !pass || pass->fExpression.operandCount != kEntries)
            return false;
        for (int i = 0; i < kEach; i++)
            if (!doors[size_t(i)] || !switches[size_t(i)] || !spikes[size_t(i)] || !counters[size_t(i)] ||
                !effects[size_t(i)])
                return false;
        return true;
    }
};

void BM_ConditionPassOverPropCountAndHeroOperands(benchmark::State& state)
{
    BenchHandlers bench;
    if (!bench.Ready()) {
        state.SkipWithError("the world's nodes or conditions were not read");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(frEvaluateExpression(&bench.pass->fExpression));
    // Counted per operand, as in the direct loop, so the two rates compare directly.
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_ConditionPassOverPropCountAndHeroOperands);

// The yardstick: the same fields read in a plain loop.
void BM_DirectPropCountAndHeroReads(benchmark::State& state)
{
    BenchHandlers bench;
    if (!bench.Ready()) {
        state.SkipWithError("the world's nodes were not read");
        return;
    }
    for (auto _ : state) {
        int trues = 0;
        for (int i = 0; i < kEntries; i++) {
            const size_t k = size_t(i % kEach);
            switch (i % kConditionKinds) {
            case 0: trues += bench.doors[k]->m_doorState == i % 7; break;
            case 1: trues += bench.switches[k]->m_state == SWITCH_PRESSED; break;
            case 2: trues += bench.spikes[k]->m_state == SPIKES_EXTENDED; break;
            case 3: {
                // Fetched again for each such operand rather than once a pass, so the lookup is
                // part of the measured cost. With no game the manager is null and the operand adds
                // nothing.
                const CMode_Game* game = CMode_Game::Get();
                const CCollectiblesManager* manager = game ? game->m_pCollectiblesManager : nullptr;
                trues += manager && manager->m_collected[10] >= 2;
                break;
            }
            default: {
                const CCharacterManager* cast = CCharacterManager::m_pCharacterManager;
                // The cast gives null if the main character is absent or of another type, and the
                // test below then skips the call.
                auto* hero = cast ? dynamic_cast<CPropGulpo*>(cast->m_pMainCharacter) : nullptr;
                trues += hero && hero->IsRevRolling();
                break;
            }
            }
        }
        benchmark::DoNotOptimize(trues);
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_DirectPropCountAndHeroReads);

void BM_ActionListOverCountersDoorsAndEffects(benchmark::State& state)
{
    BenchHandlers bench;
    if (!bench.Ready()) {
        state.SkipWithError("the world's nodes or conditions were not read");
        return;
    }
    // Nothing is reset between iterations: counters go on rising, and doors and effects that were
    // already told to open or start are told again. The direct loop behaves the same way.
    for (auto _ : state)
        frExecCompleteActionList(bench.actions->fActions);
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_ActionListOverCountersDoorsAndEffects);

// The yardstick: the same calls on the same nodes, made directly.
void BM_DirectCounterDoorAndEffectCalls(benchmark::State& state)
{
    BenchHandlers bench;
    if (!bench.Ready()) {
        state.SkipWithError("the world's nodes were not read");
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < kEntries; i++) {
            const size_t k = size_t(i % kEach);
            switch (i % kActionKinds) {
            case 0: bench.counters[k]->m_value++; break;
            // The result is handed to the benchmark library so that the optimiser cannot discard
            // it as unused.
            case 1: benchmark::DoNotOptimize(bench.doors[k]->OpenDoors()); break;
            default: bench.effects[k]->SwitchOn(); break;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_DirectCounterDoorAndEffectCalls);

}   // namespace
