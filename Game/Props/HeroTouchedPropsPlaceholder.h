// Placeholder until the destructible object is built: what the hero's
// collisions ask of it. A destructible has the hit points its class starts
// with.
#pragma once
#include "Framework/Props/CPropObjectBase.h"
#include "GameSchema/fEntityClasses.h"

// The destructible's hit points: its class's starting value (1 without a destructible's class).
inline int DestructibleHitPoints(const CPropObjectBase* object)
{
    const auto* settings = object ? dynamic_cast<const CECDestructableObject*>(object->fEntityClass) : nullptr;
    return settings ? int(settings->fObjectHitPoints) : 1;
}
