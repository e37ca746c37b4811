// Placeholder until the front end is built: its manager with the screens the
// game framework reaches (none made: the front-end world places no screen
// markers yet, so no screen is ever active; a caller may put its own in),
// the screens' calls the framework makes, and the credits roll.
#pragma once
#include <cstdint>

class CFStringTableResource;
class CGameMode_FrontEndWorld;
class COverlayManager;
struct _TBStringTableString;

enum EPSEFrontEnd_ComponentEnumerations : int {
    FRONTEND_SPLASH = 1,
    FRONTEND_MAINMENU = 2,
    FRONTEND_MUSEUM = 3,
    FRONTEND_STATUS = 5,
    FRONTEND_SHOP = 7,
    FRONTEND_CONFIRM = 8,
    FRONTEND_HUD = 9,
    FRONTEND_LOADSAVE = 10,
    FRONTEND_GAMEOPTIONS = 11,
    FRONTEND_COLLECTORCARDS = 13,
    FRONTEND_COMPONENTS = 17,
};

// The load/save screen's backgrounds.
enum ELoadSaveStates : int {
    LOADSAVE_OPTIONS = 2,
    LOADSAVE_BOOTCHECK = 6,
};

// A screen. The real one is a world mode; these keep its poll and opaque
// flags as values only.
class CFrontEnd_Component {
public:
    virtual ~CFrontEnd_Component() = default;
    void LockComponent(bool lock) { m_locked = lock; }
    void EnablePanel(int, bool) {}
    void SetPollFlags(unsigned int value, unsigned int mask) { m_pollFlags = (m_pollFlags & ~mask) | (value & mask); }
    void SetOpaqueFlags(unsigned int value, unsigned int mask)
    {
        m_opaqueFlags = (m_opaqueFlags & ~mask) | (value & mask);
    }

    int32_t m_state = 0;   // the splash screen shows its opening pages in 2 and 3; the main menu waits in 10
    bool m_locked = false;
    bool m_active = false;
    uint32_t m_pollFlags = 0;
    uint32_t m_opaqueFlags = 0;
};

class CComponent_MainMenu : public CFrontEnd_Component {
public:
    void UnlockLevelSelect() { m_levelSelectUnlocked = true; }
    // The front-end level has loaded: the menu may go on.
    void SetLevelLoaded() {}

    bool m_levelSelectUnlocked = false;
};

class CComponent_Confirm : public CFrontEnd_Component {
public:
    void StartGenericScreen(_TBStringTableString* entry, bool)
    {
        m_pGenericEntry = entry;
        m_active = true;
    }
    void StopGenericScreen()
    {
        m_pGenericEntry = nullptr;
        m_active = false;
    }
    // The end-of-level screen: next level, save or quit.
    void StartEndLevelScreen() {}

    _TBStringTableString* m_pGenericEntry = nullptr;
};

class CComponent_LoadSave : public CFrontEnd_Component {
public:
    void SetOptionsData(void*, unsigned int) {}
    void ForceBackground(ELoadSaveStates) {}
    void BootCheck() {}
    void LoadOptions() {}
};

class CComponent_GameOptions : public CFrontEnd_Component {
public:
    void Fixup() {}
    void UpdateGameOptions() {}
};

class CComponent_CollectorsCards : public CFrontEnd_Component {
public:
    void CreateCardTextures() {}
};

class CFrontEnd_Manager {
public:
    CFrontEnd_Component* GetComponent(int n) const { return n >= 0 && n < FRONTEND_COMPONENTS ? m_components[n] : nullptr; }
    int IsActive(int n) const { return GetComponent(n) && GetComponent(n)->m_active; }
    void StartPanel(int n)
    {
        if (CFrontEnd_Component* component = GetComponent(n))
            component->m_active = true;
    }
    void SetToTop(int) {}
    void SetAssociatedWorld(CGameMode_FrontEndWorld* world) { m_pFrontEndWorld = world; }
    CGameMode_FrontEndWorld* GetResourceWorld() const { return m_pFrontEndWorld; }
    // Makes the screens of the associated world's markers (none yet), then
    // lets the world show through and be updated over what is below it.
    void LoadPanels(bool);
    void UnloadPanels() { m_panelsLoaded = false; }
    void SetShutdownOnAllPanels() {}
    void Update() {}
    // The level's string table.
    void SetStringTable(CFStringTableResource*) {}

    CFrontEnd_Component* m_components[FRONTEND_COMPONENTS] = {};
    CGameMode_FrontEndWorld* m_pFrontEndWorld = nullptr;
    bool m_panelsLoaded = false;
};

// The credits roll: ready at once, and over as soon as it starts.
class CGameCredits {
public:
    // Makes the roll: it is ready to start.
    void Init(COverlayManager*) { m_state = CREDITS_READY; }
    // A running roll ends: the game quits to the menu.
    void Update();
    void Start() { m_state = CREDITS_RUNNING; }
    // Stops the roll: the credits flag clears and the loading screen starts.
    void Stop(int fadeDown);

    enum : int32_t { CREDITS_IDLE = 0, CREDITS_READY = 2, CREDITS_RUNNING = 3 };
    int32_t m_state = CREDITS_IDLE;
};
