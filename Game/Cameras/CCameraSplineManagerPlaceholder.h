// Placeholder until the room's camera-spline manager is built: a manager that
// knows the lower-case name CRC of its sector, which is its id.
#pragma once
#include <cstdint>

#include "Framework/Managers/CManagerBase.h"

class CCameraSplineManager : public CManagerBase {
public:
    explicit CCameraSplineManager(uint32_t sectorNameCRC)
        : CManagerBase(MANAGERTYPE_CAMERASPLINE), m_sectorNameCRC(sectorNameCRC) {}

    uint32_t m_sectorNameCRC;
};
