/*
 * Ties a set of keys to a pair of counters, collected and used, and opens the doors when the used
 * count reaches the number of keys. Keys first count themselves in, then store themselves; Update
 * starts the waiting ones when the main character is near, and each key reports back through
 * KeyUsed. The HUD puzzle is driven from the same counters, both during play and after a load.
 */
#include "Props/CPropLock.h"

#include "Framework/Props/CPropCharacter.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CMode_Game.h"
#include "FrontEnd/CComponent_Hud.h"
#include "FrontEnd/CComponent_Zovudezorez.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CPropDoors.h"
#include "Props/CPropKeyCollectible.h"
#include "Props/PlatformRecordReader.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFTransform.h"

namespace {

// Null without a game mode or a HUD, so callers test it; the lock's counters go on without one.
CComponent_Hud* LockHud()
{
    CMode_Game* game = CMode_Game::Get();
    return game ? game->m_pHud : nullptr;
}

}   // namespace

CPropLock::~CPropLock()
{
    if (m_pKeys)
        bkHeapFree(m_pKeys);
}

const CECPropLock* CPropLock::Class() const
{
    return IsClass(FENTITYCLASSID_PROPLOCK) ? static_cast<const CECPropLock*>(fEntityClass) : nullptr;
}

void CPropLock::PostLoadFixup(CFMode_World* world, int pass)
{
    CPropObjectBase::PostLoadFixup(world, pass);
    const CECPropLock* ec = Class();
    if (pass != fFirstFixupPassNumber || !ec)
        return;
    // The radius is scaled by 100 and then squared to spare Update a square root: a class value of
    // 2 gives 200, stored as 40000.
    const float radius = ec->fUseRadius * 100.0f;
    m_useRadiusSquared = radius * radius;
    m_pDoors = dynamic_cast<CPropDoors*>(ec->fDoors.node);
}

void CPropLock::CountKey()
{
    // Once the array has its size, a higher count would let AddKey write past its end.
    if (!m_keysAllocated)
        m_numKeys++;
}

void CPropLock::AddKey(CPropKeyCollectible* key)
{
    // The flag is set even when no key was counted; the array then stays null and the test below
    // stores nothing.
    if (!m_keysAllocated) {
        m_keysAllocated = 1;
        if (m_numKeys > 0)
            m_pKeys = static_cast<CPropKeyCollectible**>(
                bkHeapCalloc(unsigned(m_numKeys * sizeof(CPropKeyCollectible*)), 0, "File", 0, BALLOC_GAME));
    }
    // Null keys are refused, so each slot below m_numKeysStored can be used without a test.
    if (key && m_pKeys && m_numKeysStored < m_numKeys)
        m_pKeys[m_numKeysStored++] = key;
}

void CPropLock::Update()
{
    CPropObjectBase::Update();
    CCharacterManager* characters = CCharacterManager::m_pCharacterManager;
    const CPropCharacter* main = characters ? characters->m_pMainCharacter : nullptr;
    // Without a lock class the squared radius stays 0, and the strict comparison then never
    // passes. The KEY_WAITING test keeps a key from being started again on later frames.
    if (main && main->fTransform && fTransform &&
        bmVectorSquaredDistance(main->fTransform->fPosition, fTransform->fPosition) < m_useRadiusSquared)
        for (int i = 0; i < m_numKeysStored; i++)
            if (m_pKeys[i]->m_collected && m_pKeys[i]->m_keyState == KEY_WAITING)
                m_pKeys[i]->UseKey();
    // A collected key is disabled, so the world no longer updates it: the lock keeps it flying.
    for (int i = 0; i < m_numKeysStored; i++)
        if (m_pKeys[i]->m_collected && !(m_pKeys[i]->fFlags & FWORLDNODE_ENABLED))
            m_pKeys[i]->Update();
}

void CPropLock::KeyCollected(CPropKeyCollectible* key)
{
    m_numCollected++;
    CComponent_Hud* hud = LockHud();
    if (!hud)
        return;
    if (m_numCollected == 1) {
        hud->StartLockPuzzle(static_cast<unsigned char>(m_numKeys), false);
        if (key)
            hud->SetKeyTexturesByType(key->m_keyIconType);
    }
    // Used keys have left the puzzle, so slots count from those remaining: the third key collected
    // after one was used lights slot 3 - 1 - 1 = 1.
    hud->SetKeyState(static_cast<unsigned char>(m_numCollected - 1 - m_numUsed), true, false);
}

void CPropLock::KeyUsed()
{
    m_numUsed++;
    CMode_Game* game = CMode_Game::Get();
    // The cast yields null for a missing screen or one of another type, and the inventory step is
    // then skipped.
    if (auto* status = dynamic_cast<CComponent_Zovudezorez*>(game ? game->m_pStatusScreen : nullptr))
        status->RemoveItemFromInventory(COLLECTIBLETYPE_KEY, 1);
    CComponent_Hud* hud = LockHud();
    // Keys are still to come: the puzzle restarts with the remainder, so the first of three keys
    // used leaves two slots, and the doors stay shut.
    if (m_numUsed < m_numKeys) {
        if (hud)
            hud->StartLockPuzzle(static_cast<unsigned char>(m_numKeys - m_numUsed), false);
        return;
    }
    if (m_pDoors)
        m_pDoors->UnlockDoors();
    if (hud)
        hud->StopLockPuzzle();
    m_unlocked = 1;
}

int CPropLock::SaveNode(char** cursor)
{
    CPropObjectBase::SaveNode(cursor);
    // LoadNode reads these three chars in the same order, so the two must change together.
    UtilWriteChar(cursor, char(m_unlocked));
    UtilWriteChar(cursor, char(m_numCollected));
    UtilWriteChar(cursor, char(m_numUsed));
    return 1;
}

void CPropLock::LoadNode(char** cursor)
{
    CPropObjectBase::LoadNode(cursor);
    CPlatformRecordReader in(cursor);
    in.Char(m_unlocked);
    in.Char(m_numCollected);
    in.Char(m_numUsed);
    CComponent_Hud* hud = LockHud();
    // The puzzle comes back only for a lock still closed with a key collected, and only if the
    // record was read in full.
    if (!in.ok || m_unlocked || m_numCollected <= 0 || !hud)
        return;
    hud->StartLockPuzzle(static_cast<unsigned char>(m_numKeys), false);
    for (int slot = 0; slot < m_numCollected; slot++)
        hud->SetKeyState(static_cast<unsigned char>(slot), true, true);
}

CFWorldNode* NodeFactory_CPropLock() { return new ("File", 0, BALLOC_GAME) CPropLock; }
