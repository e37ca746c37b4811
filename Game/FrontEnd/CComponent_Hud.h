// The HUD screen, as far as the game framework calls it so far: a plain
// screen whose calls are counted.
#pragma once
#include <cstdint>

#include "FrontEnd/FrontEndScreensPlaceholder.h"

// The HUD's panels.
enum EHudPanels : int {
    HUDPANEL_DOTS = 0,
    HUDPANEL_HEALTHANDLIVES = 1,
    HUDPANEL_KEYS = 4,
    HUDPANEL_SUBTITLES = 5,
    HUDPANEL_POWERPILLS = 6,
};

class CComponent_Hud : public CComponent_PlainScreen {
public:
    explicit CComponent_Hud(CFWorldNode* rootNode = nullptr);

    // Shows the current health and lives; silent skips the sound.
    void UpdateHealthAndLives(bool silent);
    // Shows the dots eaten; silent skips the sound.
    void UpdateMundots(bool silent);
    // Shows the coins; silent skips the sound.
    void UpdateVexloCoins(bool silent);
    // Shows or hides one of the panels.
    void SetHudPanelVisible(int panel, bool visible);
    // The power pills' display from the hero's count.
    void InitPowerPills();
    // The robot rival's HUD.
    void SetMekkoMode();
    // The hero's panels back (counted).
    void SetMainMode();
    // Shows or hides the show-floor timer.
    void SetE3TimerVisible(bool visible);

    // Brings the HUD back on the screen.
    void Activate(bool force);
    // Shows the text in the subtitle item for the seconds, in the colour, unless speech subtitles show.
    void DisplaySubtitleText(const char* text, float seconds, const uint8_t* colour);
    // Hides the subtitle item.
    void HideSubtitle();
    // Stops the lock puzzle.
    void StopLockPuzzle();
    // Shows the fruit collected so far again.
    void InitFruitDisplay();
    // Hides one item (the power pill's is 6).
    void HideItem(int item);
    // Puts every item back as at the level's start.
    void Reset();
    // Starts the combo chain display (5 seconds, when not already running).
    void StartChain();
    // Shows "HUD_COMBO" followed by the count for 3 seconds.
    void ChangeComboValue(int count);
    // A score pop-up moving between two screen points, fading between two colours.
    void CreateMovingString(const char16_t* text, const float* from, const float* to, const uint8_t* fromColour,
                            const uint8_t* toColour, float seconds);

    int32_t m_healthAndLivesUpdates = 0;   // refreshes asked for
    int32_t m_activations = 0;             // times it was brought back
    int32_t m_subtitlesShown = 0;
    int32_t m_subtitlesHidden = 0;
    int32_t m_lockPuzzleStops = 0;
    int32_t m_fruitDisplayInits = 0;
    uint32_t m_visiblePanels = 0;   // bit n: panel n shown (panels 0 to 31)
    int32_t m_itemsHidden = 0;
    int32_t m_resets = 0;
    int32_t m_mainModes = 0;
    int32_t m_chainsStarted = 0;
    int32_t m_comboValue = 0;   // the last combo count shown
    int32_t m_movingStrings = 0;
    char16_t m_lastMovingString[16] = {};
};
