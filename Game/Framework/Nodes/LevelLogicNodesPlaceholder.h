// Placeholder until the level-logic nodes are built: what the script
// conditions read of them. The timer and the countdown keep their time in
// one shared place, so that the time conditions read either. Their node
// factories are still placeholders, so only code makes these nodes.
#pragma once
#include <cstdint>

#include "Framework/Nodes/CRefPoint.h"

class CCounter : public CRefPoint {
public:
    int32_t m_value = 0;
    int32_t m_resetValue = 0;
};

// Seconds counted up by a timer, or left on a countdown.
class CLevelLogicClock : public CRefPoint {
public:
    float m_time = 0.0f;
    int32_t m_stopped = 1;
};

class CTimer : public CLevelLogicClock {};

class CCountdown : public CLevelLogicClock {
public:
    // Stops the countdown.
    void StopCountdown() { m_stopped = 1; }
};

class CRandomPulseGen : public CRefPoint {
public:
    // Whether the pulse is due: the time to it has run below 0.
    virtual int IsOn() { return m_remaining < 0.0f; }

    float m_remaining = 0.0f;   // seconds to the next pulse
};
