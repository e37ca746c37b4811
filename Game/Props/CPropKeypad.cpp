/*
 * Shows a door's state by one of two routes the class picks: an animation played on the node's
 * actor, or fActorResource pointed at one of two actors. Fix-up keeps the actor the node was
 * loaded with and creates the second, which must exist before registration can make it ready.
 * ShowLocked and ShowUnlocked both end in Show. The base deals only with the actor in
 * fActorResource, so the destructor has to settle which one that is.
 */
#include "Props/CPropKeypad.h"

#include "Framework/Main/GameNodeFactories.h"
#include "GameSchema/fEntityClasses.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFAnimationResource.h"
#include "feCore/CFResourceHandler.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFMode_World.h"

// Indexed by Show's anim argument, so the order must match ShowLocked (0) and ShowUnlocked (1).
const char* const g_keypadAnims[2] = {"lock", "unlock"};

namespace {

// The actor flags that say how an actor draws, handed on when actors are swapped.
constexpr uint32_t kKeypadRenderFlags = FACTOR_SOLIDPASS | FACTOR_CKEYPASS | FACTOR_ALPHAPASS | FACTOR_HIDDEN;
// The transform flag that hands the node's transform to the unlocked actor.
constexpr uint32_t kKeypadSharedTransform = 0x10000000;

}   // namespace

CPropKeypad::~CPropKeypad()
{
    // With the unlocked actor still showing, the base would release that one a second time and the
    // locked one would be left over.
    if (m_pLockedActor && fActorResource != m_pLockedActor) {
        fActorResource = m_pLockedActor;
    }
    if (m_pUnlockedActor)
        m_pUnlockedActor->Release();
}

const CECKeyPad* CPropKeypad::Class() const
{
    return IsClass(FENTITYCLASSID_KEYPAD) ? static_cast<const CECKeyPad*>(fEntityClass) : nullptr;
}

void CPropKeypad::PostLoadFixup(CFMode_World* world, int pass)
{
    CPropObjectBase::PostLoadFixup(world, pass);
    const CECKeyPad* ec = Class();
    if (pass != fFirstFixupPassNumber || !ec)
        return;
    // Taken ahead of the return below, so the destructor and ShowLocked have it even when no
    // second actor is made.
    m_pLockedActor = fActorResource;
    if (ec->fAnimated || !ec->fUnlockedActor[0])
        return;
    // One char longer than the class's field and zeroed, so a name that fills the field still ends
    // in a null.
    char name[sizeof ec->fUnlockedActor + 1] = {};
    for (size_t i = 0; i < sizeof ec->fUnlockedActor; i++)
        name[i] = ec->fUnlockedActor[i];
    m_pUnlockedActor = CreateActorResource(fActorResource ? fActorResource->GetPackageCRC() : 0, name);
    if (!m_pUnlockedActor)
        return;
    // The unlocked actor stands where the locked one does, since it borrows a transform instead of
    // getting its own.
    if (fTransform && (fTransform->fFlags & kKeypadSharedTransform))
        m_pUnlockedActor->SetTransform(fTransform);
    else if (fActorResource && fActorResource->fTransform)
        m_pUnlockedActor->SetTransform(fActorResource->fTransform);
    m_pUnlockedActor->fOwner = this;
}

void CPropKeypad::RegisterResourceClients(CFMode_World* world, unsigned int globalPackageCrc,
                                          unsigned int sectorPackageCrc)
{
    CPropObjectBase::RegisterResourceClients(world, globalPackageCrc, sectorPackageCrc);
    if (!m_pUnlockedActor || m_pUnlockedActor->fIsRegistered())
        return;
    // The returned pointer replaces the member and may be null, hence the second test before the
    // animation set is attached.
    m_pUnlockedActor = static_cast<CFActorResource*>(fRegisterResourceClientEx(
        m_pUnlockedActor, world, globalPackageCrc, sectorPackageCrc, fActorDeploy, 0));
    if (m_pUnlockedActor && (m_pUnlockedActor->fActorFlags & FACTOR_HASANIMSET)) {
        auto* animated = static_cast<CFBaseAnimActorResource*>(m_pUnlockedActor);
        if (!animated->GetAnimationResource())
            animated->SetAnimationResource(m_pUnlockedActor->GetPackageCRC(), m_pUnlockedActor->fNameCRC, 0);
        if (fDefaultAnimation)
            animated->SetDefaultAnim(fDefaultAnimation, 1);
    }
}

void CPropKeypad::Show(int anim, CFActorResource* actor)
{
    const CECKeyPad* ec = Class();
    if (!ec)
        return;
    if (ec->fAnimated) {
        // An actor run by an animation tree, or a set without the segment, plays nothing and stays
        // as it is.
        auto* animating = fActorResource && !(fActorResource->fActorFlags & FACTOR_ANIMTREE)
                              ? dynamic_cast<CFAnimatingActorResource*>(fActorResource)
                              : nullptr;
        const uint32_t crc = bkStringCRC(g_keypadAnims[anim], 0);
        CFAnimationResource* set = animating ? animating->GetAnimationResource() : nullptr;
        if (set && set->FindSegment(crc))
            animating->PlayAnim(crc, FANIMLOOP_ONCE, 0, 0.12f, 1.0f, 0.0f, nullptr);
        return;
    }
    if (!actor || actor == fActorResource)
        return;
    // Only the render bits are copied, so a hidden keypad stays hidden after the swap while the
    // new actor's other flags survive.
    if (fActorResource)
        actor->fActorFlags = (actor->fActorFlags & ~kKeypadRenderFlags) | (fActorResource->fActorFlags & kKeypadRenderFlags);
    fActorResource = actor;
}

void CPropKeypad::ShowLocked() { Show(0, m_pLockedActor); }

void CPropKeypad::ShowUnlocked() { Show(1, m_pUnlockedActor); }

CFWorldNode* NodeFactory_CPropKeypad() { return new ("File", 0, BALLOC_GAME) CPropKeypad; }
