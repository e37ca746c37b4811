/*
 * Turns a turret's gun and fires it: Update decides from the character's sector, distance and
 * bearing whether to track, warn or fire, UpdateTurret then turns the gun or runs the warm-up
 * down, and UpdateShooting launches from the resulting pose. The firing state, the fire request
 * and the gun orientation carry the decision from step to step, so their order matters. A
 * projectile held in m_pProjectile blocks further shots until DropProjectile forgets it. The
 * turret manager at the end sizes its array in one fix-up pass, fills it in the next and is then
 * searched for the nearest live turret.
 */
#include "Props/CPropGunTurret.h"

#include <algorithm>
#include <cmath>

#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Props/CPropCharacter.h"
#include "Framework/Util/UtilQueries.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/PickUpEffects.h"
#include "bActor/bActorInstance.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFResourceClient.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeEffect.h"

const float g_TURRET_FIRING_OFFSET[4] = {0.0f, 60.0f, -130.0f, 1.0f};

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDegrees = kPi / 180.0f;
// A class arc of this many degrees or more skips the clamp in UpdateTurret.
constexpr float kUnlimitedArc = 180.0f;
constexpr int kTurretScore = 500;
constexpr float kTurretPopUpSeconds = 2.0f;
constexpr float kShotManagerRise = 200.0f;

// Differences between yaws must pass through here so that the gun takes the short way round: from
// 170 to -170 degrees the raw difference is -340, which wraps to 20.
float WrapAngle(float a)
{
    while (a > kPi)
        a -= 2.0f * kPi;
    while (a < -kPi)
        a += 2.0f * kPi;
    return a;
}

// The gun's forward direction for a yaw.
void YawForward(float yaw, float* out)
{
    TBQuaternion q;
    bmQuatYRotation(q, yaw);
    bmQuatToForwardVector(out, q);
}

// The yaw whose forward direction points along the direction's horizontal part.
float YawOf(const float* direction)
{
    // Measured once, on the first call: it finds whether a positive yaw turns the forward
    // direction toward +x or -x, so that YawOf undoes YawForward whichever way bmQuatYRotation
    // turns.
    static const float sign = [] {
        TBVector quarter;
        YawForward(kPi * 0.5f, quarter);
        return quarter[0] > 0.0f ? 1.0f : -1.0f;
    }();
    // atan2 of two zeros is 0, so a character exactly above or below the turret gives yaw 0.
    return std::atan2(sign * direction[0], direction[2]);
}

CEffectManager* Effects()
{
    CMode_Game* game = CMode_Game::Get();
    return game ? game->m_pEffectManager : nullptr;
}

}   // namespace

CFWorldNode* NodeFactory_CPropGunTurret() { return new ("File", 0, BALLOC_GAME) CPropGunTurret; }

CPropGunTurret::~CPropGunTurret()
{
    DropProjectile();
    // StartKeptEffect took away these effects' delete-when-finished flag, so the turret has to
    // stop them itself.
    if (CEffectManager* effects = Effects())
        for (SEffectHandle* kept : {&m_pWarningEffect, &m_pFiringEffect})
            if (CFWorldNodeEffect* effect = effects->Resolve(*kept))
                effects->StopEffect(effect);
}

const CECGunTurret* CPropGunTurret::TurretClass() const
{
    return IsClass(FENTITYCLASSID_GUNTURRET) ? static_cast<const CECGunTurret*>(fEntityClass) : nullptr;
}

CProjectileManager* CPropGunTurret::Manager() const
{
    const CECGunTurret* ec = TurretClass();
    return ec ? dynamic_cast<CProjectileManager*>(ec->fProjectileManager.node) : nullptr;
}

bool CPropGunTurret::FiresBeams() const
{
    CProjectileManager* manager = Manager();
    return manager && manager->Class() && manager->Class()->fKind == PROJECTILE_BEAM;
}

void CPropGunTurret::PostLoadFixup(CFMode_World* world, int pass)
{
    CPropDestructableObject::PostLoadFixup(world, pass);
    // Registration comes before the early return below because the turret manager needs the second
    // pass as well as the first.
    if (auto* level = dynamic_cast<CGameMode_World*>(world); level && level->m_pTurretManager)
        level->m_pTurretManager->AddTurret(this, pass);
    const CECGunTurret* ec = TurretClass();
    if (pass != 0 || !fTransform || !ec)
        return;
    bmQuatCopy(m_gunOrientation, fTransform->fOrientation);
    if (fActorResource)
        fActorResource->SetCallback(&CPropGunTurret::ActorResourceCallback, this);
    bmQuatCopy(m_restOrientationInverse, fTransform->fOrientation);
    // Negating x, y and z inverts a unit quaternion; UpdateTurret uses the inverse to express the
    // gun's turn relative to the rest pose.
    for (int i = 0; i < 3; i++)
        m_restOrientationInverse[i] = -m_restOrientationInverse[i];
    // Kept as a cosine to compare with a dot product. The arc counts to each side of the rest
    // direction: 60 degrees gives 0.5 and allows 120 degrees in all.
    m_cosArc = std::cos(ec->fTurnArc * kDegrees);
    bmQuatToForwardVector(m_restDirection, fTransform->fOrientation);
    m_restDirection[1] = 0.0f;
    m_restDirection[3] = 0.0f;
    m_restYaw = WrapAngle(YawOf(m_restDirection));
    m_yaw = m_restYaw;
}

void CPropGunTurret::ActorResourceCallback(EFResourceClientReason reason, CFResourceClient*, CFResourceClient*,
                                           void* data)
{
    // The node belongs to the actor, so the pointer must not outlive it; Update looks the gun up
    // again by name once it is null.
    if (reason == 1 || reason == 3)
        static_cast<CPropGunTurret*>(data)->m_pGunNode = nullptr;
}

void CPropGunTurret::SwapToActor(unsigned int crc)
{
    // The base swaps first, since the lookup below must search the new actor.
    CPropDestructableObject::SwapToActor(crc);
    m_pGunNode = fActorResource ? fActorResource->FindNode(bkStringLwrCRC("gun", 0)) : nullptr;
}

bool CPropGunTurret::CharacterInSector(CFWorldNode** character) const
{
    // Written even when the result is false, so callers must go by the return value and not by the
    // pointer.
    CPropCharacter* current = CCharacterManager::CurrentCharacter();
    *character = current;
    return current && current->fSector == fSector;
}

void CPropGunTurret::DropProjectile()
{
    // A projectile that is no longer active is just forgotten. Clearing the pointer is what lets
    // UpdateShooting fire again.
    if (m_pProjectile && m_pProjectile->m_active)
        m_pProjectile->Kill();
    m_pProjectile = nullptr;
    SwitchOffFiringEffect();
}

void CPropGunTurret::SwitchOffFiringEffect()
{
    CEffectManager* effects = Effects();
    // Switched off, not stopped: the handle is kept so that StartKeptEffect can switch the same
    // effect on again.
    if (CFWorldNodeEffect* firing = effects ? effects->Resolve(m_pFiringEffect) : nullptr)
        firing->SwitchOff();
}

void CPropGunTurret::MuzzlePosition(float* out) const
{
    // The offset's frame looks down -z, the gun's orientation (and the
    // projectiles it fires) down +z: turned half a turn, the muzzle lies
    // ahead of the gun, where its shots leave it, not behind it.
    TBQuaternion half, frame;
    bmQuatYRotation(half, kPi);
    // With the gun at identity, the half turn takes the offset (0, 60, -130) to (0, 60, 130).
    bmQuatMultiply(frame, m_gunOrientation, half);
    TBVector offset;
    bmQuatRotateVector2(offset, frame, g_TURRET_FIRING_OFFSET);
    for (int i = 0; i < 3; i++)
        out[i] = fTransform->fPosition[i] + offset[i];
    out[3] = 1.0f;
}

void CPropGunTurret::StartKeptEffect(SEffectHandle& kept, uint32_t nameCrc)
{
    CEffectManager* effects = Effects();
    if (!effects)
        return;
    // The existing effect is not moved here; UpdateTurret carries the shown one to the muzzle.
    if (CFWorldNodeEffect* effect = effects->Resolve(kept)) {
        effect->SwitchOn();
        return;
    }
    if (!nameCrc)
        return;
    TBVector muzzle;
    MuzzlePosition(muzzle);
    CFWorldNodeEffect* effect = effects->StartEffect(nameCrc, muzzle, fTransform->fOrientation, nullptr, fSector);
    if (!effect)
        return;
    // With the flag left on, the effect would be deleted when it finished and the handle could not
    // bring it back for the next warning or burst.
    effect->fEffectFlags &= ~FEFFECT_DELETEWHENFINISHED;
    kept = effects->HandleOf(effect);
}

void CPropGunTurret::Update()
{
    const CECGunTurret* ec = TurretClass();
    if (!ec || !fTransform)
        return;
    // 1 and 2.
    CFWorldNode* character = nullptr;
    const bool inSector = CharacterInSector(&character);
    // This comes before the gun lookup, so leaving the sector drops the projectile even while the
    // actor has no gun node.
    if (m_pProjectile && !inSector)
        DropProjectile();
    // 3. No gun, nothing at all.
    if (!m_pGunNode && fActorResource)
        m_pGunNode = fActorResource->FindNode(bkStringLwrCRC("gun", 0));
    if (!m_pGunNode)
        return;
    // 4. The cone about the gun's current yaw.
    bool inCone = false;
    if (inSector && character->fTransform) {
        const float d[3] = {character->fTransform->fPosition[0] - fTransform->fPosition[0], 0.0f,
                            character->fTransform->fPosition[2] - fTransform->fPosition[2]};
        // The class's range is in hundreds of position units, and height is ignored. A range of 12
        // becomes 1200, or 1,440,000 squared; a character 900 away in x and 700 in z, at
        // 1,300,000, is within it.
        const float range = ec->fDetectRange * 100.0f;
        inCone = d[0] * d[0] + d[2] * d[2] < range * range &&
                 std::fabs(WrapAngle(YawOf(d) - m_yaw)) <= ec->fDetectAngle * kDegrees;
    }
    // 5 and 6.
    if (inCone) {
        // Only a tracking gun starts a warning, so staying in the cone does not restart the
        // warm-up.
        if (m_firingState == TURRET_TRACKING) {
            m_firingState = TURRET_WARNING;
            // The class gives milliseconds: 1500 becomes 1.5 s.
            m_warmUpTimer = ec->fWarmUp / 1000.0f;
            StartKeptEffect(m_pWarningEffect, ec->fWarningEffect);
        }
    } else {
        // Leaving the cone ends firing but not a warning, whose warm-up runs on in UpdateTurret.
        if (m_firingState == TURRET_FIRING) {
            m_firingState = TURRET_TRACKING;
            // A held shot stays held until the character leaves the sector: one shot per visit.
            if (FiresBeams())
                DropProjectile();
            else
                SwitchOffFiringEffect();
        }
        m_fireRequest = 0;
    }
    // 7.
    UpdateTurret();
    // Runs after the turn so that a shot leaves along this frame's gun orientation.
    UpdateShooting();
    // 8.
    if (CProjectileManager* manager = Manager()) {
        const CECProjectileManager* kind = manager->Class();
        if (kind && kind->fKind == PROJECTILE_BEAM) {
            // FireProjectile was given the address of m_beamInfo, so refreshing it each frame
            // keeps a beam on the turning gun. For the shot kind it instead holds a pose above the
            // turret with the prop's own orientation.
            MuzzlePosition(m_beamInfo.position);
            bmQuatCopy(m_beamInfo.orientation, m_gunOrientation);
        } else if (kind && kind->fKind == PROJECTILE_SHOT) {
            bmVectorCopy(m_beamInfo.position, fTransform->fPosition);
            m_beamInfo.position[1] += kShotManagerRise;
            bmQuatCopy(m_beamInfo.orientation, fTransform->fOrientation);
        }
    }
    // 9.
    CPropDestructableObject::Update();
    // A turret taken out of play by its death steps leaves no beam burning behind it.
    if (m_deathState != DESTRUCTABLE_ALIVE && m_deathState != DESTRUCTABLE_HIT && !(fFlags & FWORLDNODE_ENABLED))
        DropProjectile();
}

void CPropGunTurret::UpdateTurret()
{
    const CECGunTurret* ec = TurretClass();
    const float dt = CFSystem::deltaTSeconds;
    CEffectManager* effects = Effects();
    // 1.
    TBVector gunForward;
    bmQuatToForwardVector(gunForward, m_gunOrientation);
    const float currentYaw = YawOf(gunForward);
    // 2.
    if (m_firingState == TURRET_WARNING) {
        // Only the other branch turns the gun, so it holds its yaw during the warning and turns
        // again while firing.
        m_warmUpTimer -= dt;
        if (m_warmUpTimer < 0.0f) {
            // UpdateShooting runs next in the same update, so the shot can leave at once. The
            // request stands until the character is out of the cone.
            m_fireRequest = 1;
            m_firingState = TURRET_FIRING;
            if (CFWorldNodeEffect* warning = effects ? effects->Resolve(m_pWarningEffect) : nullptr)
                warning->SwitchOff();
            StartKeptEffect(m_pFiringEffect, ec->fFiringEffect);
        }
    } else {
        // 3. Tracking: the aim decided now and then, the rate eased toward it. The
        // rate wanted is the fastest from which the acceleration still stops the gun
        // on the aim; turning flat out until the aim is passed would swing the gun
        // ever wider past the character.
        m_retargetTimer -= dt;
        CPropCharacter* character = CCharacterManager::CurrentCharacter();
        // Between decisions the gun steers to the remembered m_aimYaw, so it lags a moving
        // character by up to the steer interval. The sector is not tested: the gun turns toward
        // the current character wherever it is.
        if (m_retargetTimer < 0.0f && character && character->fTransform) {
            m_retargetTimer = ec->fSteerInterval / 1000.0f;
            const float d[3] = {character->fTransform->fPosition[0] - fTransform->fPosition[0], 0.0f,
                                character->fTransform->fPosition[2] - fTransform->fPosition[2]};
            m_aimYaw = YawOf(d);
        }
        const float maximum = ec->fTurnSpeed * kDegrees;
        const float acceleration = ec->fTurnAcceleration * kDegrees;
        const float left = WrapAngle(m_aimYaw - currentYaw);
        // A gun slowing at a from speed v stops within v²/2a, so the fastest usable rate is sqrt(2
        // * a * left). With 90 degrees/s² and 20 degrees left that is 60 degrees/s, or the class's
        // turn speed if lower; copysign gives it the direction of the aim.
        const float wanted = std::copysign(std::fmin(maximum, std::sqrt(2.0f * acceleration * std::fabs(left))), left);
        const float step = acceleration * dt;
        // The rate moves toward the wanted one by at most one step of acceleration: at 90
        // degrees/s² and a 0.1 s frame, by 9 degrees/s.
        m_turnRate += std::clamp(wanted - m_turnRate, -step, step);
        // The last step lands on the aim rather than past it.
        if (dt > 0.0f && std::fabs(m_turnRate * dt) > std::fabs(left) && m_turnRate * left >= 0.0f)
            m_turnRate = left / dt;
        m_yaw = WrapAngle(m_yaw + m_turnRate * dt);
        if (ec->fTurnArc < kUnlimitedArc) {
            TBVector forward;
            YawForward(m_yaw, forward);
            // The dot product is the cosine of the angle from rest and falls as the gun turns
            // away: with an arc of 60 degrees, a gun at 70 gives 0.34, below 0.5, and is put back
            // at 60 on the side it was on.
            if (forward[0] * m_restDirection[0] + forward[2] * m_restDirection[2] < m_cosArc) {
                const float side = WrapAngle(m_yaw - m_restYaw) >= 0.0f ? 1.0f : -1.0f;
                m_yaw = WrapAngle(m_restYaw + side * ec->fTurnArc * kDegrees);
                // Without this the rate built up against the stop would have to be worked off
                // before the gun could turn back.
                m_turnRate = 0.0f;
            }
        }
        bmQuatYRotation(m_gunOrientation, m_yaw);
    }
    // 4. The shown effect follows the muzzle, turned to face out of it.
    SEffectHandle* shown = m_firingState == TURRET_WARNING  ? &m_pWarningEffect
                           : m_firingState == TURRET_FIRING ? &m_pFiringEffect
                                                            : nullptr;
    CFWorldNodeEffect* effect = shown && effects ? effects->Resolve(*shown) : nullptr;
    // An idle effect is left where it is.
    if (effect && !(effect->fEffectFlags & FEFFECT_IDLE)) {
        TBVector muzzle;
        MuzzlePosition(muzzle);
        TBQuaternion half, facing;
        bmQuatYRotation(half, kPi);
        bmQuatMultiply(facing, m_gunOrientation, half);
        for (CFTransform* t : {effect->fTransform, effect->fNextTransform})
            if (t) {
                t->SetPosition(muzzle);
                t->SetOrientation(facing);
            }
    }
    // 5.
    if (m_pGunNode) {
        TBQuaternion relative;
        // Taking out the rest orientation leaves only the turn away from rest, which is what an
        // additional node orientation needs; a gun at rest gives identity.
        bmQuatMultiply(relative, m_gunOrientation, m_restOrientationInverse);
        baSetAdditionalNodeOrientation(m_pGunNode, relative, fActorResource ? fActorResource->fInstance : nullptr);
    }
}

void CPropGunTurret::UpdateShooting()
{
    CFWorldNode* character = nullptr;
    CProjectileManager* manager = Manager();
    // A destroyed turret fires no more, though the request from its last aim still stands.
    const bool destroyed = m_deathState != DESTRUCTABLE_ALIVE && m_deathState != DESTRUCTABLE_HIT;
    // A held projectile blocks firing, so a request that stands for many frames still gives one
    // shot.
    if (!m_fireRequest || destroyed || !CharacterInSector(&character) || m_pProjectile || !manager)
        return;
    // The pose is filled in before firing because its address goes to the projectile; it is a
    // member and so outlives this call.
    bmQuatCopy(m_beamInfo.orientation, m_gunOrientation);
    MuzzlePosition(m_beamInfo.position);
    TBVector muzzle;
    bmVectorCopy(muzzle, m_beamInfo.position);
    _TBBody* body = GetMainBody();
    m_pProjectile = manager->FireProjectile(muzzle, m_gunOrientation, body ? body->simulation : nullptr, this,
                                            &m_beamInfo);
}

void CPropGunTurret::DestroyObject()
{
    // A beam goes out at once, while a shot already fired is left until Update finds the turret
    // disabled by its death.
    if (m_pProjectile && FiresBeams())
        DropProjectile();
    CPropDestructableObject::DestroyObject();
    float screen[2] = {0.0f, 0.0f};
    // Without a transform the points are still scored, with the pop-up at (0, 0).
    if (fTransform)
        PickUpScreenPoint(fTransform->fPosition, screen);
    ScorePickUpPoints(kTurretScore, screen, kTurretPopUpSeconds);
}

void CPropGunTurret::LoadNode(char** cursor)
{
    CPropDestructableObject::LoadNode(cursor);
    // The record holds no firing state, so a loaded turret starts from tracking and must warn
    // again before it fires.
    m_firingState = TURRET_TRACKING;
    m_fireRequest = 0;
    DropProjectile();
}

int CPropGunTurret::SaveNode(char** cursor) { return CPropDestructableObject::SaveNode(cursor); }

CTurretManager::~CTurretManager() { delete[] m_pTurrets; }

void CTurretManager::AddTurret(CPropGunTurret* turret, int pass)
{
    // Every turret must have had pass 0 before one gets a later pass, as the array is sized from
    // the count at that moment: three turrets counted make an array of three.
    if (pass == 0) {
        if (!m_pTurrets)
            m_capacity++;
        return;
    }
    if (!m_pTurrets && m_capacity > 0)
        m_pTurrets = new ("File", 0, BALLOC_GAME) CPropGunTurret*[m_capacity]();
    // Storing on pass 1 alone keeps later passes from adding a turret twice.
    if (pass == 1 && m_pTurrets && m_count < m_capacity)
        m_pTurrets[m_count++] = turret;
}

CPropGunTurret* CTurretManager::FindClosestActiveTurret(float* position, float& rangeSquared, float* facing,
                                                        float cosLimit)
{
    CPropGunTurret* found = nullptr;
    for (int i = 0; i < m_count; i++) {
        CPropGunTurret* turret = m_pTurrets[i];
        if (!turret || !turret->fTransform ||
            (turret->m_deathState != DESTRUCTABLE_ALIVE && turret->m_deathState != DESTRUCTABLE_HIT))
            continue;
        // The scan cannot stop at the first match: each accepted turret lowers rangeSquared, so
        // the last accepted is the nearest. Squared distances of 900, 400 and 600 accept the first
        // two and return the second. The caller's variable is changed too.
        if (UtilNearerInFront(turret->fTransform->fPosition, position, rangeSquared, facing, cosLimit))
            found = turret;
    }
    return found;
}
