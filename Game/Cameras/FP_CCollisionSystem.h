// The camera's line-of-sight and collision queries.
//
// The system owns no geometry: it casts rays and sweeps the hint camera's
// sphere through the rigid-body simulations that the current level world
// and its current character hold (the character's own simulation, the
// simulation of the current room's sector, or of the current sector, and
// for collision those of the character's room and sector), so whatever
// collides in the game also blocks the camera. No simulation is searched
// twice in one query. A sweep that hits stops the sphere 1.0 in front of
// the surface and slides the rest of its motion along it; camera collision
// sweeps at most three times a frame.
#pragma once
#include <cstdint>

struct _TBBody;
struct _TBCollision;
struct _TBSimulation;
class CFWorldNodeRoom;
class FP_CHintCamera;

// One ray of a batch.
struct FP_CLineOfSightData {
    float m_start[4];
    float m_end[4];
    int32_t m_clear;    // 1 when nothing blocks the ray
    float m_fraction;   // the nearest hit along it, 1.0 when none
    int32_t m_spare[2];
};

// The exclusion word of the camera's own rays.
constexpr int LOS_EXCLUSION = 0x350000;
// The exclusion word of the first-person eye check.
constexpr int LOS_FIRSTPERSON_EXCLUSION = 0x40000;
// Bodies whose collision node is in this group never stop the camera.
constexpr uint32_t CAMERA_PASSTHROUGH_GROUP = 0x20000;
// How far in front of a surface a sweep stops.
constexpr float g_collEpsilon = 1.0f;
// Sweeps of one camera collision, the first included.
constexpr int CAMERA_COLLISION_SWEEPS = 3;

class FP_CCollisionSystem {
public:
    // 1 when nothing blocks the segment; the nearest hit's time into *fraction
    // (when given) otherwise. A room also searches the simulation of the room
    // at the segment's end.
    int LineOfSight(float* from, float* to, int exclusion, float* fraction, CFWorldNodeRoom* room);
    // Casts the rays, filling each one's clear flag and nearest hit; the result means nothing.
    int LineOfSightMulti(int count, FP_CLineOfSightData* rays);
    // The batch's ray callback: 0 for a body of the hero, else 1 (its answer is not used).
    static int LineOfSightCallback(_TBSimulation* simulation, _TBBody* body, const float* start, const float* vector,
                                   _TBCollision* hits, int count, void* user);
    // Moves the camera sphere from `from` along the motion, sliding on what
    // it hits; `to` where it may go, `normal` the first contact's normal. 1 on a hit.
    int CheckCameraCollision(FP_CHintCamera* camera, float* from, float* motion, float* to, float* normal);
    // One sweep: on a hit the position becomes the stop, the motion the rest
    // slid along the surface. 1 on a hit.
    int CheckForCollisions(FP_CHintCamera* camera, float* position, float* motion, float* stop, float* normal,
                           int exclusion);
    // Sweeps against one simulation, keeping the earliest hit of all calls
    // that share the best time. 1 on a hit earlier than the best time.
    int CheckSimulationForCollisions(_TBSimulation* simulation, FP_CHintCamera* camera, float* position,
                                     float* motion, float* stop, float* normal, float* contact, float* impact,
                                     float& bestTime, int exclusion);
    // 1 when the camera sphere at the point touches anything.
    int CheckPointForObstructions(FP_CHintCamera* camera, float* point, int exclusion);

    FP_CLineOfSightData* m_pRays = nullptr;   // the batch in hand
    int32_t m_rayIndex = 0;
};
