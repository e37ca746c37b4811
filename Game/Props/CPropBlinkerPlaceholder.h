// Placeholder until the blinker prop is built: a prop with a blink state
// that records what the script asks of it. State 3 is opaque.
#pragma once
#include <cstdint>

#include "Framework/Props/CPropObjectBase.h"

class CPropBlinker : public CPropObjectBase {
public:
    // The blinker starts blinking.
    void ActivateBlinker()
    {
        m_activations++;
        m_blinkState = 1;
    }
    // The blinker stops; the trigger that stopped it, or null for the script.
    void DeactivateBlinker(CFWorldNode* trigger)
    {
        m_deactivations++;
        m_lastTrigger = trigger;
        m_blinkState = 0;
    }
    // Whether the blinker is in its opaque state.
    bool IsBlinkerOpaque() const { return m_blinkState == 3; }

    int32_t m_blinkState = 0;
    int32_t m_activations = 0;
    int32_t m_deactivations = 0;
    CFWorldNode* m_lastTrigger = nullptr;
};
