// The floor-bug spawner: a generic spawner that spawns, and keeps its
// parked bugs, only while the player is within 800 units of it across the
// ground; its destruction makes the scrutter spawner's sound.
#pragma once
#include "Enemies/CGenericSpawner.h"

// How near the player must be across the ground (x and z) for floor bugs to come.
constexpr float FLOORBUG_SPAWN_RANGE = 800.0f;

class CFloorBugSpawner : public CGenericSpawner {
public:
    // The generic spawner's update with the player in range, else only the destructible's.
    void Update() override;
    // The destruction sound, then the generic spawner's destruction.
    void DestroyObject() override;
};
