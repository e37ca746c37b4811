// Actor cameras: the ring, the current camera and the view it sets.
#include "bActor/bCamera.h"

#include "bActor/bActorTypes.h"
#include "bActor/bSet.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"

// Keeps cameras in a circular doubly linked ring and turns the current one into view settings. A
// client fills a record, links it and chooses it with baSetCameraInstance; bUpdateViewFromCamera
// then evaluates its sources afresh on each call, so pointers, attached nodes and callbacks can
// move the view. Linking and choosing are separate steps, but deleting a camera undoes both.
// bInitCamera just nulls the two globals, so it has to run before the first camera is linked.
_TBCameraInstance* cameraList;
_TBCameraInstance* currentCamera;

namespace {

// A point source of kind 0, 1, 2 or 7 into `point` and `roll`; false for another kind.
bool bCameraPoint(const TBCameraSource& source, int kind, float* point, float* roll)
{
    // The quaternion and Euler kinds describe no point: they fall to the default and leave both
    // outputs untouched.
    switch (kind) {
    case BCAMERA_POINT:
        point[0] = source.point.x, point[1] = source.point.y, point[2] = source.point.z;
        *roll = source.point.roll;
        return true;
    case BCAMERA_POINTER:
        point[0] = source.pointer.point[0], point[1] = source.pointer.point[1], point[2] = source.pointer.point[2];
        *roll = source.pointer.roll;
        return true;
    case BCAMERA_ATTACHED: {
        // The w of 1 lets the matrices' translation act on the offset. The node's matrix is
        // applied first and the outer matrix second.
        TBVector offset = {source.attached.offset[0], source.attached.offset[1], source.attached.offset[2], 1.0f};
        TBVector local, result;
        if (source.attached.node)
            bmMatMultiplyVector2(local, source.attached.node->nodeMatrix, offset);
        else
            bmVectorCopy(local, offset);
        // Without a matrix the point stays where the node puts it.
        if (source.attached.matrix)
            bmMatMultiplyVector2(result, source.attached.matrix, local);
        else
            bmVectorCopy(result, local);
        point[0] = result[0], point[1] = result[1], point[2] = result[2];
        *roll = source.attached.roll;
        return true;
    }
    // A null callback still counts as success, so the outputs keep the values the caller put in
    // them, zeros in bUpdateViewFromCamera.
    case BCAMERA_CALLBACK:
        if (source.callback.callback)
            source.callback.callback(point, roll, source.callback.context);
        return true;
    default: return false;
    }
}

}   // namespace

int bInitCamera()
{
    cameraList = nullptr;
    currentCamera = nullptr;
    return 1;
}

void bShutdownCamera() { baDeleteCameraInstance(nullptr); }

_TBCameraInstance* baLinkCameraInstance(_TBCameraInstance* camera)
{
    if (!cameraList) {
        // A lone camera is its own neighbour, which is how baDeleteCameraInstance recognises the
        // last one.
        camera->next = camera->prev = camera;
        cameraList = camera;
    } else {
        // The new camera goes in just before the head, at the ring's end. The old tail is reached
        // through cameraList->prev, so that link must be overwritten last.
        camera->next = cameraList;
        camera->prev = cameraList->prev;
        cameraList->prev->next = camera;
        cameraList->prev = camera;
    }
    return camera;
}

_TBCameraInstance* baSetCameraInstance(_TBCameraInstance* camera)
{
    _TBCameraInstance* previous = currentCamera;
    currentCamera = camera;
    return previous;
}

void baDeleteCameraInstance(_TBCameraInstance* camera)
{
    if (!camera) {
        // Each pass deletes the head, which moves cameraList on or nulls it, so the loop ends.
        while (cameraList)
            baDeleteCameraInstance(cameraList);
        return;
    }
    // Cleared before the record can be freed, or the next view update would read a dead camera.
    if (camera == currentCamera)
        currentCamera = nullptr;
    // The camera must be linked by now: its neighbours are followed without a null check.
    if (camera->next == camera) {
        if (cameraList == camera)
            cameraList = nullptr;
    } else {
        camera->prev->next = camera->next;
        camera->next->prev = camera->prev;
        if (cameraList == camera)
            cameraList = camera->next;
    }
    camera->next = camera->prev = nullptr;
    if (camera->flags & BCAMERAFLAG_HEAP)
        bkHeapFree(camera);
}

int bUpdateViewFromCamera()
{
    const _TBCameraInstance* camera = currentCamera;
    if (!camera)
        return 0;
    float position[3] = {0, 0, 0}, roll = 0.0f;
    switch (camera->orientationKind) {
    case BCAMERA_QUATERNION:
    case BCAMERA_QUATERNIONPTR: {
        // A position kind that gives no point leaves the switch only: field of view and clip
        // planes are still applied and the result is still 1. The roll fetched here goes unused,
        // since the orientation settles it.
        if (!bCameraPoint(camera->position, camera->positionKind, position, &roll))
            break;
        bdSetViewPosition(position[0], position[1], position[2]);
        const float* q = camera->orientationKind == BCAMERA_QUATERNION ? camera->orientation.quaternion
                                                                       : camera->orientation.quaternionPointer;
        TBQuaternion quaternion = {q[0], q[1], q[2], q[3]};
        bmQuatToMatrix(bViewInfo.rotation, quaternion);
        break;
    }
    case BCAMERA_EULER:
    case BCAMERA_EULERPTR: {
        if (!bCameraPoint(camera->position, camera->positionKind, position, &roll))
            break;
        bdSetViewPosition(position[0], position[1], position[2]);
        const bool literal = camera->orientationKind == BCAMERA_EULER;
        const float* a = literal ? camera->orientation.euler.angles : camera->orientation.eulerPointer.angles;
        bdSetViewOrientation(a[0], a[1], a[2],
                             literal ? camera->orientation.euler.order : camera->orientation.eulerPointer.order);
        break;
    }
    // For the remaining kinds the orientation source is a point to look at, read by the same
    // helper as the position.
    default: {
        // The roll is the position source's: it is taken after the target's.
        float target[3] = {0, 0, 0}, targetRoll = 0.0f;
        if (!bCameraPoint(camera->orientation, camera->orientationKind, target, &targetRoll))
            break;
        if (!bCameraPoint(camera->position, camera->positionKind, position, &roll))
            break;
        bdSetViewLookAt(position, target, roll);
        break;
    }
    }
    if (camera->fovX != bViewInfo.fovX || camera->fovY != bViewInfo.fovY)
        bdSetFOV(camera->fovX, camera->fovY);
    if (camera->nearZ != bViewInfo.nearZ || camera->farZ != bViewInfo.farZ)
        bdSetViewClipPlanes(camera->nearZ, camera->farZ);
    return 1;
}
