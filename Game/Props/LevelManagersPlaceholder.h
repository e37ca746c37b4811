// Placeholder until the puzzle props are built: the level world's
// electrified-timed-collectible manager, answering the one stand-in a test
// sets (a prop, found like a real switch: nearer than the range, in front of
// the facing), and the energy fountain's showing.
#pragma once
#include "Framework/Props/CPropObjectBase.h"
#include "Framework/Util/UtilQueries.h"
#include "frRuntime/CFWorldNode.h"
#include "feCore/CFTransform.h"

class CElectrifiedTimedCollectibleManager {
public:
    // The closest active switch: the stand-in when it is nearer than rangeSquared (which it then takes) and,
    // with a facing, at least cosLimit along it; else null.
    CPropObjectBase* FindClosestActiveSwitch(float* position, float& rangeSquared, float* facing, float cosLimit)
    {
        return m_pStandIn && m_pStandIn->fTransform &&
                       UtilNearerInFront(m_pStandIn->fTransform->fPosition, position, rangeSquared, facing, cosLimit)
                   ? m_pStandIn
                   : nullptr;
    }
    CPropObjectBase* m_pStandIn = nullptr;
};

// Shows or hides an energy fountain for a ghost.
inline void EnergyFountainShowNode(CFWorldNode*, int) {}
