// Placeholder until the mighty lummox is built: the boss gun's event handler,
// the scrutter spawner a lummox carries and the count of its scrutters.
#pragma once

struct TActorEventData;

class CFWorldNode;

struct CMightyVidovi {
    // The boss fires its gun.
    static void FireScrutterGun(TActorEventData*) {}
    // One scrutter fewer of the lummox's is out; nothing yet.
    void DecreaseScruttersSpawned() {}
};

// The node as a lummox; null for any other node (and every node, until the lummox is built).
inline CMightyVidovi* AsLummox(CFWorldNode*) { return nullptr; }

class CAIBase;
class CSpawnerBase;

// The scrutter spawner a mighty lummox of the second tier carries; none yet.
inline CSpawnerBase* LummoxScrutterSpawner(CAIBase*) { return nullptr; }
