/*
 * Gathers the switches in two passes, then answers nearest-switch queries from that list. Pass 0
 * must be over for all switches before pass 1 begins, because the first later call sizes the array
 * from the count and the array is not resized afterwards. The list holds plain pointers; the
 * destructor frees the array, not the switches.
 */
#include "Props/CElectrifiedTimedCollectibleManager.h"

#include <cmath>

#include "Props/CPropElectrifiedTimedCollectible.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFTransform.h"

CElectrifiedTimedCollectibleManager::~CElectrifiedTimedCollectibleManager()
{
    if (m_pSwitches)
        bkHeapFree(m_pSwitches);
}

void CElectrifiedTimedCollectibleManager::AddSwitch(CPropElectrifiedTimedCollectible* electrifiedSwitch, int pass)
{
    if (pass == 0) {
        if (!m_pSwitches)
            m_numSwitches++;
        return;
    }
    if (!m_pSwitches && m_numSwitches > 0)
        m_pSwitches = static_cast<CPropElectrifiedTimedCollectible**>(bkHeapCalloc(
            unsigned(m_numSwitches * sizeof(CPropElectrifiedTimedCollectible*)), 0, "File", 0, BALLOC_GAME));
    if (pass == 1 && m_pSwitches && electrifiedSwitch && m_numStored < m_numSwitches)
        m_pSwitches[m_numStored++] = electrifiedSwitch;
}

CPropElectrifiedTimedCollectible* CElectrifiedTimedCollectibleManager::FindClosestActiveSwitch(
    const float* position, float& rangeSquared, const float* facing, float cosLimit) const
{
    CPropElectrifiedTimedCollectible* found = nullptr;
    for (int i = 0; i < m_numStored; i++) {
        CPropElectrifiedTimedCollectible* candidate = m_pSwitches[i];
        const int mode = candidate->Mode();
        if ((mode != 0 && mode != 1) || !candidate->fTransform)
            continue;
        const float* at = candidate->fTransform->fPosition;
        const float d[3] = {at[0] - position[0], at[1] - position[1], at[2] - position[2]};
        const float distanceSquared = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        // Strictly nearer, and the range shrinks with each find, so of two switches at equal
        // distance the first one stored wins.
        if (!(distanceSquared < rangeSquared))
            continue;
        if (facing) {
            const float length = std::sqrt(distanceSquared);
            // The cosine of the angle off the facing, provided the facing has unit length: a limit
            // of 0.5 admits 60 degrees to either side. A switch exactly at the position gives 0,
            // which avoids a division by zero.
            const float dot = length > 0.0f ? (d[0] * facing[0] + d[1] * facing[1] + d[2] * facing[2]) / length : 0.0f;
            if (dot < cosLimit)
                continue;
        }
        found = candidate;
        rangeSquared = distanceSquared;
    }
    return found;
}
