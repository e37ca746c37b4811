// The script actions that drive simulated objects: velocity, following a
// spline, collision, joints, gravity, simulation membership, body
// controllers, the gearbox and the default materials' friction. An object's
// simulated part is a single body (kind 0) or a system of bodies (kind 1);
// an object without it, like a missing node, makes an action do nothing.
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bController.h"
#include "bCollision/bSimulation/bJoint.h"
#include "bCollision/bSimulation/bSystem.h"
#include "bInput/bInput.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeJoint.h"
#include "frRuntime/CFWorldNodeSimple.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "frRuntime/CFWorldNodeSpline.h"
#include "frRuntime/frScriptNodeReference.h"

namespace {

// The body's flag that keeps it moving, and the one that takes it out of collisions.
constexpr unsigned int FBODY_ACTIVE = 0x1;
constexpr unsigned int FBODY_NOCOLLISION = 0x2;
// A joint's flag that enables it.
constexpr unsigned int FJOINTFLAG_ENABLED = 0x1;

// The simulated object of the reference, when its body or system exists.
CFWorldNodeSimulationObject* fSimulated(const TFNodeReference& reference)
{
    auto* object = frScriptNodeAs<CFWorldNodeSimulationObject>(reference);
    return object && (object->fGetBody() || object->fGetSystem()) ? object : nullptr;
}

// The system of the reference's simulated object, or null.
_TBSimulationSystem* fSystemOf(const TFNodeReference& reference)
{
    auto* object = frScriptNodeAs<CFWorldNodeSimulationObject>(reference);
    return object ? object->fGetSystem() : nullptr;
}

// The point of the spline at the world's running time (in sixtieths) plus `ahead`; false when it has none.
bool fSplinePoint(CFWorldNodeSpline* spline, const CFFaFollowSpline* parms, float ahead, TBVector point)
{
    CFMode_World* world = spline->fGetWorld();
    const float time = world ? world->fModeTime : 0.0f;
    const float t = (time + ahead) * parms->fSpeed / 60.0f + parms->fOffset;
    return spline->EvalSpline(point, nullptr, t, EPSEEvalSplinePosition(parms->fPosition),
                              EPSEEvalSplineLoopMode(parms->fLoopMode), 1, nullptr) >= 0;
}

}   // namespace

void FaSetVelocity(CFFaSetVelocity* parms)
{
    CFWorldNode* node = frScriptNodeLookUp(parms->fNode);
    if (!node)
        return;
    // A node with a moving transform moves by it, per sixtieth of a second.
    if (auto* moving = dynamic_cast<CFMovingTransform*>(node->fTransform)) {
        TBVector velocity;
        bmVectorCMul(velocity, parms->fVelocity, 1.0f / 60.0f);
        if (parms->fLocal)
            bmQuatRotateVector2(velocity, moving->fOrientation, velocity);
        bmVectorCopy(moving->fVelocity, velocity);
    }
    auto* object = dynamic_cast<CFWorldNodeSimulationObject*>(node);
    if (!object)
        return;
    if (_TBBody* body = object->fGetBody()) {
        if (!(body->flags & FBODY_ACTIVE))
            bcBodySetFlags(body, FBODY_ACTIVE, FBODY_ACTIVE);
        bcBodySetVelocity(body, parms->fVelocity, parms->fLocal ? BBODYSPACE_BODY : BBODYSPACE_WORLD);
        bcBodyZeroAngularVelocity(body);
    } else if (_TBSimulationSystem* system = object->fGetSystem()) {
        bcSystemSetVelocity(system, parms->fVelocity, 1, 0);
    }
}

// Places the follower once, at the spline's point for the world's running
// time; a simulated follower is sent there by its velocity within this frame.
void FaFollowSpline(CFFaFollowSpline* parms)
{
    auto* spline = frScriptNodeAs<CFWorldNodeSpline>(parms->fSpline);
    CFWorldNode* node = frScriptNode(parms->fNode);
    if (!spline || !node || !node->fNextTransform)
        return;
    TBVector point;
    if (!fSplinePoint(spline, parms, 0.0f, point))
        return;
    TBVector ahead;
    if (parms->fFace && fSplinePoint(spline, parms, 5.0f, ahead)) {
        static const TBVector up = {0.0f, 1.0f, 0.0f, 1.0f};
        TBVector direction;
        TBQuaternion orientation;
        bmVectorSub(direction, ahead, point);
        bmDirectionToQuat(orientation, direction, up);
        node->fNextTransform->SetOrientation(orientation);
    }
    auto* object = dynamic_cast<CFWorldNodeSimulationObject*>(node);
    _TBBody* body = object ? object->fGetBody() : nullptr;
    _TBSimulationSystem* system = object ? object->fGetSystem() : nullptr;
    if (!body && !system) {
        node->fNextTransform->SetPosition(point);
        return;
    }
    const float* orientation = node->fNextTransform->fOrientation;
    // In a frame of no time no velocity reaches the point: the velocity stays as it is.
    const bool timed = CFSystem::deltaT60ths > 0.0f;
    TBVector velocity;
    if (timed) {
        bmVectorSub(velocity, point, node->fTransform->fPosition);
        bmVectorCMul(velocity, velocity, 60.0f / CFSystem::deltaT60ths);
    }
    if (body) {
        if (timed)
            bcBodySetVelocity(body, velocity, BBODYSPACE_WORLD);
        bcBodySetOrientation(body, orientation, BBODYPOSREF_ORIGIN);
    } else {
        if (timed)
            bcSystemSetVelocity(system, velocity, 1, 0);
        bcSystemSetOrientation(system, orientation, BSYSTEMPOS_ORIGIN, 0);
    }
}

void FaEnableCollision(CFFaEnableCollision* parms)
{
    CFWorldNodeSimulationObject* object = fSimulated(parms->fObject);
    if (!object)
        return;
    const unsigned int value = parms->fEnable ? 0u : FBODY_NOCOLLISION;
    if (_TBBody* body = object->fGetBody())
        bcBodySetFlags(body, FBODY_NOCOLLISION, value);
    else
        bcSystemSetFlags(object->fGetSystem(), FBODY_NOCOLLISION, value);
}

// A joint not made yet is made in the state asked; any non-zero byte enables.
void FaEnableJoint(CFFaEnableJoint* parms)
{
    auto* joint = frScriptNodeAs<CFWorldNodeJoint>(parms->fJoint);
    if (!joint)
        return;
    if (joint->fJoint)
        bcJointSetFlags(joint->fJoint, FJOINTFLAG_ENABLED, parms->fEnable ? FJOINTFLAG_ENABLED : 0u);
    else if (parms->fEnable)
        joint->fJointFlags |= FJOINT_ACTIVE;
    else
        joint->fJointFlags &= ~FJOINT_ACTIVE;
}

// A system's every body, and its main body, take the multiplier.
void FaSetGravityMultiplier(CFFaSetGravityMultiplier* parms)
{
    CFWorldNodeSimulationObject* object = fSimulated(parms->fObject);
    if (!object)
        return;
    if (_TBBody* body = object->fGetBody()) {
        body->gravityScale = parms->fMultiplier;
        return;
    }
    _TBSimulationSystem* system = object->fGetSystem();
    for (int i = 0; i < system->bodyCount; ++i)
        if (system->bodies[i])
            system->bodies[i]->gravityScale = parms->fMultiplier;
    if (_TBBody* main = object->GetMainBody())
        main->gravityScale = parms->fMultiplier;
}

void FaExcludeFromSimulation(CFFaExcludeFromSimulation* parms)
{
    if (CFWorldNodeSimulationObject* object = fSimulated(parms->fObject))
        object->ExcludeFromSimulation(parms->fExclude);
}

void FaSetSystemControllerPower(CFFaSetSystemControllerPower* parms)
{
    _TBSimulationSystem* system = fSystemOf(parms->fObject);
    if (_TBBodyController* controller = system ? bcSystemGetController(system, parms->fController) : nullptr)
        bcControllerSetPower(controller, parms->fPower);
}

// The power is the channel's value over its full scale (0 for a full scale of
// 0); a gearbox takes the sign as its direction, 0 or less reversing.
void FaSetSystemControllerPowerFromInput(CFFaSetSystemControllerPowerFromInput* parms)
{
    _TBSimulationSystem* system = fSystemOf(parms->fObject);
    const _TBIInputChannel* channel = frScriptInputChannel(parms->fInput, uint32_t(parms->fChannel));
    _TBBodyController* controller = system && channel ? bcSystemGetController(system, parms->fController) : nullptr;
    if (!controller)
        return;
    float power = channel->fullScale ? float(channel->value) / float(channel->fullScale) : 0.0f;
    if (controller->type == BCONTROLLER_GEARBOX) {
        _TBGearBoxParams& box = controller->gearBox;
        if (power > 0.0f) {
            // Forward: out of reverse into the first gear, when the box has one.
            if (box.gear == 0 && box.gearCount > 1)
                box.gear = 1;
        } else {
            box.gear = 0;
            power = -power;
        }
    }
    bcControllerSetPower(controller, power);
}

// The gearbox's torque is its torque curve's scale.
void FaSetGearboxTorque(CFFaSetGearboxTorque* parms)
{
    _TBSimulationSystem* system = fSystemOf(parms->fObject);
    _TBBodyController* controller = system ? bcSystemGetController(system, bkStringCRC("gearbox", 0)) : nullptr;
    if (controller && controller->type == BCONTROLLER_GEARBOX && controller->gearBox.torqueGraph)
        controller->gearBox.torqueGraph->scale = parms->fTorque;
}

// A material outside the default table's entries changes nothing.
void FaSetMaterialFriction(CFFaSetMaterialFriction* parms)
{
    if (uint32_t(parms->fMaterial) < uint32_t(BSIM_DEFAULTMATERIALS))
        bSimDefaultMaterialTable[parms->fMaterial].friction = parms->fFriction;
}
