// Placeholder until the credits roll is built.
#pragma once
#include <cstdint>

class COverlayManager;

// The credits roll: ready at once, and over as soon as it starts.
class CGameCredits {
public:
    // Makes the roll: it is ready to start.
    void Init(COverlayManager*) { m_state = CREDITS_READY; }
    // A running roll ends: the game quits to the menu.
    void Update();
    void Start() { m_state = CREDITS_RUNNING; }
    // Stops the roll: the credits flag clears and the loading screen starts.
    void Stop(int fadeDown);

    enum : int32_t { CREDITS_IDLE = 0, CREDITS_READY = 2, CREDITS_RUNNING = 3 };
    int32_t m_state = CREDITS_IDLE;
};
