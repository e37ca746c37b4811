/*
 * Runs a robot enemy in three tiers that fights either with a laser or hand to hand, as Laser()
 * tells. PostLoadFixup builds the state objects and sounds, CopyAttributesFromSpawner brings in
 * health, entry mode, weapon and arm, and RestoreEnemy requests the entry state they select. The
 * condition methods then answer when to chase, attack and stop, and AttackCondition also writes
 * the melee mode that InflictDamage reads later. The third tier has a shield that HurtEnemy wears
 * down and Update restores. The tier must be known before the textures are registered.
 */
#include "Enemies/CRoboticGrunt.h"

#include <cmath>

#include "Characters/CPropGulpo.h"
#include "Enemies/AIStateHelpers.h"
#include "Enemies/CAIGenericDeathState.h"
#include "Enemies/CAIGenericHurtState.h"
#include "Enemies/CAIGenericMenaceState.h"
#include "Enemies/CAIGenericPatrolState.h"
#include "Enemies/CAIGenericStates.h"
#include "Enemies/CEnemyManager.h"
#include "Enemies/CObstacleAvoider.h"
#include "Enemies/EnemyAnimationSet.h"
#include "Enemies/SpawnerSettings.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Modes/GameResourceClients.h"
#include "Framework/Player/SDamage.h"
#include "Framework/Util/UtilString.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CWorldNodeSpline.h"
#include "bActor/bActor.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsVector.h"
#include "bSound/bSample.h"
#include "feCore/CFModeStack.h"
#include "feCore/CFResource.h"
#include "feCore/CFSoundResource.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFWorldNodeAdvanced.h"
#include "frRuntime/CFWorldNodeProp.h"

float g_ROBOT_GRUNT_FIRING_LIGHT_TIME = 10.0f;
int g_ROBOT_FIRING_LIGHT_COL_R = 255, g_ROBOT_FIRING_LIGHT_COL_G = 128, g_ROBOT_FIRING_LIGHT_COL_B = 0;

TBRenderStateBlock CRoboticGrunt::ms_RenderStateBlock_Shield;

namespace {

constexpr int kGruntShieldFull = 3;
// The countdown runs while the shield is down and is reloaded when the shield returns, ready for
// the next break.
constexpr float kGruntShieldRegen = 10.0f;   // seconds after the shield broke
constexpr float kGruntPunchRange = 140.0f;
constexpr float kGruntLeapRange = 400.0f;
constexpr float kGruntLeapChaseTime = 0.5f;
constexpr float kGruntLookAhead = 400.0f;
constexpr float kGruntMuzzleDrop = 12.0f;
constexpr float kGruntAimLift = 50.0f;
constexpr float kGruntAimClamp = 500.0f;
constexpr float kGruntShotTurn = 0.08726646f;   // 5 degrees
constexpr float kGruntLoopNear = 50.0f, kGruntLoopFar = 1000.0f;
constexpr float kGruntFireNear = 500.0f, kGruntFireFar = 5000.0f;
// Each frame keeps 0.9 of the old ratio and adds 0.01 of the root step, so a steady step settles
// at a tenth of its length: 10 units a frame gives 1.0, the sample's own pitch; 15 or more reaches
// the 1.5 cap, and below 4 the ratio sinks to where the loop stops.
constexpr float kGruntLoopRootShare = 0.01f, kGruntLoopKeep = 0.9f;
constexpr float kGruntLoopMaxRatio = 1.5f, kGruntLoopOffRatio = 0.4f;
constexpr uint32_t kGruntArmPropFlag = 0x20000000;
constexpr uint32_t kGruntArmAttachFlags = 0xC0000000;
constexpr const char* kGruntPackage = "s1_world";

// The settings a grunt reads from its spawner's class, of either family.
struct SGruntSettings {
    int health;
    // Held unsigned so that a negative start state becomes a huge number and fails the same "below
    // 4" test as one that is too large.
    uint32_t startState;
    CFWorldNode* flyTarget;
    CFWorldNode* weapon;
    CFWorldNode* arm;
    int alwaysAware;
};

bool GruntSettings(const CFWorldNode* spawner, SGruntSettings* out)
{
    CFEntityClass* entityClass = spawner ? spawner->fEntityClass : nullptr;
    // The two class families have no common type here but share the field names, so one generic
    // reader serves both. Its cast is valid because HasClass is asked first, and out is left
    // untouched when neither family matches.
    const auto read = [out](const auto* c) {
        *out = {c->fHitPoints,        uint32_t(c->fStartState), c->fFlyTarget.node, c->fProjectileManager.node,
                c->fArmTemplate.node, c->fAlwaysAware};
        return true;
    };
    if (!entityClass)
        return false;
    if (entityClass->HasClass(FENTITYCLASSID_ROBOTICGRUNT))
        return read(static_cast<CECRoboticGrunt*>(entityClass));
    if (entityClass->HasClass(FENTITYCLASSID_ROBOTICGRUNTSPAWNER))
        return read(static_cast<CECRoboticGruntSpawner*>(entityClass));
    return false;
}

void ShowArm(CFWorldNode* arm, bool on)
{
    if (!arm)
        return;
    arm->ShowNode(on);
    arm->EnableNode(on);
}

// The current player's position, or null.
const float* GruntPlayerAt()
{
    CPropPlayableCharacter* player = EnemyPlayer();
    return player && player->fTransform ? player->fTransform->fPosition : nullptr;
}

// Whether the hero is in his punch.
bool GruntPlayerPunching(CPropPlayableCharacter* player)
{
    // The name's checksum is computed on the first call and kept, as this is asked again with each
    // blocked hit.
    static const uint32_t punch = bkStringLwrCRC("GulpoPunch", 0);
    return player && player->CurrentStateCRC() == punch;
}

}   // namespace

CRoboticGrunt::CRoboticGrunt()
{
    // Holds until PostLoadFixup reads the tier from the class.
    m_enemyType = ENEMYTYPE_ROBOGRUNT_T1;
    m_turnSpeed = 0.1f;
    m_hearingRadius = 2000.0f;
    m_sightRange = 4000.0f;
    float weapon[4] = {0.0f, -50.0f, 0.0f, 1.0f};
    float elbow[4] = {40.0f, -20.0f, 0.0f, 1.0f};
    SetDangerousNodeOffset(AICrc("weaponattach"), weapon);
    SetDangerousNodeOffset(AICrc("lelbow"), elbow);
    // The block is static and shared by the grunts; each constructor fills it again with the same
    // values.
    bdInitRenderStateBlock(&ms_RenderStateBlock_Shield);
    bdSetRenderStateBlockState(&ms_RenderStateBlock_Shield, BDRENDERSTATE_BLENDMODE, 1, 0);
    bdSetRenderStateBlockState(&ms_RenderStateBlock_Shield, BDRENDERSTATE_ZWRITE, 0, 0);
    bdSetRenderStateBlockState(&ms_RenderStateBlock_Shield, BDRENDERSTATE_TEXTUREWRAP, 12, 0);
}

CRoboticGrunt::~CRoboticGrunt()
{
    delete m_pFlight;
    // The patrol state is the base's to delete; the other entry states are the grunt's own.
    for (int i = 1; i < 4; i++)
        delete m_entryStates[i];
    for (CFSoundResource* sound : {m_moveLoop, m_fireSound})
        if (sound && sound->IsActive())
            sound->Stop();
    EnemyAnimationSetRelease(m_animResource);
    for (CFTextureResource** texture : {&m_shieldTexture, &m_bodyTexture, &m_eyeTexture})
        ReleaseGameClient(*texture);
}

CAIRoboticGruntMeleeAttackState* CRoboticGrunt::MeleeAttack() const
{
    // m_pAttackState holds one of two unrelated classes, chosen by Laser() in PostLoadFixup. The
    // cast is right just as long as Laser() still gives the answer it gave then, and callers must
    // expect null for a laser grunt.
    return Laser() ? nullptr : static_cast<CAIRoboticGruntMeleeAttackState*>(m_pAttackState);
}

// Conditions.

int CRoboticGrunt::EnterChaseCondition()
{
    const float* player = GruntPlayerAt();
    if (!player)
        return 0;
    // A grunt set to be always aware skips the sight test, but an outline still limits it: the
    // player has to be inside the bounds for the chase to begin.
    if (!m_chaseWithoutSight && !InSight(player, m_behaviourFlags & AIBEHAVIOUR_SIGHTCONE))
        return 0;
    if (m_pObstacleAvoider && m_pObstacleAvoider->m_pOutline)
        return m_pObstacleAvoider->CheckBounds(player, 0);
    return 1;
}

int CRoboticGrunt::ExitChaseCondition()
{
    const float* player = GruntPlayerAt();
    if (!player)
        return 0;
    // With an outline, leaving it is what ends the chase, and losing sight does not. Without one,
    // lost sight ends it. A missing player gives 0, so the chase is not ended by that.
    if (m_pObstacleAvoider && m_pObstacleAvoider->m_pOutline)
        return !m_pObstacleAvoider->CheckBounds(player, 0);
    return !InSight(player, m_behaviourFlags & AIBEHAVIOUR_SIGHTCONE);
}

// Also prepares the attack: the melee mode is written just before 1 is returned, so the attack
// state finds it set when it begins.
int CRoboticGrunt::AttackCondition()
{
    const float* player = GruntPlayerAt();
    if (!player || !fTransform)
        return 0;
    const float distance = AIFlatDistance(player, fTransform->fPosition);
    if (Laser()) {
        // Permission 2 fires at any distance. Permission 1 wants the player more than 400 units
        // away and the grunt not in flight; 0, as RestoreEnemy leaves it, never fires.
        if (m_laserPermission == 2)
            return 1;
        return m_laserPermission == 1 && distance > kGruntLeapRange && m_pFlight && m_pFlight->Idle();
    }
    CAIRoboticGruntMeleeAttackState* attack = MeleeAttack();
    if (distance < kGruntPunchRange) {
        attack->m_mode = 0;
        return 1;
    }
    CEnemyManager* manager = m_pEnemyManager;
    // Mode 1 is for the band from 140 up to 400 units. It needs at least two grunts counted by the
    // manager, the shared block delay run out and half a second of chasing. A lone grunt 250 units
    // away keeps chasing until it is within 140.
    if (!manager || manager->m_roboticGruntCount < 2 || manager->m_gruntBlockDelay > 0.0f ||
        m_chaseTime < kGruntLeapChaseTime || distance >= kGruntLeapRange)
        return 0;
    CalcLookAhead();
    CObstacleAvoider* avoider = m_pObstacleAvoider;
    // The point ahead of the player must lie within the outline and be reachable in a straight
    // line inside it, so without an outline mode 1 is never chosen.
    if (!avoider || !avoider->m_pOutline || !avoider->CheckBounds(m_lookAhead, 1) ||
        !avoider->LineOfSightWithinBounds(fTransform->fPosition, m_lookAhead))
        return 0;
    attack->m_mode = 1;
    // The delay belongs to the manager, so this grunt's attack also holds back the others that
    // test it above.
    manager->RoboticGruntResetBlockDelay();
    return 1;
}

int CRoboticGrunt::FinishAttackCondition()
{
    if (Laser())
        return static_cast<CAIRoboticGruntLaserAttackState*>(m_pAttackState)->m_finished;
    return MeleeAttack()->m_finished;
}

int CRoboticGrunt::FinishHurtCondition() { return static_cast<CAIGenericHurtState*>(m_pHurtState)->m_finished; }

// Finds the point 400 units in front of the player along his facing. At (100, 0, 0) with heading 0
// that is (100, 0, 400). Without a player the old point stays, which is why AttackCondition checks
// for him first.
void CRoboticGrunt::CalcLookAhead()
{
    CPropPlayableCharacter* player = EnemyPlayer();
    if (!player || !player->fTransform)
        return;
    const float ahead[4] = {0.0f, 0.0f, kGruntLookAhead, 1.0f};
    float turned[4];
    bmVectorRotateY(turned, ahead, AIFacingHeading(player->fTransform->fOrientation));
    for (int i = 0; i < 3; i++)
        m_lookAhead[i] = player->fTransform->fPosition[i] + turned[i];
    m_lookAhead[3] = 1.0f;
}

// Turns the grunt toward the next waypoint on the way to the target, or straight at the target
// when there is no avoider.
void CRoboticGrunt::HeadFor(const float* target, bool includePlayer)
{
    if (!fTransform)
        return;
    float waypoint[4];
    bmVectorCopy(waypoint, target);
    if (CObstacleAvoider* avoider = m_pObstacleAvoider) {
        // A waypoint that was found is remembered, and when the search fails the last one is used
        // again, so the grunt keeps its course. It is stored before AlterTarget, so the stored
        // copy is the path's own point and not a dodge.
        if (avoider->FindWaypoint(fTransform->fPosition, target, waypoint))
            bmVectorCopy(m_chaseWaypoint, waypoint);
        else
            bmVectorCopy(waypoint, m_chaseWaypoint);
        avoider->AlterTarget(this, waypoint, includePlayer);
    }
    AIFacePoint(this, waypoint);
}

// Damage.

int CRoboticGrunt::Damage(SDamage* damage)
{
    // A grunt in flight takes no damage; the flight has to be idle again before the base sees a
    // hit.
    if (m_pFlight && !m_pFlight->Idle())
        return 0;
    return CAIBase::Damage(damage);
}

// Reasons 6 and 12 never hurt a grunt. On the third tier a standing shield takes the hit in place
// of health, except for reason 5, which goes straight to the base.
int CRoboticGrunt::HurtEnemy(EAIBaseHurtReason reason, int amount)
{
    if (reason == 6 || reason == 12)
        return 0;
    if (m_enemyType != ENEMYTYPE_ROBOGRUNT_T3 || reason == 5 || m_shieldStrength <= 0)
        return CAIBase::HurtEnemy(reason, amount);
    CPropPlayableCharacter* player = EnemyPlayer();
    // Wears the shield for reason 8 or while the player is attacking, and just once until the
    // latch is cleared, so one swing touching over several frames counts once.
    if ((reason == 8 || (player && player->m_attackActive)) && !m_hitLatch) {
        // What exceeds the shield is not passed on to health: strength 1 hit for 3 becomes -2 and
        // health stays as it was. A value below zero does no harm, since the tests ask for zero or
        // less.
        m_shieldStrength -= amount;
        if (m_shieldStrength <= 0 && fTransform)
            m_soundUser.PlaySoundPositional(AICrc("s_robo_shield_down.wav"), fTransform->fPosition, AI_SOUND_NEAR,
                                            AI_SOUND_FAR, 255, 0xC0000000);
        m_hitLatch = 1;
        return 1;
    }
    return 0;
}

// Touching a raised shield costs the player no health. He is thrown back against his own facing,
// by the negated speed, unless he is in his punch, and the result stays 0.
int CRoboticGrunt::InflictDamage(CPropObjectBase* target, SDamage* damage)
{
    CPropPlayableCharacter* player = EnemyPlayer();
    int result = 0;
    if (target && target == player && ShieldUp()) {
        if (!GruntPlayerPunching(player) && player->fTransform) {
            SRecoilInfo recoil = {{}, -g_GENERICSTATE_RECOIL_SPEED, g_RECOILVELOCITY, 0};
            bmQuatCopy(recoil.orientation, player->fTransform->fOrientation);
            player->Recoil(&recoil);
        }
    } else {
        result = CAIBase::InflictDamage(target, damage);
    }
    // Separate from the branch above: a grunt in melee mode 0 also strikes a master grunt it hits,
    // with itself as the source. The test against this keeps it from striking itself.
    const CAIRoboticGruntMeleeAttackState* attack = MeleeAttack();
    if (attack && InState(attack) && attack->m_mode == 0 && target && target != this &&
        target->IsClass(FENTITYCLASSID_MASTERROBOTICGRUNT) && target->fTransform && fTransform) {
        float direction[4];
        AIDirectionTo(fTransform->fPosition, target->fTransform->fPosition, direction);
        SDamage punch = SDamage::Of(DAMAGEDBY_ROBOTICGRUNT, target->fTransform->fPosition, direction);
        punch.m_pSource = this;
        target->Damage(&punch);
    }
    return result;
}

// Fires from the given actor node. The muzzle pointer refers to m_shot.position, so the writes
// below fill in the shot record that FireProjectile receives.
void CRoboticGrunt::StartProjectileFromNode(_TBActorNodeInstance* node)
{
    CPropPlayableCharacter* player = EnemyPlayer();
    _TBActorInstance* instance = fActorResource ? fActorResource->fInstance : nullptr;
    if (!m_pWeapon || !node || !instance || !fTransform || !player || !player->fTransform)
        return;
    float* muzzle = m_shot.position;
    baGetNodesWorldPosition(instance, node, muzzle, nullptr);
    muzzle[1] -= kGruntMuzzleDrop;
    muzzle[3] = 1.0f;
    const float* at = fTransform->fPosition;
    const float* target = player->fTransform->fPosition;
    float aim[4] = {target[0], target[1] + kGruntAimLift, target[2], 1.0f};
    // The aim height is the player's plus 50, kept within 500 of the grunt's own. With the grunt
    // at 0 and the player at 800, 850 is cut to 500.
    aim[1] = std::fmin(std::fmax(aim[1], at[1] - kGruntAimClamp), at[1] + kGruntAimClamp);
    const float heading = AIFacingHeading(fTransform->fOrientation);
    const float across = AIFlatDistance(muzzle, aim);
    // Sideways the shot follows the grunt's facing and not the player, so a player who has moved
    // aside can be missed. The flat distance to him is still used, which gives the right slope:
    // 100 units higher at 300 units away rises 100 for each 300 forward.
    float direction[4] = {std::sin(heading) * across, aim[1] - muzzle[1], std::cos(heading) * across, 1.0f};
    if (bmVectorLen(direction) > 0.0f)
        bmVectorNorm(direction, direction);
    float turned[4];
    bmVectorRotateY(turned, direction, kGruntShotTurn);
    bmDirectionToQuat(m_shot.orientation, turned, 0.0f);
    // Counted in 60ths of a second by Update, so the value of 10 lasts a sixth of a second.
    m_firingLightTimer = g_ROBOT_GRUNT_FIRING_LIGHT_TIME;
    _TBBody* body = fGetBody();
    CProjectile* shot =
        m_pWeapon->FireProjectile(muzzle, m_shot.orientation, body ? body->simulation : nullptr, this, &m_shot);
    // The sound is tied to the projectile's transform and travels with it. When no projectile
    // comes back there is nothing to follow, and it stays silent.
    if (shot && m_fireSound) {
        m_fireSound->SetPosition(shot->m_pTransform);
        m_fireSound->Start();
    }
}

// Life cycle.

void CRoboticGrunt::PostLoadFixup(CFMode_World* world, int pass)
{
    // m_pFlight marks the build as done, so a repeated first pass does not allocate the states
    // again.
    if (pass == 0 && !m_pFlight) {
        m_animResource = EnemyAnimationSetCreate(this, "robo_grunt_animations");
        const auto* master = fEntityClass && fEntityClass->HasClass(FENTITYCLASSID_MASTERROBOTICGRUNT)
                                 ? static_cast<const CECMasterRoboticGrunt*>(fEntityClass)
                                 : nullptr;
        const uint32_t tier = master ? master->fTier : 0;
        // Tier 0 and 1 give the first two types and any higher value the third. A class that is
        // not a master grunt's counts as tier 0.
        m_enemyType = tier == 0 ? ENEMYTYPE_ROBOGRUNT_T1 : tier == 1 ? ENEMYTYPE_ROBOGRUNT_T2 : ENEMYTYPE_ROBOGRUNT_T3;
        m_pFlight = new ("File", 0, BALLOC_GAME) CAIGenericRoboticGruntFlyState(this);
        const unsigned int breathe = AICrc("breathe"), run = AICrc("run");
        m_pPatrolState = new ("File", 0, BALLOC_GAME)
            CAIGenericPatrolState(this, AICrc("walk"), breathe, AICrc("idle"), 1, 1.0f, -1.0f, 30.0f, 10.0f, 0);
        if (Laser()) {
            m_pChaseState = new ("File", 0, BALLOC_GAME) CAIRoboticGruntLaserChaseState(this);
            m_pAttackState = new ("File", 0, BALLOC_GAME) CAIRoboticGruntLaserAttackState(this);
        } else {
            m_pChaseState = new ("File", 0, BALLOC_GAME) CAIRoboticGruntChaseState(this);
            m_pAttackState = new ("File", 0, BALLOC_GAME) CAIRoboticGruntMeleeAttackState(this);
        }
        m_pDeathState = new ("File", 0, BALLOC_GAME)
            CAIGenericDeathState(this, AICrc("death2"), 3.0f, 3.0f, false, 0, 0, false, 0);
        m_pHurtState = new ("File", 0, BALLOC_GAME)
            CAIGenericHurtState(this, AICrc("gethit"), AICrc("gethitbuttbounce"), 0, 0);
        m_pMenaceState = new ("File", 0, BALLOC_GAME) CAIGenericMenaceState(this, breathe, run, 0, 0);
        // The slots are indexed by m_initialMode: 0 patrol, 1 idle, 2 fly, 3 launched. A new entry
        // state needs the bounds in CopyAttributesFromSpawner and the destructor to grow with it.
        m_entryStates[0] = m_pPatrolState;
        m_entryStates[1] = new ("File", 0, BALLOC_GAME) CAIGenericIdleState(this, breathe, 0, 1, 0.0f, 5.0f);
        m_entryStates[2] = new ("File", 0, BALLOC_GAME) CAIRoboticGruntFlyState(this);
        m_entryStates[3] = new ("File", 0, BALLOC_GAME) CAIRoboticGruntLaunchedState(this);
    } else if (pass == 1 && !m_moveLoop) {
        m_moveLoop = m_soundUser.CreateSoundPositional(AICrc("robo_move_loop.wav"), 0, fTransform, kGruntLoopNear,
                                                       kGruntLoopFar, 255, 0xC8000000, unsigned(-1));
        // Created without a transform, as StartProjectileFromNode gives it the projectile's for
        // each shot. Melee grunts keep it null.
        if (Laser())
            m_fireSound = m_soundUser.CreateSoundPositional(AICrc("s_robo_fire.wav"), 0, nullptr, kGruntFireNear,
                                                            kGruntFireFar, 255, 0xC0000000, unsigned(-1));
    }
    bmVectorSet(m_shieldCentre, 0.0f, 0.0f, 0.0f, 1.0f);
    // The base comes last, so on the first pass it already finds the states in place.
    CAIBase::PostLoadFixup(world, pass);
}

void CRoboticGrunt::PreShutdown(int pass)
{
    CAIBase::PreShutdown(pass);
    // On the earlier passes the arm is taken off the grunt; the animations and textures wait for
    // the last pass.
    if (pass != fLastShutdownPassNumber) {
        if (m_pArm)
            m_pArm->BreakAttachment();
        return;
    }
    EnemyAnimationSetRelease(m_animResource);
    // Every texture the grunt registered goes here, once.
    for (CFTextureResource** texture : {&m_shieldTexture, &m_bodyTexture, &m_eyeTexture})
        ReleaseGameClient(*texture);
}

void CRoboticGrunt::RegisterTextures()
{
    // The body texture doubles as the sign that registration is done, so a grunt spawned again
    // does not register twice. The type is read just this once, and a later change of tier would
    // keep the old colour.
    if (m_bodyTexture)
        return;
    CFMode* mode = feModeStack ? feModeStack->fCurrentMode : nullptr;
    const unsigned int package = bkStringCRC(kGruntPackage, 0);
    const auto texture = [&](const char* name) {
        return RegisterGameClient(new ("File", 0, BALLOC_GAME) CFTextureResource(package, name), mode);
    };
    if (m_enemyType == ENEMYTYPE_ROBOGRUNT_T3)
        m_shieldTexture = texture("t__effect_bubble");
    m_bodyTexture = texture(m_enemyType == ENEMYTYPE_ROBOGRUNT_T1   ? "t_robogrunt_Yellow"
                            : m_enemyType == ENEMYTYPE_ROBOGRUNT_T2 ? "t_robogrunt_Orange"
                                                                    : "t_robogrunt_Red");
    m_eyeTexture = texture("t_roboGruntEye_Red");
}

void CRoboticGrunt::CopyAttributesFromSpawner(CFWorldNode* spawnerNode)
{
    SGruntSettings settings{};
    if (!GruntSettings(spawnerNode, &settings))
        return;
    // The general spawner attributes go first, and the grunt's own settings are written after
    // them. Health is cut to 16 bits, so a class value must not exceed 32767.
    SpawnerCopyAttributes(this, spawnerNode);
    m_health = m_maxHealth = int16_t(settings.health);
    // A start state past the four entry states enters as the first.
    m_initialMode = settings.startState < 4 ? int32_t(settings.startState) : 0;
    // A node of the wrong kind becomes null here. Without a weapon StartProjectileFromNode returns
    // before firing.
    m_pEntrySpline = dynamic_cast<CWorldNodeSpline*>(settings.flyTarget);
    m_pWeapon = dynamic_cast<CProjectileManager*>(settings.weapon);
    m_chaseWithoutSight = settings.alwaysAware != 0;
    // The arm is copied from the template once and kept, so later spawns of the same grunt reuse
    // it.
    if (settings.arm && !m_pArm) {
        const std::string format = UtilReplicaNameFormat(fName, "Arm");
        CFWorldNode* copy = settings.arm->ReplicateNode(this, spawnerNode->fSector, FATTACH_CHILD, format.c_str(), 0);
        if (copy) {
            copy->fFlags |= FWORLDNODE_ENABLED | FWORLDNODE_SHOWN;
            if (auto* prop = dynamic_cast<CFWorldNodeProp*>(copy))
                prop->fPropFlags |= kGruntArmPropFlag;
            m_pArm = dynamic_cast<CFWorldNodeAdvanced*>(copy);
            if (m_pArm)
                m_pArm->MakeAttachment(this, AICrc("weaponattach"), kGruntArmAttachFlags);
            copy->ReattachNode(this, nullptr);
        }
    }
    RegisterTextures();
}

void CRoboticGrunt::RestoreEnemy()
{
    CAIBase::RestoreEnemy();
    m_laserPermission = 0;
    m_chaseTime = 0.0f;
    // The entry state is requested in every case but one: a grunt that entered by spline with mode
    // 0 is left in the state it has.
    if (!m_enteredBySpline || m_initialMode != 0)
        RequestState(m_entryStates[m_initialMode]);
    ShowArm(m_pArm, true);
}

void CRoboticGrunt::ReleaseEnemy()
{
    // The arm is a node of its own and would stay visible without the grunt. The loop is stopped
    // here because Update returns before its sound step once the grunt is in limbo.
    ShowArm(m_pArm, false);
    if (m_moveLoop && m_moveLoop->IsActive())
        m_moveLoop->Stop();
}

int CRoboticGrunt::CollidedWith(EFEntityClassId otherClass, CPropObjectBase* other,
                                _TBSimulationCollision* collisions, int count)
{
    const int result = CAIBase::CollidedWith(otherClass, other, collisions, count);
    // While falling, touching scenery, the hero or a moving platform ends the fall. Both the
    // reported class and the object's own are asked, and the break makes one contact land the
    // grunt once.
    if (m_pFlight && m_pFlight->m_phase == CAIGenericRoboticGruntFlyState::FALLING) {
        for (EFEntityClassId ground : {FENTITYCLASSID_SCENIC, FENTITYCLASSID_GULPO, FENTITYCLASSID_MOVINGPLATFORM})
            if (otherClass == ground || (other && other->IsClass(ground))) {
                m_pFlight->Land(this);
                break;
            }
    }
    return result;
}

// The frame.

void CRoboticGrunt::Update()
{
    // 1.
    if (InLimbo())
        return;
    // 2.
    m_firingLightTimer = std::fmax(0.0f, m_firingLightTimer - CFSystem::deltaT60ths);
    // 3. The move loop's pitch follows the root motion, except while the grunt makes its entry.
    if (m_moveLoop && CurrentState() != m_entryStates[m_initialMode]) {
        // -1 means the sample's frequency has not been read yet. It is taken once, so the ratio is
        // applied to the original pitch and not to one already changed.
        if (m_moveLoopBaseFrequency == -1.0f && m_moveLoop->fSample)
            m_moveLoopBaseFrequency = float(m_moveLoop->fSample->frequency);
        _TBActorInstance* instance = fActorResource ? fActorResource->fInstance : nullptr;
        const float step = instance ? bmVectorLen(instance->rootTranslation) : 0.0f;
        m_speedRatio = std::fmin(m_speedRatio * kGruntLoopKeep + kGruntLoopRootShare * step, kGruntLoopMaxRatio);
        if (m_moveLoopBaseFrequency != -1.0f && m_moveLoop->fVoice >= 0)
            bsSetChannelFrequency(m_moveLoop->fVoice, int(m_moveLoopBaseFrequency * m_speedRatio));
        // The loop is stopped rather than played very low, and starts again as soon as the ratio
        // is above 0.4.
        if (m_speedRatio <= kGruntLoopOffRatio) {
            if (m_moveLoop->IsActive())
                m_moveLoop->Stop();
        } else if (!m_moveLoop->IsActive()) {
            m_moveLoop->Start();
        }
    }
    // 4.
    if (m_flightCooldown > 0.0f)
        m_flightCooldown -= CFSystem::deltaTSeconds;
    // 5.
    EnemyAnimationSetKeep(this, m_animResource);
    // 6.
    if (m_pArm) {
        // The arm follows the grunt into a new sector or room before its place on the hand is
        // updated.
        if (m_pArm->fSector != fSector || m_pArm->fRoom != fRoom)
            m_pArm->ReattachNode(this, nullptr);
        m_pArm->UpdateAttachment();
    }
    // 7.
    CAIBase::Update();
    // 8.
    if (m_enemyType != ENEMYTYPE_ROBOGRUNT_T3)
        return;
    // A broken shield comes back at full strength 3 when the countdown ends. The centre is tracked
    // just while the shield stands, so it begins to follow again on the frame after the return.
    if (m_shieldStrength <= 0) {
        m_shieldTimer -= CFSystem::deltaTSeconds;
        if (m_shieldTimer <= 0.0f) {
            m_shieldStrength = kGruntShieldFull;
            m_shieldTimer = kGruntShieldRegen;
        }
    } else {
        UpdateShield();
    }
}

// Puts the shield's centre on the spine node. If the actor or the node is missing, the centre
// keeps its last position.
void CRoboticGrunt::UpdateShield()
{
    _TBActorInstance* instance = fActorResource ? fActorResource->fInstance : nullptr;
    if (!instance)
        return;
    // Looked up each time: the node goes with the instance when the actor reloads.
    m_shieldNode = fActorResource->FindNode(AICrc("spine1"));
    if (!m_shieldNode)
        return;
    baGetNodesWorldPosition(instance, m_shieldNode, m_shieldCentre, nullptr);
    m_shieldCentre[3] = 1.0f;
}

CFWorldNode* NodeFactory_CRoboticGrunt() { return new ("File", 0, BALLOC_GAME) CRoboticGrunt; }
