/*
 * Keeps track of a level's characters and hands control from one to another. The list is a ring of
 * entries in which m_list itself marks the end; the entries belong to the manager, the characters
 * do not. The main character and the named slots are public pointers that nothing here fills, so
 * RemoveFromList has to clear each one that still holds the leaving character. SetCurrentCharacter
 * deactivates the old character, records and activates the new one and then, except for maze
 * characters, has PointHintCameraAt move the camera over. Update works on whichever character is
 * current.
 */
#include "Framework/Managers/CCharacterManager.h"

#include "Cameras/CCameraManager.h"
#include "Cameras/FP_CHintCamera.h"
#include "Characters/CPropDorran.h"
#include "Characters/CPropHenchMan.h"
#include "Characters/CPropMekko.h"
#include "Characters/CPropMoxa.h"
#include "Characters/CPropPlayableCharacter.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Props/CPropCharacter.h"
#include "MiniGames/CPropRaceGulpo.h"
#include "bMaths/bMathsVector.h"
#include "frRuntime/CFEntityClass.h"
#include "GameSchema/fEntityClasses.h"
#include "bKernel/heap/bHeap.h"

CCharacterManager* CCharacterManager::m_pCharacterManager;

namespace {

// How far from a ghost its camera reference is taken.
constexpr float GHOST_CAMERA_DISTANCE = 609.0f;
constexpr int GHOST_CAMERA_LOS_MASK = 0x340000;

// A character without a class belongs to none, so it takes the ordinary path through the switch.
bool IsOfClass(const CPropCharacter* character, EFEntityClassId id)
{
    return character->fEntityClass && character->fEntityClass->HasClass(id);
}

}   // namespace

CCharacterManager::CCharacterManager() : CManagerBase(MANAGERTYPE_CHARACTER) { m_pCharacterManager = this; }

CCharacterManager::~CCharacterManager()
{
    m_list.DeleteAll();
    // A newer manager may have taken the static pointer already; an older one going away must not
    // clear it.
    if (m_pCharacterManager == this)
        m_pCharacterManager = nullptr;
}

CPropCharacter* CCharacterManager::AddToList(CPropCharacter* character)
{
    auto* entry = new ("File", 0, BALLOC_GAME) CCharacterList(character);
    // Linking in before the end marker puts the entry last, so the list keeps the order in which
    // characters were added.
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
        // The pointers are cleared before the entry goes, and the return follows at once because
        // the loop could not step on from a deleted entry. One call removes one entry.
        ForgetSlots(character);
        delete entry;
        return;
    }
}

void CCharacterManager::ForgetSlots(const CPropCharacter* character)
{
    if (m_pDorran == character)
        m_pDorran = nullptr;
    if (m_pMoxa == character)
        m_pMoxa = nullptr;
    if (m_pMekko == character)
        m_pMekko = nullptr;
    if (m_pPlayableHenchman == character)
        m_pPlayableHenchman = nullptr;
    // The loop variable is a reference to the slot, so the assignment empties the array element
    // and not a copy of it.
    for (CPropRaceGulpo*& racer : m_pRaceGulpos)
        if (racer && static_cast<const CPropCharacter*>(racer) == character)
            racer = nullptr;
}

void CCharacterManager::Update()
{
    if (!m_pCurrentCharacter)
        return;
    // The hint camera has the controls while it is the engine's camera in first person.
    const FP_CHintCamera* hint = CGameMode_World::s_pHintCam;
    // Worked out afresh on each call, so the flag drops back to 0 by itself once the hint camera
    // is no longer current or leaves first person.
    m_pCurrentCharacter->m_stateMachineHeld =
        hint && fCurrentCamera == hint && (hint->m_flags & HINTCAMFLAG_FIRSTPERSON) ? 1 : 0;
}

void CCharacterManager::SetCurrentCharacter(CPropCharacter* character)
{
    if (!character)
        return;
    // Only a ghost that is already shown takes this branch, and it is not recorded as current
    // here. A hidden ghost goes through the full switch below.
    if (IsOfClass(character, FENTITYCLASSID_GHOST) && (character->fFlags & FWORLDNODE_SHOWN)) {
        character->ActivateCharacter();
        // The ghost itself is not deactivated: that would hide it before its vanishing ends, and nothing would
        // bring it out again. It runs its hand-over as no one's current character.
        if (m_pCurrentCharacter == character)
            m_pCurrentCharacter = nullptr;
        else if (m_pCurrentCharacter)
            m_pCurrentCharacter->DeactivateCharacter();
        return;
    }
    // There is no early return when the character is already current: it is deactivated and
    // activated again. That makes the order matter, since clearing m_inactive last leaves it at 0.
    if (m_pCurrentCharacter) {
        m_pCurrentCharacter->m_inactive = 1;
        m_pCurrentCharacter->DeactivateCharacter();
    }
    // Recorded before ActivateCharacter runs, so m_pCurrentCharacter already names the new
    // character during its activation.
    m_pCurrentCharacter = character;
    character->m_inactive = 0;
    character->ActivateCharacter();
    // Maze characters have their own camera.
    if (IsOfClass(character, FENTITYCLASSID_MAZEGULPO) || IsOfClass(character, FENTITYCLASSID_MAZEGHOST))
        return;
    PointHintCameraAt(character);
}

void CCharacterManager::PointHintCameraAt(CPropCharacter* character)
{
    FP_CHintCamera* hint = CGameMode_World::s_pHintCam;
    auto* playable = dynamic_cast<CPropPlayableCharacter*>(character);
    FP_CCameraLookAtInfo* lookAt = playable ? playable->m_pLookAtInfo : nullptr;
    // Without a hint camera, or for a character that is not playable or has no look-at data, the
    // camera and the current room stay as they were.
    if (!hint || !lookAt)
        return;
    if (IsOfClass(character, FENTITYCLASSID_GHOST)) {
        // A ghost keeps the camera where it is when its view from there is clear.
        float reference[4], position[4];
        hint->GetCameraReference(reference, lookAt, GHOST_CAMERA_DISTANCE);
        // Works out where the camera would stand for the ghost, then tests the line from its
        // present position to that point. Only a blocked line leads to a reset.
        const float yaw = hint->GetGoodResetAngle(hint->m_yaw, reference);
        hint->FindCameraPosition(reference, position, yaw, hint->m_pitch);
        hint->SetLookAtInfo(lookAt, 1.0f);
        if (!hint->m_pCollisionSystem->LineOfSight(hint->fTransform->fPosition, position, GHOST_CAMERA_LOS_MASK,
                                                   nullptr, nullptr))
            hint->ResetCamera();
    } else {
        hint->SetLookAtInfo(lookAt, 0.0f);
        hint->ResetCamera();
    }
    if (CMode_Game* game = CMode_Game::Get(); game && game->m_pCameraManager && character->fTransform) {
        float offset[4];
        // Taken after the camera has been given its new target, so the offset between camera and
        // character reflects any reset made above.
        bmVectorSub(offset, hint->fTransform->fPosition, character->fTransform->fPosition);
        game->m_pCameraManager->SetCurrentRoomAndSectorFromNode(character, offset);
    }
}

void CCharacterManager::SetCurrentCharacter()
{
    // Goes through the full switch, even when the main character is already the current one.
    if (m_pMainCharacter)
        SetCurrentCharacter(m_pMainCharacter);
}
