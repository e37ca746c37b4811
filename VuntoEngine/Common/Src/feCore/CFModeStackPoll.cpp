// The mode stack's frame pass, and how focus, visibility and the poll order
// follow from the modes' flags.
#include <cstdint>

#include "bDisplay/bDisplay.h"
#include "bDisplay/bView.h"
#include "bMaths/bDataArray.h"
#include "feCore/CFDisplayContext.h"
#include "feCore/CFModeStack.h"
#include "feCore/CFSystem.h"

// A poll-order element's value: the mode's index and the phase.
static void* fPollEntry(int index, int phase) { return reinterpret_cast<void*>(uintptr_t(index | phase << 8)); }
// The index sits in the low eight bits and the phase in the next eight, so place 3 in phase 2 is
// stored as 0x203. The stack's limit of 20 modes fits well inside eight bits.
static int fPollEntryIndex(void* value) { return int(reinterpret_cast<uintptr_t>(value) & 0xFF); }
static int fPollEntryPhase(void* value) { return int((reinterpret_cast<uintptr_t>(value) >> 8) & 0xFF); }

void CFModeStack::fBeginScene()
{
    bdBeginScene();
    bdSetupView();
    if (feGlobalDisplayContext)
        feGlobalDisplayContext->fSetupDisplay();
}

// Walks the poll order as it was last worked out, then runs the queued actions, then recomputes
// the flags. A mode that pushes or removes from inside a phase only queues the change, so the walk
// keeps its list; the flags come last so that they describe the stack the queue has left.
void CFModeStack::Poll(int inputWord)
{
    // The lowest value a scene threshold can hold, so the first entry above it counts as a step
    // and may open the scene. With thresholds 0 and 10, orders -5, 3 and 12 begin the scene just
    // before 3 and end it just before 12.
    int previousOrder = -128;
    bool sceneOpen = false;
    for (int e = 0; e < fPollOrder->count; e++) {
        void* entry = fPollOrder->elements[e].data;
        CFMode* mode = fPollModes[fPollEntryIndex(entry)];
        if (!mode)
            continue;   // it has left the stack since the order was worked out
        const int phase = fPollEntryPhase(entry);
        const int order = mode->fPhaseOrder[phase];
        if (order != previousOrder) {
            // A step over both thresholds at once opens and closes the scene,
            // so that a scene begun here is always ended.
            if (previousOrder < fSceneBeginOrder && order >= fSceneBeginOrder) {
                fBeginScene();
                sceneOpen = true;
            }
            if (previousOrder < fSceneEndOrder && order >= fSceneEndOrder && sceneOpen) {
                bdEndScene();
                sceneOpen = false;
            }
            previousOrder = order;
        }
        fCurrentMode = mode;
        // One shared bit is enough to suppress a mode. Only input and update are held back; the
        // three render phases still run, so a suppressed mode stays on screen.
        const bool suppressed = mode->fSuppressionClass & fSuppressionMask;
        switch (phase) {
        case FMODEFOCUS_INPUT:
            if (!suppressed)
                mode->Input(inputWord);
            break;
        case FMODEFOCUS_UPDATE:
            // In step mode an update passes only when the flip count is a multiple of ten: at 20,
            // but not at 21 to 29.
            if (!suppressed && !(feSystem && feSystem->fStepMode && bFlipCount % 10 != 0))
                mode->Update();
            break;
        case FMODEFOCUS_PRERENDER:
            mode->PreRender();
            break;
        case FMODEFOCUS_RENDER:
            mode->Render();
            break;
        case FMODEFOCUS_POSTRENDER:
            mode->PostRender();
            break;
        }
    }
    // The list can run out before any order reaches the end threshold, and the scene must still be
    // closed before the queue runs.
    if (sceneOpen)
        bdEndScene();
    if (fActionCount > 0)
        fRunActionQueue();
    if (flagsNeedUpdating) {
        fUpdateAllFlags();
        flagsNeedUpdating = 0;
    }
}

// Reports what each mode lost, bottom up, then what each gained.
template <class Lost, class Gained>
static void fReportChanges(CFMode** modes, int count, uint32_t CFMode::*now, uint32_t CFMode::*before, Lost lost,
                           Gained gained)
{
    // Bits held before and not now are lost, and the reverse are gained: from 011 to 110, bit 001
    // is lost and 100 gained. All losses go out before the first gain, so a new holder hears of it
    // after the old one has let go.
    for (int i = 0; i < count; i++) {
        const uint32_t bits = modes[i]->*before & ~(modes[i]->*now);
        if (bits)
            lost(modes[i], bits);
    }
    for (int i = 0; i < count; i++) {
        const uint32_t bits = modes[i]->*now & ~(modes[i]->*before);
        if (bits)
            gained(modes[i], bits);
    }
}

// Gives each focus type to at most one mode, the topmost that polls it and does not refuse it.
void CFModeStack::fUpdateFocusFlags()
{
    for (int i = 0; i < fModeCount; i++) {
        fModes[i]->fFocusBefore = fModes[i]->fFocusNow;
        fModes[i]->fFocusNow = 0;
    }
    for (int type = 0; type < FMODEFOCUS_TYPES; type++) {
        const uint32_t bit = fFocusBit(type);
        for (int i = fModeCount - 1; i >= 0; i--) {
            CFMode* mode = fModes[i];
            if ((mode->fPollFlags & bit) && mode->fBehaviour[type] != FMODEBEHAVIOUR_NEVER) {
                mode->fFocusNow |= bit;
                break;
            }
            // An opaque mode ends the search even when it does not take the focus itself, so the
            // type may end up with no holder. Behaviour "always" does not help a mode below it
            // here, unlike in visibility.
            if (mode->fOpaqueFlags & bit)
                break;
        }
    }
    fReportChanges(
        fModes, fModeCount, &CFMode::fFocusNow, &CFMode::fFocusBefore,
        [this](CFMode* mode, uint32_t bits) { fCurrentMode = mode; mode->LostFocus(bits); },
        [this](CFMode* mode, uint32_t bits) { fCurrentMode = mode; mode->GainedFocus(bits); });
}

// Unlike focus, visibility can belong to several modes at once: for each type, normal modes count
// from the topmost opaque one upwards, and "always" modes count anywhere.
void CFModeStack::fUpdateVisibilityFlags()
{
    for (int i = 0; i < fModeCount; i++) {
        fModes[i]->fVisibleBefore = fModes[i]->fVisibleNow;
        fModes[i]->fVisibleNow = 0;
    }
    for (int type = 0; type < FMODEFOCUS_TYPES; type++) {
        const uint32_t bit = fFocusBit(type);
        // With no opaque mode this stays 0, the bottom of the stack, and hides nobody. With modes
        // 0 to 4 and 2 opaque, normal modes 2, 3 and 4 are visible.
        int opaque = 0;
        for (int i = fModeCount - 1; i >= 0; i--) {
            if (fModes[i]->fOpaqueFlags & bit) {
                opaque = i;
                break;
            }
        }
        for (int i = 0; i < fModeCount; i++) {
            CFMode* mode = fModes[i];
            const EFModeBehaviour behaviour = mode->fBehaviour[type];
            if ((mode->fPollFlags & bit) &&
                (behaviour == FMODEBEHAVIOUR_ALWAYS || (behaviour == FMODEBEHAVIOUR_NORMAL && i >= opaque)))
                mode->fVisibleNow |= bit;
        }
    }
    fReportChanges(
        fModes, fModeCount, &CFMode::fVisibleNow, &CFMode::fVisibleBefore,
        [this](CFMode* mode, uint32_t bits) { fCurrentMode = mode; mode->LostVisibility(bits); },
        [this](CFMode* mode, uint32_t bits) { fCurrentMode = mode; mode->GainedVisibility(bits); });
}

void CFModeStack::fCalculatePollOrder()
{
    bmDataArrayClear(fPollOrder);
    // The entries hold places, not pointers, so the stack is copied here; later moves in fModes
    // cannot make an entry name a different mode.
    for (int i = 0; i < FMODESTACK_MAX_MODES; i++)
        fPollModes[i] = fModes[i];
    bool open[FMODE_PHASES] = {true, true, true, true, true};
    for (int i = fModeCount - 1; i >= 0; i--) {
        CFMode* mode = fModes[i];
        for (int phase = 0; phase < FMODE_PHASES; phase++) {
            const uint32_t bit = fFocusBit(phase);
            const EFModeBehaviour behaviour = mode->fBehaviour[phase];
            // The sort key is order times 100 plus place: order 2 gives 203 at place 3 and 207 at
            // place 7, so equal orders run bottom up. Places stay below 100, so they never spill
            // into the next order, negative ones included.
            if ((mode->fPollFlags & bit) && ((behaviour == FMODEBEHAVIOUR_NORMAL && open[phase]) ||
                                             behaviour == FMODEBEHAVIOUR_ALWAYS))
                bmDataArrayAddElement(fPollOrder, float(mode->fPhaseOrder[phase] * 100 + i), fPollEntry(i, phase));
            // Closed only after the mode's own entry was added, so an opaque mode is still polled
            // and only those below it are cut off.
            if (mode->fOpaqueFlags & bit)
                open[phase] = false;
        }
    }
    bDataArraySortMerge(fPollOrder);
}
