// The game's condition node: the engine's, keeping its evaluation state and
// the state of its actions in checkpoints:
//
//     s16 state (low half); per action entry, in ring order: u32 flags,
//     u32 time left, s16 runs left; then s32 repeats left, u32 wait
//     counter, u32 the expression's last value
//
// Loading reads them back, then resets the condition (so it is always idle
// after a load: what survives are the entries' other flag bits, the repeats
// left and the expression's last value) and forgets the sides that its
// trigger-plane crossing conditions remembered. A record written for
// another number of entries is not read.
#pragma once
#include "Framework/Saves/CSaveableNode.h"
#include "frRuntime/CFWorldNodeCondition.h"

class CCondition : public CFWorldNodeCondition, public CSaveableNode {
public:
    // Pass 1 reports the two flags that delete nodes while they run.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    void LoadNode(char** cursor) override;
    // The state, the entries and the evaluation words; 1.
    int SaveNode(char** cursor) override;

    // Clears the remembered side of every trigger-plane crossing condition of the expression.
    void CheckForTriggerConditions();
};
