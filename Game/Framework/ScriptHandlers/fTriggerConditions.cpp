// The conditions on trigger boxes, spheres and planes.
#include <cstring>

#include "Framework/ScriptHandlers/fScriptConditions.h"
#include "Framework/ScriptHandlers/fScriptNodes.h"
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeTrigger.h"

namespace {

// The reference's trigger node of the subtype, or null. Only the engine's
// trigger classes are made with the trigger type, so the type tells the class.
template <class Trigger, EFWorldNodeSubType SubType>
Trigger* TriggerNode(const TFNodeReference& reference)
{
    CFWorldNode* node = reference.node;
    return node && node->fType == FWORLDNODETYPE_TRIGGER && node->fSubType == SubType ? static_cast<Trigger*>(node)
                                                                                        : nullptr;
}

CFWorldNodeTriggerBox* Box(const TFNodeReference& reference)
{
    return TriggerNode<CFWorldNodeTriggerBox, FWORLDNODESUBTYPE_TRIGGERBOX>(reference);
}
CFWorldNodeTriggerSphere* Sphere(const TFNodeReference& reference)
{
    return TriggerNode<CFWorldNodeTriggerSphere, FWORLDNODESUBTYPE_TRIGGERSPHERE>(reference);
}
CFWorldNodeTriggerPlane* Plane(const TFNodeReference& reference)
{
    return TriggerNode<CFWorldNodeTriggerPlane, FWORLDNODESUBTYPE_TRIGGERPLANE>(reference);
}

// Whether the shape holds the point; false when either is missing.
template <class Shape>
unsigned int Contains(Shape* shape, const float* point)
{
    if (!shape || !point)
        return 0;
    TBVector p = {point[0], point[1], point[2], 1.0f};
    return shape->ContainsPoint(p) ? 1 : 0;
}

// The point's signed distance from the plane.
float Side(CFWorldNodeTriggerPlane* plane, const float* point)
{
    TBVector p = {point[0], point[1], point[2], 1.0f};
    return plane->TestPoint(p, nullptr);
}

unsigned int InFront(CFWorldNodeTriggerPlane* plane, const float* point)
{
    return plane && point && Side(plane, point) > 0.0f ? 1 : 0;
}
unsigned int Behind(CFWorldNodeTriggerPlane* plane, const float* point)
{
    return plane && point && Side(plane, point) < 0.0f ? 1 : 0;
}

// Which side a crossing must reach to count.
enum ECrossingSide { CROSS_EITHER, CROSS_TOFRONT, CROSS_TOBACK };

// The crossing rule of the four crossing conditions. Without a point the
// block stays as it is; otherwise the first evaluation only records the
// point, and each later one answers whether the way from the recorded point
// to this one crosses the plane (reaching the side asked for, tested
// first) and records this one.
unsigned int Crossed(const float* point, CFWorldNodeTriggerPlane* plane, TBVector last, uint8_t& valid,
                     ECrossingSide side)
{
    if (!point)
        return 0;
    unsigned int answer = 0;
    if (!valid) {
        valid = 1;
    } else if (plane) {
        const bool sideReached = side == CROSS_EITHER || (side == CROSS_TOFRONT ? InFront(plane, point)
                                                                                : Behind(plane, point));
        answer = sideReached && CollideLine(last, point, plane) ? 1 : 0;
    }
    bmVectorSet(last, point[0], point[1], point[2], 1.0f);
    return answer;
}

}   // namespace

int CollideLine(const float* from, const float* to, CFWorldNodeTriggerPlane* plane)
{
    TBMatrix inverse;
    if (plane->fTransform)
        plane->fTransform->GetInverseMatrix(inverse);
    else
        std::memcpy(inverse, bIdentityMatrix, sizeof(TBMatrix));
    TBVector a = {from[0], from[1], from[2], 1.0f};
    TBVector b = {to[0], to[1], to[2], 1.0f};
    const float da = plane->TestPoint(a, inverse);
    const float db = plane->TestPoint(b, inverse);
    if ((da < 0.0f) == (db < 0.0f))
        return 0;
    TBVector localA, localB;
    bmMatMultiplyVector2(localA, inverse, a);
    bmMatMultiplyVector2(localB, inverse, b);
    // The sides differ, so db - da is not 0.
    const float t = db / (db - da);
    const float s = 1.0f - t;
    TBVector crossing;
    for (int i = 0; i < 3; i++)
        crossing[i] = localA[i] * t + localB[i] * s;
    float u = 0.0f, v = 0.0f;
    switch (plane->axis) {
    case FTRIGGERPLANE_XZ:
        u = crossing[0], v = crossing[2];
        break;
    case FTRIGGERPLANE_XY:
        u = crossing[0], v = crossing[1];
        break;
    case FTRIGGERPLANE_ZY:
        u = crossing[2], v = crossing[1];
        break;
    default:
        break;
    }
    const float halfWidth = plane->width * 0.5f, halfHeight = plane->height * 0.5f;
    return -halfWidth <= u && u <= halfWidth && -halfHeight <= v && v <= halfHeight ? 1 : 0;
}

unsigned int IsCameraInsideTriggerBox(CFIsCameraInsideTriggerBox* parms)
{
    return Contains(Box(parms->fTriggerBox), ScriptCameraPosition());
}

unsigned int IsNodeInsideTriggerBox(CFIsNodeInsideTriggerBox* parms)
{
    return Contains(Box(parms->fTriggerBox), ScriptNodePosition(parms->fNode.node));
}

unsigned int IsCameraInsideTriggerSphere(CFIsCameraInsideTriggerSphere* parms)
{
    return Contains(Sphere(parms->fTriggerSphere), ScriptCameraPosition());
}

unsigned int IsNodeInsideTriggerSphere(CFIsNodeInsideTriggerSphere* parms)
{
    return Contains(Sphere(parms->fTriggerSphere), ScriptNodePosition(parms->fNode.node));
}

unsigned int IsCameraInFrontOfTriggerPlane(CFIsCameraInFrontOfTriggerPlane* parms)
{
    return InFront(Plane(parms->fTriggerPlane), ScriptCameraPosition());
}

unsigned int IsCameraBehindTriggerPlane(CFIsCameraBehindTriggerPlane* parms)
{
    return Behind(Plane(parms->fTriggerPlane), ScriptCameraPosition());
}

unsigned int IsNodeInFrontOfTriggerPlane(CFIsNodeInFrontOfTriggerPlane* parms)
{
    // The target is tested first: a missing one is in front, even of a missing plane.
    const float* point = ScriptNodePosition(parms->fNode.node);
    return point ? InFront(Plane(parms->fTriggerPlane), point) : 1;
}

unsigned int IsNodeBehindTriggerPlane(CFIsNodeBehindTriggerPlane* parms)
{
    return Behind(Plane(parms->fTriggerPlane), ScriptNodePosition(parms->fNode.node));
}

unsigned int DidCameraCrossTriggerPlane(CFDidCameraCrossTriggerPlane* parms)
{
    return Crossed(ScriptCameraPosition(), Plane(parms->fTriggerPlane), parms->fLastPosition,
                   parms->fLastPositionValid, CROSS_EITHER);
}

unsigned int DidNodeCrossTriggerPlane(CFDidNodeCrossTriggerPlane* parms)
{
    return Crossed(ScriptNodePosition(parms->fNode.node), Plane(parms->fTriggerPlane), parms->fLastPosition,
                   parms->fLastPositionValid, CROSS_EITHER);
}

unsigned int DidNodeCrossTriggerPlaneToFront(CFDidNodeCrossTriggerPlaneToFront* parms)
{
    return Crossed(ScriptNodePosition(parms->fNode.node), Plane(parms->fTriggerPlane), parms->fLastPosition,
                   parms->fLastPositionValid, CROSS_TOFRONT);
}

unsigned int DidNodeCrossTriggerPlaneToBack(CFDidNodeCrossTriggerPlaneToBack* parms)
{
    return Crossed(ScriptNodePosition(parms->fNode.node), Plane(parms->fTriggerPlane), parms->fLastPosition,
                   parms->fLastPositionValid, CROSS_TOBACK);
}
