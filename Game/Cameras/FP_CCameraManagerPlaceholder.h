// Placeholder until the level's camera context is built (hint boxes and
// camera shake): the hint camera's own camera manager with its default
// camera, the previous camera, the forced yaw and its flag, hint boxes that
// do nothing yet, and camera shakes that are only recorded.
#pragma once
#include <cstdint>

class CCamera;
class FP_CHintCamera;

// One camera-shake request as the manager received it.
struct FP_SCameraShakeRequest {
    float amplitude;
    float time;              // sixtieths of a second
    float position[4];       // (0, 0, 0, 0) without a position
    int32_t hasPosition;
    float range;
};

constexpr int FP_CAMERASHAKE_RECORDED = 16;

class FP_CCameraManager {
public:
    // Records the shake request (amplitude, time in sixtieths, optional
    // position, range); the fifth value is not read. The first 16 requests
    // are kept, all are counted.
    void StartCameraShake(float amplitude, float time, const float* position, float range, float = 0.0f) {
        if (m_shakeRequestCount < FP_CAMERASHAKE_RECORDED) {
            FP_SCameraShakeRequest& request = m_shakeRequests[m_shakeRequestCount];
            request = FP_SCameraShakeRequest{amplitude, time, {0.0f, 0.0f, 0.0f, 0.0f}, position != nullptr, range};
            if (position) {
                for (int i = 0; i < 4; ++i)
                    request.position[i] = position[i];
            }
        }
        ++m_shakeRequestCount;
    }

    void SetDefaultCamera(FP_CHintCamera* camera) { m_pDefaultCamera = camera; }
    // Feeds the hint boxes the point; there are none yet.
    void CheckHintBoxes(const float*) {}

    FP_CHintCamera* m_pDefaultCamera = nullptr;
    CCamera* m_pPreviousCamera = nullptr;
    float m_forcedYaw = 0.0f;
    int32_t m_forcedYawSet = 0;
    FP_SCameraShakeRequest m_shakeRequests[FP_CAMERASHAKE_RECORDED] = {};
    int32_t m_shakeRequestCount = 0;
};
