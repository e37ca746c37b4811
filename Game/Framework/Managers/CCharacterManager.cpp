#include "Framework/Managers/CCharacterManager.h"

#include "Framework/Props/CPropCharacter.h"
#include "frRuntime/CFEntityClass.h"
#include "GameSchema/fEntityClasses.h"
#include "bKernel/heap/bHeap.h"

CCharacterManager* CCharacterManager::m_pCharacterManager;

namespace {

bool IsOfClass(const CPropCharacter* character, EFEntityClassId id)
{
    return character->fEntityClass && character->fEntityClass->HasClass(id);
}

}   // namespace

CCharacterManager::CCharacterManager() : CManagerBase(MANAGERTYPE_CHARACTER) { m_pCharacterManager = this; }

CCharacterManager::~CCharacterManager()
{
    m_list.DeleteAll();
    if (m_pCharacterManager == this)
        m_pCharacterManager = nullptr;
}

CPropCharacter* CCharacterManager::AddToList(CPropCharacter* character)
{
    auto* entry = new ("File", 0, BALLOC_GAME) CCharacterList(character);
    entry->Add(&m_list, LINK_BEFORE);
    return character;
}

void CCharacterManager::RemoveFromList(CPropCharacter* character)
{
    for (CLinkedList* entry = m_list.m_pNext; entry != &m_list; entry = entry->m_pNext) {
        if (static_cast<CCharacterList*>(entry)->m_pCharacter != character)
            continue;
        if (m_pCurrentCharacter == character)
            m_pCurrentCharacter = nullptr;
        if (m_pMainCharacter == character)
            m_pMainCharacter = nullptr;
        delete entry;
        return;
    }
}

void CCharacterManager::Update()
{
    // Levels have no hint camera yet, so the flag is never set.
    if (m_pCurrentCharacter)
        m_pCurrentCharacter->m_stateMachineHeld = 0;
}

void CCharacterManager::SetCurrentCharacter(CPropCharacter* character)
{
    if (!character)
        return;
    if (IsOfClass(character, FENTITYCLASSID_GHOST) && (character->fFlags & FWORLDNODE_SHOWN)) {
        character->ActivateCharacter();
        if (m_pCurrentCharacter)
            m_pCurrentCharacter->DeactivateCharacter();
        return;
    }
    if (m_pCurrentCharacter) {
        m_pCurrentCharacter->m_inactive = 1;
        m_pCurrentCharacter->DeactivateCharacter();
    }
    m_pCurrentCharacter = character;
    character->m_inactive = 0;
    character->ActivateCharacter();
    // Maze characters have their own camera.
    // Pointing the level's hint camera at the character (not for the maze
    // characters, which have their own camera) comes with the game cameras.
}

void CCharacterManager::SetCurrentCharacter()
{
    if (m_pMainCharacter)
        SetCurrentCharacter(m_pMainCharacter);
}
