// Control graphs and the controllers' common operations: parameters, input,
// attaching to a body and the dispatch of a sub-step's effect.
#include <algorithm>
#include <cstring>

#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bController.h"
#include "bKernel/bDebug.h"
#include "bMaths/bMaths.h"

const char* const bControllerTypeName[BCONTROLLER_COUNT] = {
    "Wing", "Thrust", "World space thrust", "Motor", "Gearbox", "Steering", "Brake", "User",
};

float bcControlGraphGetValue(const _TBControlGraph* graph, float x, int clamp)
{
    // A function graph gets the clamp flag and x as they are, and its result is returned without
    // being multiplied by scale.
    if (graph->flags & BCONTROLGRAPH_FUNCTION)
        return graph->function(graph->data, clamp, x);
    const float* p = graph->points;
    // With clamp, an x at or before the first point takes the first y, so the search below starts
    // inside the curve.
    if (clamp && x <= p[0])
        return p[1] * graph->scale;
    // Finds the first segment whose closed range holds x, so a point shared by two segments is
    // answered by the earlier one. With points (0, 0) and (10, 5), scale 2 and x = 4, the value is
    // (0 + 4 * 5 / 10) * 2 = 4.
    for (int i = 1; i < graph->count; ++i) {
        const float* a = p + 2 * (i - 1);
        const float* b = p + 2 * i;
        if (a[0] <= x && x <= b[0])
            return (a[1] + (x - a[0]) * (b[1] - a[1]) / (b[0] - a[0])) * graph->scale;
    }
    // No segment held x. With clamp the last y is used; without it the curve is zero outside its
    // points, so an engine above the last rpm of its torque graph gives no torque.
    return clamp ? p[2 * (graph->count - 1) + 1] * graph->scale : 0.0f;
}

namespace {

// The byte count that bcControllerSetParams copies. Thrust, world thrust and motor share one
// block, and 0 marks a type that has none.
size_t bParamsSize(int32_t type)
{
    switch (type) {
    case BCONTROLLER_WING:
        return sizeof(_TBWingParams);
    case BCONTROLLER_THRUST:
    case BCONTROLLER_WORLDTHRUST:
    case BCONTROLLER_MOTOR:
        return sizeof(_TBThrustParams);
    case BCONTROLLER_GEARBOX:
        return sizeof(_TBGearBoxParams);
    case BCONTROLLER_STEERING:
        return sizeof(_TBSteeringParams);
    case BCONTROLLER_BRAKE:
        return sizeof(_TBBrakeParams);
    case BCONTROLLER_USER:
        return sizeof(_TBUserControllerParams);
    default:
        return 0;
    }
}

int32_t bClampCount(int32_t count) { return std::clamp(count, 0, BCONTROLLER_MAXWHEELS); }

}   // namespace

void bcControllerSetParams(_TBBodyController* controller, const void* params)
{
    const size_t size = bParamsSize(controller->type);
    if (!size) {
        if (bVerbose(BDVERBOSEMODULE_COLLISION))
            bPrintError("bcControllerSetParams: Unsupported controller type %d\n", controller->type);
        return;
    }
    // All blocks share one union, so the wing's address serves every type. The whole block is
    // replaced, input and gear flags included, and params must be at least as large as the type's
    // block. Graphs, wheels and joints are copied as pointers only.
    std::memcpy(&controller->wing, params, size);
    switch (controller->type) {
    case BCONTROLLER_WING:
        // Overwrites whatever the caller put in pressureFactor, so k1 and k2 decide it: 1.2 and 2
        // give 1.2.
        controller->wing.pressureFactor = 0.5f * controller->wing.k1 * controller->wing.k2;
        break;
    case BCONTROLLER_GEARBOX: {
        // The gear indexes the ratio table, and the counts the lists of four.
        _TBGearBoxParams& box = controller->gearBox;
        // Sets both drive bits whatever params held, so a box with four wheels drives all of them
        // after this call.
        box.gearFlags |= BGEARBOX_FRONTDRIVE | BGEARBOX_REARDRIVE;
        box.gearCount = std::clamp(box.gearCount, 0, BGEARBOX_MAXGEARS);
        box.gear = std::clamp(box.gear, 0, BGEARBOX_MAXGEARS - 1);
        box.wheelCount = bClampCount(box.wheelCount);
        break;
    }
    case BCONTROLLER_STEERING:
        controller->steering.wheelJointCount = bClampCount(controller->steering.wheelJointCount);
        controller->steering.bodyCount = bClampCount(controller->steering.bodyCount);
        break;
    case BCONTROLLER_BRAKE:
        controller->brake.wheelCount = bClampCount(controller->brake.wheelCount);
        break;
    default:
        break;
    }
}

void bcControllerSetPower(_TBBodyController* controller, float power)
{
    // Each type keeps its input in a different field of the union, so the type must pick the field
    // before anything is compared or written.
    float* input;
    switch (controller->type) {
    case BCONTROLLER_THRUST:
    case BCONTROLLER_WORLDTHRUST:
    case BCONTROLLER_MOTOR:
        input = &controller->thrust.power;
        break;
    case BCONTROLLER_USER:
        input = &controller->user.power;
        break;
    case BCONTROLLER_GEARBOX:
        input = &controller->gearBox.throttle;
        break;
    case BCONTROLLER_STEERING:
        input = &controller->steering.power;
        break;
    case BCONTROLLER_BRAKE:
        input = &controller->brake.power;
        break;
    default:
        return;
    }
    // Setting the same value again leaves a sleeping body asleep, so a caller may repeat its input
    // every frame.
    if (*input == power)
        return;
    *input = power;
    // A changed throttle arms the single wake-up that the gearbox effect gives its wheels when it
    // next finds the throttle at 0.
    if (controller->type == BCONTROLLER_GEARBOX)
        controller->gearBox.gearFlags &= ~BGEARBOX_WOKEN;
    // A detached controller still stores the value; there is just no body to wake.
    if (controller->body)
        bcBodyEnable(controller->body, 0);
}

void bControllerAttach(_TBBodyController* controller, _TBBody* body)
{
    // Attaching resets the placement to the body's origin without rotation, so position and
    // orientation have to be set afterwards. The controller must not be in a list already, because
    // its next pointer is overwritten here.
    bmVectorSet(controller->position, 0.0f, 0.0f, 0.0f, 1.0f);
    bmQuatZero(controller->orientation);
    controller->body = body;
    controller->next = body->controllers;
    body->controllers = controller;
}

void bcControllerDetach(_TBBodyController* controller)
{
    if (!controller->body)
        return;
    // Walks the links rather than the controllers, so removing the head needs no special case:
    // link then points at body->controllers itself.
    for (_TBBodyController** link = &controller->body->controllers; *link; link = &(*link)->next)
        if (*link == controller) {
            *link = controller->next;
            break;
        }
    // Clearing next means a loop over the list must read it before detaching the current
    // controller. Clearing body makes a second detach do nothing.
    controller->next = nullptr;
    controller->body = nullptr;
}

void bApplyControllerEffect(_TBBodyController* controller, float dt)
{
    if (!(controller->flags & BCONTROLLERFLAG_ACTIVE))
        return;
    switch (controller->type) {
    case BCONTROLLER_WING: {
        // Both start at zero because bGetWingLiftDrag returns early for a body at rest and does
        // not write lift then.
        TBVector lift = {0.0f, 0.0f, 0.0f, 1.0f}, drag = {0.0f, 0.0f, 0.0f, 1.0f}, force, offset;
        bGetWingLiftDrag(controller, lift, drag);
        _TBBody* body = controller->body;
        if (body->flags & BBODYFLAG_NOIMPULSES)
            return;
        bmVectorAdd(force, lift, drag);
        force[3] = 1.0f;
        // Rotation only: the result is the offset from the body's origin along world axes, not a
        // world position.
        bmMatMultiply33Vector2(offset, body->orientationMatrix, controller->position);
        bcBodyEnable(body, 0);
        bBodyApplyForce(body, 1.0f, force, offset);
        if (bForceStore)
            bForceRecordNow(body, offset, force, 0, 255, 0, 127);
        return;
    }
    case BCONTROLLER_THRUST:
        return bApplyThrustControllerEffect(controller, dt);
    case BCONTROLLER_WORLDTHRUST:
        return bApplyWorldThrustControllerEffect(controller, dt);
    case BCONTROLLER_MOTOR:
        return bApplyMotorControllerEffect(controller, dt);
    case BCONTROLLER_GEARBOX:
        return bApplyGearBoxControllerEffect(controller, dt);
    case BCONTROLLER_STEERING:
        return bApplySteeringControllerEffect(controller, dt);
    case BCONTROLLER_BRAKE:
        return bApplyBrakeControllerEffect(controller, dt);
    case BCONTROLLER_USER:
        // The callback is optional, and the body is not woken for it, so a callback that needs it
        // awake has to do that itself.
        if (controller->user.callback)
            controller->user.callback(controller->body, controller->user.data, dt);
        return;
    default:
        if (bVerbose(BDVERBOSEMODULE_COLLISION))
            bPrintError("bControllerEffect: Unsupported controller type %d\n", controller->type);
    }
}
