// Placeholder until the follow camera is built: the camera manager's default
// camera, a plain game camera of the follow kind.
#pragma once
#include "Cameras/CCamera.h"

class CFollowCamera : public CCamera {
public:
    CFollowCamera() : CCamera("FollowCam", nullptr, FCAMERA_DEFAULTFLAGS) { m_kind = CAMERAKIND_FOLLOW; }
};
