/*
 * Runs a small walking enemy that carries two canopies and blows up instead of striking. Loading
 * builds its states and sounds, and the spawner then hands over its settings, a launch velocity
 * and copies of the canopies. The explosion hangs on one fuse, m_vaziLit and m_vaziTimer, which
 * StartDetonation or a hard knock-back collision lights and Update counts down until it requests
 * the explosion state. The enemy type must be set by the first loading pass before the later pass
 * and the spawner's settings are handled, since both branch on it.
 */
#include "Enemies/CScrutter.h"

#include <cmath>

#include "Effects/CEffectManager.h"
#include "Enemies/AIStateHelpers.h"
#include "Enemies/CMightyVidoviPlaceholder.h"
#include "Enemies/EnemyAnimationSet.h"
#include "Enemies/SpawnerSettings.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Util/UtilString.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CWorldNodeSpline.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSoundResource.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFWorldNodeAdvanced.h"
#include "frRuntime/CFWorldNodeEffect.h"
#include "frRuntime/CFWorldNodeProp.h"
#include "frRuntime/CFWorldSector.h"

namespace {

constexpr float kScrutterLaunch = 400.0f;       // along the spawner's facing, twice that upwards
// Compared with the height of the surface normal, 1 for a level floor and 0 for a wall; 0.92 is a
// slope of about 23 degrees.
constexpr float kScrutterSteep = 0.92f;         // a knocked-back scrutter goes off on a surface steeper than this
constexpr float kScrutterFuseNear = 100.0f, kScrutterFuseFar = 1500.0f;
constexpr float kSparksBehind = 60.0f, kSparksAbove = 80.0f;
constexpr uint32_t kCanopyPropFlag = 0x20000000;
constexpr uint32_t kCanopyAttachFlags = 0xE0000000;

// The settings the scrutter reads from its spawner's class, of either family.
struct SScrutterSettings {
    CWorldNodeSpline* knotSpline;
    float chaseRadius;
    float vaziTime;
    CFWorldNode* canopies[2];
};

// Returns false and leaves the output untouched if the node is missing or its class is of neither
// family, so a caller must not use the settings then.
bool ScrutterSettings(const CFWorldNode* spawner, SScrutterSettings* out)
{
    CFEntityClass* entityClass = spawner ? spawner->fEntityClass : nullptr;
    // The two classes share field names, so one generic lambda reads both. A patrol node that is
    // not a spline gives a null knotSpline.
    const auto read = [out](const auto* c) {
        *out = {dynamic_cast<CWorldNodeSpline*>(c->fPatrolNode.node), c->fChaseRadius, c->fRestoreCountdown,
                {c->fLeftCanopy.node, c->fRightCanopy.node}};
        return true;
    };
    if (!entityClass)
        return false;
    if (entityClass->HasClass(FENTITYCLASSID_SCRUTTERENEMY))
        return read(static_cast<CECScrutterEnemy*>(entityClass));
    if (entityClass->HasClass(FENTITYCLASSID_SCRUTTERSPAWNER))
        return read(static_cast<CECScrutterSpawner*>(entityClass));
    return false;
}

// Shows and enables the canopy, or hides and disables it.
void ShowCanopy(CFWorldNode* canopy, bool on)
{
    if (!canopy)
        return;
    canopy->ShowNode(on);
    canopy->EnableNode(on);
}

}   // namespace

CScrutter::CScrutter() { m_animDrivesMovement = 1; }

CScrutter::~CScrutter()
{
    // The last shutdown pass has already deleted the state and set the pointer to null; deleting
    // null does nothing, so it is freed once either way.
    delete m_explosionState;
    EnemyAnimationSetRelease(m_animResource);
}

int CScrutter::EnterChaseCondition()
{
    CPropPlayableCharacter* player = EnemyPlayer();
    if (!player || !player->fTransform || !fTransform)
        return 0;
    const float* p = player->fTransform->fPosition;
    // This type ignores the radius and chases as soon as the player is within the avoider's
    // outline; without an outline it does not start.
    if (m_enemyType == ENEMYTYPE_SCRUTTER_T3)
        return m_pObstacleAvoider && m_pObstacleAvoider->m_pOutline && m_pObstacleAvoider->CheckBounds(p, 0);
    const float dx = p[0] - fTransform->fPosition[0], dz = p[2] - fTransform->fPosition[2];
    // Squares are compared to save the root, and height is ignored. With a radius of 500, offsets
    // of 300 and 300 give 180000 against 250000, so the chase starts.
    return dx * dx + dz * dz < m_chaseRadius * m_chaseRadius;
}

// The chase ends when the player leaves the outline, for every type. Without an outline or a
// player this returns 0 and does not end it.
int CScrutter::ExitChaseCondition()
{
    CPropPlayableCharacter* player = EnemyPlayer();
    if (!m_pObstacleAvoider || !m_pObstacleAvoider->m_pOutline || !player || !player->fTransform)
        return 0;
    return !m_pObstacleAvoider->CheckBounds(player->fTransform->fPosition, 0);
}

// No attack state is created for this enemy; its harm comes from the explosion, which Update
// requests directly.
int CScrutter::AttackCondition() { return 0; }
int CScrutter::FinishAttackCondition() { return 0; }
// The cast relies on the hurt state made in PostLoadFixup, which must exist by the time this is
// asked.
int CScrutter::FinishHurtCondition() { return static_cast<CAIGenericHurtState*>(m_pHurtState)->m_finished; }

void CScrutter::PostLoadFixup(CFMode_World* world, int pass)
{
    const auto* master = fEntityClass && fEntityClass->HasClass(FENTITYCLASSID_MASTERSCRUTTER)
                             ? static_cast<const CECMasterScrutter*>(fEntityClass)
                             : nullptr;
    // The patrol pointer guards against building the states twice if the pass is repeated.
    if (pass == 0 && !m_pPatrolState) {
        const uint32_t tier = master ? master->fTier : 0;
        // Tiers 1 and 2 select T2 and T3; any other tier, or a class that is not the master's,
        // gives T1.
        m_enemyType = tier == 1 ? ENEMYTYPE_SCRUTTER_T2 : tier == 2 ? ENEMYTYPE_SCRUTTER_T3 : ENEMYTYPE_SCRUTTER_T1;
        m_pPatrolState = new ("File", 0, BALLOC_GAME) CAIScrutterPatrolState(this);
        m_pChaseState = new ("File", 0, BALLOC_GAME) CAIScrutterChaseState(this);
        m_pHurtState = new ("File", 0, BALLOC_GAME) CAIScrutterHurtState(this);
        m_pDeathState = new ("File", 0, BALLOC_GAME) CAIScrutterDeathState(this);
        m_explosionState = new ("File", 0, BALLOC_GAME) CAIScrutterExplosionState(this);
    } else if (pass == 1 && !m_animResource) {
        // Reads the type set in pass 0. A spline found here is replaced when the settings are
        // copied from a spawner.
        if (m_enemyType == ENEMYTYPE_SCRUTTER_T1 && master)
            m_knotSpline = dynamic_cast<CWorldNodeSpline*>(master->fPatrolNode.node);
        m_animResource = EnemyAnimationSetCreate(this, "critter&mine_animations");
        m_vaziSound = m_soundUser.CreateSoundPositional(AICrc("scrutter_loop.wav"), 0, fTransform, kScrutterFuseNear,
                                                        kScrutterFuseFar, 255, 0xC8000000, unsigned(-1));
    }
    // The base comes last, so the states and the animation set already exist when it runs its own
    // part of the pass.
    CAIBase::PostLoadFixup(world, pass);
}

void CScrutter::PreShutdown(int pass)
{
    CAIBase::PreShutdown(pass);
    // The canopies are separate nodes tied to this one, so their attachments are broken in the
    // passes before the last, while the scrutter still has its states.
    if (pass != fLastShutdownPassNumber) {
        for (CFWorldNode* canopy : {m_leftCanopy, m_rightCanopy})
            if (auto* advanced = dynamic_cast<CFWorldNodeAdvanced*>(canopy))
                advanced->BreakAttachment();
        return;
    }
    delete m_pHurtState;
    // Nulled after deletion so that later code, the destructor included, does not touch a freed
    // state.
    m_pHurtState = nullptr;
    delete m_explosionState;
    m_explosionState = nullptr;
    EnemyAnimationSetRelease(m_animResource);
}

int CScrutter::CollidedWith(EFEntityClassId otherClass, CPropObjectBase* other, _TBSimulationCollision* collisions,
                            int count)
{
    // Only the first contact's normal is looked at. After a knock-back, a normal with height 0.3
    // sets the scrutter off, while a level floor with height 1 does not, so it can land and slide.
    // A scrutter already exploding is left alone.
    if (m_knockedBack == 1 && other && collisions && count > 0 &&
        std::fabs(collisions[0].collision.normal[1]) < kScrutterSteep && !InState(m_explosionState)) {
        m_vaziLit = 1;
        // With the timer at 0, the next Update takes it below zero and requests the explosion at
        // once.
        m_vaziTimer = 0.0f;
    }
    return CAIBase::CollidedWith(otherClass, other, collisions, count);
}

void CScrutter::Update()
{
    // 1. and 2.
    if (InLimbo())
        return;
    // Nothing here runs in limbo, so the fuse does not burn down and the canopies are not moved
    // there.
    EnemyAnimationSetKeep(this, m_animResource);
    // 3.
    for (CFWorldNode* canopy : {m_leftCanopy, m_rightCanopy}) {
        auto* advanced = dynamic_cast<CFWorldNodeAdvanced*>(canopy);
        if (!advanced)
            continue;
        // The copy has its own sector and room and does not follow by itself when the scrutter
        // crosses into another; it is moved over before its attachment is updated.
        if (canopy->fSector != fSector || canopy->fRoom != fRoom)
            canopy->ReattachNode(this, nullptr);
        advanced->UpdateAttachment();
    }
    // 4.
    if (m_vaziLit == 1) {
        m_vaziTimer -= CFSystem::deltaTSeconds;
        if (m_vaziTimer <= 0.0f) {
            // Put out before the request, so the explosion is asked for once and not on every
            // following frame.
            m_vaziLit = 0;
            RequestState(m_explosionState);
        }
    }
    // 5. Behind and above the scrutter.
    CEffectManager* effects = AIEffects();
    CFWorldNodeEffect* sparksEffect = effects ? effects->Resolve(m_sparksEffect) : nullptr;
    // The effect may have ended by itself, in which case the handle resolves to none and the step
    // is skipped.
    if (sparksEffect && sparksEffect->fNextTransform && fTransform) {
        float f[4];
        bmQuatToDirection(f, fTransform->fOrientation, nullptr);
        // The facing is flattened so that a tilt does not change the distance behind; the length
        // test avoids dividing by zero when it points straight up or down.
        f[1] = 0.0f;
        if (bmVectorLen(f) > 0.0f)
            bmVectorNorm(f, f);
        const float* at = fTransform->fPosition;
        float* sparks = sparksEffect->fNextTransform->fPosition;
        // At the origin and facing along z, the sparks go to (0, 80, -60). The next transform is
        // written, not the current one.
        sparks[0] = at[0] - kSparksBehind * f[0];
        sparks[1] = at[1] + kSparksAbove;
        sparks[2] = at[2] - kSparksBehind * f[2];
    }
    // 6.
    CAIBase::Update();
}

int CScrutter::RespondToValidAction()
{
    // A type without a sound name is left to the base. During "detonate" the attack sound answers
    // the action, and 1 reports it as handled.
    if (ms_aiSoundEnemyNames[m_enemyType] && IsAnimPlaying(AICrc("detonate"))) {
        PlayValidActionSound(AISOUND_ATTACK);
        return 1;
    }
    return CAIBase::RespondToValidAction();
}

// Must come after the first loading pass, which sets the type tested here. A spawner of another
// class changes nothing at all.
void CScrutter::CopyAttributesFromSpawner(CFWorldNode* spawnerNode)
{
    SScrutterSettings settings{};
    if (!ScrutterSettings(spawnerNode, &settings))
        return;
    // 1.
    if (m_enemyType == ENEMYTYPE_SCRUTTER_T1)
        m_knotSpline = settings.knotSpline;
    else
        SpawnerCopyAttributes(this, spawnerNode);
    // 2.
    _TBBody* body = fGetBody();
    if (body && spawnerNode->fTransform) {
        float forward[4];
        bmQuatToDirection(forward, spawnerNode->fTransform->fOrientation, nullptr);
        if (bmVectorLen(forward) > 0.0f)
            bmVectorNorm(forward, forward);
        // The upward part is doubled but still depends on the spawner's tilt: facing 45 degrees up
        // gives about 283 forward and 566 upwards, a level one gives no lift.
        float velocity[4] = {kScrutterLaunch * forward[0], 2.0f * kScrutterLaunch * forward[1],
                             kScrutterLaunch * forward[2], 1.0f};
        bcBodySetVelocity(body, velocity, BBODYSPACE_WORLD);
    }
    // 3.
    m_chaseRadius = settings.chaseRadius * 100.0f;
    m_vaziTime = settings.vaziTime;
    // 4.
    static const char* const suffixes[2] = {"LCanopy", "RCanopy"};
    static const char* const nodes[2] = {"attach_left", "attach_right"};
    CFWorldNode** canopies[2] = {&m_leftCanopy, &m_rightCanopy};
    for (int i = 0; i < 2; i++) {
        CFWorldNode* source = settings.canopies[i];
        // A canopy that is already there is kept, so copying the attributes again does not add a
        // second one on that side.
        if (!source || *canopies[i])
            continue;
        const std::string format = UtilReplicaNameFormat(fName, suffixes[i]);
        CFWorldNode* copy = source->ReplicateNode(this, spawnerNode->fSector, FATTACH_CHILD, format.c_str(), 0);
        if (!copy)
            continue;
        // The copy is switched on explicitly, so it shows whatever the flags of its source.
        copy->fFlags |= FWORLDNODE_ENABLED | FWORLDNODE_SHOWN;
        if (auto* prop = dynamic_cast<CFWorldNodeProp*>(copy))
            prop->fPropFlags |= kCanopyPropFlag;
        if (auto* advanced = dynamic_cast<CFWorldNodeAdvanced*>(copy))
            advanced->MakeAttachment(this, AICrc(nodes[i]), kCanopyAttachFlags);
        copy->ReattachNode(this, nullptr);
        *canopies[i] = copy;
    }
    // 5.
    m_vaziTimer = 2000.0f;
}

// Reasons 2 to 4 knock the scrutter back without passing any damage on, and arm the collision test
// in CollidedWith. Reason 12 is ignored, and the rest goes to the base.
int CScrutter::HurtEnemy(EAIBaseHurtReason reason, int amount)
{
    if (reason >= 2 && reason <= 4) {
        m_knockedBack = 1;
        // A second knock during the hurt state does not restart it.
        if (!InState(m_pHurtState))
            RequestState(m_pHurtState);
        return 0;
    }
    if (reason == 12)
        return 0;
    return CAIBase::HurtEnemy(reason, amount);
}

void CScrutter::RestoreEnemy()
{
    CAIBase::RestoreEnemy();
    ShowCanopy(m_leftCanopy, true);
    ShowCanopy(m_rightCanopy, true);
    CFWorldNode* spawner = m_pSpawnerNode;
    // The class is checked first, because only scrutters from this kind of spawner are counted by
    // the Vidovi above it.
    if (spawner && spawner->fEntityClass && spawner->fEntityClass->HasClass(FENTITYCLASSID_MECHVIDOVISCRUTTERSPAWNER))
        if (CMightyVidovi* lummox = AsLummox(spawner->fParent))
            lummox->DecreaseScruttersSpawned();
    m_vaziLit = 0;
    if (fTransform)
        m_soundUser.PlaySoundPositional(AICrc("s_scrutter_attack.wav"), fTransform->fPosition, AI_SOUND_NEAR,
                                        AI_SOUND_FAR, 255, 0xC0000000);
    // Sets the fuse to its full length but leaves it unlit; counting starts when something lights
    // it.
    m_vaziTimer = m_vaziTime;
}

// The canopies are nodes of their own and have to be hidden separately; RestoreEnemy shows them
// again.
void CScrutter::ReleaseEnemy()
{
    ShowCanopy(m_leftCanopy, false);
    ShowCanopy(m_rightCanopy, false);
}

// Lights the fuse without touching the timer, so the countdown runs from the time RestoreEnemy
// set.
void CScrutter::StartDetonation()
{
    if (!m_vaziLit)
        m_vaziLit = 1;
    CEffectManager* effects = AIEffects();
    // A repeated call does not add a second effect while the first still lives. The starting
    // position is provisional, as Update moves the sparks behind the scrutter.
    if (effects && !effects->Resolve(m_sparksEffect) && fTransform)
        m_sparksEffect = effects->HandleOf(
            effects->StartEffect("FX_ScrutterSparks", fTransform->fPosition, bIdentityQuaternion, fParent, fSector));
    if (m_vaziSound)
        m_vaziSound->Start();
}

// Ends the sparks and the sound only; the fuse itself, m_vaziLit and m_vaziTimer, is left as it
// is. The handle is cleared so that a later StartDetonation can start new sparks.
void CScrutter::StopDetonation()
{
    CEffectManager* effects = AIEffects();
    if (CFWorldNodeEffect* sparks = effects ? effects->Resolve(m_sparksEffect) : nullptr)
        effects->StopEffect(sparks);
    m_sparksEffect = {};
    if (m_vaziSound)
        m_vaziSound->Stop();
}

CFWorldNode* NodeFactory_CScrutter() { return new ("File", 0, BALLOC_GAME) CScrutter; }
