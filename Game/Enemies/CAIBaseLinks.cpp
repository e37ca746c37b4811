// The enemy's links outward: its action sounds and foot-step dust, and its
// spawner (the slot it holds, the collectible it drops, its restart).
#include <cstdio>

#include "Effects/CEffectManager.h"
#include "Enemies/CAIBase.h"
#include "Enemies/COneOffSpawner.h"
#include "Enemies/CSpawnerBase.h"
#include "Enemies/SpawnerSettings.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Props/CActorResource.h"
#include "Framework/Props/CAnimTreeActorResource.h"
#include "Props/CCollectible.h"
#include "bActor/bActorInstance.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFActionListEntry.h"

namespace {

constexpr int kActionSoundVolume = 255;
constexpr unsigned int kActionSoundFlags = 0xC0000000;
constexpr float kActionSoundNear = 50.0f;
constexpr float kActionSoundFar = 5000.0f;
constexpr float kDropHeight = 100.0f;
constexpr int kActionSoundNameSize = 64;

// The animations that choose each action sound, in the order they are tested.
struct SActionAnims {
    EAISoundAction action;
    const char* anims[4];
};
// Order decides: the first animation found playing wins, so if an idle and an attack both count as
// playing, the growl is chosen. Unused places in a row are null and are skipped by the search.
const SActionAnims kActionAnims[] = {
    {AISOUND_GROWL, {"idle", "thrownback_hitground"}},
    {AISOUND_ATTACK, {"attack", "chargeattack", "chargemiss", "runattack"}},
    {AISOUND_PAIN, {"gethit", "gethitbuttbounce"}},
    {AISOUND_DIE, {"death", "deathbuttbounce", "bowledover"}},
};

}   // namespace

int32_t* ValidActionFlag(CFActorResource* actor)
{
    // A null actor is fine here, since dynamic_cast of null gives null; PlayValidActionSound
    // relies on that.
    if (auto* animating = dynamic_cast<CAnimatingActorResource*>(actor))
        return &animating->m_validAction;
    if (auto* tree = dynamic_cast<CAnimTreeActorResource*>(actor))
        return &tree->m_validAction;
    return nullptr;
}

int CAIBase::RespondToValidAction()
{
    if (m_enemyType < 0 || m_enemyType >= ENEMYTYPE_COUNT || !ms_aiSoundEnemyNames[m_enemyType])
        return 0;
    for (const SActionAnims& entry : kActionAnims)
        for (const char* anim : entry.anims)
            if (anim && IsAnimSegOrTypePlaying(bkStringCRC(anim, 0))) {
                // The channel is ignored, so the 1 returned means an action was chosen, not that a
                // sound started.
                PlayValidActionSound(entry.action);
                return 1;
            }
    return 0;
}

int CAIBase::PlayValidActionSound(EAISoundAction action)
{
    const char* enemyWord = m_enemyType >= 0 && m_enemyType < ENEMYTYPE_COUNT ? ms_aiSoundEnemyNames[m_enemyType] : nullptr;
    if (!enemyWord || action < 0 || action > AISOUND_DIE)
        return -1;
    char name[kActionSoundNameSize];
    // A name over 63 characters would be cut short and hash to a different sound, so the buffer
    // must grow with longer action or enemy words.
    std::snprintf(name, sizeof name, "s_%s_%s.wav", ms_aiSoundActionNames[action], enemyWord);
    const int channel = m_soundUser.PlaySoundPositional(bkStringCRC(name, 0), fTransform ? fTransform->fPosition : nullptr,
                                                        kActionSoundNear, kActionSoundFar, kActionSoundVolume,
                                                        kActionSoundFlags);
    // Clearing the word uses up the animation's event, so a caller polling it does not start the
    // sound again. It happens whatever channel came back, but not after the early return above.
    if (int32_t* validAction = ValidActionFlag(fActorResource))
        *validAction = 0;
    return channel;
}

void CAIBase::FootStep(EPSEFootType foot, float a, float b)
{
    CMode_Game* game = CMode_Game::Get();
    // The dust needs the event's node, its actor instance and a running game with effects; the
    // character's own foot step below happens regardless.
    if (fAnimEventActorNodeInstance && fAnimEventActorInstance && game && game->m_pEffectManager) {
        float position[4];
        baGetNodesWorldPosition(fAnimEventActorInstance, fAnimEventActorNodeInstance, position, nullptr);
        position[3] = 1.0f;
        game->m_pEffectManager->StartEffect("FX_EnemyKickupDust", position, bIdentityQuaternion, fParent, fSector);
    }
    CPropCharacter::FootStep(foot, a, b);
}

void CAIBase::AddToSpawner(CSpawnerBase* spawner, int index)
{
    if (!spawner || !spawner->m_enemies || index < 0 || index >= spawner->m_numSlots)
        return;
    // The slot, the back link and the alive count must change together, as RemoveFromSpawner
    // undoes all three. The slot's old occupant is not checked, so pass an empty one.
    spawner->m_enemies[index] = this;
    m_pSpawner = spawner;
    spawner->m_numAlive++;
}

void CAIBase::RemoveFromSpawner(ESpawnerRemoveReason reason)
{
    CSpawnerBase* spawner = m_pSpawner;
    if (!spawner || spawner->m_numSlots == 0 || !spawner->m_enemies)
        return;
    for (int i = 0; i < spawner->m_numSlots; i++)
        if (spawner->m_enemies[i] == this) {
            // A reused enemy is counted as returned as well as leaving the alive count; a dead one
            // only lowers the alive count. If the enemy is in no slot, nothing changes and
            // m_pSpawner stays set.
            if (reason == SPAWNERREMOVE_REUSED)
                spawner->m_numReturned++;
            spawner->m_numAlive--;
            spawner->m_enemies[i] = nullptr;
            m_pSpawner = nullptr;
            return;
        }
}

void CAIBase::SetSpawnerDeath()
{
    // Only a one-off spawner finishes with its enemy; a generic one counts its own.
    if (auto* oneOff = dynamic_cast<COneOffSpawner*>(m_pSpawnerNode); oneOff && !IsGenericSpawnerNode(oneOff))
        oneOff->m_isDead = 1;
}

void CAIBase::CheckForCollectibleDrop()
{
    // A key of 0 means the spawner drops nothing, and the level is then not searched.
    const uint32_t crc = SpawnerDropCollectible(m_pSpawnerNode);
    CGameMode_World* level = CGameMode_World::Current();
    auto* collectible = crc && level ? dynamic_cast<CCollectible*>(level->FindNodeByCrc(crc, nullptr, 0)) : nullptr;
    if (!collectible || !collectible->fNextTransform)
        return;
    // The position must be in place before Teleport, and the lift applies to the copy only: a last
    // valid height of 20 puts the collectible at 120 and leaves m_lastValidPosition at 20.
    bmVectorCopy(collectible->fNextTransform->fPosition, m_lastValidPosition);
    collectible->fNextTransform->fPosition[1] += kDropHeight;
    collectible->Teleport();
    collectible->EnableAndReset(1.0f);
}

void CAIBase::DropHealthPickup() {}

void CAIBase::RestoreEnemy()
{
    m_lastHurtReason = AIHURT_NONE;
    m_reportFlags &= ~PROPFLAG_LAUNCHED;
    m_health = m_maxHealth;
    // The position remembered from the enemy's previous life must not count as valid at its new
    // start.
    m_hasValidPosition = 0;
    if (SpawnerEntrance(m_pSpawnerNode).kind == 1) {
        RequestState(m_pSplineEntranceState);
        m_enteredBySpline = 1;
    } else {
        RequestState(m_pPatrolState);
        m_enteredBySpline = 0;
    }
    if (fActorResource) {
        // A death may have left the actor faded. The pass flags are refreshed after the alpha is
        // restored, so they are worked out from the opaque value.
        fActorResource->fAlpha = 1.0f;
        fActorResource->RefreshRenderPassFlags();
    }
    m_knockedBack = 0;
    // Without this the enemy would start by turning towards the heading wanted in its previous
    // life.
    if (fTransform)
        bmQuatCopy(m_targetOrientation, fTransform->fOrientation);
}
