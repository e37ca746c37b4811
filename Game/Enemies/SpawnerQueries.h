// What the level's scripts ask of spawners, by the node or avoidance outline
// they name. Each tests the node's kind first: a node that is not a spawner
// of the kind asked about (or not an outline) counts as missing, and is
// never read or written as one.
#pragma once

class CFWorldNode;

// Whether the named spawner is finished; true for a missing node or one that is no spawner.
bool IsSpawnerDead(CFWorldNode* node);
// Whether every spawner registered with the outline is finished (true for none); false when the node is
// missing or no outline.
bool AreAllSpawnersDeadInSpline(CFWorldNode* outline);
// Takes away the enemies of every spawner of the outline that is not finished.
void KillAllSpawnersInSpline(CFWorldNode* outline);
// Lets the named generic spawner spawn again; nothing for a node of another kind.
void ReEnableSpawner(CFWorldNode* node);
