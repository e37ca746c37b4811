// The engine's script actions on the script state of nodes (counters,
// timers and user flags, and text overlays showing them), on conditions and
// action lists, on the render callbacks that run action lists, and the
// kernel events scripts raise. Counters wrap as 32-bit integers do on the
// console; a missing node, or one of another kind than the action needs,
// makes it do nothing.
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "bActor/bActorInstance.h"
#include "bKernel/bEvent.h"
#include "bMaths/bMathsScalar.h"
#include "frRuntime/CFActionListEntry.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeStringOverlay.h"
#include "frRuntime/frScriptNodeReference.h"
#include "frRuntime/frScriptRenderCallbacks.h"

namespace {

// The sum as the console's 32-bit addition gives it.
int32_t fWrappingAdd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

// The counter of the reference's node, or 0 without it.
int32_t fCounterOf(const TFNodeReference& reference)
{
    CFWorldNode* node = frScriptNode(reference);
    return node ? node->fCounter : 0;
}

float fTimerOf(const TFNodeReference& reference)
{
    CFWorldNode* node = frScriptNode(reference);
    return node ? node->fTimer : 0.0f;
}

}   // namespace

void FaSetNodeCounter(CFFaSetNodeCounter* parms)
{
    if (CFWorldNode* node = frScriptNode(parms->fNode))
        node->fCounter = fWrappingAdd(parms->fValue, fCounterOf(parms->fBase));
}

void FaIncrementNodeCounter(CFFaIncrementNodeCounter* parms)
{
    if (CFWorldNode* node = frScriptNode(parms->fNode))
        node->fCounter = fWrappingAdd(node->fCounter, parms->fAmount);
}

void FaRandomiseNodeCounter(CFFaRandomiseNodeCounter* parms)
{
    CFWorldNode* node = frScriptNode(parms->fNode);
    if (!node)
        return;
    // The range in 64 bits, so that the widest one does not overflow; a draw of 1 reaches the maximum.
    const int64_t range = int64_t(parms->fMaximum) - int64_t(parms->fMinimum);
    const auto step = int64_t(double(bmRandf()) * double(range));
    node->fCounter = int32_t(uint32_t(parms->fMinimum) + uint32_t(step));
}

void FaSetNodeTimer(CFFaSetNodeTimer* parms)
{
    if (CFWorldNode* node = frScriptNode(parms->fNode))
        node->fTimer = parms->fValue + fTimerOf(parms->fBase);
}

void FaIncrementNodeTimer(CFFaIncrementNodeTimer* parms)
{
    if (CFWorldNode* node = frScriptNode(parms->fNode))
        node->fTimer += parms->fSeconds;
}

void FaRandomiseNodeTimer(CFFaRandomiseNodeTimer* parms)
{
    if (CFWorldNode* node = frScriptNode(parms->fNode))
        node->fTimer = bmRandf() * (parms->fMaximum - parms->fMinimum) + parms->fMinimum;
}

void FaPauseNodeTimer(CFFaPauseNodeTimer* parms)
{
    CFWorldNode* node = frScriptNode(parms->fNode);
    if (!node)
        return;
    if (parms->fPause)
        node->fFlags &= ~FWORLDNODE_TIMERRUNNING;
    else
        node->fFlags |= FWORLDNODE_TIMERRUNNING;
}

void FaSetUserFlag(CFFaSetUserFlag* parms)
{
    CFWorldNode* node = frScriptNode(parms->fNode);
    if (!node)
        return;
    const uint32_t bit = frUserFlagBit(parms->fFlag);
    if (parms->fSet)
        node->fFlags |= bit;
    else
        node->fFlags &= ~bit;
}

void FaSetNodeCounterAsString(CFFaSetNodeCounterAsString* parms)
{
    CFWorldNode* node = frScriptNode(parms->fNode);
    auto* overlay = frScriptNodeAs<CFWorldNodeStringOverlay>(parms->fOverlay);
    if (node && overlay)
        overlay->SetIntAsString(node->fCounter);
}

void FaSetNodeTimerAsString(CFFaSetNodeTimerAsString* parms)
{
    CFWorldNode* node = frScriptNode(parms->fNode);
    auto* overlay = frScriptNodeAs<CFWorldNodeStringOverlay>(parms->fOverlay);
    if (node && overlay)
        overlay->SetFloatAsString(node->fTimer, 2);
}

void FaResetCondition(CFFaResetCondition* parms)
{
    if (CFWorldNode* node = frScriptNode(parms->fNode))
        node->Reset();
}

void FaEnableActionList(CFFaEnableActionList* parms)
{
    if (CFWorldNode* node = frScriptNode(parms->fNode))
        node->EnableActionList(parms->fEnable);
}

void FaAddRenderCallback(CFFaAddRenderCallback* parms)
{
    if (CFMode_World* world = frCurrentWorld())
        frAddScriptRenderCallback(world, parms->fActions, char(parms->fPriority),
                                  parms->fAfter ? FRENDERCALLBACK_AFTER : FRENDERCALLBACK_BEFORE, parms->fId);
}

void FaRemoveRenderCallback(CFFaRemoveRenderCallback* parms)
{
    if (CFMode_World* world = frCurrentWorld())
        frRemoveScriptRenderCallback(world, parms->fId);
}

void FaKorbaEvent(CFFaKorbaEvent* parms)
{
    // Inside an animation event the receiver is told which actor raised it,
    // by the handles the actor layer's own event text uses.
    char named[BEVENT_TEXT_SIZE];
    const char* text = parms->fParameters;
    if (fAnimEventActorInstance && fAnimEventActorNodeInstance) {
        baFormatEventText(named, sizeof named, fAnimEventActorInstance, fAnimEventActorNodeInstance, text);
        text = named;
    }
    bkGenerateEvent(parms->fEvent, text, nullptr, 1);
}
