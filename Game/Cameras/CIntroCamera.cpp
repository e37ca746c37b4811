// The intro camera: its scene object, its animation and the camera box's pose.
#include "Cameras/CIntroCamera.h"

#include "Cameras/CWorldNodeCamera.h"
#include "Cameras/CameraBoxPose.h"
#include "Framework/Props/CSimpleAnimObject.h"
#include "frRuntime/CFWorldNode.h"

// Poses the camera from the camera box of an associated scene object. Activation and each update
// copy the pose before the base method runs, so the base works with this frame's pose. The object
// may be associated later or be null, and is handed on unchecked.
CIntroCamera::CIntroCamera(const char* name, CWorldNodeCamera* node) : CCamera(name, node, FCAMERA_DEFAULTFLAGS)
{
    m_kind = CAMERAKIND_PLAIN;
}

void CIntroCamera::AssociateObject(CSimpleAnimObject* object)
{
    m_pObject = object;
    // Clears only the shown bit; the object's other flags stay.
    if (object)
        object->fFlags &= ~FWORLDNODE_SHOWN;
}

int CIntroCamera::PlayAnim(unsigned int animation, EFAnimLoopStyle loop, unsigned int flags, float blend, float speed)
{
    if (!m_pObject)
        return 0;
    m_pObject->Reset();
    return m_pObject->PlayAnim(0.0f, animation, loop, flags, blend, speed);
}

void CIntroCamera::Activate()
{
    ApplyCameraBoxPose(this, m_pObject, m_turnAround != 0);
    CCamera::Activate();
}

void CIntroCamera::Update(float step)
{
    ApplyCameraBoxPose(this, m_pObject, m_turnAround != 0);
    CCamera::Update(step);
}
