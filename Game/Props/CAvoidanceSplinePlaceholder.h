// Placeholder until the avoidance outline is built: an outline that no line
// crosses.
#pragma once
#include "Props/CWorldNodeSpline.h"

class CSpawnerBase;

class CAvoidanceSpline : public CWorldNodeSpline {
public:
    // Whether the line from one point to the other crosses the outline: never yet.
    int CheckForIntersects3d(const float*, const float*) { return 0; }
    // Puts the spawner at the front of the outline's list.
    void RegisterSpawner(CSpawnerBase*) {}
};
