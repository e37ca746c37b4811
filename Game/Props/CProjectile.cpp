// A projectile's launch, flight, life and death; its beam and hits are in
// CProjectileHits.cpp.
#include <cmath>

#include "Effects/CBossShieldEffect.h"
#include "Effects/CLaserEffect.h"
#include "Effects/CSimpleLaserBeamEffect.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Nodes/SBodyOwner.h"
#include "Framework/Props/CPropCharacter.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CProjectileManager.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bView.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeEffect.h"

// Weight of the target's height difference when LaunchSpeed adds it to the horizontal range.
float g_MORTAR_RANGE_Y_ADJUST_FAC = 1.0f;
float g_MIN_RAY_LENGTH = 10.0f;
float CProjectile::ms_collRayLength = 0.0f;
// Shared by all projectiles. UpdateBeamEffects sets a laser's speed only while this is above zero.
float CProjectile::ms_distanceMoved = 0.0f;

namespace {

// Shortest range a lobbed shot is computed for, in world units.
constexpr float kMinMortarRange = 500.0f;
// The node flags a kept effect loses: it is never paused by sector or room.
constexpr uint32_t kKeptEffectClearedFlags = FWORLDNODE_PAUSEOUTSIDESECTOR | FWORLDNODE_PAUSEOUTSIDEROOM |
                                             FWORLDNODE_PAUSESECTORHIDDEN | FWORLDNODE_PAUSEROOMHIDDEN;

}   // namespace

CEffectManager* CProjectile::Effects()
{
    CMode_Game* game = CMode_Game::Get();
    return game ? game->m_pEffectManager : nullptr;
}

CProjectile::CProjectile(CProjectileManager* manager) : CManagerBase(MANAGERTYPE_PROJECTILE), m_pManager(manager)
{
    if (manager)
        m_pTransform = new ("File", 0, BALLOC_GAME) CFTransform(m_position, FTRANSFORM_ORIENTED);
}

// The body leaves its simulation and loses its owner record before it is deleted, and the geometry
// goes after the body that uses it. The actor is detached from the transform before the transform
// itself is released.
CProjectile::~CProjectile()
{
    if (m_pBody) {
        if (m_pBody->simulation)
            bcSimulationRemoveBody(m_pBody->simulation, m_pBody);
        delete static_cast<SBodyOwner*>(m_pBody->userData);
        m_pBody->userData = nullptr;
        bcBodyDelete(m_pBody, 0);
    }
    if (m_pGeometry)
        bcCollisionGeometryDelete(m_pGeometry, 1);
    if (m_pActor) {
        m_pActor->SetTransform(nullptr);
        m_pActor->Release();
    }
    if (m_pTransform)
        m_pTransform->Release();
}

const CECProjectileManager* CProjectile::Class() const { return m_pManager ? m_pManager->Class() : nullptr; }

EProjectileKind CProjectile::GetType() const
{
    const CECProjectileManager* ec = Class();
    return ec ? EProjectileKind(ec->fKind) : PROJECTILE_SHOT;
}

// A lobbed shot gets the speed that carries it to the current character at the angle it is already
// aimed; other kinds, or a missing target, use the class speed times 100. The class must exist,
// which SetupProjectile checks before calling.
float CProjectile::LaunchSpeed(const float* forward) const
{
    const CECProjectileManager* ec = Class();
    const float speed = ec->fSpeed * 100.0f;
    CPropCharacter* target = CCharacterManager::CurrentCharacter();
    if (ec->fKind != PROJECTILE_LOBBED || !target || !target->fTransform)
        return speed;
    const float* at = target->fTransform->fPosition;
    const float dx = at[0] - m_position[0];
    const float dz = at[2] - m_position[2];
    // A higher target counts as further away: 800 units across and 100 up make a range of 900 at a
    // factor of 1.
    float range = std::sqrt(dx * dx + dz * dz) + (at[1] - m_position[1]) * g_MORTAR_RANGE_Y_ADJUST_FAC;
    // The minimum also covers a target far below, whose height difference could make the range
    // negative and leave the square root without a real value.
    if (range < kMinMortarRange)
        range = kMinMortarRange;
    const float theta = std::atan2(forward[1], std::sqrt(forward[0] * forward[0] + forward[2] * forward[2]));
    const float sin2 = std::sin(2.0f * theta);
    // Aimed at or below the horizontal the ballistic speed has no real value: the launch speed then.
    if (!(sin2 > 0.0f))
        return speed;
    // The range formula for a throw, solved for speed: v = sqrt(g * range / sin 2θ). At 45 degrees
    // the sine is 1 and the speed is lowest; at 30 degrees it is 0.87, so the shot must leave
    // about 7 percent faster.
    return std::sqrt(MORTAR_PROJECTILE_GRAVITY * range / sin2);
}

// A null or empty name starts nothing and returns null, so a class may leave any of its effects
// blank.
CFWorldNodeEffect* CProjectile::StartEffectAt(const char* name, const float* position, const float* orientation) const
{
    CEffectManager* effects = Effects();
    if (!effects || !name || !name[0])
        return nullptr;
    return effects->StartEffect(name, position, orientation, nullptr, m_pSource ? m_pSource->fSector : nullptr);
}

// Effects are held as handles and looked up at each use. The result can be null, and callers have
// to test it.
CFWorldNodeEffect* CProjectile::Kept(int k) const
{
    CEffectManager* effects = Effects();
    return effects ? effects->Resolve(m_pEffects[k]) : nullptr;
}

// Kept effects are turned half round the Y axis relative to the projectile; SetupProjectile and
// Update both use this, so they agree.
void CProjectile::KeptOrientation(float* out) const
{
    TBQuaternion half;
    bmQuatYRotation(half, BM_PI);
    bmQuatMultiply(out, m_orientation, half);
}

// Readies the projectile for a new flight, including one used before. The manager is stored first
// because Class() reads through it; without a class the rest of the state stays as it was.
void CProjectile::SetupProjectile(CProjectileManager* manager, float* position, float* orientation,
                                  _TBSimulation* simulation, CFWorldNode* source, SBeamLaserInfo* beam)
{
    m_pManager = manager;
    const CECProjectileManager* ec = Class();
    if (!ec)
        return;
    bmVectorCopy(m_position, position);
    m_position[3] = 1.0f;
    bmVectorCopy(m_startPosition, m_position);
    bmQuatCopy(m_orientation, orientation);
    m_pSimulation = simulation;
    m_pSource = source;
    m_pBeamInfo = beam;

    TBVector forward;
    bmQuatToForwardVector(forward, m_orientation);
    // LaunchSpeed reads m_position, so the position has to be copied before this call.
    const float speed = LaunchSpeed(forward);
    for (int i = 0; i < 3; i++)
        m_velocity[i] = forward[i] * speed;
    m_velocity[3] = 1.0f;

    // With a body and a simulation, physics flies the projectile. Otherwise UpdateShot moves it by
    // hand from m_velocity.
    if (m_pBody && simulation) {
        if (!m_pBody->simulation)
            bcSimulationAddBody(simulation, m_pBody, nullptr, nullptr);
        bcBodyEnable(m_pBody, 0);
        bBodyStop(m_pBody);
        bBodySetPosition(m_pBody, m_position, BBODYPOSREF_ROTATION, 0);
        bcBodySetOrientation(m_pBody, m_orientation, BBODYPOSREF_ROTATION);
        bSimUpdateBodyContacts(simulation, m_pBody);
        bcBodySetVelocity(m_pBody, m_velocity, BBODYSPACE_WORLD);
    }
    if (m_pTransform) {
        m_pTransform->SetPosition(m_position);
        m_pTransform->SetOrientation(m_orientation);
    }

    if (CEffectManager* effects = Effects()) {
        // The launch effect's handle is not stored, so it stays where it was started, while the
        // kept effects below are moved along by Update.
        StartEffectAt(ec->fLaunchEffect, m_position, m_orientation);
        const char* const names[PROJECTILE_KEPT_EFFECTS] = {ec->fEffect1, ec->fEffect2, ec->fEffect3, ec->fEffect4};
        TBQuaternion facing;
        KeptOrientation(facing);
        for (int k = 0; k < PROJECTILE_KEPT_EFFECTS; k++) {
            CFWorldNodeEffect* effect = StartEffectAt(names[k], m_position, facing);
            // The slot is written even when no effect started, so it cannot go on naming one from
            // an earlier flight.
            m_pEffects[k] = effects->HandleOf(effect);
            if (!effect)
                continue;
            effect->fFlags &= ~kKeptEffectClearedFlags;
            // A laser takes its ground height from the character that fired it, or from the
            // turret's own height. For any other source it keeps the value it has.
            if (auto* laser = dynamic_cast<CLaserEffect*>(effect)) {
                if (auto* character = dynamic_cast<CPropCharacter*>(source))
                    laser->m_groundHeight = character->m_groundHeight;
                else if (source && source->fEntityClass && source->fEntityClass->fId == FENTITYCLASSID_GUNTURRET &&
                         source->fTransform)
                    laser->m_groundHeight = source->fTransform->fPosition[1];
            }
        }
    }

    m_active = 1;
    m_pImpactEffect = {};
    m_timeLeft = ec->fLife;
    m_killRequest = 0;
    m_distanceTravelled = 0.0f;
    // An unlimited length is stored as 0; otherwise hundreds become units, so 15 gives 1500.
    m_beamLength = ec->fMaxLength == PROJECTILE_UNLIMITED ? 0.0f : ec->fMaxLength * 100.0f;
    // This needs the effects started above. The length goes in unscaled, because UpdateBeamEffects
    // does its own conversion.
    if (ec->fKind == PROJECTILE_SHOT)
        UpdateBeamEffects(ec->fMaxLength);
}

// Moves first, then checks the shield, brings the effects along and counts down the life, so that
// each step sees this frame's position.
void CProjectile::Update()
{
    const CECProjectileManager* ec = Class();
    if (!ec || !m_active)
        return;
    if (ec->fKind == PROJECTILE_BEAM)
        UpdateBeam();
    else
        UpdateShot();
    // The move can end the flight; nothing after this may run on a dead projectile.
    if (!m_active)
        return;

    // Damage kind 5 passes through the shield. Any other projectile inside it dies without a blast
    // or an expire effect.
    CBossShieldEffect* shield = g_pBossShieldEffect;
    if (shield && (shield->fFlags & FWORLDNODE_ENABLED) && ec->fHitDamageKind != 5 &&
        shield->IsPointInsideShield(m_position, 1)) {
        Kill();
        return;
    }
    if (m_pActor && m_pActor->fIsLoaded())
        m_pActor->Update(CFSystem::deltaT60ths);
    TBQuaternion facing;
    KeptOrientation(facing);
    for (int k = 0; k < PROJECTILE_KEPT_EFFECTS; k++)
        if (CFWorldNodeEffect* effect = Kept(k)) {
            // Both the current and the next transform are set, so the effect has the same place
            // whichever of them is read.
            for (CFTransform* t : {effect->fTransform, effect->fNextTransform})
                if (t) {
                    t->SetPosition(m_position);
                    t->SetOrientation(facing);
                }
        }

    if (m_timeLeft != PROJECTILE_UNLIMITED) {
        m_timeLeft -= CFSystem::deltaTSeconds;
        if (m_timeLeft <= 0.0f) {
            // The blast and the expire effect come before Kill, which clears the simulation and
            // the effect handles.
            if (ec->fBlastRadius > 0.0f)
                Blast();
            StartEffectAt(ec->fExpireEffect, m_position, m_orientation);
            DropImpactEffect();
            Kill();
        }
    }
    // A requested kill has no blast or expire effect. The active test prevents a second Kill when
    // the life ran out in this same frame.
    if (m_killRequest && m_active)
        Kill();
    if (m_pTransform) {
        m_pTransform->SetPosition(m_position);
        m_pTransform->SetOrientation(m_orientation);
    }
}

// With a body in a simulation, position, orientation and velocity are only read back, and the
// gravity and ray below are skipped.
void CProjectile::UpdateShot()
{
    const CECProjectileManager* ec = Class();
    const float dt = CFSystem::deltaTSeconds;
    if (m_pBody && m_pBody->simulation) {
        bcBodyGetPosition(m_pBody, m_position, BBODYPOSREF_ROTATION);
        m_position[3] = 1.0f;
        bcBodyGetOrientation(m_pBody, m_orientation, BBODYPOSREF_ROTATION);
        bcBodyGetVelocity(m_pBody, m_velocity, BBODYSPACE_WORLD);
        return;
    }
    if (ec->fGravity) {
        m_velocity[1] -= MORTAR_PROJECTILE_GRAVITY * dt;
        // The terminal velocity is a negative value, so this limits falling and leaves upward
        // speed alone.
        if (m_velocity[1] < PROJECTILE_TERMINAL_VELOCITY)
            m_velocity[1] = PROJECTILE_TERMINAL_VELOCITY;
    }
    TBVector step = {m_velocity[0] * dt, m_velocity[1] * dt, m_velocity[2] * dt, 0.0f};
    // The ray covers this frame's whole step before the position changes, so something thin
    // between the two points is not jumped over. At 6000 units a second and 60 frames a second, a
    // step is 100 units.
    CastRay(m_position, step, 0x4000000);
    for (int i = 0; i < 3; i++)
        m_position[i] += step[i];
}

// The length is in hundreds of units: the simple beam takes it as it is, the laser in units, so 15
// becomes 1500.
void CProjectile::UpdateBeamEffects(float length)
{
    m_beamEffectLength = length;
    const CECProjectileManager* ec = Class();
    for (int k = 0; k < PROJECTILE_KEPT_EFFECTS; k++) {
        CFWorldNodeEffect* effect = Kept(k);
        if (auto* simple = dynamic_cast<CSimpleLaserBeamEffect*>(effect)) {
            simple->m_beamLength = length;
        } else if (auto* laser = dynamic_cast<CLaserEffect*>(effect)) {
            laser->m_length = length * 100.0f;
            if (ms_distanceMoved > 0.0f && ec)
                laser->m_speed = ec->fSpeed * 100.0f;
        }
    }
}

// Null and effects already stopping are ignored, so callers can pass whatever a handle resolves
// to.
void CProjectile::SwitchOff(CFWorldNodeEffect* effect)
{
    if (effect && !(effect->fEffectFlags & FEFFECT_STOPPING))
        effect->SwitchOff();
}

void CProjectile::DropImpactEffect()
{
    CEffectManager* effects = Effects();
    SwitchOff(effects ? effects->Resolve(m_pImpactEffect) : nullptr);
    m_pImpactEffect = {};
}

// Ends the flight but keeps the body, actor and transform, so SetupProjectile can launch the same
// object again. Each effect is switched off before its handle is cleared, since the handle is the
// only way to find it.
void CProjectile::Kill()
{
    m_active = 0;
    if (m_pBody && m_pBody->simulation)
        bcSimulationRemoveBody(m_pBody->simulation, m_pBody);
    m_pSimulation = nullptr;
    for (int k = 0; k < PROJECTILE_KEPT_EFFECTS; k++) {
        SwitchOff(Kept(k));
        m_pEffects[k] = {};
    }
    m_pBeamInfo = nullptr;
    DropImpactEffect();
    if (m_pManager)
        m_pManager->StopProjectilesSound(this);
}

// Solid parts are drawn with blending off and depth writes on, then the colour-keyed parts with
// blending on. Blending is still on when this returns.
void CProjectile::Render()
{
    if (!m_pActor || !m_pActor->fIsLoaded())
        return;
    bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);
    bdSetRenderState(BDRENDERSTATE_ZWRITE, 1, 0);
    bdSetRenderState(BDRENDERSTATE_ALPHABLEND, 0, 0);
    m_pActor->RenderSolidPass();
    bdSetRenderState(BDRENDERSTATE_ALPHABLEND, 1, 0);
    m_pActor->RenderCKeyPass();
}
