// The hero's ribbon: while switched on it lays a glowing strip behind its
// node (which follows the hero), at most 3500 units long, committing a new
// point each time the head has run more than 25 units. Enemies near the
// ribbon are confused. When the head crosses the ribbon further back than
// 500 units, the enclosed loop is cut out, pulled into a circle (0.2 s),
// collapsed onto its centre (0.2 s) and burst into an explosion. Switching
// off fades every point over 0.4 s and gives the confused enemies back
// their normal state; the effect finishes once everything has faded.
//
// Points live in a ring of 140; the head is the youngest, and each point
// links to the one committed before it.
#pragma once
#include <cstdint>

#include "frRuntime/CFWorldNodeEffect.h"

class CECRibbonTrailEffect;
class CLoopArray;

constexpr int RIBBON_POINTS = 140;
constexpr float RIBBON_MAX_LENGTH = 3500.0f;
constexpr float RIBBON_FADE_TIME = 0.4f;

// Point flags.
enum : uint32_t {
    RIBBONPOINT_LIVE = 0x80000000,
    RIBBONPOINT_LOOP = 0x40000000,
    RIBBONPOINT_FADING = 0x30000000,
    RIBBONPOINT_DEAD = 0x08000000,
};

// The tuning every ribbon shares.
struct SRibbonGlobalSettings {
    float value1;
    float value2;
    float noiseTimePerSecond;
    float noiseDistanceScale;
    float wobble;
    int32_t flags[5];
};

class CRibbonTrailEffect : public CFWorldNodeEffect {
public:
    struct SPoint {
        float position[4];
        SPoint* previous;
        float segment[4];   // from the previous point
        float length;
        float u;
        float glowU;
        int32_t alpha;      // 0 to 256
        int32_t glowAlpha;
        int32_t savedAlpha;
        int32_t savedGlowAlpha;
        int32_t alphaScale;   // 256: full
        float distance;       // from the head along the ribbon
        uint32_t flags;
        float fadeTimer;
        float circleStart[4];
        float circleTarget[4];
    };

    // The effect's; starts finished and lingers until its points have faded.
    CRibbonTrailEffect();
    // Frees the point ring.
    ~CRibbonTrailEffect() override;
    // The effect's; on pass 0 the point ring.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // Lays, closes, fades and measures the ribbon, then the effect's Update.
    void Update() override;
    // The strip and its glow.
    void Render_Foreground(TFRoomViewInfo* view) override;
    // Visible with two points or more.
    int TestVisibility(CFFrustum* frustum, TFRoomViewInfo* view) override;

    // Started: two fresh points at the node. Stopping: everything fades, confusion lifted.
    static void EffectCallback(CFWorldNodeEffect* node, void* data, EFEffectCallbackReason reason);
    // Confuses the active enemies near the ribbon and gives the others back their normal state.
    void CheckEnemiesCloseToRibbon();
    // Stops the checks and gives every confused active enemy its normal state.
    void RemoveConfused();
    // Cuts the loop from its oldest to its newest point out of the ribbon and sets its circle.
    void InitClosing(SPoint* oldest, SPoint* newest);
    // Moves the loop into its circle, then onto its centre, then bursts it.
    void UpdateClosing();

    static const SRibbonGlobalSettings ms_globalSettings;

    CLoopArray* m_pPoints = nullptr;
    SPoint* m_pHead = nullptr;
    SPoint* m_pPrevious = nullptr;
    float m_savedSegment[4] = {};
    float m_lastHeadLength = 0.0f;
    float m_glowScroll = 0.0f;
    float m_length = 0.0f;
    int32_t m_shrinking = 0;
    int32_t m_closing = 0;
    float m_closingTimer = 0.0f;
    SPoint* m_pLoopOldest = nullptr;
    SPoint* m_pLoopNewest = nullptr;
    float m_loopCentre[3] = {};
    float m_one = 1.0f;
    int32_t m_closingPhase = 0;
    float m_loopRadius = 0.0f;
    float m_fadeOutTimer = 0.0f;
    int32_t m_stopEnemyChecks = 0;
    float m_noiseTime = 0.0f;
    float m_textureJitter = 0.0f;

private:
    CECRibbonTrailEffect* Settings() const;
    // A fresh live point at the position, linked to the previous one.
    SPoint* NewPoint(const float* position, SPoint* previous);
    // Looks for a crossing of the head's segment with an older part of the ribbon and starts closing.
    void FindCrossing();
    // The alphas of every point from the head back.
    void UpdateAlphas();
    // Whether the effect was switched off and is fading.
    bool Stopping() const { return fEffectFlags & FEFFECT_STOPPING; }
};
