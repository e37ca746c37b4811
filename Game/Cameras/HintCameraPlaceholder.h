// Placeholder until the gameplay hint camera is built: the camera a level
// world makes once for its hero, with the camera manager and the collision
// system beside it. The camera is a plain game camera of the hint kind with
// the collision sphere and body that the collision system sweeps, and it
// counts its resets.
#pragma once
#include "Cameras/CCamera.h"
#include "bCollision/bCollisionTypes.h"

class FP_CCameraLookAtInfo;
class FP_CCollisionSystem;
class FP_CHintCamera;
struct _TBBody;
struct _TBCollisionGeometry;

// The hint camera's own camera manager: its default camera.
class FP_CCameraManager {
public:
    void SetDefaultCamera(FP_CHintCamera* camera) { m_pDefaultCamera = camera; }

    FP_CHintCamera* m_pDefaultCamera = nullptr;
};

class FP_CHintCamera : public CCamera {
public:
    // A hint-kind camera with its sphere (radius 50, mass 100) and body at its transform.
    FP_CHintCamera(FP_CCameraManager* manager, FP_CCameraLookAtInfo* lookAt, FP_CCollisionSystem* collision);
    // Deletes the body, then the sphere's geometry.
    ~FP_CHintCamera() override;
    // Back behind the character at its reset state, as after a checkpoint is restored.
    void ResetCamera() override;

    FP_CCameraManager* m_pCameraManager;
    FP_CCameraLookAtInfo* m_pLookAt;
    FP_CCollisionSystem* m_pCollisionSystem;
    _TBCollisionSphere m_sphere;
    _TBCollisionGeometry* m_pGeometry = nullptr;
    _TBBody* m_pBody = nullptr;
    int m_resets = 0;
};
