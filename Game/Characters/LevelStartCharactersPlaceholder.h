// Placeholder until the playable ghosts are built: their per-level globals
// kept in the static world.
#pragma once

class CBaseWorld;

struct CPropDorran {
    static void GlobalInitAtLevelStart(CBaseWorld*) {}
};
struct CPropMekko {
    static void GlobalInitAtLevelStart(CBaseWorld*) {}
};
