// The records of props, simulation nodes and simulation objects.
#include "worldscript/worldscriptProps.h"

#include <utility>

#include "bKernel/bString.h"

// Writes props, simulation nodes, simulation objects, collision nodes and joints as ordered
// tokens. wsPropRecord holds what a prop and a simulation object have in common; it leaves the
// node record to its callers, which must write the advanced one first. The simulation, collision
// and joint records start from the common node record instead. Some values appear only after a
// certain flag or kind, so those records vary in length.
void wsPropRecord(WsTokens* out, const WsProp& prop)
{
    wsFlags(out, {prop.lightMapVariants, prop.animationTree});
    out->push_back(wsInt(prop.animationCount));
    // Unlike the advanced record's draw distance, this one leaves the float out when unset: none
    // gives 0, and 50 gives 1 and then 50.
    out->push_back(wsInt(prop.drawDistance.has_value()));
    if (prop.drawDistance)
        out->push_back(wsFloat(*prop.drawDistance));
    // A set levelCount is written as it stands and does not change how many pairs the loop below
    // writes, which is one for each entry in levels.
    out->push_back(wsInt(prop.levelCount.value_or(int32_t(prop.levels.size()))));
    out->push_back(wsInt(prop.actorDeploy));
    for (const WsPropLevel& level : prop.levels) {
        out->push_back(wsString(level.mesh));
        out->push_back(wsFloat(level.distance));
    }
    out->push_back(wsString(prop.animationSet));
    out->push_back(wsInt(prop.animationDeploy));
    out->push_back(wsHex(prop.defaultAnimation));
    out->push_back(wsInt(prop.stencilShadow));
    out->push_back(wsString(prop.shadowActor));
    out->push_back(wsInt(prop.shadowDeploy));
    out->push_back(wsInt(prop.lightCount));
    wsFlags(out, {prop.ownRig, prop.animationMovesNode, prop.noScaleAnimation});
    out->push_back(wsString(prop.collisionMesh));
    out->push_back(wsInt(prop.collisionDeploy));
}

void wsProp(WsTokens* out, const WsProp& prop)
{
    wsAdvancedNode(out, prop.node);
    wsPropRecord(out, prop);
    // The cast keeps the bits but can turn the number negative: red 255 with thickness 10 is
    // 0xFF00000A, written as -16777206.
    out->push_back(wsInt(int32_t(prop.outline)));
}

void wsSimulation(WsTokens* out, const WsSimulation& s)
{
    wsNode(out, s.node);
    wsFloats(out, s.gravity, 3);
    for (float value : {s.methodParameter, s.subStepRate, s.minStepRate})
        out->push_back(wsFloat(value));
    for (int32_t value : {s.method, s.maxContacts, s.pairOrder, int32_t(s.flag10), int32_t(s.flag20), s.solver,
                          s.maxBodies, s.maxJoints, s.pointsPerContact})
        out->push_back(wsInt(value));
    // The leading 0 is a constant with no field in WsSimulation; it holds a place before the
    // maximum speed.
    for (float value : {0.0f, s.maxSpeed, s.maxAngularSpeed, s.airViscosity, s.springFactor})
        out->push_back(wsFloat(value));
    wsFloats(out, s.sleep, 4);
    wsFlags(out, {s.restTest, s.unscaledThresholds});
    for (float value : {s.restTime, s.restDistance, s.restAngle})
        out->push_back(wsFloat(value));
    // Two more constants hold places here, ahead of the joint values.
    for (int32_t value : {0, 0, s.jointsPerGroup, s.rows})
        out->push_back(wsInt(value));
}

void wsSimulationObject(WsTokens* out, const WsSimulationObject& object)
{
    // Calls the two parts rather than wsProp, because the kind must follow the prop record
    // directly; the prop's outline is therefore not written.
    wsAdvancedNode(out, object.prop.node);
    wsPropRecord(out, object.prop);
    out->push_back(wsInt(object.kind));
    // Any other kind ends the record here, and the class, collision masks and data in the struct
    // are ignored.
    if (object.kind != 0 && object.kind != 1)
        return;
    wsClassOrNone(out, object.entityClass);
    out->push_back(wsHex(object.collisionGroup));
    out->push_back(wsHex(object.collisionExclusion));
    // A body ends with one int, a system with its data name and deploy value.
    if (object.kind == 0) {
        out->push_back(wsInt(object.mergeRoot));
    } else {
        out->push_back(wsString(object.data));
        out->push_back(wsInt(object.dataDeploy));
    }
}

void wsCollisionNode(WsTokens* out, const WsCollisionNode& node)
{
    wsNode(out, node.node);
    // Each flag is an int of its own, not a bit in a mask, so the order of this list matters.
    for (bool flag : {node.dynamic, node.autoBounds, node.noSelfTest, node.neverPaired, node.noSiblings, node.noDescent})
        out->push_back(wsInt(flag));
    out->push_back(wsInt(node.divisionSize));
}

void wsJoint(WsTokens* out, const WsJoint& joint)
{
    wsNode(out, joint.node);
    out->push_back(wsInt(joint.kind));
    // The pairs hold pointers to the names, which avoids copying the strings. Each object gives
    // its name's CRC and then its body id.
    for (const auto& [name, id] : {std::pair{&joint.object1, joint.bodyId1}, std::pair{&joint.object2, joint.bodyId2}}) {
        // An empty name, meaning the world, is written as 0 without being hashed.
        out->push_back(wsHex(name->empty() ? 0u : bkStringLwrCRC(name->c_str(), 0)));
        out->push_back(wsHex(id));
    }
    for (float v : joint.secondAnchor)
        out->push_back(wsFloat(v));
    for (bool flag : {joint.active, joint.solved, joint.createFlag29, joint.breakable, joint.worldAxes,
                      joint.movementSphere})
        out->push_back(wsInt(flag));
    for (float v : {joint.springFactor, joint.limitSpringFactor, joint.dampingFactor, joint.jointSize,
                    joint.linearFriction, joint.angularFriction})
        out->push_back(wsFloat(v));
    // Present only if the breakable flag above was 1; otherwise the axes follow the angular
    // friction directly.
    if (joint.breakable)
        out->push_back(wsFloat(joint.breakingThreshold));
    for (int32_t axis : joint.axes)
        out->push_back(wsInt(axis));
    for (float v : joint.limits)
        out->push_back(wsFloat(v));
    for (float v : joint.parameters)
        out->push_back(wsFloat(v));
    out->push_back(wsFloat(joint.torque));
}
