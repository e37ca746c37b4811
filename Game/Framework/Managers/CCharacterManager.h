// The character manager: the characters of one level world, its main
// character (the hero, or the robot rival in its own levels; each sets
// itself) and the current character, the one the player controls and the
// camera follows. It also knows the level's orange and pink ghosts and robot
// rival (set by their first fix-up pass) and its playable henchman (set by
// its last), each null when the level has none. A race level's racers fill
// its four racer slots as they load.
//
// Every level world owns one; the most recently constructed is
// CCharacterManager::m_pCharacterManager, which most callers go through.
// Switching the current character deactivates the old one (its inactive
// flag set) and activates the new one (flag cleared); a playable ghost
// already shown is re-activated in place instead (it vanishes, and comes
// out afresh once it has: a ghost that was itself current is then no one's
// current character meanwhile).
#pragma once
#include "Framework/Managers/CManagerBase.h"
#include "Framework/Util/CLinkedList.h"

class CPropCharacter;
class CPropDorran;
class CPropHenchMan;
class CPropMekko;
class CPropMoxa;
class CPropRaceGulpo;

class CCharacterManager : public CManagerBase {
public:
    // Registers as manager type 9 and becomes m_pCharacterManager.
    CCharacterManager();
    // Deletes the list's entries (not the characters).
    ~CCharacterManager() override;

    // Appends an entry for the character; returns the character.
    CPropCharacter* AddToList(CPropCharacter* character);
    // Drops the character's entry, forgetting it as current or main character and in its slot; nothing when
    // not listed.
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
    CPropDorran* m_pDorran = nullptr;
    CPropMoxa* m_pMoxa = nullptr;
    CPropMekko* m_pMekko = nullptr;
    CPropHenchMan* m_pPlayableHenchman = nullptr;
    CPropRaceGulpo* m_pRaceGulpos[4] = {};

    static CCharacterManager* m_pCharacterManager;

private:
    // The character leaves whichever of the slots held it.
    void ForgetSlots(const CPropCharacter* character);
    // The level's hint camera follows the new current character: a ghost's
    // keeps its place when the view from it is clear, any other's resets.
    void PointHintCameraAt(CPropCharacter* character);
};
