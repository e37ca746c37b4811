// The load/save screen (screen 10): it shows every card operation the game
// makes. It starts one operation on the root mode's card object, polls it
// each frame with the stick's up and down releases, and closes itself with
// the operation's result; the card object calls back into it to show the
// status line, the five prompts and the three file slots.
//
// Panels: 24 the card panel (the file menu and the texts), 42 the file
// descriptions, 37 the background with its title.
#pragma once
#include <cstdint>

#include "FrontEnd/CFrontEnd_Component.h"

class CFWorldNodeStringOverlay;
class CMemoryCard;
class CMenu;
class CMultiStringOverlay;
class CPanel;

// The screen's operations; 5 and 9 name backgrounds only.
enum ELoadSaveStates : int {
    LOADSAVE_NONE = 0,
    LOADSAVE_LOADGAME = 1,
    LOADSAVE_OPTIONS = 2,
    LOADSAVE_SAVEGAME = 3,
    LOADSAVE_SAVEOPTIONS = 4,
    LOADSAVE_ENDLEVEL = 5,
    LOADSAVE_BOOTCHECK = 6,
    LOADSAVE_DELETE = 8,
    LOADSAVE_HIGHSCORES = 9,
};

// The card's result as the screen keeps it.
enum : int32_t {
    LOADSAVE_RUNNING = 0,
    LOADSAVE_DONE = 1,
    LOADSAVE_FAILED = 2,
};

// The prompts, by the save menu's line numbers.
enum ELoadSavePrompt : int {
    LOADSAVE_PROMPT_OK = 1,
    LOADSAVE_PROMPT_CANCEL = 2,
    LOADSAVE_PROMPT_RETRY = 3,
    LOADSAVE_PROMPT_YES = 4,
    LOADSAVE_PROMPT_NO = 5,
};

constexpr int LOADSAVE_SLOTS = 3;

class CComponent_LoadSave : public CFrontEnd_Component {
public:
    explicit CComponent_LoadSave(CFWorldNode* rootNode = nullptr);
    // Takes the screen out of the manager's table while the root mode exists.
    ~CComponent_LoadSave() override;

    // Takes the card object, hides the three panels and initialises the card for this screen.
    void Pushed(void* parameter) override;
    // Polls the running operation and closes on its end (see the .cpp).
    void Update() override;
    void PostPop(void*) override {}
    void Render() override;
    // The seven steps: panels, widgets, stack place, cleared prompts, level name, cleared result.
    void Start() override;
    // Hides the three panels.
    void Stop() override;
    // The pad-layout screen (15) has stopped: the pad's buttons wait for their release.
    void PostChildUpdate(int child) override;

    // The start operations: each starts the card and records the operation.
    void LoadGame();
    void LoadOptions();
    void SaveGame();
    void SaveOptions();
    void BootCheck();
    void Delete();
    // The game files' data and the options block for the card.
    void SetData(void* data, unsigned int size);
    void SetOptionsData(void* data, unsigned int size);

    // The status line: a text (null ignored), or a string id (0 clears it).
    void SetStatusString(const char16_t* text);
    void SetStatusString(uint32_t id);
    void SetOkString(uint32_t id) { SetPromptString(LOADSAVE_PROMPT_OK, id); }
    void SetCancelString(uint32_t id) { SetPromptString(LOADSAVE_PROMPT_CANCEL, id); }
    void SetRetryString(uint32_t id) { SetPromptString(LOADSAVE_PROMPT_RETRY, id); }
    void SetYesString(uint32_t id) { SetPromptString(LOADSAVE_PROMPT_YES, id); }
    void SetNoString(uint32_t id) { SetPromptString(LOADSAVE_PROMPT_NO, id); }
    // A prompt's string by its save-menu line (1 OK to 5 no).
    void SetPromptString(int prompt, uint32_t id);
    void SetStatusStringVisible(bool visible);
    void SetOkStringVisible(bool visible) { SetPromptVisible(LOADSAVE_PROMPT_OK, visible); }
    void SetCancelStringVisible(bool visible) { SetPromptVisible(LOADSAVE_PROMPT_CANCEL, visible); }
    void SetRetryStringVisible(bool visible) { SetPromptVisible(LOADSAVE_PROMPT_RETRY, visible); }
    void SetYesStringVisible(bool visible) { SetPromptVisible(LOADSAVE_PROMPT_YES, visible); }
    void SetNoStringVisible(bool visible) { SetPromptVisible(LOADSAVE_PROMPT_NO, visible); }
    void SetPromptVisible(int prompt, bool visible);
    // A file slot (0 to 2): its menu item's name and its description; an
    // empty slot cannot be chosen while loading a game.
    void SetSaveString(uint8_t slot, const char16_t* name, const char16_t* details, uint8_t used);
    // Shows or hides the file menu's texts and the descriptions' panel.
    void DisplayFiles(bool show);
    // Moves the file menu to the slot (0 to 2).
    void SetCurrentFile(uint8_t slot);
    // Shows the background with the title of the state.
    void ForceBackground(ELoadSaveStates state);

    CMemoryCard* m_pMemoryCard = nullptr;
    CPanel* m_pCardPanel = nullptr;
    CMenu* m_pFileMenu = nullptr;
    CMultiStringOverlay* m_pStatusText = nullptr;
    CMultiStringOverlay* m_pPrompts[6] = {};   // by the prompt's line; 0 unused
    CPanel* m_pDescriptionPanel = nullptr;
    CFWorldNodeStringOverlay* m_pDescriptions[LOADSAVE_SLOTS] = {};
    CPanel* m_pBackgroundPanel = nullptr;
    CFWorldNodeStringOverlay* m_pTitle = nullptr;
    int32_t m_operation = LOADSAVE_NONE;
    int32_t m_result = LOADSAVE_RUNNING;

private:
    // Starts the card operation and records it.
    void Begin(ELoadSaveStates operation, void (CMemoryCard::*start)(int), int flags);
    // Closes the screen: the pad's confirm and cancel wait for their release.
    void Close(bool sound);
    // Binds the panels and widgets of the front-end world.
    void BindWidgets();
    // The level name the card gives its files (see Start's step 6); null for none.
    const char* LevelNameForSave();

    char m_saveName[29] = {};   // a short name cut to 28 characters
};
