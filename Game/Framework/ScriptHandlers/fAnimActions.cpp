// The actions that animate props.
#include "Framework/Props/CAnimTreeActorResource.h"
#include "Framework/Props/CSimpleAnimObject.h"
#include "Framework/ScriptHandlers/fNodeActions.h"
#include "Framework/ScriptHandlers/fScriptNodes.h"
#include "GameSchema/fEntityClasses.h"
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "bActor/bAnimation.h"
#include "frRuntime/CFEntityClass.h"
#include "frRuntime/CFWorldNodeProp.h"

namespace {

// Timing of the animations the script plays: blend, speed, and the time
// over which a tree lets its older animations go.
constexpr float SCRIPT_ANIM_BLEND = 0.12f;
constexpr float SCRIPT_ANIM_SPEED = 1.0f;
constexpr float SCRIPT_ANIM_CLEARBLEND = 0.3f;
// The actor layer's normal animation speed.
constexpr float ANIM_SPEED_NORMAL = 1024.0f;

EFAnimLoopStyle LoopStyle(int loop) { return loop ? FANIMLOOP_LOOP : FANIMLOOP_ONCE; }

}   // namespace

void PlayAnim(CFPlayAnim* parms)
{
    auto* prop = ScriptNode<CFWorldNodeProp>(parms->fProp);
    CFActorResource* actor = prop ? prop->fActorResource : nullptr;
    if (!actor || !actor->fIsLoaded())
        return;
    // Only the game's tree wrapper blends an animation in; a bare engine
    // tree is no queue actor either, so it plays nothing.
    if (auto* tree = dynamic_cast<CAnimTreeActorResource*>(actor)) {
        tree->PlayAnim(parms->fAnimation, parms->fLoop, 0, SCRIPT_ANIM_BLEND, SCRIPT_ANIM_SPEED,
                       SCRIPT_ANIM_CLEARBLEND);
        return;
    }
    auto* queue = dynamic_cast<CFAnimatingActorResource*>(actor);
    if (queue && prop->fAnimationCount > 0)
        queue->PlayAnim(parms->fAnimation, LoopStyle(parms->fLoop), 0, SCRIPT_ANIM_BLEND, SCRIPT_ANIM_SPEED, 0.0f,
                        nullptr);
}

void PlayAnimThenDie(CFPlayAnimThenDie* parms)
{
    auto* object = ScriptNode<CSimpleAnimObject>(parms->fObject);
    if (!object || object->fAnimationCount == 0 || !object->fActorResource || !object->fEntityClass ||
        object->fEntityClass->fId != FENTITYCLASSID_SIMPLEANIMOBJECT)
        return;
    object->PlayAnimThenDie(parms->fFadeTime, parms->fAnimation, LoopStyle(parms->fLoop), 0, SCRIPT_ANIM_BLEND,
                            SCRIPT_ANIM_SPEED);
}

void SetAnimRate(CFSetAnimRate* parms)
{
    auto* prop = ScriptNode<CFWorldNodeProp>(parms->fProp);
    _TBActorInstance* instance = prop && prop->fAnimationCount > 0 && prop->fActorResource
                                     ? prop->fActorResource->fInstance
                                     : nullptr;
    // A speed that truncates to 0 restores the segment's own.
    if (instance)
        baSetAnimSpeed(instance, int(fFloatToInt64(parms->fSpeed * ANIM_SPEED_NORMAL)), 0.0f, 0.0f, 3);
}
