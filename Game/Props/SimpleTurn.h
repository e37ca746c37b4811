// The timed turning shared by the simple rotating object and the rotating sky
// box: a spell of turning at a set speed about one axis, a rest (or a rest
// without end), then another spell, the other way when asked. No easing,
// sounds or body; the caller poses its node from the angle.
#pragma once
#include <cstdint>

// A rest that never ends by itself.
constexpr float SIMPLETURN_ENDLESS_REST = 1000000.0f;

// The phases of a simple turn.
enum ESimpleTurnPhase : int32_t {
    SIMPLETURN_TURNING = 0,
    SIMPLETURN_RESTING = 1,
    SIMPLETURN_STOPPED = 2,   // for good
};

// What the class asks of the turn.
struct SSimpleTurnSettings {
    float speed;      // degrees per second
    float turnTime;   // seconds
    float restTime;   // seconds; negative: a rest without end
    bool reverse;     // each new spell turns the other way
    bool repeat;      // turns again after a rest
};

// The turning state, as references into the prop's own fields.
struct SSimpleTurnState {
    float& angle;   // radians
    float& omega;   // the axis component of the angular speed, radians per second
    float& timer;   // seconds left in the phase
    int32_t& reversed;
    int32_t& phase;
};

// The axis index to turn about: 0, 1 or 2; any other value turns about y.
int SimpleTurnAxis(uint32_t axis);
// The angular speed in radians per second for the speed in degrees.
float SimpleTurnRadians(float degrees);
// One frame of dt seconds; 1 when the angle changed so the pose must follow. With
// endlessWithoutTurnTime, a turn time of 0 or less turns for ever.
int SimpleTurnStep(const SSimpleTurnState& s, const SSimpleTurnSettings& settings, float dt,
                   bool endlessWithoutTurnTime);
// The pose: the turn by the angle about the unit axis, then the base rotation.
void SimpleTurnPose(float* quaternion, int axis, float angle, const float* baseRotation);
