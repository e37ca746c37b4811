// The effect node's life: the frame's update, the keyframe blend, and the
// operations owners and scripts start and stop it with.
#include "feCore/CFSystem.h"
#include "frRuntime/CFEntityClass.h"
#include "frRuntime/CFWorldNodeEffect.h"

namespace {

// A call running on an effect node that must hear when the node is
// destroyed under it: by its own action list, or by an owner's callback
// deleting it. Calls nest, so the watches form a chain.
struct TFEffectWatch {
    explicit TFEffectWatch(CFWorldNodeEffect* watched) : node(watched), outer(current) { current = this; }
    ~TFEffectWatch() { current = outer; }
    TFEffectWatch(const TFEffectWatch&) = delete;
    TFEffectWatch& operator=(const TFEffectWatch&) = delete;

    static TFEffectWatch* current;
    CFWorldNodeEffect* node;
    TFEffectWatch* outer;
    bool gone = false;
};

TFEffectWatch* TFEffectWatch::current = nullptr;

}   // namespace

void CFWorldNodeEffect::fTellWatchers()
{
    for (TFEffectWatch* watch = TFEffectWatch::current; watch; watch = watch->outer)
        if (watch->node == this)
            watch->gone = true;
}

bool CFWorldNodeEffect::fNotify(EFEffectCallbackReason reason)
{
    if (!fCallback)
        return true;
    TFEffectWatch watch(this);
    fCallback(this, fCallbackData, reason);
    return !watch.gone;
}

void CFWorldNodeEffect::Update()
{
    deleted = 0;
    TFEffectWatch watch(this);
    // The node's action list may delete it.
    CFWorldNode::Update();
    if (watch.gone) {
        deleted = 1;
        return;
    }
    if (fEffectFlags & FEFFECT_RESETREQUEST)
        Reset();
    fEffectTimer += CFSystem::deltaTSeconds;
    if (fEffectFlags & (FEFFECT_IDLE | FEFFECT_STOPPING)) {
        if (fEffectTimer > fRepeatDelay && (fEffectFlags & FEFFECT_REPEAT)) {
            Restart();
            if (watch.gone) {
                deleted = 1;
                return;
            }
        }
        if (fEffectFlags & FEFFECT_WAITINGTOREPEAT)
            return;
    } else if (fEffectTimer > fDuration && !(fEffectFlags & FEFFECT_NOTIMEOUT)) {
        if (!fNotify(FEFFECTCALLBACK_STOPPING)) {
            deleted = 1;
            return;
        }
        fEffectTimer = 0.0f;
        fEffectFlags |= fEffectFlags & FEFFECT_LINGER ? FEFFECT_STOPPING : FEFFECT_IDLE;
    }
    if ((fEffectFlags & FEFFECT_STOPPING) && !(fEffectFlags & FEFFECT_LINGER))
        fEffectFlags |= FEFFECT_IDLE;
    if (!(fEffectFlags & FEFFECT_IDLE)) {
        if (fKeyframeCount > 1)
            UpdateParameters();
        return;
    }
    if (!fNotify(FEFFECTCALLBACK_FINISHED)) {
        deleted = 1;
        return;
    }
    if (fEffectFlags & FEFFECT_DELETEWHENFINISHED) {
        Delete();
        deleted = 1;
    } else if (!(fEffectFlags & FEFFECT_REPEAT)) {
        EnableNode(0);
        ShowNode(0);
    } else {
        // Still enabled, so that its timer runs on towards the repeat delay.
        fEffectFlags |= FEFFECT_WAITINGTOREPEAT;
        ShowNode(0);
    }
}

void CFWorldNodeEffect::UpdateParameters()
{
    fKeyframeTimer += CFSystem::deltaTSeconds;
    if (fKeyframeTimer > fKeyframes[fCurrentKeyframe].blendTime) {
        fCurrentKeyframe = (fCurrentKeyframe + 1) % fKeyframeCount;
        fKeyframeTimer = 0.0f;
    }
    const TFEffectKeyframe& from = fKeyframes[fCurrentKeyframe];
    const TFEffectKeyframe& to = fKeyframes[(fCurrentKeyframe + 1) % fKeyframeCount];
    // A blend of no time is at its end at once: the limit of timer / time.
    const float t = from.blendTime == 0.0f ? 1.0f : fKeyframeTimer / from.blendTime;
    fCurrentClass->BlendValues(from.entityClass, to.entityClass, t);
}

void CFWorldNodeEffect::Reset()
{
    CFWorldNodeAdvanced::Reset();
    fEffectFlags &= ~(FEFFECT_RESETREQUEST | FEFFECT_IDLE | FEFFECT_STOPPING);
    fEffectTimer = 0.0f;
}

void CFWorldNodeEffect::Restart()
{
    const bool wasDisabled = !(fFlags & FWORLDNODE_ENABLED);
    if (wasDisabled)
        EnableNode(1);
    if (!(fFlags & FWORLDNODE_SHOWN))
        ShowNode(1);
    Reset();
    if (wasDisabled)
        fNotify(FEFFECTCALLBACK_STARTED);
}

void CFWorldNodeEffect::SwitchOn()
{
    if (!(fFlags & FWORLDNODE_ENABLED))
        EnableNode(1);
    if (!(fFlags & FWORLDNODE_SHOWN))
        ShowNode(1);
    if (fEffectFlags & FEFFECT_IDLE) {
        Reset();
        fNotify(FEFFECTCALLBACK_STARTED);
        return;
    }
    fEffectTimer = 0.0f;
    fEffectFlags &= ~FEFFECT_STOPPING;
}

void CFWorldNodeEffect::SwitchOff()
{
    if (!(fEffectFlags & (FEFFECT_IDLE | FEFFECT_STOPPING)) && !fNotify(FEFFECTCALLBACK_STOPPING))
        return;
    fEffectTimer = 0.0f;
    fEffectFlags |= FEFFECT_STOPPING;
}
