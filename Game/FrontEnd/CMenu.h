// A menu: a texture overlay of entity class FrontEnd_Menu holding a vertical
// list of option widgets, its children. Each item sits at its menu slot (0 to
// 19); the current item is highlighted and pulses, and its end arrows show
// while the menu shows its focus look. Moving past either end wraps when the
// menu asks for it; items that are not active are stepped over.
#pragma once
#include <cstdint>

#include "frRuntime/CFWorldNodeTextureOverlay.h"

class CMultiStringOverlay;

constexpr int MENU_MAX_ITEMS = 20;
constexpr uint8_t MENU_PULSE_ALPHA = 64;
constexpr float MENU_PULSE_SECONDS = 1.0f;

class CMenu : public CFWorldNodeTextureOverlay {
public:
    // After pass 0: the fields from the entity class; enabled, hidden and out of the passes.
    void PostLoadFixup(CFMode_World* world, int pass) override;

    // Builds the item table from the children (see the .cpp).
    void Init();
    // Empties the item table.
    void Shutdown();
    void SetVisible(bool visible);
    // Shows or takes off the current item's highlight, pulse and end arrows.
    void SetVisiblyActive(bool on);
    // Moves to the next active item; 1 when it moved (always with wrap), else 0.
    int Increment();
    int Decrement();
    // Changes the current item's option, recolouring it; the item's result.
    int IncrementState();
    int DecrementState();
    // Makes the item current (nothing for an index past the entries or an empty entry).
    void SetCurrentIndex(unsigned char index);
    int GetCurrentIndex() const { return m_currentIndex; }
    // One past the highest item slot taken.
    int GetNumberOfEntries() const { return m_itemCount; }
    CMultiStringOverlay* GetCurrentOverlay() const { return m_pCurrentItem; }
    // The item at the index, or null.
    CMultiStringOverlay* GetOverlayAtIndex(int index) const;
    // The current item's number of options and current option (0 without a current item).
    int GetItemStates() const;
    int GetItemCurrentState() const;
    // The item of the widget number, or null.
    CMultiStringOverlay* GetWidget(unsigned int widgetId) const;
    int GetID() const { return m_menuId; }
    void HoldFocus(bool hold) { m_holdFocus = hold; }
    bool DoesHoldFocus() const { return m_holdFocus; }
    void GetNormalColour(uint8_t out[4]) const;
    void GetHighlightColour(uint8_t out[4]) const;
    // The focus-up and focus-down nodes, found in the front-end world by their names each time.
    CFWorldNode* GetFocusUpNode() const;
    CFWorldNode* GetFocusDownNode() const;
    // The order key in the selection set.
    uint8_t GetOrderKey() const;
    // Recolours the item's current option as active, or inactive.
    void SetItemActivated(CMultiStringOverlay* item);
    void SetItemDeactivated(CMultiStringOverlay* item);

    // 5 plus the items' sizes.
    int GetSaveSize() const;
    // Index and visible flag, then the items' settings; the bytes written.
    int SaveSettings(unsigned char* block) const;
    // Reads them back, then makes the index current and shows the menu without its focus look.
    int LoadSettings(const unsigned char* block);

    CMultiStringOverlay* m_items[MENU_MAX_ITEMS] = {};
    CMultiStringOverlay* m_pCurrentItem = nullptr;
    uint8_t m_highlightColour[4] = {};
    uint8_t m_normalColour[4] = {};
    uint8_t m_inactiveColour[4] = {};
    uint8_t m_highlightBlend = 1;
    uint8_t m_wrap = 0;
    uint8_t m_itemCount = 0;
    uint8_t m_currentIndex = 0;
    int32_t m_menuId = 0;
    uint8_t m_holdFocus = 0;
    float m_offsetX = 0.0f, m_offsetY = 0.0f, m_lineSpacing = 0.0f;
    int32_t m_visible = 1;
    int32_t m_visiblyActive = 0;

private:
    // Places the item and gives it its first colour (steps 2 to 4 of Init).
    void TakeItem(CMultiStringOverlay* item, bool automaticLayout);
    // Starts the pulse of the item's current option from the highlight colour.
    void Pulse(CMultiStringOverlay* item) const;
    // Whether the item at the index can take the focus.
    bool Selectable(int index) const;
    // The next selectable index from the current one, or -1 (see Increment).
    int Step(int direction) const;
    // Moves the current index one step (see Increment).
    int Move(int direction);
    // The current item's option changed, recoloured and pulsing (see IncrementState).
    int ChangeState(bool up);
};
