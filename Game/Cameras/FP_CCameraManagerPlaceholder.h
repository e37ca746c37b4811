// Placeholder until the level's camera context is built (hint boxes and
// camera shake): the hint camera's own camera manager with its default
// camera, the previous camera, the forced yaw and its flag, and hint boxes
// and a camera shake that do nothing yet.
#pragma once
#include <cstdint>

class CCamera;
class FP_CHintCamera;

class FP_CCameraManager {
public:
    void SetDefaultCamera(FP_CHintCamera* camera) { m_pDefaultCamera = camera; }
    // Feeds the hint boxes the point; there are none yet.
    void CheckHintBoxes(const float*) {}
    // Shakes the camera (violence, duration in sixtieths, around the point or
    // the camera when null); until the shake is built only the calls are counted.
    void StartCameraShake(float, float, const float*, int) { m_shakesStarted++; }

    FP_CHintCamera* m_pDefaultCamera = nullptr;
    CCamera* m_pPreviousCamera = nullptr;
    float m_forcedYaw = 0.0f;
    int32_t m_forcedYawSet = 0;
    int32_t m_shakesStarted = 0;
};
