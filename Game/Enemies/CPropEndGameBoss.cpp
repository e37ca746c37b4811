/*
 * Runs a boss that carries two ghosts and a set of rockets, takes its attack modes from the
 * current phase's values and stages a short camera scene when a ghost is freed. PostLoadFixup
 * finds the ghosts and pairs them with destructible components on the same side of the boss;
 * ComponentDamaged frees a ghost once its component has no hit points left. ReleaseGhost then sets
 * m_cameraTimer below zero, and Update counts it back up until the camera is popped and the hero
 * let go. The mode and state objects live as long as the boss and are only lent to the state
 * managers.
 */
#include "Enemies/CPropEndGameBoss.h"

#include <cmath>

#include "Cameras/CCameraManager.h"
#include "Cameras/CWorldNodeCamera.h"
#include "Cameras/FP_CCameraLookAtInfo.h"
#include "Characters/CPropPlayableCharacter.h"
#include "Effects/CBossShieldEffect.h"
#include "Enemies/CBossStates.h"
#include "Enemies/CEndBossStates.h"
#include "Enemies/CPropMortarRocket.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Player/DebugMessage.h"
#include "Framework/Props/CAnimTreeActorResource.h"
#include "Framework/Props/CSimpleAnimObject.h"
#include "Framework/States/CStateManager.h"
#include "Framework/Util/Homers.h"
#include "Framework/Util/UtilMaths.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CPropDestructableObject.h"
#include "bActor/bActorInstance.h"
#include "bCollision/bSimulation/bBody.h"
#include "bDisplay/bView.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFAnimationResource.h"
#include "feCore/CFResourceClient.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeEffect.h"

float g_END_GAME_BOSS_LAUNCHER_OFFSET[2][4] = {{-200.0f, 850.0f, 650.0f, 1.0f}, {200.0f, 850.0f, 650.0f, 1.0f}};
float g_END_GAME_BOSS_ROCKET_LAUNCH_SPEED = 2000.0f;
float g_END_GAME_BOSS_LAUNCHER_ANGLE = -0.53f;
float g_END_GAME_BOSS_ROCKET_FINAL_SPEED = 6000.0f;
float g_END_GAME_BOSS_ROCKET_UP_TIME = 1.0f;
float g_END_GAME_BOSS_ROCKET_SEPERATION = 300.0f;
float g_END_GAME_BOSS_ROCKET_CAM_TRANSITION_TIME = 1.5f;
float g_END_GAME_BOSS_ROCKET_LIGHT_ATTENUATION = 0.001f;
int32_t g_END_GAME_BOSS_ROCKET_LIGHT_R = 255, g_END_GAME_BOSS_ROCKET_LIGHT_G = 128, g_END_GAME_BOSS_ROCKET_LIGHT_B = 0;
float g_END_GAME_BOSS_ROCKET_FLY_SOUND_MAX_RANGE = 10000.0f;
// A point in the boss's own space, turned into a world position by EndBossLocalToWorld when a
// ghost is released.
float g_END_GAME_BOSS_GHOST_RELEASE_PLAYER_OFFSET[4] = {-28.0f, 345.0f, 465.0f, 1.0f};
float g_END_GAME_BOSS_GHOST_RELEASE_CAM_OFFSET[4] = {0.0f, 550.0f, 0.0f, 1.0f};
float g_END_GAME_BOSS_GHOST_RELEASE_CAM_Y_OFFSET = 100.0f;
// Seconds; ReleaseGhost stores it negated in m_cameraTimer, where the sign tells this view from
// the other kind.
float g_END_GAME_BOSS_GHOST_RELEASE_CAM_TIME = 3.0f;
float g_END_GAME_BOSS_TURN_ANIM_SPEED_FAC = 55.0f;

namespace {

constexpr float kNearRange = 50.0f;
constexpr unsigned int kLoopFlags = 0xC8000000u;
constexpr float kAnimBlend = 0.12f;
constexpr float kGhostBlend = 0.2f;
constexpr float kGhostTurnBase = 0.9f;
constexpr float kGhostMatchDistance = 50.0f;
constexpr float kCameraGain = 0.6f;
constexpr float kCameraTime = 1.0f;
constexpr float kLookAtHeight = 400.0f;
constexpr float kZapRecovery = 1.0f;
constexpr uint32_t kBodyNoGravity = 0x100u;
constexpr float kTurnBlend = 0.03f;

unsigned int Crc(const char* name) { return bkStringCRC(name, 0); }

CCameraManager* Cameras()
{
    CMode_Game* const game = CMode_Game::Get();
    return game ? game->m_pCameraManager : nullptr;
}

// The x of the node's attachment offset; 0 without one.
float AttachmentX(const CFWorldNodeAdvanced* node)
{
    return node && node->fAttachmentOffset ? node->fAttachmentOffset->fPosition[0] : 0.0f;
}

}   // namespace

CFWorldNode* NodeFactory_CPropEndGameBoss() { return new ("File", 0, BALLOC_GAME) CPropEndGameBoss; }

// Null when there is no current character or it is not a playable one, so callers test the result.
CPropPlayableCharacter* EndBossHero()
{
    return dynamic_cast<CPropPlayableCharacter*>(CCharacterManager::CurrentCharacter());
}

void EndBossSound(CPropBoss* boss, const char* name, unsigned int flags)
{
    if (boss->fTransform)
        boss->m_soundUser.PlaySoundPositional(Crc(name), boss->fTransform->fPosition, kNearRange,
                                              g_BOSS_SOUND_MAX_RANGE, 255, flags);
}

// Needs a boss with a transform: none is checked for here. The w is forced to 1 so that the result
// is a point whatever the product left there.
void EndBossLocalToWorld(float* out, const CPropBoss* boss, const float* local)
{
    float m[4][4];
    boss->fTransform->GetMatrix(m);
    bmMatMultiplyVector2(out, m, local);
    out[3] = 1.0f;
}

// This heading belongs to the direction opposite the forward vector: forward (0, 0, 1) gives 0,
// and EndBossHeadingTo also gives 0 for a point at dz = -10. The two functions must keep their
// signs in step, or the turn worked out from them would be wrong.
float EndBossHeading(const CPropBoss* boss)
{
    float f[4];
    boss->fTransform->GetForwardVector(f);
    return Aabs(std::atan2(-f[0], f[2]));
}

float EndBossHeadingTo(const CPropBoss* boss, const float* point)
{
    const float dx = point[0] - boss->fTransform->fPosition[0];
    const float dz = point[2] - boss->fTransform->fPosition[2];
    return Aabs(std::atan2(dx, -dz));
}

// Takes the offset in the boss's space but the look-at point in the world's. The pending transform
// is written when there is one, otherwise the current one.
void EndBossPlaceCamera(CFWorldNode* cameraNode, CPropBoss* boss, const float* localOffset, const float* lookAt)
{
    float at[4];
    EndBossLocalToWorld(at, boss, localOffset);
    CFTransform* const next = cameraNode->fNextTransform ? cameraNode->fNextTransform : cameraNode->fTransform;
    if (!next)
        return;
    next->SetPosition(at);
    next->SetLookAt(at, lookAt, 0.0f);
    cameraNode->Teleport();
    // The placed position and orientation are read from fTransform, not from the transform written
    // above, so this copy has to come after Teleport.
    if (auto* const camera = dynamic_cast<CWorldNodeCamera*>(cameraNode); camera && camera->fTransform) {
        bmVectorCopy(camera->m_placedPosition, camera->fTransform->fPosition);
        bmQuatCopy(camera->m_placedOrientation, camera->fTransform->fOrientation);
    }
}

// Does nothing, and reports nothing, when there is no game mode or the node holds no camera.
void EndBossPushNodeCamera(CFWorldNode* cameraNode, float time)
{
    auto* const camera = dynamic_cast<CWorldNodeCamera*>(cameraNode);
    if (CCameraManager* const cameras = Cameras(); cameras && camera && camera->m_pCamera)
        cameras->PushCamera(camera->m_pCamera, CAMERATRANSITION_BLEND, time, 0, nullptr, kCameraGain);
}

CPropEndGameBoss::CPropEndGameBoss()
{
    m_numLaserLightnings = 4;
    m_deathExplosionRoot = Crc("e_root");
    m_deathExplosionChance = 40.0f;
    // These five objects belong to the boss. State managers only point at them, so nothing but the
    // destructor may delete them.
    m_laserMode = new ("File", 0, BALLOC_GAME) CEndBossLaserMode(this);
    m_pounceMode = new ("File", 0, BALLOC_GAME) CEndBossPounceMode(this);
    m_launchMode = new ("File", 0, BALLOC_GAME) CEndBossLaunchMode(this);
    m_laserState = new ("File", 0, BALLOC_GAME) CEndBossLaserState(this);
    m_walkState = new ("File", 0, BALLOC_GAME) CEndBossWalkState(this);
}

CPropEndGameBoss::~CPropEndGameBoss()
{
    // The state managers would still hold the states: they are emptied first.
    if (m_modeStateManager)
        m_modeStateManager->FlushQueue();
    if (m_pStateManager)
        m_pStateManager->FlushQueue();
    delete m_laserMode;
    delete m_pounceMode;
    delete m_launchMode;
    delete m_laserState;
    delete m_walkState;
    // The rockets may outlive the boss in the world: they forget it.
    for (int i = 0; i < m_rocketCount; i++)
        if (m_rockets[i])
            m_rockets[i]->m_owner = nullptr;
    // Frees the array of pointers only, not the rockets it lists.
    delete[] m_rockets;
}

const CECEndgameBoss* CPropEndGameBoss::EndClass() const { return dynamic_cast<const CECEndgameBoss*>(fEntityClass); }

const CECEndGameBossPhase* CPropEndGameBoss::EndPhase() const
{
    return dynamic_cast<const CECEndGameBossPhase*>(m_phaseClass);
}

// AnimateTurnToPoint relies on this resource type to set the speed of a single animation.
CFActorResource* CPropEndGameBoss::CreateActorResource(unsigned int packageCrc, char* name)
{
    return new ("File", 0, BALLOC_GAME) CAnimTreeActorResource(packageCrc, name, fAnimationCount);
}

void CPropEndGameBoss::PostLoadFixup(CFMode_World* world, int pass)
{
    CPropBoss::PostLoadFixup(world, pass);
    const CECEndgameBoss* const cls = EndClass();
    // The base class runs on every pass, but the node references are followed only on the last
    // one.
    if (pass != fLastFixupPassNumber || !cls)
        return;
    if (fTransform)
        m_idleSound = m_soundUser.CreateSoundPositional(Crc("boss-idle-sound"), 0, fTransform, kNearRange,
                                                        g_BOSS_SOUND_MAX_RANGE, 255, kLoopFlags, FPACKAGECRC_ANY);
    // The order matters: this fills m_ghosts, which AnimateGhosts then walks.
    FixupGhosts();
    AnimateGhosts(Crc("breathe"));
    m_rocketCamera = cls->fRocketCamera.node;
    m_cutCamera = cls->fLaunchView.node;
    m_landingEffect = dynamic_cast<CFWorldNodeEffect*>(cls->fZapEffect.node);
    BuildRack();
    if (m_lookAtInfo) {
        // Value and target are set together, so the look-at height starts at rest instead of
        // moving from one to the other.
        m_lookAtInfo->m_localPoint.m_value[1] = kLookAtHeight;
        m_lookAtInfo->m_localPoint.m_target[1] = kLookAtHeight;
    }
}

// Reads the boss class without a null test, so the caller must have checked EndClass first.
void CPropEndGameBoss::FixupGhosts()
{
    const CECEndgameBoss* const cls = EndClass();
    const TFNodeReference* const refs[END_BOSS_GHOSTS] = {&cls->fGhost1, &cls->fGhost2};
    for (int i = 0; i < END_BOSS_GHOSTS; i++) {
        m_ghostComponents[i] = nullptr;
        m_ghosts[i] = dynamic_cast<CSimpleAnimObject*>(refs[i]->node);
        CSimpleAnimObject* const ghost = m_ghosts[i];
        if (!ghost) {
            FatalError("Boss is missing a ghost!");
            continue;
        }
        ghost->m_state = SIMPLEANIM_PLAYING;
        if (!ghost->fAttachedTo) {
            // Not on the boss: it matches no component.
            FatalError("Ghost \"%s\" is not attached to boss!", ghost->fName);
            continue;
        }
        const float g = AttachmentX(ghost);
        for (int c = 0; c < m_numComponents; c++) {
            CPropDestructableObject* const component = m_components[c];
            // The product is positive only when both lie on the same side, and the component must
            // be more than 50 out from the middle. For a ghost at x = -120 the limit is 6000: a
            // component at -80 gives 9600 and matches, one at -40 gives 4800 and one at 80 gives
            // -9600, so neither does. A ghost at x = 0 matches nothing. The first match wins.
            if (component && g * AttachmentX(component) > std::fabs(g) * kGhostMatchDistance) {
                m_ghostComponents[i] = component;
                break;
            }
        }
    }
}

void CPropEndGameBoss::AnimateGhosts(unsigned int animCrc)
{
    for (CSimpleAnimObject* ghost : m_ghosts)
        if (ghost)
            ghost->SetDefaultAnim(animCrc, 1, kGhostBlend);
}

void CPropEndGameBoss::Update()
{
    CPropBoss::Update();
    // A null component marks a ghost as released or never matched. Once its animation ends the
    // ghost is disabled, and this test then passes it over.
    for (int i = 0; i < END_BOSS_GHOSTS; i++)
        if (!m_ghostComponents[i] && m_ghosts[i] && (m_ghosts[i]->fFlags & FWORLDNODE_ENABLED))
            UpdateReleasedGhost(i);
    // Called again each frame until the flag is set.
    if (!m_rocketsSetUp)
        SetupRockets();
    UpdateCameraTimer();
    OrderGunfireOverlay();
}

// Plays out the freed ghost's last animation while turning it by its direction to the view, then
// hides and disables it.
void CPropEndGameBoss::UpdateReleasedGhost(int i)
{
    CSimpleAnimObject* const ghost = m_ghosts[i];
    if (!ghost->IsAnimPlaying()) {
        ghost->ShowNode(0);
        ghost->EnableNode(0);
        return;
    }
    CFTransform* const next = ghost->fNextTransform ? ghost->fNextTransform : ghost->fTransform;
    if (!next || !ghost->fTransform)
        return;
    float d[4];
    bmVectorSub(d, bViewInfo.position, ghost->fTransform->fPosition);
    // The height is dropped so that the ghost turns about the vertical only and does not tilt.
    d[1] = 0.0f;
    d[3] = 0.0f;
    // With the view straight above or below, no horizontal direction is left, and a zero vector
    // cannot be normalised.
    if (bmVectorLen(d) == 0.0f)
        return;
    bmVectorNorm(d, d);
    float facing[4], turned[4];
    bmDirectionToQuat(facing, d, 0.0f);
    // The share of the turn made depends on the frame's time, so a slow frame turns further than a
    // quick one.
    bmQuatSlerp(turned, next->fOrientation, facing, 1.0f - PowerByFrame(kGhostTurnBase, CFSystem::deltaT60ths));
    next->SetOrientation(turned);
}

// The sign of m_cameraTimer picks the kind of view and zero means none. A positive value counts
// down; a negative one, set by ReleaseGhost, counts up. From -3 with frames of half a second, the
// sixth frame reaches 0 and ends the view. Both ends pop the camera and free the hero, but only
// the negative one also restores m_shortenVulnerable.
void CPropEndGameBoss::UpdateCameraTimer()
{
    if (m_cameraTimer == 0.0f)
        return;
    const float dt = CFSystem::deltaTSeconds;
    CPropPlayableCharacter* const hero = EndBossHero();
    if (m_cameraTimer > 0.0f) {
        m_cameraTimer -= dt;
        if (m_cameraTimer > 0.0f)
            return;
        m_cameraTimer = 0.0f;
        if (CCameraManager* const cameras = Cameras())
            cameras->PopCamera(CAMERATRANSITION_BLEND, kCameraTime, kCameraGain, 1);
        if (hero)
            hero->ExitCutScene(nullptr);
        return;
    }
    m_cameraTimer += dt;
    // The vulnerable state's timer gains the same time as the view uses up.
    if (m_vulnerableState)
        m_vulnerableState->m_timer += dt;
    if (m_cameraTimer < 0.0f)
        return;
    m_cameraTimer = 0.0f;
    if (CCameraManager* const cameras = Cameras())
        cameras->PopCamera(CAMERATRANSITION_BLEND, kCameraTime, kCameraGain, 0);
    if (hero)
        hero->ExitCutScene(nullptr);
    m_shortenVulnerable = m_savedShorten;
}

// Moves the gunfire node to the end of its parent's children, which form a ring: with A first, the
// order A, G, B, C becomes A, B, C, G. The first child's prev is therefore the last child.
void CPropEndGameBoss::OrderGunfireOverlay()
{
    _TBAnimTreeNode* const node = m_laserState ? m_laserState->m_gunfire : nullptr;
    // The kind is tested before segment is read, and the name check drops a node that plays
    // something else.
    if (!node || node->weight <= 0.0f || node->kind != BANIMTREE_ANIMATION || !node->segment ||
        node->segment->crc != Crc("gunfire"))
        return;
    _TBAnimTreeNode* const parent = node->parent;
    // A node already last, with the first child as its next, needs no move. A lone node is its own
    // first child and also stops here, so the unlinking below always has other nodes to join up.
    if (!parent || !parent->firstChild || node == parent->firstChild || node->next == parent->firstChild)
        return;
    // Out of the ring, then in again just before the first child: the last to apply.
    node->prev->next = node->next;
    node->next->prev = node->prev;
    _TBAnimTreeNode* const first = parent->firstChild;
    node->prev = first->prev;
    node->next = first;
    // first->prev still names the old last child here; the line after overwrites it, so the two
    // cannot be swapped.
    first->prev->next = node;
    first->prev = node;
}

// The base class decides first, and a refused hit (0) leaves the ghosts alone. An accepted hit on
// any component stops both ghosts' motion, but only the one paired with the hit component can be
// released.
int CPropEndGameBoss::ComponentDamaged(CPropDestructableObject* component, SDamage* damage)
{
    const int result = CPropBoss::ComponentDamaged(component, damage);
    if (!result)
        return result;
    for (int i = 0; i < END_BOSS_GHOSTS; i++) {
        CSimpleAnimObject* const ghost = m_ghosts[i];
        // The flag guards the cast below: only a moving transform has a velocity to clear.
        if (ghost && ghost->fTransform && (ghost->fTransform->fFlags & FTRANSFORM_MOVING)) {
            const float still[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            bmVectorCopy(static_cast<CFMovingTransform*>(ghost->fTransform)->fVelocity, still);
        }
        if (m_ghostComponents[i] == component && component->m_hitPoints <= 0)
            ReleaseGhost(i);
    }
    return result;
}

// Frees the ghost, moves the hero to a fixed spot by the boss, facing the ghost, and shows the
// scene through the cut camera. Everything held back here is given back by UpdateCameraTimer, or
// at once when there is no cut camera.
void CPropEndGameBoss::ReleaseGhost(int i)
{
    // Cleared first, so that further hits on the same destroyed component cannot release the ghost
    // twice.
    m_ghostComponents[i] = nullptr;
    CSimpleAnimObject* const ghost = m_ghosts[i];
    if (!ghost)
        return;
    ghost->PlayAnimOfType(Crc("released"), FANIMLOOP_ONCE, FANIMIGNORE_NONE, 0, -1, kAnimBlend, 1.0f, 0.0f, nullptr);
    ghost->BreakAttachment();
    CPropPlayableCharacter* const hero = EndBossHero();
    if (hero && fTransform && ghost->fTransform) {
        hero->EnterCutScene(nullptr, nullptr, 1);
        float at[4];
        EndBossLocalToWorld(at, this, g_END_GAME_BOSS_GHOST_RELEASE_PLAYER_OFFSET);
        CFTransform* const next = hero->fNextTransform ? hero->fNextTransform : hero->fTransform;
        next->SetPosition(at);
        // The hero would otherwise carry the speed of the old place into the new one.
        if (_TBBody* const body = hero->fGetBody()) {
            const float still[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            bcBodySetVelocity(body, still, BBODYSPACE_WORLD);
        }
        float d[4];
        // The vector runs from the ghost to the hero, away from what the hero should look at,
        // because headings here are measured opposite to the forward vector. The same vector
        // serves the orientation and m_heading, which keeps the two in agreement.
        bmVectorSub(d, at, ghost->fTransform->fPosition);
        d[1] = 0.0f;
        d[3] = 0.0f;
        const float up[4] = {0.0f, 1.0f, 0.0f, 0.0f};
        float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        // If no matrix can be built the old orientation stays, though the heading below is still
        // set.
        if (MatLookAt(m, d, up, 0)) {
            float q[4];
            bmMatrixToQuat(q, m);
            next->SetOrientation(q);
        }
        hero->m_heading = Aabs(std::atan2(-d[0], d[2]));
        hero->Teleport();
    }
    // Saved before it is cleared, as UpdateCameraTimer puts this value back when the view ends.
    m_savedShorten = m_shortenVulnerable;
    m_shortenVulnerable = 0;
    if (!m_cutCamera) {
        // No release view to wait for: the hero goes free and the flag comes back at once.
        if (hero)
            hero->ExitCutScene(nullptr);
        m_shortenVulnerable = m_savedShorten;
        return;
    }
    float lookAt[4];
    bmVectorCopy(lookAt, ghost->fTransform->fPosition);
    lookAt[1] += g_END_GAME_BOSS_GHOST_RELEASE_CAM_Y_OFFSET;
    EndBossPlaceCamera(m_cutCamera, this, g_END_GAME_BOSS_GHOST_RELEASE_CAM_OFFSET, lookAt);
    EndBossPushNodeCamera(m_cutCamera, kCameraTime);
    m_cameraTimer = -g_END_GAME_BOSS_GHOST_RELEASE_CAM_TIME;
    // Raises a short remaining time but never lowers a longer one: with a turn-on time of 1, a
    // timer of 0.4 becomes 1.5 while one of 2 stays.
    if (m_vulnerableState && m_vulnerableState->m_timer < g_BOSS_SHIELD_TURN_ON_TIME + 0.5f)
        m_vulnerableState->m_timer = g_BOSS_SHIELD_TURN_ON_TIME + 0.5f;
    if (m_shield)
        m_shield->SwitchOff();
}

// m_started is read before the base call, which may change it; the gravity flag is then touched on
// the first start only.
void CPropEndGameBoss::Start()
{
    // A second start leaves the fight as it is: a boss at the top of its pounce keeps its hover.
    const bool first = !m_started;
    CPropBoss::Start();
    if (_TBBody* const body = fGetBody(); first && body)
        bcBodySetFlags(body, kBodyNoGravity, 0);
}

// Slots count from 0, though the debug message counts from 1. Null means an empty slot, a slot out
// of range, no phase yet or an unknown value. The state returned still belongs to the boss.
CState* CPropEndGameBoss::FindStateForMode(int slot)
{
    if (!m_phaseClass || slot < 0 || slot >= BOSS_MODE_SLOTS)
        return nullptr;
    const int value = m_phaseClass->fPhaseValues[slot];
    switch (value) {
    case 0:
        return nullptr;
    case 1:
    case 6:
        // Values 1 and 6 share one object, so a lookup alone already changes its beam: 6 makes it
        // double, 1 single. Looking up another laser slot while this mode runs would alter it too.
        m_laserMode->m_doubleBeam = value == 6;
        return m_laserMode;
    case 5:
        return m_launchMode;
    case 7:
        return m_pounceMode;
    default:
        DebugMessage("Boss has invalid value for mode %d", slot + 1);
        return nullptr;
    }
}

void CPropEndGameBoss::Zapped()
{
    CPropBoss::Zapped();
    if (m_landingEffect)
        m_landingEffect->SwitchOff();
    // A rocket that has already gone off stays enabled while its shards fly: destroying it again would make
    // its shards over the live ones.
    for (int i = 0; i < m_rocketCount; i++)
        if (CPropMortarRocket* const rocket = m_rockets[i]; rocket && (rocket->fFlags & FWORLDNODE_ENABLED) &&
                                                            (rocket->m_deathState == DESTRUCTABLE_ALIVE ||
                                                             rocket->m_deathState == DESTRUCTABLE_HIT))
            rocket->DestroyObject();
    // Called whichever mode is running, not just during a pounce.
    m_pounceMode->Recover(kZapRecovery);
}

// Only picks and paces the animation; the heading is not changed here. The side comes from the
// shortest signed angle to the point, not from the sign of turnRate, and an angle of exactly 0
// plays the left turn.
void CPropEndGameBoss::AnimateTurnToPoint(const float* point, float turnRate)
{
    if (!fTransform)
        return;
    const float turn = bmFindShortestAngleSigned(EndBossHeading(this), EndBossHeadingTo(this, point));
    const unsigned int anim = Crc(turn >= 0.0f ? "turnleft" : "turnright");
    PlayAnimOfType(anim, FANIMLOOP_LOOP, FANIMIGNORE_NONE, 0, -1, kTurnBlend, 1.0f, 0.0f, nullptr);
    // A rate of -0.02 gives 0.02 * 55 = 1.1; the sign is dropped so that the animation never runs
    // backwards.
    m_turnAnimSpeed = std::fabs(turnRate) * g_END_GAME_BOSS_TURN_ANIM_SPEED_FAC;
    if (auto* const tree = dynamic_cast<CAnimTreeActorResource*>(fActorResource))
        tree->SetAnimSpeed(anim, m_turnAnimSpeed);
    m_turnAnim = anim;
}

// Each call puts the intensity back to 1, so a light that had been dimmed starts again at full
// strength. Colours are stored as given, without clamping.
void CPropEndGameBoss::SetLight(const float* position, float attenuation, int red, int green, int blue)
{
    bmVectorCopy(m_lightPos, position);
    m_lightPos[3] = 1.0f;
    m_lightIntensity = 1.0f;
    m_lightAttenuation = attenuation;
    m_lightColour[0] = red;
    m_lightColour[1] = green;
    m_lightColour[2] = blue;
}
