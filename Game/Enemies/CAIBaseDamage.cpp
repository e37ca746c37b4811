// The enemy's hits both ways: the harmful nodes that hurt the player, and
// the damage the enemy takes, turned into hurt reasons.
#include <cmath>

#include "Enemies/CAIBase.h"
#include "Enemies/CEnemyStateManager.h"
#include "Enemies/CAIGenericDeathState.h"
#include "Framework/Player/SDamage.h"
#include "Framework/Util/UtilDraw.h"
#include "Framework/Util/UtilMaths.h"
#include "GameSchema/fEntityClasses.h"
#include "bActor/bActorInstance.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFTransform.h"

namespace {

constexpr float kHalfTurn = 3.14159265f;
// Harmful nodes reach this far beyond the player's own radius (squared).
constexpr float kHarmfulReachSq = 2500.0f;
// Subtracted from whatever solid object a thrown, dying enemy lands on; see CollidedWith.
constexpr int kLandingDamage = 3;

// Whether the source faces the enemy: the direction to the enemy lies within a quarter turn of its facing.
bool SourceFaces(const CPropObjectBase* source, const CAIBase* enemy)
{
    // A hit with no source, or with either transform missing, counts as not facing, so
    // HurtReasonOf refuses a bite, scratch or shock that names no source.
    if (!source || !source->fTransform || !enemy->fTransform)
        return false;
    float forward[4], toEnemy[4];
    bmQuatToDirection(forward, source->fTransform->fOrientation, nullptr);
    for (int i = 0; i < 3; i++)
        toEnemy[i] = enemy->fTransform->fPosition[i] - source->fTransform->fPosition[i];
    toEnemy[3] = 1.0f;
    // Both directions are reduced to angles around Y, so a height difference plays no part.
    // Comparing the shortest signed difference keeps the test right across the wrap: facing 170
    // degrees with the enemy at -170 is 20 degrees off, not 340.
    const float off =
        bmFindShortestAngleSigned(utilGetAngleAroundYFromVector(forward), utilGetAngleAroundYFromVector(toEnemy));
    return off >= -kHalfTurn * 0.5f && off <= kHalfTurn * 0.5f;
}

// The hurt reason of the damage's cause; -1 refuses the hit, AIHURT_NONE marks the electric attack.
int HurtReasonOf(const SDamage* damage, const CAIBase* enemy)
{
    const CPropObjectBase* source = damage->m_pSource;
    const bool fromHero = source && const_cast<CPropObjectBase*>(source)->IsClass(FENTITYCLASSID_GULPO);
    switch (damage->m_cause) {
    case DAMAGEDBY_LIGHTHIT:
    case DAMAGEDBY_HIT:
    case DAMAGEDBY_HEAVYHIT: return 0;
    case DAMAGEDBY_CRUSH: return 1;
    case DAMAGEDBY_BITE:
    case DAMAGEDBY_SCRATCH:
    // The subtraction yields 2, 3 and 4 only while these three causes stay consecutive and in this
    // order in their enum. HurtEnemy's follow-up rule depends on those numbers.
    case DAMAGEDBY_SHOCK: return SourceFaces(source, enemy) ? 2 + (damage->m_cause - DAMAGEDBY_BITE) : -1;
    case DAMAGEDBY_BLAST: return 7;
    case DAMAGEDBY_ROBOTICGRUNT: return 6;
    case DAMAGEDBY_CHARGE:
    case DAMAGEDBY_PROJECTILE: return 5;
    case DAMAGEDBY_ELECTRICITY: return 9;
    case DAMAGEDBY_ELECTRICATTACK: return AIHURT_NONE;
    case DAMAGEDBY_EXPLOSION: return 8;
    case DAMAGEDBY_BOSSHEAVY: return fromHero ? -1 : 13;
    case DAMAGEDBY_BOSSMEDIUM: return fromHero ? -1 : 5;
    case DAMAGEDBY_RIVALPUNCH: return 10;
    case DAMAGEDBY_RIVALSPIN: return fromHero ? -1 : 15;
    case DAMAGEDBY_RIVALSTOMP: return 11;
    case DAMAGEDBY_BOSSLIGHT: return fromHero ? -1 : 16;
    case DAMAGEDBY_WATER: return 12;
    case DAMAGEDBY_INSTANTDEATH: return 14;
    default: return -1;
    }
}

// Whether the player's class is one whose kills score.
bool ScoringPlayer(CPropPlayableCharacter* player)
{
    return player && (player->IsClass(FENTITYCLASSID_GULPO) || player->IsClass(FENTITYCLASSID_DORRAN) ||
                      player->IsClass(FENTITYCLASSID_MEKKOPLAYABLE));
}

// The generic death state in the death slot, or null.
CAIGenericDeathState* GenericDeath(const CAIBase* enemy)
{
    // The cast is valid only if m_genericDeath is set solely for enemies whose death slot really
    // holds a CAIGenericDeathState; setting the flag with another state type there is undefined
    // behaviour.
    return enemy->m_genericDeath ? static_cast<CAIGenericDeathState*>(enemy->m_pDeathState) : nullptr;
}

}   // namespace

void CAIBase::SetNodeHarmful(_TBActorNodeInstance* node, bool harmful)
{
    if (!harmful) {
        // Slots are not compacted when one is freed, so gaps can appear and readers must test
        // pNode. Only the first match is cleared: a node marked harmful twice holds two slots and
        // needs two harmless calls.
        for (SHarmfulNode& slot : m_harmfulNodes)
            if (slot.pNode && slot.pNode == node) {
                slot = {nullptr, -1};
                if (m_harmfulNodeCount)
                    m_harmfulNodeCount--;
                return;
            }
        return;
    }
    if (m_harmfulNodeCount >= AI_HARMFUL_SLOTS)
        return;
    for (SHarmfulNode& slot : m_harmfulNodes)
        if (!slot.pNode) {
            slot = {node, -1};
            // The offset is looked up once, at marking time, so SetDangerousNodeOffset must come
            // before this call. With no match the index stays -1 and the node's own position is
            // used; with two entries for one key the later one wins.
            for (int i = 0; i < m_harmfulOffsetCount; i++)
                if (node && m_harmfulOffsets[i].nodeKey == node->crc)
                    slot.offsetIndex = i;
            m_harmfulNodeCount++;
            return;
        }
}

void CAIBase::ResetHarmfulNodes()
{
    // Registered offsets are kept, so a subclass need not register them again after an attack is
    // cut short.
    for (SHarmfulNode& slot : m_harmfulNodes)
        slot = {nullptr, -1};
    m_harmfulNodeCount = 0;
}

void CAIBase::SetDangerousNodeOffset(unsigned int nodeKey, float* offset)
{
    // A fifth offset is silently dropped. The four floats are copied, so the caller's array need
    // not outlive the call.
    if (m_harmfulOffsetCount >= AI_HARMFUL_SLOTS)
        return;
    SHarmfulOffset& entry = m_harmfulOffsets[m_harmfulOffsetCount++];
    entry.nodeKey = nodeKey;
    for (int i = 0; i < 4; i++)
        entry.offset[i] = offset[i];
}

bool CAIBase::HarmfulNodePoint(int slot, float* out)
{
    const SHarmfulNode& harmful = m_harmfulNodes[slot];
    // The slot number is not range checked. On false, out is left unwritten, so callers must not
    // read it.
    if (!harmful.pNode || !fActorResource || !fActorResource->fInstance)
        return false;
    const float* offset = harmful.offsetIndex >= 0 ? m_harmfulOffsets[harmful.offsetIndex].offset : nullptr;
    baGetNodesWorldPosition(fActorResource->fInstance, harmful.pNode, out, offset);
    out[3] = 1.0f;
    return true;
}

void CAIBase::TestDangerousNodes()
{
    CPropPlayableCharacter* player = EnemyPlayer();
    if (!player || !player->fTransform || m_harmfulNodeCount == 0)
        return;
    float target[4] = {player->fTransform->fPosition[0], player->fTransform->fPosition[1],
                       player->fTransform->fPosition[2], 1.0f};
    float radius = 0.0f;
    // The aim point moves from the player's origin to the centre of its collision geometry.
    // Without a body the origin and a radius of 0 are used.
    if (_TBBody* body = player->fGetBody(); body && body->geometry) {
        for (int i = 0; i < 3; i++)
            target[i] += body->geometry->centreOfGeometry[i];
        radius = body->geometry->radius;
    }
    // Twice the sum of the squares is never less than the square of the sum, so this covers radius
    // plus 50 without a square root. A radius of 50 gives 10000, exactly 100 units; a radius of 0
    // gives 5000, about 71 units.
    const float limit = 2.0f * (radius * radius + kHarmfulReachSq);
    int seen = 0;
    // Counting the used slots ends the scan early in spite of gaps: with nodes in slots 0 and 2,
    // slot 3 is not visited.
    for (int slot = 0; slot < AI_HARMFUL_SLOTS && seen < m_harmfulNodeCount; slot++) {
        if (!m_harmfulNodes[slot].pNode)
            continue;
        seen++;
        float point[4];
        if (!HarmfulNodePoint(slot, point))
            continue;
        float distanceSq = 0.0f;
        for (int i = 0; i < 3; i++)
            distanceSq += (point[i] - target[i]) * (point[i] - target[i]);
        if (distanceSq < limit) {
            // The base InflictDamage overwrites this cause, amount and source. The loop does not
            // stop at the first touch, so two touching nodes make two calls.
            SDamage damage{DAMAGEDBY_SCRIPT, SDamage::GetDamage(DAMAGEDBY_SCRIPT), {0.0f, 0.0f, 0.0f, 1.0f},
                           {0.0f, 1.0f, 0.0f, 1.0f}, nullptr};
            InflictDamage(player, &damage);
        }
    }
}

void CAIBase::DebugRenderExtended()
{
    if (m_pStateManager)
        m_pStateManager->DebugRender();
    for (int slot = 0; slot < AI_HARMFUL_SLOTS; slot++) {
        float point[4];
        if (HarmfulNodePoint(slot, point))
            UtilDrawSphere(point, 50.0f, 0, 0, 255, 255);
    }
}

int CAIBase::InflictDamage(CPropObjectBase* target, SDamage* damage)
{
    if (!target || !target->fEntityClass || m_health < 1)
        return 0;
    // The caller's descriptor is rewritten in place; only its two vectors keep their values.
    damage->m_cause = DAMAGEDBY_STING;
    damage->m_amount = SDamage::GetDamage(DAMAGEDBY_STING);
    damage->m_pSource = this;
    return target->Damage(damage);
}

int CAIBase::Damage(SDamage* damage)
{
    // 1.
    if (IsSpectralEnemyType(m_enemyType) && m_health < 0)
        return 0;
    // 2.
    const int reason = HurtReasonOf(damage, this);
    if (reason < 0)
        return 0;
    // 3.
    int result = 1;
    // The electric attack bypasses HurtEnemy, so it takes no hit points and neither checks nor
    // sets the hit latch. It is recorded as reason 9, the same as plain electricity, and still
    // leads to the hurt state.
    if (reason == AIHURT_NONE)
        m_lastHurtReason = EAIBaseHurtReason(9);
    else
        result = HurtEnemy(EAIBaseHurtReason(reason), damage->m_amount);
    if (!result)
        return 0;
    // 4.
    if (m_health < 1)
        Die();
    else if (m_pHurtState)
        RequestState(m_pHurtState);
    // An accepted hit interrupts any attack in progress, so its nodes must stop hurting the
    // player. A refused hit returned earlier and leaves them active.
    ResetHarmfulNodes();
    // 5.
    return result;
}

void CAIBase::Die()
{
    CPropPlayableCharacter* player = EnemyPlayer();
    if (ScoringPlayer(player) && !IsSpectralEnemyType(m_enemyType))
        player->AddEnemyScoreType(m_enemyType, fTransform ? fTransform->fPosition : nullptr);
    RequestState(m_pDeathState);
    // Once RemoveFromSpawner has cleared m_pSpawner, a further Die from a follow-up hit does not
    // drop the collectible again.
    if (m_pSpawner) {
        CheckForCollectibleDrop();
        RemoveFromSpawner(SPAWNERREMOVE_DIED);
    }
}

int CAIBase::HurtEnemy(EAIBaseHurtReason reason, int amount)
{
    // 1.
    const bool dying = InState(m_pDeathState);
    // This must be read before m_lastHurtReason is overwritten. It lets the bite, scratch, shock
    // chain finish on a dying enemy: if the bite (2) kills, the scratch (3) and then the shock (4)
    // still count, but a second bite does not.
    const bool followUp = (m_lastHurtReason == 2 && reason == 3) || (m_lastHurtReason == 3 && reason == 4);
    // 2.
    CPropPlayableCharacter* player = EnemyPlayer();
    // Reasons 0 to 4 count only while the player's attack is active. The latch limits a swing to
    // one accepted hit; this method only sets it, so it must be cleared elsewhere before the next
    // hit can land.
    if (m_inEntryState || (dying && !followUp) || !player || (reason <= 4 && !player->m_attackActive) || m_hitLatch)
        return 0;
    // 3.
    m_lastHurtReason = reason;
    switch (int(reason)) {
    // Knock-back immunity refuses reason 0 outright, while reason 1 knocks back regardless. Reason
    // 11 always hurts but knocks back only when allowed.
    case 0:
        if (!m_knockBackAllowed)
            return 0;
        [[fallthrough]];
    case 1:
        m_knockedBack = 1;
        break;
    case 11:
        if (m_knockBackAllowed)
            m_knockedBack = 1;
        break;
    case 2: case 3: case 4: case 5: case 7: case 8: case 9: case 10: case 13: case 14: case 15: case 16:
        break;
    // Reasons 6 and 12 end up here, so an enemy that should react to the robotic grunt or to water
    // needs its own HurtEnemy.
    default:
        return 0;
    }
    m_hitLatch = 1;
    // There is no clamp at zero: 1 hit point less 3 leaves -2. Callers therefore test for less
    // than 1, and Damage tells spectral enemies below zero apart from those at exactly zero.
    m_health = int16_t(m_health - amount);
    return 1;
}

int CAIBase::CollidedWith(EFEntityClassId otherClass, CPropObjectBase* other, _TBSimulationCollision* collisions,
                          int count)
{
    int result = CPropObjectBase::CollidedWith(otherClass, other, collisions, count);
    CAIGenericDeathState* death = GenericDeath(this);
    const bool solid = other && (other->IsClass(FENTITYCLASSID_SCENIC) || other->IsClass(FENTITYCLASSID_MASTERENEMY) ||
                                 other->IsClass(FENTITYCLASSID_DESTRUCTABLEOBJECT) ||
                                 other->IsClass(FENTITYCLASSID_MOVINGPLATFORM));
    if (solid) {
        // Only a body still in flight lands and deals damage. If the thing struck is another
        // CAIBase, the projectile cause becomes its hurt reason 5, so a thrown enemy can hurt
        // others.
        if (death && death->m_airborne) {
            death->Land(collisions);
            SDamage damage{DAMAGEDBY_PROJECTILE, kLandingDamage, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f},
                           this};
            other->Damage(&damage);
        }
    } else if (death && InState(death) && death->m_passThrough) {
        // A null other also counts as not solid. Returning 0 replaces the base class's answer,
        // which has already run.
        result = 0;
    }
    return result;
}

void CAIBase::InContactWith(EFEntityClassId otherClass, CPropObjectBase* other, _TBSimulationContact* contact, int n)
{
    CPropObjectBase::InContactWith(otherClass, other, contact, n);
}

int CAIBase::BreakIntoParts(float (*origin)[4])
{
    if (!CPropObjectBase::BreakIntoParts(origin))
        return 0;
    // The sound is tied to a successful break, so an enemy that stays whole makes no noise here.
    PlayValidActionSound(AISOUND_DIE);
    return 1;
}
