// Placeholder until the bounce pad is built: what the hero's collisions ask
// of it. No pad has a journey spline.
#pragma once
#include "Framework/Props/CPropObjectBase.h"

class CWorldNodeSpline;

// The bounce pad's journey spline: none yet.
inline CWorldNodeSpline* BounceJourneySpline(CPropObjectBase*) { return nullptr; }
