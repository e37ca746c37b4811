// A check box: a texture overlay of entity class FrontEnd_Checkbox with a text
// label beside it, copied from the front-end world's template
// "StockOverlay 1". Its looks: unchecked (grey), highlighted (yellow),
// checked (green) and inactive (dim grey), each faded to over a second; an
// inactive box does not change when toggled.
#pragma once
#include <cstdint>

#include "frRuntime/CFWorldNodeTextureOverlay.h"

class CFResourceClient;
class CFWorldNodeStringOverlay;

enum ECheckboxState : int32_t {
    CHECKBOX_UNCHECKED = 0,
    CHECKBOX_HIGHLIGHTED = 1,
    CHECKBOX_CHECKED = 2,
    CHECKBOX_INACTIVE = 3,
};

class CCheckbox : public CFWorldNodeTextureOverlay {
public:
    // After pass 0: the textures, the checked state, the enabled flag; out of the passes.
    void PostLoadFixup(CFMode_World* world, int pass) override;

    // Makes the label from the template with the text of the class's key, beside the box.
    void Init();
    void SetChecked(bool on);
    void SetHighlighted(bool on);
    void SetActive(bool active);
    void SetVisible(bool visible);
    bool IsChecked() const { return m_checked; }
    int32_t GetState() const { return m_state; }
    // 0: no designer value is copied into the number.
    int GetID() const { return m_checkboxId; }
    // The order key in the selection set.
    uint8_t GetOrderKey() const;
    void Shutdown() {}

    int GetSaveSize() const { return 12; }
    // State, checked and visible flags; 12.
    int SaveSettings(unsigned char* block) const;
    // Reads them, then shows or hides the box and applies the checked flag; 12.
    int LoadSettings(const unsigned char* block);

    int32_t m_state = CHECKBOX_UNCHECKED;
    int32_t m_checkboxId = 0;
    int32_t m_checked = 0;
    int32_t m_visible = 1;
    CFWorldNodeStringOverlay* m_pLabel = nullptr;
    CFResourceClient* m_textures[4] = {};   // the class's third, second and first, and the overlay's own
};
