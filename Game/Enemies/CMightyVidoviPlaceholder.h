// Placeholder until the mighty lummox is built: the boss gun's event handler
// and the scrutter spawner a lummox carries.
#pragma once

struct TActorEventData;

struct CMightyVidovi {
    // The boss fires its gun.
    static void FireScrutterGun(TActorEventData*) {}
};

class CAIBase;
class CSpawnerBase;

// The scrutter spawner a mighty lummox of the second tier carries; none yet.
inline CSpawnerBase* LummoxScrutterSpawner(CAIBase*) { return nullptr; }
