/*
 * Each frame moves the platform first, then turns its place on the spline into the crystal's
 * strength and switches the crystal on or off. CrystalDeactivated reverses the travel and sets
 * m_crystalPause, and until that runs out Update moves the pillar but does not touch the crystal.
 */
#include "Enemies/CPropEndBossCrystalPillar.h"

#include "Enemies/CMidGameBossCrystalEffect.h"
#include "Framework/Main/GameNodeFactories.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CWorldNodeSpline.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFSystem.h"

namespace {

constexpr float kCrystalPause = 10.0f;   // sixtieths

}   // namespace

CFWorldNode* NodeFactory_CPropEndBossCrystalPillar() { return new ("File", 0, BALLOC_GAME) CPropEndBossCrystalPillar; }

CPropEndBossCrystalPillar::~CPropEndBossCrystalPillar() = default;

CMidGameBossCrystalEffect* CPropEndBossCrystalPillar::Crystal() const
{
    const auto* const cls = dynamic_cast<const CECEndBossCrystalPillar*>(fEntityClass);
    return cls ? dynamic_cast<CMidGameBossCrystalEffect*>(cls->fCrystalEffect.node) : nullptr;
}

bool CPropEndBossCrystalPillar::AtTop() const { return m_pSpline && m_distance >= m_pSpline->length; }

void CPropEndBossCrystalPillar::Update()
{
    CPropRevRollPlatform::Update();
    if (m_crystalPause > 0.0f) {
        m_crystalPause -= CFSystem::deltaT60ths;
        return;
    }
    CMidGameBossCrystalEffect* const crystal = Crystal();
    if (!crystal || !m_pSpline || m_pSpline->length <= 0.0f)
        return;
    const CECMidGameBossCrystalEffect* const cls = crystal->Class();
    // At distance 50 of a spline 200 long, with fActivationTime 4, the strength is 0.25 * 4 = 1.
    crystal->m_strength = m_distance / m_pSpline->length * (cls ? cls->fActivationTime : 1.0f);
    if (AtTop())
        crystal->Activate();
    else
        crystal->Deactivate();
}

void CPropEndBossCrystalPillar::CrystalDeactivated()
{
    if (!AtTop() || !m_waiting)
        return;
    m_waiting = 0;
    m_direction = PLATFORM_BACKWARD;
    // Without the pause, the next Update could still find the pillar at the top and light the
    // crystal again.
    m_crystalPause = kCrystalPause;
}
