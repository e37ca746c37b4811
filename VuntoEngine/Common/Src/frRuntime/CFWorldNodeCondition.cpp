// Condition nodes: their record, fix-up and evaluation.
#include "frRuntime/CFWorldNodeCondition.h"

#include "bKernel/heap/bHeap.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/frRuntime.h"

namespace {

// A time of the record: a frame count, or signed milliseconds made seconds.
TFActionTime fRecordTime(int value, bool inFrames)
{
    TFActionTime time;
    // Only one of the two units is written, so the value must later be read under the same mode:
    // 1500 is 1500 frames here, or 1.5 seconds below.
    if (inFrames)
        time.frames = uint32_t(value);
    else
        time.seconds = float(value) * 0.001f;
    return time;
}

}   // namespace

CFWorldNodeCondition::CFWorldNodeCondition() : CFWorldNode(FWORLDNODETYPE_CONDITION, FWORLDNODESUBTYPE_DEFAULT)
{
    fPollingFlags |= FNODEPOLL_CONDITION;
}

CFWorldNodeCondition::~CFWorldNodeCondition()
{
    fFreeOperator(&fExpression);
    if (fActions)
        fActions->DeleteActionList();
    bkHeapFree(fWatched);
}

void CFWorldNodeCondition::ParseNode(CFMode_World* world)
{
    CFWorldNode::ParseNode(world);
    CFWorldFileParser& parser = world->fParser;
    fEvaluationGroup = parser.fGetNextInt();
    fPriority = parser.fGetNextInt();
    fPollMode = parser.fGetNextInt();
    // The interval is in the record only for the two timed modes. Reading it for any other mode
    // would swallow the repeat mode and shift every field after it.
    if (fPollMode == FCONDITIONPOLL_FRAMES || fPollMode == FCONDITIONPOLL_SECONDS)
        fPollInterval = fRecordTime(parser.fGetNextInt(), fPollMode == FCONDITIONPOLL_FRAMES);
    fRepeatMode = parser.fGetNextInt();
    // These four fields are likewise present only for a repeating condition. The unit comes before
    // the delay because it decides how the delay is converted.
    if (fRepeatMode == FCONDITIONREPEAT_REPEAT) {
        fRepeatCount = parser.fGetNextInt();
        fRearmUnit = parser.fGetNextInt();
        fRearmDelay = fRecordTime(parser.fGetNextInt(), fRearmUnit == 1);
        fTestAgainWhenDone = parser.fGetNextInt();
    }
    fDeleteWhenDone = parser.fGetNextInt();
    // When the expression cannot be parsed, the actions and watched nodes keep their empty
    // defaults, which the destructor and Eval can work with.
    if (!fParseOperator(world, &fExpression))
        return;
    fActionCount = parser.fGetNextCount();
    if (fActionCount)
        fActions = parser.fParseActionList(fActionCount);
    const int watched = parser.fGetNextCount();
    if (!watched)
        return;
    fWatched = static_cast<TFWatchedNode*>(
        bkHeapAlloc(unsigned(size_t(watched) * sizeof(TFWatchedNode)), "File", 0, FALLOC_RUNTIME_HEAP));
    if (!fWatched) {
        parser.fFail();
        return;
    }
    // Set only once the array exists, so that no loop over the watched nodes runs on a null
    // pointer.
    fWatchedCount = watched;
    for (int i = 0; i < watched; i++) {
        fWatched[i].crc = parser.fGetNextHex8(0);
        fWatched[i].enabled = parser.fGetNextInt();
    }
}

void CFWorldNodeCondition::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNode::PostLoadFixup(world, pass);
    fPostLoadFixupOperator(&fExpression, world);
    fPostLoadFixupActionList(fActions, world);
    // Comes after the expression's own pass 1 fix-up, so it is evaluated with that work done.
    if (pass == 1)
        frEvaluateExpression(&fExpression);
}

void CFWorldNodeCondition::RegisterResourceClients(CFMode_World* world, unsigned int globalPackageCrc,
                                                   unsigned int sectorPackageCrc)
{
    CFWorldNode::RegisterResourceClients(world, globalPackageCrc, sectorPackageCrc);
    frRegisterActionList(fActions, world, globalPackageCrc, sectorPackageCrc);
    frRegisterExpression(&fExpression, world, globalPackageCrc, sectorPackageCrc);
}

void CFWorldNodeCondition::UnregisterResourceClients()
{
    CFWorldNode::UnregisterResourceClients();
    frUnregisterActionList(fActions);
    frUnregisterExpression(&fExpression);
}

void CFWorldNodeCondition::fReplicateNodeData(CFWorldNode* copy) { CFWorldNode::fReplicateNodeData(copy); }

void CFWorldNodeCondition::EnableNode(int enable)
{
    CFWorldNode::EnableNode(enable);
    // Eval skips a disabled node, so the expression was not evaluated there in the meantime; this
    // brings it up to date before testing goes on.
    if (enable)
        frEvaluateExpression(&fExpression);
}

void CFWorldNodeCondition::Reset()
{
    // The repeats left need no reset, because Eval loads them again whenever a test succeeds.
    fState = FCONDITION_TESTING;
    fWaitCounter = {0};
    frResetActionList(fActions);
}

bool CFWorldNodeCondition::fWaiting(bool inFrames, TFActionTime limit)
{
    if (inFrames) {
        // Counts before comparing, so the evaluation that starts the wait is included: a limit of
        // 3 waits twice and passes on the third call, while 0 and 1 both pass at once.
        if (++fWaitCounter.frames < limit.frames)
            return true;
        fWaitCounter.frames = 0;
        return false;
    }
    fWaitCounter.seconds += CFSystem::deltaTSeconds;
    if (fWaitCounter.seconds < limit.seconds)
        return true;
    // The overshoot is dropped. With a limit of 0.1 and frames of 0.04 the wait ends at 0.12, and
    // the next one starts from 0, not 0.02.
    fWaitCounter.seconds = 0.0f;
    return false;
}

bool CFWorldNodeCondition::fWatchedNodesAgree()
{
    CFMode_World* const world = fGetWorld();
    for (int i = 0; i < fWatchedCount; i++) {
        // Looked up now, so that a node deleted since counts as missing.
        const CFWorldNode* node = world ? world->FindNodeByCrc(fWatched[i].crc, nullptr, 1) : nullptr;
        // The flag is reduced to 0 or 1 before the comparison, so a record value other than these
        // never matches. With no watched nodes the loop is skipped and the answer is true.
        if (!node || int32_t(bool(node->fFlags & FWORLDNODE_ENABLED)) != fWatched[i].enabled)
            return false;
    }
    return true;
}

int CFWorldNodeCondition::Eval()
{
    // Returning before the state is looked at also freezes a wait under way: its counter does not
    // advance while the node is disabled.
    if (!(fFlags & FWORLDNODE_ENABLED))
        return FCONDITIONRESULT_NOTHING;
    switch (fState) {
    case FCONDITION_TESTING:
        // The wait comes first, so nothing is tested until the interval is over. A test that then
        // fails costs another full interval, because fWaiting has cleared the counter.
        if (fPollMode == FCONDITIONPOLL_FRAMES || fPollMode == FCONDITIONPOLL_SECONDS)
            if (fWaiting(fPollMode == FCONDITIONPOLL_FRAMES, fPollInterval))
                return FCONDITIONRESULT_NOTHING;
        // The expression is not evaluated at all on frames where a watched node disagrees.
        if (!fWatchedNodesAgree() || !frEvaluateExpression(&fExpression))
            return FCONDITIONRESULT_NOTHING;
        fState = FCONDITION_FIRING;
        fRepeatsLeft = fRepeatCount;
        frResetActionList(fActions);
        // The first step of the actions runs in the same evaluation as the successful test.
        return fFire();
    case FCONDITION_FIRING:
        return fFire();
    case FCONDITION_REARMING:
        if (fWaiting(fRearmUnit == 1, fRearmDelay))
            return FCONDITIONRESULT_NOTHING;
        fState = FCONDITION_FIRING;
        // The actions do not run in this evaluation; the next one enters the firing state.
        return FCONDITIONRESULT_REARMED;
    default:
        return FCONDITIONRESULT_NOTHING;
    }
}

int CFWorldNodeCondition::fFire()
{
    fCurrentActionNode = this;
    if (fActionCount != 0) {
        bool deleted;
        const int finished = fRunActionList(&fActions, &deleted);
        // An action can delete this very node, so no member may be touched after this point.
        if (deleted)
            return FCONDITIONRESULT_DELETED;
        if (!finished)
            return FCONDITIONRESULT_RUNNING;
    }
    switch (fRepeatMode) {
    case FCONDITIONREPEAT_TESTAGAIN:
        fState = FCONDITION_TESTING;
        fWaitCounter = {0};
        return FCONDITIONRESULT_TESTING;
    case FCONDITIONREPEAT_ONCE:
        return fFinish();
    case FCONDITIONREPEAT_REPEAT:
        // One firing was all that was asked for, so there is no delay to wait out.
        if (fRepeatCount == 1)
            return fFinish();
        fState = FCONDITION_REARMING;
        fWaitCounter = {0};
        // Equality marks the first firing. With a count of 3, the firings leave 2, 1 and 0, and
        // the third goes on to the end below. With a count of 0, the first leaves -1 and the later
        // ones return before the decrement, so it never ends.
        if (fRepeatsLeft == fRepeatCount) {
            fRepeatsLeft--;
            return FCONDITIONRESULT_REARMING;
        }
        if (fRepeatCount == 0 || --fRepeatsLeft != 0)
            return FCONDITIONRESULT_RUNNING;
        if (fTestAgainWhenDone) {
            fState = FCONDITION_TESTING;
            return FCONDITIONRESULT_TESTING;
        }
        return fFinish();
    default:
        return FCONDITIONRESULT_RUNNING;
    }
}

int CFWorldNodeCondition::fFinish()
{
    if (!fDeleteWhenDone) {
        EnableNode(0);
        return FCONDITIONRESULT_DISABLED;
    }
    // Unregistered and shut down as any deleted node, so that nothing it registered outlives it.
    Delete();
    // The object may be gone by now, so only a constant is returned, and fFire passes it on
    // without reading a member.
    return FCONDITIONRESULT_DELETED;
}
