// Placeholder until the robot rival's target-wave game is built: its manager
// node, with the won flag that the script tests. Its node factory is still a
// placeholder, so only code makes one.
#pragma once
#include <cstdint>

#include "Framework/Nodes/CRefPoint.h"

class CMekkoTargetManager : public CRefPoint {
public:
    int32_t m_won = 0;
};
