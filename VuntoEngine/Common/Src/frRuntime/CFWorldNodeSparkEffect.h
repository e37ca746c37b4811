// The spark effect: a shower of sparks emitted from the node like
// particles, each drawn as a short streak on the screen through its last
// few projected positions. Sparks live in slots; every update projects each
// live spark into a small ring of screen points (its history), and the
// drawing joins every spark's history into one strip, the sparks separated
// by degenerate joins of no alpha.
//
// Settings come from the effect's current class, a CECDefaultSparkEffect.
#pragma once
#include <cstdint>

#include "bMaths/bMathsTypes.h"
#include "frRuntime/CFWorldNodeEffect.h"

class CECDefaultSparkEffect;
struct _TBSimulationSystem;
struct _TBSimParticle;

// One projected point of a spark's history: screen x and y, depth, and the
// screen size of one world unit there.
struct TFSparkPoint {
    float x, y, depth, unitSize;
};

struct TFSpark {
    TBVector position;
    TBVector velocity;   // per second
    float lifeLeft;      // seconds; 0 or less: a free slot
    float totalLife;
    uint8_t isNew;
    uint8_t historyHead;   // the newest point
    uint8_t historyTail;   // the oldest
    _TBSimParticle* simulatedParticle;   // the simulated particle carrying it, or null
    TFSparkPoint* history;
};

// The spark flags: while hold is set the sparks neither move nor age.
constexpr uint32_t FSPARK_HOLD = 0x80000000;

class CFWorldNodeSparkEffect : public CFWorldNodeEffect {
public:
    // Lingers while its sparks die out; never culled by bounds.
    CFWorldNodeSparkEffect();
    // Frees the sparks.
    ~CFWorldNodeSparkEffect() override;
    // The effect's fix-up; on pass 0 the spark slots and their histories.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // On pass 0 the simulated system leaves its simulation and goes; the
    // advanced node's shutdown is not run.
    void PreShutdown(int pass) override;
    // Emits, moves, ages and projects the sparks, then the effect's update.
    void Update() override;
    // The effect's reset; every spark free and the next emission a whole interval away.
    void Reset() override;
    // The sparks as one screen-space strip.
    void Render_Foreground(TFRoomViewInfo* view) override;
    // The sparks drawn with blending off.
    virtual void DebugRenderExtended();

    _TBSimulationSystem* fSimulatedSystem = nullptr;
    uint32_t fSparkFlags = 0;
    int32_t fSparkCount = 0;
    TFSpark* fSparks = nullptr;   // then the histories, in the same block
    TBVector fPreviousEmitterPosition = {0.0f, 0.0f, 0.0f, 1.0f};
    float fEmissionTimer = 0.0f;   // seconds
    int32_t fHistoryLength = 0;    // the points each spark's history holds

private:
    // The current class when it is a spark class; null otherwise.
    const CECDefaultSparkEffect* fClass() const;
    // Emits the batches due this frame.
    void fEmitBatches(const CECDefaultSparkEffect& e);
    // Starts a spark from t of the way from the previous emitter position to the current one.
    void fEmit(TFSpark& spark, const CECDefaultSparkEffect& e, float t, float angleX, float angleY, float offset);
    // Moves a live spark and adds its new screen point.
    void fMove(TFSpark& spark, const CECDefaultSparkEffect& e, float dt);
    // Adds the spark's position as its newest screen point, dropping the oldest when full.
    void fAddHistoryPoint(TFSpark& spark);
    bool fWarnedInterval = false;
};
