/*
 * Throws rings of particles along the growing front of an explosion. Reset reads the interval from
 * the class, may shake the camera and clears the explosion pointer, so the pointer must be set
 * after each reset or no ring appears. Update counts down to the next ring and AddParticles places
 * it from the explosion's current radius, while the particle system's own emission timer is held
 * off throughout.
 */
#include "Effects/CExplosionRingEffect.h"

#include <cfloat>

#include "Cameras/FP_CCameraManager.h"
#include "Effects/CExplosionManager.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Modes/CGameMode_World.h"
#include "GameSchema/fEntityClasses.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"

CFWorldNode* NodeFactory_CExplosionRingEffect() { return new ("File", 0, BALLOC_GAME) CExplosionRingEffect; }

CExplosionRingEffect::CExplosionRingEffect() : m_pExplosion(nullptr), m_ringCountdown(0.0f), m_ringInterval(0.0f) {}

CExplosionRingEffect::~CExplosionRingEffect() = default;

CECExplosionRingEffect* CExplosionRingEffect::RingSettings() const
{
    return dynamic_cast<CECExplosionRingEffect*>(fCurrentClass);
}

void CExplosionRingEffect::HoldEmission() { fEmissionTimer = FLT_MAX; }

void CExplosionRingEffect::Reset()
{
    m_pExplosion = nullptr;
    CECExplosionRingEffect* const settings = RingSettings();
    // The interval is read afresh at every reset; the class is never written,
    // so copies sharing it and later resets all add their rings.
    m_ringInterval = m_ringCountdown = settings ? settings->fEmitInterval : 0.0f;
    CFWorldNodeParticleSystem::Reset();
    // Comes after the base reset, so that the held timer is the value that stays.
    HoldEmission();
    if (!settings || settings->fShakeStrength == 0.0f || settings->fShakeTime == 0.0f)
        return;
    CGameMode_World* const level = CGameMode_World::Current();
    FP_CCameraManager* const cameras = level ? level->m_pHintCameraManager : nullptr;
    // The shake time is multiplied by 60: 0.5 is passed as 30.
    if (cameras && fTransform)
        cameras->StartCameraShake(settings->fShakeStrength, settings->fShakeTime * 60.0f, fTransform->fPosition,
                                  settings->fShakeRange);
}

void CExplosionRingEffect::Update()
{
    // A stopping effect adds no more rings, but the base update below still runs for it.
    if (!(fEffectFlags & FEFFECT_STOPPING)) {
        m_ringCountdown -= CFSystem::deltaTSeconds;
        if (m_ringCountdown <= 0.0f) {
            AddParticles();
            // Restarts from the full interval, so an overshoot is dropped and one update adds one
            // ring at most. An interval of 0 adds a ring at each update.
            m_ringCountdown = m_ringInterval;
        }
    }
    HoldEmission();
    CFWorldNodeParticleSystem::Update();
}

void CExplosionRingEffect::AddParticles()
{
    CECExplosionRingEffect* const settings = RingSettings();
    if (!settings || !m_pExplosion || !m_pExplosion->m_rooms[0])
        return;
    // Circumference times density, cut to a whole number: radius 100 at density 0.05 gives 31. A
    // front of radius 0 gives no ring.
    const int count = int(int64_t(m_pExplosion->m_currentRadius * BM_TWOPI * settings->fRingDensity));
    if (count <= 0)
        return;
    float angle = float(bmRand()) / 32767.0f * BM_TWOPI;
    const float step = BM_TWOPI / float(count);
    for (int i = 0; i < count; i++) {
        TFParticle* const particle = AddParticle(1);
        if (!particle)
            break;
        const TBVector forward = {0.0f, 0.0f, 1.0f, 0.0f};
        TBVector direction;
        // Each particle strays by up to a quarter step either way, so neighbours stay at least
        // half a step apart.
        bmVectorRotateY(direction, forward, angle + (bmRandf() * 2.0f - 1.0f) * step / 4.0f);
        // Spreads the particles over the last growth step behind the front: radius 100 and growth
        // 8 give distances from 92 to 100.
        const float distance = m_pExplosion->m_currentRadius - bmRandf() * m_pExplosion->m_growth;
        for (int axis = 0; axis < 3; axis++)
            particle->position[axis] = m_pExplosion->m_position[axis] + direction[axis] * distance;
        particle->position[1] += settings->fRingHeight;
        angle += step;
    }
}
