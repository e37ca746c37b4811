// Trigger volumes: invisible shapes that scripts and game code ask whether a
// point is inside (a box, a sphere, a beam), or on which side of a plane it
// is. Each shape lives in its node's local space: a world point is first
// carried into that space by the inverse of the node's matrix, so the
// shapes move, turn and scale with their node. They draw nothing and have
// no update of their own.
#pragma once
#include <cstdint>

#include "bMaths/bMathsTypes.h"
#include "frRuntime/CFWorldNode.h"

struct _TBCollisionPlane;

class CFWorldNodeTriggerBox : public CFWorldNode {
public:
    CFWorldNodeTriggerBox();
    void ParseNode(CFMode_World* world) override;
    void fReplicateNodeData(CFWorldNode* copy) override;
    // 1 when the point lies strictly inside the box, else 0.
    int ContainsPoint(float* point);

    float boxMin[3] = {};
    float boxMax[3] = {};
};

class CFWorldNodeTriggerSphere : public CFWorldNode {
public:
    CFWorldNodeTriggerSphere();
    void ParseNode(CFMode_World* world) override;
    void fReplicateNodeData(CFWorldNode* copy) override;
    // 1 when the point lies strictly within the radius of the node's origin, else 0.
    int ContainsPoint(float* point);

    float radius = 0.0f;
};

// Which local plane a trigger plane lies in.
enum EFTriggerPlaneAxis : int32_t {
    FTRIGGERPLANE_XZ = 0,   // normal +Y
    FTRIGGERPLANE_XY = 1,   // normal +Z
    FTRIGGERPLANE_ZY = 2,   // normal +X
};

class CFWorldNodeTriggerPlane : public CFWorldNode {
public:
    CFWorldNodeTriggerPlane();
    void ParseNode(CFMode_World* world) override;
    void fReplicateNodeData(CFWorldNode* copy) override;
    // The point's signed distance along the plane's local normal (0 for an
    // axis of no plane); the rectangle's extent is the caller's to check.
    // With an inverse given, it is the world-to-local matrix used.
    float TestPoint(float* point, float (*inverse)[4]);
    // The plane in world space (a zero normal for an axis of no plane); 1.
    int GetCollisionPlane(_TBCollisionPlane* plane);

    float width = 0.0f;    // full sizes of the rectangle centred on the node
    float height = 0.0f;
    int32_t axis = FTRIGGERPLANE_XZ;
};

class CFWorldNodeTriggerBeam : public CFWorldNode {
public:
    CFWorldNodeTriggerBeam();
    void ParseNode(CFMode_World* world) override;
    void fReplicateNodeData(CFWorldNode* copy) override;
    // 1 when the point lies strictly within the radius of the beam (its
    // ends rounded), else 0.
    int ContainsPoint(float* point);

    TBVector beamEnd = {0.0f, 0.0f, 0.0f, 1.0f};   // the beam runs from the local origin to here
    float radius = 0.0f;
};

// Whether the node is a trigger zone: a box, a sphere or a beam.
bool frIsTriggerZone(const CFWorldNode* node);
// 1 when the node is a trigger zone holding the point, else 0.
int frTriggerZoneContainsPoint(CFWorldNode* node, float* point);
