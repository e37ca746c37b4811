// One camera-facing sprite at the node, in a chosen blend mode, colour,
// size and angle, optionally spinning; an animated texture plays by the
// effect's running time. It finishes at once when stopped.
#pragma once
#include <cstdint>

#include "frRuntime/CFWorldNodeEffect.h"

struct _TBTexture;
class CECSingleSpriteEffect;

class CSingleSpriteEffect : public CFWorldNodeEffect {
public:
    // Polled 0x88000000; angle 0, one frame, no texture.
    CSingleSpriteEffect();
    ~CSingleSpriteEffect() override;
    // Pass 0: the start angle; later passes: the texture when loaded and its frame count.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // Finishes when stopping; otherwise takes the texture if it came in late, spins and steps its frames by time.
    void Update() override;
    // The sprite, with the blend mode's render states around it.
    void Render_Foreground(TFRoomViewInfo* view) override;

    // The class's blend mode taken into 0 to 6 (anything else is 0); mode 4 draws without blending.
    static int BlendMode(uint32_t mode);
    // The angle after dt seconds of spinning at the rate (degrees a second), kept within 0 to 2 pi.
    static float Spin(float angle, float degreesPerSecond, float dt);

    float m_angle = 0.0f;
    int32_t m_frameCount = 1;
    _TBTexture* m_pTexture = nullptr;

private:
    // The class's texture, when loaded, and its frame count (1 without one).
    void TakeTexture(const CECSingleSpriteEffect* settings);
};
