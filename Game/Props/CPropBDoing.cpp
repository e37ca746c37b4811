/*
 * Copies the pad's journey and steering values from its class at load, answers hits with an
 * animation and a sound, and turns a distance along the journey into a point on the spline.
 * GetJourneyPosition relies on the spline and length that PostLoadFixup stored.
 */
#include "Props/CPropBDoing.h"

#include <algorithm>

#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Player/SDamage.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CWorldNodeSpline.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFAnimationResource.h"
#include "feCore/CFTransform.h"

namespace {

constexpr int kPadMaterial = 4;

}   // namespace

void CPropBDoing::PostLoadFixup(CFMode_World* world, int pass)
{
    CPropObjectBase::PostLoadFixup(world, pass);
    if (pass == fFirstFixupPassNumber || !IsClass(FENTITYCLASSID_B_DOING))
        return;
    const auto* ec = static_cast<const CECB_Doing*>(fEntityClass);
    m_bLetsPlayerAct = ec->fActInMidAir;
    m_pJourneySpline = dynamic_cast<CWorldNodeSpline*>(ec->fJourneySpline.node);
    m_steerStrength = float(ec->fSteeringScale);
    m_canSteer = ec->fSteering;
    m_journeyLength = m_pJourneySpline ? m_pJourneySpline->GetLength(nullptr) : 0.0f;
    m_journeySpeed = ec->fJourneySpeed;
    m_bounceSound = ec->fSound;
    if (_TBBody* body = GetMainBody())
        body->material = kPadMaterial;
}

// The curve parameter grows in proportion to the distance. With a length of 1000 and a greatest
// parameter of 5, a distance of 250 gives 1.25, and 1500 is held at 1000 and gives 5. Without a
// spline, out is left untouched.
void CPropBDoing::GetJourneyPosition(float* out, float distance)
{
    if (!m_pJourneySpline)
        return;
    // The negated test also holds a NaN distance at the start.
    const float held = !(distance > 0.0f) ? 0.0f : std::min(distance, m_journeyLength);
    const float t = m_journeyLength > 0.0f ? held / m_journeyLength * m_pJourneySpline->GetMaxT() : 0.0f;
    m_pJourneySpline->GetPointOnCurve(t, out, 1);
}

int CPropBDoing::Damage(SDamage* damage)
{
    if (!damage || damage->m_cause < DAMAGEDBY_LIGHTHIT || damage->m_cause > DAMAGEDBY_CRUSH)
        return 0;
    const auto* ec = IsClass(FENTITYCLASSID_B_DOING) ? static_cast<const CECB_Doing*>(fEntityClass) : nullptr;
    auto* actor = dynamic_cast<CFAnimatingActorResource*>(fActorResource);
    // The animation needs a loaded animating actor. The sound does not depend on it, and the hit
    // counts as answered even if neither plays.
    if (ec && ec->fHitAnimation && actor && actor->GetAnimationResource())
        actor->PlayAnim(ec->fHitAnimation, FANIMLOOP_ONCE, 0, 0.0f, 1.0f, 0.0f, nullptr);
    if (m_bounceSound && fTransform)
        m_soundUser.PlayPropSound(m_bounceSound, fTransform->fPosition);
    return 1;
}

CFWorldNode* NodeFactory_CPropBDoing() { return new ("File", 0, BALLOC_GAME) CPropBDoing; }
