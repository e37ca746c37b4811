// The power-pill quick menu: a small ring over play from which the player
// picks the kind of power pill the hero uses. It fades in for a quarter of
// a second, turns with the stick, and on a choice sets the HUD's pill item
// and has the hero eat the chosen pill; "Triangle" closes it unchanged.
#pragma once
#include <cstdint>

#include "FrontEnd/CFrontEnd_Component.h"

class CButton;
class CFWorldNode;
class CFWorldNodeStringOverlay;
class CItemRing;

enum EQuickMenuState : int32_t {
    QUICKMENU_IDLE = 0,
    QUICKMENU_FADINGIN = 1,
    QUICKMENU_CLOSING = 6,
    QUICKMENU_CONSTRUCTED = 8,
};

enum : int {
    QUICKMENUPANEL = 9,
    QUICKMENUWIDGET_RING = 52,
    QUICKMENUWIDGET_DESCRIPTION = 93,
    QUICKMENUWIDGET_LEFT = 199,
    QUICKMENUWIDGET_RIGHT = 200,
};

// A kind that matches no pill: nothing chosen or applied yet.
constexpr int32_t QUICKMENU_NO_KIND = 6;
constexpr float QUICKMENU_FADE_SECONDS = 0.25f;
constexpr float QUICKMENU_START_ALPHA = 0.1f;

class CComponent_QuickMenu : public CFrontEnd_Component {
public:
    explicit CComponent_QuickMenu(CFWorldNode* rootNode = nullptr);
    // Leaves the manager's table.
    ~CComponent_QuickMenu() override;

    // Screen 6; binds panel 9's widgets and hides it.
    void Pushed(void* parameter) override;
    // The panel check, the choice, the turns and the fade (see the .cpp).
    void Update() override;
    void PostPop(void*) override {}
    // The depth cleared, then the mode: the ring draws over the scene.
    void Render() override;
    // Panel 9 shown, fading in.
    void Start() override;
    // Hides panel 9.
    void Stop() override;
    void PostChildUpdate(int) override {}

    // The selected mesh's pill kind chosen and the HUD's item set; with `apply` the hero eats it.
    void SetNewPowerPill(bool apply);
    // The selected mesh's description; nothing when none is selected.
    void UpdateDescription();

    CItemRing* m_pRing = nullptr;
    CFWorldNodeStringOverlay* m_pDescription = nullptr;
    CButton* m_pButtons[2] = {};   // left, right
    CFWorldNode* m_pPillDescription = nullptr;
    int32_t m_state = QUICKMENU_CONSTRUCTED;
    float m_fadeTimer = 0.0f;
    int32_t m_chosenKind = QUICKMENU_NO_KIND;
    int32_t m_appliedKind = QUICKMENU_NO_KIND;
};
