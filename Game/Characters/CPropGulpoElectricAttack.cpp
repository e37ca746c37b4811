// The hero's electric attack: with the electric pill, Circle sends four
// lightning bolts from his hands (bolt k from hand k mod 2) to targets in
// front of him. The bolts and their glows are made once at level load and
// only switched on and off here; each bolt's ends are the hand transform and
// a target transform of the hero's own, which the attack moves onto a random
// node of what it shocks, or onto random points about the aim point when
// nothing is in reach. An enemy is hurt once per attack, a turret once until
// another turret has been hurt, a switch by every bolt every frame.
#include <cmath>

#include "Characters/CPropGulpo.h"
#include "Characters/GulpoStateCommon.h"
#include "Characters/PlayerStateHelpers.h"
#include "Dialogue/CGulpoAttachmentManager.h"
#include "Effects/CEffectManager.h"
#include "Effects/FP_CLightningEffect.h"
#include "Enemies/CAIBase.h"
#include "Enemies/CEnemyManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Player/SDamage.h"
#include "Framework/Props/CPropAttachment.h"
#include "Props/CPropGunTurret.h"
#include "Props/CElectrifiedTimedCollectibleManager.h"
#include "Props/CPropElectrifiedTimedCollectible.h"
#include "bActor/bActorTypes.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFAnimationResource.h"
#include "feCore/CFSoundResource.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeProp.h"

namespace {

constexpr float kAimDistance = 300.0f;
constexpr float kAimHeight = 60.0f;
constexpr float kBoltSpread = 60.0f;
// Compared as a squared distance, so the searches begin with a reach of 1000 units.
constexpr float kSearchRange = 1000000.0f;   // squared
constexpr float kSearchCone = 0.3f;
constexpr int kEyesAttacking = 4, kMouthAttacking = 6, kEyesRest = 1, kMouthRest = 10;

// The kernel generator's angle: 0 to 2π.
float RandomAngle() { return float(bmRand()) * 3.051851e-5f * 6.2831855f; }

// Binds a lightning bolt's ends to the transforms' positions (unbound for null).
void BindBolt(CFWorldNodeEffect* effect, CFTransform* source, CFTransform* target)
{
    // The cast yields null both for a null effect and for an effect of another class, so callers
    // can pass on whatever Resolve gave them.
    auto* bolt = dynamic_cast<FP_CLightningEffect*>(effect);
    if (!bolt)
        return;
    bolt->SetStartPosition(source ? source->fPosition : nullptr, true);
    bolt->SetEndPosition(target ? target->fPosition : nullptr, true);
}

// Sets the enabled and shown states together, since a node holds them separately; a null effect is
// ignored.
void ShowEffect(CFWorldNodeEffect* effect, int on)
{
    if (!effect)
        return;
    effect->EnableNode(on);
    effect->ShowNode(on);
}

// Takes the pointer by reference so that the member itself becomes null once its reference is
// dropped. A second call then does nothing, and the null tells the other methods to skip that hand
// or bolt.
void ReleaseTransform(CFTransform*& transform)
{
    if (transform)
        transform->Release();
    transform = nullptr;
}

// The world position of a random node of the prop's actor; false when it has none.
bool RandomNodePosition(CFWorldNodeProp* prop, float* out)
{
    CFActorResource* actor = prop ? prop->fActorResource : nullptr;
    _TBActorInstance* instance = actor ? actor->fInstance : nullptr;
    // A node count of zero has to be refused here because it is the divisor of the remainder
    // below.
    if (!instance || !instance->actor || !instance->nodes || instance->actor->nodeCount == 0)
        return false;
    // The remainder keeps the index between 0 and nodeCount - 1: with 12 nodes, a draw of 30 picks
    // node 6.
    const int index = bmRand() % instance->actor->nodeCount;
    return actor->GetNodeInfo(&instance->nodes[index], out, nullptr, nullptr) != 0;
}

}   // namespace

// Builds the hand and target transforms, swaps the movement animations, lights the bolts and then
// runs the first update itself, so a target in reach is shocked within this same call. Without the
// hero's transform nothing starts, because the aim point is measured from it.
void CPropGulpo::ElectricAttackStart()
{
    if (!fTransform)
        return;
    // 1. Transforms at the finger nodes.
    CFActorNodeTransform* const fingers[2] = {m_pRightFingersTransform, m_pLeftFingersTransform};
    for (int hand = 0; hand < 2; hand++) {
        // Drops a transform left by an earlier attack before the pointer is replaced, or its
        // reference would be lost. If the fingers have no node the entry stays null, and that
        // hand's bolts (0 and 2 for hand 0) are not lit.
        ReleaseTransform(m_pHandTransforms[hand]);
        if (!fingers[hand])
            continue;
        fingers[hand]->Evaluate();
        if (fingers[hand]->fNode)
            m_pHandTransforms[hand] =
                new ("File", 0, BALLOC_GAME) CFTransform(fingers[hand]->fPosition, FTRANSFORM_ORIENTED);
    }
    // 2 and 3. The electric walks.
    m_basicAnimCRCs[PLAYERANIM_BREATHE] = bkStringCRC("electricitybreathe", 0);
    m_basicAnimCRCs[PLAYERANIM_WALK] = bkStringCRC("electricitywalk", 0);
    m_basicAnimCRCs[PLAYERANIM_RUN] = bkStringCRC("electricityrun", 0);
    // Must follow the table writes: it plays from m_basicAnimCRCs, so an earlier call would start
    // the ordinary clip again.
    RestoreMoveAnim();
    // 4.
    SetEyeShapes(kEyesAttacking);
    SetMouthShape(kMouthAttacking);
    // 5. Bolts and glows from the hands to points about the aim point.
    CEffectManager* effects = GameEffects();
    for (int k = 0; k < 4 && effects; k++) {
        CFWorldNodeEffect* bolt = effects->Resolve(m_pElectricBolts[k]);
        CFTransform* hand = m_pHandTransforms[k % 2];
        // A bolt whose effect does not resolve, or whose hand has no transform, gets no new target
        // either, which is why later loops test each target for null.
        if (!bolt || !hand)
            continue;
        ShowEffect(bolt, 1);
        ReleaseTransform(m_pBoltTargets[k]);
        TBVector at;
        ScatterAboutAim(at);
        m_pBoltTargets[k] = new ("File", 0, BALLOC_GAME) CFTransform(at, FTRANSFORM_ORIENTED);
        BindBolt(bolt, hand, m_pBoltTargets[k]);
        // The glow is bound to the same two transforms as its bolt, so moving one target carries
        // both. A missing glow does not stop the bolt.
        if (CFWorldNodeEffect* glow = effects->Resolve(m_pElectricGlows[k])) {
            ShowEffect(glow, 1);
            BindBolt(glow, hand, m_pBoltTargets[k]);
        }
    }
    // 6.
    if (m_pElectricAttackLoopSound && !m_pElectricAttackLoopSound->IsActive())
        m_pElectricAttackLoopSound->Start();
    // Set before the update, which may end the attack at once if the button is up or the state
    // does not allow it; set afterwards, the flag would mark a finished attack as running.
    m_electricAttackActive = 1;
    ElectricAttackUpdate();
    // 7. The dot in the mouth goes.
    if (m_dotAnimPlaying) {
        m_dotAnimPlaying = 0;
        if (m_pAttachmentManager && m_pAttachmentManager->m_pParts[GULPOPART_DOT]) {
            m_pAttachmentManager->m_pParts[GULPOPART_DOT]->ShowNode(0);
            m_pAttachmentManager->m_pParts[GULPOPART_DOT]->EnableNode(0);
        }
    }
}

// Gives a point on a level ring of radius 60 whose centre lies 300 along the facing and 60 up. For
// a hero at the origin facing (0, 0, 1) the centre is (0, 60, 300), and z runs from 240 to 360.
void CPropGulpo::ScatterAboutAim(float* out) const
{
    TBVector facing;
    Facing(const_cast<CPropGulpo*>(this), facing);
    TBVector offset = {kBoltSpread, 0.0f, 0.0f, 1.0f};
    // Only the direction is random; the offset keeps its length, so points fall on the ring and
    // not inside it.
    bmVectorRotateY(offset, RandomAngle());
    for (int i = 0; i < 3; i++)
        out[i] = fTransform->fPosition[i] + facing[i] * kAimDistance + offset[i];
    out[1] += kAimHeight;
    out[3] = 1.0f;
}

// Replays the current state's animation from m_basicAnimCRCs after the table has changed.
// Breathing, landing and walking go through the default animation, running through a looped
// PlayAnim; in other states nothing is replayed and only the table differs.
void CPropGulpo::RestoreMoveAnim()
{
    if (InState(m_pBreatheState) || InState(m_pLandingState) || InState(m_pWalkState)) {
        // Landing has no entry of its own here and uses the breathing clip.
        const int anim = InState(m_pWalkState) ? PLAYERANIM_WALK : PLAYERANIM_BREATHE;
        ClearDefaultAnim(0, 0.3f);
        SetDefaultAnim(m_basicAnimCRCs[anim], 1, 0.2f);
    } else if (InState(m_pRunState)) {
        ClearDefaultAnim(0, 0.3f);
        PlayAnim(m_basicAnimCRCs[PLAYERANIM_RUN], FANIMLOOP_LOOP, 0, 0.05f, 1.0f);
    }
}

void CPropGulpo::ElectricAttackUpdate()
{
    // 1 and 2.
    SetEyeShapes(kEyesAttacking);
    SetMouthShape(kMouthAttacking);
    // The attack lasts only while the button is held and the hero breathes, walks, lands or runs.
    // This test comes after the face shapes are set, so that the resting shapes from
    // ElectricAttackEnd are the ones that remain.
    if (!ControlHeld(this, GULPOCONTROL_PUNCH) ||
        !(InState(m_pBreatheState) || InState(m_pWalkState) || InState(m_pLandingState) || InState(m_pRunState))) {
        ElectricAttackEnd();
        return;
    }
    if (!fTransform)
        return;
    // 3.
    CFActorNodeTransform* const fingers[2] = {m_pRightFingersTransform, m_pLeftFingersTransform};
    for (int hand = 0; hand < 2; hand++)
        if (m_pHandTransforms[hand] && fingers[hand]) {
            fingers[hand]->Evaluate();
            // Moves the existing transform instead of making a new one, because the bolts and
            // glows are bound to it.
            m_pHandTransforms[hand]->SetPosition(fingers[hand]->fPosition);
        }
    // 4. The three searches in front.
    TBVector facing;
    Facing(this, facing);
    float* const at = fTransform->fPosition;
    CMode_Game* game = CMode_Game::Get();
    CGameMode_World* level = game ? game->m_pLevelWorld : nullptr;
    // Each range starts at the limit, and the values left after the searches decide between enemy
    // and turret.
    float enemyRange = kSearchRange, range = kSearchRange;
    CAIBase* enemy = level && level->m_pEnemyManager
                         ? level->m_pEnemyManager->GetClosestEnemy(at, 0, 1, facing, kSearchCone, &enemyRange)
                         : nullptr;
    CPropObjectBase* turret = level && level->m_pTurretManager
                                  ? level->m_pTurretManager->FindClosestActiveTurret(at, range, facing, kSearchCone)
                                  : nullptr;
    CPropObjectBase* electricSwitch =
        level && level->m_pElectrifiedCollectibleManager
            ? level->m_pElectrifiedCollectibleManager->FindClosestActiveSwitch(at, range, facing, kSearchCone)
            : nullptr;
    if (enemy && turret) {
        // Only one of the two is kept, and a tie goes to the turret: with range 90000 against
        // enemyRange 160000 the enemy is dropped.
        if (range <= enemyRange)
            enemy = nullptr;
        else
            turret = nullptr;
    }

    SDamage damage = SDamage::Of(DAMAGEDBY_ELECTRICATTACK, at, facing);
    damage.m_pSource = this;
    // 5 to 7.
    if (turret || enemy) {
        CPropObjectBase* target = turret ? turret : enemy;
        MoveBoltsOnto(target);
        // A reference, so the assignment below updates the member for the chosen kind and leaves
        // the other kind's memory alone.
        CFWorldNode*& last = turret ? m_pLastShockedTurret : m_pLastShockedEnemy;
        // The bolts follow the target on every update, but damage is dealt only when the target
        // changes. Just the last one is remembered, so enemies found in the order A, B, A cost A
        // two hits.
        if (last != target) {
            last = target;
            target->Damage(&damage);
        }
    } else if (electricSwitch) {
        // Reached only with no enemy or turret in front, however near the switch is. No last
        // target is kept for it.
        MoveBoltsOnto(electricSwitch);
        for (int k = 0; k < 4; k++)
            electricSwitch->Damage(&damage);
    } else {
        // With nothing to shock, each target jumps to a fresh ring point on every update, which
        // makes the bolts flicker about the aim point.
        for (CFTransform* target : m_pBoltTargets)
            if (target) {
                TBVector point;
                ScatterAboutAim(point);
                target->SetPosition(point);
            }
    }
}

// Draws a separate random node for each bolt, so the four ends spread over the target and jump
// between updates. If no node position can be had, the bolt's end stays where it was.
void CPropGulpo::MoveBoltsOnto(CPropObjectBase* target)
{
    for (int k = 0; k < 4; k++) {
        // Skips a bolt end that is the target's own transform, since setting its position would
        // move the target itself.
        if (!m_pBoltTargets[k] || m_pBoltTargets[k] == target->fTransform)
            continue;
        TBVector point;
        if (RandomNodePosition(target, point))
            m_pBoltTargets[k]->SetPosition(point);
    }
}

// Undoes what ElectricAttackStart set up and leaves the effects themselves in place for the next
// attack. It is also called when the pill runs out and before the effects are deleted.
void CPropGulpo::ElectricAttackEnd()
{
    // 1.
    for (CFTransform*& hand : m_pHandTransforms)
        ReleaseTransform(hand);
    SetEyeShapes(kEyesRest);
    SetMouthShape(kMouthRest);
    // 2.
    CEffectManager* effects = GameEffects();
    for (int k = 0; k < 4; k++) {
        CFWorldNodeEffect* bolt = effects ? effects->Resolve(m_pElectricBolts[k]) : nullptr;
        if (!bolt)
            continue;
        // A bolt was found, so effects is not null here; the glow may still be null, which both
        // helpers below accept.
        CFWorldNodeEffect* glow = effects->Resolve(m_pElectricGlows[k]);
        for (CFWorldNodeEffect* effect : {bolt, glow}) {
            BindBolt(effect, nullptr, nullptr);
            ShowEffect(effect, 0);
        }
    }
    for (CFTransform*& target : m_pBoltTargets)
        ReleaseTransform(target);
    // 3.
    for (int anim : {PLAYERANIM_BREATHE, PLAYERANIM_WALK, PLAYERANIM_RUN})
        m_basicAnimCRCs[anim] = bkStringCRC(g_playableCharacterBasicAnims[anim], 0);
    // Comes after the ordinary names are back in the table, or the electric clip would be played
    // again.
    RestoreMoveAnim();
    // 4.
    m_pLastShockedEnemy = nullptr;
    m_electricAttackActive = 0;
    if (m_pElectricAttackLoopSound)
        m_pElectricAttackLoopSound->Stop();
}

void CPropGulpo::ReleaseElectricTransforms()
{
    for (CFTransform*& hand : m_pHandTransforms)
        ReleaseTransform(hand);
    for (CFTransform*& target : m_pBoltTargets)
        ReleaseTransform(target);
}

void CPropGulpo::DeleteElectricityEffects()
{
    // The attack has to end while the handles still resolve, because ElectricAttackEnd finds the
    // bolts and glows through them to switch them off.
    if (m_electricAttackActive)
        ElectricAttackEnd();
    CEffectManager* effects = GameEffects();
    for (int k = 0; k < 4; k++)
        for (SEffectHandle* handle : {&m_pElectricBolts[k], &m_pElectricGlows[k]}) {
            CFWorldNodeEffect* effect = effects ? effects->Resolve(*handle) : nullptr;
            // Unbinds before stopping, so the effect no longer refers to the hero's transforms; a
            // null effect passes through, and the handle is emptied either way.
            BindBolt(effect, nullptr, nullptr);
            if (effect)
                effects->StopEffect(effect);
            *handle = {};
        }
}
