// The generic spawner: a destructible prop that releases enemies of its
// class's kind on a countdown, keeps at most its slot count in play, may stop
// after a total, and stops for good when destroyed (taking its enemies with
// it when its class says so):
//
//   spawning -(the total reached and its last enemy gone)-> dead; ReEnable spawns again
//   spawning -(destroyed)-> dead for good (its destruction stage stops the spawns)
//
// An enemy appears at the exit of the class's portal node, or on the ground
// below the spawner. The mid boss drives its spawners directly: a spawn
// timer of the largest float stops them, a spawn velocity throws the enemies
// out, and SetSlotCount changes the slots within those the array holds.
//
// Its checkpoint record follows the destructible's: the spawns since it was
// enabled, the slot count and the countdown; loading takes its enemies away.
#pragma once
#include <cstdint>

#include "Enemies/CSpawnerBase.h"
#include "Props/CPropDestructableObject.h"

class CECGenericSpawner;

// How far along its spawn velocity an enemy starts, in seconds.
constexpr float g_SPAWN_VEL_OFFSET = 0.1f;

class CGenericSpawner : public CPropDestructableObject, public CSpawnerBase {
public:
    // Updated every frame and enabled.
    CGenericSpawner();

    // After the destructible's: pass 0 the flags, body flags, slots and collision groups; pass 1 the outline.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The destructible's update, then one spawn when the countdown has run out (see the source).
    void Update() override;
    // The destructible's record, then the spawns, the slot count and the countdown.
    int SaveNode(char** cursor) override;
    // Takes the enemies away, then reads the record back as far as it holds; the slot count is kept
    // within the slots the array holds.
    void LoadNode(char** cursor) override;
    // The destructible's answer, except for damage of water or from the spawner's own enemies (0).
    int Damage(SDamage* damage) override;
    // Dead for good; the enemies die with it when the class says so; then the destructible's death.
    void DestroyObject() override;
    // Whether the spawner is finished.
    int IsDead() override;
    // Takes every enemy in the slots out of play (a lummox's own scrutter spawner first).
    void Kill() override;

    // Spawns again: not dead, none spawned.
    void ReEnable();
    // The exit of the class's portal node, or the spawner's position (4 floats).
    void GetHomePosition(float* out);

    // The spawner's class, or null for a class of another kind.
    const CECGenericSpawner* Class() const;

    float m_spawnTimer = 0.0f;
    int32_t m_numSpawned = 0;
    float* m_spawnVelocity = nullptr;

protected:
    // The generic spawner's own part of the fix-up pass (after the destructible's).
    void SetUpSpawner(int pass);
    // The spawn steps of an update, the countdown included.
    void SpawnOnCountdown();
    // Places a newly spawned enemy and starts it.
    void PlaceEnemy(CAIBase* enemy);
};
