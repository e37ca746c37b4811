// Mist and ribbons of light drifting along a spline: puffs of mist are
// released at the spline's start every 2.5 seconds and roll and swell on
// their way to its end at a speed set by the knots' widths; a few
// noise-warped ribbons flow along the same path, growing behind the front
// puff after a start and shrinking from the back after a stop. Each knot's
// class (`DriftSplineKnot`) gives its width; what the effect works out per
// knot each frame (visible, screen width, ribbon step, tint) it keeps in
// records of its own, so that knots sharing a class never see each other's
// values. A spline whose knots and segments do not pair up, or with a knot
// of no class or of no width, is refused: the effect then draws nothing and
// finishes as soon as it is stopped.
#pragma once
#include <cstdint>

#include "frRuntime/CFWorldNodeEffect.h"

class CFWorldNodeSpline;
class CLoopArray;
struct _TBPrimVertex;
struct TFSplineKnot;

// The most ribbon points one frame walks.
constexpr int DRIFT_RIBBON_POINTS = 256;

// One ribbon: its two noise offsets and its speed.
struct SDriftEffectRibbon {
    float offset[2];
    float speedFactor;
};

class CDriftEffect : public CFWorldNodeEffect {
public:
    // One puff of mist.
    struct SParticle {
        float sizeFactor;
        float spin;
        int32_t mirror;
        int32_t segment;
        float travelled;   // along the whole spline
        float along;       // along its segment
        float speed;
        float radius;
        float previous[4];
    };
    // What a frame works out for one knot.
    struct SKnotView {
        int32_t visible;
        float screenWidth;
        float ribbonStep;
        int32_t tintBias;   // -1 until worked out this frame
    };
    // One point of the ribbons' path: its frame, strength, place and distance.
    struct SRibbonPoint {
        float side[4], up[4], forward[4];
        uint32_t strength;
        float position[4];
        float distance;
        int32_t breakBefore;   // the ribbon is broken between this point and the one before
    };

    // Finishes by itself; polled 0x08000000.
    CDriftEffect();
    ~CDriftEffect() override;
    // First pass: the spline checked, the ribbons, the particle ring, the colours.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // Ribbon phase and offsets, releases, travel, the stopping finish.
    void Update() override;
    // Empties the ring and, for an enabled node, poses it as if running.
    void Reset() override;
    // The box of the spline's samples grown by their widths; the node moves to its centre.
    int CalculateBounds() override;
    // The advanced test, then visible only with a visible stretch of the spline.
    int TestVisibility(CFFrustum* frustum, TFRoomViewInfo* view) override;
    // The ribbons, then the mist; only once updated since the last draw.
    void Render_Foreground(TFRoomViewInfo* view) override;

    // Started: the ribbons grow again.
    static void EffectCallback(CFWorldNodeEffect* effect, void* data, EFEffectCallbackReason reason);

    // The ring's size: the spline's travel time over the release interval, plus two.
    int CountParticles() const;
    // Fills the ring as if the effect had been running.
    void PoseParticles();
    // Each knot's visibility, screen width and ribbon step; the stretch of segments to draw.
    void CalculateVisibilityData();
    // The knot's mist tint from how the camera looks at it: 16384 - 6400 x the direction's y.
    int CalculateTintBias(const TFSplineKnot* knot) const;
    // The ribbon points of the visible stretch (at most 256) into the scratch; the count.
    int CalculateRibbonPointMatricesSRAM();
    // Writes one ribbon's strip from the points; false once the buffer is full.
    bool PlotRibbon(const SDriftEffectRibbon& ribbon, int count, _TBPrimVertex*& cursor, int& room, bool join);
    // Fades the strength near the spline's ends.
    void ApplyEndFadeToStrengthInt(float distance, uint32_t& strength, int ribbon) const;
    // The puffs as camera-facing quads.
    void DrawMist();

    // The width at the knot (from its class).
    float KnotWidth(int knot) const { return m_pKnotWidths[knot]; }
    // A knot's value interpolated at `along` on the segment.
    float Interpolate(int segment, float along, const float* perKnot) const;

    CFWorldNodeSpline* m_pSpline = nullptr;   // null: none, or refused
    SDriftEffectRibbon* m_pRibbons = nullptr;
    int32_t m_ribbonCount = 0;
    CLoopArray* m_pParticles = nullptr;
    int32_t m_lastSegment = -1;
    int32_t m_lastKnot = -1;
    float m_releaseInterval = 2.5f;
    float m_releaseTimer = 0.0f;
    float m_meanWidth = 0.0f;
    float m_endFadeLength = 0.0f;
    float m_splineLength = 0.0f;
    float m_ribbonStartDistance = 0.0f;
    int32_t m_firstVisibleSegment = -1;
    int32_t m_lastVisibleSegment = -1;
    float m_ribbonPhase = 0.0f;
    int32_t m_updated = 0;
    int32_t m_drawable = 0;
    int32_t m_growing = 0;
    uint8_t m_mistColourLow[4] = {};
    uint8_t m_mistColourHigh[4] = {};
    float* m_pKnotWidths = nullptr;
    SKnotView* m_pKnotViews = nullptr;
    float* m_pScreenWidths = nullptr;   // per knot, for interpolation
    float* m_pRibbonSteps = nullptr;
    SRibbonPoint* m_pPoints = nullptr;   // the scratch of DRIFT_RIBBON_POINTS

private:
    // Checks the spline and takes its knots' widths; false (logged) when refused.
    bool TakeSpline(CFWorldNode* node);
    // The distance along the spline to the start of the segment.
    float DistanceTo(int segment) const;
    // The position on the segment at `along`, exactly or approximately.
    void PositionOn(int segment, float along, bool exact, float* out) const;
};
