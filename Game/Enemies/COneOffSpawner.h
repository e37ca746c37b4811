// The one-off spawner: a logic node standing for one placed enemy. It keeps
// one enemy of its class's kind in play until that enemy has died:
//
//   waiting -(the pool gives one)-> in play -(taken by the pool alive)-> waiting for a replacement
//   in play -(the enemy died)-> finished: disabled and hidden, m_isDead set by the dying enemy
//
// Kill, and a checkpoint load, send it back to waiting. The enemy's body
// joins the simulation of the nearest simulation node above the spawner.
#pragma once
#include <cstdint>

#include "Enemies/CSpawnerBase.h"
#include "Framework/Nodes/CRefPoint.h"

class CECSingleSpawner;

class COneOffSpawner : public CRefPoint, public CSpawnerBase {
public:
    // Updated every frame.
    COneOffSpawner();

    // Pass 0: shown and enabled from the class, one slot, the simulation node; pass 1: the outline.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // Spawns until the enemy is in play, replaces one taken alive, and finishes once it died.
    void Update() override;
    // Takes the enemy in play away: the spawner waits to spawn a fresh one.
    void LoadNode(char** cursor) override;
    // Writes nothing, but keeps a record (1), so that a load reaches LoadNode and restores the flags.
    int SaveNode(char** cursor) override;

    // The base spawn, then the enemy placed at the spawner (see the source); the enemy or null.
    CAIBase* SpawnEnemy(EEnemyType type, CFWorldNode* node) override;
    // Takes the enemy out of play and waits again, not dead.
    void Kill() override;

    // The spawner's class, or null for a class of another kind.
    const CECSingleSpawner* Class() const;

    int32_t m_hasSpawned = 0;
    CFWorldNode* m_simulationNode = nullptr;
};
