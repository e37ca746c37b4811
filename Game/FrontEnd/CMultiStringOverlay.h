// The option widget: a line of text that cycles through up to four option
// strings of the string table (on and off, a difficulty, yes and no), with an
// end arrow on either side that shows where the option can still move.
//
// Display type 0 shows one option at a time in the widget's own text; type 1
// shows all options side by side, each after the first in a copy of the
// widget, and marks the current one by colour. Option 0 is the widget's own
// string; options 1 to 3 are the entity class's keys that the string table
// holds. The widget draws as the engine's string overlay does, with an
// optional gradient from a top colour to a bottom colour on every glyph.
#pragma once
#include <cstdint>

#include "frRuntime/CFWorldNodeStringOverlay.h"

struct _TBStringTableString;

constexpr int MULTISTRING_MAX_STATES = 4;

enum EMultiStringDisplayType : int32_t {
    MULTISTRING_ONEATATIME = 0,
    MULTISTRING_SIDEBYSIDE = 1,
};

class CMultiStringOverlay : public CFWorldNodeStringOverlay {
public:
    // In every pass: the fields from the entity class; hidden, out of the passes, tested on screen.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // With the gradient on, the top colour on the glyph's top corners and the bottom colour below.
    void fCornerColours(const _TFGlyph& glyph, const _TFGlyphPosColour& position, uint32_t colours[4]) const override;

    // Options, their widths, the copies of display type 1 and the end arrows (see the .cpp).
    void Init();
    int GetNumberOfStates() const { return m_stateCount; }
    int8_t GetCurrentState() const { return m_currentState; }
    int GetID() const { return m_widgetId; }
    int GetDisplayType() const { return m_displayType; }
    // Selects the option (at most the last), uncolouring the old one with the old colour and blend.
    void SetCurrentState(int state, uint8_t newRed, uint8_t newGreen, uint8_t newBlue, uint8_t newAlpha, int newBlend,
                         uint8_t oldRed, uint8_t oldGreen, uint8_t oldBlue, uint8_t oldAlpha, int oldBlend);
    // Colours the overlay that shows the current option at once, with the blend mode.
    void SetCurrentColour(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha, int blend, uint8_t unused);
    // In display type 1, colours the widget and every copy at once.
    void SetAllColours(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
    // Steps to the next option; 1 when it changed.
    int Increment();
    int Decrement();
    void SetActive(bool active) { m_active = active ? 1 : 0; }
    bool IsActive() const { return m_active == 1; }
    void SetVisible(bool visible);
    // Places the arrows beside the text about (x, y).
    void SetEndPositions(float x, float y);
    // Switches the arrows on (where the option can move) or off.
    void SetEndActive(bool on);
    // The overlay that shows the current option.
    CFWorldNodeStringOverlay* GetCurrentString();
    // Deletes the arrows and the copies.
    void Shutdown();
    // The order of the item in the menu that holds it.
    int GetMenuSlot() const;

    int GetSaveSize() const { return 1; }
    // The current option; 1.
    int SaveSettings(unsigned char* block) const;
    // The current option back (shown in display type 0); 1.
    int LoadSettings(const unsigned char* block);

    int32_t m_widgetId = 0;
    uint8_t m_wrap = 0;
    _TBStringTableString* m_options[MULTISTRING_MAX_STATES] = {};
    float m_optionWidths[MULTISTRING_MAX_STATES] = {};
    CFWorldNodeStringOverlay* m_copies[MULTISTRING_MAX_STATES - 1] = {};
    int8_t m_currentState = 0;
    uint8_t m_stateCount = 1;
    int32_t m_visible = 1;
    float m_unusedValue = 0.0f;
    uint8_t m_active = 1;
    float m_totalWidth = 0.0f;
    float m_greatestHeight = 0.0f;
    int32_t m_endsActive = 0;
    int32_t m_displayType = MULTISTRING_ONEATATIME;
    float m_optionSpacing = 0.0f;
    CFWorldNodeOverlay* m_pLeftEnd = nullptr;
    CFWorldNodeOverlay* m_pRightEnd = nullptr;
    int32_t m_gradient = 0;
    uint8_t m_topColour[4] = {};
    uint8_t m_bottomColour[4] = {};

private:
    // Steps one option on (1) or back (-1); 1 when the state changed.
    int Step(int direction);
    // Shows the option's text in the widget itself.
    void ShowOption(int state);
    // Shows and enables an arrow (when it exists and the ends take part), or hides and disables it.
    void ShowEnd(CFWorldNodeOverlay* arrow, bool on) const;
    // The option widths and the copies of display type 1 (steps 3 to 5 of Init).
    void MeasureAndLayOut();
    // Takes the end arrows from the templates (step 6 of Init).
    void MakeEnds();
};
