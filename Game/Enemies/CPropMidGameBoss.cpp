/*
 * Runs a hovering boss that fights through phases, drops turrets and releases grunts from up to
 * two spawners. The last load pass copies the turrets, finds the spawners and sets both spawners
 * and thrusters to their first state, after which Update drives the idle sound, hover, damping and
 * turrets each frame. The current phase's value for a mode slot picks one of three mode objects
 * that the boss owns. Being zapped ends the hover and shuts thrusters and spawners off; leaving
 * the vulnerable state restores lift and thrust. Death stops the hover, kills the spawners and,
 * after a delay, sends off the escape pod.
 */
#include "Enemies/CPropMidGameBoss.h"

#include <algorithm>

#include "Cameras/CWorldNodeCamera.h"
#include "Enemies/CBossStates.h"
#include "Enemies/CGenericSpawner.h"
#include "Enemies/CMidBossStates.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Player/DebugMessage.h"
#include "Framework/States/CStateManager.h"
#include "Framework/Util/UtilDraw.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CPropDestructableObject.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bCollision/bCollisionSpace.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFAnimationResource.h"
#include "feCore/CFResourceClient.h"
#include "feCore/CFSoundResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeEffect.h"
#include "frRuntime/CFWorldNodeSimple.h"

float g_MID_GAME_BOSS_THRUSTER_SPEED_NORMAL = 200.0f;
float g_MID_GAME_BOSS_THRUSTER_SPEED_WALK = 800.0f;
// Only the second component is used in this file's hover: it is added to the boss's height before
// that is compared with the target.
float g_MID_GAME_BOSS_LASER_OFFSET[4] = {0.0f, 140.0f, -750.0f, 1.0f};
float g_MID_GAME_BOSS_WALK_ACCEL_Y = 1000.0f;
float g_BOSS_LERP_FAC = 0.2f;
// At 1 the hover gives no upward push during ground contact; any other value lifts that limit.
int32_t t_antiBounce = 1;
float g_MID_GAME_BOSS_GRUNT_SPAWN_VELOCITY[2][4] = {{-1700.0f, 0.0f, 0.0f, 1.0f}, {-1700.0f, 0.0f, 0.0f, 1.0f}};
float g_MID_GAME_BOSS_ESCAPE_TIME = 5.0f;
float g_MID_GAME_BOSS_ESCAPE_VEL = 10.0f;

namespace {

constexpr float kLargestFloat = 3.4028235e38f;
constexpr float kSoundMinRange = 50.0f;
constexpr float kSpawnerSoundMaxRange = 5000.0f;
constexpr unsigned int kLoopFlags = 0xC8000000u;
constexpr unsigned int kOneShotFlags = 0xC0000000u;
constexpr uint32_t kBodyNoGravity = 0x100u;
constexpr uint32_t kBodyOutOfSpace = 0x2u;
constexpr uint32_t kNodeClosedSpawner = 0x1000000u;
constexpr float kAnimBlend = 0.2f;
constexpr float kOnceBlend = 0.12f;

unsigned int Crc(const char* name) { return bkStringCRC(name, 0); }

bool HasClass(const CFWorldNode* node, EFEntityClassId id)
{
    return node && node->fEntityClass && node->fEntityClass->HasClass(id);
}

// The part must not be null: the callers test the pointer first.
bool Intact(const CPropDestructableObject* part)
{
    return (part->fFlags & FWORLDNODE_ENABLED) && part->m_deathState == DESTRUCTABLE_ALIVE;
}

// The particle systems among the node's children take the speed and the inheritance, each in a class
// of its own: particle systems may share the loaded class.
void SetParticleSpeeds(CFWorldNode* node, float speed, int inheritVelocity)
{
    // Only the children handed out by ForEachChild are considered, and those that are not default
    // particle systems are left alone.
    CPropBoss::ForEachChild(node, [&](CFWorldNode* child) {
        auto* const effect = dynamic_cast<CFWorldNodeEffect*>(child);
        if (!effect || !HasClass(child, FENTITYCLASSID_DEFAULTPARTICLESYSTEM))
            return;
        if (auto* const own = dynamic_cast<CECDefaultParticleSystem*>(effect->fOwnCurrentClass())) {
            own->fSpeedMin = speed;
            own->fInheritMotion = uint8_t(inheritVelocity);
        }
    });
}

// An empty reference, or one to something other than a group, counts as 0, and so does a negative
// member count, so the sums built on this cannot go below 0.
int GroupCount(const TFNodeReference& reference)
{
    auto* const group = dynamic_cast<CFWorldNodeGroup*>(reference.node);
    return group ? std::max(0, group->fMemberCount) : 0;
}

// The mask names the bits to change and the value gives their new state, so passing a mask with
// value 0 clears them. A node that is no prop, or has no body, is left alone.
void SetBodyFlags(CFWorldNode* node, uint32_t mask, uint32_t value)
{
    auto* const prop = dynamic_cast<CPropObjectBase*>(node);
    if (_TBBody* const body = prop ? prop->fGetBody() : nullptr)
        bcBodySetFlags(body, mask, value);
}

}   // namespace

// The modes and states are created here with a pointer back to the boss and are deleted in the
// destructor, so they must not be used beyond the boss's life.
CPropMidGameBoss::CPropMidGameBoss()
{
    m_deathExplosionRoot = Crc("zarvoroot");
    m_deathExplosionChance = 25.0f;
    m_numLaserLightnings = 3;
    m_shadowOn = 1;
    m_laserMode = new ("File", 0, BALLOC_GAME) CMidBossLaserMode(this);
    m_spawnMode = new ("File", 0, BALLOC_GAME) CMidBossSpawnMode(this);
    m_summonMode = new ("File", 0, BALLOC_GAME) CMidBossSummonMode(this);
    m_walkState = new ("File", 0, BALLOC_GAME) CMidBossWalkState(this);
    m_laserState = new ("File", 0, BALLOC_GAME) CMidBossLaserState(this);
    m_thrustHomer.Init(0.5f, 0.5f, 0.01f);
}

CPropMidGameBoss::~CPropMidGameBoss()
{
    // The state managers would still hold the states: they are emptied first.
    m_modeStateManager->FlushQueue();
    if (m_pStateManager)
        m_pStateManager->FlushQueue();
    delete m_laserMode;
    delete m_spawnMode;
    delete m_summonMode;
    delete m_walkState;
    delete m_laserState;
    // The array is null when no turrets were set up, which delete[] accepts.
    delete[] m_turrets;
}

// Null when the boss carries an entity class of another kind; PostLoadFixup then leaves out all of
// this class's own set-up.
CECMidgameBoss* CPropMidGameBoss::MidClass() const { return dynamic_cast<CECMidgameBoss*>(fEntityClass); }

CECMidGameBossPhase* CPropMidGameBoss::MidPhase() const { return dynamic_cast<CECMidGameBossPhase*>(m_phaseClass); }

void CPropMidGameBoss::PostLoadFixup(CFMode_World* world, int pass)
{
    CPropBoss::PostLoadFixup(world, pass);
    CECMidgameBoss* const cls = MidClass();
    if (!cls || pass != fLastFixupPassNumber)
        return;
    // The test keeps a repeated last pass from creating a second loop sound.
    if (!m_idleSound)
        m_idleSound = m_soundUser.CreateSoundPositional(Crc("s_rocket_loop.wav"), 0, fTransform, kSoundMinRange,
                                                        g_BOSS_SOUND_MAX_RANGE, 255, kLoopFlags, FPACKAGECRC_ANY);
    m_spawnCamera = dynamic_cast<CWorldNodeCamera*>(cls->fSpawnModeNode.node);
    SetUpTurrets(cls);
    int found = 0;
    ForEachChild(this, [&](CFWorldNode* child) {
        auto* const spawner = dynamic_cast<CGenericSpawner*>(child);
        if (!spawner || !HasClass(child, FENTITYCLASSID_ROBOTICGRUNTSPAWNER))
            return;
        // The first found keeps slot 0; each later one replaces slot 1.
        const int slot = found++ == 0 ? 0 : 1;
        m_spawners[slot] = spawner;
        // A float this large does not change when a frame's time is taken from it, so a countdown
        // on it would not run out by itself.
        spawner->m_spawnTimer = kLargestFloat;
        spawner->m_spawnVelocity = g_MID_GAME_BOSS_GRUNT_SPAWN_VELOCITY[slot];
    });
    // This must follow the search above, since it acts on the spawners just stored.
    SetSpawnersStateForCurrentPhase();
    SetThrustersState(0);
    SetThrustersSpeed(g_MID_GAME_BOSS_THRUSTER_SPEED_NORMAL, 0);
}

// One record is made for each member of the two point groups: groups of 3 and 4 give 7 records,
// the first holding the placed turret and container and the other six holding copies. An existing
// array ends the call at once, so the copies are made only once.
void CPropMidGameBoss::SetUpTurrets(CECMidgameBoss* cls)
{
    if (m_turrets)
        return;
    m_numTurrets = GroupCount(cls->fTurretPoints1) + GroupCount(cls->fTurretPoints2);
    auto* const turret = dynamic_cast<CPropDestructableObject*>(cls->fTurretTemplate.node);
    auto* const container = dynamic_cast<CPropDestructableObject*>(cls->fTurretLauncher.node);
    // Without a turret or a container there is nothing to drop.
    if (m_numTurrets == 0 || !turret || !container) {
        // The count goes back to 0 because Update loops on it without testing the array, which
        // stays null here.
        m_numTurrets = 0;
        return;
    }
    m_turrets = new ("File", 0, BALLOC_GAME) CMidGameBossTurretInfo[size_t(m_numTurrets)];
    // The placed pair is taken out of the collision space, disabled and hidden before any copy is
    // made from it.
    for (CPropDestructableObject* node : {turret, container}) {
        SetBodyFlags(node, kBodyOutOfSpace, kBodyOutOfSpace);
        node->EnableNode(0);
        node->ShowNode(0);
    }
    _TBBody* const containerBody = container->fGetBody();
    for (int i = 0; i < m_numTurrets; i++) {
        CMidGameBossTurretInfo& record = m_turrets[i];
        record.m_timer = 0.0f;
        record.m_point = nullptr;
        if (i == 0) {
            record.m_turret = turret;
            record.m_container = container;
            continue;
        }
        record.m_turret = dynamic_cast<CPropDestructableObject*>(
            turret->ReplicateNode(turret, turret->fSector, FATTACH_SIBLING, "CopyOf%s", 0));
        record.m_container = dynamic_cast<CPropDestructableObject*>(
            container->ReplicateNode(container, container->fSector, FATTACH_SIBLING, "CopyOf%s", 0));
        _TBBody* const body = record.m_container ? record.m_container->fGetBody() : nullptr;
        // Each copied container is given the exclusion value of the placed one's collision node.
        // The step is passed over when either has no body or no collision node.
        if (body && body->collisionNode && containerBody && containerBody->collisionNode)
            bcCollisionNodeSetCollisionGroups(body->collisionNode, 0, 0, -1,
                                              int(containerBody->collisionNode->exclusion), 0, 0);
    }
}

// The homer moves first, so pitch and volume use this frame's value. The base update comes before
// the hover, and the body is fetched after it. Turrets are updated last, whether the boss is alive
// or dead.
void CPropMidGameBoss::Update()
{
    const float dt = CFSystem::deltaTSeconds;
    const float d60 = CFSystem::deltaT60ths;
    m_thrustHomer.Update(d60);
    if (m_idleSound && m_idleSound->IsActive()) {
        const float value = m_thrustHomer.m_value;
        m_soundUser.SetPitch(m_idleSound, value);
        // A homer value of 0.5 gives a volume of 127, and anything from 1 upward is held at 255.
        m_idleSound->SetVolume(std::min(255, int(value * 255.0f)));
    }
    CPropBoss::Update();
    _TBBody* const body = fGetBody();
    if (m_health <= 0) {
        auto* const pod = dynamic_cast<CFWorldNodeAdvanced*>(m_escapePod);
        // The pod goes once the death time has passed the escape time, and only while it is still
        // attached, so a pod already detached is not launched again. A dead boss gets no hover or
        // damping from this method.
        if (m_deathTime > g_MID_GAME_BOSS_ESCAPE_TIME && pod && pod->fAttachedTo)
            LaunchEscapePod();
    } else if (body) {
        if (m_hovering == 1 && fTransform) {
            // With a target of 500 and the boss at 300, the offset of 140 leaves dy at 60; a
            // positive dy means the boss is too low.
            const float dy = m_hoverTargetY - (fTransform->fPosition[1] + g_MID_GAME_BOSS_LASER_OFFSET[1]);
            // Touching the ground, the hover pulls down but never up.
            if (!(t_antiBounce == 1 && dy >= 0.0f && m_contactCountdown != 0)) {
                float velocity[4];
                bcBodyGetVelocity(body, velocity, BBODYSPACE_WORLD);
                // The gap acts as a spring without a damper of its own. A dy of 60 at 60 frames a
                // second adds 60 * 1000 / 3600, about 16.7, to the vertical speed aimed at; the
                // lerp below then applies only part of it.
                velocity[1] += dy * g_MID_GAME_BOSS_WALK_ACCEL_Y * dt * dt;
                bcBodyLerpToVelocity(body, velocity, CoveredFraction(g_BOSS_LERP_FAC, d60));
            }
        }
        const float still[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        // Damping runs whether or not the boss hovers. If PowerByFrame returns 0.9, the body is
        // moved a tenth of the way to rest.
        bcBodyLerpToVelocity(body, still, 1.0f - PowerByFrame(m_velocityRetention, d60));
    }
    for (int i = 0; i < m_numTurrets; i++)
        m_turrets[i].Update();
}

void CPropMidGameBoss::LaunchEscapePod()
{
    auto* const pod = dynamic_cast<CFWorldNodeAdvanced*>(m_escapePod);
    if (!pod)
        return;
    pod->BreakAttachment();
    // A pod whose transform cannot move is only detached and gets no speed.
    if (auto* const moving = dynamic_cast<CFMovingTransform*>(pod->fTransform)) {
        moving->fVelocity[0] = 0.0f;
        moving->fVelocity[1] = g_MID_GAME_BOSS_ESCAPE_VEL;
        moving->fVelocity[2] = 0.0f;
        moving->fVelocity[3] = 1.0f;
    }
}

// Disabling does not touch the thrusters here; only enabling switches them on.
void CPropMidGameBoss::EnableNode(int enable)
{
    CPropBoss::EnableNode(enable);
    if (enable)
        SetThrustersState(1);
}

void CPropMidGameBoss::Start()
{
    CPropBoss::Start();
    SetThrustersState(1);
}

// An empty slot, a slot out of range and an unknown value all give null, but only the unknown
// value is reported, with slots counted from 1.
CState* CPropMidGameBoss::FindStateForMode(int slot)
{
    if (!m_phaseClass || slot < 0 || slot >= BOSS_MODE_SLOTS)
        return nullptr;
    switch (m_phaseClass->fPhaseValues[slot]) {
    case 0:
        return nullptr;
    case 1:
        return m_laserMode;
    case 2:
        return m_spawnMode;
    case 3:
    case 4:
        // Values 3 and 4 share one mode object and differ in the point group, 0 or 1. The lookup
        // itself writes that group, so asking about a slot changes the summon mode even if the
        // caller never starts it.
        m_summonMode->m_pointGroup = m_phaseClass->fPhaseValues[slot] - 3;
        return m_summonMode;
    default:
        DebugMessage(127, 127, 127, 127, "Boss has invalid value for mode %d", slot + 1);
        return nullptr;
    }
}

void CPropMidGameBoss::LeaveVulnerableState()
{
    // The body is freed from gravity again before the thrusters come back on.
    SetBodyFlags(this, kBodyNoGravity, kBodyNoGravity);
    SetThrustersState(1);
}

void CPropMidGameBoss::Die()
{
    CPropBoss::Die();
    // A missing spawner is skipped.
    for (CGenericSpawner* spawner : m_spawners) {
        if (!spawner)
            continue;
        // The spawner's animating flag is cleared before it is killed.
        if (spawner->fActorResource)
            spawner->fActorResource->fActorFlags &= ~FACTOR_ANIMATING;
        spawner->Kill();
    }
    SetThrustersState(0);
}

void CPropMidGameBoss::UpdateZappedLightningEffects(int switchOn, float t)
{
    CPropBoss::UpdateZappedLightningEffects(switchOn, t);
}

void CPropMidGameBoss::Zapped()
{
    // The hover is switched off only when the class id is exactly this boss's own, so a boss with
    // another id keeps its hover through a zap.
    if (fEntityClass && fEntityClass->fId == FENTITYCLASSID_MIDGAMEBOSS)
        m_hovering = 0;
    CPropBoss::Zapped();
    SetThrustersState(0);
    m_spawnMode->TurnOffSpawners();
}

// Switching off changes nothing here: the homer keeps its target. SetThrustersState calls the base
// version by name and so goes past this one.
void CPropMidGameBoss::SetIdleSound(int on)
{
    if (on)
        m_thrustHomer.m_target = 0.5f;
}

// Destroyed or disabled components are passed over for both on and off, so their attached effects
// are left as they are. The boss's own effects are switched in either case.
void CPropMidGameBoss::SetThrustersState(int on)
{
    CPropBoss::SetIdleSound(on);
    for (int i = 0; i < m_numComponents; i++)
        if (CPropDestructableObject* const part = m_components[i]; part && Intact(part))
            UtilActivateAttachedEffects(part, on, 1);
    UtilActivateAttachedEffects(this, on, 1);
}

void CPropMidGameBoss::SetThrustersSpeed(float speed, int inheritVelocity)
{
    for (int i = 0; i < m_numComponents; i++)
        if (CPropDestructableObject* const part = m_components[i]; part && Intact(part))
            SetParticleSpeeds(part, speed, inheritVelocity);
    SetParticleSpeeds(this, speed, inheritVelocity);
}

int CPropMidGameBoss::AreSpawnersActiveInCurrentPhase()
{
    if (!m_phaseClass)
        return 0;
    // The value 2 must stay the one FindStateForMode maps to the spawn mode, or the spawners would
    // open in the wrong phases.
    for (int slot = 0; slot < BOSS_MODE_SLOTS; slot++)
        if (m_phaseClass->fPhaseValues[slot] == 2)
            return 1;
    return 0;
}

// When no slot of the phase uses the spawn mode, both spawners leave the collision space and rest
// in the closed animation. Otherwise they return to it, play the opening once and then fall back
// to the breathing animation as their default.
void CPropMidGameBoss::SetSpawnersStateForCurrentPhase()
{
    if (!AreSpawnersActiveInCurrentPhase()) {
        for (CGenericSpawner* spawner : m_spawners) {
            if (!spawner)
                continue;
            SetBodyFlags(spawner, kBodyOutOfSpace, kBodyOutOfSpace);
            spawner->SetDefaultAnim(Crc("spawnerclosed"), 1, kAnimBlend);
            spawner->fFlags |= kNodeClosedSpawner;
        }
        return;
    }
    for (int slot = 0; slot < 2; slot++) {
        CGenericSpawner* const spawner = m_spawners[slot];
        if (!spawner)
            continue;
        SetBodyFlags(spawner, kBodyOutOfSpace, 0);
        // Both spawners open together, so the sound is played for the first alone and is heard
        // once.
        if (slot == 0 && spawner->fTransform)
            m_soundUser.PlaySoundPositional(Crc("spawneropen"), spawner->fTransform->fPosition, kSoundMinRange,
                                            kSpawnerSoundMaxRange, 255, kOneShotFlags);
        spawner->PlayAnimOfType(Crc("spawneropening"), FANIMLOOP_ONCE, FANIMIGNORE_NONE, 0, -1, kOnceBlend, 1.0f,
                                0.0f, nullptr);
        spawner->SetDefaultAnim(Crc("spawnerbreathe"), 1, kAnimBlend);
    }
}

CFWorldNode* NodeFactory_CPropMidGameBoss() { return new ("File", 0, BALLOC_GAME) CPropMidGameBoss; }
