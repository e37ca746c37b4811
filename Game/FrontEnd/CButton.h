// A button: a texture overlay of entity class FrontEnd_Button with four looks
// (normal, highlighted, pressed, disabled), each a colour of its own. A press
// shows the pressed look for half a second, then the highlighted one; while
// it shows, the selection set moves nowhere. A button that is not active
// (its panel is not) keeps the look it had, and shows the normal look while
// active. The icons derive from it and keep its three textures.
#pragma once
#include <cstdint>

#include "frRuntime/CFWorldNodeTextureOverlay.h"

class CFResourceClient;

enum EButtonWidgetModes : int32_t {
    BUTTON_NORMAL = 0,
    BUTTON_HIGHLIGHTED = 1,
    BUTTON_PRESSED = 2,
    BUTTON_DISABLED = 3,
};

constexpr float BUTTON_PRESS_SECONDS = 0.5f;

class CButton : public CFWorldNodeTextureOverlay {
public:
    // The widget number in every pass; the colours, textures and focus nodes after pass 0;
    // out of the passes until its panel shows it.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The node's update, then the press timer.
    void Update() override;

    // Takes the three textures again.
    void Init();
    // Changes the look; a press starts the half-second timer.
    void SetState(EButtonWidgetModes state);
    void SetVisible(bool visible);
    // Active: the look is kept aside and the normal look shown; inactive: the kept look comes back.
    void SetActive(bool active);
    bool IsActive() const { return m_active; }
    EButtonWidgetModes GetState() const { return m_state; }
    int GetID() const { return m_buttonId; }
    CFWorldNode* GetFocusUpNode() const { return m_pFocusUp; }
    CFWorldNode* GetFocusDownNode() const { return m_pFocusDown; }
    // The order key in the selection set.
    uint8_t GetOrderKey() const;

    int GetSaveSize() const { return 8; }
    // The look and the visible flag; 8.
    int SaveSettings(unsigned char* block) const;
    // Reads them and shows or hides the button (the saved look's colour is not applied); 8.
    int LoadSettings(const unsigned char* block);

    EButtonWidgetModes m_state = BUTTON_NORMAL;
    EButtonWidgetModes m_savedState = BUTTON_NORMAL;
    int32_t m_buttonId = 0;
    int32_t m_pressTimerRunning = 0;
    float m_pressTimer = 0.0f;
    int32_t m_visible = 1;
    int32_t m_active = 0;
    uint8_t m_highlightColour[4] = {};
    uint8_t m_pressedColour[4] = {};
    uint8_t m_disabledColour[4] = {};
    uint8_t m_normalColour[4] = {};
    CFResourceClient* m_textures[4] = {};   // highlighted, pressed, disabled, the overlay's own
    CFWorldNode* m_pFocusUp = nullptr;
    CFWorldNode* m_pFocusDown = nullptr;

protected:
    // The three looks' colours, the overlay's own as the normal one, and the
    // enabled flag (disabled: state 3 and not enabled); the press timer
    // stopped; out of the passes.
    void TakeLooks(const uint8_t highlight[4], const uint8_t pressed[4], const uint8_t disabled[4], bool enabled);

private:
    // Recolours the overlay at once.
    void Colour(const uint8_t colour[4]);
};
