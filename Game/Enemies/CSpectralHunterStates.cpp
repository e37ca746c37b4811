/*
 * These are the states a spectral creature runs, from the ride in through a portal, over the chase
 * and the sneaker's and spitter's attacks, to the blue state and death. Most steering here sets a
 * heading for the creature to turn to while its animation moves it; the portal ride and the
 * sneaker's charge switch that off and move it themselves. The blue state is the hub: it flees,
 * waits out the bite, travels home and releases the creature to its pool, and death hands over to
 * it. What an EnterState changes on the body, collision groups or drawing must be undone by the
 * matching LeaveState or by EndCreature, because pooled creatures are used again.
 */
#include "Enemies/CSpectralHunterStates.h"

#include <cmath>
#include <cstring>

#include "Characters/CPropGulpo.h"
#include "Dialogue/CGhostAttachmentManager.h"
#include "Effects/CPortalEffect.h"
#include "Enemies/AIStateHelpers.h"
#include "Enemies/CGenericSpawner.h"
#include "Enemies/CObstacleAvoider.h"
#include "Enemies/CSpectralHunter.h"
#include "Enemies/CSpectralEffect.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Player/SDamage.h"
#include "Framework/Props/CPropAttachment.h"
#include "Framework/Util/Homers.h"
#include "Framework/Util/MoveObjectToSector.h"
#include "Framework/Util/UtilDraw.h"
#include "Framework/Util/UtilMaths.h"
#include "Framework/Worlds/CBaseWorld.h"
#include "GameSchema/fEntityClasses.h"
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bBody.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSoundResource.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFWorldNodeEffect.h"

// One effect node serves every creature, so a second creature eaten soon after the first moves and
// restarts the same effect.
CFWorldNodeEffect* CAISpectralHunterBlueState::ms_pCollectionEffect = nullptr;

namespace {

// The tunnel takes progress as elapsed time over this: 1.25 seconds in gives 0.5.
constexpr float kBlueTunnelTime = 2.5f, kBlueTunnelRange = 100.0f;
constexpr float kBlueGravityDelay = 2.0f;
constexpr uint32_t kBlueOutOfSpace = 0x102;
constexpr int kBlueEnteredPriority = 65, kBlueLeftPriority = 64;
// 720 sixtieths are 12 seconds.
constexpr float kBlueOrangeGhostTime = 720.0f;   // sixtieths
// The squared distances are compared with FlatSquared, which takes no root; changing a range means
// squaring it again.
constexpr float kBlueNearRunTo = 40000.0f;       // 200 units, squared
constexpr float kBlueLookAhead = 80.0f;
constexpr float kBlueHomeReached = 10000.0f;     // 100 units, squared
constexpr float kBlueHomeDirect = 90000.0f;      // 300 units, squared
constexpr int32_t kBlueHomeUpdates = 360;
constexpr float kBlueHomeStep = 100.0f;
constexpr int kBlueHomeSteps = 10;
constexpr int kBlueCollisionGroup = 10;
constexpr float kChaseProbe = 120.0f;
constexpr float kSneakerContact = 10000.0f;      // 100 units, squared
constexpr int kSneakerCollisionGroup = 0x40000;
// The step is added once per update and not scaled by time: 400, 800, then 1200 from the third
// update on.
constexpr float kSneakerSpeedStep = 400.0f, kSneakerTopSpeed = 1200.0f;
constexpr float kSneakerAhead = 600.0f, kSneakerTargetNear = 100.0f;
// The aim limit is in radians, 45 degrees to either side.
constexpr float kSpitterSprayMin = 3.0f, kSpitterAimWithin = 0.7853982f;
constexpr float kSpitterSweepTurn = 0.006f, kSpitterTurn = 0.25f, kSpitterReAim = 1.0f;
constexpr float kDeathFallDepth = 1000.0f;

// The cast is unchecked, so it may be used only from states whose owner is a CSpectralHunter.
CSpectralHunter* HunterOf(CAIBase* enemy) { return static_cast<CSpectralHunter*>(enemy); }

// Height is left out, so a creature hovering above a point still counts as having reached it.
// Offsets of 3 and 4 give 25, not 5.
float FlatSquared(const float* a, const float* b)
{
    const float dx = a[0] - b[0], dz = a[2] - b[2];
    return dx * dx + dz * dz;
}

// Null when there is no player or he has no transform; callers must test it before reading a
// coordinate.
const float* PlayerPosition()
{
    CPropPlayableCharacter* player = EnemyPlayer();
    return player && player->fTransform ? player->fTransform->fPosition : nullptr;
}

// Callers pass the mask again as the value to set the exclusion bits and 0 to clear them. Without
// a body or collision node nothing happens.
void SetCollisionGroups(CAIBase* enemy, int exclusionMask, int exclusionValue)
{
    if (_TBBody* body = enemy->fGetBody(); body && body->collisionNode)
        bcCollisionNodeSetCollisionGroups(body->collisionNode, 0, 0, exclusionMask, exclusionValue, 1, 1);
}

// The flags go in as the mask, and again as the value when switching on, so a call names just the
// bits it means to change.
void SetBodyFlags(CAIBase* enemy, uint32_t flags, bool on)
{
    if (_TBBody* body = enemy->fGetBody())
        bcBodySetFlags(body, flags, on ? flags : 0);
}

void StopBody(CAIBase* enemy)
{
    if (_TBBody* body = enemy->fGetBody())
        bcBodySetVelocity(body, bIdentityVector, BBODYSPACE_WORLD);
}

// The target orientation along the way (roll 0); nothing for no way.
// Steers towards the point through the outline's waypoints, on the ground plane; false when the 80 units
// ahead are not valid. The avoider turns its waypoint into an offset from the creature, not a point.
bool SteerTowards(CAIBase* enemy, const float* point, bool includePlayer)
{
    const float* at = enemy->fTransform->fPosition;
    float way[4] = {point[0] - at[0], 0.0f, point[2] - at[2], 1.0f};
    CObstacleAvoider* avoider = enemy->m_pObstacleAvoider;
    if (avoider) {
        // A waypoint that was found is remembered; when the search fails the last remembered one
        // is used instead, so the creature keeps its course rather than heading straight through
        // an obstacle.
        if (avoider->FindWaypoint(at, point, way))
            bmVectorCopy(enemy->m_chaseWaypoint, way);
        else
            bmVectorCopy(way, enemy->m_chaseWaypoint);
        avoider->AlterTarget(enemy, way, includePlayer);
    }
    // Standing on the spot gives no direction. Returning true here avoids a division by zero and
    // does not make the caller pick a new point.
    const float length = std::hypot(way[0], way[2]);
    if (length == 0.0f)
        return true;
    // The angle is taken as x over z, so 0 looks along positive z.
    AIFaceHeading(enemy, std::atan2(way[0], way[2]));
    if (!avoider)
        return true;
    // The way is scaled to 80 units: an offset of (30, 40) has length 50 and gives a test point 48
    // and 64 away.
    const float ahead[4] = {at[0] + kBlueLookAhead * way[0] / length, at[1], at[2] + kBlueLookAhead * way[2] / length,
                            1.0f};
    return avoider->IsPointValid(ahead);
}

// The creature leaves play: no attachments, released to its pool, out of its spawner, eyes culled again.
void EndCreature(CSpectralHunter* creature)
{
    if (creature->m_pAttachmentManager) {
        creature->m_pAttachmentManager->Detach();
        creature->m_pAttachmentManager->SetAllAttachmentsVisible(0);
    }
    // Undoes the suspended bounds check and the collision exclusion that BeEaten set, so the
    // creature does not carry them into its next life.
    creature->m_outOfBounds = creature->m_boundsCheckSuspended = 0;
    SetCollisionGroups(creature, kBlueCollisionGroup, 0);
    AIReleaseAsDead(creature);
    // BeEaten clears this flag for the way home; it is set again here for the next use of the
    // eyes.
    if (auto* eyes = dynamic_cast<CPropEyeAttachment*>(creature->EyeAttachment()))
        eyes->m_lateReset = 1;
}

}   // namespace

// ------------------------------------------------------------ portal entry

CAISpectralCreaturePortalEntryState::CAISpectralCreaturePortalEntryState(CSpectralHunter* owner)
    : CAIEntryState(owner, false), m_pCreature(owner)
{
}

void CAISpectralCreaturePortalEntryState::EnterState(void* owner, void* data)
{
    CAIEntryState::EnterState(owner, data);
    CSpectralHunter* creature = m_pCreature;
    CPortalEffect* portal = creature->m_pPortal;
    m_elapsed = 0.0f;
    // The same flags are cleared in LeaveState, and once more when the blue state is entered.
    SetBodyFlags(creature, kBlueOutOfSpace, true);
    if (portal) {
        portal->AddEnemyToVortex(creature);
        if (portal->fTransform && creature->fNextTransform)
            creature->fNextTransform->SetOrientation(portal->fTransform->fOrientation);
    }
    creature->SetInsideSpectralPortal(1);
    if (CPropAttachment* eyes = creature->EyeAttachment()) {
        // The extra pass slot serves as storage for the eyes' midground priority, which LeaveState
        // reads back. It must be saved before the next line overwrites it, and both lines must run
        // before SetForegroundPriority changes the foreground value.
        eyes->fRenderPriority[FRENDERPASS_EXTRA] = eyes->fRenderPriority[FRENDERPASS_MIDGROUND];
        eyes->fRenderPriority[FRENDERPASS_MIDGROUND] = eyes->fRenderPriority[FRENDERPASS_FOREGROUND];
    }
    if (CFWorldNodeEffect* trail = creature->HunterTrail())
        trail->ShowNode(0);
    creature->SetForegroundPriority(kBlueEnteredPriority);
    // Update places the creature along the tunnel itself, so the animation must not move it as
    // well.
    creature->m_animDrivesMovement = 0;
    creature->fFlags |= FWORLDNODE_STATIC;
}

int CAISpectralCreaturePortalEntryState::Update(void* owner)
{
    CSpectralHunter* creature = m_pCreature;
    CPortalEffect* portal = creature->m_pPortal;
    // Time is added before the position is asked for, so the first update is already a little way
    // into the tunnel.
    m_elapsed += CFSystem::deltaTSeconds;
    if (portal && portal->fTransform) {
        for (CFTransform* t : {creature->fTransform, creature->fNextTransform})
            if (t)
                t->SetOrientation(portal->fTransform->fOrientation);
        float at[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        int inside = 0, done = 0;
        portal->GetTunnelPosition(at, m_elapsed / kBlueTunnelTime, kBlueTunnelRange, &inside, &done);
        // Any velocity left in the body would pull the creature away from the tunnel position
        // written below.
        StopBody(creature);
        // The vortex is told only when inside differs from the flag kept on the creature, so an
        // enemy is not added or removed twice in a row.
        if (creature->m_insidePortal && !inside) {
            portal->RemoveEnemyFromVortex(creature);
            creature->SetInsideSpectralPortal(0);
        } else if (!creature->m_insidePortal && inside) {
            portal->AddEnemyToVortex(creature);
            creature->SetInsideSpectralPortal(1);
        }
        // Current and next transform both get the position, so the two do not disagree about where
        // the creature is.
        for (CFTransform* t : {creature->fTransform, creature->fNextTransform})
            if (t)
                t->SetPosition(at);
        AIPlayIfNotPlaying(creature, AICrc("angryrun"), FANIMLOOP_ONCE, 0.12f, 1.0f);
        // Only the request is made here; the portal clean-up is left to LeaveState, which
        // therefore also covers leaving early for another reason.
        if (done)
            creature->RequestState(creature->m_pPatrolState);
    } else {
        // Without a portal there is no tunnel to ride: it patrols at once.
        creature->RequestState(creature->m_pPatrolState);
    }
    return CAIEntryState::Update(owner);
}

void CAISpectralCreaturePortalEntryState::LeaveState(void* owner)
{
    CSpectralHunter* creature = m_pCreature;
    CPortalEffect* portal = creature->m_pPortal;
    SetBodyFlags(creature, kBlueOutOfSpace, false);
    // Takes back the midground priority that EnterState stored in the extra slot.
    if (CPropAttachment* eyes = creature->EyeAttachment())
        eyes->fRenderPriority[FRENDERPASS_MIDGROUND] = eyes->fRenderPriority[FRENDERPASS_EXTRA];
    if (CFWorldNodeEffect* trail = creature->HunterTrail())
        trail->ShowNode(1);
    CAIEntryState::LeaveState(owner);
    creature->SetForegroundPriority(kBlueLeftPriority);
    creature->m_animDrivesMovement = 1;
    creature->fFlags &= ~FWORLDNODE_STATIC;
    // Still in the vortex when the tunnel never let it out: it must not be drawn there again.
    if (portal && creature->m_insidePortal) {
        portal->RemoveEnemyFromVortex(creature);
        creature->SetInsideSpectralPortal(0);
    }
    // The creature starts play at the portal's own position and orientation, whatever tunnel point
    // it last had. Next transform and physics body are set together, or one would drag the other
    // back.
    if (portal && portal->fTransform) {
        const float* at = portal->fTransform->fPosition;
        const float* orientation = portal->fTransform->fOrientation;
        if (creature->fNextTransform) {
            creature->fNextTransform->SetPosition(at);
            creature->fNextTransform->SetOrientation(orientation);
        }
        if (_TBBody* body = creature->fGetBody()) {
            bcBodySetPosition(body, at, BBODYPOSREF_ROTATION, 1, 0);
            bcBodySetOrientation(body, orientation, BBODYPOSREF_ROTATION);
        }
        // Without this the creature would start turning back towards the heading it had before the
        // portal.
        std::memcpy(creature->m_targetOrientation, orientation, sizeof creature->m_targetOrientation);
    }
    // The timer is off at -1; a positive value starts the delay after the portal.
    creature->m_gravityTimer = kBlueGravityDelay;
}

// ------------------------------------------------------------ hunter chase

CAISpectralHunterChaseState::CAISpectralHunterChaseState(CSpectralHunter* owner, unsigned int runAnim)
    : CAIGenericChaseState(owner, runAnim, 0, 1.0f, 0, 0)
{
}

void CAISpectralHunterChaseState::EnterState(void* owner, void* data)
{
    m_giveUp = 0;
    CAIGenericChaseState::EnterState(owner, data);
}

// Gives up in two cases: the player is outside the outline, or the point 120 units ahead of the
// creature is. The flag is what ends the chase, through the creature's exit condition; the base
// update still runs in the same call.
int CAISpectralHunterChaseState::Update(void* owner)
{
    CAIBase* creature = m_pOwner;
    const float* player = PlayerPosition();
    CObstacleAvoider* avoider = creature->m_pObstacleAvoider;
    // Without an outline or a player this test is skipped and the look ahead alone decides.
    if (avoider && avoider->m_pOutline && player && !avoider->CheckBounds(player, 1)) {
        m_giveUp = 1;
    } else if (creature->fTransform) {
        const float* at = creature->fTransform->fPosition;
        float facing[4];
        bmQuatToDirection(facing, creature->fTransform->fOrientation, nullptr);
        const float length = std::hypot(facing[0], facing[2]);
        // Facing straight up or down leaves no flat direction; the probe is then the creature's
        // own position instead of a division by zero.
        const float probe[4] = {at[0] + (length > 0.0f ? kChaseProbe * facing[0] / length : 0.0f), at[1],
                                at[2] + (length > 0.0f ? kChaseProbe * facing[2] / length : 0.0f), 1.0f};
        if (!avoider || avoider->CheckBounds(probe, 1))
            AIPlayIfNotPlaying(creature, AICrc("angryrun"), FANIMLOOP_LOOP, 0.12f, 1.0f);
        else
            m_giveUp = 1;
    }
    return CAIGenericChaseState::Update(owner);
}

// Replaces the base's version without calling it. The give-up flag keeps its value until the next
// EnterState clears it.
void CAISpectralHunterChaseState::LeaveState(void*) {}

// -------------------------------------------------------------------- blue

CSpectralHunter* CAISpectralHunterBlueState::Creature() const { return HunterOf(m_pOwner); }

// Must run for each level: it replaces the pointer even when there is no world or no such node, so
// none is kept from the level before. With null, BeEaten skips the effect.
void CAISpectralHunterBlueState::GlobalInitAtLevelStart(CBaseWorld* staticWorld)
{
    ms_pCollectionEffect =
        staticWorld ? dynamic_cast<CFWorldNodeEffect*>(staticWorld->FindNode("FX_GhostChomp", nullptr, 1)) : nullptr;
}

void CAISpectralHunterBlueState::EnterState(void* owner, void*) { EnterState(owner); }

void CAISpectralHunterBlueState::EnterState(void*)
{
    CSpectralHunter* creature = Creature();
    m_eaten = 0;
    creature->FindPointToRunTo();
    // The sub-state is chosen before SetChompable below marks the creature blue, because the
    // second case asks whether it was blue already. With the orange ghost as player, a creature
    // that was blue keeps its sub-state and its remaining time, so a repeated entry does not give
    // it a fresh 12 seconds.
    if (CSpectralHunter::Hero()) {
        m_subState = SPECTRALBLUE_FLEEING;
    } else if (CSpectralHunter::PlayerIsOrangeGhost() && !creature->m_chompable) {
        m_subState = SPECTRALBLUE_FLEEING;
        creature->m_blueTime = kBlueOrangeGhostTime;
    }
    creature->SetChompable(1);
    creature->SetBeingAngry(0);
    m_goingHomeCount = 0;
    SetBodyFlags(creature, 0x102, false);
}

// Does not clear the blue flag: Update calls SetChompable(0) itself before it asks for the chase.
void CAISpectralHunterBlueState::LeaveState(void*)
{
    m_subState = SPECTRALBLUE_IDLE;
    SetCollisionGroups(m_pOwner, kBlueCollisionGroup, 0);
    Creature()->SetBeingAngry(1);
    m_eaten = 0;
}

void CAISpectralHunterBlueState::DebugRender()
{
    UtilDrawSphere(m_debugPointA, 100.0f, 255, 0, 0, 255);
    UtilDrawSphere(m_debugPointB, 100.0f, 0, 255, 0, 255);
}

// First decides whether being blue is over or the bite has landed, then runs the step of the
// current sub-state. A creature going home skips that decision, so neither a new pill nor the end
// of the blue time can turn it back.
int CAISpectralHunterBlueState::Update(void* owner)
{
    CSpectralHunter* creature = Creature();
    if (!creature->fTransform)
        return CAIState::Update(owner);
    if (m_subState != SPECTRALBLUE_GOINGHOME) {
        if (CPropGulpo* hero = CSpectralHunter::Hero()) {
            // Another pill type ends the blue state, but not in the middle of a bite, which would
            // otherwise lose its victim.
            if (hero->m_pillType != 0 && !hero->m_chompingGhost) {
                creature->SetChompable(0);
                creature->RequestState(creature->m_pChaseState);
                return 0;
            }
            // The comparison relies on the order of the sub-state values and lets the change to
            // eaten happen once.
            if (m_eaten == 1 && m_subState < SPECTRALBLUE_EATEN) {
                m_subState = SPECTRALBLUE_EATEN;
                AIPlayIfNotPlaying(creature, AICrc("breathe"), FANIMLOOP_LOOP, 0.12f, 1.0f);
            }
        } else if (CSpectralHunter::PlayerIsOrangeGhost() && creature->m_blueTime <= 0.0f) {
            creature->SetChompable(0);
            creature->RequestState(creature->m_pChaseState);
            return 0;
        }
    }
    switch (m_subState) {
    case SPECTRALBLUE_FLEEING:
        Flee();
        break;
    case SPECTRALBLUE_EATEN:
        BeEaten();
        break;
    case SPECTRALBLUE_GOINGHOME:
        // GoHome may release the creature, so its pool state is checked before the base update
        // touches it.
        GoHome();
        // A creature ended on the way home has left play.
        if (creature->m_poolState == ENEMYPOOL_FREE)
            return 0;
        break;
    default:
        break;
    }
    return CAIState::Update(owner);
}

// Within 200 units of its goal the creature picks a new one and leaves the steering to the next
// update. A blocked way also gets a new goal.
void CAISpectralHunterBlueState::Flee()
{
    CSpectralHunter* creature = Creature();
    if (FlatSquared(creature->fTransform->fPosition, creature->m_runToPoint) < kBlueNearRunTo) {
        creature->FindPointToRunTo();
        return;
    }
    AIPlayIfNotPlaying(creature, AICrc("run"), FANIMLOOP_LOOP, 0.12f, 1.0f);
    creature->RespondToValidAction();
    if (!SteerTowards(creature, creature->m_runToPoint, false))
        creature->FindPointToRunTo();
}

void CAISpectralHunterBlueState::BeEaten()
{
    CSpectralHunter* creature = Creature();
    CPropGulpo* hero = CSpectralHunter::Hero();
    // The creature waits, breathing, until the hero's bite is finished. When the player is not the
    // hero there is nothing to wait for.
    if (hero && !hero->m_chompingGhost)
        return;
    const float* at = creature->fTransform->fPosition;
    // 1.
    if (CFWorldNodeEffect* chomp = ms_pCollectionEffect) {
        // The shared effect may still be in the room of an earlier creature and has to be moved
        // before it is placed.
        if (chomp->fSector != creature->fSector || chomp->fRoom != creature->fRoom)
            MoveObjectToSector(chomp, creature->fSector, creature->fRoom, nullptr);
        if (chomp->fNextTransform)
            chomp->fNextTransform->SetPosition(at);
        if (chomp->fTransform)
            chomp->fTransform->SetPosition(at);
        chomp->EnableNode(0);
        chomp->Restart();
    }
    // 2. Alpha 0: the particle body is no longer drawn.
    SSpectralColours eaten = SpectralColours(SPECTRALCOLOURS_BLUE);
    // Without a colours node the first colour is a fixed blue, 0, 0, 248.
    if (!CSpectralEffect::s_pColours)
        eaten = {{0, 0, 248, 0, 0, 0, 0}};
    // Byte 3 is the first colour's alpha and bytes 4 to 6 are the second colour, so the result is
    // blue with alpha 0 and a black second colour.
    eaten.bytes[3] = 0;
    eaten.bytes[4] = eaten.bytes[5] = eaten.bytes[6] = 0;
    creature->SetCurrentColours(eaten);
    // 3.
    m_subState = SPECTRALBLUE_GOINGHOME;
    // Only the orange ghost's score is added here.
    if (CSpectralHunter::PlayerIsOrangeGhost())
        EnemyPlayer()->AddEnemyScoreType(creature->m_enemyType, creature->fTransform->fPosition);
    // 4.
    creature->m_boundsCheckSuspended = 1;
    FindHomePoint();
    // 5.
    if (auto* eyes = dynamic_cast<CPropEyeAttachment*>(creature->EyeAttachment()))
        eyes->m_lateReset = 0;
    creature->m_soundUser.PlaySound(AICrc("s_spectral_eaten.wav"), 0, 0);
    // Sets the exclusion for the way home; LeaveState and EndCreature clear it.
    SetCollisionGroups(creature, kBlueCollisionGroup, kBlueCollisionGroup);
    creature->SetBeingAngry(0);
    creature->FindPointToRunTo();
    AIPlayIfNotPlaying(creature, AICrc("run"), FANIMLOOP_LOOP, 0.12f, 1.0f);
    creature->RespondToValidAction();
    // 6.
    CleanUpSpawner();
}

// Starts from the spawner's home position and moves it towards the creature in steps of 100 units
// until the avoider accepts it.
void CAISpectralHunterBlueState::FindHomePoint()
{
    CSpectralHunter* creature = Creature();
    CFWorldNode* spawner = creature->m_pSpawnerNode;
    const float* at = creature->fTransform->fPosition;
    // Without a usable spawner, home is where the creature was eaten, so GoHome finds it already
    // within reach.
    bmVectorCopy(m_homePoint, at);
    if (!spawner || !spawner->fTransform)
        return;
    if (auto* generic = dynamic_cast<CGenericSpawner*>(spawner))
        generic->GetHomePosition(m_homePoint);
    else
        bmVectorCopy(m_homePoint, spawner->fTransform->fPosition);
    const float* from = spawner->fTransform->fPosition;
    // The direction runs from the spawner to the creature. With the spawner at (0, 0) and the
    // creature at (300, 400) the length is 500 and each step is (60, 80). A creature exactly on
    // the spawner gets steps of zero.
    const float dx = at[0] - from[0], dz = at[2] - from[2], length = std::hypot(dx, dz);
    const float step[2] = {length > 0.0f ? kBlueHomeStep * dx / length : 0.0f,
                           length > 0.0f ? kBlueHomeStep * dz / length : 0.0f};
    // The step comes before the test, so the unshifted home position is not tried. Without an
    // avoider one step is taken; if none of the ten points is valid, the last one, 1000 units
    // along, is kept.
    for (int i = 0; i < kBlueHomeSteps; i++) {
        m_homePoint[0] += step[0];
        m_homePoint[2] += step[1];
        if (!creature->m_pObstacleAvoider || creature->m_pObstacleAvoider->IsPointValid(m_homePoint))
            break;
    }
}

// Once a spawner has made its full number and its remaining creatures are all eaten or going home,
// they are ended together instead of each finishing its way.
void CAISpectralHunterBlueState::CleanUpSpawner()
{
    CSpectralHunter* creature = Creature();
    auto* spawner = dynamic_cast<CGenericSpawner*>(creature->m_pSpawnerNode);
    const CECGenericSpawner* ec = spawner ? spawner->Class() : nullptr;
    // A total of 0 is left out, and so is a spawner with creatures still to come: 5 made of a
    // total of 6 returns here.
    if (!ec || ec->fSpawnTotal == 0 || spawner->m_numSpawned != ec->fSpawnTotal || !creature->m_pSpawner ||
        !spawner->m_enemies)
        return;
    for (int i = 0; i < spawner->m_numSlots; i++) {
        auto* held = dynamic_cast<CSpectralHunter*>(spawner->m_enemies[i]);
        // Empty slots are passed over. One enemy of another class, or one spectral creature not
        // yet eaten, stops the clean-up for the whole spawner.
        if (spawner->m_enemies[i] && (!held || held->m_pBlueState->m_subState < SPECTRALBLUE_EATEN))
            return;
    }
    // Ending a creature empties its slot: the slots are read before any goes.
    CAIBase* held[64] = {};
    // The copy holds 64 entries, so slots beyond that are left to end by themselves.
    const int count = spawner->m_numSlots < 64 ? spawner->m_numSlots : 64;
    for (int i = 0; i < count; i++)
        held[i] = spawner->m_enemies[i];
    for (int i = 0; i < count; i++)
        if (held[i])
            KillCreature(held[i]);
}

// Ends the creature within 100 units of home, or after too many updates, so one that cannot find
// its way still leaves play.
void CAISpectralHunterBlueState::GoHome()
{
    CSpectralHunter* creature = Creature();
    const float* at = creature->fTransform->fPosition;
    // The limit counts updates, not time. The count starts at 0 and is raised below, so 361
    // updates of travel pass before the next one ends it.
    if (m_goingHomeCount > kBlueHomeUpdates || FlatSquared(at, m_homePoint) < kBlueHomeReached) {
        KillCreature(nullptr);
        return;
    }
    m_goingHomeCount++;
    // Within 300 units it faces home directly, without waypoints or avoidance.
    if (FlatSquared(at, m_homePoint) < kBlueHomeDirect)
        AIFacePoint(creature, m_homePoint);
    else
        SteerTowards(creature, m_homePoint, false);
}

// Null means this state's own creature. CleanUpSpawner passes others, and an enemy of another
// class is ignored.
void CAISpectralHunterBlueState::KillCreature(CAIBase* target)
{
    CSpectralHunter* creature = target ? dynamic_cast<CSpectralHunter*>(target) : Creature();
    if (!creature)
        return;
    // The reset goes to the target's own blue state, which need not be this one, and comes before
    // the release so that no eaten flag goes into the pool.
    creature->m_pBlueState->m_subState = SPECTRALBLUE_IDLE;
    creature->m_pBlueState->m_eaten = 0;
    creature->SetBeingAngry(1);
    EndCreature(creature);
}

// ----------------------------------------------------------- sneaker attack

void CAISpectralSneakerAttackState::EnterState(void* owner, void*) { EnterState(owner); }

// The exclusion set here lasts for the whole attack. Sub-states: 0 waits and faces the player, 1
// plays the start, 2 charges, 3 brakes and looks around.
void CAISpectralSneakerAttackState::EnterState(void*)
{
    SetCollisionGroups(m_pOwner, kSneakerCollisionGroup, kSneakerCollisionGroup);
    m_finished = 0;
    m_waitTimer = 1.0f;
    m_subState = 0;
}

void CAISpectralSneakerAttackState::LeaveState(void*)
{
    SetCollisionGroups(m_pOwner, kSneakerCollisionGroup, 0);
    SetBodyFlags(m_pOwner, 2, false);
    // The attack may be left in mid-charge, while the animation does not drive the movement.
    m_pOwner->m_animDrivesMovement = 1;
}

void CAISpectralSneakerAttackState::DebugRender() {}

int CAISpectralSneakerAttackState::Update(void* owner)
{
    CAIBase* creature = m_pOwner;
    CPropPlayableCharacter* player = EnemyPlayer();
    if (!creature->fTransform || !player || !player->fTransform)
        return CAIAttackState::Update(owner);
    const float* at = creature->fTransform->fPosition;
    const float* p = player->fTransform->fPosition;
    // Height counts for contact, unlike in FlatSquared. The test runs in each sub-state, so
    // standing next to a waiting sneaker hurts too.
    const float d[3] = {p[0] - at[0], p[1] - at[1], p[2] - at[2]};
    if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] < kSneakerContact) {
        SDamage damage = SDamage::Of(EDamagedBy(0), at, bIdentityVector);
        damage.m_amount = SDamage::GetDamage(EDamagedBy(0));
        damage.m_pSource = creature;
        player->Damage(&damage);
    }
    _TBBody* body = creature->fGetBody();
    // Worked out before the switch, so a blend changed in one of the cases takes effect in the
    // next update.
    const float blend = CoveredFraction(creature->m_velocityBlend, CFSystem::deltaT60ths);
    switch (m_subState) {
    case 0:
        AIPlayIfNotPlaying(creature, AICrc("angrybreathe"), FANIMLOOP_LOOP, 0.12f, 1.0f);
        m_waitTimer -= CFSystem::deltaTSeconds;
        AIFacePoint(creature, p);
        if (m_waitTimer <= 0.0f) {
            m_subState = 1;
            m_waitTimer = 1.0f + 2.0f * AIRandom();
            // The target mirrors the creature across the player: from 100 with the player at 400
            // it is 700, as far behind him as the charge began in front. It is fixed now, so he
            // can step aside.
            for (int i = 0; i < 3; i++)
                m_chargeTarget[i] = 2.0f * p[i] - at[i];
            m_chargeSpeed = 0.0f;
            creature->PlayAnim(AICrc("sneakerattackstart"), FANIMLOOP_ONCE, 0, 0.12f, 1.0f);
        }
        break;
    case 1:
        if (creature->IsAnimSegOrTypePlaying(AICrc("sneakerattackstart")))
            break;
        creature->PlayAnim(AICrc("sneakerattackloop"), FANIMLOOP_LOOP, 0, 0.12f, 1.0f);
        m_subState = 2;
        // From here the velocity set below moves the creature, until sub-state 3 hands it back to
        // the animation.
        creature->m_animDrivesMovement = 0;
        creature->m_velocityBlend = 0.5f;
        break;
    case 2: {
        m_chargeSpeed = std::fmin(m_chargeSpeed + kSneakerSpeedStep, kSneakerTopSpeed);
        float facing[4];
        bmQuatToDirection(facing, creature->fTransform->fOrientation, nullptr);
        const float length = std::hypot(facing[0], facing[2]);
        // A vertical facing has no flat length; the look ahead then falls back to positive z.
        const float fx = length > 0.0f ? facing[0] / length : 0.0f, fz = length > 0.0f ? facing[2] / length : 1.0f;
        const float velocity[4] = {facing[0] * m_chargeSpeed, 0.0f, facing[2] * m_chargeSpeed, 1.0f};
        if (body)
            bcBodyLerpToVelocity(body, velocity, blend);
        const float ahead[4] = {at[0] + kSneakerAhead * fx, at[1], at[2] + kSneakerAhead * fz, 1.0f};
        const bool valid = !creature->m_pObstacleAvoider || creature->m_pObstacleAvoider->IsPointValid(ahead);
        const float tx = m_chargeTarget[0] - at[0], tz = m_chargeTarget[2] - at[2];
        // The charge ends 100 units from its target, or earlier when the point 600 units ahead is
        // not valid, which leaves room to brake.
        if (!valid || tx * tx + tz * tz < kSneakerTargetNear * kSneakerTargetNear) {
            creature->m_velocityBlend = 0.1f;
            m_subState = 3;
            creature->PlayAnim(AICrc("sneakerattackend"), FANIMLOOP_ONCE, 0, 0.12f, 1.0f);
            creature->PlayAnim(AICrc("lookaround"), FANIMLOOP_ONCE, 0x80000000, 0.12f, 1.0f);
        }
        break;
    }
    case 3:
        if (body)
            bcBodyLerpToVelocity(body, bIdentityVector, blend);
        // Both animations must be over before the attack counts as finished.
        if (!creature->IsAnimSegOrTypePlaying(AICrc("sneakerattackend")) &&
            !creature->IsAnimSegOrTypePlaying(AICrc("lookaround"))) {
            m_finished = 1;
            creature->m_animDrivesMovement = 1;
            creature->m_velocityBlend = 0.2f;
        }
        break;
    default:
        break;
    }
    // The charge is free to run without the bounds correction; the other sub-states are held
    // inside.
    if (m_subState != 2)
        creature->KeepInBounds();
    return CAIAttackState::Update(owner);
}

// ----------------------------------------------------------- spitter attack

CAISpectralSpitterAttackState::CAISpectralSpitterAttackState(CSpectralHunter* owner) : CAIAttackState(owner)
{
    // Made once with the state and then started and stopped by each attack. It takes the owner's
    // transform, so the owner must exist before this state is made.
    m_pSpraySound = owner->m_soundUser.CreateSoundPositional(AICrc("s_spec_spit_attack_loop.wav"), 0, owner->fTransform,
                                                             AI_SOUND_NEAR, AI_SOUND_FAR, 255, 0xC8000000, unsigned(-1));
}

void CAISpectralSpitterAttackState::StopSpraySound()
{
    if (m_pSpraySound && m_pSpraySound->IsActive())
        m_pSpraySound->Stop();
}

void CAISpectralSpitterAttackState::EnterState(void* owner, void*) { EnterState(owner); }

void CAISpectralSpitterAttackState::EnterState(void*)
{
    // A creature with an automatic attack distance skips the run to a firing point and aims at
    // once.
    m_subState = m_pOwner->m_autoAttackDistance != 0.0f ? 2 : 0;
    m_finished = 0;
    m_reAimTimer = 0.0f;
}

// The attack can be broken off while spraying, so beam, sound and the slow turn are all undone
// here and not just in sub-state 4.
void CAISpectralSpitterAttackState::LeaveState(void*)
{
    HunterOf(m_pOwner)->KillBeam();
    StopSpraySound();
    m_pOwner->m_turnSpeed = kSpitterTurn;
}

// Sub-states: 0 picks a firing point, 1 runs there, 2 turns to the player, 3 sprays, 4 ends.
// Without a player nothing advances.
int CAISpectralSpitterAttackState::Update(void* owner)
{
    CSpectralHunter* creature = HunterOf(m_pOwner);
    const float* p = PlayerPosition();
    if (!creature->fTransform || !p)
        return CAIAttackState::Update(owner);
    const float* at = creature->fTransform->fPosition;
    switch (m_subState) {
    case 0:
        creature->FindPointToRunTo();
        m_subState = 1;
        break;
    case 1:
        if (FlatSquared(at, creature->m_runToPoint) >= kBlueNearRunTo) {
            AIPlayIfNotPlaying(creature, AICrc("angryrun"), FANIMLOOP_LOOP, 0.12f, 1.0f);
            if (!SteerTowards(creature, creature->m_runToPoint, true))
                creature->FindPointToRunTo();
        } else {
            AIPlayIfNotPlaying(creature, AICrc("angrybreathe"), FANIMLOOP_LOOP, 0.12f, 1.0f);
            // At its point the spitter waits until it is on screen before it attacks.
            if (creature->m_onScreen)
                m_subState = 2;
        }
        break;
    case 2: {
        AIFacePoint(creature, p);
        float facing[4], towards[4] = {p[0] - at[0], 0.0f, p[2] - at[2], 1.0f};
        bmQuatToDirection(facing, creature->fTransform->fOrientation, nullptr);
        const float angle = utilFindShortestAngleSigned(utilGetAngleAroundYFromVector(facing),
                                                        utilGetAngleAroundYFromVector(towards));
        // The sign only tells the side, so the size of the angle is compared: 40 degrees left or
        // right starts the spray, 50 does not.
        if (std::fabs(angle) < kSpitterAimWithin) {
            creature->PlayAnim(AICrc("spitterattackstart"), FANIMLOOP_ONCE, 0, 0.12f, 1.0f);
            creature->PlayAnim(AICrc("spitterattackloop"), FANIMLOOP_LOOP, 0x80000000, 0.12f, 1.0f);
            m_subState = 3;
            // A random value of 0.5 gives 4.5 seconds.
            m_sprayTimer = kSpitterSprayMin + kSpitterSprayMin * AIRandom();
        }
        break;
    }
    case 3:
        // The sound waits for the loop animation, so it is silent during the wind-up.
        if (m_pSpraySound && !m_pSpraySound->IsActive() && creature->IsAnimSegOrTypePlaying(AICrc("spitterattackloop")))
            m_pSpraySound->Start();
        m_sprayTimer -= CFSystem::deltaTSeconds;
        if (m_sprayTimer > 0.0f) {
            // While the beam flies the turn speed drops from 0.25 to 0.006, so the beam sweeps
            // slowly after the player and can be outrun.
            if (creature->BeamLives())
                creature->m_turnSpeed = kSpitterSweepTurn;
        } else {
            creature->PlayAnim(AICrc("spitterattackend"), FANIMLOOP_ONCE, 0, 0.12f, 1.0f);
            m_subState = 4;
            creature->m_turnSpeed = kSpitterTurn;
        }
        m_reAimTimer += CFSystem::deltaTSeconds;
        // The heading is renewed about once a second, so between two aims the beam heads for where
        // the player was.
        if (m_reAimTimer > kSpitterReAim) {
            m_reAimTimer = 0.0f;
            AIFacePoint(creature, p);
        }
        break;
    case 4:
        // Repeated in each update until the end animation is over, so a beam started meanwhile is
        // killed too.
        creature->KillBeam();
        StopSpraySound();
        if (!creature->IsAnimSegOrTypePlaying(AICrc("spitterattackend")))
            m_finished = 1;
        break;
    default:
        break;
    }
    return CAIAttackState::Update(owner);
}

// ------------------------------------------------------------------- death

void CAISpectralCreatureDeathState::EnterState(void* owner, void*) { EnterState(owner); }

void CAISpectralCreatureDeathState::EnterState(void*)
{
    CSpectralHunter* creature = HunterOf(m_pOwner);
    CMode_Game* game = CMode_Game::Get();
    const CBaseWorld* level = game ? game->m_pLevelWorld : nullptr;
    // With a lowest height of -200 the creature is ended below -1200; there is no way home from a
    // fall.
    if (level && creature->fTransform && creature->fTransform->fPosition[1] < level->m_lowestHeight - kDeathFallDepth) {
        EndCreature(creature);
        // Released to its pool: it runs no state until a spawner brings it back.
        return;
    }
    CAISpectralHunterBlueState* blue = creature->m_pBlueState;
    // A creature already going home is left alone, so its eaten step does not run a second time.
    if (blue->m_subState != SPECTRALBLUE_GOINGHOME) {
        blue->m_subState = SPECTRALBLUE_EATEN;
        creature->RequestState(blue);
    }
}
