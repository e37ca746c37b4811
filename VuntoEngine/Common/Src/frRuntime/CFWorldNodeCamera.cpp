// Camera nodes and the transforms that move them.
#include "frRuntime/CFWorldNodeCamera.h"

#include <cmath>

#include "GameSchema/fEntityClasses.h"
#include "bCollision/bCollisionTypes.h"
#include "bInput/bInput.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFCamera.h"
#include "feCore/CFCameraContext.h"
#include "feCore/CFController.h"
#include "feCore/CFFactoryClass.h"
#include "feCore/CFModeStack.h"
#include "feCore/CFSystem.h"
#include "feCore/fControllerChannel.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeProp.h"
#include "frRuntime/CFWorldSector.h"
#include "frRuntime/frNodeFactories.h"
#include "frRuntime/frRuntime.h"

namespace {

// Radians per degree: multiplying turns degrees into radians, dividing turns radians into degrees.
constexpr float FDEGREES = BM_PI / 180.0f;
constexpr unsigned int FCAMERA_NODEFLAGS = 0xE0000000;

// The node's entity class as the generated class of that id, or null when it is another.
template <class Class>
const Class* fClassOf(const CFWorldNode* node, int id)
{
    // The id test stands in for a dynamic cast, so each caller must pair the class with its own
    // id.
    return node->fEntityClass && node->fEntityClass->fId == id ? static_cast<const Class*>(node->fEntityClass)
                                                               : nullptr;
}

// The share of a gap closed this frame by a smoothing given per second.
float fSmoothing(float s) { return 1.0f - bmPow(1.0f - s, CFSystem::deltaTSeconds); }

// Releases a transform the slot holds and empties the slot.
template <class Transform>
void fDrop(Transform*& slot)
{
    if (slot)
        slot->Release();
    slot = nullptr;
}

// The world mode most recently pushed on the mode stack, or null.
CFMode_World* fLatestWorld()
{
    if (!feModeStack)
        return nullptr;
    // Searched from the top down; the cast passes over modes of other kinds that share the stack.
    for (int i = feModeStack->fModeCount - 1; i >= 0; i--)
        if (auto* world = dynamic_cast<CFMode_World*>(feModeStack->fModes[i]))
            return world;
    return nullptr;
}

// The follow camera's input channels: pad 0's C-stick across and along.
_TFInputChannelDesc followCamInputs[2] = {
    {"LeftRight", "Move camera left and right", 4, 0, 0, 0},
    {"MoveInOut", "Move camera in and out", 4, 0, 0, 0},
};
// The bindings are handed over without a count; the entry with channel -1 closes the list.
_TFInputBindingDesc followCamInputBindings[3] = {{0, 0xE5, 0, 0}, {1, 0xE6, 0, 0}, {-1, 0, 0, 0}};

}   // namespace

// ------------------------------------------------------------------ camera

CFWorldNodeCamera::CFWorldNodeCamera() : CFWorldNodeAdvanced(FWORLDNODETYPE_CAMERA, FWORLDNODESUBTYPE_DEFAULT) {}

// Harmless after PreShutdown has already destroyed the camera, since fCamera is null by then.
CFWorldNodeCamera::~CFWorldNodeCamera() { fDestroyCamera(); }

// Looks in both the node's world and its tree's world, either of which may be null. Viewports are
// cleared before the delete so that none is left with a pointer to this node.
void CFWorldNodeCamera::fDestroyCamera()
{
    // No viewport may keep looking through a camera node that is going.
    for (CFMode_World* world : {fGetWorld(), fTreeWorld})
        if (world)
            for (TFWorldViewport& viewport : world->fViewports)
                if (viewport.camera == this)
                    viewport.camera = nullptr;
    delete fCamera;
    fCamera = nullptr;
}

// Virtual so that a derived node can supply another camera; ParseNode and fReplicateNodeData both
// create theirs through it.
CFCamera* CFWorldNodeCamera::CreateCamera()
{
    return new ("File", 0, FALLOC_RUNTIME) CFCamera("CFCamera", FCAMERA_NODEFLAGS);
}

// The three floats follow the base node's record, in this order.
void CFWorldNodeCamera::ParseNode(CFMode_World* world)
{
    CFWorldNodeAdvanced::ParseNode(world);
    fCamera = CreateCamera();
    CFWorldFileParser& parser = world->fParser;
    const float fov = parser.fGetNextFloat();
    const float nearClip = parser.fGetNextFloat();
    const float farClip = parser.fGetNextFloat();
    // Tested only after the floats are read, so the parser stands at the same place in the record
    // whether or not a camera could be made.
    if (!fCamera)
        return;
    // The file holds radians and the camera is given degrees: 1.0472 becomes about 60.
    fCamera->SetFov(fov / FDEGREES, -1.0f, FCHANGE_ATONCE, 1.0f);
    fCamera->SetClipPlanes(nearClip, farClip);
    if (world->fCameraContext)
        world->fCameraContext->AddCamera(fCamera);
}

// Derived cameras call this first and then, on the same pass, point the camera at a transform of
// their own, which replaces the one set here.
void CFWorldNodeCamera::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeAdvanced::PostLoadFixup(world, pass);
    if (pass == fFirstFixupPassNumber && fCamera)
        fCamera->SetTransform(GetSafeTransform());
}

void CFWorldNodeCamera::PreShutdown(int pass)
{
    if (pass == 0)
        fDestroyCamera();
    CFWorldNodeAdvanced::PreShutdown(pass);
}

void CFWorldNodeCamera::fReplicateNodeData(CFWorldNode* copy)
{
    CFWorldNodeAdvanced::fReplicateNodeData(copy);
    // The cast yields null for a copy that is no camera node, and a copy that already has a camera
    // keeps it.
    auto* camera = dynamic_cast<CFWorldNodeCamera*>(copy);
    if (camera && !camera->fCamera)
        camera->fCamera = camera->CreateCamera();
}

// ----------------------------------------------------------- follow camera

CFWorldNodeFollowCamera::CFWorldNodeFollowCamera() { SetPollingFlags(FNODEPOLL_UPDATE, FNODEPOLL_UPDATE); }

CFWorldNodeFollowCamera::~CFWorldNodeFollowCamera()
{
    if (fController)
        fController->Release();
    fDrop(fTargetTransform);
}

// Needs fTargetTransform to be set; both callers make sure of it. With a lead of 2 and a height of
// 1.5, an unrotated target at the origin gives (0, 1.5, 2).
void CFWorldNodeFollowCamera::fFocusGoal(TBVector goal) const
{
    const auto* e = fClassOf<CECDefaultVuntoFollowCamera>(this, FENTITYCLASSID_DEFAULTVUNTOFOLLOWCAMERA);
    const float offset = e ? e->fFocusLead : 0.0f;
    TBVector ahead = {0.0f, 0.0f, offset, 1.0f};
    bmQuatRotateVector(fTargetTransform->fOrientation, ahead);
    bmVectorAdd(goal, fTargetTransform->fPosition, ahead);
    // Added after the rotation, so the height is measured along the world's y axis however the
    // target is tilted.
    goal[1] += e ? e->fFocusHeight : 0.0f;
    goal[3] = 1.0f;
}

void CFWorldNodeFollowCamera::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeCamera::PostLoadFixup(world, pass);
    if (pass != fFirstFixupPassNumber || !world)
        return;
    // Created once; a later call keeps the controller already there.
    if (!fController) {
        fController = static_cast<CFController*>(feCreateClass("CFController"));
        if (fController)
            fController->CreateControllerMap(0, 2, followCamInputs, followCamInputBindings);
    }
    const auto* e = fClassOf<CECDefaultVuntoFollowCamera>(this, FENTITYCLASSID_DEFAULTVUNTOFOLLOWCAMERA);
    CFWorldNode* const target = e && e->fFollowed.crc ? world->FindNodeByCrc(e->fFollowed.crc, nullptr, 1)
                                                         : nullptr;
    if (!target || !target->GetSafeTransform())
        return;
    fHoldTransform(fTargetTransform, target->GetSafeTransform());
    // Starts the focus point on its goal, so the first Update does not ease in from the origin.
    fFocusGoal(fFocusPoint);
}

// Eases the focus point towards its goal, then works out range, heading and height around it as
// separate values, and joins them into one position that geometry may shorten. The result goes to
// fNextTransform, which is also where the next frame starts from.
void CFWorldNodeFollowCamera::Update()
{
    if (fController)
        fController->Update();
    const auto* e = fClassOf<CECDefaultVuntoFollowCamera>(this, FENTITYCLASSID_DEFAULTVUNTOFOLLOWCAMERA);
    // The followed node can change while the game runs, so the held transform is swapped whenever
    // it is no longer that node's.
    if (e && e->fFollowed.node && e->fFollowed.node->GetSafeTransform() &&
        e->fFollowed.node->GetSafeTransform() != fTargetTransform)
        fHoldTransform(fTargetTransform, e->fFollowed.node->GetSafeTransform());
    if (!fTargetTransform || !e || !fNextTransform) {
        CFWorldNode::Update();
        return;
    }
    const float dt = CFSystem::deltaTSeconds, d60 = CFSystem::deltaT60ths;
    const float leftRight = feChannelFraction(fController, 0), moveInOut = feChannelFraction(fController, 1);
    TBVector up;
    fTargetTransform->GetUpVector(up);
    // A target tipped more than about 78 degrees from vertical has no useful heading, so the
    // camera then stops swinging round behind it.
    const bool upright = up[1] > 0.2f;
    TBVector goal;
    fFocusGoal(goal);
    // A rate of 1 closes the whole gap, and copying the goal avoids raising zero to the frame time
    // in fSmoothing.
    if (e->fFocusRate == 1.0f)
        bmVectorCopy(fFocusPoint, goal);
    else
        bmVectorLerp(fFocusPoint, fFocusPoint, goal, fSmoothing(e->fFocusRate));
    // A pointer into the transform and not a copy, so its values must be read before SetPosition
    // overwrites them.
    const float* at = fNextTransform->fPosition;
    const float dx = at[0] - fFocusPoint[0], dz = at[2] - fFocusPoint[2];
    // Horizontal distance only; height is handled apart below. Full stick for one sixtieth of a
    // second changes it by 2 percent, from 100 to 102.
    float d = std::sqrt(dx * dx + dz * dz) * (1.0f + d60 * 0.02f * moveInOut);
    // fSmoothing makes the result independent of the frame rate: a rate of 0.9 closes 90 percent
    // in one second, and two half-second steps of about 68 percent each leave the same tenth.
    const float follow = fSmoothing(e->fRangeRate);
    // Inside the range the distance is left alone; outside it is eased to the nearer limit, not
    // snapped. With a maximum of 10, a distance of 14 and a share of 0.25 it becomes 13.
    if (d > e->fMaxDistance)
        d += (e->fMaxDistance - d) * follow;
    else if (d < e->fMinDistance)
        d += (e->fMinDistance - d) * follow;
    // The angle of the camera as seen from the focus point. Full stick turns it half a circle per
    // second.
    float angle = bmOffsetToAngle(dx, dz) + dt * BM_PI * leftRight;
    if (upright) {
        float pitch, yaw, roll;
        bmQuatToEulerYXZ(fTargetTransform->fOrientation, &pitch, &yaw, &roll);
        const float a = yaw + e->fHeadingOffset * FDEGREES;
        // The signed gap from the camera's angle to the wanted heading, taken the short way round
        // so that crossing a full turn causes no long swing.
        const float g = bmFindShortestAngleSigned(angle, -a);
        const float limit = e->fHeadingTolerance * FDEGREES;
        // Only the part of the gap beyond the tolerance is worked off. With a tolerance of 10
        // degrees, a gap of 30 and a share of 0.5, the camera turns by 10 degrees.
        if (g > limit)
            angle += (g - limit) * fSmoothing(e->fHeadingRate);
        else if (g < -limit)
            angle += (g + limit) * fSmoothing(e->fHeadingRate);
    }
    // The stick shifts the wanted height for this frame only; nothing accumulates in it.
    const float wanted = fFocusPoint[1] + e->fCameraHeight + d60 * 5.0f * moveInOut;
    float y = at[1];
    // A dead band around the wanted height. With a tolerance of 1, a camera 3 above it and a share
    // of 0.5, the camera drops by 1; within the band it keeps its height.
    if (y - wanted > e->fHeightTolerance)
        y -= (y - wanted - e->fHeightTolerance) * follow;
    else if (y - wanted < -e->fHeightTolerance)
        y -= (y - wanted + e->fHeightTolerance) * follow;
    // Sine gives x and cosine gives z, the reverse of how the angle was taken from dx and dz
    // above.
    TBVector position = {fFocusPoint[0] + bmSin(angle) * d, y, fFocusPoint[2] + bmCos(angle) * d, 1.0f};
    if (CFMode_World* world = fLatestWorld(); world && world->fGlobalSector) {
        TBVector ray;
        // Cast from the focus point outwards and not from the camera, so a hit puts the camera on
        // the near side of whatever blocks the view.
        bmVectorSub(ray, position, fFocusPoint);
        _TBCollision hit{};
        if (world->fGlobalSector->CheckRayCollisions(fFocusPoint, ray, 0x103, nullptr, nullptr, 4, 0, 0, &hit,
                                                     nullptr))
            bmVectorCopy(position, hit.point);
        // Set again because the copied hit point may bring another fourth component.
        position[3] = 1.0f;
    }
    // Position first: the direction to the focus point depends on where the camera stands.
    fNextTransform->SetPosition(position);
    fNextTransform->SetLookAt(fFocusPoint, 0.0f);
    CFWorldNode::Update();
}

// --------------------------------------------------------- security camera

CFSecurityTransform::CFSecurityTransform() : CFTransform(FTRANSFORM_ORIENTED) {}

// Going through the setter gives up the reference to the base.
CFSecurityTransform::~CFSecurityTransform() { SetBaseTransform(nullptr); }

// The new base is referenced before the old one is released, so passing the base already held
// cannot free it in between.
void CFSecurityTransform::SetBaseTransform(CFTransform* base)
{
    if (base)
        base->AddRef();
    if (fBaseTransform)
        fBaseTransform->Release();
    fBaseTransform = base;
    // Evaluated at once, so the transform matches its new base without waiting for the next
    // Update.
    Evaluate(fTime);
}

void CFSecurityTransform::SetEvaluation(float sweepTime, float holdTime, float sweepAngle)
{
    fSweepTime = sweepTime;
    fHoldTime = holdTime;
    fSweepAngle = sweepAngle;
    Evaluate(fTime);
}

// One period is a hold at one end, a sweep, a hold at the other end and the sweep back, with f
// running from 0 to 1 and back. With a hold of 1 and a sweep of 2 the period is 6: f is 0 until 1,
// reaches 1 at 3, stays there until 4 and is 0.5 again at 5.
void CFSecurityTransform::Evaluate(float time)
{
    fTime = time;
    TBMatrix base;
    if (fBaseTransform)
        fBaseTransform->GetMatrix(base);
    else
        bmMatTranslate(base, 0.0f, 0.0f, 0.0f);
    const float period = 2.0f * (fHoldTime + fSweepTime);
    // Zero times have no sweep to run: the view holds at one end.
    float f = 0.0f;
    if (period > 0.0f) {
        // With a sweep time of zero the second case can never be entered, so its division is not
        // reached; the last case carries its own test.
        const float x = std::fmod(time, period);
        if (x < fHoldTime)
            f = 0.0f;
        else if (x < fHoldTime + fSweepTime)
            f = (x - fHoldTime) / fSweepTime;
        else if (x < 2.0f * fHoldTime + fSweepTime)
            f = 1.0f;
        else
            f = fSweepTime > 0.0f ? (period - x) / fSweepTime : 0.0f;
    }
    TBMatrix turn, matrix;
    // Taking off a half centres the sweep on the base: an angle of 90 runs from -45 to 45 degrees.
    bmMatYRotation(turn, fSweepAngle * FDEGREES * (f - 0.5f));
    bmMatMultiply(matrix, turn, base);
    SetMatrix(matrix);
}

CFWorldNodeSecurityCamera::CFWorldNodeSecurityCamera() { SetPollingFlags(FNODEPOLL_UPDATE, FNODEPOLL_UPDATE); }

CFWorldNodeSecurityCamera::~CFWorldNodeSecurityCamera() { fDrop(fSecurityTransform); }

void CFWorldNodeSecurityCamera::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeCamera::PostLoadFixup(world, pass);
    // A transform already made is kept, so the sweep is set up once.
    if (pass != fFirstFixupPassNumber || fSecurityTransform)
        return;
    fSecurityTransform = new ("File", 0, FALLOC_RUNTIME) CFSecurityTransform;
    const auto* e = fClassOf<CECDefaultVuntoSecurityCamera>(this, FENTITYCLASSID_DEFAULTVUNTOSECURITYCAMERA);
    // Without the entity class the transform keeps the defaults of its own fields.
    if (e)
        fSecurityTransform->SetEvaluation(e->fSweepTime, e->fEndPause, e->fSweepAngle);
    if (fTransform) {
        // The base has to be a copy. The sweep becomes the next transform, which fDoEndUpdate
        // copies into fTransform every frame, so sweeping fTransform itself would add each turn to
        // the one before.
        CFTransform* const copy = fTransform->ReplicateTransform(nullptr);
        fSecurityTransform->SetBaseTransform(copy);
        // The sweep took a reference of its own, so the one from making the copy is given up.
        if (copy)
            copy->Release();
    }
    if (fCamera)
        fCamera->SetTransform(fSecurityTransform);
    SetNextTransform(fSecurityTransform);
}

void CFWorldNodeSecurityCamera::Update()
{
    CFWorldNodeCamera::Update();
    // Runs on without wrapping; Evaluate reduces it to one period.
    fTime += CFSystem::deltaTSeconds;
    if (fSecurityTransform)
        fSecurityTransform->Evaluate(fTime);
}

// --------------------------------------------------------- tracking camera

CFSplineTransform::CFSplineTransform(CFWorldNodeSpline* spline) : CFTransform(FTRANSFORM_ORIENTED), fSpline(spline) {}

void CFSplineTransform::SetEvaluation(EPSEEvalSplineLoopMode loop, EPSEEvalSplinePosition position, float speed,
                                      float time)
{
    fLoopMode = loop;
    fPositionMode = position;
    fSpeed = speed;
    // Places the point straight away, so the transform can be read before the first Update.
    Evaluate(time);
}

void CFSplineTransform::Evaluate(float time)
{
    // Speed is in units of the position mode per second: after 4 seconds at 0.5 the value is 2.
    fSplineValue = time * fSpeed;
    if (!fSpline)
        return;
    TBVector point = {0.0f, 0.0f, 0.0f, 1.0f};
    fSpline->EvalSpline(point, &fRoll, fSplineValue, fPositionMode, fLoopMode, 0, nullptr);
    SetPosition(point);
    if (!(fFlags & FTRANSFORM_ORIENTED))
        return;
    // A second point a little further on gives the direction. The step is in units of the position
    // mode, 5 along a distance and 0.05 otherwise.
    const float ahead = fPositionMode == EPSE_SPLINE_DISTANCE ? 5.0f : 0.05f;
    TBVector next = {0.0f, 0.0f, 0.0f, 1.0f};
    float roll = 0.0f;
    fSpline->EvalSpline(next, &roll, fSplineValue + ahead, fPositionMode, fLoopMode, 0, nullptr);
    TBVector direction;
    bmVectorSub(direction, point, next);
    // When both samples coincide there is no direction to take; the new position stands and the
    // previous orientation is kept.
    if (bmVectorIsZero(direction))
        return;
    TBQuaternion orientation;
    bmDirectionToQuat(orientation, direction, -fRoll);
    SetOrientation(orientation);
}

CFWorldNodeTrackingCamera::CFWorldNodeTrackingCamera() { SetPollingFlags(FNODEPOLL_UPDATE, FNODEPOLL_UPDATE); }

CFWorldNodeTrackingCamera::~CFWorldNodeTrackingCamera()
{
    fDrop(fSourceSpline);
    fDrop(fSourceActorNode);
    fDrop(fTargetSpline);
    fDrop(fTargetActorNode);
    fDrop(fTracking);
}

// A spline or actor transform made here belongs to the slot it is written to, while a node's own
// transform is returned without a reference. A slot is overwritten without being released, so this
// must run once per slot; the fTracking test in PostLoadFixup sees to that.
CFTransform* CFWorldNodeTrackingCamera::fEnd(CFMode_World* world, uint32_t crc, const char* actorNode,
                                             CFSplineTransform** spline, CFActorNodeTransform** actor)
{
    CFWorldNode* const node = crc ? world->FindNodeByCrc(crc, nullptr, 1) : nullptr;
    if (!node)
        return nullptr;
    const auto* e = fClassOf<CECDefaultVuntoTrackingCamera>(this, FENTITYCLASSID_DEFAULTVUNTOTRACKINGCAMERA);
    if (node->fType == FWORLDNODETYPE_SPLINE) {
        // Should the cast fail, the node's own transform serves as the end.
        if (auto* path = dynamic_cast<CFWorldNodeSpline*>(node)) {
            *spline = new ("File", 0, FALLOC_RUNTIME) CFSplineTransform(path);
            (*spline)->SetEvaluation(EPSEEvalSplineLoopMode(e ? e->fSplineLoopMode : 2),
                                     EPSEEvalSplinePosition(e ? e->fSplinePositionMode : 1),
                                     e ? e->fSplineSpeed : 1.0f, 0.0f);
            return *spline;
        }
    }
    // An empty name means the prop itself, which falls through to its own transform below.
    if (node->fType == FWORLDNODETYPE_PROP && actorNode[0]) {
        auto* prop = static_cast<CFWorldNodeProp*>(node);
        *actor = new ("File", 0, FALLOC_RUNTIME)
            CFActorNodeTransform(prop->fActorResource, bkStringLwrCRC(actorNode, 0), 0xC0000000);
        return *actor;
    }
    return node->GetSafeTransform();
}

void CFWorldNodeTrackingCamera::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeCamera::PostLoadFixup(world, pass);
    // fTracking doubles as the mark that the ends have been set up.
    if (pass != fFirstFixupPassNumber || !world || fTracking)
        return;
    fTracking = new ("File", 0, FALLOC_RUNTIME) CFTrackingTransform(nullptr, nullptr, FTRANSFORM_ORIENTED);
    if (fCamera)
        fCamera->SetTransform(fTracking);
    SetNextTransform(fTracking);
    const auto* e = fClassOf<CECDefaultVuntoTrackingCamera>(this, FENTITYCLASSID_DEFAULTVUNTOTRACKINGCAMERA);
    CFTransform* source = e ? fEnd(world, e->fSource.crc, e->fSourceActorNode, &fSourceSpline,
                                   &fSourceActorNode)
                            : nullptr;
    // Without a source node the camera looks from its own placement.
    if (!source)
        source = fTransform;
    CFTransform* target = e ? fEnd(world, e->fTarget.crc, e->fTargetActorNode, &fTargetSpline,
                                   &fTargetActorNode)
                            : nullptr;
    // The tracking transform is thus given a target even when none is found: the source itself.
    if (!target)
        target = source;
    fTracking->SetSource(source);
    fTracking->SetTarget(target);
    // Run once here so that the view is right before the first Update.
    fTracking->UpdateTracking();
}

void CFWorldNodeTrackingCamera::Update()
{
    CFWorldNodeCamera::Update();
    fTime += CFSystem::deltaTSeconds;
    // Both splines run on the same clock and differ only by their own speeds and modes.
    for (CFSplineTransform* spline : {fSourceSpline, fTargetSpline})
        if (spline)
            spline->Evaluate(fTime);
    for (CFActorNodeTransform* actor : {fSourceActorNode, fTargetActorNode})
        if (actor)
            actor->Evaluate();
    if (!fTracking)
        return;
    // The roll comes from the source spline alone, since that is the path the camera rides.
    if (fSourceSpline)
        fTracking->fRoll = fSourceSpline->fRoll;
    // Last, because it reads the ends evaluated above; any earlier and the view would trail them
    // by a frame.
    fTracking->UpdateTracking();
}

// ---------------------------------------------------------------- factories

CFWorldNode* NodeFactory_CFWorldNodeFollowCamera() { return new ("File", 0, FALLOC_RUNTIME) CFWorldNodeFollowCamera; }

CFWorldNode* NodeFactory_CFWorldNodeSecurityCamera()
{
    return new ("File", 0, FALLOC_RUNTIME) CFWorldNodeSecurityCamera;
}

CFWorldNode* NodeFactory_CFWorldNodeTrackingCamera()
{
    return new ("File", 0, FALLOC_RUNTIME) CFWorldNodeTrackingCamera;
}
