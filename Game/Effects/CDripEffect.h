// The drip: drops that leave random points of a rectangle (a trigger plane)
// and fall, or rise, onto the scenery of the simulation the drip is placed
// under, starting a splash effect where each lands. A drop's flight is
// worked out when it leaves: a ray along the drip's direction finds the
// scenery, and the fall time follows from the height and the gravity. The
// drip's bounds are sized once, when its sector has loaded, to reach the
// scenery below its four corners.
#pragma once
#include <cstdint>

#include "frRuntime/CFWorldNodeEffect.h"

class CECDripEffect;
class CFWorldNodeSimulation;
class CFWorldNodeTriggerPlane;
struct _TBBody;
struct _TBCollision;
struct _TBSimulation;

// One drop; inactive drops are free for the next spawn.
struct SDripDrop {
    float fallTime;   // seconds from leaving to landing
    float elapsed;    // seconds since leaving
    float start[4];
    float position[4];
    float landingHeight;
    int32_t active;
};

class CDripEffect : public CFWorldNodeEffect {
public:
    // Polled 0x88000000; its ray points down, 10000 long.
    CDripEffect();
    // Frees the drops.
    ~CDripEffect() override;
    // The effect's fix-up; on the first pass the simulation, the direction, the drops and the plane.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The effect's update; then the bounds once, a new drop when the countdown runs out, the drops' flights.
    void Update() override;
    // Every active drop as a flat sprite, each drawn as its own strip.
    void Render_Foreground(TFRoomViewInfo* view) override;

    // Starts the drop of the index from a random point of the plane; not when its ray meets no scenery.
    void SpawnParticle(int index);
    // The two plane axes from the plane's orientation (one outside 0 to 2 counts as 0).
    void FindPlaneDimensions();
    // Bounds that reach from the plane to the scenery its four corners' rays meet.
    void ResizeBounds();
    // The ray filter: only scenery counts; the nearest scenery hit is kept in the user's record.
    static int LineOfSightCallback(_TBSimulation* simulation, _TBBody* body, const float* start, const float* vector,
                                   _TBCollision* hits, int count, void* user);

    // The class in use as drip settings; null when it is none.
    CECDripEffect* Settings() const;
    // The nearest scenery along the drip's ray from the point: its hit point; false for none.
    bool CastRay(const float* from, float* hit);

    CFWorldNodeTriggerPlane* m_pPlane = nullptr;
    int32_t m_planeAxes[2] = {0, 2};
    SDripDrop* m_pDrops = nullptr;
    int32_t m_dropCount = 0;
    float m_spawnCountdown = 0.0f;
    CFWorldNodeSimulation* m_pSimulation = nullptr;
    float m_rayVector[4] = {0.0f, -10000.0f, 0.0f, 1.0f};
    int32_t m_boundsDone = 0;

private:
    // Frees the drops and forgets them.
    void FreeDrops();
    // The splash template started where the drop landed.
    void Splash(const SDripDrop& drop);
    // The world point of the plane at the offsets along its two axes.
    void PlanePoint(float first, float second, float* out) const;
};
