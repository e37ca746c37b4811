// The scrutter spawner: a generic spawner that hands each scrutter it
// releases a knot of the scrutter's knot spline (each knot once, for the
// spawner's life, knots 0 to 31 only), stops their fuses when it takes them
// away, and explodes when destroyed. The lummox's carried spawner (its
// class the mech lummox's) takes only the destructible's set-up.
#pragma once
#include <cstdint>

#include "Enemies/CGenericSpawner.h"

class CScrutter;

class CScrutterSpawner : public CGenericSpawner {
public:
    // The destructible's set-up, and the generic spawner's unless the lummox carries it; the slots.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The explosion's sound and effect, then the generic spawner's destruction.
    void DestroyObject() override;
    // Every enemy's fuse put out and the enemy taken out of play.
    void Kill() override;

    // The lowest knot of the scrutter's spline not handed out yet, now marked; -1 when none is left.
    int FindAvailableKnotIndex(CScrutter* scrutter);
    // The same for a spline of the knot count.
    int FindAvailableKnotIndex(int knotCount);

    uint32_t m_usedKnotMask = 0;
};
