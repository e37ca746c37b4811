// The front-end manager: owns the game's screens for the whole run.
//
// The root game mode makes the manager without a world, loads a front-end
// world ("FrontEndWorld" at boot, "InGameMenus" in play, "MuseumMenus" in the
// museum) and, once it has loaded, hands it over (SetAssociatedWorld) and has
// the manager make its screens (LoadPanels). The fix-up scan finds each
// screen's marker node (a CFrontEndComponent of entity class
// FrontEnd_Component, whose first value is the screen number) and the object
// bank of ready-made collectible meshes. Each screen is pushed on the mode
// stack and stopped at once: it waits at the bottom, not polled.
//
// Life of a screen: StartPanel moves it to the top with the front-end world
// above it, polls it and calls its Start; ClosePanel calls its Stop and puts
// the level world, the front-end world and the HUD back on top, and the next
// Update stops it (to the bottom, not polled). A screen started as another's
// child locks its parent until it stops, then hands back through the
// parent's PostChildUpdate. Every move on the stack is queued only while the
// stack's action queue holds fewer than 40 actions.
//
// Settings: each screen has one block on the heap, sized by its GetSaveSize,
// that holds its widgets' settings between a Stop and the next Start, so that
// a screen reopens as the player left it.
#pragma once
#include <cstdint>

class CFStringTableResource;
class CFWorldNode;
class CFWorldNodeOverlay;
class CFWorldNodeTextureOverlay;
class CFrontEnd_Component;
class CGameMode_FrontEndWorld;

// The screen numbers.
enum EPSEFrontEnd_ComponentEnumerations : int {
    FRONTEND_TEST = 0,
    FRONTEND_SPLASH = 1,
    FRONTEND_MAINMENU = 2,
    FRONTEND_MUSEUM = 3,
    FRONTEND_STATUS = 5,   // the pause screen
    FRONTEND_QUICKMENU = 6,
    FRONTEND_SHOP = 7,
    FRONTEND_CONFIRM = 8,
    FRONTEND_HUD = 9,
    FRONTEND_LOADSAVE = 10,
    FRONTEND_GAMEOPTIONS = 11,
    FRONTEND_TRADESHOW = 12,
    FRONTEND_COLLECTORCARDS = 13,
    FRONTEND_LEVELSELECT = 14,
    FRONTEND_TIMELINE = 16,
    FRONTEND_COMPONENTS = 17,   // the number of records
    FRONTEND_NONE = 17,
};

// The collectible types the object bank files its meshes under.
constexpr int FRONTEND_OBJECTBANK_SLOTS = 32;
// The lower-case name CRC of the object bank, "objectbank".
constexpr uint32_t FRONTEND_OBJECTBANK_CRC = 0x13fc5dcf;

struct SComponentRecord {
    uint8_t active;          // started and not stopped since
    uint8_t closing;         // ClosePanel was called: the next Update stops it
    uint8_t shutdown;        // the front end is torn down: no moves on the stack, no hand-back
    uint8_t settingsEmpty;   // the settings block holds nothing saved
    uint8_t* settings;       // the screen's settings block, or null
    CFWorldNode* rootNode;   // the screen's marker in the front-end world, or null
    CFrontEnd_Component* component;
    int32_t parent;          // the screen that started this one as its child, FRONTEND_NONE for none
};

class CFrontEnd_Manager {
public:
    // Every record empty, without a parent; the world kept; no arrows.
    explicit CFrontEnd_Manager(CGameMode_FrontEndWorld* world = nullptr);
    // Unloads the screens.
    virtual ~CFrontEnd_Manager();

    // Keeps the world and finds its two end-arrow templates (none without a world).
    void SetAssociatedWorld(CGameMode_FrontEndWorld* world);
    // The associated world, or null.
    CGameMode_FrontEndWorld* GetResourceWorld() const { return m_pFrontEndWorld; }
    // Empties every record and the object bank (freeing nothing), then runs the fix-up scan.
    void LoadPanels(bool boot);
    // The scan of the associated world for screen markers and the object bank (see the .cpp).
    void Fixup(bool boot);
    // Makes the screen of the number from its marker, pushes it and stops it.
    void AddComponent(EPSEFrontEnd_ComponentEnumerations n);
    // Files the bank's children under their collectible types, taking them out of the bank's ring.
    void SetUpObjectBank(CFWorldNode* firstChild);
    // The bank's mesh of the collectible type, or null.
    CFWorldNodeOverlay* GetMeshFromObjectBank(int type) const;

    // Moves the screen to the top, polls it and starts it.
    void StartPanel(int n);
    // Starts the screen as the child of `parent`, which stays locked until the child stops.
    void StartPanelAsChild(int n, int parent);
    // Stops the screen's work now and puts the worlds back on top; the next Update stops it.
    void ClosePanel(int n);
    // Stops every screen closed since the last Update.
    void Update();
    // Stops the screen: not polled, at the bottom of the stack unless `keepStack`, its parent handed back to.
    void StopPanel(int n, bool keepStack);
    // Hands the parent back and stops the screen's flags, with no move on the stack.
    void ResetPanel(int n);
    // Stops, cleans up and takes every screen off the stack, and frees the settings blocks.
    void UnloadPanels();

    // Whether the screen is running (false above 16).
    bool IsActive(int n) const;
    // The screen of the number, or null.
    CFrontEnd_Component* GetComponent(int n) const;
    // The screen's parent number; FRONTEND_NONE when the record has no screen.
    int GetComponentParent(int n) const;
    // Moves the screen to the top of the stack (queue and shutdown allowing).
    void SetToTop(int n);
    // The screen has gone: it is no longer active.
    void RemoveComponent(int n);
    // A screen is being destroyed: no record keeps it.
    void ForgetComponent(const CFrontEnd_Component* screen);

    // The screen's settings block, made once at its size, empty.
    void AllocSettingsMemory(int n);
    // Writes the screen's widget settings into its block.
    void SaveSettings(int n);
    // Restores the screen's widget settings from its block; 0 when nothing was saved, else 1.
    int LoadSettings(int n);
    // Frees every settings block.
    void ResetSettings();
    // Unlocks every screen.
    void ResetAllPanels();
    // Freezes the stack order of every screen for the teardown.
    void SetShutdownOnAllPanels();
    // Hands the level's string table to the pause screen, when it exists.
    void SetStringTable(CFStringTableResource* table);

    CFWorldNodeOverlay* m_objectBankMeshes[FRONTEND_OBJECTBANK_SLOTS];
    CFWorldNode* m_pObjectBank = nullptr;
    SComponentRecord m_records[FRONTEND_COMPONENTS];
    CGameMode_FrontEndWorld* m_pFrontEndWorld = nullptr;
    CFWorldNodeTextureOverlay* m_pMultiEndLeft = nullptr;
    CFWorldNodeTextureOverlay* m_pMultiEndRight = nullptr;

    // A test's own screen class for a number, asked before the game's (null: the game's).
    static CFrontEnd_Component* (*ms_pMakeTestScreen)(int n, CFWorldNode* rootNode);

private:
    // The record of a screen that exists, or null.
    SComponentRecord* Existing(int n);
    // Whether a move may be queued: the queue holds fewer than 40 actions.
    static bool CanMove();
};
