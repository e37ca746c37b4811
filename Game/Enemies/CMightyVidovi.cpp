/*
 * Runs an enemy that patrols, chases and shoves the hero, and in its second type also carries a
 * spawner that it fires from a gun. The constructor builds the states, PostLoadFixup settles the
 * type, CopyAttributesFromSpawner brings in health, entry mode and the carried spawner, and
 * RestoreEnemy requests the entry state. The condition methods answer when to begin or end a chase
 * or an attack, mostly from the hero's place relative to the avoider's outline. A shot passes
 * through a flag: FireScrutterGun sets it, and Update places the spawner and clears it.
 */
#include "Enemies/CMightyVidovi.h"

#include <cmath>

#include "Effects/CShredEffect.h"
#include "Enemies/AIStateHelpers.h"
#include "Enemies/CAIGenericHurtState.h"
#include "Enemies/CAIGenericMenaceState.h"
#include "Enemies/CAIGenericPatrolState.h"
#include "Enemies/CEnemyManager.h"
#include "Enemies/CObstacleAvoider.h"
#include "Enemies/CSpawnerBase.h"
#include "Enemies/EnemyAnimationSet.h"
#include "Enemies/SpawnerSettings.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Player/DebugMessage.h"
#include "Framework/Player/SDamage.h"
#include "Framework/Util/MoveObjectToSector.h"
#include "Framework/Util/UtilDraw.h"
#include "Framework/Util/UtilString.h"
#include "GameSchema/fEntityClasses.h"
#include "Characters/CPropGulpo.h"
#include "bActor/bActorInstance.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldSector.h"

namespace {

constexpr float kVidoviReachSq = 90000.0f;   // times the type's scale
constexpr float kVidoviGunAhead = 200.0f;
constexpr float kVidoviQuarterTurn = 0.7853982f;
constexpr float kVidoviLoadTurn = 0.02f, kVidoviFixedTurn = 0.06f;

// The lummox's own settings of its single spawner's class.
struct SVidoviSettings {
    int health;
    // An index into m_entryStates; RestoreEnemy takes a value outside 0 to 2 as 0.
    int initialMode;
    uint32_t scrutterSpawner;
    TFNodeReference outline;
};

bool VidoviSettings(const CFWorldNode* spawner, SVidoviSettings* out)
{
    CFEntityClass* entityClass = spawner ? spawner->fEntityClass : nullptr;
    // The class check must come before the static cast below. On failure the output is left
    // untouched, so callers go by the return value.
    if (!entityClass || !entityClass->HasClass(FENTITYCLASSID_MIGHTYVIDOVI))
        return false;
    const auto* c = static_cast<const CECMightyVidovi*>(entityClass);
    *out = {c->fHitPoints, c->fStartState, c->fCarriedSpawner, c->fAvoidanceSpline};
    return true;
}

void ShowSpawner(CFWorldNode* spawner, bool on)
{
    spawner->EnableNode(on);
    spawner->ShowNode(on);
}

}   // namespace

CMightyVidovi::CMightyVidovi()
{
    m_pPatrolState = new ("File", 0, BALLOC_GAME) CAIGenericPatrolState(
        this, AICrc("walk"), AICrc("breathe"), AICrc("idle"), 1, 1.0f, -1.0f, 30.0f, 10.0f, 0);
    m_pChaseState = new ("File", 0, BALLOC_GAME) CAIMightyVidoviChaseState(this);
    m_pAttackState = new ("File", 0, BALLOC_GAME) CAIMightyVidoviAttackState(this);
    m_pDeathState = new ("File", 0, BALLOC_GAME) CAIMightyVidoviDeathState(this);
    m_pHurtState = new ("File", 0, BALLOC_GAME) CAIGenericHurtState(this, AICrc("gethit"), 0, 0, 0);
    m_pMenaceState = new ("File", 0, BALLOC_GAME) CAIGenericMenaceState(this, AICrc("breathe"), AICrc("run"), 0, 0);
    m_enragedState = new ("File", 0, BALLOC_GAME) CAIMightyVidoviEnragedState(this);
    // This slot shares the patrol state with m_pPatrolState, so the destructor deletes entry
    // states 1 and 2 but not this one.
    m_entryStates[0] = m_pPatrolState;
    m_entryStates[1] = new ("File", 0, BALLOC_GAME) CAIMightyVidoviSmashWallState(this);
    m_entryStates[2] = new ("File", 0, BALLOC_GAME) CAIMightyVidoviSmashFloorState(this);
    m_enemyType = ENEMYTYPE_VIDOVI_T1;
    m_turnSpeed = kVidoviLoadTurn;
    m_hearingRadius = 2000.0f;
    m_sightRange = 3000.0f;
    m_boundsLookAhead = 12.0f;
    float none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    SetDangerousNodeOffset(AICrc("lwrist"), none);
    SetDangerousNodeOffset(AICrc("rwrist"), none);
    m_footStepSounds[FOOTTYPE_LEFT] = m_footStepSounds[FOOTTYPE_RIGHT] = AICrc("s_vidovi_fstep.wav");
}

CMightyVidovi::~CMightyVidovi()
{
    delete m_enragedState;
    delete m_entryStates[1];
    delete m_entryStates[2];
    EnemyAnimationSetRelease(m_animResource);
}

bool CMightyVidovi::IsEnraged() const { return InState(m_enragedState); }

CAIMightyVidoviAttackState* CMightyVidovi::AttackState() const
{
    return static_cast<CAIMightyVidoviAttackState*>(m_pAttackState);
}

void CMightyVidovi::PostLoadFixup(CFMode_World* world, int pass)
{
    // The resource test keeps a repeated pass 0 from creating a second animation set.
    if (pass == 0 && !m_animResource) {
        const auto* master = fEntityClass && fEntityClass->HasClass(FENTITYCLASSID_MASTERMIGHTYVIDOVI)
                                 ? static_cast<const CECMasterMightyVidovi*>(fEntityClass)
                                 : nullptr;
        // Any tier but 1 is the brawler, as the spawner's pool choice has it.
        m_enemyType = master && master->fTier == 1 ? ENEMYTYPE_VIDOVI_T2 : ENEMYTYPE_VIDOVI_T1;
        m_animResource = EnemyAnimationSetCreate(this, "vidovi_animations");
        if (fActorResource)
            fActorResource->SetCallback(&CMightyVidovi::ActorResourceCallback, this);
    } else if (pass == 1) {
        if (fActorResource && fActorResource->fInstance)
            m_gunNode = baFindNodeByCRC(fActorResource->fInstance->nodes, AICrc("gun"));
        m_turnSpeed = kVidoviFixedTurn;
    }
    // The base fix-up runs last, when the type, the animation set and the turn speed of this pass
    // are already in place.
    CAIBase::PostLoadFixup(world, pass);
}

void CMightyVidovi::ActorResourceCallback(EFResourceClientReason reason, CFResourceClient*, CFResourceClient*,
                                          void* data)
{
    // The gun node points into the actor's own nodes and would dangle after an unload.
    // PlaceScrutterSpawner looks it up again when it finds it null.
    if (reason == FRESOURCEREASON_UNLOADING || reason == FRESOURCEREASON_REQUIREMENTUNLOADING)
        static_cast<CMightyVidovi*>(data)->m_gunNode = nullptr;
}

void CMightyVidovi::PreShutdown(int pass)
{
    CAIBase::PreShutdown(pass);
    if (pass == fLastShutdownPassNumber)
        EnemyAnimationSetRelease(m_animResource);
}

void CMightyVidovi::Update()
{
    // 1.
    if (InLimbo())
        return;
    // 2.
    CAIBase::Update();
    EnemyAnimationSetKeep(this, m_animResource);
    // 3.
    CAIMightyVidoviAttackState* attack = AttackState();
    if (InState(attack) && attack->m_phase == VIDOVIATTACK_EXPOSED) {
        // The exposed time runs down in the exposed phase alone. If a hit moves the lummox to the
        // hurt state with 2 seconds left, those 2 seconds stay and make the branch below request
        // the attack again after the hurt state.
        m_exposedTime = std::fmax(m_exposedTime - CFSystem::deltaTSeconds, 0.0f);
    } else if (!InState(m_pHurtState) && !InState(m_pDeathState) && !InState(attack) && m_exposedTime > 0.0f) {
        CPropPlayableCharacter* player = EnemyPlayer();
        // Without an avoider or an outline every place counts as inside; with an outline, a
        // missing hero counts as outside.
        const bool inArea = !m_pObstacleAvoider || !m_pObstacleAvoider->m_pOutline ||
                            (player && player->fTransform &&
                             m_pObstacleAvoider->CheckBounds(player->fTransform->fPosition, 0));
        if (inArea)
            RequestState(attack);
    }
    // 4.
    if (m_fireRequest && m_scrutterSpawner)
        PlaceScrutterSpawner();
}

void CMightyVidovi::PlaceScrutterSpawner()
{
    CFTransform* spawnerTransform = m_scrutterSpawner->fTransform;
    _TBActorInstance* instance = fActorResource ? fActorResource->fInstance : nullptr;
    // Returning here leaves m_fireRequest set, so the shot is tried again on the next update.
    if (!spawnerTransform || !fTransform)
        return;
    // An actor loaded after the fix-up (or loaded again) has its gun found here.
    if (instance && !m_gunNode)
        m_gunNode = baFindNodeByCRC(instance->nodes, AICrc("gun"));
    // These defaults serve when the actor or its gun node is missing: the spawner then starts from
    // the lummox's own position, unturned.
    float gun[4] = {0.0f, 0.0f, 0.0f, 1.0f}, gunOrientation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (instance && m_gunNode)
        baGetNodesWorldPositionOrientation(instance, m_gunNode, gun, gunOrientation);
    else
        bmVectorCopy(gun, fTransform->fPosition);
    float forward[4];
    bmQuatToDirection(forward, fTransform->fOrientation, nullptr);
    // The offset is kept level, so a tilted body does not push the spawner up or down. The length
    // is tested first because a heading straight up or down flattens to zero and cannot be
    // normalised.
    forward[1] = 0.0f;
    if (bmVectorLen(forward) > 0.0f)
        bmVectorNorm(forward, forward);
    CFTransform placed(0);
    // With the gun at (0, 150, 0) and a heading of (0, 0, 1) the spawner lands at (0, 150, 200).
    placed.SetPosition(gun[0] + kVidoviGunAhead * forward[0], gun[1] + kVidoviGunAhead * forward[1],
                       gun[2] + kVidoviGunAhead * forward[2]);
    placed.SetOrientation(gunOrientation);
    // Ends the disabled state that CarryScrutterSpawner left the spawner in; it stays enabled
    // until DecreaseScruttersSpawned has counted down.
    m_scrutterSpawner->EnableNode(1);
    MoveObjectToSector(m_scrutterSpawner, fSector, fRoom, &placed);
    m_fireRequest = 0;
}

void CMightyVidovi::Render_Midground(TFRoomViewInfo* view)
{
    auto* death = static_cast<CAIMightyVidoviDeathState*>(m_pDeathState);
    // The shred effect replaces the normal drawing, timed by the death state's timer. If the death
    // state has no shred node, the character is drawn as usual.
    CShredEffect* shred = m_shredding ? death->ShredNode() : nullptr;
    if (shred)
        shred->Render(this, view, death->m_timer);
    else
        CPropCharacter::Render_Midground(view);
}

int CMightyVidovi::Damage(SDamage* damage)
{
    CPropPlayableCharacter* player = EnemyPlayer();
    // Damage that names a source other than the hero is ignored, while damage with no source goes
    // on to the tests below.
    if (damage->m_pSource && damage->m_pSource != player)
        return 0;
    const int cause = damage->m_cause;
    // Both tests are ranges over the enum's order, so a cause inserted between their ends would be
    // accepted too.
    const bool taken = (cause >= DAMAGEDBY_LIGHTHIT && cause <= DAMAGEDBY_CRUSH) ||
                       (cause >= DAMAGEDBY_ELECTRICITY && cause <= DAMAGEDBY_EXPLOSION);
    if (!taken) {
        CAIMightyVidoviAttackState* attack = AttackState();
        // A refused hit still has an effect: it switches an attack from any phase up to the right
        // sidestep to the reaction. This rests on the order of the phase enum.
        if (InState(attack) && attack->m_phase <= VIDOVIATTACK_SIDESTEPRIGHT)
            attack->m_phase = VIDOVIATTACK_REACT;
        return 0;
    }
    if (IsEnraged())
        return 0;
    if (cause == DAMAGEDBY_EXPLOSION)
        damage->m_amount = m_maxHealth / 5;
    return CAIBase::Damage(damage);
}

int CMightyVidovi::EnterChaseCondition()
{
    CPropPlayableCharacter* player = EnemyPlayer();
    if (!player || !player->fTransform)
        return 0;
    const float* p = player->fTransform->fPosition;
    if (!InSight(p, m_behaviourFlags & AIBEHAVIOUR_SIGHTCONE))
        return 0;
    if (m_pObstacleAvoider && m_pObstacleAvoider->m_pOutline && !m_pObstacleAvoider->CheckBounds(p, 0))
        return 0;
    // A condition with a side effect: a new chase drops leftover exposed time, which would
    // otherwise make Update request the attack at once.
    m_exposedTime = 0.0f;
    return 1;
}

int CMightyVidovi::ExitChaseCondition()
{
    CPropPlayableCharacter* player = EnemyPlayer();
    // With no outline there is nothing to leave, so this condition does not end the chase. A
    // missing hero does not end it either.
    if (!player || !player->fTransform || !m_pObstacleAvoider || !m_pObstacleAvoider->m_pOutline)
        return 0;
    return !m_pObstacleAvoider->CheckBounds(player->fTransform->fPosition, 0);
}

int CMightyVidovi::AttackCondition()
{
    CPropPlayableCharacter* player = EnemyPlayer();
    if (!player || !player->fTransform || !fTransform)
        return 0;
    const float d = AIFlatDistance(player->fTransform->fPosition, fTransform->fPosition);
    // Compares squares, so the type's scale multiplies the squared reach: a scale of 1 reaches 300
    // units, and a scale of 1.44 reaches 360, not 432. Height does not count.
    return d * d < ms_enemyScales[m_enemyType] * kVidoviReachSq;
}

int CMightyVidovi::FinishAttackCondition()
{
    CPropPlayableCharacter* player = EnemyPlayer();
    if (!player || !player->fTransform)
        return 0;
    // A hero outside the outline ends the attack even before the attack state reports itself
    // finished.
    if (m_pObstacleAvoider && m_pObstacleAvoider->m_pOutline &&
        !m_pObstacleAvoider->CheckBounds(player->fTransform->fPosition, 0))
        return 1;
    return AttackState()->m_finished;
}

int CMightyVidovi::FinishHurtCondition() { return static_cast<CAIGenericHurtState*>(m_pHurtState)->m_finished; }

SRecoilInfo CMightyVidovi::ShoveOf(const float* playerOrientation, int32_t phase, float r)
{
    // The base turn is pi/4 radians to one side or the other, and r shifts both the same way: r =
    // 0.1 gives about 0.885 for the left shove and -0.685 for the right one.
    const float turn = (phase == VIDOVIATTACK_SHOVELEFT ? kVidoviQuarterTurn : -kVidoviQuarterTurn) + r;
    SRecoilInfo shove = {{0.0f, 0.0f, 0.0f, 1.0f}, -g_GENERICSTATE_RECOIL_SPEED, g_RECOILVELOCITY, 0};
    float about[4];
    bmQuatYRotation(about, turn);
    // The turn is applied to the hero's own orientation, so the shove's direction depends on how
    // the hero faces, not on how the lummox does.
    bmQuatMultiply(shove.orientation, playerOrientation, about);
    return shove;
}

int CMightyVidovi::InflictDamage(CPropObjectBase* target, SDamage* damage)
{
    CAIMightyVidoviAttackState* attack = AttackState();
    // From the left shove on in the phase order, contact does no damage: the hero gets a recoil,
    // other targets get nothing, and 0 is returned. Other states and earlier phases use the base
    // handling.
    if (!InState(attack) || attack->m_phase < VIDOVIATTACK_SHOVELEFT)
        return CAIBase::InflictDamage(target, damage);
    CPropPlayableCharacter* player = EnemyPlayer();
    if (target == player && player->fTransform) {
        SRecoilInfo shove = ShoveOf(player->fTransform->fOrientation, attack->m_phase, AIRandom());
        player->Recoil(&shove);
    }
    return 0;
}

int CMightyVidovi::HurtEnemy(EAIBaseHurtReason reason, int amount)
{
    if (m_enemyType == ENEMYTYPE_VIDOVI_T2 && reason == 12)
        return 0;
    return CAIBase::HurtEnemy(reason, amount);
}

void CMightyVidovi::CopyAttributesFromSpawner(CFWorldNode* spawnerNode)
{
    SVidoviSettings settings{};
    if (!VidoviSettings(spawnerNode, &settings))
        return;
    SpawnerCopyAttributes(this, spawnerNode);
    // Written after the general copy so that this class's health wins. The value is narrowed to 16
    // bits, so it has to fit in that range.
    m_health = m_maxHealth = int16_t(settings.health);
    m_initialMode = settings.initialMode;
    // The type must be settled by now: PostLoadFixup sets it on pass 0, and until then the
    // constructor's first type would skip the carried spawner.
    if (m_enemyType == ENEMYTYPE_VIDOVI_T2)
        CarryScrutterSpawner(spawnerNode, settings.scrutterSpawner, settings.outline);
}

void CMightyVidovi::CarryScrutterSpawner(CFWorldNode* spawnerNode, uint32_t spawnerCrc, const TFNodeReference& outline)
{
    // The copy is made once and kept. A later call with another CRC reuses it and changes just its
    // outline.
    if (!m_scrutterSpawner) {
        CFMode_World* world = spawnerNode->fSector ? spawnerNode->fGetWorld() : nullptr;
        CFWorldNode* source = world && spawnerCrc ? world->FindNodeByCrc(spawnerCrc, nullptr, 1) : nullptr;
        if (!source) {
            DebugMessage("CMightyVidovi ERROR: No scrutter spawner found for %s", fName);
            return;
        }
        const std::string format = UtilReplicaNameFormat(fName, "ScrutterSpawner");
        m_scrutterSpawner = source->ReplicateNode(this, fSector, FATTACH_CHILD, format.c_str(), 0);
        // Without a class of its own the copy is dropped, because writing the outline below would
        // change a class that other nodes may share. Code that uses the spawner tests for null.
        if (!m_scrutterSpawner || !UtilOwnEntityClass(m_scrutterSpawner)) {
            m_scrutterSpawner = nullptr;
            return;
        }
    }
    // The copy's own class: every other copy of the spawner keeps its outline.
    if (m_scrutterSpawner->fEntityClass->HasClass(FENTITYCLASSID_GENERICSPAWNER))
        static_cast<CECGenericSpawner*>(m_scrutterSpawner->fEntityClass)->fAvoidanceSpline = outline;
    ShowSpawner(m_scrutterSpawner, false);
}

void CMightyVidovi::RestoreEnemy()
{
    m_scruttersToWaitFor = 1;
    // A shot requested before the restore must not be fired after it.
    m_fireRequest = 0;
    CAIBase::RestoreEnemy();
    const int32_t mode = m_initialMode >= 0 && m_initialMode <= 2 ? m_initialMode : 0;
    // One case makes no request: a lummox that entered by spline with mode 0 keeps the state that
    // the base restore left it in. An out-of-range mode has become 0 by now, so it counts here as
    // well.
    if (!(m_enteredBySpline && mode == 0))
        RequestState(m_entryStates[mode]);
}

void CMightyVidovi::FireScrutterGun(TActorEventData* event)
{
    CGameMode_World* world = CGameMode_World::Current();
    CAIBase* enemy = world && world->m_pEnemyManager ? world->m_pEnemyManager->FindEnemyFromEvent(event) : nullptr;
    // The type test also makes the static cast valid; events from other enemies are dropped.
    if (enemy && enemy->m_enemyType == ENEMYTYPE_VIDOVI_T2)
        static_cast<CMightyVidovi*>(enemy)->m_fireRequest = 1;
}

void CMightyVidovi::DecreaseScruttersSpawned()
{
    // With a count of 3, two calls return here and the third disables the spawner. The count then
    // goes back to 1, so without a new value the next call closes the spawner directly.
    if (--m_scruttersToWaitFor > 0)
        return;
    if (m_scrutterSpawner)
        m_scrutterSpawner->EnableNode(0);
    m_scruttersToWaitFor = 1;
}

CMightyVidovi* CMightyVidovi::CarrierOf(CEnemyManager* manager, const CFWorldNode* spawnerNode)
{
    // A null spawner must stop here: a lummox that carries none holds null too and would match in
    // the search below.
    if (!spawnerNode)
        return nullptr;
    // Its first shot takes the spawner out from under the lummox, so the pool is asked after the parent.
    if (auto* parent = dynamic_cast<CMightyVidovi*>(spawnerNode->fParent); parent && parent->m_scrutterSpawner == spawnerNode)
        return parent;
    if (!manager)
        return nullptr;
    // The search covers the second type's pool alone, since CopyAttributesFromSpawner gives a
    // spawner to no other type.
    const CEnemyManager::SPool& pool = manager->m_pools[ENEMYTYPE_VIDOVI_T2];
    for (int i = 0; i < pool.size && pool.enemies; i++) {
        auto* lummox = dynamic_cast<CMightyVidovi*>(pool.enemies[i]);
        if (lummox && lummox->m_scrutterSpawner == spawnerNode)
            return lummox;
    }
    return nullptr;
}

CSpawnerBase* LummoxScrutterSpawner(CAIBase* enemy)
{
    auto* lummox = dynamic_cast<CMightyVidovi*>(enemy);
    // Null comes back for an enemy that is no lummox, for a lummox without a spawner, and for a
    // carried node that is not a CSpawnerBase.
    return lummox ? dynamic_cast<CSpawnerBase*>(lummox->m_scrutterSpawner) : nullptr;
}

CFWorldNode* NodeFactory_CMightyVidovi() { return new ("File", 0, BALLOC_GAME) CMightyVidovi; }
