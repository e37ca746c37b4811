// The game's music, camera, rumble, bloom and unlock actions: a list of
// 1,000 actions (a sub-stream volume, a focus pushed on the next node and
// popped, a rumble, a bloom change and a level unlocked, in turn) run whole
// through the action-list runner, against the same manager calls made
// directly, under a root game mode.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Audio/CMusicManager.h"
#include "Cameras/CCameraManager.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Nodes/GameWorldNodes.h"
#include "Framework/Player/Rumble.h"
#include "Framework/ScriptHandlers/fLevelFlowActions.h"
#include "Framework/ScriptHandlers/fScreenEffects.h"
#include "Framework/Worlds/CBaseWorld.h"
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "bBenchPlatform.h"
#include "bKernel/bKernel.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFModeStack.h"
#include "frRuntime/CFActionListEntry.h"
#include "frRuntime/CFWorldNodeCondition.h"
#include "frRuntime/frRuntime.h"
#include "gBenchSourceWorld.h"

namespace {

// Writes a level as text, reads it into a world and runs the one action list it holds, or makes
// matching manager calls from a switch. Action and the switch in BM_DirectManagerCalls are two
// copies of one table: the kinds, their order and their values must be changed together or the
// comparison stops being like for like. BenchActions builds the world and its managers for both,
// and keeps the nodes by index so that the direct calls need no lookup by name.
constexpr int kActions = 1000;
// A push is followed at once by its pop, and 1,000 actions hold 167 of each (the last pair is 997
// and 998), so a full pass leaves as many focuses popped as pushed.
constexpr int kKinds = 6;

using BenchWorld = TGameNodeWorld<CBaseWorld>;

std::string NodeName(int i) { return "N" + std::to_string(i); }

// Action i: the kinds in turn, a focus on node i.
std::string Action(int i)
{
    // Action 7 is kind 1 and pushes a focus on N7; action 47 is kind 5 and unlocks bit 7, as 47 %
    // 40 = 7.
    switch (i % kKinds) {
    case 0: return "SetSubStreamVolume fStream=0x1234 fChannel=1 fVolume=1.5 fTime=2";
    case 1: return "PushCameraFocus fNode=" + NodeName(i) + " fTransitionType=1 fTransitionTime=0.5";
    case 2: return "PopCameraFocus fTransitionType=1 fTransitionTime=0.5";
    case 3: return "StartPadRumble fStrength=0.5 fDuration=0.25";
    case 4: return "AlterBloom fColour=200,200,200 fValue6=3 fValue7=2 fValue4=16 fValue5=16 fTime=1";
    default: return "UnlockLevel fLevelBit=" + std::to_string(i % 40);
    }
}

std::string Level()
{
    std::string source = "sector World\n";
    // All the nodes are written before the condition whose actions name them. They lie along x
    // from 0 to 720 in steps of 20, starting over every 37 nodes: N40 is at 60.
    for (int i = 0; i < kActions; i++)
        source += "  node refpoint " + NodeName(i) + "\n    position " + std::to_string(i % 37 * 20) + " 0 0\n  end\n";
    source += "  node condition Actions\n";
    for (int i = 0; i < kActions; i++)
        source += "    action " + Action(i) + "\n";
    return source + "  end\nend\n";
}

struct BenchActions {
    BenchPlatform platform;
    CMode_Game* game = nullptr;
    BenchWorld* world = nullptr;
    // Filled when the level is read. As a member it is destroyed after the destructor's body, so
    // it outlives the world.
    std::vector<uint8_t> script;
    CFWorldNodeCondition* actions = nullptr;
    std::vector<CFWorldNode*> nodes;

    BenchActions()
    {
        // The kernel comes first because everything below allocates from its heap; the runtime,
        // mode stack and game follow before the world is made and read.
        bkInit(nullptr, 64 << 20, 0);
        frInitRuntimeEx(FENTITYCLASS_TABLESIZE);
        feModeStack = new ("File", 0, BALLOC_ENGINE) CFModeStack;
        game = new ("File", 0, BALLOC_GAME) CMode_Game;
        InitBloomEffect();
        world = new ("File", 0, BALLOC_GAME) BenchWorld(nullptr, 0, "CFMode_World");
        BenchReadSource(world, Level(), &script);
        feModeStack->fCurrentMode = world;
        // A node that is absent or of another class gives null here, which Ready tests for.
        actions = dynamic_cast<CFWorldNodeCondition*>(world->FindNode("Actions", nullptr, 1));
        for (int i = 0; i < kActions; i++)
            nodes.push_back(world->FindNode(NodeName(i).c_str(), nullptr, 1));
    }
    ~BenchActions()
    {
        // Set-up undone in reverse: the world first, then the game and the mode stack, with the
        // runtime and the kernel shut down last, after the deletes that still need the heap.
        world->Free();
        delete world;
        delete game;
        delete feModeStack;
        feModeStack = nullptr;
        frShutdownRuntime();
        bkShutdown();
    }
    // Every action read, and each focus push naming its node.
    bool Ready() const
    {
        if (!actions || actions->fActionCount != kActions)
            return false;
        CFActionListEntry* entry = actions->fActions;
        // The cast gives null for the other kinds, so only a focus push can fail the test. Without
        // it, a push whose node was not found would be timed as if it were a normal one.
        for (int i = 0; i < kActions && entry; i++, entry = entry->fNext)
            if (auto* push = dynamic_cast<CFPushCameraFocus*>(entry); push && !push->fNode.node)
                return false;
        return true;
    }
};

void BM_GameActionListOfManagerCalls(benchmark::State& state)
{
    BenchActions bench;
    if (!bench.Ready()) {
        state.SkipWithError("the world's actions were not read");
        return;
    }
    for (auto _ : state)
        frExecCompleteActionList(bench.actions->fActions);
    state.SetItemsProcessed(state.iterations() * kActions);
}
BENCHMARK(BM_GameActionListOfManagerCalls);

// The yardstick: the same calls on the same managers, made directly.
void BM_DirectManagerCalls(benchmark::State& state)
{
    BenchActions bench;
    CMusicManager* music = bench.game->m_pMusicManager;
    CCameraManager* cameras = bench.game->m_pCameraManager;
    // Filled once outside the loop with the values Action writes for a bloom change, so only the
    // call is timed.
    CFAlterBloom bloom;
    bloom.fColour[0] = bloom.fColour[1] = bloom.fColour[2] = 200;
    bloom.fValue6 = 3;
    bloom.fValue7 = 2.0f;
    bloom.fValue4 = bloom.fValue5 = 16;
    bloom.fTime = 1.0f;
    for (auto _ : state) {
        for (int i = 0; i < kActions; i++) {
            switch (i % kKinds) {
            // The list asks for a volume of 1.5; the min makes it 1.0 for this direct call.
            case 0: music->SetStreamVolume(0x1234, std::min(1.5f, 1.0f), 1, 2.0f); break;
            case 1:
                // The action text gives the node, the type and the time of 0.5; the last two
                // arguments have no counterpart there and are supplied here.
                cameras->PushFocus(bench.nodes[size_t(i)], EPSECameraTransitionType(1), 0.5f, 0, 0.6f);
                break;
            case 2: cameras->PopFocus(EPSECameraTransitionType(1), 0.5f, 0.6f); break;
            case 3: AddRumble(0, 0.5f, 0.25f, EBRumbleStyle(0)); break;
            case 4: AlterBloom(&bloom); break;
            default: SetLevelUnlocked(uint8_t(i % 40)); break;
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kActions);
}
BENCHMARK(BM_DirectManagerCalls);

}   // namespace
