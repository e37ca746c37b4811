// The mode stack's queue and the immediate operations it runs.
#include "feCore/CFModeStack.h"

#include <cstring>

#include "bKernel/bDebug.h"
#include "bKernel/bString.h"
#include "bMaths/bDataArray.h"
#include "feCore/fAlloc.h"

// Holds the modes in an array from bottom to top and changes it through a queue. The public calls
// record an action, and fRunActionQueue later carries the actions out in order, calling the modes'
// hooks as it goes, then recomputes focus, visibility and poll order. A push passes the caller's
// reference to the stack, which releases it when the mode is removed. A mode that defers pops
// halts the queue, and the remaining actions are kept for the next run.
CFModeStack* feModeStack;
// Raised by ForceUpdateFlags, which modes call when their poll or opaque flags change.
int flagsNeedUpdating;

// The scene orders 0 and 80 sit among a mode's default phase orders: 0 between update (-20) and
// prerender (20), 80 between render (60) and postrender (100).
CFModeStack::CFModeStack()
    : fPollOrder(feCheckAllocation(bmDataArrayCreate(FMODESTACK_POLL_CAPACITY, 0), "the mode stack's poll order")),
      fPollModes(), fModes(), fModeCount(0), fActions(), fActionCount(0), fSuppressionMask(0), fSceneBeginOrder(0),
      fSceneEndOrder(80), fCurrentMode(nullptr)
{
}

CFModeStack::~CFModeStack()
{
    // A queued push holds the only reference of a mode that never reached the stack.
    for (int i = 0; i < fActionCount; i++) {
        if (fActions[i].kind == FMODEACTION_PUSH && fActions[i].mode)
            fActions[i].mode->Release();
    }
    bmDataArrayDelete(fPollOrder);
}

TFModeStackAction* CFModeStack::fQueueAction(int32_t kind, CFMode* mode, uint32_t key, void* parameter)
{
    // Null tells the caller that nothing was recorded. The move and extract calls then drop the
    // request without a message.
    if (fActionCount == FMODESTACK_MAX_ACTIONS)
        return nullptr;
    TFModeStackAction* action = &fActions[fActionCount++];
    *action = {kind, 0, mode, key, nullptr, parameter, 0};
    return action;
}

// A returned mode is queued, not yet on the stack: its Pushed hook runs when the queue does. From
// here on the caller's reference belongs to the stack.
CFMode* CFModeStack::Push(CFMode* mode, void* parameter)
{
    if (!mode)
        return nullptr;
    if (mode->fModeFlags & FMODEFLAG_FAILED) {
        delete mode;
        return nullptr;
    }
    if (!fQueueAction(FMODEACTION_PUSH, mode, 0, parameter)) {
        // The caller still holds the mode it made: it stays the caller's.
        bkPrintf("CFModeStack: Action queue full (%d actions), mode '%s' not pushed\n", FMODESTACK_MAX_ACTIONS,
                 mode->fClassName);
        return nullptr;
    }
    return mode;
}

CFMode* CFModeStack::Push(const char* className, void* parameter) { return Push(bkStringLwrCRC(className, 0), parameter); }

CFMode* CFModeStack::Push(unsigned int classKey, void* parameter)
{
    CFFactoryClass* made = feCreateClass(classKey);
    if (!made)
        return nullptr;
    // Controllers, cameras and contexts are made by name too.
    CFMode* mode = dynamic_cast<CFMode*>(made);
    if (!mode) {
        bkPrintf("CFModeStack: Class '%s' is not a mode, not pushed\n", made->fClassName);
        made->Release();
        return nullptr;
    }
    // A failed mode is deleted by the push; one the full queue refuses is ours to release.
    const bool failed = mode->fModeFlags & FMODEFLAG_FAILED;
    if (Push(mode, parameter))
        return mode;
    if (!failed)
        mode->Release();
    return nullptr;
}

void CFModeStack::MoveMode(EFModeStackMoveType type, CFMode* mode, void* parameter)
{
    if (TFModeStackAction* action = fQueueAction(FMODEACTION_MOVE, mode, 0, parameter))
        action->moveType = type;
}

void CFModeStack::MoveMode(EFModeStackMoveType type, const char* className, void* parameter)
{
    MoveMode(type, bkStringLwrCRC(className, 0), parameter);
}

void CFModeStack::MoveMode(EFModeStackMoveType type, unsigned int classKey, void* parameter)
{
    // Stores the key and no mode. The lookup happens when the action runs, so it can find a mode
    // pushed by an earlier action of the same pass.
    if (TFModeStackAction* action = fQueueAction(FMODEACTION_MOVE, nullptr, classKey, parameter))
        action->moveType = type;
}

void CFModeStack::ExtractMode(CFMode* mode, void* parameter) { fQueueAction(FMODEACTION_EXTRACT, mode, 0, parameter); }

CFMode* CFModeStack::FindEntry(const char* className) { return FindEntry(bkStringLwrCRC(className, 0)); }

CFMode* CFModeStack::FindEntry(unsigned int classKey)
{
    // Searched from the top, so of several modes of one class the uppermost is found.
    for (int i = fModeCount - 1; i >= 0; i--) {
        if (fModes[i]->fNameKey == classKey)
            return fModes[i];
    }
    return nullptr;
}

CFMode* CFModeStack::FindFirstVisibleMode(EFModeStackFocusType type, EFModeBehaviour behaviour, EFFocusSense sense)
{
    for (int n = 0; n < fModeCount; n++) {
        // With three modes, n = 0 is index 0 going bottom up and index 2 going top down.
        CFMode* mode = fModes[sense == FFOCUSSENSE_BOTTOMUP ? n : fModeCount - 1 - n];
        if ((mode->fVisibleNow & fFocusBit(type)) &&
            (behaviour == FMODEBEHAVIOUR_ANY || mode->fBehaviour[type] == behaviour))
            return mode;
    }
    return nullptr;
}

void CFModeStack::ForceUpdateFlags() { flagsNeedUpdating = 1; }

void CFModeStack::fPackageCallback(EFPackageReason reason, CFPackage* package)
{
    for (int i = 0; i < fModeCount; i++)
        fModes[i]->PackageCallback(reason, package);
}

void CFModeStack::fUpdateAllFlags()
{
    fUpdateFocusFlags();
    fUpdateVisibilityFlags();
    fCalculatePollOrder();
}

void CFModeStack::fRunActionQueue()
{
    // Actions that run may queue more; they run in this pass too.
    for (int i = 0; i < fActionCount; i++) {
        TFModeStackAction& action = fActions[i];
        // An action without a mode is resolved by its key against the stack as earlier actions
        // have left it.
        CFMode* mode = action.mode ? action.mode : FindEntry(action.key);
        bool deferred = false;
        switch (action.kind) {
        case FMODEACTION_PUSH:
            fPushNow(mode, action.parameter);
            break;
        case FMODEACTION_POP:
            if (fModeCount == 0)
                break;
            deferred = fModes[fModeCount - 1]->fModeFlags & FMODEFLAG_DEFERPOP;
            if (!deferred)
                fPopNow(action.parameter);
            break;
        case FMODEACTION_POPDOWNTO:
            if (!mode)
                break;
            // A mode given by pointer that is not on the stack matches nothing, and the whole
            // stack is popped.
            fPopDownToNow(mode, action.parameter);
            // Move type 1 takes the target mode off as well; otherwise it stays as the new top.
            if (action.moveType == 1 && fModeCount > 0)
                fPopNow(action.parameter);
            break;
        case FMODEACTION_INSERT:
            fInsertModeNow(action.reference, mode, action.parameter);
            break;
        case FMODEACTION_EXTRACT:
            // An earlier action may have removed the mode already: its flags are gone with it.
            if (!mode || fIndexOf(mode) < 0)
                break;
            deferred = mode->fModeFlags & FMODEFLAG_DEFERPOP;
            if (!deferred)
                fExtractModeNow(mode, action.parameter);
            break;
        case FMODEACTION_FLUSH:
            deferred = fModeCount > 0 && (fModes[fModeCount - 1]->fModeFlags & FMODEFLAG_DEFERPOP);
            if (!deferred)
                fFlushNow(action.all, action.parameter);
            break;
        case FMODEACTION_MOVE:
            fMoveModeNow(EFModeStackMoveType(action.moveType), mode, action.parameter);
            break;
        }
        if (deferred) {
            // The stopping action and those after it wait for the next run.
            const int32_t kind = action.kind;
            // Stopping at index 2 of 5 leaves 3 actions, and entries 2 to 4 move to the front. The
            // deferred action is then the first to be tried again.
            fActionCount -= i;
            std::memmove(fActions, fActions + i, sizeof fActions[0] * size_t(fActionCount));
            // After a deferred extract or flush, the focus, visibility and poll order computed
            // earlier stay in force.
            if (kind == FMODEACTION_POP)
                fUpdateAllFlags();
            return;
        }
    }
    fActionCount = 0;
    fUpdateAllFlags();
}

bool CFModeStack::fRefuseWhenFull(CFMode* mode)
{
    if (fModeCount < FMODESTACK_MAX_MODES)
        return false;
    bkPrintf("CFModeStack: Stack full (%d modes), mode '%s' refused\n", FMODESTACK_MAX_MODES, mode->fClassName);
    // Drops the reference the push handed over, which may delete the mode. The message needs its
    // name and so comes first, and after a true result the caller must not use the mode.
    mode->Release();
    return true;
}

void CFModeStack::fPushNow(CFMode* mode, void* parameter)
{
    if (!mode || fRefuseWhenFull(mode))
        return;
    fModes[fModeCount++] = mode;
    // Set before the hook, so code called from Pushed already finds this mode as the current one.
    fCurrentMode = mode;
    mode->Pushed(parameter);
}

int CFModeStack::fIndexOf(CFMode* mode) const
{
    for (int i = 0; i < fModeCount; i++) {
        if (fModes[i] == mode)
            return i;
    }
    return -1;
}

// The hooks run in a fixed order: lost focus, lost visibility and PrePop while the mode is still
// on the stack, PostPop once it is off. Release comes last, as it may delete the mode.
void CFModeStack::fRemoveNow(int index, void* parameter)
{
    CFMode* mode = fModes[index];
    fCurrentMode = mode;
    // The hook gets the bits the mode still holds, and they are cleared after it. A mode without
    // focus is not called.
    if (mode->fFocusNow) {
        mode->LostFocus(mode->fFocusNow);
        mode->fFocusNow = 0;
    }
    if (mode->fVisibleNow) {
        mode->LostVisibility(mode->fVisibleNow);
        mode->fVisibleNow = 0;
    }
    mode->PrePop(parameter);
    // Closes the gap: removing index 1 of 4 moves modes 2 and 3 down to 1 and 2, and slot 3
    // becomes null.
    for (int i = index; i < fModeCount - 1; i++)
        fModes[i] = fModes[i + 1];
    fModes[--fModeCount] = nullptr;
    // The poll order may outlive this removal (a deferred action keeps it).
    for (CFMode*& polled : fPollModes) {
        if (polled == mode)
            polled = nullptr;
    }
    mode->PostPop(parameter);
    mode->Release();
    // It is called no more, and may be gone: what reads the current mode
    // after a pop (an animation event's hook, say) must not find it.
    if (fCurrentMode == mode)
        fCurrentMode = nullptr;
}

void CFModeStack::fPopNow(void* parameter)
{
    if (fModeCount > 0)
        fRemoveNow(fModeCount - 1, parameter);
}

void CFModeStack::fPopDownToNow(CFMode* mode, void* parameter)
{
    while (fModeCount > 0 && fModes[fModeCount - 1] != mode)
        fPopNow(parameter);
}

void CFModeStack::fInsertModeNow(CFMode* reference, CFMode* mode, void* parameter)
{
    const int index = fIndexOf(reference);
    if (index < 0 || !mode || fRefuseWhenFull(mode))
        return;
    // Copied from the top downwards so that no entry is overwritten before it has moved. The new
    // mode takes the reference's index and ends up directly below it: inserting X at B in A, B, C
    // gives A, X, B, C.
    for (int i = fModeCount; i > index; i--)
        fModes[i] = fModes[i - 1];
    fModes[index] = mode;
    fModeCount++;
    fCurrentMode = mode;
    mode->Pushed(parameter);
}

void CFModeStack::fExtractModeNow(CFMode* mode, void* parameter)
{
    const int index = fIndexOf(mode);
    if (index >= 0)
        fRemoveNow(index, parameter);
}

// No mode is told: the recomputation after the queue reports the changes.
void CFModeStack::fMoveModeNow(EFModeStackMoveType type, CFMode* mode, void*)
{
    // Stays -1 for a null mode or one not on the stack, and the move is then ignored.
    int index = -1;
    for (int i = fModeCount - 1; i >= 0 && index < 0; i--) {
        if (fModes[i] == mode)
            index = i;
    }
    if (index < 0)
        return;
    switch (type) {
    case FMODEMOVE_TOP:
        // The modes above slide down one place and keep their order: moving B to the top of A, B,
        // C, D gives A, C, D, B.
        for (int i = index; i < fModeCount - 1; i++)
            fModes[i] = fModes[i + 1];
        fModes[fModeCount - 1] = mode;
        break;
    case FMODEMOVE_UP:
        // A swap with the neighbour above; the top mode has none and stays where it is.
        if (index < fModeCount - 1) {
            fModes[index] = fModes[index + 1];
            fModes[index + 1] = mode;
        }
        break;
    case FMODEMOVE_DOWN:
        if (index > 0) {
            fModes[index] = fModes[index - 1];
            fModes[index - 1] = mode;
        }
        break;
    case FMODEMOVE_BOTTOM:
        // The mirror of the move to the top: the modes below slide up one place, so moving C to
        // the bottom of A, B, C gives C, A, B.
        for (int i = index; i > 0; i--)
            fModes[i] = fModes[i - 1];
        fModes[0] = mode;
        break;
    }
}

void CFModeStack::fFlushNow(int all, void* parameter)
{
    // The flag is looked up again for each new top. A partial flush leaves the first mode that has
    // it, and everything below, on the stack; with all set the stack is emptied.
    while (fModeCount > 0 && (all || !(fModes[fModeCount - 1]->fModeFlags & FMODEFLAG_FLUSHSTOP)))
        fPopNow(parameter);
}
