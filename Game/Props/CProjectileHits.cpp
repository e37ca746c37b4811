// A projectile's rays, beam lengths, hits, damage and blast.
#include <cmath>

#include "Effects/CExplosionManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Nodes/SBodyOwner.h"
#include "Framework/Player/SDamage.h"
#include "Framework/Props/CPropObjectBase.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CProjectileManager.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeEffect.h"

namespace {

// The callbacks need just these: the time to pick the nearest hit, the point and normal to place
// its effects.
constexpr int kRayFields = BCOLLREQ_TIME | BCOLLREQ_POINT | BCOLLREQ_NORMAL;
constexpr int kProjectileRayHits = 8;
constexpr int kShotRayExclusion = 0x4000000;
constexpr int kBeamRayExclusion = 0x6400000;
constexpr int kSideRayExclusion = 0x6000004;
constexpr float kExplosionGrowth = 20.0f;

// The node of a body whose owner record is a node's (kind 0), or null.
CFWorldNode* PropNodeOf(const _TBBody* body)
{
    // A body with no record, or with another kind such as a projectile's own sphere, gives null,
    // and the callbacks and Blast pass over it.
    const auto* owner = body ? static_cast<const SBodyOwner*>(body->userData) : nullptr;
    return owner && owner->kind == BODYOWNER_BODY ? owner->node : nullptr;
}

bool NodeIsClass(const CFWorldNode* node, EFEntityClassId id)
{
    return node && node->fEntityClass && node->fEntityClass->fId == id;
}

// The cause a direct hit of the class's damage kind deals; DAMAGEDBY_COUNT for none.
EDamagedBy HitCause(int32_t kind)
{
    // DAMAGEDBY_COUNT makes ApplyDamage return without dealing anything. Kinds without a case, 1
    // and 2 among them, count as plain projectile damage.
    switch (kind) {
    case 0:
        return DAMAGEDBY_COUNT;
    case 3:
        return DAMAGEDBY_WATER;
    case 4:
        return DAMAGEDBY_BOSSMEDIUM;
    case 5:
        return DAMAGEDBY_INSTANTDEATH;
    default:
        return DAMAGEDBY_PROJECTILE;
    }
}

// The orientation that turns the forward axis along the direction (or against it).
void AlongNormal(float* q, const float* normal, bool against)
{
    // The copy keeps the caller's hit record unchanged, as the negation works in place.
    TBVector d = {normal[0], normal[1], normal[2], 0.0f};
    if (against)
        bmVectorNegate(d);
    bmDirectionToQuat(q, d, 0.0f);
}

}   // namespace

// The projectile goes along as user data, and ProjectileRayCollisionCallback does the work of a
// hit. The projectile may be dead when this returns, so a caller must test m_active before casting
// again.
void CProjectile::CastRay(float* start, float* vector, int exclusion)
{
    if (m_pSimulation)
        bcSimulationCheckRayCollisions(m_pSimulation, start, vector, kRayFields, &ProjectileRayCollisionCallback, this,
                                       kProjectileRayHits, 0, exclusion, nullptr, nullptr);
}

// The order matters: the beam is placed, its ray length derived, and only then are the rays cast,
// because BeamHit reads ms_collRayLength and ms_distanceMoved and may shorten the beam once more.
void CProjectile::UpdateBeam()
{
    const CECProjectileManager* ec = Class();
    if (!m_pBeamInfo)
        return;
    // This static is shared by all projectiles, so it is cleared lest another beam's step reach
    // this one's BeamHit. It stays 0 until the beam has left its firer.
    ms_distanceMoved = 0.0f;
    const bool unlimited = ec->fMaxLength == PROJECTILE_UNLIMITED;
    const float maximum = ec->fMaxLength * 100.0f;
    const float dt = CFSystem::deltaTSeconds;
    TBVector forward;
    if (m_velocity[0] == 0.0f && m_velocity[1] == 0.0f && m_velocity[2] == 0.0f) {
        bmVectorCopy(m_position, m_pBeamInfo->position);
        bmQuatCopy(m_orientation, m_pBeamInfo->orientation);
    } else {
        if (ec->fGravity) {
            m_velocity[1] -= MORTAR_PROJECTILE_GRAVITY * dt;
            if (m_velocity[1] < PROJECTILE_TERMINAL_VELOCITY)
                m_velocity[1] = PROJECTILE_TERMINAL_VELOCITY;
        }
        // Speed times frame time: a velocity of (0, 0, 3000) over 0.02 seconds gives 60 units. An
        // unlimited beam adds that to m_beamLength itself; a limited one gets its visible length
        // from m_distanceTravelled.
        const float step = dt * std::sqrt(m_velocity[0] * m_velocity[0] + m_velocity[1] * m_velocity[1] +
                                          m_velocity[2] * m_velocity[2]);
        m_distanceTravelled += step;
        if (unlimited)
            m_beamLength += step;
        // Fully grown, the beam lets go of the firer's origin and flies on along its own
        // orientation. Pinning the distance to the maximum brings it back to this branch on later
        // frames.
        if (!unlimited && m_distanceTravelled >= maximum) {
            m_distanceTravelled = maximum;
            ms_distanceMoved = ec->fSpeed * 100.0f * dt;
            bmQuatToForwardVector(forward, m_orientation);
            for (int i = 0; i < 3; i++)
                m_position[i] += forward[i] * ms_distanceMoved;
        } else {
            bmVectorCopy(m_position, m_pBeamInfo->position);
            bmQuatCopy(m_orientation, m_pBeamInfo->orientation);
        }
    }
    m_position[3] = 1.0f;

    // The part of the beam still to grow is not yet there.
    const float missing = unlimited ? 0.0f : maximum - m_distanceTravelled;
    if (unlimited) {
        if (m_beamLength > PROJECTILE_MAX_BEAM_LENGTH)
            m_beamLength = PROJECTILE_MAX_BEAM_LENGTH;
        ms_collRayLength = m_beamLength;
        UpdateBeamEffects(m_beamLength / 100.0f);
    } else if (missing > 0.0f) {
        // Only the grown part is tested and drawn: with maximum and m_beamLength both 3000 and
        // 1000 travelled, 2000 is missing and the ray is 1000 long.
        ms_collRayLength = m_beamLength - missing;
        UpdateBeamEffects(ms_collRayLength / 100.0f);
    } else {
        // The ray reaches one step beyond the drawn beam; BeamHit takes ms_distanceMoved off
        // again.
        ms_collRayLength = m_beamLength + ms_distanceMoved;
        UpdateBeamEffects(m_beamLength / 100.0f);
    }

    // Cleared before the rays, so that only a hit of this frame can set it. If none does, the
    // impact effect is dropped below; otherwise it lives on and BeamHit moves it.
    m_beamHit = 0;
    bmQuatToForwardVector(forward, m_orientation);
    TBVector ray = {forward[0] * ms_collRayLength, forward[1] * ms_collRayLength, forward[2] * ms_collRayLength, 0.0f};
    CastRay(m_position, ray, kBeamRayExclusion);

    const float offsets[4] = {ec->fSideRay1, ec->fSideRay2, ec->fSideRay3, ec->fSideRay4};
    TBVector up, right;
    bmQuatToUpVector(up, m_orientation);
    bmQuatToRightVector(right, m_orientation);
    // The first two offsets go up and down, the last two right and left. A second offset of 30
    // starts its ray 30 units against the up axis; an offset of 0 casts no ray.
    const float* const axes[4] = {up, up, right, right};
    const float signs[4] = {1.0f, -1.0f, 1.0f, -1.0f};
    const float sideLength = missing > 0.0f ? m_beamLength - missing : m_beamLength;
    for (int s = 0; s < 4 && m_active; s++) {
        if (offsets[s] == 0.0f)
            continue;
        TBVector start, side;
        for (int i = 0; i < 3; i++) {
            start[i] = m_position[i] + axes[s][i] * offsets[s] * signs[s];
            side[i] = forward[i] * sideLength;
        }
        start[3] = 1.0f;
        side[3] = 0.0f;
        CastRay(start, side, kSideRayExclusion);
    }
    if (!m_beamHit)
        DropImpactEffect();
}

void CProjectile::HitEffects(const float* point, const float* normal)
{
    const CECProjectileManager* ec = Class();
    TBQuaternion q;
    AlongNormal(q, normal, false);
    StartEffectAt(ec->fHitEffect, point, q);
}

// Can run several times a frame, once for each body a ray reports, and a call may shorten
// m_beamLength but never lengthen it.
void CProjectile::BeamHit(const _TBCollision& nearest, CFWorldNode* node)
{
    const CECProjectileManager* ec = Class();
    // The time is a fraction of the ray: 0.25 with a ray length of 2000 gives 500.
    const float d = nearest.time * ms_collRayLength;
    // An obstacle nearer than this frame's own step ends a flying beam. While the beam is tied to
    // its firer the step is 0, so even d = 0 does not kill it here.
    if (d < ms_distanceMoved) {
        Kill();
        return;
    }
    if (ec->fMaxLength == PROJECTILE_UNLIMITED) {
        // The nearest obstacle of the frame cuts the beam, whatever order the bodies come in.
        if (d < m_beamLength) {
            // The cut length carries over to the next frame, which adds its step, so the beam
            // grows back gradually once the way is clear.
            UpdateBeamEffects(d / 100.0f);
            m_beamLength = d;
        }
    } else {
        const float cut = d - ms_distanceMoved;
        // The missing part is added because UpdateBeam subtracts it. With a maximum of 3000, 1000
        // travelled and a cut of 400, m_beamLength becomes 2400; after a 60-unit step 1940 is
        // missing and the next ray is 460 long.
        if ((ec->fMaxLength * 100.0f - m_distanceTravelled) + cut < m_beamLength) {
            m_beamLength = (ec->fMaxLength * 100.0f - m_distanceTravelled) + cut;
            UpdateBeamEffects(cut / 100.0f);
        }
        // A grown beam shrinks against the obstacle and dies once too short; one still growing is
        // spared, however near the obstacle.
        if (cut < g_MIN_RAY_LENGTH && m_distanceTravelled >= ec->fMaxLength * 100.0f) {
            Kill();
            return;
        }
    }
    // Playable characters show no impact effect, FENTITYCLASSID_MEKKOPLAYABLE excepted. Returning
    // here does not set m_beamHit, so an effect left on an earlier surface goes out unless another
    // hit sets the flag.
    const bool player = node && node->fEntityClass && node->fEntityClass->HasParentClass(FENTITYCLASSID_PLAYABLECHARACTER);
    if (!ec->fHitEffect[0] || (player && !NodeIsClass(node, FENTITYCLASSID_MEKKOPLAYABLE)))
        return;
    CEffectManager* effects = Effects();
    TBQuaternion q;
    AlongNormal(q, nearest.normal, true);
    // A live impact effect is moved instead of restarted on each hit; a new one starts only when
    // the handle no longer resolves.
    if (CFWorldNodeEffect* impact = effects ? effects->Resolve(m_pImpactEffect) : nullptr) {
        for (CFTransform* t : {impact->fTransform, impact->fNextTransform})
            if (t) {
                t->SetPosition(nearest.point);
                t->SetOrientation(q);
            }
    } else if (CFWorldNodeEffect* started = StartEffectAt(ec->fHitEffect, nearest.point, q)) {
        m_pImpactEffect = effects->HandleOf(started);
    }
    m_beamHit = 1;
}

int CProjectile::ProjectileRayCollisionCallback(_TBSimulation*, _TBBody* body, const float*, const float*,
                                                _TBCollision* hits, int count, void* user)
{
    auto* p = static_cast<CProjectile*>(user);
    CFWorldNode* node = PropNodeOf(body);
    const CECProjectileManager* ec = p ? p->Class() : nullptr;
    // The m_active test spares bodies reported after the one that killed the projectile. Gun
    // turrets and the firer are passed through as if absent.
    if (!ec || !p->m_active || !node || count < 1 || NodeIsClass(node, FENTITYCLASSID_GUNTURRET) ||
        node == p->m_pSource)
        return 0;
    // A node that is no prop becomes null, which ApplyDamage ignores, yet the projectile still
    // reacts to hitting it.
    p->ApplyDamage(dynamic_cast<CPropObjectBase*>(node), PROJECTILEDAMAGE_HIT);
    const _TBCollision* nearest = &hits[0];
    for (int i = 1; i < count; i++)
        if (hits[i].time < nearest->time)
            nearest = &hits[i];
    if (ec->fKind == PROJECTILE_BEAM) {
        // BeamHit may kill the beam itself, and then no hit sound follows.
        p->BeamHit(*nearest, node);
        if (!p->m_active)
            return 0;
    } else {
        p->HitEffects(nearest->point, nearest->normal);
    }
    if (ec->fDiesOnHit) {
        auto* firer = dynamic_cast<CPropObjectBase*>(p->m_pSource);
        CMode_Game* game = CMode_Game::Get();
        CGameMode_World* level = game ? game->m_pLevelWorld : nullptr;
        // Needs a firer that is a prop, since the explosion takes its room. A blast radius of 3
        // becomes 300 units.
        if (ec->fKind == PROJECTILE_LOBBED && ec->fBlastRadius != 0.0f && firer && level &&
            level->m_pExplosionManager) {
            TBVector at;
            bmVectorCopy(at, nearest->point);
            level->m_pExplosionManager->StartExplosion(firer, at, firer->fRoom, ec->fBlastRadius * 100.0f,
                                                       EXPLOSIONTYPE_BYTARGET, kExplosionGrowth, 0.0f, 0, 1);
        }
        p->Kill();
    }
    TBVector at;
    bmVectorCopy(at, nearest->point);
    // Played through the manager's sound user, as the projectile may already be free again.
    p->m_pManager->m_soundUser.PlayPropSound(ec->fHitSound, at);
    return 0;
}

int CProjectile::ProjectileBodyCollisionCallback(_TBSimulation*, _TBBody* body, _TBBody* other,
                                                 _TBSimulationCollision* collisions, int count)
{
    const auto* own = body ? static_cast<const SBodyOwner*>(body->userData) : nullptr;
    // The first body must be a projectile's own; its record's user field leads back to the
    // projectile.
    if (!other || (other->flags & BBODYFLAG_NOCOLLISION) || !own || own->kind != BODYOWNER_PROJECTILE || count < 1)
        return 1;
    CFWorldNode* node = PropNodeOf(other);
    auto* p = static_cast<CProjectile*>(own->user);
    const CECProjectileManager* ec = p ? p->Class() : nullptr;
    if (!node || !ec)
        return 1;
    p->ApplyDamage(dynamic_cast<CPropObjectBase*>(node), PROJECTILEDAMAGE_HIT);
    const _TBCollision* nearest = &collisions[0].collision;
    for (int i = 1; i < count; i++)
        if (collisions[i].collision.time < nearest->time)
            nearest = &collisions[i].collision;
    p->HitEffects(nearest->point, nearest->normal);
    // Only a request, since Kill takes the body out of the very simulation whose callback is
    // running.
    if (ec->fDiesOnHit)
        p->m_killRequest = 1;
    TBVector at;
    bmVectorCopy(at, nearest->point);
    p->m_pManager->m_soundUser.PlayPropSound(ec->fHitSound, at);
    return 1;
}

void CProjectile::ApplyDamage(CPropObjectBase* target, EProjectileApplyDamageType type)
{
    const CECProjectileManager* ec = Class();
    if (!target || !ec || target == m_pSource)
        return;
    // The whole entity class of the firer is spared, so two enemies of one class cannot hurt each
    // other with projectiles.
    if (m_pSource && m_pSource->fEntityClass && target->fEntityClass &&
        target->fEntityClass->fId == m_pSource->fEntityClass->fId)
        return;
    EDamagedBy cause = DAMAGEDBY_COUNT;
    // Only a direct hit looks at fHitDamageKind: a class of kind 4 hits with DAMAGEDBY_BOSSMEDIUM,
    // but its blast deals DAMAGEDBY_PROJECTILE or nothing.
    if (type == PROJECTILEDAMAGE_HIT)
        cause = HitCause(ec->fHitDamageKind);
    else if (ec->fBlastDamages)
        cause = DAMAGEDBY_PROJECTILE;
    if (cause == DAMAGEDBY_COUNT)
        return;
    TBVector back;
    bmQuatToForwardVector(back, m_orientation);
    bmVectorNegate(back);
    SDamage damage = SDamage::Of(cause, m_position, back);
    damage.m_pSource = nullptr;   // a projectile is no prop
    target->Damage(&damage);
}

void CProjectile::Blast()
{
    const CECProjectileManager* ec = Class();
    _TBSimulation* sim = m_pSimulation;
    // A projectile without a simulation borrows the one its firer's main body is in; failing that,
    // the blast does nothing.
    if (!sim) {
        auto* firer = dynamic_cast<CPropObjectBase*>(m_pSource);
        _TBBody* body = firer ? firer->GetMainBody() : nullptr;
        sim = body ? body->simulation : nullptr;
    }
    if (!ec || !sim || !sim->bodySentinel)
        return;
    const float radius = ec->fBlastRadius * 100.0f;
    CFWorldSector* sector = m_pSource ? m_pSource->fSector : nullptr;
    _TBBody* const sentinel = sim->bodySentinel;
    // The bodies form a ring closed by the sentinel, so coming back to it ends the walk.
    for (_TBBody* body = sentinel->nextBody; body && body != sentinel; body = body->nextBody) {
        CFWorldNode* node = PropNodeOf(body);
        if (!node || node->fSector != sector)
            continue;
        TBVector at;   // a simulated node stands where its body does
        bcBodyGetPosition(body, at, BBODYPOSREF_ROTATION);
        const float dx = at[0] - m_position[0], dy = at[1] - m_position[1], dz = at[2] - m_position[2];
        // Measured to the body's position, not its surface. With a radius of 300, an offset of
        // (200, 200, 0) is about 283 away and is hit; (200, 200, 200) is about 346 and is not.
        if (std::sqrt(dx * dx + dy * dy + dz * dz) < radius)
            ApplyDamage(dynamic_cast<CPropObjectBase*>(node), PROJECTILEDAMAGE_BLAST);
    }
}
