// Placeholder until the generic death state is built: it keeps only the
// fields the enemy base reads.
#pragma once
#include <cstdint>

#include "Enemies/CAIState.h"

struct _TBSimulationCollision;

class CAIGenericDeathState : public CAIState {
public:
    using CAIState::CAIState;
    // The thrown enemy lands.
    void Land(_TBSimulationCollision*) {}

    int32_t m_subState = 0;       // 4: dead
    int32_t m_airborne = 0;       // thrown and not yet landed
    int32_t m_passThrough = 0;    // collisions are ignored
    float m_savedVelocityBlend = 0.2f;
};
