// Placeholder until the turrets and the puzzle props are built: the level
// world's turret and electrified-timed-collectible managers, each answering
// the one stand-in a test sets (a prop, found like a real turret or switch:
// nearer than the range, in front of the facing), and the energy
// fountain's showing.
#pragma once
#include <cmath>

#include "Framework/Props/CPropObjectBase.h"
#include "frRuntime/CFWorldNode.h"
#include "feCore/CFTransform.h"

// The stand-in when it is alive, nearer than rangeSquared (which it then
// takes) and, with a facing, at least cosLimit along it; else null.
inline CPropObjectBase* ClosestStandIn(CPropObjectBase* standIn, const float* position, float& rangeSquared,
                                       const float* facing, float cosLimit)
{
    if (!standIn || !standIn->fTransform)
        return nullptr;
    const float* at = standIn->fTransform->fPosition;
    const float d[3] = {at[0] - position[0], at[1] - position[1], at[2] - position[2]};
    const float distanceSquared = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    if (!(distanceSquared < rangeSquared))
        return nullptr;
    if (facing && distanceSquared > 0.0f) {
        const float length = std::sqrt(distanceSquared);
        if ((d[0] * facing[0] + d[1] * facing[1] + d[2] * facing[2]) / length < cosLimit)
            return nullptr;
    }
    rangeSquared = distanceSquared;
    return standIn;
}

class CTurretManager {
public:
    // The closest active turret: the stand-in, as ClosestStandIn finds it.
    CPropObjectBase* FindClosestActiveTurret(float* position, float& rangeSquared, float* facing, float cosLimit)
    {
        return ClosestStandIn(m_pStandIn, position, rangeSquared, facing, cosLimit);
    }
    CPropObjectBase* m_pStandIn = nullptr;
};

class CElectrifiedTimedCollectibleManager {
public:
    // The closest active switch: the stand-in, as ClosestStandIn finds it.
    CPropObjectBase* FindClosestActiveSwitch(float* position, float& rangeSquared, float* facing, float cosLimit)
    {
        return ClosestStandIn(m_pStandIn, position, rangeSquared, facing, cosLimit);
    }
    CPropObjectBase* m_pStandIn = nullptr;
};

// Shows or hides an energy fountain for a ghost.
inline void EnergyFountainShowNode(CFWorldNode*, int) {}
