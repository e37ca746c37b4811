// Body controllers: small devices on a body (wings, thrusters, motors, a
// gearbox, steering, brakes, a user callback) that add a force or torque to
// it every sub-step. A body heads the list of its controllers; the force pass
// of the sub-step applies each in list order.
#pragma once
#include <cstdint>

#include "bMaths/bMathsTypes.h"

struct _TBBody;

// The part every controller shares; its kind's parameters follow it.
struct _TBBodyController {
    _TBBody* body;   // null while detached
    uint32_t flags;   // bit 0: active
    int32_t type;
    void* userData;
    TBVector position;   // body space
    TBQuaternion orientation;
    _TBBodyController* next;   // the next controller of the same body
    int32_t id;
};
using TBBodyController = _TBBodyController;

// Applies the controller's force or torque for a sub-step of length dt.
void bApplyControllerEffect(_TBBodyController* controller, float dt);
