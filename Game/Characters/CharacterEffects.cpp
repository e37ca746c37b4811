/*
 * Works on the effect nodes that characters wear: it fills the damage record in a boo effect's
 * volume, marks such an effect as attached, and hangs an effect on a wearer at an offset.
 * FillEffectDamage goes through EffectDamageRecord, so an effect without a record is passed over
 * silently.
 */
#include "Characters/CharacterEffects.h"

#include "Effects/CBooEffect.h"
#include "Framework/Player/SDamage.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeAdvanced.h"

SDamage* EffectDamageRecord(CFWorldNodeEffect* effect)
{
    auto* boo = dynamic_cast<CBooEffect*>(effect);
    // A boo effect may have no volume, so m_pBoo is tested as well as the cast.
    return boo && boo->m_pBoo ? &boo->m_pBoo->m_damage : nullptr;
}

void FillEffectDamage(CFWorldNodeEffect* effect, EDamagedBy cause, CPropObjectBase* source)
{
    if (SDamage* damage = EffectDamageRecord(effect)) {
        damage->m_cause = cause;
        damage->m_pSource = source;
        damage->m_amount = SDamage::GetDamage(cause);
    }
}

void SetEffectFollowsAttachment(CFWorldNodeEffect* effect)
{
    if (auto* boo = dynamic_cast<CBooEffect*>(effect))
        boo->m_attached = 1;
}

void WearEffect(CFWorldNodeEffect* effect, CFWorldNodeAdvanced* wearer, uint32_t actorNodeCrc, const float* turn,
                float x, float y, float z)
{
    if (!effect || !wearer)
        return;
    effect->MakeAttachment(wearer, actorNodeCrc, FATTACHMENT_POSITION | FATTACHMENT_ORIENTATION);
    auto* offset = new ("File", 0, BALLOC_GAME) CFTransform(FTRANSFORM_ORIENTED);
    offset->SetPosition(x, y, z);
    offset->SetOrientation(turn);
    effect->SetAttachmentOffset(offset);
    // Gives up the reference made by new; offset must not be used after this.
    offset->Release();
    effect->ReattachNode(wearer, nullptr);
}
