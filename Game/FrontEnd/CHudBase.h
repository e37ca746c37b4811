// The HUD's item controllers: the base and the simple ones (the score, the
// coins, the power pill, the text lines, the bars, the maze counters, the
// countdown, the trade-show timer). Each is made by the HUD with its item
// node, finds its children in Init and draws from the game's data; see
// CHudItem.h for the mechanics they share.
#pragma once
#include <cstdint>

#include "FrontEnd/CHudItem.h"

class CFStringTableResource;
class CFWorldNodeStringOverlay;
class CFrontEnd_TextureBox;
class CProgressBar;
struct TFColour;

// The power pills the pill item shows; 4 is none.
enum EPowerPills : int32_t {
    POWERPILL_CHROME = 0,
    POWERPILL_STOMP = 1,
    POWERPILL_RIBBON = 2,
    POWERPILL_ELECTRICITY = 3,
    POWERPILL_NONE = 4,
};

class CHudBase {
public:
    // Drives the item node (not owned).
    explicit CHudBase(CHudItem* item) : m_pItem(item) {}
    virtual ~CHudBase() = default;
    // Enables, then shows (or hides) the item node.
    virtual void SetVisible(bool on);
    // Refreshes from the game's data.
    virtual void UpdateHud() = 0;
    virtual void UpdateChildren() {}
    // Finds the children; the HUD calls it right after construction.
    virtual void Init() {}

    CHudItem* m_pItem;
};

// Item 0: the game score with a zoom pulse.
class CHud_Mundots : public CHudBase {
public:
    using CHudBase::CHudBase;
    void Init() override;
    void SetVisible(bool on) override;
    // The score text, and a new zoom from state 0.
    void UpdateHud() override;

    CFWorldNodeOverlay* m_pAmount = nullptr;
    CFWorldNodeOverlay* m_pZoom = nullptr;
    int32_t m_zoomState = 0;
    float m_zoomTimer = 0.0f;
};

// Item 3: the coins collected.
class CHud_VexloCoins : public CHudBase {
public:
    using CHudBase::CHudBase;
    void Init() override;
    void SetVisible(bool on) override;
    void UpdateHud() override;

    CFWorldNodeOverlay* m_pAmount = nullptr;
};

// Item 6: the current power pill.
class CHud_PowerPill : public CHudBase {
public:
    using CHudBase::CHudBase;
    void Init() override;
    void SetVisible(bool on) override;
    void UpdateHud() override {}
    // Shows the pill's icon in place of the current one; POWERPILL_NONE only hides the current icon.
    void SetNewPill(EPowerPills pill);
    // The amount text "%d" of n, hidden.
    void SetNumberOfPills(int n);
    // Hides the amount text.
    void SetInitState();

    CFWorldNodeOverlay* m_pAmount = nullptr;
    CFWorldNodeOverlay* m_pills[4] = {};
    int32_t m_currentPill = 0;
};

// Items 5, 7, 8, 12 and 13: a line of text, perhaps over a background box.
class CHud_Subtitle : public CHudBase {
public:
    using CHudBase::CHudBase;
    void Init() override;
    void SetVisible(bool on) override;
    // Keeps the text and box with the item while it moves.
    void UpdateHud() override;
    void UpdateChildren() override;
    // The table's entry `id`.
    void SetString(CFStringTableResource* table, unsigned int id);
    void SetString(const char16_t* text);
    void SetColour(TFColour colour);
    // Minutes, seconds and hundredths (see the .cpp for the forms).
    void SetTimeString(float seconds, int longForm, int hundredths);

    CFWorldNodeStringOverlay* m_pText = nullptr;
    CFrontEnd_TextureBox* m_pBackground = nullptr;
};

// Items 10, 11, 17, 18 and 21: a bar.
class CHud_Bar : public CHudBase {
public:
    using CHudBase::CHudBase;
    void Init() override;
    void SetVisible(bool on) override;
    void UpdateHud() override;
    void UpdateChildren() override;

    CProgressBar* m_pBar = nullptr;
    CFWorldNodeOverlay* m_pTopOverlay = nullptr;   // the item's topmost overlay ancestor
};

// Item 15: three maze lives.
class CHud_MazeLives : public CHudBase {
public:
    using CHudBase::CHudBase;
    void Init() override;
    void SetVisible(bool on) override;
    // The last of the three nodes for the maze's lives (0 to 3), stacked from y -20.
    void UpdateHud() override;

    CFWorldNodeOverlay* m_lives[3] = {};
};

// Item 16: the maze power-ups.
class CHud_MazePower : public CHudBase {
public:
    using CHudBase::CHudBase;
    void Init() override;
    void SetVisible(bool on) override;
    void UpdateHud() override {}

    CFWorldNodeOverlay* m_icons[5] = {};
    int32_t m_currentPower = 4;
};

// The trade-show timer's text child.
constexpr const char* HUD_TRADESHOWTIMER_TEXT = "Hud_TradeShowTimerText";

// Item 19: the trade-show demo's timer.
class CHud_TradeShowTimer : public CHudBase {
public:
    using CHudBase::CHudBase;
    void Init() override;
    void SetVisible(bool on) override;
    void UpdateHud() override {}

    CFWorldNodeOverlay* m_pText = nullptr;
};

// Items 20, 29, 30 and 31: a maze counter with a pulse.
class CHud_MazeMundots : public CHudBase {
public:
    using CHudBase::CHudBase;
    void Init() override;
    void SetVisible(bool on) override;
    void UpdateHud() override;

    CFWorldNodeOverlay* m_pText = nullptr;
    int32_t m_pulseState = 0;
    float m_pulseTimer = 0.0f;
};

// Item 24: the level countdown.
class CHud_Countdown : public CHudBase {
public:
    using CHudBase::CHudBase;
    void Init() override;
    void SetVisible(bool on) override;
    void UpdateHud() override {}
    void SetTimeString(const char16_t* text);

    CFWorldNodeOverlay* m_pText = nullptr;
    CFWorldNodeOverlay* m_pBackground = nullptr;
};

// Item 32: the maze hero icon, never shown.
class CHud_MazeGulpoIcon : public CHudBase {
public:
    using CHudBase::CHudBase;
    void Init() override;
    void SetVisible(bool on) override;
    void UpdateHud() override {}
};
