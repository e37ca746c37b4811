/*
 * Ties a carried effect to the life of a collectible. The last fix-up pass starts it for an
 * enabled crystal; after that EnableNode and ShowNode go through Follow, which switches the live
 * effect or starts one where there is none. Collected stops the effect and drops the handle, and
 * Follow starts no other once m_collected is set.
 */
#include "Props/CPropRedCrystal.h"

#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Player/DebugMessage.h"
#include "Props/PickUpEffects.h"
#include "bKernel/heap/bHeap.h"
#include "frRuntime/CFWorldNodeEffect.h"

CFWorldNode* CPropRedCrystal::ms_pCollectionEffect = nullptr;

namespace {

// The polling bits (27 and 28) that the crystal's prop bases set and it clears.
constexpr uint32_t kCrystalClearedPolling = 0x18000000;
constexpr uint32_t kCrystalAttachment = 0xC0000000;

}   // namespace

CPropRedCrystal::CPropRedCrystal() { SetPollingFlags(0, kCrystalClearedPolling); }

void CPropRedCrystal::GlobalInitAtLevelStart(CBaseWorld* staticWorld)
{
    ms_pCollectionEffect = FindGlowTemplate(staticWorld, "FX_LifeCollectNewGlow");
}

const char* CPropRedCrystal::EffectName(int type)
{
    // Any type but 23 and 24 falls to the ruby, so a type such as 7 is reported at load yet still
    // asks for an effect.
    return type == 24 ? "FX_Sapphire" : type == 23 ? "FX_Amber" : "FX_Ruby";
}

CFWorldNodeEffect* CPropRedCrystal::Effect() const { return CarriedEffect(m_crystalEffect); }

void CPropRedCrystal::StartEffect()
{
    m_crystalEffect = StartCarriedEffect(EffectName(m_type), this);
    // Looked up through the handle again, since the start may have left no live effect to attach.
    if (CFWorldNodeEffect* effect = Effect())
        effect->MakeAttachment(this, 0, kCrystalAttachment);
}

void CPropRedCrystal::PostLoadFixup(CFMode_World* world, int pass)
{
    CCollectible::PostLoadFixup(world, pass);
    if (pass == fFirstFixupPassNumber && m_type != 1 && m_type != 23 && m_type != 24)
        DebugMessage("crystal %s is of type %d, not a red, yellow or blue crystal", fName, m_type);
    if (pass == fLastFixupPassNumber && (fFlags & FWORLDNODE_ENABLED))
        StartEffect();
}

template <class Apply>
void CPropRedCrystal::Follow(int flag, Apply apply)
{
    CFWorldNodeEffect* effect = Effect();
    if (!effect) {
        if (flag && !m_collected)
            StartEffect();
        return;
    }
    // Cleared before the flag is passed on, so that an effect switched off is not deleted as
    // finished and the same copy can be switched on again.
    effect->fEffectFlags &= ~FEFFECT_DELETEWHENFINISHED;
    apply(effect);
}

void CPropRedCrystal::EnableNode(int enable)
{
    CCollectible::EnableNode(enable);
    Follow(enable, [enable](CFWorldNodeEffect* effect) { effect->EnableNode(enable); });
}

void CPropRedCrystal::ShowNode(int show)
{
    CCollectible::ShowNode(show);
    Follow(show, [show](CFWorldNodeEffect* effect) { effect->ShowNode(show); });
}

void CPropRedCrystal::Collected(int reason)
{
    CCollectible::Collected(reason);
    PlayCollectionGlow(ms_pCollectionEffect, this);
    StopCarriedEffect(m_crystalEffect);
    // Forgotten once stopped, so that later moves and switches do not reach for the old effect.
    m_crystalEffect = {};
}

void CPropRedCrystal::SetCollectiblePosition(float* position)
{
    CCollectible::SetCollectiblePosition(position);
    PlaceCarriedEffect(m_crystalEffect, this);
}

CFWorldNode* NodeFactory_CPropRedCrystal() { return new ("File", 0, BALLOC_GAME) CPropRedCrystal; }
