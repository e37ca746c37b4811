// A lightning bolt: one jagged, flickering ribbon of light between two
// points. Its points scatter at random about the straight line between the
// ends, drift and jitter a little each frame, and are thrown into a new
// shape every third of a second or so. The ribbon faces the screen, has a
// cap past each end, and is drawn additively in view space.
//
// Owners (bosses, the shield, electrocuted characters) move the two ends
// every frame through SetStartPosition and SetEndPosition and switch the
// bolt with the effect's SwitchOn and SwitchOff. An owner may also give it
// an attached matrix (the ends and points are then in that matrix's local
// space) and the sphere flag (the inner points are kept on the sphere
// through the start point), and may write the countdown to force or delay
// a new shape.
#pragma once
#include <cstdint>

#include "bDisplay/bPrimitive.h"
#include "frRuntime/CFWorldNodeEffect.h"

class CECLightningEffect;

constexpr int LIGHTNING_MAX_POINTS = 15;
constexpr int LIGHTNING_MIN_POINTS = 3;
// Two per point, and a pair for each end cap.
constexpr int LIGHTNING_MAX_VERTS = 2 * LIGHTNING_MAX_POINTS + 4;

class FP_CLightningEffect : public CFWorldNodeEffect {
public:
    // Drawn in the foreground; 15 points, both ends unbound.
    FP_CLightningEffect();
    ~FP_CLightningEffect() override;
    // The effect's fix-up; on the first pass the ends bound (unless an owner
    // already bound them) and the constant vertex data filled.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // Keeps or remakes the shape, builds the ribbon, then the effect's Update.
    void Update() override;
    // No vertices and a new shape at the next update; then the effect's Reset.
    void Reset() override;
    // The ribbon as one additive strip in view space.
    void Render_Foreground(TFRoomViewInfo* view) override;
    // Whether the sphere through the bolt's middle, half its length across, is seen.
    int TestVisibility(CFFrustum* frustum, TFRoomViewInfo* view) override;

    // The start: the position copied into the node's own (keep false), or the
    // caller's vector itself, read every frame (keep true).
    void SetStartPosition(const float* position, bool keep);
    // The end: copied into the own end position, or the caller's vector kept.
    void SetEndPosition(const float* position, bool keep);
    // The number of points, odd when banded, from 3 to 15; the end caps' u follow.
    void SetNoofPoints(int count);
    // The vertices' constant parts: edge v, body or cap u, colour.
    void InitVerts();
    // The vertices' positions for this frame, in view space; none when the
    // flickering width falls below 1.
    void SetupVerts();

    // How far every vertex is moved towards the viewer.
    static float s_zBias;

    _TBPrimVertex m_verts[LIGHTNING_MAX_VERTS] = {};
    float m_points[LIGHTNING_MAX_POINTS][4] = {};
    float m_driftDirection[4] = {};
    float m_driftBias[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_lastStart[4] = {};
    float m_lastEnd[4] = {};
    float m_ownEnd[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const float* m_pStart = nullptr;
    const float* m_pEnd = nullptr;
    const float (*m_pAttachedMatrix)[4] = nullptr;
    int32_t m_sphere = 0;
    float m_countdown = 0.0f;   // sixtieths of a second to the next shape
    int32_t m_pointCount = LIGHTNING_MAX_POINTS;
    int32_t m_vertexCount = 0;

private:
    CECLightningEffect* Settings() const;
    // Every point moved along the drift and jittered, each by its weight, over dt sixtieths.
    void DriftPoints(const CECLightningEffect* settings, float dt);
    // A new shape about the line from start to end of length d.
    void Reshape(const CECLightningEffect* settings, float d);
};
