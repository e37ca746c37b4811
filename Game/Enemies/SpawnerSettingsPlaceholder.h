// Placeholder until the one-off spawner is built: it hears nothing of its
// enemy's death.
#pragma once

class CFWorldNode;

// Sets the one-off spawner node's spawned-enemy-dead flag.
inline void SetOneOffSpawnedEnemyDead(CFWorldNode*) {}
