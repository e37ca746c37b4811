// Camera nodes: a camera placed in a world.
//
// A camera node owns an engine camera that looks through the node's
// transform and belongs to the world's camera context; a script
// ("faSetActiveCamera") or the game makes it the one a viewport looks
// through. Three kinds move their camera by themselves each frame, each
// driven by its entity class:
//
//  - the follow camera keeps a target node in view at a distance and
//    height, closing gaps at rates given per second, turned by pad 0's
//    C-stick, and pulled in where the world's geometry is in the way;
//  - the security camera sweeps to and fro about its vertical axis
//    (CFSecurityTransform), holding at each end;
//  - the tracking camera sits at a source (a node, a node of a prop's
//    actor, or a point running along a spline, CFSplineTransform) and looks
//    at a target of the same kinds.
#pragma once
#include <cstdint>

#include "bMaths/bMathsTypes.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeAdvanced.h"
#include "frRuntime/CFWorldNodeSpline.h"

class CFCamera;
class CFController;

class CFWorldNodeCamera : public CFWorldNodeAdvanced {
public:
    CFWorldNodeCamera();
    // Destroys the camera and leaves the world's viewports.
    ~CFWorldNodeCamera() override;

    // Makes the camera and reads its field of view (radians) and clip planes.
    void ParseNode(CFMode_World* world) override;
    // On pass 0 the camera looks through the node's transform.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // On pass 0 the camera is destroyed.
    void PreShutdown(int pass) override;
    // The copy gets a camera of its own, in no context.
    void fReplicateNodeData(CFWorldNode* copy) override;
    // A new camera for the node.
    virtual CFCamera* CreateCamera();

    CFCamera* fCamera = nullptr;

protected:
    // Destroys the camera, leaving its context and any viewport.
    void fDestroyCamera();
};

class CFWorldNodeFollowCamera : public CFWorldNodeCamera {
public:
    CFWorldNodeFollowCamera();
    ~CFWorldNodeFollowCamera() override;

    // On pass 0 the pad controller, the target and the first focus point.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    void Update() override;

    CFTransform* fTargetTransform = nullptr;   // referenced
    TBVector fFocusPoint = {0.0f, 0.0f, 0.0f, 1.0f};
    CFController* fController = nullptr;

private:
    // Where the focus point wants to be: ahead of the target and raised.
    void fFocusGoal(TBVector goal) const;
};

// Sweeps a base orientation about its vertical axis and back, holding at each end.
class CFSecurityTransform : public CFTransform {
public:
    CFSecurityTransform();
    ~CFSecurityTransform() override;

    // The orientation swept (referenced; null: the identity).
    void SetBaseTransform(CFTransform* base);
    void SetEvaluation(float sweepTime, float holdTime, float sweepAngle);
    // Places the transform at the time, in seconds.
    void Evaluate(float time);

    CFTransform* fBaseTransform = nullptr;
    float fSweepTime = 1.0f;
    float fHoldTime = 1.0f;
    float fSweepAngle = 1.0f;   // degrees
    float fTime = 0.0f;
};

class CFWorldNodeSecurityCamera : public CFWorldNodeCamera {
public:
    CFWorldNodeSecurityCamera();
    ~CFWorldNodeSecurityCamera() override;

    // On pass 0 the sweeping transform, from the node's placement.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    void Update() override;

    CFSecurityTransform* fSecurityTransform = nullptr;   // referenced
    float fTime = 0.0f;
};

// A point running along a spline node at a speed.
class CFSplineTransform : public CFTransform {
public:
    explicit CFSplineTransform(CFWorldNodeSpline* spline);

    void SetEvaluation(EPSEEvalSplineLoopMode loop, EPSEEvalSplinePosition position, float speed, float time);
    // Places the transform at the time, in seconds; turned along the spline with the orientation flag.
    virtual void Evaluate(float time);

    CFWorldNodeSpline* fSpline;
    EPSEEvalSplineLoopMode fLoopMode = EPSE_SPLINE_WRAP;
    EPSEEvalSplinePosition fPositionMode = EPSE_SPLINE_FRACTION;
    float fSplineValue = 0.0f;
    float fSpeed = 0.5f;
    float fRoll = 0.0f;
};

class CFWorldNodeTrackingCamera : public CFWorldNodeCamera {
public:
    CFWorldNodeTrackingCamera();
    ~CFWorldNodeTrackingCamera() override;

    // On pass 0 the tracking transform and its source and target.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    void Update() override;

    CFSplineTransform* fSourceSpline = nullptr;
    CFActorNodeTransform* fSourceActorNode = nullptr;
    CFSplineTransform* fTargetSpline = nullptr;
    CFActorNodeTransform* fTargetActorNode = nullptr;
    CFTrackingTransform* fTracking = nullptr;
    float fTime = 0.0f;

private:
    // The transform of the node of the CRC as a source or target: a spline
    // point, a node of a prop's actor, or the node's own; null without a node.
    CFTransform* fEnd(CFMode_World* world, uint32_t crc, const char* actorNode, CFSplineTransform** spline,
                      CFActorNodeTransform** actor);
};
