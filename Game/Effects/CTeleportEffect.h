// A teleport: something appearing or vanishing. A glowing column sprite
// swells and fades while a glow pulses on the ground below, then a bright
// flash. A flash teleport ends with its flash (which may hurt the hero
// standing close); a fade-in teleport goes round for ever: rising, building,
// ebbing, flash, after-glow, a pause, and rising again. The column, the
// ground glow and the flash are sub-rectangles of one texture atlas, drawn
// as one run of quads in world space.
//
// States: 0 rising, 1 building, 2 ebbing, 3 flash, 4 after-glow, 5 pause.
// A flash teleport times its flash by the effect's own timer, a fade-in
// teleport by its own.
#pragma once
#include <cstdint>

#include "Audio/CSoundUser.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bRenderState.h"
#include "frRuntime/CFWorldNodeEffect.h"

class CECTeleportEffect;
class CFSoundResource;

enum ETeleportState : int32_t {
    TELEPORT_RISING = 0,
    TELEPORT_BUILDING = 1,
    TELEPORT_EBBING = 2,
    TELEPORT_FLASH = 3,
    TELEPORT_AFTERGLOW = 4,
    TELEPORT_PAUSE = 5,
};

// A rectangle of the atlas in texture space.
struct STeleportRect {
    float ua, ub, va, vb;
};

class CTeleportEffect : public CFWorldNodeEffect {
public:
    // Finishes by itself and starts finished; drawn in the foreground.
    CTeleportEffect();
    // Stops the loop sound, if it still plays.
    ~CTeleportEffect() override;
    // The effect's fix-up; on pass 0 the callback, the ground, the atlas, the sound and the start.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The loop sound stops while its sound context still exists.
    void PreShutdown(int pass) override;
    // The start delay, the flash's end, the glow of the state, then the effect's Update.
    void Update() override;
    // The effect's; the ground found again unless it stands still and has it.
    void Reset() override;
    // A cube of half-size 0.6 × radius about the node. Returns 1.
    int CalculateBounds() override;
    // The column, the ground glow and the flash, as one run of quads.
    void Render_Foreground(TFRoomViewInfo* view) override;

    // Rises from nothing: ground, loop sound restarted, state 0.
    void FadeIn();
    // The flash: state 3, the node's forward direction kept, a companion
    // particle effect restarted, the hero hurt when close and asked to be.
    void Flash();
    // The ground below the node; the glow laid on it unless ground-aligned. 1 when found.
    int FindGround();
    // The ground-glow quad about the ground point: ± b ± a, shifted along b.
    void PlotGroundGlow(const float* b, const float* a);
    // The atlas rectangles, colour, anchor offset and start delay from the class.
    void ProcessProperties();
    // On start: the ground, the teleport sound for the default look, then fade-in or flash.
    static void EffectCallback(CFWorldNodeEffect* node, void* data, EFEffectCallbackReason reason);
    // Once a session: the class render-state block.
    static void GlobalInit();
    // The class render-state block: wrap 12, no Z writes, additive blending.
    static void InitRenderStateBlock();

    static TBRenderStateBlock ms_renderStateBlock;

    int32_t m_groundResult = 0;
    _TBPrimVertex m_verts[12] = {};   // column 0-3, ground glow 4-7, flash 8-11
    uint32_t m_colour = 0;            // R << 24 | G << 16 | B << 8 | A
    STeleportRect m_column = {};
    STeleportRect m_flash = {};
    STeleportRect m_glow = {};
    float m_forward[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    int32_t m_groundFound = 0;
    float m_groundPoint[4] = {};
    float m_groundNormal[4] = {};
    float m_anchorOffset = 0.0f;
    float m_glowLevel = 0.0f;
    int32_t m_state = TELEPORT_RISING;
    float m_timer = 0.0f;
    float m_startDelay = 0.0f;
    float m_jitter = 0.0f;
    CSoundUser m_sound;
    CFSoundResource* m_pLoopSound = nullptr;
    CFSoundContext* m_pLoopSoundContext = nullptr;   // the level world's context that owns the loop

private:
    CECTeleportEffect* Settings() const;
    // The flash, hurting the hero only when asked to.
    void Flash(bool hurt);
    // The ground again, unless the node stands still and already has it.
    void FindGroundIfMoved();
    // The next jitter in [-1, 1].
    void Jitter();
};
