// Placeholders until the generic enemy states are built: the confused and
// spline-entrance states every enemy makes are plain AI states, and the
// generic death state keeps only the fields the enemy base reads.
#pragma once
#include <cstdint>

#include "Enemies/CAIState.h"

struct _TBSimulationCollision;

class CAIGenericConfusedState : public CAIState {
public:
    using CAIState::CAIState;
};

class CAIGenericSplineEntranceState : public CAIState {
public:
    using CAIState::CAIState;
};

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
