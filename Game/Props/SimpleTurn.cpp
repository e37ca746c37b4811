#include "Props/SimpleTurn.h"

#include "Framework/Util/UtilMaths.h"
#include "bMaths/bMathsQuat.h"

int SimpleTurnAxis(uint32_t axis) { return axis <= 2 ? int(axis) : 1; }

float SimpleTurnRadians(float degrees) { return degrees * 0.017453292f; }

int SimpleTurnStep(const SSimpleTurnState& s, const SSimpleTurnSettings& settings, float dt,
                   bool endlessWithoutTurnTime)
{
    switch (s.phase) {
    case SIMPLETURN_TURNING:
        // A spell of no length turns for ever. (A timer that a spell has run down to exactly 0 is not
        // taken as one: the spell ends at the next step.)
        if (endlessWithoutTurnTime && settings.turnTime <= 0.0f) {
            s.angle = Aabs(s.angle + s.omega * dt);
            return 1;
        }
        s.timer -= dt;
        if (s.timer < 0.0f) {
            // Only the part of the step before the spell ended turns.
            s.angle += s.omega * (dt + s.timer);
            s.omega = 0.0f;
            s.phase = SIMPLETURN_RESTING;
            if (settings.restTime < 0.0f)
                s.timer = SIMPLETURN_ENDLESS_REST;
            else
                s.timer += settings.restTime;
        } else {
            s.angle = Aabs(s.angle + s.omega * dt);
        }
        return 1;
    case SIMPLETURN_RESTING: {
        if (s.timer >= SIMPLETURN_ENDLESS_REST)
            return 0;
        s.timer -= dt;
        if (s.timer >= 0.0f)
            return 0;
        int changed = 0;
        if (settings.repeat) {
            s.phase = SIMPLETURN_TURNING;
            if (settings.reverse)
                s.reversed ^= 1;
            const float omega = SimpleTurnRadians(settings.speed);
            s.omega = s.reversed ? -omega : omega;
            s.angle += s.omega * -s.timer;   // the overshoot into the new spell
            changed = 1;
        } else {
            s.phase = SIMPLETURN_STOPPED;
        }
        s.timer += settings.turnTime;
        return changed;
    }
    default:
        return 0;
    }
}

void SimpleTurnPose(float* quaternion, int axis, float angle, const float* baseRotation)
{
    TBVector rotation = {0.0f, 0.0f, 0.0f, angle};
    rotation[axis] = 1.0f;
    TBQuaternion turn;
    bmRotationToQuat(turn, rotation);
    bmQuatMultiply(quaternion, turn, baseRotation);
}
