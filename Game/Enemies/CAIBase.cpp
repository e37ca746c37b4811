/*
 * Carries an enemy from its placement in the level through each frame. PostLoadFixup picks its
 * scale, has its pool made, resizes its collision sphere and builds the obstacle avoider from the
 * result. Update does only pool bookkeeping until the enemy is active; then it checks for a fall
 * out of the world, follows the animation's movement, turns towards m_targetOrientation and keeps
 * inside the outline before the base class updates. State changes go through the state manager by
 * RequestState. InLimbo can park an active enemy, which stops the rest of its Update.
 */
#include "Enemies/CAIBase.h"

#include <cmath>

#include "Enemies/CEnemyManager.h"
#include "Enemies/CEnemyStateManager.h"
#include "Enemies/CObstacleAvoider.h"
#include "Enemies/CAIGenericStates.h"
#include "Enemies/CAIGenericDeathState.h"
#include "Enemies/SpawnerSettings.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Nodes/CSimulationBody.h"
#include "Framework/Util/Homers.h"
#include "Framework/Util/UtilMaths.h"
#include "GameSchema/fEntityClasses.h"
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"
#include "bDisplay/bRenderState.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frRuntime/CFWorldSector.h"

// Shared by all enemies and filled by the first one constructed, so it must not be read before an
// enemy exists.
float CAIBase::ms_enemyScales[ENEMYTYPE_COUNT];
bool CAIBase::ms_scalesInitialised = false;
uint32_t CAIBase::ms_enemiesInLevelMask = 0;
const char* const CAIBase::ms_aiSoundActionNames[4] = {"growl", "attack", "pain", "die"};
// Indexed by enemy type, so the order must follow the enum. The last four names listed are null,
// and a reader has to allow for that.
const char* const CAIBase::ms_aiSoundEnemyNames[ENEMYTYPE_COUNT] = {
    "scrut_t1", "scrut_t1", "scrut_t3", "scrut_t1", "scrut",     "spin_t1",   "spin_t2", "spin_t3",
    "hench",    "spec_t1",  "spec_t2",  "spec_t3",  "crump_t1",  "crump_t2",  "crump_t3", "robo_t1",
    "robo_t2",  "robo_t3",  "vidovi_t1", "vidovi_t2", nullptr,   nullptr,     nullptr,   nullptr};
TBRenderStateBlock CAIBase::ms_RenderStateBlock_Enemy;

namespace {

// Below the world's kill height by this much, an enemy has fallen out.
constexpr float kFallOutDepth = 1000.0f;
// Without a collision primitive to measure, the avoidance radius.
constexpr float kDefaultAvoidanceRadius = 50.0f;
constexpr uint32_t kEnemyCollisionGroup = 0x200000;

// The size scale of each type (the random share is added at fix-up).
float ScaleOfType(int type)
{
    // The range tests here and in FixedScaleType lean on the order of the enum: a type inserted
    // between the two ends takes on their scale.
    if (type >= ENEMYTYPE_SCRUTTER_T3 && type <= ENEMYTYPE_SCRUTTER_T2)
        return 1.75f;
    if (type == ENEMYTYPE_HENCHMAN)
        return 1.36f;
    if (type >= ENEMYTYPE_SPECTRAL_HUNTER && type <= ENEMYTYPE_CRUMPET_T3)
        return 1.25f;
    if (type == ENEMYTYPE_VIDOVI_T1 || type == ENEMYTYPE_VIDOVI_T2)
        return 1.5f;
    return 1.0f;
}

// Whether the type's scale is exactly its table entry (no random share).
bool FixedScaleType(int type)
{
    return (type >= ENEMYTYPE_SCRUTTER_T3 && type <= ENEMYTYPE_SPINNER_T3) ||
           (type >= ENEMYTYPE_ROBOGRUNT_T1 && type <= ENEMYTYPE_ROBOGRUNT_T3) || type == ENEMYTYPE_VIDOVI_T2 ||
           type == ENEMYTYPE_GUNNERDRONE || type == ENEMYTYPE_BOMBERDRONE;
}

// The radius the obstacle avoider keeps clear for the body's primitive.
float AvoidanceRadius(const _TBCollisionGeometry* geometry)
{
    // The geometry's type decides which member of its data may be read. Only the five round shapes
    // supply a radius; any other shape, or a body with no primitive, gets 50.
    if (!geometry || !geometry->data.data)
        return kDefaultAvoidanceRadius;
    switch (geometry->type) {
    case BBODYTYPE_SPHERE: return geometry->data.sphere->radius;
    case BBODYTYPE_AACYLINDER: return geometry->data.aaCylinder->radius;
    case BBODYTYPE_AACAPSULE: return geometry->data.aaCapsule->radius;
    case BBODYTYPE_CYLINDER: return geometry->data.cylinder->radius;
    case BBODYTYPE_CAPSULE: return geometry->data.capsule->radius;
    default: return kDefaultAvoidanceRadius;
    }
}

float HorizontalDistance(const float* a, const float* b)
{
    const float dx = a[0] - b[0], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dz * dz);
}

// Whether the node is scenery of the room whose body is not loaded yet.
bool UnloadedSceneryOfRoom(CFWorldNode* node, const CFWorldNodeRoom* room)
{
    auto* body = dynamic_cast<CSimulationBody*>(node);
    if (!body || node->fRoom != room || !node->fEntityClass || !node->fEntityClass->HasClass(FENTITYCLASSID_SCENIC))
        return false;
    return !body->m_loaded;
}

}   // namespace

CPropPlayableCharacter* EnemyPlayer()
{
    // Null when there is no current character or when it is not a playable one, so callers test
    // the result.
    return dynamic_cast<CPropPlayableCharacter*>(CCharacterManager::CurrentCharacter());
}

bool PlayerEngages(const CAIBase* enemy)
{
    const CPropPlayableCharacter* player = EnemyPlayer();
    // The type is checked against the table's range before it is used as an index; without a
    // player the answer is false.
    return player && enemy->m_enemyType >= 0 && enemy->m_enemyType < ENEMYTYPE_COUNT &&
           player->m_enemyTypeTargets[enemy->m_enemyType];
}

CAIBase::CAIBase()
{
    m_pConfusedState = new ("File", 0, BALLOC_GAME) CAIGenericConfusedState(this);
    m_pSplineEntranceState = new ("File", 0, BALLOC_GAME) CAIGenericSplineEntranceState(this);
    if (!ms_scalesInitialised) {
        for (int type = 0; type < ENEMYTYPE_COUNT; type++)
            ms_enemyScales[type] = ScaleOfType(type);
        ms_scalesInitialised = true;
    }
    // The block is shared, and each constructor sets it to the same state again. Render_Foreground
    // applies it.
    bdInitRenderStateBlock(&ms_RenderStateBlock_Enemy);
    bdSetRenderStateBlockState(&ms_RenderStateBlock_Enemy, BDRENDERSTATE_LIGHTING, 1, 0);
    bdSetRenderStateBlockState(&ms_RenderStateBlock_Enemy, BDRENDERSTATE_FOG, 1, 0);
    m_shadowOn = 1;
    fPollingFlags |= FNODEPOLL_FOREGROUND;
    // The enemy hears its collisions: a thrown body lands, a knocked-back scrutter goes off at a wall.
    m_reportFlags |= PROPREPORT_COLLISIONS;
}

CAIBase::~CAIBase()
{
    // The enemy owns its states, and deleting a null pointer does nothing, so unset ones need no
    // test. A state may sit in only one of these pointers, or it would be deleted twice.
    CAIState* states[] = {m_pPatrolState, m_pChaseState, m_pAttackState, m_pDeathState, m_pHurtState,
                          m_pFrustrationState, m_pMenaceState, m_pConfusedState, m_pSplineEntranceState};
    for (CAIState* state : states)
        delete state;
    delete m_pObstacleAvoider;
}

void CAIBase::PostLoadFixup(CFMode_World* world, int pass)
{
    CPropCharacter::PostLoadFixup(world, pass);
    // The base class sees every pass, but the enemy's own set-up is done in pass 1 alone;
    // repeating it would scale the sphere a second time.
    if (pass != 1)
        return;
    // 1.
    fFlags &= ~FWORLDNODE_PAUSEROOMHIDDEN;
    // A world that is not a level leaves the manager null, and then no pool is made and the sphere
    // keeps its size.
    auto* level = dynamic_cast<CGameMode_World*>(world);
    m_pEnemyManager = level ? level->m_pEnemyManager : nullptr;
    // 2.
    m_scale = ms_enemyScales[m_enemyType];
    // The random share adds up to 0.05, so a type of scale 1.25 ends between 1.25 and 1.30 and its
    // members differ slightly in size.
    if (!FixedScaleType(m_enemyType))
        m_scale += float(bmRand()) / 32767.0f * 0.05f;
    // 3.
    _TBBody* body = fGetBody();
    _TBCollisionGeometry* geometry = body ? body->geometry : nullptr;
    // Only a body with a sphere is pooled and resized here. With another shape the collision keeps
    // its size, although Update still applies m_scale to the transform.
    if (geometry && geometry->type == BBODYTYPE_SPHERE && geometry->data.sphere) {
        if (m_pEnemyManager)
            m_pEnemyManager->CreatePool(this);
        // The pool's copies are made from the placed node before it scales itself, each with a body of its
        // own: every one of them scales its own sphere, by its own scale, as the placed node does.
        if (m_pEnemyManager && m_pEnemyManager->InPool(this)) {
            // The primitive, the geometry and the collision node each hold a radius, and all three
            // grow by the same factor so that they go on agreeing. At scale 1.75 a radius of 40
            // becomes 70.
            _TBCollisionSphere* sphere = geometry->data.sphere;
            sphere->radius *= m_scale;
            bcBodySetWorldCollisionGeometry(body, nullptr, nullptr, 1);
            geometry->radius *= m_scale;
            if (body->collisionNode)
                body->collisionNode->radius *= m_scale;
            // The sphere's centre sits at its offset from the body's origin (the feet): the offset grows
            // with the radius, so the scaled sphere still touches the ground where the feet stand. The
            // primitive is stored about the centre of rotation, which holds the offset; moving the body
            // with it keeps the origin where it was.
            float offset[4];
            // With scale 1.75 and a centre 40 above the feet, the offset is 0.75 x 40 = 30. The
            // centre rises to 70, which matches a radius grown from 40 to 70. At scale 1 the
            // offset is zero.
            for (int i = 0; i < 3; i++)
                offset[i] = (m_scale - 1.0f) * (geometry->centreOfRotation[i] + sphere->centre[i]);
            offset[3] = 1.0f;
            bcBodyOffsetCollision(body, offset, 0, BBODYSPACE_BODY);
        }
    }
    // 4.
    const float radius = AvoidanceRadius(geometry);
    // The radius was measured after the sphere was scaled, so the avoider works with the enemy's
    // real size: a radius of 70 passes 1.4. The old avoider is deleted first because the enemy
    // owns it.
    delete m_pObstacleAvoider;
    m_pObstacleAvoider = new ("File", 0, BALLOC_GAME) CObstacleAvoider(nullptr, 2.0f * radius * 0.01f, this);
    // 5.
    if (body) {
        if (body->collisionNode)
            bcCollisionNodeSetCollisionGroups(body->collisionNode, kEnemyCollisionGroup, kEnemyCollisionGroup, 0, 0,
                                              1, 1);
        bcBodySetFlags(body, BBODYFLAG_NOROOTPUSH, BBODYFLAG_NOROOTPUSH);
    }
}

// Faces the point at once, where Update turns gradually. The target, the body and the drawn actor
// all receive the same orientation, so the gradual turn has nothing left to cover and does not
// swing the enemy back.
void CAIBase::TurnTo(const float* point)
{
    if (!fTransform)
        return;
    const float* at = fTransform->fPosition;
    float direction[4] = {point[0] - at[0], 0.0f, point[2] - at[2], 1.0f};
    // A point straight above or below leaves no direction on the ground plane, so the enemy keeps
    // its facing.
    if (direction[0] == 0.0f && direction[2] == 0.0f)
        return;
    bmDirectionToQuat(m_targetOrientation, direction, 0.0f);
    if (_TBBody* body = fGetBody())
        bcBodySetOrientation(body, m_targetOrientation, BBODYPOSREF_ROTATION);
    if (fActorResource && fActorResource->fInstance)
        bmQuatCopy(fActorResource->fInstance->orientation, m_targetOrientation);
}

CState* CAIBase::RequestState(CAIState* state)
{
    if (!m_pStateManager)
        return nullptr;
    return m_pStateManager->RequestStateChange(state, false, false, nullptr, false);
}

CState* CAIBase::CurrentState() const { return m_pStateManager ? m_pStateManager->CurrentState() : nullptr; }

// The null test matters: without it, a state the enemy does not have would match when no state is
// current.
bool CAIBase::InState(const CAIState* state) const { return state && CurrentState() == state; }

// Answers 1 when the enemy is put away and 0 when it stays in play. It also shows or hides the
// node, except during the entry state, which returns before either.
int CAIBase::InLimbo()
{
    // 1.
    if (m_inEntryState)
        return 0;
    // 2.
    const float limit = float(SpawnerLimboRadius(m_pSpawnerNode)) * 100.0f;
    // 3.
    const bool roomSeen = fRoom && (fRoom->fRoomFlags & FROOM_REACHED);
    // A living enemy in a room not yet reached is put away at any distance, while a dying one is
    // judged by distance alone, so a death close to the player stays visible. A missing player or
    // transform counts as near. The limit is a hundred times the spawner's radius: 30 gives 3000
    // units.
    if (InState(m_pDeathState) || roomSeen) {
        CPropPlayableCharacter* player = EnemyPlayer();
        const bool near = !player || !player->fTransform || !fTransform ||
                          HorizontalDistance(player->fTransform->fPosition, fTransform->fPosition) <= limit;
        if (near) {
            ShowNode(1);
            return 0;
        }
    }
    // 4.
    ShowNode(0);
    // Only an active enemy becomes parked; a held one stays held until Update finds its scenery
    // loaded.
    if (m_poolState == ENEMYPOOL_ACTIVE)
        m_poolState = ENEMYPOOL_PARKED;
    if (_TBBody* body = fGetBody())
        bmVectorZero(body->velocity);
    return 1;
}

// The order of the steps matters. Root motion sets the velocity that KeepInBounds looks ahead
// with, and a position is remembered as valid only after that test has passed.
void CAIBase::Update()
{
    _TBBody* body = fGetBody();
    // 1.
    if (m_poolState == ENEMYPOOL_PARKED || m_poolState == ENEMYPOOL_HELD) {
        bool held = false;
        // The ring is circular, so the walk must stop on returning to its first node. A single
        // unloaded piece of scenery in the enemy's room is enough to hold it.
        if (fSector)
            for (CFWorldNode* node = fSector->fTypeRings[FWORLDNODETYPE_SIMULATIONOBJECT]; node && !held;) {
                held = UnloadedSceneryOfRoom(node, fRoom);
                node = node->fNextOfType;
                if (node == fSector->fTypeRings[FWORLDNODETYPE_SIMULATIONOBJECT])
                    break;
            }
        if (held) {
            m_poolState = ENEMYPOOL_HELD;
        } else {
            // Once the scenery is loaded the enemy falls back to parked with both velocities
            // cleared, so no old movement is left over. Neither branch makes it active, so step 2
            // returns after both.
            m_poolState = ENEMYPOOL_PARKED;
            if (body) {
                bmVectorZero(body->velocity);
                bmVectorZero(body->lastVelocity);
            }
        }
    }
    // 2.
    if (m_poolState != ENEMYPOOL_ACTIVE || !fTransform)
        return;
    // 3.
    if (m_scale != 1.0f) {
        // Both transforms are flagged as scaled, but the size itself is written only to the next
        // one. An enemy of scale 1 skips this.
        fTransform->fFlags |= FTRANSFORM_SCALED;
        fNextTransform->fFlags |= FTRANSFORM_SCALED;
        for (int i = 0; i < 3; i++)
            fNextTransform->fScale[i] = m_scale;
    }
    // 4.
    auto* level = CGameMode_World::Current();
    // With a lowest height of -500, the enemy has fallen out below -1500. The death state test
    // keeps the drop and the spawner removal from being repeated while it dies.
    if (level && fTransform->fPosition[1] < level->m_lowestHeight - kFallOutDepth && !InState(m_pDeathState)) {
        RequestState(m_pDeathState);
        CheckForCollectibleDrop();
        RemoveFromSpawner(SPAWNERREMOVE_DIED);
        return;
    }
    // 5.
    CPropPlayableCharacter* player = EnemyPlayer();
    // The latch holds for as long as the player's attack is active and is released afterwards;
    // without a player it stays as it is.
    if (m_hitLatch && player && !player->m_attackActive)
        m_hitLatch = 0;
    const float frame = CFSystem::deltaT60ths;
    // 6.
    if (m_animDrivesMovement)
        FollowRootMotion(frame);
    // 7.
    if (m_turnSpeed > 0.0f && body) {
        float orientation[4];
        // Normalised first, because the comparison with the target is exact and a difference in
        // length alone would count as a turn still to make.
        bmQuatNorm(orientation, body->orientation);
        bool differs = false;
        for (int i = 0; i < 4; i++)
            differs |= orientation[i] != m_targetOrientation[i];
        if (differs) {
            // The step grows with the frame's length, so the turn takes the same time at any frame
            // rate: at 30 frames a second, frame is 2 and each step is twice as large. The body,
            // next transform and actor then get the same result.
            bmQuatSlerpAtFixedSpeed(orientation, orientation, m_targetOrientation, frame * m_turnSpeed);
            bcBodySetOrientation(body, orientation, BBODYPOSREF_ROTATION);
            bmQuatCopy(fNextTransform->fOrientation, orientation);
            if (fActorResource && fActorResource->fInstance)
                bmQuatCopy(fActorResource->fInstance->orientation, orientation);
        }
    }
    // 8.
    if (!m_boundsCheckSuspended)
        m_outOfBounds = KeepInBounds();
    // 9.
    const bool hasOutline = m_pObstacleAvoider && m_pObstacleAvoider->m_pOutline;
    // Tests where the enemy stands now, not the predicted place. KeepInBounds returns the enemy to
    // this position, so only one inside the outline may be stored.
    if (hasOutline && !m_outOfBounds && m_pObstacleAvoider->CheckBounds(fTransform->fPosition, 1)) {
        bmVectorCopy(m_lastValidPosition, fTransform->fPosition);
        m_hasValidPosition = 1;
    }
    // 10.
    TestDangerousNodes();
    CPropCharacter::Update();
    // 11.
    if (player && player->fTransform && !player->IsClass(FENTITYCLASSID_MEKKOPLAYABLE) && hasOutline &&
        m_pObstacleAvoider->CheckBounds(player->fTransform->fPosition, 0) &&
        (InState(m_pChaseState) || InState(m_pPatrolState) || InState(m_pMenaceState)) && body &&
        HorizontalDistance(player->fTransform->fPosition, fTransform->fPosition) < 5.0f * AvoidanceRadius(body->geometry) &&
        m_pEnemyManager)
        m_pEnemyManager->ForceAttack(this);
    // 12.
    if (int32_t* validAction = ValidActionFlag(fActorResource); validAction && *validAction)
        RespondToValidAction();
}

void CAIBase::FollowRootMotion(float frame)
{
    // A frame of no time keeps the body's velocity: the movement cannot be turned into a speed.
    _TBBody* body = fGetBody();
    auto* moving = dynamic_cast<CFMovingTransform*>(fTransform);
    if (!fActorResource || !fActorResource->fInstance || !moving || !body || frame <= 0.0f)
        return;
    float target[4];
    // Turns the movement of one frame into a speed per second: 5 units in a frame of 2 sixtieths
    // is 5 x 60 / 2 = 150.
    for (int i = 0; i < 3; i++)
        target[i] = moving->fDisplacement[i] * 60.0f / frame;
    target[3] = 1.0f;
    // Under gravity the body's own vertical speed is added to the animation's; otherwise the blend
    // would pull a fall back towards the animation's movement and slow it.
    if (!(body->flags & BBODYFLAG_NOGRAVITY))
        target[1] += body->velocity[1];
    bcBodyLerpToVelocity(body, target, CoveredFraction(m_velocityBlend, frame));
}

// Stops the enemy before it crosses its outline. Answers 1 when it had to be put back, and 0 when
// it is inside or has no outline to keep to.
int CAIBase::KeepInBounds()
{
    if (!m_pObstacleAvoider || !m_pObstacleAvoider->m_pOutline || !fTransform)
        return 0;
    _TBBody* body = fGetBody();
    float predicted[4];
    bmVectorCopy(predicted, fTransform->fPosition);
    // Looks ahead along the velocity: at 300 units a second, a frame of 1/30 second and a
    // look-ahead of 2, the tested point lies 20 units on. Without a body the present position is
    // tested.
    if (body)
        for (int i = 0; i < 3; i++)
            predicted[i] += body->velocity[i] * CFSystem::deltaTSeconds * m_boundsLookAhead;
    if (m_pObstacleAvoider->CheckBounds(predicted, 1))
        return 0;
    if (body) {
        // Without this the same velocity would carry the body towards the edge again in the next
        // frame.
        const float still[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        bcBodySetVelocity(body, still, BBODYSPACE_WORLD);
    }
    bmVectorCopy(fNextTransform->fPosition, m_lastValidPosition);
    return 1;
}

// Height is tested first, so a point too far above or below fails even when close. Within the
// hearing radius the facing does not matter. Beyond it the cone decides, and a narrowing cone
// closes with distance: half angles of 1.2 wide and 0.4 narrow give 0.8 at half the sight range.
int CAIBase::InSight(const float* point, bool cone)
{
    if (!fTransform)
        return 0;
    float d[4] = {point[0] - fTransform->fPosition[0], point[1] - fTransform->fPosition[1],
                  point[2] - fTransform->fPosition[2], 1.0f};
    // 1.
    if (d[1] < -m_sightHeight || d[1] > m_sightHeight)
        return 0;
    // 2.
    if (std::sqrt(d[0] * d[0] + d[2] * d[2]) < m_hearingRadius)
        return 1;
    // 3.
    const float distance = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Without the cone only the hearing radius counts, so a farther point is out of sight however
    // directly the enemy faces it.
    if (!cone || !(distance < m_sightRange))
        return 0;
    // 4.
    const float half = m_narrowingCone
                           ? m_narrowHalfAngle + (m_wideHalfAngle - m_narrowHalfAngle) * (1.0f - distance / m_sightRange)
                           : m_wideHalfAngle;
    // 5.
    float forward[4];
    bmQuatToDirection(forward, fTransform->fOrientation, nullptr);
    // Both angles are taken about the vertical axis, so the point's height plays no part in the
    // cone.
    const float off = bmFindShortestAngleSigned(utilGetAngleAroundYFromVector(forward), utilGetAngleAroundYFromVector(d));
    return off > -half && off < half;
}

int CAIBase::GonePastPoint(const float* from, const float* to)
{
    const float vx = to[0] - from[0], vz = to[2] - from[2];
    const float length = std::sqrt(vx * vx + vz * vz);
    // A leg of almost no length counts as passed, which also keeps the division below from
    // dividing by zero.
    if (length < 1e-5f)
        return 1;
    // Measures how far along the leg the enemy has come, ignoring any distance to the side. On a
    // leg from (0, 0) to (0, 100) in x and z, an enemy at (30, 120) is 120 along and so past the
    // end; exactly 100 is not past.
    const float along = ((fTransform->fPosition[0] - from[0]) * vx + (fTransform->fPosition[2] - from[2]) * vz) / length;
    return along > length;
}

void CAIBase::Render_Foreground(TFRoomViewInfo* view)
{
    // Must come before the base class draws, so that the enemy is drawn with these lighting and
    // fog settings.
    bdSetRenderStateBlock(&ms_RenderStateBlock_Enemy);
    CPropCharacter::Render_Foreground(view);
}

// The base conditions answer 0, so by themselves they neither start frustration nor end it.
int CAIBase::EnterFrustrationCondition() { return 0; }

int CAIBase::ExitFrustrationCondition() { return 0; }

void CAIBase::StartProjectileFromNode(_TBActorNodeInstance*) {}

void CAIBase::BrokenPartPreRenderMid_Ground(TFRoomViewInfo*, CPropBrokenPart*) {}

void CAIBase::BrokenPartPostRenderMid_Ground(TFRoomViewInfo*, CPropBrokenPart*) {}

void CAIBase::ReleaseEnemy() {}
