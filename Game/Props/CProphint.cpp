/*
 * Keeps a prop bobbing and turning while two effects follow it. The last fix-up pass starts the
 * effects and keeps handles to them, not pointers, so each later use looks the effect up again and
 * copes with one that has ended. Update derives height and facing from a single spin angle, then
 * moves the effects along. Showing, hiding, enabling and disabling are passed on to both effects.
 */
#include "Props/CProphint.h"

#include <cmath>

#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Util/UtilMaths.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/MovedTransform.h"
#include "bActor/bActorTypes.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeEffect.h"

namespace {

CEffectManager* Effects()
{
    // Null when no game mode is running; callers then leave the effects out.
    CMode_Game* game = CMode_Game::Get();
    return game ? game->m_pEffectManager : nullptr;
}

// The effect of the handle while its copy lives.
CFWorldNodeEffect* Live(const SEffectHandle& handle)
{
    CEffectManager* effects = Effects();
    return effects ? effects->Resolve(handle) : nullptr;
}

}   // namespace

CProphint::~CProphint() = default;

const CECHintProp* CProphint::Class() const
{
    return fEntityClass && fEntityClass->HasClass(FENTITYCLASSID_HINTPROP)
               ? static_cast<const CECHintProp*>(fEntityClass)
               : nullptr;
}

void CProphint::PostLoadFixup(CFMode_World* world, int pass)
{
    const CECHintProp* ec = Class();
    if (ec && fActorResource) {
        fActorResource->fAlpha = ec->fOpacity;
        // Called after the opacity is set, so the flags are refreshed with the new value in place.
        fActorResource->RefreshRenderPassFlags();
    }
    const float scale = ec ? ec->fScale : 1.0f;
    for (CFTransform* transform : {fTransform, fNextTransform})
        if (transform)
            bmVectorSet(transform->fScale, scale, scale, scale, 1.0f);
    CFWorldNodeAdvanced::PostLoadFixup(world, pass);
    if (!fTransform)
        return;
    // Taken on each pass, ahead of the early return. Update uses only its height, as the centre of
    // the bob.
    bmVectorCopy(m_restPosition, fTransform->fPosition);
    // The effects start on the last pass only, so repeated passes do not start further copies.
    if (pass != fLastFixupPassNumber)
        return;
    if (CEffectManager* effects = Effects()) {
        const float* at = fTransform->fPosition;
        const float* facing = fTransform->fOrientation;
        m_glow = effects->HandleOf(effects->StartEffect("FX_HealthGlow", at, facing, this, fSector));
        m_particles = effects->HandleOf(effects->StartEffect("FX_HealthParticles", at, facing, this, fSector));
    }
    fTransform->fFlags |= FTRANSFORM_SCALED;
}

void CProphint::Update()
{
    const CECHintProp* ec = Class();
    // The height is rest height plus an offset, not a change to the current height, so the bob
    // cannot drift. Because it uses the sine of the spin angle, one full turn makes one full bob.
    if (fTransform)
        MovedTransform(this)->SetPosition(fTransform->fPosition[0],
                                          m_restPosition[1] + HINTPROP_BOB * std::sin(m_spinAngle),
                                          fTransform->fPosition[2]);
    m_spinAngle = Aabs(m_spinAngle + (ec ? ec->fSpinSpeed : 0.0f) * CFSystem::deltaTSeconds);
    TBMatrix spin, upright, turn;
    bmMatYRotation(spin, m_spinAngle);
    // A constant quarter turn about z, combined with the spin; only the y rotation changes from
    // frame to frame.
    bmMatZRotation(upright, BM_PI / 2.0f);
    bmMatMultiply(turn, spin, upright);
    TBQuaternion facing;
    bmMatrixToQuat(facing, turn);
    if (MovedTransform(this))
        MovedTransform(this)->SetOrientation(facing);
    if (fActorResource) {
        if (fActorResource->fInstance) {
            // The facing is also written straight to the actor's instance, which exists only at
            // times, hence the test. The flag marks its position as needing an update.
            bmQuatCopy(fActorResource->fInstance->orientation, facing);
            fActorResource->fActorFlags |= FACTOR_POSITIONDIRTY;
        }
        fActorResource->fActorFlags |= FACTOR_POSITIONDIRTYALWAYS;
    }
    if (CEffectManager* effects = Effects(); effects && fTransform) {
        // The effects do not move by themselves here; they are put at the prop's position on every
        // update.
        effects->TeleportEffect(m_glow, fTransform->fPosition, nullptr);
        effects->TeleportEffect(m_particles, fTransform->fPosition, nullptr);
    }
    CFWorldNodeProp::Update();
}

// A reset changes nothing: the spin angle, the rest position and the effects carry on as they
// were.
void CProphint::Reset() {}

void CProphint::ShowNode(int show)
{
    CFWorldNode::ShowNode(show);
    // An effect that has ended resolves to null and is skipped.
    for (const SEffectHandle* handle : {&m_glow, &m_particles})
        if (CFWorldNodeEffect* effect = Live(*handle))
            effect->ShowNode(show);
}

void CProphint::EnableNode(int enable)
{
    // The effects are enabled and disabled with the prop, through the same lookup as in ShowNode.
    CFWorldNodeAdvanced::EnableNode(enable);
    for (const SEffectHandle* handle : {&m_glow, &m_particles})
        if (CFWorldNodeEffect* effect = Live(*handle))
            effect->EnableNode(enable);
}

CFWorldNode* NodeFactory_CProphint() { return new ("File", 0, BALLOC_GAME) CProphint; }
