/*
 * Runs one enemy whose behaviour is split over five state objects made in its constructor.
 * PostLoadFixup settles the type and prepares the beam and the sounds; CopyAttributesFromSpawner
 * starts the effects, and needs the type by then. Update drives arc, spin, lean and beam, then
 * hands over to the base. The states steer it through shared fields (target spin rate, speed, turn
 * speed, beam colour), and the exit conditions read flags back from the states. Actor nodes and
 * effects can disappear between updates, so node pointers are cleared and found again, and effects
 * are resolved from handles at each use.
 */
#include "Enemies/CSpinner.h"

#include <cmath>
#include <cstring>

#include "Characters/CPropGulpo.h"
#include "Effects/ElectricityEffects.h"
#include "Enemies/AIStateHelpers.h"
#include "Enemies/CAIGenericHurtState.h"
#include "Enemies/CAIGenericStates.h"
#include "Enemies/CObstacleAvoider.h"
#include "Enemies/SpawnerSettings.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Player/DebugMessage.h"
#include "Framework/Player/SDamage.h"
#include "GameSchema/fEntityClasses.h"
#include "bActor/bActorInstance.h"
#include "bCollision/bSimulation/bBody.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bKernel/bDebug.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFSoundResource.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFWorldNodeEffect.h"

TBRenderStateBlock CSpinner::ms_RenderStateBlock_Laser;

namespace {

constexpr float kSpinnerSpinRate = 15.707964f;   // 5 pi a second
constexpr float kTwoPi = 6.2831855f;
// Applied once an update without regard to its length: the gap to the target rate halves in about
// 34 updates.
constexpr float kSpinBlend = 0.98f;
constexpr float kLeanSpeed = 500.0f, kLeanChase = 35.0f, kLeanOther = 14.0f;
constexpr float kImpactLean = -30.0f;   // leaning further in a chase (above about 428.6 a second) grinds
constexpr float kImpactAhead = 135.0f, kImpactRise = 20.0f;
constexpr float kBeamPhaseStep = 0.05f;
constexpr int kBeamSkipEvery = 5;
constexpr float kElectricShown = 2.0f, kElectricHidden = 4.0f;
constexpr float kSpinnerBounce = 1000.0f;
constexpr float kLoopFar = 2500.0f;
constexpr uint32_t kLoopFlags = 0xC8000000;
constexpr uint8_t kBeamAlpha = 40;

// The beam quad in its own x-z plane: position x, z and texture u, v.
constexpr float kBeamQuad[4][4] = {{-11.0f, -160.0f, 0.0f, 0.0f},
                                   {11.0f, -160.0f, 0.0f, 1.0f},
                                   {-6.0f, 0.0f, 1.0f, 0.0f},
                                   {6.0f, 0.0f, 1.0f, 1.0f}};

// The settings the spinner reads from its spawner's class, of either family.
struct SSpinnerSettings {
    int health;
    uint32_t electricityCrc;
    int electrified;
};

// Tests the class before each cast, because the two families are separate types. When it returns
// false, out is left as it was.
bool SpinnerSettings(const CFWorldNode* spawner, SSpinnerSettings* out)
{
    CFEntityClass* entityClass = spawner ? spawner->fEntityClass : nullptr;
    if (!entityClass)
        return false;
    if (entityClass->HasClass(FENTITYCLASSID_SPINNER)) {
        const auto* c = static_cast<const CECSpinner*>(entityClass);
        *out = {c->fHitPoints, c->fElectricityEffect.crc, c->fSpinnerByte3};
        return true;
    }
    if (entityClass->HasClass(FENTITYCLASSID_SPINNERSPAWNER)) {
        // Here fNeverChase lands in electrified, and a value of 1 there makes EnterChaseCondition
        // refuse.
        const auto* c = static_cast<const CECSpinnerSpawner*>(entityClass);
        *out = {c->fHitPoints, c->fElectricityEffect.crc, c->fNeverChase};
        return true;
    }
    return false;
}

// Shows and enables the effect node, or hides and disables it.
void ShowEffect(CFWorldNodeEffect* effect, bool on)
{
    effect->ShowNode(on);
    effect->EnableNode(on);
}

bool IsPlayable(const CPropObjectBase* prop)
{
    return prop && prop->fEntityClass && prop->fEntityClass->HasClass(FENTITYCLASSID_PLAYABLECHARACTER);
}

}   // namespace

// The spin rate itself starts at 0, so a new spinner winds up towards the target through the blend
// in Update.
CSpinner::CSpinner() : m_targetSpinRate(kSpinnerSpinRate)
{
    // ExitChaseCondition and FinishHurtCondition cast the chase and hurt states back to these
    // types without a check, so a change of class here must be carried over to them.
    m_pPatrolState = new ("File", 0, BALLOC_GAME) CAISpinnerPatrolState(this);
    m_pChaseState = new ("File", 0, BALLOC_GAME) CAISpinnerChaseState(this);
    m_pAttackState = new ("File", 0, BALLOC_GAME) CAIGenericAttackState(this, 0);
    m_pHurtState = new ("File", 0, BALLOC_GAME) CAIGenericHurtState(this, 0, 1, 0, 0);
    m_pDeathState = new ("File", 0, BALLOC_GAME) CAISpinnerDeathState(this);
    m_enemyType = ENEMYTYPE_SPINNER_T1;
    m_sightHeight = 120.0f;
    m_turnSpeed = 0.16f;
    m_animDrivesMovement = 0;
    // The matrix has no initial value in the class; identity holds until UpdateBeamMatrix first
    // gets through.
    std::memcpy(m_beamMatrix, bIdentityMatrix, sizeof m_beamMatrix);
    // The block is shared by the whole class, and each construction sets it up again with the same
    // values.
    bdInitRenderStateBlock(&ms_RenderStateBlock_Laser);
    bdSetRenderStateBlockState(&ms_RenderStateBlock_Laser, BDRENDERSTATE_BLENDMODE, 1, 0);
}

CSpinner::~CSpinner()
{
    for (CFSoundResource* sound : {m_loopSound, m_grindSound})
        if (sound && sound->IsActive())
            sound->Stop();
    // The arc outlives a spinner deleted with its world; it must not follow freed memory.
    if (auto* arc = dynamic_cast<CSpinnerElectricityEffect*>(ElectricityEffect()))
        arc->SetOwner(nullptr);
}

// Looks the handle up afresh on each call, so don't keep the pointer across updates. A non-null
// result also proves that the effect manager exists, which is why callers use AIEffects()
// unchecked after it.
CFWorldNodeEffect* CSpinner::ElectricityEffect() const
{
    CEffectManager* effects = AIEffects();
    return effects ? effects->Resolve(m_electricityEffect) : nullptr;
}

CFWorldNodeEffect* CSpinner::ImpactEffect() const
{
    CEffectManager* effects = AIEffects();
    return effects ? effects->Resolve(m_impactEffect) : nullptr;
}

void CSpinner::SetBeamColour(int red, int green, int blue)
{
    m_beamColour[0] = red, m_beamColour[1] = green, m_beamColour[2] = blue;
}

int CSpinner::EnterChaseCondition()
{
    CPropPlayableCharacter* player = EnemyPlayer();
    if (!player || !player->fTransform || m_isElectrified == 1)
        return 0;
    const float* p = player->fTransform->fPosition;
    // The outline matters only once an avoider has one; without it, sight alone decides.
    if (m_pObstacleAvoider && m_pObstacleAvoider->m_pOutline && !m_pObstacleAvoider->CheckBounds(p, 0))
        return 0;
    return InSight(p, true);
}

int CSpinner::ExitChaseCondition()
{
    // The chase state clears this flag when its search has turned half a circle without finding
    // the player. It is tested first, so giving up ends the chase even with the player inside the
    // outline.
    if (!static_cast<CAISpinnerChaseState*>(m_pChaseState)->m_isHunting)
        return 1;
    CPropPlayableCharacter* player = EnemyPlayer();
    if (!player || !player->fTransform)
        return 1;
    const float* p = player->fTransform->fPosition;
    // With an outline, losing sight doesn't end the chase here; leaving the outline does. The
    // chase state's own search deals with lost sight.
    if (m_pObstacleAvoider && m_pObstacleAvoider->m_pOutline)
        return !m_pObstacleAvoider->CheckBounds(p, 0);
    return !InSight(p, false);
}

int CSpinner::AttackCondition() { return 0; }
int CSpinner::FinishAttackCondition() { return 0; }
int CSpinner::FinishHurtCondition() { return static_cast<CAIGenericHurtState*>(m_pHurtState)->m_finished; }

void CSpinner::PostLoadFixup(CFMode_World* world, int pass)
{
    if (pass == 0) {
        const auto* master = fEntityClass && fEntityClass->HasClass(FENTITYCLASSID_MASTERSPINNER)
                                 ? static_cast<const CECMasterSpinner*>(fEntityClass)
                                 : nullptr;
        // A spinner whose class isn't a master spinner counts as tier 0. Tier 0 gives T1, 1 gives
        // T2, and 2 or more gives T3.
        const uint32_t tier = master ? master->fTier : 0;
        m_enemyType = tier == 0 ? ENEMYTYPE_SPINNER_T1 : tier == 1 ? ENEMYTYPE_SPINNER_T2 : ENEMYTYPE_SPINNER_T3;
        if (fActorResource)
            fActorResource->SetCallback(&CSpinner::ActorResourceCallback, this);
    } else {
        // The quad's origin is its narrow end: 12 wide at z = 0, widening to 22 at z = -160.
        // UpdateBeamMatrix puts that origin at the head. The corners are in triangle strip order,
        // as Render_Foreground draws them.
        for (int i = 0; i < 4; i++) {
            _TBPrimVertex& v = m_beamVertices[i];
            v.position[0] = kBeamQuad[i][0], v.position[1] = 0.0f, v.position[2] = kBeamQuad[i][1];
            v.u = kBeamQuad[i][2], v.v = kBeamQuad[i][3];
        }
        // This branch runs for any pass but 0, so the null checks keep a further pass from
        // creating the sounds twice.
        if (!m_loopSound)
            m_loopSound = m_soundUser.CreateSoundPositional(AICrc("s_spinner_loop.wav"), 0, fTransform, AI_SOUND_NEAR,
                                                            kLoopFar, 255, kLoopFlags, unsigned(-1));
        if (!m_grindSound)
            m_grindSound = m_soundUser.CreateSoundPositional(AICrc("s_spinner_grind_loop.wav"), 0, fTransform,
                                                             AI_SOUND_NEAR, AI_SOUND_FAR, 255, kLoopFlags, unsigned(-1));
    }
    CAIBase::PostLoadFixup(world, pass);
}

void CSpinner::ActorResourceCallback(EFResourceClientReason reason, CFResourceClient*, CFResourceClient*, void* data)
{
    // Both reasons mean that the actor instance is going, and the node pointers point into it.
    // Once they are null, Update searches for the nodes again.
    if (reason != FRESOURCEREASON_UNLOADING && reason != FRESOURCEREASON_REQUIREMENTUNLOADING)
        return;
    // The head node goes with the instance as the spine node does.
    auto* spinner = static_cast<CSpinner*>(data);
    spinner->m_spineNode = nullptr;
    spinner->m_headNode = nullptr;
}

void CSpinner::CopyAttributesFromSpawner(CFWorldNode* spawnerNode)
{
    SSpinnerSettings settings{};
    if (!SpinnerSettings(spawnerNode, &settings))
        return;
    // The shared copy comes first so that the spinner's own health and electrified settings have
    // the last word. Health is narrowed to 16 bits.
    SpawnerCopyAttributes(this, spawnerNode);
    m_health = m_maxHealth = int16_t(settings.health);
    m_isElectrified = settings.electrified;
    CEffectManager* effects = AIEffects();
    if (!effects || !fTransform)
        return;
    const float* at = fTransform->fPosition;
    if (m_enemyType != ENEMYTYPE_SPINNER_T1) {
        // A spinner released alive stopped its arc, so there is never more than one.
        CFWorldNodeEffect* arc = effects->StartEffect(settings.electricityCrc, at, bIdentityQuaternion, fParent, fSector);
        if (arc) {
            if (auto* spinnerArc = dynamic_cast<CSpinnerElectricityEffect*>(arc))
                spinnerArc->SetOwner(this);
            // The arc begins hidden. With the timer at its initial 0, the first update restarts
            // it, finds it hidden, bars ordinary attacks and sets 4 seconds.
            ShowEffect(arc, false);
        } else {
            DebugMessage("CSpinner ERROR: No electricity effect found for %s", fName);
        }
        m_electricityEffect = effects->HandleOf(arc);
    }
    // ReleaseEnemy hides the impact effect but doesn't stop it, so a respawned spinner may still
    // have a live one and keeps it.
    if (ImpactEffect())
        return;
    CFWorldNodeEffect* impact = effects->StartEffect("SpinnerImpactEffect", at, bIdentityQuaternion, fParent, fSector);
    if (!impact) {
        DebugMessage("CSpinner ERROR: No impact effect found for %s", fName);
        return;
    }
    ShowEffect(impact, false);
    m_impactEffect = effects->HandleOf(impact);
}

// Takes the damage without changing state. The knock-back flag tested here is the one Update sets
// at each restart of the arc.
int CSpinner::HurtEnemy(EAIBaseHurtReason reason, int amount)
{
    if (InState(m_pDeathState) || m_inEntryState)
        return 0;
    const bool ordinary = reason == 0 || reason == 1;
    const bool always = reason == 5 || reason == 8 || reason == 9 || reason == 13;
    if (!always && !(ordinary && m_knockBackAllowed == 1))
        return 0;
    // There is no lower limit: health 1 less amount 3 leaves -2, so tests for an empty spinner
    // must use less than 1, as InflictDamage does.
    m_health = int16_t(m_health - amount);
    return 1;
}

int CSpinner::CollidedWith(EFEntityClassId otherClass, CPropObjectBase* other, _TBSimulationCollision* collisions,
                           int count)
{
    int result = CPropObjectBase::CollidedWith(otherClass, other, collisions, count);
    if (!other)
        return result;
    if (IsPlayable(other)) {
        auto* hero = dynamic_cast<CPropGulpo*>(other);
        // A playable character that isn't a CPropGulpo gives a null cast and is hurt in any case;
        // the bounce exempts the hero alone.
        if (!hero || !hero->IsButtBouncing()) {
            // From the spinner towards what it ran into.
            const float* at = fTransform ? fTransform->fPosition : bIdentityVector;
            float towards[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            if (other->fTransform)
                AIDirectionTo(at, other->fTransform->fPosition, towards);
            SDamage damage = SDamage::Of(EDamagedBy(12), at, towards);
            damage.m_pSource = this;
            InflictDamage(other, &damage);
        }
    }
    if (other->fEntityClass && other->fEntityClass->HasClass(FENTITYCLASSID_MASTERSPINNER) && other->fTransform &&
        fTransform) {
        // Points from the other spinner to this one. The scaled vector replaces the body's
        // velocity instead of adding to it, so the speed before the hit has no influence on the
        // rebound.
        float away[4];
        AIDirectionTo(other->fTransform->fPosition, fTransform->fPosition, away);
        bmVectorCMul(away, away, kSpinnerBounce);
        if (_TBBody* body = fGetBody())
            bcBodySetVelocity(body, away, BBODYSPACE_WORLD);
        result = 0;
    }
    return result;
}

int CSpinner::InflictDamage(CPropObjectBase* target, SDamage* damage)
{
    // The health test covers a spinner that has run out of health but hasn't entered its death
    // state yet.
    if (InState(m_pDeathState) || !target || !IsPlayable(target) || m_health < 1)
        return 0;
    // Overwrites whatever cause and amount the caller filled in; the position, direction and
    // source stay as given.
    damage->m_cause = EDamagedBy(12);
    damage->m_amount = 1;
    return target->Damage(damage);
}

void CSpinner::RestoreEnemy()
{
    if (m_loopSound && !m_loopSound->IsActive())
        m_loopSound->Start();
    CAIBase::RestoreEnemy();
}

void CSpinner::ReleaseEnemy()
{
    if (m_loopSound && m_loopSound->IsActive())
        m_loopSound->Stop();
    HideImpact();
    // The next spawn starts a new arc: this one must not linger, shown, at the spinner.
    if (CFWorldNodeEffect* arc = ElectricityEffect())
        AIEffects()->StopEffect(arc);
    m_electricityEffect = {};
}

// Lean calls this on each update without a grind, so it has to work when everything is already
// hidden and silent.
void CSpinner::HideImpact()
{
    if (CFWorldNodeEffect* impact = ImpactEffect())
        ShowEffect(impact, false);
    if (m_grindSound && m_grindSound->IsActive())
        m_grindSound->Stop();
}

// Keeps the heading of the target orientation and replaces its pitch. Chasing at 450 from a level
// heading gives a drop of 450 / 500 * 35 = 31.5 against 90 forward, about 19 degrees; patrolling
// at 500 gives 14 against 90, about 9 degrees. Without a body the speed counts as 0 and the
// spinner stands upright.
void CSpinner::Lean()
{
    float forward[4];
    bmQuatToDirection(forward, m_targetOrientation, nullptr);
    bmVectorCMul(forward, forward, 90.0f);
    float velocity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (_TBBody* body = fGetBody())
        bcBodyGetVelocity(body, velocity, BBODYSPACE_WORLD);
    const float speed =
        bmSqrtApprox(velocity[0] * velocity[0] + velocity[1] * velocity[1] + velocity[2] * velocity[2]);
    const bool fighting = InState(m_pChaseState) || InState(m_pAttackState);
    forward[1] = -(speed / kLeanSpeed) * (fighting ? kLeanChase : kLeanOther);
    // Saved before normalising, because kImpactLean is measured against the forward length of 90.
    // A normalised component never goes below -1 and would never reach -30.
    const float lean = forward[1];
    forward[3] = 0.0f;
    bmVectorNorm(forward, forward);
    bmDirectionToQuat(m_targetOrientation, forward, 0.0f);

    CFWorldNodeEffect* impact = ImpactEffect();
    if (!fighting || lean >= kImpactLean || !impact) {
        HideImpact();
        return;
    }
    // The enabled flag marks a grind already under way, so the sound starts once for each grind
    // and not on each update.
    if (!(impact->fFlags & FWORLDNODE_ENABLED)) {
        ShowEffect(impact, true);
        if (m_grindSound)
            m_grindSound->Start();
    }
    float ahead[4];
    // Uses the present orientation, not the target, so the contact point drops with the real lean:
    // at 19 degrees 135 * 0.33 is about 44 down, less the rise of 20.
    bmQuatToDirection(ahead, fTransform->fOrientation, nullptr);
    ahead[3] = 0.0f;
    if (bmVectorLen(ahead) > 0.0f)
        bmVectorNorm(ahead, ahead);
    if (impact->fNextTransform) {
        const float* at = fTransform->fPosition;
        impact->fNextTransform->SetPosition(at[0] + kImpactAhead * ahead[0],
                                            at[1] + kImpactAhead * ahead[1] + kImpactRise,
                                            at[2] + kImpactAhead * ahead[2]);
    }
}

// Aims the beam along the horizontal heading and down by 50 for 100 ahead, about 27 degrees for a
// level spinner, then swings it sideways. If the head node or the instance is missing, the last
// matrix stays.
void CSpinner::UpdateBeamMatrix()
{
    _TBActorInstance* instance = fActorResource ? fActorResource->fInstance : nullptr;
    if (!m_headNode || !instance)
        return;
    float forward[4];
    bmQuatToDirection(forward, fTransform->fOrientation, nullptr);
    const float look[4] = {100.0f * forward[0], -50.0f, 100.0f * forward[2], 0.0f};
    float along[4], wobble[4], orientation[4];
    bmDirectionToQuat(along, look, 0.0f);
    // The sine is itself the angle in radians, so the beam sweeps up to about 57 degrees to either
    // side. At 0.05 an update, a full sweep takes about 126 updates.
    bmQuatYRotation(wobble, std::sin(m_beamPhase));
    bmQuatMultiply(orientation, along, wobble);
    bmQuatToMatrix(m_beamMatrix, orientation);
    float head[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    baGetNodesWorldPosition(instance, m_headNode, head, nullptr);
    m_beamMatrix[3][0] = head[0], m_beamMatrix[3][1] = head[1], m_beamMatrix[3][2] = head[2];
}

// The order matters: the head node is found in step 3 before step 8 needs it, and the lean is in
// the target orientation before the base update runs.
void CSpinner::Update()
{
    // 1.
    if (InLimbo())
        return;
    // 2. A type-7 spinner's timer stays where its first restart put it.
    if (CFWorldNodeEffect* arc = ElectricityEffect()) {
        if (m_enemyType != ENEMYTYPE_SPINNER_T3)
            m_electricityTimer -= CFSystem::deltaTSeconds;
        if (m_electricityTimer <= 0.0f) {
            // Read before the restart, since the knock-back flag and the next wait both depend on
            // how the arc stood until now.
            const bool shown = arc->fFlags & FWORLDNODE_SHOWN;
            AIEffects()->ResetEffect(arc, 0, 0);
            m_knockBackAllowed = shown ? 1 : 0;
            m_electricityTimer = shown ? kElectricShown : kElectricHidden;
        }
    }
    // 3.
    _TBActorInstance* instance = fActorResource ? fActorResource->fInstance : nullptr;
    if (!m_headNode) {
        m_headNode = instance ? fActorResource->FindNode(AICrc("head")) : nullptr;
        if (!m_headNode)
            bkPrintf("CSpinner ERROR: Cannot find headnode\n");
    }
    // 4.
    if (!InState(m_pDeathState)) {
        // The blend goes by updates but the angle by seconds. A dying spinner skips both, so its
        // body holds its last angle.
        m_spinRate = kSpinBlend * m_spinRate + (1.0f - kSpinBlend) * m_targetSpinRate;
        m_spinAngle += m_spinRate * CFSystem::deltaTSeconds;
        // One subtraction is enough while an update adds less than a full turn; at the fastest
        // target, 8 pi a second, that holds below a quarter of a second.
        if (m_spinAngle > kTwoPi)
            m_spinAngle -= kTwoPi;
    }
    // 5.
    if (m_spineNode) {
        float spin[4];
        bmQuatYRotation(spin, m_spinAngle);
        // Passes the whole angle, not this update's share. A spine node found in the branch below
        // is first turned on the next update.
        baSetAdditionalNodeOrientation(m_spineNode, spin, instance);
    } else if (instance) {
        m_spineNode = fActorResource->FindNode(AICrc("spine"));
    }
    // 6.
    if (fTransform)
        Lean();
    // 7.
    m_beamPhase += kBeamPhaseStep;
    // Leaves the beam out whenever the flip count is a multiple of 5, which makes the flicker.
    m_skipBeamDraw = bFlipCount % kBeamSkipEvery == 0 ? 1 : 0;
    // 8.
    if (fTransform)
        UpdateBeamMatrix();
    // 9.
    CAIBase::Update();
}

void CSpinner::Render_Foreground(TFRoomViewInfo* view)
{
    CAIBase::Render_Foreground(view);
    // Without a head node there is no place to draw the beam from.
    if (m_skipBeamDraw == 1 || InState(m_pDeathState) || !m_headNode)
        return;
    bdSetRenderStateBlock(&ms_RenderStateBlock_Laser);
    bdSetObjectMatrix(m_beamMatrix);
    bdSetTexture(0, nullptr);
    // The states may change the colour at any time, so it is copied into the vertices at each
    // draw. With no texture bound, the colour comes from here.
    for (_TBPrimVertex& v : m_beamVertices) {
        v.colour[0] = uint8_t(m_beamColour[0]);
        v.colour[1] = uint8_t(m_beamColour[1]);
        v.colour[2] = uint8_t(m_beamColour[2]);
        v.colour[3] = kBeamAlpha;
    }
    bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, m_beamVertices, 4);
    bdSetRenderState(BDRENDERSTATE_FOG, 1, 0);
}

// The node comes out bare: its type, sounds and effects are added later by PostLoadFixup and
// CopyAttributesFromSpawner.
CFWorldNode* NodeFactory_CSpinner() { return new ("File", 0, BALLOC_GAME) CSpinner; }
