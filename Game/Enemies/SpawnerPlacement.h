// What both spawner nodes do around a spawn and a kill: the ground probe
// under the spawner, the spawn effect with its teleport sound, the spawned
// body's flags, taking an enemy out of play, and registering with the
// class's avoidance outline.
#pragma once
#include <cstdint>

class CAIBase;
class CSoundUser;
class CFWorldNode;
class CFWorldSector;
class CSpawnerBase;
struct _TBBody;
struct _TBSimulation;

// The nearest ground below the spawner (a ray from 100 above it, 300 long), or the spawner's position.
void SpawnerGroundPoint(_TBSimulation* simulation, const float* spawnerPosition, float* out);
// Starts the effect of the name CRC at the point (facing as given, or the template's for null) in the
// sector and plays the teleport sound at the enemy; nothing for a CRC of 0.
void StartSpawnEffect(uint32_t effectCrc, const float* at, const float* orientation, CFWorldSector* sector,
                      CAIBase* enemy);
// Plays the sound of the name at the point, as the spawners play theirs (full volume, heard from 50 to 5000).
void PlaySpawnerSound(CSoundUser& user, const char* name, float* at);
// The enemy's flags set shown and enabled.
void ShowSpawnedEnemy(CAIBase* enemy);
// Clears the flags that kept the body out of the collision space and off gravity.
void ClearSpawnedBodyFlags(_TBBody* body);
// The enemy's body leaves its simulation, the enemy goes back to its pool and, when still linked, leaves
// its spawner as taken away alive.
void TakeEnemyOutOfPlay(CAIBase* enemy);
// Puts the spawner in the list of the outline node, when it is an avoidance outline and the spawner is
// not there yet.
void RegisterWithOutline(CSpawnerBase* spawner, CFWorldNode* outline);
