/*
 * Plays an enemy's reaction to a hit, in stages: 0 is a plain or electric hurt, 1 a knock-down, 2
 * lying stunned, 3 getting up. EnterState picks the animation from the hurt reason, starts the
 * electric arcs and sound if needed, and pushes the enemy away from the player. Update moves on
 * whenever the current clip or the stun timer ends, sets m_finished when the hurt is over, and
 * then runs the base update. The stun timer outlives a single visit: a new hurt during the stun
 * carries on with the time left. The arcs' effects point at transforms this state owns, so the
 * effects must stop before the transforms are released.
 */
#include "Enemies/CAIGenericHurtState.h"

#include <cmath>
#include <utility>

#include "Characters/CPropGulpo.h"
#include "Enemies/AIStateHelpers.h"
#include "Enemies/CEnemyManager.h"
#include "Enemies/CObstacleAvoider.h"
#include "Effects/CEffectManager.h"
#include "Effects/ElectricityEffects.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Player/SDamage.h"
#include "Framework/Util/Homers.h"
#include "GameSchema/fEntityClasses.h"
#include "bActor/bActorInstance.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFSoundResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"

// The shortest time an arc keeps its ends, in seconds, before the random part is added in
// SetupElectricityEffect.
float ELECTRICITY_EFFECT_TIME = 0.05f;

namespace {

constexpr float kHurtBlend = 0.12f;
constexpr unsigned int kHurtVariantFlags = 0x20000000;
constexpr float kKnockDownPush = 6500.0f, kPush = 1000.0f;
// How far behind the enemy the ground is tested before it gets the hard knock-down push.
constexpr float kKnockDownRoom = 800.0f;
constexpr float kStunSeconds = 2.0f;
constexpr float kStillSpeed = 10.0f;
constexpr int kFinalPunchStage = 7;
constexpr int kElectricReason = 9;

}   // namespace

CAIGenericHurtState::CAIGenericHurtState(CAIBase* owner, unsigned int hitAnim, unsigned int knockAnim,
                                         unsigned int stunAnim, unsigned int getUpAnim)
    : CAIHurtState(owner), m_knockAnim(knockAnim), m_hitAnim(hitAnim ? hitAnim : bkStringCRC("gethit", 0)),
      m_getUpAnim(getUpAnim), m_stunAnim(stunAnim)
{
    // Created once and tied to the enemy's transform; the electric hurt starts this loop, and
    // LeaveState and the destructor stop it.
    m_pElectricitySound = owner->m_soundUser.CreateSoundPositional(
        bkStringCRC("s_electric_electrify_loop.wav", 0), 0, owner->fTransform, AI_SOUND_NEAR, AI_SOUND_FAR, 255,
        0xC0000000, unsigned(-1));
    // The state holds these transforms for its whole life and reuses them for each electric hurt;
    // only the destructor releases them.
    for (int arc = 0; arc < AIHURT_ARCS; arc++) {
        m_pArcStarts[arc] = new ("File", 0, BALLOC_GAME) CFTransform(FTRANSFORM_ORIENTED);
        m_pArcEnds[arc] = new ("File", 0, BALLOC_GAME) CFTransform(FTRANSFORM_ORIENTED);
    }
}

CAIGenericHurtState::~CAIGenericHurtState()
{
    // The arcs' effects point at the transforms below: they go first.
    StopArcs();
    if (m_pElectricitySound)
        m_pElectricitySound->Stop();
    for (int arc = 0; arc < AIHURT_ARCS; arc++) {
        m_pArcStarts[arc]->Release();
        m_pArcEnds[arc]->Release();
    }
}

void CAIGenericHurtState::StopArcs()
{
    // Handles are emptied even without an effect manager, so that Update passes over these arcs
    // and a second call, as when the destructor follows LeaveState, finds nothing left to stop.
    CEffectManager* effects = AIEffects();
    for (int arc = 0; arc < AIHURT_ARCS; arc++) {
        for (SEffectHandle* effect : {&m_pShockEffects[arc], &m_pGlowEffects[arc]}) {
            if (effects)
                effects->StopEffect(*effect);
            *effect = {};
        }
    }
}

int CAIGenericHurtState::Clips(uint32_t anim) const
{
    CFActorResource* actor = m_pOwner->fActorResource;
    const _TBActorInstance* instance = actor ? actor->fInstance : nullptr;
    int clips = 0;
    // A name may stand for a type shared by several clips or for one clip's own name. A segment
    // that matches both ways still counts once, and an enemy without an actor gives 0.
    if (instance && instance->actor)
        for (uint32_t i = 0; i < instance->actor->segmentCount; i++)
            clips += instance->actor->segments[i].typeCrc == anim || instance->actor->segments[i].crc == anim;
    return clips;
}

void CAIGenericHurtState::PlayHurtVariant()
{
    CAIBase* enemy = m_pOwner;
    CFActorResource* actor = enemy->fActorResource;
    _TBActorInstance* instance = actor ? actor->fInstance : nullptr;
    // With fewer than two variants a repeat can't be avoided, so the first draw stands. With two
    // equally likely ones, all sixteen draws would repeat the last clip about once in 65536 times.
    const int variants = Clips(m_currentAnim);
    _TBActorAnimSegment* played = nullptr;
    // A bounded number of draws: with two variants or more one differs from the last soon enough.
    for (int tries = 0; tries < 16; tries++) {
        enemy->PlayAnimOfType(m_currentAnim, FANIMLOOP_ONCE, FANIMIGNORE_NONE, kHurtVariantFlags, -1, kHurtBlend, 1.0f,
                              0.0f, nullptr);
        // The clip actually picked is read back from the head of the actor's queue; the bounds
        // test covers an empty queue.
        played = instance && instance->queue && instance->head < instance->count
                     ? instance->queue[instance->head].segment
                     : nullptr;
        if (variants < 2 || played != m_pLastSegment)
            break;
    }
    m_pLastSegment = played;
}

void CAIGenericHurtState::PlaceArc(int arc)
{
    CFActorResource* actor = m_pOwner->fActorResource;
    _TBActorInstance* instance = actor ? actor->fInstance : nullptr;
    // An arc whose nodes were never drawn keeps its old transforms.
    if (!instance || !m_pArcStartNodes[arc] || !m_pArcEndNodes[arc])
        return;
    for (auto [node, transform] : {std::pair{m_pArcStartNodes[arc], m_pArcStarts[arc]},
                                   std::pair{m_pArcEndNodes[arc], m_pArcEnds[arc]}}) {
        baGetNodesWorldPositionOrientation(instance, node, transform->fPosition, transform->fOrientation);
        transform->fPosition[3] = 1.0f;
    }
}

void CAIGenericHurtState::SetupElectricityEffect(int arc)
{
    CFActorResource* actor = m_pOwner->fActorResource;
    _TBActorInstance* instance = actor ? actor->fInstance : nullptr;
    const int n = instance && instance->actor ? instance->actor->nodeCount : 0;
    // The redraw loop below needs at least two nodes: with one, it would never find an index other
    // than k.
    if (n < 2) {
        // Two different nodes cannot be drawn: the arc has no ends.
        m_pArcStartNodes[arc] = m_pArcEndNodes[arc] = nullptr;
        return;
    }
    const int k = bmRand() % n;
    // The old end becomes the new start, so the arc wanders over the body: after A to B comes B to
    // C. Only an arc without an earlier end starts at a random node.
    m_pArcStartNodes[arc] = m_pArcEndNodes[arc] ? m_pArcEndNodes[arc] : &instance->nodes[k];
    int j = bmRand() % n;
    while (j == k)
        j = bmRand() % n;
    m_pArcEndNodes[arc] = &instance->nodes[j];
    // The random part staggers the arcs, so they don't all jump together. A draw of 0.5 gives 0.05
    // * 2 = 0.1 seconds.
    m_arcTimers[arc] = ELECTRICITY_EFFECT_TIME * (1.0f + 2.0f * AIRandom());
}

bool CAIGenericHurtState::HeldByElectricAttack() const
{
    // True only while the hero's electric attack runs and this enemy is the last one it shocked.
    // Update uses it to decide between another round of shock and the end of the hurt.
    auto* hero = dynamic_cast<CPropGulpo*>(EnemyPlayer());
    return hero && hero->IsClass(FENTITYCLASSID_GULPO) && hero->m_electricAttackActive &&
           hero->m_pLastShockedEnemy == m_pOwner;
}

void CAIGenericHurtState::EnterState(void* owner, void*) { EnterState(owner); }

void CAIGenericHurtState::EnterState(void*)
{
    CAIBase* enemy = m_pOwner;
    const int reason = enemy->m_lastHurtReason;
    CPropPlayableCharacter* player = EnemyPlayer();
    // 1.
    if (enemy->m_pEnemyManager)
        enemy->m_pEnemyManager->RemoveAttacker(enemy);
    // 2.
    if (m_knockAnim && (reason == 0 || reason == 1)) {
        m_currentAnim = m_knockAnim;
    } else if (reason == kElectricReason) {
        // The drain below comes once a clip: an actor without the electric clip repeats its hit clip instead.
        m_currentAnim = bkStringCRC("electrocuted", 0);
        if (!Clips(m_currentAnim) && Clips(m_hitAnim))
            m_currentAnim = m_hitAnim;
        if (m_pElectricitySound)
            m_pElectricitySound->Start();
        CEffectManager* effects = AIEffects();
        for (int arc = 0; arc < AIHURT_ARCS; arc++) {
            SetupElectricityEffect(arc);
            if (!effects || !enemy->fTransform || !m_pArcStartNodes[arc])
                continue;
            // The ends are placed before the effects are started, so the transforms already hold
            // this pose's positions when the effects receive them.
            PlaceArc(arc);
            CFWorldNodeEffect* const shock = effects->StartEffect(
                "FX_EnemyElectricShock", enemy->fTransform->fPosition, enemy->fTransform->fOrientation, enemy,
                enemy->fSector);
            CFWorldNodeEffect* const glow = effects->StartEffect("FX_EnemyElectricShockglow",
                                                                 enemy->fTransform->fPosition,
                                                                 enemy->fTransform->fOrientation, enemy, enemy->fSector);
            // The state keeps handles rather than pointers; StopArcs stops the effects through
            // them, and Update reads their serial to see whether an arc runs.
            m_pShockEffects[arc] = effects->HandleOf(shock);
            m_pGlowEffects[arc] = effects->HandleOf(glow);
            // An enemy's arc follows ends its enemy owns: the state keeps them, and stops the arc before
            // releasing them.
            for (CFWorldNodeEffect* effect : {shock, glow})
                if (auto* electricity = dynamic_cast<CEnemyElectricityEffect*>(effect)) {
                    electricity->fStartTransform = m_pArcStarts[arc];
                    electricity->fEndTransform = m_pArcEnds[arc];
                }
        }
    } else {
        m_currentAnim = m_hitAnim;
    }
    // 3.
    PlayHurtVariant();
    m_finished = 0;
    if (player && player->fTransform && enemy->fTransform)
        enemy->TurnTo(player->fTransform->fPosition);
    // 4.
    if (reason != kElectricReason && player && player->fTransform && enemy->fTransform) {
        const float* at = enemy->fTransform->fPosition;
        float d[4];
        AIDirectionTo(at, player->fTransform->fPosition, d);
        CEnemyManager* manager = enemy->m_pEnemyManager;
        // Counted after step 1 has called RemoveAttacker for this enemy. One attacker and one
        // menacing enemy make 2, so a final punch knocks down; a lone one isn't enough unless
        // m_knockDownWhenAlone is set.
        const int others = manager ? manager->m_attackerCount + manager->m_menaceCount : 0;
        const bool finalPunch = player->IsClass(FENTITYCLASSID_GULPO) &&
                                player->m_attackDamageKind == kFinalPunchStage &&
                                (m_knockDownWhenAlone || others > 1);
        float speed = kPush;
        if (finalPunch || reason == 1 || m_alwaysKnockedDown) {
            // The knock-down happens with or without room behind; only the hard push depends on
            // it. For an enemy at x 0, z 0 with the player straight along +z, the point tested is
            // at z -800. If it is invalid, or there is no avoider, the ordinary push of 1000
            // stays.
            m_stage = 1;
            const float behind[4] = {at[0] - kKnockDownRoom * d[0], at[1], at[2] - kKnockDownRoom * d[2], 1.0f};
            if (enemy->m_pObstacleAvoider && enemy->m_pObstacleAvoider->IsPointValid(behind)) {
                speed = kKnockDownPush;
                enemy->m_hurtMotion = 1;
            }
        }
        if (_TBBody* body = enemy->fGetBody()) {
            // The direction points at the player, so the negated x and z push away from him. The
            // height is zero, which keeps the push level.
            const float velocity[4] = {-speed * d[0], 0.0f, -speed * d[2], 1.0f};
            bcBodySetVelocity(body, velocity, BBODYSPACE_WORLD);
        }
    }
    // 5.
    if (m_stunTimer == 0.0f && m_stage != 1)
        m_stage = 0;
}

int CAIGenericHurtState::Update(void* owner)
{
    CAIBase* enemy = m_pOwner;
    const float seconds = CFSystem::deltaTSeconds;
    if (m_stage < 2) {
        // a.
        if (enemy->m_lastHurtReason == kElectricReason)
            for (int arc = 0; arc < AIHURT_ARCS; arc++) {
                // An arc that got no effect on entry is left alone.
                if (!m_pShockEffects[arc].serial)
                    continue;
                m_arcTimers[arc] -= seconds;
                if (m_arcTimers[arc] <= 0.0f)
                    SetupElectricityEffect(arc);
                // Done on every update, not just after a redraw, because the nodes move with the
                // animation and the arc's ends must follow them.
                PlaceArc(arc);
            }
        if (enemy->IsAnimSegOrTypePlaying(m_currentAnim)) {
            // b.
        } else if (m_stage == 1) {
            // c.
            if (enemy->m_pEnemyManager)
                enemy->m_pEnemyManager->RemoveAttacker(enemy);
            m_stage = 2;
            // The fall's clip has ended, so the enemy now lies stunned for two seconds.
            m_stunTimer = kStunSeconds;
            enemy->PlayAnim(m_stunAnim ? m_stunAnim : bkStringCRC("breathe", 0), FANIMLOOP_LOOP, 0, kHurtBlend, 1.0f);
        } else if (HeldByElectricAttack() && Clips(m_currentAnim)) {
            // d. Only with a clip to pace it: with none the hurt is over at once, as any other.
            enemy->m_health = int16_t(enemy->m_health - SDamage::GetDamage(EDamagedBy(21)));
            if (enemy->m_health < 1) {
                enemy->Die();
                // Returns at once after the death, so neither another clip nor the base update
                // runs for this state.
                return 0;
            }
            PlayHurtVariant();
        } else {
            // e.
            m_finished = 1;
        }
    } else {
        _TBBody* body = enemy->fGetBody();
        // Once the push has died down below 10 units a second, the motion flag is dropped, even if
        // the stun goes on.
        if (body && bmVectorLen(body->velocity) < kStillSpeed)
            enemy->m_hurtMotion = 0;
        if (m_stage == 2) {
            m_stunTimer -= seconds;
            if (m_stunTimer < 0.0f) {
                // Set to exactly zero, because EnterState and LeaveState compare the timer with
                // 0.0f to tell whether a stun is still pending. A small negative rest would look
                // like one.
                m_stunTimer = 0.0f;
                m_stage = 3;
                enemy->PlayAnim(m_getUpAnim, FANIMLOOP_ONCE, 0, kHurtBlend, 1.0f);
            }
        } else if (m_stage == 3 && !enemy->IsAnimSegOrTypePlaying(m_getUpAnim)) {
            m_stage = 0;
            m_finished = 1;
        }
    }
    return CAIHurtState::Update(owner);
}

void CAIGenericHurtState::LeaveState(void*)
{
    // Leaving in the middle of a stun keeps both stage and timer. With 1.2 seconds left, the next
    // hurt that isn't a knock-down resumes at stage 2 and waits out those 1.2 seconds; otherwise
    // the next entry starts from stage 0.
    if (m_stunTimer == 0.0f)
        m_stage = 0;
    m_pOwner->m_hurtMotion = 0;
    StopArcs();
    if (m_pElectricitySound)
        m_pElectricitySound->Stop();
}
