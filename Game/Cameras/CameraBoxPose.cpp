// The camera box's pose from a scene object's actor.
#include "Cameras/CameraBoxPose.h"

#include "Cameras/CCamera.h"
#include "Framework/Props/CSimpleAnimObject.h"
#include "bActor/bActorInstance.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsTypes.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"

bool ApplyCameraBoxPose(CCamera* camera, CSimpleAnimObject* object, bool turnAround)
{
    CFActorResource* actor = object ? object->fActorResource : nullptr;
    _TBActorInstance* instance = actor ? actor->fInstance : nullptr;
    _TBActorNodeInstance* node = instance ? actor->FindNode(bkStringCRC("camerabox", 0)) : nullptr;
    if (!node)
        return false;
    // The cameras hide their scene object; an invisible actor would keep its clip's time without posing its
    // nodes, and the camera box would stand still.
    actor->fActorFlags &= ~FACTOR_SPAREINVISIBLE;
    instance->flags &= ~BACTORINST_SPAREINVISIBLE;
    // Nor is a hidden object's placement taken into its instance by a draw: an object never drawn (hidden
    // by a camera at load) would pose the box about the world's origin.
    actor->fActorFlags = (actor->fActorFlags | FACTOR_POSITIONDIRTY) & ~FACTOR_POSITIONPREPARED;
    actor->PreparePosition();
    float matrix[4][4];
    baGetNodesWorldMatrix(instance, node, matrix);
    float position[4] = {matrix[3][0], matrix[3][1], matrix[3][2], 1.0f};
    for (int row = 0; row < 3; row++)
        bmVectorNorm4(matrix[row], matrix[row]);
    float box[4], orientation[4];
    bmMatrixToQuat(box, matrix);
    bmQuatNorm(box, box);
    bmVectorCopy(orientation, box);
    if (turnAround) {
        float turn[4];
        bmQuatYRotation(turn, -BM_PI);
        bmQuatMultiply(orientation, turn, box);
    }
    for (CCameraState* state : {&camera->m_resetState, &camera->m_currentState, &camera->m_wantedState}) {
        bmVectorCopy(state->m_position, position);
        state->m_mode = CAMERASTATE_ORIENTATION;
        bmVectorCopy(state->m_target, orientation);
    }
    baPrepActorInstance(instance, 1);
    return true;
}
