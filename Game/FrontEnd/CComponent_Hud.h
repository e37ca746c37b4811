// The HUD screen, as far as the game framework calls it so far.
#pragma once
#include <cstdint>

class CComponent_Hud {
public:
    // Shows the current health and lives; silent skips the sound.
    void UpdateHealthAndLives(bool silent);

    // Brings the HUD back on the screen.
    void Activate(bool force);

    int32_t m_healthAndLivesUpdates = 0;   // refreshes asked for
    int32_t m_activations = 0;             // times it was brought back
};
