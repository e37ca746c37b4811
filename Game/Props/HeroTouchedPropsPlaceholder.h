// Placeholder until the bounce pad and the destructible object are built:
// what the hero's collisions ask of them. No pad has a journey spline, and a
// destructible has the hit points its class starts with.
#pragma once
#include "Framework/Props/CPropObjectBase.h"
#include "GameSchema/fEntityClasses.h"

class CWorldNodeSpline;

// The bounce pad's journey spline: none yet.
inline CWorldNodeSpline* BounceJourneySpline(CPropObjectBase*) { return nullptr; }
// The destructible's hit points: its class's starting value (1 without a destructible's class).
inline int DestructibleHitPoints(const CPropObjectBase* object)
{
    const auto* settings = object ? dynamic_cast<const CECDestructableObject*>(object->fEntityClass) : nullptr;
    return settings ? int(settings->fObjectHitPoints) : 1;
}
