// Placeholder until the gameplay hint camera is built: the camera a level
// world makes once for its hero, with the camera manager and the collision
// system that it owns beside it. They hold nothing yet, and the camera is
// not yet pushed on the game's camera manager.
#pragma once

class FP_CHintCamera;

// What the hint camera looks at: the hero, the robot rival or the race.
struct FP_CCameraLookAtInfo {};

// The camera line-of-sight and collision system of one hint camera.
class FP_CCollisionSystem {};

// The hint camera's own camera manager: its default camera.
class FP_CCameraManager {
public:
    void SetDefaultCamera(FP_CHintCamera* camera) { m_pDefaultCamera = camera; }

    FP_CHintCamera* m_pDefaultCamera = nullptr;
};

class FP_CHintCamera {
public:
    FP_CHintCamera(FP_CCameraManager* manager, FP_CCameraLookAtInfo* lookAt, FP_CCollisionSystem* collision)
        : m_pCameraManager(manager), m_pLookAt(lookAt), m_pCollisionSystem(collision)
    {
    }
    // Back behind the character at its reset state, as after a checkpoint is restored.
    void ResetCamera() { m_resets++; }

    FP_CCameraManager* m_pCameraManager;
    FP_CCameraLookAtInfo* m_pLookAt;
    FP_CCollisionSystem* m_pCollisionSystem;
    int m_resets = 0;
};
