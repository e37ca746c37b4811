// Placeholder until the front end is built: its manager with the screens the
// game framework reaches (none made yet; a caller may put its own in), and
// the credits roll.
#pragma once
#include <cstdint>

class CFStringTableResource;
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
    FRONTEND_COLLECTORCARDS = 13,
    FRONTEND_COMPONENTS = 17,
};

class CFrontEnd_Component {
public:
    virtual ~CFrontEnd_Component() = default;
    void LockComponent(bool lock) { m_locked = lock; }

    int32_t m_state = 0;   // the splash screen shows its opening pages in 2 and 3; the main menu waits in 10
    bool m_locked = false;
    bool m_active = false;
};

class CComponent_MainMenu : public CFrontEnd_Component {
public:
    void UnlockLevelSelect() { m_levelSelectUnlocked = true; }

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

    _TBStringTableString* m_pGenericEntry = nullptr;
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
    void Update() {}
    // The level's string table.
    void SetStringTable(CFStringTableResource*) {}

    CFrontEnd_Component* m_components[FRONTEND_COMPONENTS] = {};
};

class CGameCredits {
public:
    void Init(COverlayManager*) {}
    void Update() {}
    void Stop(int) { m_state = 0; }

    int32_t m_state = 0;   // 0 idle; running otherwise
};
