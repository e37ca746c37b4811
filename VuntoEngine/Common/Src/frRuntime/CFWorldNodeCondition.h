// Condition nodes: the rules of a world's scripts.
//
// A condition holds an expression and an action list. Its sector evaluates
// it once a frame, highest priority first, in one of two groups (1: every
// frame the sector is active; 0: only once the sector's package is in).
// While testing, the condition may look at its expression only every so
// many frames or seconds, and only while each of its watched nodes is
// enabled or disabled as required; when the expression holds, the
// condition fires: it runs its action list step by step, one step per
// evaluation, and when the list is done it tests again, finishes (disabling
// or deleting itself), or re-arms: waits a delay and fires again, a given
// number of times or without end.
#pragma once
#include <cstdint>

#include "frRuntime/CFActionListEntry.h"
#include "frRuntime/CFWorldNode.h"
#include "frRuntime/frExpression.h"

enum EFConditionState : int32_t {
    FCONDITION_TESTING = 0,
    FCONDITION_REARMING = 1,   // waiting between repeats
    FCONDITION_FIRING = 2,     // running the actions
};

enum EFConditionPollMode : int32_t {
    FCONDITIONPOLL_EVERYFRAME = 0,   // or any other value
    FCONDITIONPOLL_FRAMES = 1,
    FCONDITIONPOLL_SECONDS = 2,
};

enum EFConditionRepeatMode : int32_t {
    FCONDITIONREPEAT_TESTAGAIN = 0,
    FCONDITIONREPEAT_ONCE = 1,
    FCONDITIONREPEAT_REPEAT = 2,
};

// What one evaluation did.
enum EFConditionResult : int {
    FCONDITIONRESULT_NOTHING = 0,     // disabled, waiting, a watched node not as required, or false
    FCONDITIONRESULT_REARMING = 1,    // the first firing of a repeating condition has ended
    FCONDITIONRESULT_REARMED = 2,     // the wait between repeats is over
    FCONDITIONRESULT_RUNNING = 3,     // actions still pending, or repeats still due
    FCONDITIONRESULT_DELETED = 4,
    FCONDITIONRESULT_DISABLED = 5,
    FCONDITIONRESULT_TESTING = 6,     // back to testing
};

// A node whose enabled flag the condition requires before it tests.
struct TFWatchedNode {
    uint32_t crc;       // the node's name CRC, looked up at each test
    int32_t enabled;    // the flag it must have, 0 or 1
};

class CFWorldNodeCondition : public CFWorldNode {
public:
    // Testing, every frame, in group 0, with nothing to test or run.
    CFWorldNodeCondition();
    ~CFWorldNodeCondition() override;
    // The common record, then the condition's.
    void ParseNode(CFMode_World* world) override;
    // The expression's and the actions' fix-up on every pass; on pass 1 the
    // expression is evaluated once, so that edges start from the loaded world.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    void RegisterResourceClients(CFMode_World* world, unsigned int globalPackageCrc,
                                 unsigned int sectorPackageCrc) override;
    void UnregisterResourceClients() override;
    // A copy gets the node's data only: no expression, actions or watched nodes.
    void fReplicateNodeData(CFWorldNode* copy) override;
    // Enabling evaluates the expression once and drops the result.
    void EnableNode(int enable) override;
    // Back to testing, the actions back to their start.
    void Reset() override;

    // One evaluation step; what it did (EFConditionResult). The node may be
    // gone afterwards (result 4).
    int Eval();

    int32_t fEvaluationGroup = 0;
    int32_t fPriority = 0;
    int32_t fState = FCONDITION_TESTING;
    int32_t fPollMode = FCONDITIONPOLL_EVERYFRAME;
    TFActionTime fPollInterval = {0};
    TFActionTime fWaitCounter = {0};   // in the unit of the wait under way
    TFExpressionOperator fExpression = {};
    int32_t fActionCount = 0;
    CFActionListEntry* fActions = nullptr;
    int32_t fWatchedCount = 0;
    TFWatchedNode* fWatched = nullptr;
    int32_t fRepeatMode = FCONDITIONREPEAT_TESTAGAIN;
    int32_t fRearmUnit = 0;   // 1 frames, else seconds
    int32_t fRepeatCount = 0;   // 0: without end
    int32_t fRepeatsLeft = 0;
    TFActionTime fRearmDelay = {0};
    int32_t fTestAgainWhenDone = 0;
    int32_t fDeleteWhenDone = 0;

private:
    // Counts the wait on; true while it is not over (the counter restarts when it is).
    bool fWaiting(bool inFrames, TFActionTime limit);
    // Whether every watched node is as required; a node not found never is.
    bool fWatchedNodesAgree();
    // Runs the actions and decides what follows (the firing state).
    int fFire();
    // Disables or deletes the node, as it says.
    int fFinish();
};
