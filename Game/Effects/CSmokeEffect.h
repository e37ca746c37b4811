// Smoke: a gas emitter whose puffs are drawn as soft, rolling, two-coloured
// sprites by a plotter of its own, the top of each puff leaning to the
// class's start colour and its bottom to its end colour, rolling about the
// smoke's drift. The smoke is emitted at any distance but drawn only while
// it is big enough on screen; its visibility sphere grows as its puffs
// spread, and it is settled once the sphere stops growing.
#pragma once
#include <cstdint>

#include "Effects/CGasEmitter.h"

class CECSmokeEffect;
struct _TBPrimVertex;

// Puffs drawn a frame at most: one batch of quads.
constexpr int SMOKE_MAX_PUFFS = 64;

// The smoke's settings shared by every smoke.
struct SSmokeGlobalSettings {
    float fadeStart = 0.1f;          // projected size below which the smoke is not drawn
    float fadeRange = 0.1f;          // over which it fades in above that
    float unsettledFactor = 1.2f;    // a small unsettled smoke is drawn down to fadeStart / this
    int32_t cullParticles = 0;       // puffs outside the view skipped (with the class's switch)
    int32_t debugSpheres = 0;
};

class CSmokeEffect : public CGasEmitter {
public:
    CSmokeEffect() = default;
    ~CSmokeEffect() override;
    // The class's emission distances made infinite and the draw distance
    // cleared first; the emitter's fix-up; then the bounds, the centres and the colours.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The particle system's reset; unsettled, no projected size.
    void Reset() override;
    // The puffs with the jet, faded in with the projected size.
    void Render_Foreground(TFRoomViewInfo* view) override;
    // Not drawn while too small on screen; else the visibility sphere.
    int TestVisibility(CFFrustum* frustum, TFRoomViewInfo* view) override;

    // Bounds that hold the puffs' reach: a cube of half-size h and radius h.
    void SmokeEffect_RecalculateBounds();
    // The class's start and end colours halved into the node (0-255 to the 0-127 scale).
    void ReceiveZizidedoUpdate();
    // The overall fade (16.16) at the projected size.
    int32_t OverallFade() const;
    // The class in use as smoke settings; null when it is none.
    CECSmokeEffect* SmokeSettings() const;

    static SSmokeGlobalSettings ms_globalSettings;

    float m_smokeCentre[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_visibilityCentre[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_verticalWeight = 0;   // 16.16
    int32_t m_settled = 0;
    float m_projectedSize = 0.0f;
    uint8_t m_startColour[4] = {};
    uint8_t m_endColour[4] = {};
};

// A camera-facing square of half-diagonal size at the position, turned by
// the angle (radians), its corners mixed from the two colours by the weight
// (of 32768) leaning to the first at the top; four vertices. Returns 1.
int SmokeEffect_UtilPlotFlatSprite3D(const float* position, float size, float angle, int flipU, int flipV, int r1,
                                     int g1, int b1, int a1, int r2, int g2, int b2, int a2, uint32_t weight,
                                     _TBPrimVertex* out, const CECSmokeEffect* smokeClass);
