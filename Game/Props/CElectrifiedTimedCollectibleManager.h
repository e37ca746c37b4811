// The level world's list of electrified switches, so that the hero's
// electric attack finds the nearest one in reach: the switches count
// themselves in at the first fix-up pass and are stored at the next, while
// the array made from that count has room.
#pragma once
#include <cstdint>

class CPropElectrifiedTimedCollectible;

class CElectrifiedTimedCollectibleManager {
public:
    // Frees the array.
    ~CElectrifiedTimedCollectibleManager();
    // Pass 0 counts the switch; a later pass makes the array once, and pass 1 stores the switch while it has room.
    void AddSwitch(CPropElectrifiedTimedCollectible* electrifiedSwitch, int pass);
    // The nearest stored switch of mode 0 or 1 closer than the range (squared; made the found
    // switch's distance) and, with a facing, within cosLimit of it; or null.
    CPropElectrifiedTimedCollectible* FindClosestActiveSwitch(const float* position, float& rangeSquared,
                                                             const float* facing, float cosLimit) const;

    CPropElectrifiedTimedCollectible** m_pSwitches = nullptr;
    int32_t m_numSwitches = 0;
    int32_t m_numStored = 0;
};
