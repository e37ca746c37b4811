// Placeholder until the gameplay hint camera is built: the camera a level
// world makes once for its hero, with the camera manager and the collision
// system that it owns beside it. The camera is a plain game camera of the
// hint kind that counts its resets; the other two hold nothing yet.
#pragma once
#include "Cameras/CCamera.h"

class FP_CCameraLookAtInfo;
class FP_CHintCamera;

// The camera line-of-sight and collision system of one hint camera.
class FP_CCollisionSystem {};

// The hint camera's own camera manager: its default camera.
class FP_CCameraManager {
public:
    void SetDefaultCamera(FP_CHintCamera* camera) { m_pDefaultCamera = camera; }

    FP_CHintCamera* m_pDefaultCamera = nullptr;
};

class FP_CHintCamera : public CCamera {
public:
    FP_CHintCamera(FP_CCameraManager* manager, FP_CCameraLookAtInfo* lookAt, FP_CCollisionSystem* collision)
        : CCamera("HintCam", nullptr, CAMERA_HINTFLAGS), m_pCameraManager(manager), m_pLookAt(lookAt),
          m_pCollisionSystem(collision)
    {
        m_kind = CAMERAKIND_HINT;
    }
    // Back behind the character at its reset state, as after a checkpoint is restored.
    void ResetCamera() override
    {
        CCamera::ResetCamera();
        m_resets++;
    }

    FP_CCameraManager* m_pCameraManager;
    FP_CCameraLookAtInfo* m_pLookAt;
    FP_CCollisionSystem* m_pCollisionSystem;
    int m_resets = 0;
};
