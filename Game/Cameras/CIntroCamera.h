// The intro camera: it copies the pose of the "camerabox" node in the
// animation of a scene object that a script associates and animates.
#pragma once
#include <cstdint>

#include "Cameras/CCamera.h"
#include "feCore/CFAnimationResource.h"

class CSimpleAnimObject;
class CWorldNodeCamera;

class CIntroCamera : public CCamera {
public:
    // The plain kind for the node, flags 0xE0000000, turned round, no object.
    CIntroCamera(const char* name, CWorldNodeCamera* node);

    // Follows the object's camera box from now on; the object itself is hidden.
    void AssociateObject(CSimpleAnimObject* object);
    // Plays the animation on the object from its start; the object's answer, 0 without one.
    int PlayAnim(unsigned int animation, EFAnimLoopStyle loop, unsigned int flags, float blend, float speed);
    // The camera box's pose, then the base's.
    void Activate() override;
    void Update(float step) override;

    int32_t m_turnAround = 1;
    CSimpleAnimObject* m_pObject = nullptr;
};
