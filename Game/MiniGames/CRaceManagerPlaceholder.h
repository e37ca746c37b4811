// Placeholder until the race is built: its manager node, whose start only
// counts here. Its node factory is still a placeholder, so only code makes one.
#pragma once
#include <cstdint>

#include "Framework/Nodes/CRefPoint.h"

enum ERaceGameType : int32_t {};

class CRaceManager : public CRefPoint {
public:
    // A race of the game type starts: counted, the type kept.
    void Start(ERaceGameType type)
    {
        m_starts++;
        m_lastType = type;
    }

    int32_t m_starts = 0;
    int32_t m_lastType = -1;
};
