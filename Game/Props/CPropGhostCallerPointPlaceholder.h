// Placeholder until the ghost caller point is built: the hero's ghost call
// tells it to dismiss its ghost, which only counts here.
#pragma once
#include <cstdint>

class CPropGhostCallerPoint {
public:
    // Back to its idle state, the ghost sent away (counted).
    void DismissGhost() { m_dismissals++; }

    int32_t m_dismissals = 0;
};
