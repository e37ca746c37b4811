// Two camera-facing sprites of one texture at the node, one turning
// clockwise and the other anticlockwise at the same slow rate, with an
// optional fade in and fade out. A one-shot starts at size 0, swells at
// its growth rate and ends once past its full size. The class is laid out
// as the glow disc's, of which it reads only a few fields.
#pragma once
#include <cstdint>

#include "bDisplay/bRenderState.h"
#include "frRuntime/CFWorldNodeEffect.h"

class CECCounterRotatingTextureEffect;

// The turn per sixtieth of a second, and the sprites' size multiplier.
extern float g_NEW_GLOW_EFFECT_SPEED;
extern float g_NEW_GLOW_EFFECT_SIZE_MUL;

class CCounterRotatingTextureEffect : public CFWorldNodeEffect {
public:
    // The effect's; polled 0x08000000; no turn; fades on.
    CCounterRotatingTextureEffect();
    // The effect's; on the first pass the callback and the starting size.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // Turn, a one-shot's swelling and the fades, then the effect's Update (only the latter once finished).
    void Update() override;
    // Both sprites, under the class's depth bias (back to 0 on every path).
    void Render_Foreground(TFRoomViewInfo* view) override;

    // The effect callback: a start resets, sizes and begins the fade in, a stop the fade out.
    static void EffectCallback(CFWorldNodeEffect* node, void* data, EFEffectCallbackReason reason);
    // Builds the class's render-state block.
    static void GlobalInit();

    static TBRenderStateBlock ms_renderStateBlock;

    float m_angle = 0.0f;
    float m_size = 0.0f;
    int32_t m_fadeFlag = 1;
    int32_t m_fadingIn = 0;
    float m_fadeTimer = 0.0f;

private:
    const CECCounterRotatingTextureEffect* Settings() const;
    // 0 for a one-shot (it swells from nothing), else the class's size.
    float StartingSize() const;
};
