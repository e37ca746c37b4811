// A burning flame: up to nine sections rise from the fire's base in its own
// space, pushed up by the class's lift, and are drawn as one camera-facing
// ribbon three times (the body, an additive flicker and, when near enough,
// an additive glow). Each section's colour and size follow its height in
// the flame: yellow-white at the bottom, dark red towards the tip. The fire
// grows in and dies down over as many seconds as its y scale; a fire that
// is burning at load is posed fully formed before its first frame. It can
// hurt the current character standing in it, and switches its companion
// (the first particle system attached to it) on and off with itself. Its
// effect flags go into checkpoints.
#pragma once
#include <cstdint>

#include "Effects/CEffect.h"
#include "bDisplay/bRenderState.h"
#include "bMaths/bMathsTypes.h"

class CECFireEffect;
class CFWorldNodeParticleSystem;
class CLoopArray;

constexpr uint8_t FIREEFFECT_GLOW_R = 132;
constexpr uint8_t FIREEFFECT_GLOW_GB = 132;
constexpr int FIREEFFECT_SECTIONS = 9;

// One section of the flame, in the fire's space.
struct SFireSection {
    float position[4];
    float velocity[4];
    uint8_t random[2];   // 127 ± 15: the alphas of the ribbon's two edges
    int32_t size;        // 0 to 256
    uint8_t colour[4];
    float width;
    float v;
    float skew;
    float heightFraction;
};

class CFireEffect : public CEffect {
public:
    // Finishes by itself; polled 0x08000000; no companion, no sections.
    CFireEffect();
    // Deletes the sections.
    ~CFireEffect() override;
    // The effect's fix-up; on the first pass the sizes, the sections and the random members.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // Grows or dies down, spawns and lifts the sections, colours them, burns.
    void Update() override;
    // A cube about the base of half-size 0.6 × guide height × y scale; the centre. Returns 1.
    int CalculateBounds() override;
    // The three passes of the ribbon, with at least two sections.
    void Render_Foreground(TFRoomViewInfo* view) override;
    // Not drawn below a screen size of 0.03; else the sphere about the centre.
    int TestVisibility(CFFrustum* frustum, TFRoomViewInfo* view) override;
    // The effect flags word from the checkpoint.
    void LoadNode(char** cursor) override;
    // Writes the effect flags word; 1.
    int SaveNode(char** cursor) override;
    // A finished fire stays as it was read; another is on when enabled and not stopping, else off.
    void NodeLoaded() override;

    // The render states of the body pass.
    static void GlobalInit();
    // The companion on at the start, off at the stop.
    static void EffectCallback(CFWorldNodeEffect* node, void* data, EFEffectCallbackReason reason);

    // The centre: the position raised by the bounding radius along the fire's up axis.
    void UpdateCentrePosition();
    // Runs nine updates of one spawn interval each, so that the flame is fully formed.
    void Pose();
    // The fire's matrix without scale, its origin lowered along its up axis, and the inverse.
    void UpdateObjectMatrix();

    // The class in use as fire settings; null when it is none.
    CECFireEffect* Settings() const;
    // The section's colour, size and fraction at its height in the current flame.
    void Colour(SFireSection& section) const;

    static TBRenderStateBlock ms_initialRenderStateBlock;
    static float* ms_timeStep;   // the frame time the update reads
    static int32_t ms_posing;

    float m_centre[4];
    float m_screenSize;
    int32_t m_firstUpdate;
    int32_t m_poseAtStart;
    CFWorldNodeParticleSystem* m_pCompanion;
    CLoopArray* m_pSections;
    float m_flameHeight;
    float m_flameRadius;
    float m_currentWidth;
    float m_noiseOffset1;
    float m_noiseOffset2;
    float m_spawnTimer;
    float m_textureScroll;
    float m_nextV;
    float m_vStep;
    float m_riseSpeed;
    float m_brightness;
    TBMatrix m_objectMatrix;
    TBMatrix m_inverseMatrix;
    float m_spacing;
    float m_currentFlameHeight;
    float m_onFraction;
    int32_t m_onLevel;
    float m_boundingRadius;

private:
    // Whether the sizes let the fire spawn and draw at all.
    bool Burnable() const;
    // Takes a new section at the base.
    void Spawn();
    // Hurts the current character standing in the flame.
    void Burn();
    // The y scale of the transform (1 without one).
    float ScaleY() const;
};
