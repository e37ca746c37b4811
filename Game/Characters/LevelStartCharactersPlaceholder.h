// Placeholder until the playable ghosts and the robot rival are built: their
// per-level globals kept in the static world, and the rival's health pick-up.
#pragma once

class CBaseWorld;
class CFWorldNode;

struct CPropDorran {
    static void GlobalInitAtLevelStart(CBaseWorld*) {}
};
struct CPropMekko {
    static void GlobalInitAtLevelStart(CBaseWorld*) {}
    // The rival (the node) takes a health pick-up: never here (0).
    static int CollectHealth(CFWorldNode*) { return 0; }
};
