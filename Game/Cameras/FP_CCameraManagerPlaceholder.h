// Placeholder until the level's camera context is built (hint boxes and
// camera shake): the hint camera's own camera manager with its default
// camera, the previous camera, the forced yaw and its flag, and hint boxes
// that do nothing yet.
#pragma once
#include <cstdint>

class CCamera;
class FP_CHintCamera;

class FP_CCameraManager {
public:
    void SetDefaultCamera(FP_CHintCamera* camera) { m_pDefaultCamera = camera; }
    // Feeds the hint boxes the point; there are none yet.
    void CheckHintBoxes(const float*) {}

    FP_CHintCamera* m_pDefaultCamera = nullptr;
    CCamera* m_pPreviousCamera = nullptr;
    float m_forcedYaw = 0.0f;
    int32_t m_forcedYawSet = 0;
};
