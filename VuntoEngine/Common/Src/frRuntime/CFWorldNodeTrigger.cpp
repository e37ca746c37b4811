// Trigger volumes: their records and point tests.
#include "frRuntime/CFWorldNodeTrigger.h"

#include <cstring>

#include "bCollision/bCollisionTypes.h"
#include "bMaths/bMathsGeom.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFMode_World.h"

namespace {

// The point carried into the node's local space (by the given inverse, or the node's).
void fToLocal(const CFWorldNode* node, const float* point, const float (*inverse)[4], TBVector local)
{
    // The fourth component is 1 so that the matrix's translation applies and the point is treated
    // as a position, not a direction.
    const TBVector world = {point[0], point[1], point[2], 1.0f};
    TBMatrix own;
    if (!inverse) {
        // A node without a transform sits at the world origin unturned, so its local space is
        // world space and the point passes through unchanged.
        if (!node->fTransform) {
            bmVectorCopy(local, world);
            return;
        }
        // The node's inverse is fetched again on each such call; a caller that tests many points
        // against one node can fetch it once and pass it in instead.
        node->fTransform->GetInverseMatrix(own);
        inverse = own;
    }
    bmMatMultiplyVector2(local, inverse, world);
}

// Takes the next count floats from the parser in file order, so the order of calls in each
// ParseNode below must match the order of the fields in the world file.
void fReadFloats(CFWorldFileParser& parser, float* values, int count)
{
    for (int i = 0; i < count; i++)
        values[i] = parser.fGetNextFloat();
}

}   // namespace

CFWorldNodeTriggerBox::CFWorldNodeTriggerBox() : CFWorldNode(FWORLDNODETYPE_TRIGGER, FWORLDNODESUBTYPE_TRIGGERBOX) {}

void CFWorldNodeTriggerBox::ParseNode(CFMode_World* world)
{
    CFWorldNode::ParseNode(world);
    fReadFloats(world->fParser, boxMin, 3);
    fReadFloats(world->fParser, boxMax, 3);
}

void CFWorldNodeTriggerBox::fReplicateNodeData(CFWorldNode* copy)
{
    CFWorldNode::fReplicateNodeData(copy);
    // The cast gives null when the copy is of another class; then only the base node's data is
    // copied.
    if (auto* box = dynamic_cast<CFWorldNodeTriggerBox*>(copy)) {
        std::memcpy(box->boxMin, boxMin, sizeof boxMin);
        std::memcpy(box->boxMax, boxMax, sizeof boxMax);
    }
}

// Each axis must pass on its own, and both bounds are exclusive. With boxMin -1 and boxMax 1 on x,
// a local x of 0.5 passes and exactly 1 fails. A box whose minimum is not below its maximum on
// some axis, such as the all-zero default, holds no point. Because the test is negated, a NaN
// coordinate also counts as outside.
int CFWorldNodeTriggerBox::ContainsPoint(float* point)
{
    TBVector local;
    fToLocal(this, point, nullptr, local);
    for (int axis = 0; axis < 3; axis++)
        if (!(local[axis] < boxMax[axis] && local[axis] > boxMin[axis]))
            return 0;
    return 1;
}

CFWorldNodeTriggerSphere::CFWorldNodeTriggerSphere()
    : CFWorldNode(FWORLDNODETYPE_TRIGGER, FWORLDNODESUBTYPE_TRIGGERSPHERE)
{
}

void CFWorldNodeTriggerSphere::ParseNode(CFMode_World* world)
{
    CFWorldNode::ParseNode(world);
    radius = world->fParser.fGetNextFloat();
}

void CFWorldNodeTriggerSphere::fReplicateNodeData(CFWorldNode* copy)
{
    CFWorldNode::fReplicateNodeData(copy);
    if (auto* sphere = dynamic_cast<CFWorldNodeTriggerSphere*>(copy))
        sphere->radius = radius;
}

// The length is measured in local space, so the radius is in the node's own units and a scaled
// node scales the sphere. A radius of 0 holds nothing, not even the centre.
int CFWorldNodeTriggerSphere::ContainsPoint(float* point)
{
    TBVector local;
    fToLocal(this, point, nullptr, local);
    return bmVectorLen(local) < radius;
}

CFWorldNodeTriggerPlane::CFWorldNodeTriggerPlane() : CFWorldNode(FWORLDNODETYPE_TRIGGER, FWORLDNODESUBTYPE_TRIGGERPLANE) {}

void CFWorldNodeTriggerPlane::ParseNode(CFMode_World* world)
{
    CFWorldNode::ParseNode(world);
    CFWorldFileParser& parser = world->fParser;
    width = parser.fGetNextFloat();
    height = parser.fGetNextFloat();
    axis = parser.fGetNextInt();
}

void CFWorldNodeTriggerPlane::fReplicateNodeData(CFWorldNode* copy)
{
    CFWorldNode::fReplicateNodeData(copy);
    if (auto* plane = dynamic_cast<CFWorldNodeTriggerPlane*>(copy)) {
        plane->width = width;
        plane->height = height;
        plane->axis = axis;
    }
}

// Only the coordinate along the local normal is returned: for the XZ plane a local point (3, -2,
// 5) gives -2, which is behind the plane. When an inverse is passed, the node's own transform is
// not read, so the caller must keep that matrix in step with the node.
float CFWorldNodeTriggerPlane::TestPoint(float* point, float (*inverse)[4])
{
    TBVector local;
    fToLocal(this, point, inverse, local);
    switch (axis) {
    case FTRIGGERPLANE_XZ:
        return local[1];
    case FTRIGGERPLANE_XY:
        return local[2];
    case FTRIGGERPLANE_ZY:
        return local[0];
    default:
        return 0.0f;
    }
}

// Builds the local unit normal from the axis, turns it by the node's orientation and takes the
// distance from the node's position. Width and height play no part, so the result is an unbounded
// plane.
int CFWorldNodeTriggerPlane::GetCollisionPlane(_TBCollisionPlane* plane)
{
    TBVector normal = {0.0f, 0.0f, 0.0f, 1.0f};
    if (axis == FTRIGGERPLANE_XZ)
        normal[1] = 1.0f;
    else if (axis == FTRIGGERPLANE_XY)
        normal[2] = 1.0f;
    else if (axis == FTRIGGERPLANE_ZY)
        normal[0] = 1.0f;
    TBVector position = {0.0f, 0.0f, 0.0f, 1.0f};
    if (fTransform) {
        TBMatrix orientation;
        fTransform->GetOrientationMatrix(orientation);
        TBVector local;
        // The multiplication writes into normal, so its input is a separate copy.
        bmVectorCopy(local, normal);
        bmMatMultiplyVector2(normal, orientation, local);
        bmVectorCopy(position, fTransform->fPosition);
    }
    for (int i = 0; i < 3; i++)
        plane->normal[i] = normal[i];
    // The distance is the node's position projected on the normal, so points on the plane have
    // this same dot product with it. Without a transform the position is the origin.
    plane->distance = bmVectorDot(position, normal);
    return 1;
}

CFWorldNodeTriggerBeam::CFWorldNodeTriggerBeam() : CFWorldNode(FWORLDNODETYPE_TRIGGER, FWORLDNODESUBTYPE_TRIGGERBEAM) {}

void CFWorldNodeTriggerBeam::ParseNode(CFMode_World* world)
{
    CFWorldNode::ParseNode(world);
    CFWorldFileParser& parser = world->fParser;
    fReadFloats(parser, beamEnd, 3);
    // The file holds only three components; the fourth is set here to keep beamEnd a position.
    beamEnd[3] = 1.0f;
    radius = parser.fGetNextFloat();
}

void CFWorldNodeTriggerBeam::fReplicateNodeData(CFWorldNode* copy)
{
    CFWorldNode::fReplicateNodeData(copy);
    if (auto* beam = dynamic_cast<CFWorldNodeTriggerBeam*>(copy)) {
        bmVectorCopy(beam->beamEnd, beamEnd);
        beam->radius = radius;
    }
}

// Measures to the nearest point of the section, not of the endless line. With beamEnd (0, 0, 10)
// and radius 2, a local point (0, 1, 11) is about 1.41 from the end and inside, while (0, 1, 12)
// is about 2.24 away and outside.
int CFWorldNodeTriggerBeam::ContainsPoint(float* point)
{
    TBVector local;
    fToLocal(this, point, nullptr, local);
    const TBVector origin = {0.0f, 0.0f, 0.0f, 1.0f};
    return bmVectorDistanceFromLineSection(origin, beamEnd, local, nullptr) < radius;
}

// Accepts null and answers false. Trigger planes share the node type but are left out, since they
// have a side and no inside.
bool frIsTriggerZone(const CFWorldNode* node)
{
    return node && node->fType == FWORLDNODETYPE_TRIGGER &&
           (node->fSubType == FWORLDNODESUBTYPE_TRIGGERBOX || node->fSubType == FWORLDNODESUBTYPE_TRIGGERSPHERE ||
            node->fSubType == FWORLDNODESUBTYPE_TRIGGERBEAM);
}

// Picks the shape by its class, not by the type fields that frIsTriggerZone reads. A null node
// fails each cast, so it ends at 0 like a plane or any other node.
int frTriggerZoneContainsPoint(CFWorldNode* node, float* point)
{
    if (auto* box = dynamic_cast<CFWorldNodeTriggerBox*>(node))
        return box->ContainsPoint(point);
    if (auto* sphere = dynamic_cast<CFWorldNodeTriggerSphere*>(node))
        return sphere->ContainsPoint(point);
    if (auto* beam = dynamic_cast<CFWorldNodeTriggerBeam*>(node))
        return beam->ContainsPoint(point);
    return 0;
}
