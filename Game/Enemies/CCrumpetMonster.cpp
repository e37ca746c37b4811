/*
 * Builds and runs an enemy whose tier, held in m_enemyType and read in the first PostLoadFixup()
 * pass, decides whether it can be knocked back, charge, hurt the hero by touch and wear another
 * skin. The condition methods answer questions about sight, distance and the avoider's outline,
 * and AttackCondition() also tells the attack state which way to attack. RestoreEnemy() picks the
 * entry state from the mode that CopyAttributesFromSpawner() stores, so the copy has to come
 * first. Drawing goes through InSkin(), which swaps one texture for the length of a pass.
 */
#include "Enemies/CCrumpetMonster.h"

#include <cmath>

#include "Characters/CPropGulpo.h"
#include "Effects/CShredEffect.h"
#include "Enemies/AIStateHelpers.h"
#include "Enemies/CAIGenericDeathState.h"
#include "Enemies/CAIGenericHurtState.h"
#include "Enemies/CAIGenericMenaceState.h"
#include "Enemies/CAIGenericStates.h"
#include "Enemies/CObstacleAvoider.h"
#include "Enemies/EnemyAnimationSet.h"
#include "Enemies/SpawnerSettings.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Modes/GameResourceClients.h"
#include "Framework/Player/SDamage.h"
#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bTexture.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFFrustum.h"
#include "feCore/CFResource.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFWorldNodeEffect.h"
#include "frRuntime/frEffectDraw.h"

const char* const g_crumpetTextureNames[4] = {"t_organic_gruntB", "t_organic_gruntC", "t_organic_grunt_hornedB",
                                              "t_organic_grunt_hornedC"};
// Shared by all monsters and stepped through 0, 1 and 2 by each ChooseSkin() call, so the look
// varies from spawn to spawn.
int g_textureSwap = 0;

namespace {

constexpr float kCrumpetBudget = 10.0f;                  // seconds outside the outline
constexpr float kCrumpetChargeBeyondSq = 160000.0f;      // 400
constexpr float kCrumpetCloseCombatSq = 32400.0f;        // 180
constexpr float kCrumpetViewRadius = 50.0f;
constexpr float kCrumpetEffectRise = 20.0f;
constexpr float kCrumpetHornAbove = 15.0f;
constexpr float kCrumpetQuarterTurn = 1.5707964f;

// The settings the monster reads from its spawner's class, of either family.
struct SCrumpetSettings {
    int health;
    float chargeTurnRate;
    int32_t initialMode;
    CFWorldNode* jumpTarget;
    int32_t climbRepeats;
    int32_t climbPace;
    int32_t chargeOffLedges;
};

bool CrumpetSettings(const CFWorldNode* spawner, SCrumpetSettings* out)
{
    CFEntityClass* entityClass = spawner ? spawner->fEntityClass : nullptr;
    // One generic reader serves both classes because their fields share names. The list is
    // positional, so its order must follow SCrumpetSettings; out is left alone when no class fits.
    const auto read = [out](const auto* c) {
        *out = {c->fHitPoints,        c->fChargeTurnRate,       int32_t(c->fStartState), c->fJumpTarget.node,
                int32_t(c->fClimbHeight), int32_t(c->fClimbSpeed), int32_t(c->fGroundTest)};
        return true;
    };
    if (!entityClass)
        return false;
    if (entityClass->HasClass(FENTITYCLASSID_CRUMPETMONSTER))
        return read(static_cast<CECCrumpetMonster*>(entityClass));
    if (entityClass->HasClass(FENTITYCLASSID_CRUMPETMONSTERSPAWNER))
        return read(static_cast<CECCrumpetMonsterSpawner*>(entityClass));
    return false;
}

void ShowCrumpetEffect(CFWorldNodeEffect* effect, bool on)
{
    effect->ShowNode(on);
    effect->EnableNode(on);
}

// The hero when he is the player and has the chrome pill.
bool CrumpetHeroHasChromePill()
{
    auto* hero = dynamic_cast<CPropGulpo*>(EnemyPlayer());
    return hero && hero->IsClass(FENTITYCLASSID_GULPO) && hero->m_pillType == 1;
}

}   // namespace

CCrumpetMonster::CCrumpetMonster()
{
    m_turnSpeed = 0.25f;
    m_hearingRadius = 2000.0f;
    m_sightRange = 4000.0f;
    float rwrist[4] = {-75.0f, 0.0f, 0.0f, 1.0f}, lwrist[4] = {75.0f, 0.0f, 0.0f, 1.0f},
          neck[4] = {0.0f, 35.0f, 0.0f, 1.0f};
    SetDangerousNodeOffset(AICrc("rwrist"), rwrist);
    SetDangerousNodeOffset(AICrc("lwrist"), lwrist);
    SetDangerousNodeOffset(AICrc("neck"), neck);
    m_footStepSounds[FOOTTYPE_LEFT] = AICrc("s_stepl_crump.wav");
    m_footStepSounds[FOOTTYPE_RIGHT] = AICrc("s_stepr_crump.wav");
    m_enemyType = ENEMYTYPE_CRUMPET_T1;

    m_pPatrolState = new ("File", 0, BALLOC_GAME) CAICrumpetMonsterPatrolState(this);
    m_pChaseState = new ("File", 0, BALLOC_GAME) CAICrumpetMonsterChaseState(this);
    m_pAttackState = new ("File", 0, BALLOC_GAME) CAICrumpetMonsterAttackState(this);
    m_pDeathState = new ("File", 0, BALLOC_GAME) CAIGenericDeathState(
        this, AICrc("death"), 3.0f, 3.0f, true, AICrc("deathbuttbounce"), AICrc("bowledover"), true, 0);
    m_pHurtState =
        new ("File", 0, BALLOC_GAME) CAIGenericHurtState(this, AICrc("gethit"), AICrc("gethitbuttbounce"), 0, 0);
    m_pFrustrationState = new ("File", 0, BALLOC_GAME) CAICrumpetMonsterFrustrationState(this);
    m_pMenaceState = new ("File", 0, BALLOC_GAME)
        CAIGenericMenaceState(this, AICrc("breathe"), AICrc("run"), AICrc("idle1"), AICrc("idle2"));
    // The index is the m_initialMode taken from the spawner. Slot 0 borrows the patrol state,
    // while the other three are made for this table alone.
    m_entryStates[0] = m_pPatrolState;
    m_entryStates[1] =
        new ("File", 0, BALLOC_GAME) CAIGenericIdleState(this, AICrc("breathe"), AICrc("idle"), 1, 0.0f, 5.0f);
    m_entryStates[2] = new ("File", 0, BALLOC_GAME) CAICrumpetMonsterClimbState(this);
    m_entryStates[3] = new ("File", 0, BALLOC_GAME) CAICrumpetMonsterJumpState(this);
}

CCrumpetMonster::~CCrumpetMonster()
{
    // Starts at 1, since slot 0 is m_pPatrolState and deleting it here would leave that pointer
    // dangling.
    for (int i = 1; i < 4; i++)
        delete m_entryStates[i];
    EnemyAnimationSetRelease(m_animResource);
    ReleaseGameClient(m_skin);
}

CFWorldNodeEffect* CCrumpetMonster::GritEffect() const
{
    CEffectManager* effects = AIEffects();
    return effects ? effects->Resolve(m_gritEffect) : nullptr;
}

CFWorldNodeEffect* CCrumpetMonster::DustEffect() const
{
    CEffectManager* effects = AIEffects();
    return effects ? effects->Resolve(m_dustEffect) : nullptr;
}

void CCrumpetMonster::PostLoadFixup(CFMode_World* world, int pass)
{
    if (pass == 0) {
        if (!m_animResource)
            m_animResource = EnemyAnimationSetCreate(this, "organic_grunt_animations");
        const auto* master = fEntityClass && fEntityClass->HasClass(FENTITYCLASSID_MASTERCRUMPETMONSTER)
                                 ? static_cast<const CECMasterCrumpetMonster*>(fEntityClass)
                                 : nullptr;
        // Without the master class the monster is of tier 0. Tiers 0 and 1 give T1 and T2, and
        // whatever is higher gives T3.
        const uint32_t tier = master ? master->fTier : 0;
        m_enemyType = tier == 0 ? ENEMYTYPE_CRUMPET_T1 : tier == 1 ? ENEMYTYPE_CRUMPET_T2 : ENEMYTYPE_CRUMPET_T3;
        m_knockBackAllowed = m_enemyType == ENEMYTYPE_CRUMPET_T2 ? 0 : 1;
        // For T3 this call replaces the 1 just set; T1 keeps its 1 and T2 its 0.
        UpdateKnockBack();
    }
    m_outOfBoundsTimer = kCrumpetBudget;
    CAIBase::PostLoadFixup(world, pass);
}

void CCrumpetMonster::PreShutdown(int pass)
{
    CAIBase::PreShutdown(pass);
    // The resources are held through the earlier passes and given back on the last, after the base
    // class has run.
    if (pass != fLastShutdownPassNumber)
        return;
    EnemyAnimationSetRelease(m_animResource);
    ReleaseGameClient(m_skin);
}

void CCrumpetMonster::UpdateKnockBack()
{
    // Asked again on each update, because the pill can come and go; the other tiers keep what
    // PostLoadFixup() chose.
    if (m_enemyType == ENEMYTYPE_CRUMPET_T3)
        m_knockBackAllowed = CrumpetHeroHasChromePill() ? 1 : 0;
}

int CCrumpetMonster::EnterChaseCondition()
{
    CPropPlayableCharacter* player = EnemyPlayer();
    if (!player || !player->fTransform)
        return 0;
    const float* p = player->fTransform->fPosition;
    if (!InSight(p, (m_behaviourFlags & AIBEHAVIOUR_SIGHTCONE) != 0))
        return 0;
    // Without an avoider or outline, sight alone is enough. With one the player must stand inside
    // it; outside, EnterFrustrationCondition() is the test that holds.
    return !m_pObstacleAvoider || !m_pObstacleAvoider->m_pOutline || m_pObstacleAvoider->CheckBounds(p, 0);
}

int CCrumpetMonster::ExitChaseCondition()
{
    CPropPlayableCharacter* player = EnemyPlayer();
    if (!player || !player->fTransform)
        return 0;
    // Looks at sight alone, so a player who merely steps out of the outline does not end the chase
    // through this test.
    return !InSight(player->fTransform->fPosition, (m_behaviourFlags & AIBEHAVIOUR_SIGHTCONE) != 0);
}

int CCrumpetMonster::AttackCondition()
{
    CPropPlayableCharacter* player = EnemyPlayer();
    if (!player || !player->fTransform || !fTransform)
        return 0;
    const float* p = player->fTransform->fPosition;
    const float* at = fTransform->fPosition;
    const float dx = p[0] - at[0], dz = p[2] - at[2];
    const float distanceSq = dx * dx + dz * dz;
    auto* attack = static_cast<CAICrumpetMonsterAttackState*>(m_pAttackState);
    // The charge is tested first and needs a higher tier, a monster on screen at the last
    // visibility test and a player beyond 400. An offset of 300 by 300 gives 180000, over 160000:
    // a charge. An offset of 100 by 100 gives 20000, under 32400: close combat. Between 180 and
    // 400 nothing starts and m_mode keeps its old value.
    if (m_enemyType != ENEMYTYPE_CRUMPET_T1 && m_onScreen && distanceSq > kCrumpetChargeBeyondSq) {
        attack->m_mode = CRUMPETATTACK_CHARGE;
        return 1;
    }
    if (distanceSq < kCrumpetCloseCombatSq) {
        attack->m_mode = CRUMPETATTACK_CLOSE;
        return 1;
    }
    return 0;
}

int CCrumpetMonster::FinishAttackCondition()
{
    return EnemyPlayer() && static_cast<CAICrumpetMonsterAttackState*>(m_pAttackState)->m_finished;
}

int CCrumpetMonster::FinishHurtCondition() { return static_cast<CAIGenericHurtState*>(m_pHurtState)->m_finished; }

int CCrumpetMonster::EnterFrustrationCondition()
{
    CPropPlayableCharacter* player = EnemyPlayer();
    if (!player || !player->fTransform || !m_pObstacleAvoider || !m_pObstacleAvoider->m_pOutline)
        return 0;
    return !m_pObstacleAvoider->CheckBounds(player->fTransform->fPosition, 0);
}

int CCrumpetMonster::ExitFrustrationCondition()
{
    return static_cast<CAICrumpetMonsterFrustrationState*>(m_pFrustrationState)->m_finished;
}

int CCrumpetMonster::HurtEnemy(EAIBaseHurtReason reason, int amount)
{
    // A blow during the dodge back has no effect: the base class is not called and 0 is returned.
    if (InState(m_pAttackState) && static_cast<CAICrumpetMonsterAttackState*>(m_pAttackState)->DodgingBack())
        return 0;
    return CAIBase::HurtEnemy(reason, amount);
}

int CCrumpetMonster::InflictDamage(CPropObjectBase* target, SDamage* damage)
{
    if (m_enemyType != ENEMYTYPE_CRUMPET_T3)
        return CAIBase::InflictDamage(target, damage);
    // A T3 monster delivers the blow itself: one without health does nothing, and the cause,
    // amount and source the caller filled in are overwritten.
    if (!target || m_health < 1)
        return 0;
    damage->m_cause = DAMAGEDBY_CRUMPETMONSTER;
    damage->m_amount = SDamage::GetDamage(DAMAGEDBY_CRUMPETMONSTER);
    damage->m_pSource = this;
    return target->Damage(damage);
}

int CCrumpetMonster::CollidedWith(EFEntityClassId otherClass, CPropObjectBase* other,
                                  _TBSimulationCollision* collisions, int count)
{
    const int result = CAIBase::CollidedWith(otherClass, other, collisions, count);
    if (!other)
        return result;
    auto* jump = static_cast<CAICrumpetMonsterJumpState*>(m_entryStates[3]);
    // Only scenery and moving platforms land the jump, so brushing another object in the air does
    // not end it. Slot 3 must stay the jump state for the cast above to hold.
    if (InState(jump) && jump->m_airborne &&
        (other->IsClass(FENTITYCLASSID_SCENIC) || other->IsClass(FENTITYCLASSID_MOVINGPLATFORM)))
        jump->Land();
    if (m_enemyType == ENEMYTYPE_CRUMPET_T3 && other->IsClass(FENTITYCLASSID_GULPO) && other->fTransform &&
        fTransform) {
        const float* hero = other->fTransform->fPosition;
        const bool above = hero[1] - fTransform->fPosition[1] > kCrumpetHornAbove;
        const bool behind = std::fabs(AIAngleToPoint(this, hero)) > kCrumpetQuarterTurn;
        // The hero is hurt when more than 15 above or more than a quarter turn off the facing.
        // Level with the monster and 120 degrees off counts as behind and hurts; level and
        // straight ahead does not, at least here.
        if (above || behind) {
            float towards[4];
            AIDirectionTo(fTransform->fPosition, hero, towards);
            SDamage damage = SDamage::Of(DAMAGEDBY_CRUMPETMONSTER, fTransform->fPosition, towards);
            InflictDamage(other, &damage);
        }
    }
    return result;
}

int CCrumpetMonster::TestVisibility(CFFrustum* frustum, TFRoomViewInfo* view)
{
    // Kept for AttackCondition(), which lets a charge start only on screen; without a frustum the
    // monster counts as off screen.
    m_onScreen = fTransform && frustum && frustum->TestSphere(fTransform->fPosition, kCrumpetViewRadius) ? 1 : 0;
    return CFWorldNodeAdvanced::TestVisibility(frustum, view);
}

void CCrumpetMonster::SetChargeEffects(bool on)
{
    CEffectManager* effects = AIEffects();
    for (CFWorldNodeEffect* effect : {GritEffect(), DustEffect()}) {
        if (!effect)
            continue;
        ShowCrumpetEffect(effect, on);
        // The manager is not null here, because an effect resolves only through it. The reset
        // starts the effect over whenever it is turned on.
        if (on)
            effects->ResetEffect(effect, 0, 0);
    }
}

void CCrumpetMonster::CopyAttributesFromSpawner(CFWorldNode* spawnerNode)
{
    SCrumpetSettings settings{};
    if (!CrumpetSettings(spawnerNode, &settings))
        return;
    SpawnerCopyAttributes(this, spawnerNode);
    m_health = m_maxHealth = int16_t(settings.health);
    m_chargeTurnRate = settings.chargeTurnRate;
    m_initialMode = settings.initialMode;
    m_jumpTarget = settings.jumpTarget;
    m_climbRepeats = settings.climbRepeats;
    m_climbPace = settings.climbPace;
    m_chargeOffLedges = settings.chargeOffLedges;
    CEffectManager* effects = AIEffects();
    // Depends on the tier already set by PostLoadFixup(); the other tiers start no charge effects.
    if (m_enemyType == ENEMYTYPE_CRUMPET_T3 && effects && fTransform) {
        const float* at = fTransform->fPosition;
        // A monster spawned again keeps the effects it has.
        if (!GritEffect())
            m_gritEffect = effects->HandleOf(
                effects->StartEffect("FX_CrumpetChargeGrit", at, bIdentityQuaternion, fParent, fSector));
        if (!DustEffect())
            m_dustEffect = effects->HandleOf(
                effects->StartEffect("FX_CrumpetChargeDust", at, bIdentityQuaternion, fParent, fSector));
        SetChargeEffects(false);
    }
    ChooseSkin();
}

void CCrumpetMonster::ChooseSkin()
{
    // The previous spawn's skin goes whether or not this one takes another.
    ReleaseGameClient(m_skin);
    int index = -1;
    // At 1 a T1 takes texture 0 and a T3 texture 2; at 2 they take 1 and 3. At 0, and for T2
    // throughout, the index stays -1 and no skin is registered.
    if (g_textureSwap == 1 || g_textureSwap == 2) {
        if (m_enemyType == ENEMYTYPE_CRUMPET_T1)
            index = g_textureSwap - 1;
        else if (m_enemyType == ENEMYTYPE_CRUMPET_T3)
            index = g_textureSwap + 1;
    }
    if (index >= 0) {
        CMode_Game* game = CMode_Game::Get();
        m_skin = RegisterGameClient(new ("File", 0, BALLOC_GAME) CFTextureResource(
                                        AICrc("s1_world"), g_crumpetTextureNames[index]),
                                    game ? game->m_pLevelWorld : nullptr);
    }
    g_textureSwap = (g_textureSwap + 1) % 3;
}

void CCrumpetMonster::RestoreEnemy()
{
    CAIBase::RestoreEnemy();
    // A monster that came in by spline with mode 0 keeps whatever state the base class gave it.
    if (!m_enteredBySpline || m_initialMode != 0) {
        // A mode the table does not know enters by the patrol.
        const int mode = m_initialMode >= 0 && m_initialMode < 4 ? m_initialMode : 0;
        RequestState(m_entryStates[mode]);
    }
    m_outOfBoundsTimer = kCrumpetBudget;
}

// The caller must have checked fTransform. Time inside the outline stops the count but does not
// refill it: six seconds outside, a return and four more still use up the ten.
bool CCrumpetMonster::SpendOutOfBoundsBudget()
{
    if (InState(m_pDeathState) || !m_pObstacleAvoider || !m_pObstacleAvoider->m_pOutline ||
        m_pObstacleAvoider->CheckBounds(fTransform->fPosition, 0))
        return false;
    m_outOfBoundsTimer -= CFSystem::deltaTSeconds;
    if (m_outOfBoundsTimer > 0.0f)
        return false;
    SDamage damage = SDamage::Of(DAMAGEDBY_PROJECTILE, fTransform->fPosition, bIdentityVector);
    // The whole of m_maxHealth, so the blow matches even a monster at full health; the refill then
    // gives ten more seconds before another.
    damage.m_amount = m_maxHealth;
    Damage(&damage);
    m_outOfBoundsTimer = kCrumpetBudget;
    return true;
}

// The limbo test stops everything, and a monster just struck for being out of bounds skips the
// base update. Knock-back and the effects' positions are set before the base class runs, so it
// works with this update's values.
void CCrumpetMonster::Update()
{
    // 1.
    if (InLimbo())
        return;
    // 2.
    UpdateKnockBack();
    // 3.
    EnemyAnimationSetKeep(this, m_animResource);
    // 4.
    if (fTransform)
        for (CFWorldNodeEffect* effect : {GritEffect(), DustEffect()})
            if (effect && (effect->fFlags & FWORLDNODE_ENABLED) && effect->fNextTransform) {
                const float* at = fTransform->fPosition;
                effect->fNextTransform->SetPosition(at[0], at[1] + kCrumpetEffectRise, at[2]);
            }
    // 5.
    if (fTransform && SpendOutOfBoundsBudget())
        return;
    // 6.
    CAIBase::Update();
}

int CCrumpetMonster::TextureSetCallback(_TBTexture*, int stage, void* context)
{
    const auto* monster = static_cast<const CCrumpetMonster*>(context);
    _TBTexture* skin = monster->m_skin ? monster->m_skin->fTexture : nullptr;
    if (!skin)
        return 1;
    bUploadTexture(stage, skin, GX_REPEAT, GX_REPEAT);
    return 0;
}

// The callback sits on the texture, not on the monster, so it must be gone before something else
// draws with that texture; left in place it would put this skin, and a pointer to this monster,
// into later draws. With the skin not loaded or no master class, the pass runs with the texture as
// it is.
template <class Pass>
void CCrumpetMonster::InSkin(Pass pass)
{
    const auto* master = fEntityClass && fEntityClass->HasClass(FENTITYCLASSID_MASTERCRUMPETMONSTER)
                             ? static_cast<const CECMasterCrumpetMonster*>(fEntityClass)
                             : nullptr;
    m_replacedTexture = master && m_skin && m_skin->fIsLoaded() ? frEffectTexture(master->fSwapTexture) : nullptr;
    if (m_replacedTexture)
        bdSetTextureCallback(m_replacedTexture, BTEXTURECALLBACK_BIND, &CCrumpetMonster::TextureSetCallback, this);
    pass();
    if (m_replacedTexture)
        bdSetTextureCallback(m_replacedTexture, BTEXTURECALLBACK_BIND, nullptr, nullptr);
    m_replacedTexture = nullptr;
}

void CCrumpetMonster::Render_Midground(TFRoomViewInfo* view)
{
    auto* death = static_cast<CAIGenericDeathState*>(m_pDeathState);
    // While the death state has a shred node, that draws in place of the body; without one the
    // normal draw below still runs.
    if (m_shredding && InState(death))
        if (CShredEffect* shred = death->ShredNode()) {
            shred->Render(this, view, death->m_timer);
            return;
        }
    InSkin([&] { CAIBase::Render_Midground(view); });
}

void CCrumpetMonster::Render_Foreground(TFRoomViewInfo* view)
{
    InSkin([&] { CAIBase::Render_Foreground(view); });
}

CFWorldNode* NodeFactory_CCrumpetMonster() { return new ("File", 0, BALLOC_GAME) CCrumpetMonster; }
