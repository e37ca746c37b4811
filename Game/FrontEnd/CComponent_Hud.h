// The HUD screen, as far as the game framework calls it so far.
#pragma once
#include <cstdint>

class CComponent_Hud {
public:
    // Shows the current health and lives; silent skips the sound.
    void UpdateHealthAndLives(bool silent);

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

    int32_t m_healthAndLivesUpdates = 0;   // refreshes asked for
    int32_t m_activations = 0;             // times it was brought back
    int32_t m_subtitlesShown = 0;
    int32_t m_subtitlesHidden = 0;
    int32_t m_lockPuzzleStops = 0;
    int32_t m_fruitDisplayInits = 0;
};
