// Placeholder until the spawner and boss classes are in the schema: the
// settings an enemy reads from the node that released it answer the spawner
// classes' defaults, no node is of the mid boss's class, and a one-off
// spawner hears nothing of its enemy's death.
#pragma once
#include <cstdint>

class CFWorldNode;

// The limbo distance of the spawner node's class, in hundreds of units.
inline int SpawnerLimboRadius(const CFWorldNode*) { return 80; }
// The entrance kind of the spawner node's class: 1 enters along the entrance spline.
inline int SpawnerEntranceKind(const CFWorldNode*) { return 0; }
// The name CRC of the collectible node the spawner node's class drops; 0 none.
inline uint32_t SpawnerDropCollectible(const CFWorldNode*) { return 0; }
// Whether the spawner node's class is of the generic or scrutter spawner family.
inline bool IsGenericSpawnerNode(const CFWorldNode*) { return false; }
// Whether the node is of the mid boss's class (or one derived from it).
inline bool IsMidBossNode(const CFWorldNode*) { return false; }
// Sets the one-off spawner node's spawned-enemy-dead flag.
inline void SetOneOffSpawnedEnemyDead(CFWorldNode*) {}
