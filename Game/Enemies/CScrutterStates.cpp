// The scrutter's states: its patrol to a handed-out knot, its chase with the
// fuse lit, its detonation, its death and its short stunned spell.
#include "Effects/CExplosionManager.h"
#include "Enemies/AIStateHelpers.h"
#include "Enemies/CEnemyManager.h"
#include "Enemies/CObstacleAvoider.h"
#include "Enemies/CScrutter.h"
#include "Enemies/CScrutterSpawner.h"
#include "Enemies/EnemyAnimationSet.h"
#include "Enemies/SpawnerSettings.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Player/SDamage.h"
#include "Props/CMundotFountainManager.h"
#include "Props/CWorldNodeSpline.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeSimple.h"

namespace {

constexpr float kScrutterBlend = 0.12f;
constexpr float kScrutterRunRate = 0.57f;
constexpr float kScrutterWaitReachSq = 22500.0f;   // within 150 of the player on the ground plane
constexpr float kScrutterWaitAbove = 120.00001f;   // and less than this above him, it waits for its fuse
constexpr float kScrutterCutStun = 1.5f;            // stunned, it runs on with this much of its 2 s left
constexpr float kScrutterExplosionLift = 50.0f;
constexpr float kScrutterExplosionRadius = 200.0f;
constexpr float kScrutterDotSpread = 600.0f;

}   // namespace

// The patrol.

CAIScrutterPatrolState::CAIScrutterPatrolState(CScrutter* owner)
    : CAIGenericPatrolState(owner, AICrc("scrutterwalk"), AICrc("breathe"), 0, 0, 1.0f, 50.0f, 30.0f, 10.0f, 0)
{
    // For the other types m_pRefPoint stays null, which also makes EnterState leave their second
    // node as it is.
    if (owner->m_enemyType != ENEMYTYPE_SCRUTTER_T1)
        return;
    // This state owns the point, while the owner's second path node merely refers to it; the
    // destructor therefore clears that pointer before the delete.
    m_pRefPoint = new ("File", 0, BALLOC_GAME) CFWorldNodeRefPoint;
    m_pRefPoint->InitNode();   // its transform: where the knot lies
    owner->m_pSecondPathNode = m_pRefPoint;
}

CAIScrutterPatrolState::~CAIScrutterPatrolState()
{
    if (m_pRefPoint && m_pOwner->m_pSecondPathNode == m_pRefPoint)
        m_pOwner->m_pSecondPathNode = nullptr;
    delete m_pRefPoint;
}

void CAIScrutterPatrolState::EnterState(void* owner)
{
    auto* scrutter = static_cast<CScrutter*>(m_pOwner);
    EnemyAnimationSetKeep(scrutter, scrutter->m_animResource);
    if (m_pRefPoint) {
        // A knot from a scrutter spawner on the class's spline; without one the scrutter walks to none.
        auto* spawner = dynamic_cast<CScrutterSpawner*>(scrutter->m_pSpawner);
        CWorldNodeSpline* spline = scrutter->m_knotSpline;
        // Each entry asks again, so a scrutter that comes back to its patrol uses up another knot
        // of the spawner.
        const int knot = spawner ? spawner->FindAvailableKnotIndex(scrutter) : -1;
        if (knot >= 0 && spline && knot < spline->knotCount && m_pRefPoint->fTransform && scrutter->fTransform) {
            float* at = m_pRefPoint->fTransform->fPosition;
            bmVectorCopy(at, spline->knots[knot].position);
            at[3] = 1.0f;
            const float* from = scrutter->fTransform->fPosition;
            // Height is left out, so the point faces level along the line from the scrutter to the
            // knot. A scrutter already standing there gives no direction, and the orientation
            // stays as it was.
            float look[4] = {at[0] - from[0], 0.0f, at[2] - from[2], 1.0f};
            if (bmVectorLen(look) > 0.0f)
                bmDirectionToQuat(m_pRefPoint->fTransform->fOrientation, look, 0.0f);
            scrutter->m_pSecondPathNode = m_pRefPoint;
        } else {
            scrutter->m_pSecondPathNode = nullptr;
        }
    }
    // Runs last, so that the generic entry finds the second node already chosen.
    CAIGenericPatrolState::EnterState(owner);
}

// The chase.

CAIScrutterChaseState::CAIScrutterChaseState(CScrutter* owner) : CAIChaseState(owner), m_pScrutter(owner) {}

void CAIScrutterChaseState::EnterState(void*, void*)
{
    m_pScrutter->StartDetonation();
    // Clears the heading of an earlier chase, which Update would otherwise follow until
    // FindWaypoint first succeeds.
    bmVectorSet(m_heading, 0.0f, 0.0f, 0.0f, 1.0f);
}

int CAIScrutterChaseState::Update(void* owner)
{
    CScrutter* scrutter = m_pScrutter;
    CPropPlayableCharacter* player = EnemyPlayer();
    if (!player || !player->fTransform || !scrutter->fTransform)
        return 0;
    const float* p = player->fTransform->fPosition;
    const float* at = scrutter->fTransform->fPosition;
    const float dx = p[0] - at[0], dz = p[2] - at[2];
    // The distance is compared squared and without height: 80 and 120 along the axes give 20800
    // and it waits, 90 and 120 give exactly 22500 and it runs. The height test is one-sided, so a
    // scrutter anywhere below the player passes it too.
    if (dx * dx + dz * dz < kScrutterWaitReachSq && at[1] - p[1] < kScrutterWaitAbove) {
        AIPlayIfNotPlaying(scrutter, AICrc("breathe"), FANIMLOOP_LOOP, kScrutterBlend, 1.0f);
        return CAIChaseState::Update(owner);
    }
    AIPlayIfNotPlaying(scrutter, AICrc("scrutterrun"), FANIMLOOP_LOOP, kScrutterBlend, kScrutterRunRate);
    if (CObstacleAvoider* avoider = scrutter->m_pObstacleAvoider) {
        float waypoint[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        // When no waypoint is found, the last good heading stays in use instead of the scrutter
        // stopping its turn.
        if (avoider->FindWaypoint(at, p, waypoint))
            bmVectorCopy(m_heading, waypoint);
        // AlterTarget works on a copy, so its change lasts for this frame and does not build up in
        // m_heading.
        bmVectorCopy(waypoint, m_heading);
        avoider->AlterTarget(scrutter, waypoint, false);
        // A zero heading has no direction; atan2 would give 0 for it and turn the scrutter towards
        // +z. A heading along +x gives a quarter turn.
        if (waypoint[0] != 0.0f || waypoint[2] != 0.0f)
            AIFaceHeading(scrutter, std::atan2(waypoint[0], waypoint[2]));
    } else {
        AIFacePoint(scrutter, p);
    }
    return CAIChaseState::Update(owner);
}

void CAIScrutterChaseState::LeaveState(void*) { m_pScrutter->StopDetonation(); }

// The detonation.

void CAIScrutterExplosionState::EnterState(void*, void*)
{
    // Gravity is off while the animation plays, so a scrutter caught in the air does not drop;
    // Update turns it on again when the animation is over.
    if (_TBBody* body = m_pOwner->fGetBody())
        bcBodySetFlags(body, BBODYFLAG_NOGRAVITY, BBODYFLAG_NOGRAVITY);
    m_pOwner->PlayAnim(AICrc("detonate"), FANIMLOOP_ONCE, 0, kScrutterBlend, 1.0f);
    m_stage = 0;
}

int CAIScrutterExplosionState::Update(void*)
{
    CAIBase* scrutter = m_pOwner;
    // Stage 0 waits for the animation. The frame that finds it over just moves to stage 1, and the
    // damage begins with the next update.
    if (m_stage == 0) {
        if (!scrutter->IsAnimPlaying(AICrc("detonate"))) {
            if (_TBBody* body = scrutter->fGetBody())
                bcBodySetFlags(body, BBODYFLAG_NOGRAVITY, 0);
            m_stage = 1;
        }
        return 0;
    }
    // The amount is the full health, not what is left of it, and it is dealt again on each update
    // for as long as this state lasts.
    SDamage damage{DAMAGEDBY_PROJECTILE, scrutter->m_maxHealth, {0, 0, 0, 1}, {0, 1, 0, 1}, nullptr};
    scrutter->Damage(&damage);
    return 0;
}

// The death.

void CAIScrutterDeathState::EnterState(void*, void*)
{
    CAIBase* scrutter = m_pOwner;
    if (!scrutter->fTransform)
        return;
    float* at = scrutter->fTransform->fPosition;
    scrutter->m_soundUser.PlaySoundPositional(AICrc("s_small_explosion.wav"), at, AI_SOUND_NEAR, AI_SOUND_FAR, 255,
                                              0xC0000000);
    // The explosion is centred above the body, while sound and dots start at its position: at
    // height 10 the explosion is at 60 and the dots are at 10.
    float raised[4] = {at[0], at[1] + kScrutterExplosionLift, at[2], 1.0f};
    CGameMode_World* world = CGameMode_World::Current();
    if (world && world->m_pExplosionManager)
        world->m_pExplosionManager->StartExplosion(nullptr, raised, scrutter->fRoom, kScrutterExplosionRadius,
                                                   EExplosionType(1), 10.0f, 0.0f, 0, 0);
    const int dots = SpawnerDotCount(scrutter->m_pSpawnerNode);
    _TBBody* body = scrutter->fGetBody();
    // A spawner node that gives no dots means no fountain. A missing body does not stop it; the
    // fountain then gets a null simulation.
    if (dots > 0 && world && world->m_pMundotFountainManager) {
        float direction[4];
        bmVectorCopy(direction, bIdentityVector);
        world->m_pMundotFountainManager->AddFountain(body ? body->simulation : nullptr, dots, at, direction,
                                                     kScrutterDotSpread);
    }
}

int CAIScrutterDeathState::Update(void*)
{
    // The release waits for the first update, so that the entry still has the transform, body and
    // spawner node its effects are made from.
    AIReleaseAsDead(m_pOwner);
    return 0;
}

// The hurt.

CAIScrutterHurtState::CAIScrutterHurtState(CAIBase* owner) : CAIGenericHurtState(owner, 0, 1, 0, 0) {}

void CAIScrutterHurtState::EnterState(void* owner, void* data)
{
    // Copied before the generic entry, so that the entry already finds the knock-down decided.
    m_alwaysKnockedDown = m_pOwner->m_knockedBack;
    CAIGenericHurtState::EnterState(owner, data);
}

int CAIScrutterHurtState::Update(void* owner)
{
    if (m_stage == 2 && m_stunTimer < kScrutterCutStun) {
        // The generic update is left out on this frame, since the rest of the stun is being cut
        // off for the chase.
        m_pOwner->RequestState(m_pOwner->m_pChaseState);
        return 0;
    }
    return CAIGenericHurtState::Update(owner);
}

void CAIScrutterHurtState::LeaveState(void* owner)
{
    // Both flags end with this hurt. A knock-back flag left set would be copied by the next
    // EnterState and turn a plain hurt into a knock-down.
    m_alwaysKnockedDown = 0;
    m_pOwner->m_knockedBack = 0;
    CAIGenericHurtState::LeaveState(owner);
}
