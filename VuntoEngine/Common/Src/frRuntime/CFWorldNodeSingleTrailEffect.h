// The single trail: a ribbon left behind a moving node. Points are sampled
// at a fixed interval into a ring (the oldest overwritten), live for the
// trail's life while they drift, accelerate and widen, and are drawn each
// frame as one camera-facing strip from the oldest to the newest, fading
// at the end of their lives. Samples that fell due between two frames are
// placed on a curve that carries on from the last two points, so that a
// fast node leaves a round ribbon rather than a polyline.
//
// Settings come from the effect's current class, a CECDefaultSingleTrailEffect.
#pragma once
#include <cstdint>

#include "bMaths/bMathsTypes.h"
#include "frRuntime/CFWorldNodeEffect.h"

class CECDefaultSingleTrailEffect;

struct TFTrailPoint {
    TBVector position;   // w 1
    TBVector velocity;   // per second
    float lifeLeft;      // seconds; 0 or less: dead
    float width;
};

class CFWorldNodeSingleTrailEffect : public CFWorldNodeEffect {
public:
    // Lingers while its points die out; never culled by bounds.
    CFWorldNodeSingleTrailEffect();
    // Frees the points.
    ~CFWorldNodeSingleTrailEffect() override;
    // The effect's fix-up; on pass 0 the ring of points from the class.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // Samples, ages and moves the points, then the effect's update.
    void Update() override;
    // The effect's reset; every point dead.
    void Reset() override;
    // The live points as one strip facing the camera.
    void Render_Foreground(TFRoomViewInfo* view) override;

    int32_t fDrift = 0;        // 1 when the class's random drift is not zero
    int32_t fPointCount = 0;   // the ring's size P
    int32_t fHead = 0;         // the slot the next sample takes
    TFTrailPoint* fPoints = nullptr;
    float fSampleTimer = 0.0f;   // seconds

private:
    // The current class when it is a trail class; null otherwise.
    const CECDefaultSingleTrailEffect* fClass() const;
    // Samples due this frame (one message when the interval can never end the count).
    int fSamplesDue();
    // Writes the newest sample and the extra ones due since the last frame.
    void fPlaceSamples(const CECDefaultSingleTrailEffect& e, int due);
    bool fWarnedInterval = false;
};
