/*
 * Releases enemies one at a time on a countdown and keeps hold of them through an array of slots.
 * Each update runs the destructible's part and then SpawnOnCountdown, a chain of early returns
 * that ends in PlaceEnemy when an enemy is due and can be had. Damage, DestroyObject and Kill walk
 * the same slots, any of which may be empty. Fix-up pass 0 has to come before the first update,
 * because it sets the flags and the slots the spawning depends on. Saving and loading carry the
 * progress of the countdown and the total, but not the enemies themselves.
 */
#include "Enemies/CGenericSpawner.h"

#include "Effects/CPortalEffect.h"
#include "Enemies/CAIBase.h"
#include "Enemies/CMightyVidovi.h"
#include "Enemies/SpawnerEnemyTypes.h"
#include "Enemies/SpawnerPlacement.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Player/SDamage.h"
#include "Framework/Util/UtilStream.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/PlatformRecordReader.h"
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bBody.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSystem.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFTransform.h"

namespace {

constexpr uint32_t kBodyNoCollision = 0x2;
constexpr uint32_t kBodyNoGravity = 0x100;
// A node flag under which a shown spawner's body stays out of the collision space.
constexpr uint32_t kNodeKeepsBodyOut = 0x01000000;
constexpr float kDegreesToRadians = 0.017453292f;

}   // namespace

CGenericSpawner::CGenericSpawner()
{
    fPollingFlags |= FNODEPOLL_UPDATE;
    fFlags |= FWORLDNODE_ENABLED;
}

const CECGenericSpawner* CGenericSpawner::Class() const
{
    return dynamic_cast<const CECGenericSpawner*>(fEntityClass);
}

void CGenericSpawner::PostLoadFixup(CFMode_World* world, int pass)
{
    CPropDestructableObject::PostLoadFixup(world, pass);
    SetUpSpawner(pass);
}

void CGenericSpawner::SetUpSpawner(int pass)
{
    const CECGenericSpawner* ec = Class();
    if (!ec)
        return;
    if (pass != 0) {
        // The outline is registered on pass 1; later passes do nothing here.
        if (pass == 1)
            RegisterWithOutline(this, ec->fAvoidanceSpline.node);
        return;
    }
    // The class's settings replace the enabled flag the constructor set.
    fFlags = ec->fStartsEnabled ? fFlags | FWORLDNODE_ENABLED : fFlags & ~FWORLDNODE_ENABLED;
    fFlags = ec->fStartsVisible ? fFlags | FWORLDNODE_SHOWN : fFlags & ~FWORLDNODE_SHOWN;
    _TBBody* body = GetMainBody();
    if (body) {
        // The second argument picks the bits and the third gives their values, so passing the same
        // constant twice sets it and passing 0 last, as Update does, clears it.
        bcBodySetFlags(body, kBodyNoGravity, kBodyNoGravity);
        if (!(fFlags & FWORLDNODE_SHOWN))
            bcBodySetFlags(body, kBodyNoCollision, kBodyNoCollision);
    }
    SetupSpawner(int(ec->fCapacity));
    if (body && body->collisionNode)
        bcCollisionNodeSetCollisionGroups(body->collisionNode, 0, 0, 0x200000, 0x200000, 1, 1);
}

void CGenericSpawner::Update()
{
    // 1. A shown spawner's body joins the collision space again.
    _TBBody* body = GetMainBody();
    // Testing the body's flag first means the call is made once after the spawner is shown, not on
    // every frame.
    if ((fFlags & FWORLDNODE_SHOWN) && body && (body->flags & kBodyNoCollision) && !(fFlags & kNodeKeepsBodyOut))
        bcBodySetFlags(body, kBodyNoCollision, 0);
    // 2.
    CPropDestructableObject::Update();
    SpawnOnCountdown();
}

void CGenericSpawner::SpawnOnCountdown()
{
    // 3.
    _TBBody* body = GetMainBody();
    // PlaceEnemy uses the body and its simulation without testing them, so this check must stay
    // ahead of it.
    if (!body || !body->simulation)
        return;
    // 4.
    RestoreLimbo();
    // 5.
    const CECGenericSpawner* ec = Class();
    const int total = ec ? int(ec->fSpawnTotal) : 0;
    // A total of 0, also used when there is no class, means no limit. With a total of 6, the sixth
    // spawn stops further ones, but the spawner is dead only once m_numAlive is back to 0.
    if (total && m_numSpawned >= total) {
        if (!m_isDead && m_numAlive == 0)
            m_isDead = 1;
        return;
    }
    // 6.
    if (m_deathState > DESTRUCTABLE_HIT)
        return;
    // 7. The countdown runs on while the slots are full.
    m_spawnTimer -= CFSystem::deltaTSeconds;
    if (m_spawnTimer > 0.0f)
        return;
    // 8.
    CAIBase* enemy = CSpawnerBase::SpawnEnemy(SpawnedEnemyType(fEntityClass, SPAWNERKIND_GENERIC), this);
    // The timer is left at or below zero, so the next update tries again at once.
    if (!enemy)
        return;
    // 9.
    if (m_numReturned > 0)
        m_numReturned--;
    m_numSpawned++;
    // Set afresh, not added to: a timer at -3 with an interval of 5 becomes 5, not 2, so time
    // spent waiting for a slot does not cause a burst of spawns.
    m_spawnTimer = ec ? ec->fSpawnInterval : 0.0f;
    PlaceEnemy(enemy);
}

// The order matters: RestoreEnemy starts the enemy's behaviour, and a floor bug then plays its
// sound from where it stands, so position, simulation and velocity must be settled first.
void CGenericSpawner::PlaceEnemy(CAIBase* enemy)
{
    const CECGenericSpawner* ec = Class();
    _TBBody* body = GetMainBody();
    // 10.
    enemy->CopyAttributesFromSpawner(this);
    ShowSpawnedEnemy(enemy);
    // Puts the enemy on the spawner. The steps below change its next position, which the later
    // Teleport calls bring into effect.
    enemy->TeleportToNode(this, false, false);
    // 11.
    float point[4];
    if (auto* portal = ec ? dynamic_cast<CPortalEffect*>(ec->fPortal.node) : nullptr)
        portal->GetSpawnPosition(point);
    else
        SpawnerGroundPoint(body->simulation, fTransform->fPosition, point);
    if (enemy->fNextTransform)
        bmVectorCopy(enemy->fNextTransform->fPosition, point);
    // 12. The last valid position is still the spawner's.
    if (enemy->fTransform)
        bmVectorCopy(enemy->m_lastValidPosition, enemy->fTransform->fPosition);
    enemy->Teleport();
    // 13.
    enemy->ChangeSimulation(body->simulation);
    _TBBody* enemyBody = enemy->fGetBody();
    ClearSpawnedBodyFlags(enemyBody);
    // 14. The velocity turns with the spawner but does not move with it.
    if (m_spawnVelocity && enemyBody) {
        // The velocity is read through the pointer at each spawn, so whoever sets m_spawnVelocity
        // must keep the vector alive while it is set.
        float matrix[4][4];
        fTransform->GetMatrix(matrix);
        matrix[3][0] = matrix[3][1] = matrix[3][2] = 0.0f;
        matrix[3][3] = 1.0f;
        bmMatMultiplyVector2(enemyBody->velocity, matrix, m_spawnVelocity);
        // A speed of 500 along x starts the enemy 50 units further along x, clear of the exit.
        if (enemy->fNextTransform)
            for (int i = 0; i < 3; i++)
                enemy->fNextTransform->fPosition[i] += enemyBody->velocity[i] * g_SPAWN_VEL_OFFSET;
        enemy->Teleport();
    }
    // 15.
    if (ec && ec->fSpawnEffect && enemy->fTransform) {
        // Declared outside the branch because orientation may point to it when the effect is
        // started. A null orientation is passed on when the class asks for no turn.
        float turned[4];
        const float* orientation = nullptr;
        if (ec->fTurnSpawnEffect) {
            float about[4];
            bmQuatYRotation(about, ec->fSpawnEffectTurn * kDegreesToRadians);
            bmQuatMultiply(turned, about, fTransform->fOrientation);
            orientation = turned;
        }
        StartSpawnEffect(ec->fSpawnEffect, enemy->fTransform->fPosition, orientation, fSector, enemy);
    }
    // 16.
    enemy->RestoreEnemy();
}

int CGenericSpawner::Damage(SDamage* damage)
{
    if (damage->m_cause == DAMAGEDBY_WATER)
        return 0;
    // Empty slots are skipped before the comparison; otherwise damage with a null source would
    // match one and be ignored.
    for (int i = 0; i < m_numSlots && m_enemies; i++)
        if (m_enemies[i] && static_cast<CPropObjectBase*>(m_enemies[i]) == damage->m_pSource)
            return 0;
    return CPropDestructableObject::Damage(damage);
}

void CGenericSpawner::DestroyObject()
{
    // Set before the enemies are killed, so the spawner already counts as finished while they die.
    m_isDead = 1;
    const CECGenericSpawner* ec = Class();
    if (ec && ec->fKillOnDestroy == 1)
        // Each slot is read once: a dying enemy may empty its own during the walk.
        for (int i = 0; i < m_numSlots && m_enemies; i++) {
            CAIBase* enemy = m_enemies[i];
            if (!enemy)
                continue;
            const float none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            SDamage damage = SDamage::Of(DAMAGEDBY_PROJECTILE, enemy->fTransform->fPosition, none);
            // The enemy's maximum health covers whatever it has left: a floor bug takes 50 even
            // when it is down to 1.
            damage.m_amount = enemy->m_maxHealth;
            damage.m_pSource = nullptr;
            enemy->Damage(&damage);
        }
    CPropDestructableObject::DestroyObject();
}

int CGenericSpawner::IsDead() { return m_isDead; }

// Unlike DestroyObject, this removes the enemies without dealing damage and leaves the spawner's
// own dead flag alone.
void CGenericSpawner::Kill()
{
    for (int i = 0; i < m_numSlots && m_enemies; i++) {
        CAIBase* enemy = m_enemies[i];
        if (!enemy)
            continue;
        // The carried spawner is emptied first, while the enemy it is reached through is still in
        // play.
        if (enemy->m_enemyType == ENEMYTYPE_VIDOVI_T2)
            if (CSpawnerBase* carried = LummoxScrutterSpawner(enemy))
                carried->Kill();
        TakeEnemyOutOfPlay(enemy);
    }
}

// The countdown keeps its value, so the next spawn waits for what is left of it. m_deathState is
// not touched either, so a destroyed spawner stays stopped by step 6.
void CGenericSpawner::ReEnable()
{
    m_isDead = 0;
    m_numSpawned = 0;
}

// A portal without a transform falls back to the spawner. If that has none either, out is not
// written, so the caller must fill it beforehand.
void CGenericSpawner::GetHomePosition(float* out)
{
    const CECGenericSpawner* ec = Class();
    if (auto* portal = ec ? ec->fPortal.node : nullptr; portal && portal->fTransform)
        bmVectorCopy(out, portal->fTransform->fPosition);
    else if (fTransform)
        bmVectorCopy(out, fTransform->fPosition);
}

// LoadNode reads these fields in the same order; a change to one needs the same change in the
// other.
int CGenericSpawner::SaveNode(char** cursor)
{
    CPropDestructableObject::SaveNode(cursor);
    UtilWriteInt(cursor, m_numSpawned);
    UtilWriteInt(cursor, m_numSlots);
    UtilWriteFloat(cursor, m_spawnTimer);
    return 1;
}

void CGenericSpawner::LoadNode(char** cursor)
{
    CPropDestructableObject::LoadNode(cursor);
    // Must come before the counts and slots change, because it walks the slots as they are now.
    Kill();
    m_lastSlot = 0;
    // The dead flag is not in the record. A spawner saved with its total used up gets it back from
    // SpawnOnCountdown, which finds the total reached and nobody alive.
    m_isDead = 0;
    m_numAlive = 0;
    CPlatformRecordReader in(cursor);
    in.Int(m_numSpawned);
    // Starts from the present count, so a record that ends early leaves the slots as they are.
    int32_t slots = m_numSlots;
    in.Int(slots);
    SetSlotCount(slots);
    in.Float(m_spawnTimer);
}

CFWorldNode* NodeFactory_CGenericSpawner() { return new ("File", 0, BALLOC_GAME) CGenericSpawner; }
