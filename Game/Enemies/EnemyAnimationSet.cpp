/*
 * Creates, rebinds and releases an animation set that an enemy holds apart from its actor. The
 * caller stores the pointer from the create call and passes it to the other two.
 */
#include "Enemies/EnemyAnimationSet.h"

#include "Enemies/CAIBase.h"
#include "feCore/CFAnimationResource.h"
#include "feCore/CFModeStack.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFResourceHandler.h"

namespace {

// The enemy's actor when it takes an animation set; else null.
CFBaseAnimActorResource* AnimatedActor(CAIBase* enemy)
{
    CFActorResource* actor = enemy->fActorResource;
    // The flag is what makes the static_cast valid, so it must be tested first.
    return actor && (actor->fActorFlags & FACTOR_HASANIMSET) ? static_cast<CFBaseAnimActorResource*>(actor) : nullptr;
}

}   // namespace

CFAnimationResource* EnemyAnimationSetCreate(CAIBase* enemy, const char* name)
{
    CFMode* mode = feModeStack ? feModeStack->fCurrentMode : nullptr;
    auto* made = new ("File", 0, BALLOC_GAME) CFAnimationResource(FPACKAGECRC_ANY, name);
    // The pointer that registration returns is the one to bind and keep, not the one just
    // allocated.
    auto* set = static_cast<CFAnimationResource*>(feResourceHandler->RegisterClient(made, mode, 0));
    // Without a suitable actor the set is still returned, and a later keep call can bind it.
    if (CFBaseAnimActorResource* actor = AnimatedActor(enemy))
        actor->SetAnimationResource(set);
    return set;
}

void EnemyAnimationSetKeep(CAIBase* enemy, CFAnimationResource* set)
{
    CFBaseAnimActorResource* actor = AnimatedActor(enemy);
    // Comparing first avoids setting the same set again on every update.
    if (set && actor && actor->GetAnimationResource() != set)
        actor->SetAnimationResource(set);
}

void EnemyAnimationSetRelease(CFAnimationResource*& set)
{
    // The caller's own pointer is nulled through the reference, so a second call does nothing.
    if (set)
        set->Release();
    set = nullptr;
}
