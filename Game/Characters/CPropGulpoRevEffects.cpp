// The hero's rev dust and grit: effect nodes of the worlds that the rev
// roll and the wall kick switch on at the hero and off again.
#include <cfloat>

#include "Characters/CPropGulpo.h"
#include "Characters/GulpoStateCommon.h"
#include "GameSchema/fEntityClasses.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeParticleSystem.h"

namespace {

constexpr float kRevEffectDrop = 50.0f;

// Switched on, always drawn, untimed and restarted, turned as the hero, at his head 50 lower (when he has one).
void InitRevEffect(CPropGulpo* hero, CFWorldNodeEffect* effect)
{
    if (!effect)
        return;
    SetNodeFlags(effect, FWORLDNODE_ENABLED | FWORLDNODE_SHOWN, true);
    effect->TeleportToNode(hero, false, false);
    effect->fPollingFlags = (effect->fPollingFlags & ~FNODEPOLL_TESTVISIBILITY) | FNODEPOLL_VISIBLE;
    effect->fEffectFlags |= FEFFECT_NOTIMEOUT;
    effect->Reset();
    if (hero->fTransform && effect->fTransform)
        effect->fTransform->SetOrientation(hero->fTransform->fOrientation);
    hero->PlaceRevEffect(effect);
}

}   // namespace

bool CPropGulpo::HeadPosition(float* out)
{
    // The actor instance's own matrix is set only when he is drawn (a frame late, or never off screen): the head
    // is placed from his transform of now.
    if (m_pHeadTransform) {
        m_pHeadTransform->Evaluate();
        if (!m_pHeadTransform->fNode)
            return false;
        bmVectorCopy(out, m_pHeadTransform->fPosition);
        return true;
    }
    return fActorResource && m_pHeadNode && fActorResource->GetNodeInfo(m_pHeadNode, out, nullptr, nullptr);
}

void CPropGulpo::PlaceRevEffect(CFWorldNodeEffect* effect)
{
    float at[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (!effect || !effect->fNextTransform || !fTransform)
        return;
    effect->fNextTransform->SetOrientation(fTransform->fOrientation);
    if (HeadPosition(at)) {
        at[1] -= kRevEffectDrop;
        effect->fNextTransform->SetPosition(at);
    }
}

void CPropGulpo::PlaceRevEffects()
{
    PlaceRevEffect(m_pRevDustEffect);
    PlaceRevEffect(m_pRevGritEffect);
}

void CPropGulpo::InitRevDustEffect() { InitRevEffect(this, m_pRevDustEffect); }

void CPropGulpo::InitRevGritEffect()
{
    InitRevEffect(this, m_pRevGritEffect);
    auto* particles = dynamic_cast<CFWorldNodeParticleSystem*>(m_pRevGritEffect);
    if (CECDefaultParticleSystem* settings = particles ? particles->fSettings() : nullptr)
        settings->fFloorHeight = m_rayHitFound ? CPropCharacter::m_rayHitPoint[1] : -FLT_MAX;
}

void CPropGulpo::UninitRevDustEffect()
{
    if (m_pRevDustEffect)
        m_pRevDustEffect->SwitchOff();
}

void CPropGulpo::UninitRevGritEffect()
{
    if (m_pRevGritEffect)
        m_pRevGritEffect->SwitchOff();
}
