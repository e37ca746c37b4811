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
    // Hides the item of the type (counted).
    void HideItem(int) { m_itemsHidden++; }
    // Shows the fruit collected so far again.
    void InitFruitDisplay();

    int32_t m_healthAndLivesUpdates = 0;   // refreshes asked for
    int32_t m_activations = 0;             // times it was brought back
    int32_t m_subtitlesShown = 0;
    int32_t m_subtitlesHidden = 0;
    int32_t m_lockPuzzleStops = 0;
    int32_t m_fruitDisplayInits = 0;
    int32_t m_itemsHidden = 0;
    uint32_t m_visiblePanels = 0;   // bit n: panel n shown (panels 0 to 31)
};
