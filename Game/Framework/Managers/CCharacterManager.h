// The character manager: the characters of one level world, its main
// character (the hero, who sets himself) and the current character, the one
// the player controls and the camera follows.
//
// Every level world owns one; the most recently constructed is
// CCharacterManager::m_pCharacterManager, which most callers go through.
// Switching the current character deactivates the old one (its inactive
// flag set) and activates the new one (flag cleared); a playable ghost
// already shown is re-activated in place instead.
#pragma once
#include "Framework/Managers/CManagerBase.h"
#include "Framework/Util/CLinkedList.h"

class CPropCharacter;

class CCharacterManager : public CManagerBase {
public:
    // Registers as manager type 9 and becomes m_pCharacterManager.
    CCharacterManager();
    // Deletes the list's entries (not the characters).
    ~CCharacterManager() override;

    // Appends an entry for the character; returns the character.
    CPropCharacter* AddToList(CPropCharacter* character);
    // Drops the character's entry, forgetting it as current or main character; nothing when not listed.
    void RemoveFromList(CPropCharacter* character);
    // Keeps the current character's hint-camera flag up to date; once a frame.
    void Update();
    // Makes the character current; nothing for null.
    void SetCurrentCharacter(CPropCharacter* character);
    // Makes the main character current; nothing without one.
    void SetCurrentCharacter();

    // The current character of the latest manager, or null.
    static CPropCharacter* CurrentCharacter()
    {
        return m_pCharacterManager ? m_pCharacterManager->m_pCurrentCharacter : nullptr;
    }

    CCharacterList m_list;
    CPropCharacter* m_pMainCharacter = nullptr;
    CPropCharacter* m_pCurrentCharacter = nullptr;

    static CCharacterManager* m_pCharacterManager;

private:
    // The level's hint camera follows the new current character: a ghost's
    // keeps its place when the view from it is clear, any other's resets.
    void PointHintCameraAt(CPropCharacter* character);
};
