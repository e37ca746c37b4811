/*
 * Gives two kinds of robot enemy their shared behaviour through state objects whose progress the
 * drone reads back: the chase sets m_arrived, and AttackCondition looks at it to decide when to
 * attack. The constructor makes the patrol, menace and death states and leaves chase, attack and
 * hurt to the derived drones, which must supply the types that the condition methods cast to
 * unchecked. A shot runs from StartProjectileFromNode through the virtual ShotOrientation to
 * m_weapon and restarts m_firingLight, which Update counts down and Render_Midground turns into
 * light. The weapon itself arrives through CopyAttributesFromSpawner.
 */
#include "Enemies/CDrone.h"

#include <cmath>

#include "Effects/CEffectManager.h"
#include "Effects/CExplosionManager.h"
#include "Enemies/AIStateHelpers.h"
#include "Enemies/CAIGenericMenaceState.h"
#include "Enemies/CAIGenericPatrolState.h"
#include "Enemies/CEnemyManager.h"
#include "Enemies/CObstacleAvoider.h"
#include "Enemies/EnemyAnimationSet.h"
#include "Enemies/SpawnerSettings.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Player/SDamage.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CMundotFountainManager.h"
#include "bActor/bActor.h"
#include "bActor/bLight.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSoundResource.h"
#include "feCore/CFSystem.h"

// Variables, not constants: the tuning records hold their addresses, so a changed time or colour
// is picked up the next time it is read. Ten sixtieths make a flash of a sixth of a second.
float g_GUNNER_DRONE_FIRING_LIGHT_TIME = 10.0f, g_BOMBER_DRONE_FIRING_LIGHT_TIME = 10.0f;
int g_GUNNER_DRONE_FIRING_LIGHT_COL_R = 255, g_GUNNER_DRONE_FIRING_LIGHT_COL_G = 128, g_GUNNER_DRONE_FIRING_LIGHT_COL_B = 0;
int g_BOMBER_DRONE_FIRING_LIGHT_COL_R = 255, g_BOMBER_DRONE_FIRING_LIGHT_COL_G = 255,
    g_BOMBER_DRONE_FIRING_LIGHT_COL_B = 128;
float g_BOMBER_DRONE_MORTAR_Y_COMPONENT = 0.5f;

// The clearance is a square: 360000 keeps a new firing position more than 600 from where the drone
// stands, so it has some way to walk.
const SDroneTuning g_gunnerDroneTuning = {
    ENEMYTYPE_GUNNERDRONE, "robo_mech_animations", "run", "s_mech_move_loop.wav", 1800.0f, 360000.0f, 1,
    &g_GUNNER_DRONE_FIRING_LIGHT_TIME,
    {&g_GUNNER_DRONE_FIRING_LIGHT_COL_R, &g_GUNNER_DRONE_FIRING_LIGHT_COL_G, &g_GUNNER_DRONE_FIRING_LIGHT_COL_B}};
// Here 640000 means more than 800 from the drone. With probesAhead at 0 the way ahead is not
// tested, and a position once chosen is kept for the whole walk.
const SDroneTuning g_bomberDroneTuning = {
    ENEMYTYPE_BOMBERDRONE, "robo_tank_animations", "walk", "s_tank_move_loop.wav", 1500.0f, 640000.0f, 0,
    &g_BOMBER_DRONE_FIRING_LIGHT_TIME,
    {&g_BOMBER_DRONE_FIRING_LIGHT_COL_R, &g_BOMBER_DRONE_FIRING_LIGHT_COL_G, &g_BOMBER_DRONE_FIRING_LIGHT_COL_B}};

namespace {

constexpr float kDroneBlend = 0.12f;
constexpr float kDroneChaseRate = 2.0f;
constexpr float kDroneArrivedSq = 90000.0f;     // within 300 of the firing position
constexpr float kDroneProbeTime = 2.0f;         // seconds between tests of the way ahead
constexpr float kDroneProbeAhead = 300.0f;
constexpr float kDroneAttackRangeSq = 1.44e6f;  // 1200 of the player on the ground plane
constexpr float kDroneTryStep = 0.17453292f;    // 10 degrees more each try
constexpr float kDroneFullTurn = 6.2831853f;
constexpr float kDroneMoveNear = 50.0f, kDroneMoveFar = 2500.0f;
constexpr float kDroneExplosionLift = 50.0f;
constexpr float kDroneExplosionRadius = 100.0f;
constexpr float kDroneDotSpread = 600.0f;

// The drone's facing on the ground plane, unit length; +z when it has none.
void FlatForward(const CAIBase* drone, float* forward)
{
    // fTransform is read without a test, so callers make sure of it first.
    bmQuatToDirection(forward, drone->fTransform->fOrientation, nullptr);
    forward[1] = 0.0f;
    forward[3] = 1.0f;
    // Flattening a drone that faces straight up or down leaves nothing to normalise, hence the
    // length test.
    if (bmVectorLen(forward) > 0.0f)
        bmVectorNorm(forward, forward);
    else
        bmVectorSet(forward, 0.0f, 0.0f, 1.0f, 1.0f);
}

// Whether the player stands inside the drone's outline; 0 without one.
int PlayerInOutline(CAIBase* drone, const float* player)
{
    return drone->m_pObstacleAvoider && drone->m_pObstacleAvoider->m_pOutline &&
           drone->m_pObstacleAvoider->CheckBounds(player, 0);
}

// The current player's position, or null.
const float* PlayerAt()
{
    CPropPlayableCharacter* player = EnemyPlayer();
    // Points into the player's transform rather than at a copy, so it is fetched afresh for each
    // use and not stored.
    return player && player->fTransform ? player->fTransform->fPosition : nullptr;
}

}   // namespace

// The chase.

CAIDroneChaseState::CAIDroneChaseState(CAIBase* owner, const SDroneTuning& tuning) : CAIChaseState(owner), m_tuning(tuning)
{
    // Made once with the state; entering and leaving the chase only start and stop it. Both test
    // for null, so a drone whose sound could not be made still walks.
    m_moveSound = owner->m_soundUser.CreateSoundPositional(AICrc(tuning.moveSound), 0, owner->fTransform, kDroneMoveNear,
                                                           kDroneMoveFar, 255, 0xC8000000, unsigned(-1));
}

// On an early return, or when the player's own position is not valid, m_target keeps its earlier
// value. When no try passes both tests, the last one tried stands.
void CAIDroneChaseState::ChooseNewTargetPoint(CAIBase* owner)
{
    const float* player = PlayerAt();
    if (!player || !owner->fTransform)
        return;
    const float* at = owner->fTransform->fPosition;
    // 1.
    float a = AIRandom() * 1.5707964f;
    // Mirrors the angle half the time, so 30 degrees becomes 330, which is 30 the other way. The
    // drone thus goes round the player on either side.
    if (AIRandom() < 0.5f)
        a = kDroneFullTurn - a;
    // 2.
    float d[4] = {at[0] - player[0], 0.0f, at[2] - player[2], 1.0f};
    // d points from the player to the drone, so an angle of 0 lies on the drone's own side of the
    // player. Its height is 0, which puts the target at the player's height.
    if (bmVectorLen(d) > 0.0f)
        bmVectorNorm(d, d);
    for (int i = 0; i < 3; i++)
        d[i] *= m_tuning.firingDistance;
    // 3. Summed in single precision: after 36 steps s is still just below 2 pi, so 37 tries at most.
    CObstacleAvoider* avoider = owner->m_pObstacleAvoider;
    // The step itself grows before it is added, so the turns pile up: from a starting angle a the
    // tries lie at a, a+10, a+30, a+60, a+100 degrees and so on.
    for (float s = 0.0f; s < kDroneFullTurn; a += (s += kDroneTryStep)) {
        if (avoider && !avoider->IsPointValid(player))
            break;
        float turned[4];
        bmVectorRotateY(turned, d, a);
        for (int i = 0; i < 3; i++)
            m_target[i] = player[i] + turned[i];
        m_target[3] = 1.0f;
        const float dx = m_target[0] - at[0], dz = m_target[2] - at[2];
        // Far enough from the drone and, where there is an avoider, on ground it accepts.
        if (dx * dx + dz * dz > m_tuning.clearanceSq && (!avoider || avoider->IsPointValid(m_target)))
            break;
    }
}

void CAIDroneChaseState::EnterState(void*, void*)
{
    ChooseNewTargetPoint(m_pOwner);
    m_pOwner->PlayAnim(AICrc(m_tuning.walkAnim), FANIMLOOP_LOOP, 0, kDroneBlend, kDroneChaseRate);
    // Cleared on each entry, or the arrival of the last walk would satisfy AttackCondition at
    // once. Nothing else clears it, so once set it holds until the chase is entered again.
    m_arrived = 0;
    m_probeTimer = kDroneProbeTime;
    if (m_moveSound)
        m_moveSound->Start();
}

int CAIDroneChaseState::Update(void* owner)
{
    CAIBase* drone = m_pOwner;
    if (!drone->fTransform)
        return CAIChaseState::Update(owner);
    const float* at = drone->fTransform->fPosition;
    m_probeTimer -= CFSystem::deltaTSeconds;
    if (CObstacleAvoider* avoider = drone->m_pObstacleAvoider) {
        float waypoint[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        // The last waypoint found is kept on the drone, so a failed search steers by that one
        // instead of by the zeros above.
        if (avoider->FindWaypoint(at, m_target, waypoint))
            bmVectorCopy(drone->m_chaseWaypoint, waypoint);
        else
            bmVectorCopy(waypoint, drone->m_chaseWaypoint);
        avoider->AlterTarget(drone, waypoint, true);
        // After AlterTarget the vector is used as a direction, not a place. atan2(x, z) measures
        // from +z: (0, 1) gives 0 and (1, 0) a quarter turn. With both at zero there is no
        // heading, and the drone keeps the one it has.
        if (waypoint[0] != 0.0f || waypoint[2] != 0.0f)
            AIFaceHeading(drone, std::atan2(waypoint[0], waypoint[2]));
    } else {
        AIFacePoint(drone, m_target);
    }
    const float dx = m_target[0] - at[0], dz = m_target[2] - at[2];
    // Measured on the ground plane, so a difference in height cannot keep the drone from arriving.
    // Arrival also takes the place of the probe for this update.
    if (dx * dx + dz * dz < kDroneArrivedSq) {
        m_arrived = 1;
    } else if (m_tuning.probesAhead && m_probeTimer <= 0.0f) {
        float ahead[4];
        FlatForward(drone, ahead);
        for (int i = 0; i < 3; i++)
            ahead[i] = at[i] + ahead[i] * kDroneProbeAhead;
        // An invalid point ahead changes the destination in mid-walk without restarting the
        // animation or the sound.
        if (drone->m_pObstacleAvoider && !drone->m_pObstacleAvoider->IsPointValid(ahead))
            ChooseNewTargetPoint(drone);
        // Rewound whatever the probe found, so a blocked drone has two seconds to turn towards its
        // new target before it is tested again.
        m_probeTimer = kDroneProbeTime;
    }
    return CAIChaseState::Update(owner);
}

void CAIDroneChaseState::LeaveState(void*)
{
    if (m_moveSound)
        m_moveSound->Stop();
}

// The death.

void CAIDroneDeathState::EnterState(void*, void*)
{
    CAIBase* drone = m_pOwner;
    // Without a transform there is no place for the effects, so explosion, sound and dots are all
    // left out; Update still releases the drone.
    if (!drone->fTransform)
        return;
    float* at = drone->fTransform->fPosition;
    float raised[4] = {at[0], at[1] + kDroneExplosionLift, at[2], 1.0f};
    CGameMode_World* world = CGameMode_World::Current();
    if (world && world->m_pExplosionManager)
        world->m_pExplosionManager->StartExplosion(drone, raised, drone->fRoom, kDroneExplosionRadius,
                                                   EExplosionType(0), 10.0f, 0.0f, 0, 0);
    if (CEffectManager* effects = AIEffects())
        effects->StartEffect("FX_BigRoboExplosion", raised, bIdentityQuaternion, nullptr, drone->fSector);
    drone->m_soundUser.PlaySoundPositional(AICrc("s_enemy_explode.wav"), at, AI_SOUND_NEAR, AI_SOUND_FAR, 255,
                                           0xC0000000);
    const int dots = SpawnerDotCount(drone->m_pSpawnerNode);
    _TBBody* body = drone->fGetBody();
    // The dots start at the drone's own position, not the raised one, and a body is optional.
    if (dots > 0 && world && world->m_pMundotFountainManager) {
        float direction[4];
        bmVectorCopy(direction, bIdentityVector);
        world->m_pMundotFountainManager->AddFountain(body ? body->simulation : nullptr, dots, at, direction,
                                                     kDroneDotSpread);
    }
}

int CAIDroneDeathState::Update(void*)
{
    // The first update ends the state, so everything the death shows has to be started in
    // EnterState.
    AIReleaseAsDead(m_pOwner);
    return 0;
}

// The drone.

CDrone::CDrone(const SDroneTuning& tuning) : m_tuning(tuning)
{
    m_enemyType = tuning.type;
    m_sightRange = 4000.0f;
    m_sightHeight = 300.0f;
    m_hearingRadius = 2000.0f;
    m_boundsLookAhead = 12.0f;
    m_turnSpeed = 0.1f;
    const unsigned int walk = AICrc(tuning.walkAnim), breathe = AICrc("breathe");
    m_pPatrolState = new ("File", 0, BALLOC_GAME)
        CAIGenericPatrolState(this, walk, breathe, AICrc("idle"), 1, 1.0f, -1.0f, 30.0f, 10.0f, AICrc(tuning.moveSound));
    m_pMenaceState = new ("File", 0, BALLOC_GAME) CAIGenericMenaceState(this, breathe, walk, 0, 0);
    m_pDeathState = new ("File", 0, BALLOC_GAME) CAIDroneDeathState(this);
}

CDrone::~CDrone() { EnemyAnimationSetRelease(m_animResource); }

int CDrone::EnterChaseCondition()
{
    const float* player = PlayerAt();
    // Without an outline this is 0, so the condition does not start a chase for such a drone.
    return player && PlayerInOutline(this, player);
}

int CDrone::ExitChaseCondition()
{
    const float* player = PlayerAt();
    // With no player the chase is not ended here.
    if (!player)
        return 0;
    if (m_pObstacleAvoider && m_pObstacleAvoider->m_pOutline)
        return !m_pObstacleAvoider->CheckBounds(player, 0);
    return !InSight(player, m_behaviourFlags & AIBEHAVIOUR_SIGHTCONE);
}

int CDrone::AttackCondition()
{
    // Without a player an arrived drone waits: an attack would end at once and be started again.
    const float* player = PlayerAt();
    if (!player || !fTransform)
        return 0;
    // Tested before the distance because firing positions lie 1800 or 1500 from the player, beyond
    // the 1200 below; a drone standing at its spot would otherwise not attack.
    if (static_cast<CAIDroneChaseState*>(m_pChaseState)->m_arrived)
        return 1;
    const float dx = player[0] - fTransform->fPosition[0], dz = player[2] - fTransform->fPosition[2];
    return dx * dx + dz * dz < kDroneAttackRangeSq;
}

int CDrone::FinishAttackCondition() { return static_cast<CAIDroneAttackState*>(m_pAttackState)->m_done; }

int CDrone::FinishHurtCondition() { return static_cast<CAIGenericHurtState*>(m_pHurtState)->m_finished; }

void CDrone::PostLoadFixup(CFMode_World* world, int pass)
{
    // Made before the base's pass 0 runs; the null test keeps a repeated pass 0 from making a
    // second set.
    if (pass == 0 && !m_animResource)
        m_animResource = EnemyAnimationSetCreate(this, m_tuning.animationSet);
    CAIBase::PostLoadFixup(world, pass);
}

void CDrone::PreShutdown(int pass)
{
    // The base goes first, so its last pass still runs with the animation set held.
    CAIBase::PreShutdown(pass);
    if (pass == fLastShutdownPassNumber)
        EnemyAnimationSetRelease(m_animResource);
}

void CDrone::Update()
{
    if (InLimbo())
        return;
    // Counted in sixtieths, unlike the chase's probe timer, which is in seconds. The clamp makes
    // it end at exactly 0, which Render_Midground tests for, and keeps the colours from going
    // negative.
    m_firingLight = std::fmax(0.0f, m_firingLight - CFSystem::deltaT60ths);
    CAIBase::Update();
}

void CDrone::CopyAttributesFromSpawner(CFWorldNode* spawnerNode)
{
    SpawnerCopyAttributes(this, spawnerNode);
    CFEntityClass* entityClass = spawnerNode ? spawnerNode->fEntityClass : nullptr;
    // The health and weapon sit at their own places in the single and the generic class.
    const auto take = [this](const auto* c) {
        // A generic lambda, since each class has its own layout: the pointer must be cast to the
        // exact class before the fields are read.
        m_health = m_maxHealth = c->fHitPoints;
        // Null when the node is no projectile manager; StartProjectileFromNode then does nothing.
        m_weapon = dynamic_cast<CProjectileManager*>(c->fProjectileManager.node);
    };
    if (!entityClass)
        return;
    // A class that matches none of the four leaves health and weapon as they stand.
    if (entityClass->HasClass(FENTITYCLASSID_GUNNERDRONE))
        take(static_cast<CECGunnerDrone*>(entityClass));
    else if (entityClass->HasClass(FENTITYCLASSID_BOMBERDRONE))
        take(static_cast<CECBomberDrone*>(entityClass));
    else if (entityClass->HasClass(FENTITYCLASSID_GUNNERDRONESPAWNER))
        take(static_cast<CECGunnerDroneSpawner*>(entityClass));
    else if (entityClass->HasClass(FENTITYCLASSID_BOMBERDRONESPAWNER))
        take(static_cast<CECBomberDroneSpawner*>(entityClass));
}

void CDrone::ShotOrientation(const float* forward, float* orientation, bool* withBeam)
{
    bmDirectionToQuat(orientation, forward, 0.0f);
    *withBeam = true;
}

void CDrone::StartProjectileFromNode(_TBActorNodeInstance* node)
{
    // Leaving here also leaves the firing light alone, so there is no flash without a shot.
    if (!m_weapon || !node || !fTransform || !fActorResource || !fActorResource->fInstance)
        return;
    baGetNodesWorldPosition(fActorResource->fInstance, node, m_shot.position, nullptr);
    m_shot.position[3] = 1.0f;
    float forward[4];
    FlatForward(this, forward);
    bool withBeam = true;
    // Virtual, so a derived drone can change the direction and withhold the beam information, in
    // which case null is passed below.
    ShotOrientation(forward, m_shot.orientation, &withBeam);
    _TBBody* body = fGetBody();
    m_weapon->FireProjectile(m_shot.position, m_shot.orientation, body ? body->simulation : nullptr, this,
                             withBeam ? &m_shot : nullptr);
    m_firingLight = *m_tuning.firingLightTime;
}

void CDrone::Render_Midground(TFRoomViewInfo* view)
{
    CMode_Game* game = CMode_Game::Get();
    _TBLightsource* light = game ? game->m_pFiringLight : nullptr;
    // Decided once, so that the light switched on before the draw is surely switched off after it.
    const bool lit = light && m_firingLight != 0.0f && fTransform;
    if (lit) {
        // The share of the flash still left scales the colour: with 5 of 10 left, 255, 128, 0
        // becomes 127, 64, 0.
        const float t = m_firingLight / *m_tuning.firingLightTime;
        float against[4];
        FlatForward(this, against);
        bmVectorNegate(against, against);
        baEnableLight(light, 1);
        baSetDirectionalLight(light, against);
        baSetLightColour(light, int(float(*m_tuning.firingLight[0]) * t), int(float(*m_tuning.firingLight[1]) * t),
                         int(float(*m_tuning.firingLight[2]) * t));
    }
    CPropCharacter::Render_Midground(view);
    // The light belongs to the game mode, not the drone; left on, it could light whatever is drawn
    // next.
    if (lit)
        baEnableLight(light, 0);
}

int CDrone::Damage(SDamage* damage)
{
    // Returns before the base sees the hit. A null damage is passed on to the base.
    if (damage && (damage->m_cause == DAMAGEDBY_PROJECTILE || damage->m_cause == DAMAGEDBY_EXPLOSION))
        return 0;
    return CAIBase::Damage(damage);
}
