// Building a system's bodies, joints and controllers from simulation data.
// The data is only read: the torso's shift of parent indices and the fixed
// joints of BSYSTEMFLAG_FIXEDJOINTS are worked out here on every build.
#include <algorithm>
#include <cstring>

#include "bActor/bActorInstance.h"
#include "bActor/bActorTypes.h"
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"
#include "bCollision/bSimulation/bController.h"
#include "bCollision/bSimulation/bJoint.h"
#include "bCollision/bSimulation/bSimulationData.h"
#include "bCollision/bSimulation/bSimulationInternal.h"
#include "bCollision/bSimulation/bSystem.h"
#include "bKernel/bDebug.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMaths.h"

// Builds the bodies, joints and controllers of a system from its simulation data, filling slots in
// arrays the system already has. The three creators must run in that order: joints look up bodies
// by number, and controllers look up both. A part that cannot be built is skipped and its slot
// left untouched, so the slots have to be null beforehand and later steps test them. Numbers in
// the data need a shift before they index the system's arrays, and each user applies its own.
const float engineTorqueData[13][2] = {
    {-1.0f, 0.0f},     {0.0f, 400.0f},    {200.0f, 400.0f},  {1000.0f, 450.0f}, {2000.0f, 475.0f},
    {3000.0f, 500.0f}, {4000.0f, 525.0f}, {4500.0f, 550.0f}, {5000.0f, 525.0f}, {6000.0f, 450.0f},
    {7000.0f, 300.0f}, {10000.0f, 0.0f},  {100000.0f, 0.0f},
};

namespace {

// The format must take the unsigned value first and the index second, whatever the two mean to the
// caller.
void bBuildMessage(const char* format, uint32_t value, int index)
{
    if (bVerbose(BDVERBOSEMODULE_COLLISION))
        bPrintError(format, value, index);
}

// When set, record 0 describes the torso, which is kept in torsoBody and not in the system's
// bodies array.
bool bHasTorso(const _TBSimulationData* data) { return data->dataFlags & BSIMDATAFLAG_TORSO; }

// One shape of a record: its primitive copied, its mass scaled unless absolute.
_TBCollisionGeometry* bMakeShape(const _TBCollisionGeometryData& record, float mass, void* user)
{
    // The creator takes a non-const pointer, hence the cast; the copy flag keeps the geometry from
    // holding on to the data's own bytes.
    return bcCollisionGeometryCreate(nullptr, record.type, const_cast<uint8_t*>(record.primitive.bytes), mass, user,
                                     BCOLGEOMFLAG_DELETEDATAWITHGEOM | BCOLGEOMFLAG_DELETEATTACHEDGEOMS |
                                         BCOLGEOMFLAG_MAKECOPYOFDATA);
}

float bShapeMass(const _TBCollisionGeometryData& record, float massScale)
{
    // With a scale of 3, a recorded mass of 2 gives 6, or stays 2 when flagged absolute.
    return record.flags & BSIMGEOMFLAG_ABSOLUTEMASS ? record.mass : record.mass * massScale;
}

// A body's geometry and render geometry from its shape record; a compound
// chain becomes one combined geometry. Torso shapes weigh massOverride.
_TBCollisionGeometry* bMakeGeometry(const _TBSimulationData* data, int index, float massScale, int flags, void* user,
                                    const float* massOverride, _TBRenderGeometry** render, int* bodyFlags)
{
    const _TBCollisionGeometryData& record = data->geometries[index];
    *render = nullptr;
    if (record.flags & BSIMGEOMFLAG_COMPOUND) {
        // The chain is counted first because each attach call is given its full length. The list
        // must end in -1, or neither loop stops.
        int length = 0;
        for (int at = index; at != -1; at = data->geometries[at].next)
            ++length;
        _TBCollisionGeometry* compound = nullptr;
        for (int at = index; at != -1; at = data->geometries[at].next) {
            const _TBCollisionGeometryData& part = data->geometries[at];
            _TBCollisionGeometry* shape =
                bMakeShape(part, massOverride ? *massOverride : bShapeMass(part, massScale), user);
            // A part that fails is left out; if all fail, the result is null.
            if (shape)
                compound = bcCollisionGeometryAttach(compound, shape, part.offset, nullptr, length);
        }
        // Compounds return here with the render geometry still null.
        return compound;
    }
    _TBCollisionGeometry* shape =
        bMakeShape(record, massOverride ? *massOverride : bShapeMass(record, massScale), user);
    if (shape && record.flags & BSIMGEOMFLAG_CAPSULESPHERES) {
        // The type has to be tested before the capsule is replaced, as the new geometry no longer
        // tells what it was.
        if (shape->type == BBODYTYPE_AACAPSULE)
            *bodyFlags |= 0x800;
        // A null result keeps the capsule as it is.
        if (_TBCollisionGeometry* spheres = bCollisionGeometryReplaceCapsuleWithSpheres(shape, 0, 1))
            shape = spheres;
    }
    *render = bSimulationSystemCreateRenderGeometry(flags, &record);
    return shape;
}

// The bits 0x2, 0x20 and 0x40 are the ones bSystemSetBodyFlags rewrites later, so both mappings
// must agree. No collision together with no self-collision gives 0x18023.
int bBodyCreationFlags(int flags)
{
    int out = 0x18001;
    if (flags & BSYSTEMFLAG_NOCOLLISION)
        out |= 0x2;
    if (flags & BSYSTEMFLAG_NOSAMEKIND)
        out |= 0x40;
    if (flags & BSYSTEMFLAG_NOSELFCOLLISION)
        out |= 0x20;
    return out;
}

// Ties a body to the actor's nodes named by its record.
void bTieToActor(_TBBody* body, const _TBSimulationBodyData& record, _TBActorInstance* actor, int flags, int index)
{
    // A crc of 0 means no node is wanted. A crc that finds none is reported, yet the body is still
    // tied to the actor with a null node on that side.
    _TBActorNodeInstance* child = record.childCrc ? baFindNodeByCRC(actor->nodes, record.childCrc) : nullptr;
    _TBActorNodeInstance* parent = record.parentCrc ? baFindNodeByCRC(actor->nodes, record.parentCrc) : nullptr;
    if (record.childCrc && !child)
        bBuildMessage("bSimulationSystemCreateBodies: Unable to match up child node crc 0x%X for body %d\n",
                      record.childCrc, index);
    if (record.parentCrc && !parent)
        bBuildMessage("bSimulationSystemCreateBodies: Unable to match up parent node crc 0x%X for body %d\n",
                      record.parentCrc, index);
    bcBodySetActorData(body, actor, flags & BSYSTEMFLAG_STOREDRATE ? int(BACTORFLAG_STOREDRATE) : 0, child, parent);
}

_TBBody* bMakeBody(_TBSimulationSystem* system, const _TBSimulationData* data, const _TBSimulationBodyData& record,
                   int flags, float massScale, int material, void* user, const float* massOverride, int extraFlags)
{
    int bodyFlags = bBodyCreationFlags(flags) | extraFlags;
    if (record.flags & BSIMBODYFLAG_NOTDYNAMIC)
        bodyFlags &= ~0x1;
    _TBRenderGeometry* render;
    // Runs before the body is created because it may add 0x800 to bodyFlags.
    _TBCollisionGeometry* geometry =
        bMakeGeometry(data, record.geometry, massScale, flags, user, massOverride, &render, &bodyFlags);
    // A mass override marks the torso, which never keeps the capsule bit.
    if (massOverride)
        bodyFlags &= ~0x800;
    // A record material of -1 stands for the caller's default.
    _TBBody* body = bcBodyCreate(nullptr, geometry, render, record.position, record.orientation, bodyFlags,
                                 record.material == -1 ? material : record.material, user);
    if (!body)
        return nullptr;
    bBodySetSystem(body, system);
    body->dataId = record.id;
    return body;
}

}   // namespace

void bSimulationSystemCreateBodies(_TBSimulationSystem* system, const _TBSimulationData* data, int flags,
                                   float massScale, _TBActorInstance* actor, int material, void* user)
{
    const int first = bSimulationDataFirstBody(data);
    const TBVector noOffset = {0.0f, 0.0f, 0.0f, 1.0f};
    for (int i = 0; i < system->bodyCount; ++i) {
        // Records before the first body are skipped, so body i and record i need not have the same
        // index.
        const _TBSimulationBodyData& record = data->bodies[first + i];
        _TBBody* body = bMakeBody(system, data, record, flags, massScale, material, user, nullptr, 0);
        if (!body)
            continue;
        if (!bmVectorEqual(record.centreOfMassOffset, noOffset))
            bcBodyAdjustCentreOfMass(body, record.centreOfMassOffset, -1.0f, nullptr, 1, BBODYSPACE_BODY);
        if (actor)
            bTieToActor(body, record, actor, flags, i);
        // The same number goes in twice, as two neighbouring arguments; 0 leaves the groups as
        // they were created.
        if (record.exclusion)
            bcCollisionNodeSetCollisionGroups(body->collisionNode, 0, 0, int(record.exclusion),
                                              int(record.exclusion), 0, 1);
        // With a torso record, indices above 0 are one higher; a parent must come earlier.
        const int parent = bHasTorso(data) && record.parent > 0 ? record.parent - 1 : record.parent;
        // Bodies that hang on an already built parent get two of their inertia terms multiplied by
        // 100; a root, or a body whose parent failed, keeps its own. With a torso, a recorded
        // parent of 3 means bodies[2].
        if (parent >= 0 && parent < i && system->bodies[parent]) {
            float scale[4] = {1.0f, 100.0f, 100.0f, 1.0f};
            bcBodyScaleMomentOfInertia(body, scale);
        }
        system->bodies[i] = body;
    }
    // Only provisional: a torso built below takes over as root.
    system->rootBody = system->bodyCount > 0 ? system->bodies[0] : nullptr;
    if (!bHasTorso(data) || data->bodyRecordCount < 1)
        return;
    const _TBSimulationBodyData& record = data->bodies[0];
    // Passing massScale as the override makes it the torso shape's mass itself: with 80 the shape
    // weighs 80, whatever the record says. The extra 0x20 is the no-self-collision bit, set here
    // regardless of the system's flags.
    _TBBody* torso = bMakeBody(system, data, record, flags & ~0x800, massScale, material, user, &massScale, 0x20);
    if (!torso)
        return;
    // Kept because bcSystemSetFlags uses this offset to place the torso when it enters the
    // simulation later.
    bmVectorCopy(system->torsoOffset, record.position);
    system->torsoBody = system->rootBody = torso;
    // The index only serves the messages; bodyCount is one past the last ordinary body.
    if (actor)
        bTieToActor(torso, record, actor, flags, system->bodyCount);
}

void bSimulationSystemCreateJoints(_TBSimulationSystem* system, const _TBSimulationData* data, int flags,
                                   _TBActorInstance*, void* user)
{
    // Joint records count bodies from 1, and a torso takes one more number. Body 0 is therefore
    // number 1 without a torso and number 2 with one.
    const int shift = bHasTorso(data) ? 2 : 1;
    for (int j = 0; j < system->jointCount; ++j) {
        // Joint j comes from record j + 1; record 0 is not read.
        const _TBSimulationJointData& record = data->joints[j + 1];
        const bool fixed = record.kind == BJOINTTYPE_FIXED || (flags & BSYSTEMFLAG_FIXEDJOINTS);
        int creation = flags & BSYSTEMFLAG_RIGIDLINKS ? 0x1201 : 0x1001;
        // Set for joints recorded as fixed as well as for those forced to be; bApplyToJoint later
        // picks the fixed set of flags by this bit.
        if (fixed)
            creation |= int(BJOINTFLAG_MADEFIXED);
        if (record.flags & BSIMJOINTFLAG_EXTRAFLAG)
            creation |= 0x8000;
        const bool toWorld = record.flags & BSIMJOINTFLAG_WORLD;
        // Widened to 64 bits so that the subtraction cannot overflow on extreme numbers; a result
        // below 0 is then rejected.
        const int64_t a = int64_t(record.body1) - shift, b = int64_t(record.body2) - shift;
        // The second body is always required, the first only when the joint is not tied to the
        // world.
        if ((!toWorld && (a < 0 || a >= system->bodyCount || !system->bodies[a])) || b < 0 ||
            b >= system->bodyCount || !system->bodies[b]) {
            bBuildMessage("bSimulationSystemCreateJoints: Joint %u names a body outside the system (%d)\n",
                          uint32_t(j), toWorld ? record.body2 : record.body1);
            continue;
        }
        _TBBody* body1 = toWorld ? nullptr : system->bodies[a];
        _TBBody* body2 = system->bodies[b];
        TBVector anchor1, anchor2;
        // Copies, because the anchors are changed below and the data must stay as it is.
        bmVectorCopy(anchor1, record.anchor1);
        bmVectorCopy(anchor2, record.anchor2);
        if (!(flags & BSYSTEMFLAG_RAWANCHORS)) {
            // Bind-pose world points, made relative to each body's centre and
            // turned into its frame by the creator. The first body number names
            // a body record as stored, the skipped ones counted.
            const int stored = record.body1;
            // An index out of range becomes -1, so a bad record is treated as having no shape.
            const int shape = stored >= 0 && stored < data->bodyRecordCount ? data->bodies[stored].geometry : -1;
            const bool compound = shape >= 0 && shape < data->geometryCount &&
                                  data->geometries[shape].flags & BSIMGEOMFLAG_COMPOUND;
            // A world joint has no first body, so its first anchor stays a world point. Otherwise
            // an anchor at x = 5 on a body centred at x = 3 becomes 2.
            if (body1 && (compound || !toWorld))
                bmVectorSub(anchor1, body1->position);
            bmVectorSub(anchor2, body2->position);
            // The subtraction also touches the fourth component, which has to be 1 for a point.
            anchor1[3] = anchor2[3] = 1.0f;
            creation |= int(BJOINTFLAG_WORLDSPACEOFFSETS);
        }
        // A forced joint changes its type but is still given the recorded params.
        const EBJointType kind = fixed ? BJOINTTYPE_FIXED : EBJointType(record.kind);
        _TBJoint* joint = bcJointCreate(nullptr, body1, body2, anchor1, anchor2, creation, kind, record.params, user);
        if (!joint) {
            bBuildMessage("bSimulationSystemCreateJoints: Unable to create joint %u of type %d\n", uint32_t(j),
                          record.kind);
            continue;
        }
        // A fast spring's smaller record has no system kind, value or order.
        if (joint->type != BJOINTTYPE_FASTSPRING) {
            bJointSetSystem(joint, system->kind);
            joint->reserved = record.value;
            // bApplyToJoint passes this key when it puts the joint back into the simulation.
            joint->orderKey = record.order;
        }
        // A break force of 0 means the joint does not break.
        if (record.breakForce != 0.0f)
            bcJointMakeBreakable(joint, 0x2000, record.breakForce, 0.0f, nullptr);
        system->joints[j] = joint;
    }
}

namespace {

// A new engine torque curve scaled by the data's torque scale.
_TBControlGraph* bEngineTorqueCurve(float scale)
{
    // Only this small header is allocated. Its points refer to the shared table, so they must not
    // be freed or changed through the graph.
    auto* graph = static_cast<_TBControlGraph*>(bSimAllocate(sizeof(_TBControlGraph)));
    if (!graph)
        return nullptr;
    graph->scale = scale;
    graph->flags = 0;
    // Must match the row count of the table, as must the index 12 used for the last x value.
    graph->count = 13;
    graph->points = &engineTorqueData[0][0];
    graph->minX = engineTorqueData[0][0];
    graph->maxX = engineTorqueData[12][0];
    float low = engineTorqueData[0][1], high = low;
    for (const auto& point : engineTorqueData) {
        low = std::min(low, point[1]);
        high = std::max(high, point[1]);
    }
    // The limits are stored scaled while the points stay unscaled. The table runs from 0 to 550,
    // so a scale of 2 gives 0 and 1100.
    graph->minY = low * scale;
    graph->maxY = high * scale;
    return graph;
}

// A body of the system by a 1-based number, or null (with a message) when
// there is none; numbers below 1 name body 0.
_TBBody* bSystemBody(const _TBSimulationSystem* system, int number, int controller)
{
    // Worked in 64 bits so that subtracting 1 cannot overflow. Number 3 gives index 2, while 1, 0
    // and negative numbers give index 0.
    const int64_t index = std::max(int64_t(number) - 1, int64_t(0));
    if (index < system->bodyCount && system->bodies[index])
        return system->bodies[index];
    bBuildMessage("bSimulationSystemCreateControllers: Controller %u names a body outside the system (%d)\n",
                  uint32_t(controller), number);
    return nullptr;
}

void bFillGearBox(const _TBSimulationSystem* system, const _TBGearBoxData& in, _TBGearBoxParams* out, int k)
{
    // The size is the destination's, so the array in the data must be at least as large.
    std::memcpy(out->axles, in.axles, sizeof out->axles);
    out->throttle = in.throttle;
    out->gearCount = in.gearCount;
    out->gear = in.gear;
    out->gearFlags = in.gearFlags;
    out->finalDrive = in.finalDrive;
    out->upshiftRpm = in.upshiftRpm;
    out->downshiftRpm = in.downshiftRpm;
    out->engineRpm = in.engineRpm;
    // The clamp bounds the loop below, whatever count the data holds. A wheel without a body keeps
    // its place as null, so the remaining wheels still line up with their entries.
    out->wheelCount = std::clamp(in.wheelCount, 0, BCONTROLLER_MAXWHEELS);
    for (int i = 0; i < out->wheelCount; ++i)
        out->wheels[i] = bSystemBody(system, in.wheels[i], k);
    // Null when the allocation fails; the controller is built all the same.
    out->torqueGraph = bEngineTorqueCurve(in.torqueScale);
    out->differential = in.differential;
    out->maxGroundSpeed = in.maxGroundSpeed;
    std::memcpy(out->gearRatios, in.gearRatios, sizeof out->gearRatios);
}

void bFillSteering(const _TBSimulationSystem* system, const _TBSteeringData& in, _TBSteeringParams* out)
{
    out->power = in.power;
    out->steerFlags = in.steerFlags;
    out->centreAngle = in.centreAngle;
    out->angleRange = in.angleRange;
    out->angle = in.angle;
    out->targetAngle = in.targetAngle;
    out->rate = in.rate;
    // Each entry is a wheel joint when it names one, else a body turned directly.
    const int count = std::clamp(in.entryCount, 0, BCONTROLLER_MAXWHEELS);
    // Joints and bodies are packed into two separate lists, so an entry's position is lost, and
    // one that names neither is dropped without a message. Both counts are only incremented here
    // and rely on the caller's value-initialised params.
    for (int i = 0; i < count; ++i) {
        const int64_t e = in.entries[i];
        const int64_t j = std::max(e - 1, int64_t(0));
        _TBJoint* joint = j < system->jointCount ? system->joints[j] : nullptr;
        if (joint && joint->type == BJOINTTYPE_WHEEL) {
            out->wheelJoints[out->wheelJointCount++] = joint;
            continue;
        }
        const int64_t b = std::max(e, int64_t(0));
        if (b < system->bodyCount && system->bodies[b])
            out->bodies[out->bodyCount++] = system->bodies[b];
    }
}

void bFillBrake(const _TBSimulationSystem* system, const _TBBrakeData& in, _TBBrakeParams* out, int k)
{
    std::memcpy(out->axles, in.axles, sizeof out->axles);
    out->wheelCount = std::clamp(in.wheelCount, 0, BCONTROLLER_MAXWHEELS);
    for (int i = 0; i < out->wheelCount; ++i)
        out->wheels[i] = bSystemBody(system, in.wheels[i], k);
    // Here 0 means no reference body, while a wheel number of 0 would name body 0.
    out->referenceBody = in.referenceBody ? bSystemBody(system, in.referenceBody, k) : nullptr;
    out->power = in.power;
    out->mode = in.mode;
    out->factor = in.factor;
    out->maxBrake = in.maxBrake;
}

}   // namespace

void bSimulationSystemCreateControllers(_TBSimulationSystem* system, const _TBSimulationData* data, int, void* user)
{
    for (int k = 0; k < system->controllerCount; ++k) {
        const _TBSimulationControllerData& record = data->controllers[k];
        if (record.kind != BSIMCONTROLLER_GEARBOX && record.kind != BSIMCONTROLLER_STEERING &&
            record.kind != BSIMCONTROLLER_BRAKE) {
            if (bVerbose(BDVERBOSEMODULE_COLLISION))
                bPrintError("bSimulationSystemCreateControllers: Unsupported controller for systems\n");
            continue;
        }
        // Looked up before anything is allocated, so a bad number leaves nothing to release.
        _TBBody* body = bSystemBody(system, record.body, k);
        if (!body)
            continue;
        auto* controller = static_cast<_TBBodyController*>(bSimAllocate(sizeof(_TBBodyController)));
        if (!controller)
            continue;
        std::memset(static_cast<void*>(controller), 0, sizeof *controller);
        // The delete-graphs flag ties the torque curve made in bFillGearBox to the controller's
        // lifetime.
        controller->flags = BCONTROLLERFLAG_ACTIVE | BCONTROLLERFLAG_DELETEGRAPHSWITHCONTROLLER;
        controller->type = record.kind;
        controller->userData = user;
        bmVectorSet(controller->position, 0.0f, 0.0f, 0.0f, 1.0f);
        bmQuatZero(controller->orientation);
        // A scratch record that is filled for one kind and then handed over below; the controller
        // itself is not written by the fill functions.
        _TBBodyController params{};
        if (record.kind == BSIMCONTROLLER_GEARBOX)
            bFillGearBox(system, record.params.gearBox, &params.gearBox, k);
        else if (record.kind == BSIMCONTROLLER_STEERING)
            bFillSteering(system, record.params.steering, &params.steering);
        else
            bFillBrake(system, record.params.brake, &params.brake, k);
        // The address of wing is passed for each of the three kinds, which requires the parameter
        // members to share one address. The controller's type is already set at this point.
        bcControllerSetParams(controller, &params.wing);
        controller->id = int32_t(record.id);
        system->controllers[k] = controller;
        // Attached last, once the parameters, id and slot are in place.
        bControllerAttach(controller, body);
    }
}
