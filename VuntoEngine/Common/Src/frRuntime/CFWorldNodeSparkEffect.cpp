// The spark effect: slots, emission, motion and the screen points.
#include "frRuntime/CFWorldNodeSparkEffect.h"

#include <cstring>

#include "GameSchema/fEntityClasses.h"
#include "bCollision/bSimulation/bSystem.h"
#include "bDisplay/bView.h"
#include "bKernel/bDebug.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "frRuntime/frEffectDraw.h"
#include "frRuntime/frNodeFactories.h"
#include "frRuntime/frParticleSimulation.h"
#include "frRuntime/frRuntime.h"

namespace {

// Runs a fixed pool of sparks. PostLoadFixup allocates the slots and their histories in one block,
// and a slot is free whenever its lifeLeft is 0 or less. Each Update first fills free slots with
// the batches that are due, then ages and moves the live sparks, by fMove or by copying from the
// collision simulation, and projects each new position into the spark's ring of screen points. The
// emitter's position is saved last, so that the next update can spread its new sparks along the
// path travelled.
constexpr float PI = 3.14159265f;
// The most sparks and history points a node takes; more draws nothing.
constexpr int FSPARK_MAX_SLOTS = 65536;
// The ring indexes are uint8_t, and 256 points give indexes 0 to 255, the most that type can hold.
constexpr int FSPARK_MAX_HISTORY = 256;

// The point's place on the screen with the screen size of one world unit there.
TFSparkPoint fProject(const float* position)
{
    float screen[4];
    // The result depends on the object matrix and projection mode in force, which Update sets
    // before anything is projected.
    bdProjectVertices(screen, position, 1);
    TFSparkPoint point = {screen[0], screen[1], screen[2], 0.0f};
    bdWorldToScreenSizeX(position, 1.0f, &point.unitSize);
    return point;
}

}   // namespace

CFWorldNodeSparkEffect::CFWorldNodeSparkEffect()
{
    SetPollingFlags(FNODEPOLL_UPDATE | FNODEPOLL_FOREGROUND | FNODEPOLL_VISIBLE,
                    FNODEPOLL_UPDATE | FNODEPOLL_FOREGROUND | FNODEPOLL_TESTVISIBILITY | FNODEPOLL_VISIBLE);
    fEffectFlags |= FEFFECT_LINGER;
}

// The histories go too, as they lie in the same block. The simulated system is not touched here;
// PreShutdown deletes it.
CFWorldNodeSparkEffect::~CFWorldNodeSparkEffect() { bkHeapFree(fSparks); }

const CECDefaultSparkEffect* CFWorldNodeSparkEffect::fClass() const
{
    // The static_cast checks nothing at run time, so the class ID is tested first.
    return fCurrentClass && fCurrentClass->HasClass(FENTITYCLASSID_DEFAULTSPARKEFFECT)
               ? static_cast<const CECDefaultSparkEffect*>(fCurrentClass)
               : nullptr;
}

void CFWorldNodeSparkEffect::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeEffect::PostLoadFixup(world, pass);
    const CECDefaultSparkEffect* e = fClass();
    if (pass != 0 || !e || fSparks)
        return;
    // Gives the first batch a sensible start; otherwise it would be spread from the world origin
    // to the emitter.
    if (fTransform)
        std::memcpy(fPreviousEmitterPosition, fTransform->fPosition, sizeof fPreviousEmitterPosition);
    const int count = e->fSparks, history = e->fHistory;
    // No slots or no history: a node that draws nothing.
    if (count < 1 || count > FSPARK_MAX_SLOTS || history < 1 || history > FSPARK_MAX_HISTORY)
        return;
    // The limits above keep this well within an unsigned: 65536 histories of 256 points at 16
    // bytes are 268,435,456 bytes, and the spark records add little.
    const size_t bytes = size_t(count) * (sizeof(TFSpark) + size_t(history) * sizeof(TFSparkPoint));
    fSparks = static_cast<TFSpark*>(bkHeapAlloc(unsigned(bytes), "File", __LINE__, 0x2001));
    if (!fSparks)
        return;
    std::memset(fSparks, 0, bytes);
    auto* histories = reinterpret_cast<TFSparkPoint*>(fSparks + count);
    // Each spark owns a run of points behind the last slot. With a history of 8, spark 3 starts at
    // point 24.
    for (int i = 0; i < count; i++)   // every spark free, its life 0
        fSparks[i].history = histories + size_t(i) * size_t(history);
    // Set only once the block exists, so a count of 0 marks a node without slots. Later code uses
    // these stored sizes, not the class's, because the block never grows.
    fSparkCount = count;
    fHistoryLength = history;
    if (e->fColliding && !fSimulatedSystem)
        fSimulatedSystem = frCreateParticleSimulation(this, count);
}

void CFWorldNodeSparkEffect::PreShutdown(int pass)
{
    if (pass != 0 || !fSimulatedSystem)
        return;
    frDeleteSimulationSystem(fSimulatedSystem);
    // With this null, Update no longer reads the particle pointers that the sparks still hold.
    fSimulatedSystem = nullptr;
}

void CFWorldNodeSparkEffect::Reset()
{
    CFWorldNodeEffect::Reset();
    // From 0, the next update that takes time off makes the timer negative, and a batch is due.
    fEmissionTimer = 0.0f;
    for (int i = 0; i < fSparkCount; i++)
        fSparks[i].lifeLeft = 0.0f;
}

void CFWorldNodeSparkEffect::fEmit(TFSpark& spark, const CECDefaultSparkEffect& e, float t, float angleX,
                                   float angleY, float offset)
{
    const float* emitter = fTransform->fPosition;
    for (int axis = 0; axis < 3; axis++)
        spark.position[axis] = t * emitter[axis] + (1.0f - t) * fPreviousEmitterPosition[axis];
    spark.position[3] = 1.0f;
    spark.isNew = 1;
    spark.historyHead = spark.historyTail = 0;
    // One point, with head equal to tail, draws nothing yet. It is the emission point before the
    // start offset is added.
    spark.history[0] = fProject(spark.position);
    spark.totalLife = spark.lifeLeft = e.fLifeMin + bmRandf() * e.fLifeRange;
    // Forward, turned within the cone and then as the emitter is.
    TBMatrix cone, placement;
    bmMatXYRotation(cone, angleX, angleY);
    // Taken without scale, so that the direction keeps its length and the offset and speed stay in
    // world units.
    fTransform->GetMatrixNoScale(placement);
    TBVector velocity = {0.0f, 0.0f, 1.0f, 0.0f};
    bmMatMultiply33Vector(cone, velocity);
    bmMatMultiply33Vector(placement, velocity);
    for (int axis = 0; axis < 3; axis++)
        spark.position[axis] += velocity[axis] * offset;
    const float speed = bmRandf() * e.fSpeedRange + e.fSpeedMin;
    TBVector inherited;
    frInheritedVelocity(fTransform, e.fInheritMotion, inherited);
    for (int axis = 0; axis < 3; axis++)
        spark.velocity[axis] = velocity[axis] * speed + inherited[axis];
    spark.velocity[3] = 0.0f;
    spark.simulatedParticle = frEmitSimulatedParticle(fSimulatedSystem, spark.totalLife, spark.position, spark.velocity);
}

void CFWorldNodeSparkEffect::fEmitBatches(const CECDefaultSparkEffect& e)
{
    // Held at 0 while stopping, the timer never goes negative and no batch comes due.
    if (fEffectFlags & FEFFECT_STOPPING)
        fEmissionTimer = 0.0f;
    else
        fEmissionTimer -= CFSystem::deltaTSeconds;
    // A long frame can owe several batches. With an interval of 0.1, a timer of 0.05 and a frame
    // of 0.3, the timer falls to -0.25 and three batches bring it back to 0.05.
    if (fEmissionTimer >= 0.0f)
        return;
    if (!(e.fEmitInterval > 0.0f)) {
        // Adding it would never bring the timer back to 0.
        if (!fWarnedInterval)
            bkPrintf("CFWorldNodeSparkEffect: '%s' has an emission interval of %g: no sparks\n", fName,
                     double(e.fEmitInterval));
        fWarnedInterval = true;
        fEmissionTimer = 0.0f;
        return;
    }
    const float n = float(e.fSparksPerEmit);
    const float cone[2] = {e.fConeX * PI / 180.0f, e.fConeY * PI / 180.0f};
    // Shared by all batches of this call, so each slot is looked at once. If the slots run out
    // first, the timer may stay negative and the debt passes to the next update.
    int scan = 0;
    while (fEmissionTimer < 0.0f && scan < fSparkCount) {
        fEmissionTimer += e.fEmitInterval;
        float angle[2] = {-cone[0] * 0.5f, -cone[1] * 0.5f};
        // The share left places each spark along the emitter's path: with n of 4 it is 1, 0.75,
        // 0.5 and 0.25, from the current position back towards the previous one. The 0.05 margin
        // stops a rounding remainder from adding a spark.
        for (float left = n; left > 0.05f && scan < fSparkCount; scan++) {
            TFSpark& spark = fSparks[scan];
            if (spark.lifeLeft > 0.0f)
                continue;
            const float offset = e.fStartOffsetMax > e.fStartOffsetMin
                                     ? e.fStartOffsetMin + bmRandf() * (e.fStartOffsetMax - e.fStartOffsetMin)
                                     : e.fStartOffsetMin;
            // An even spread steps both angles together from minus half the cone: 90 degrees and 4
            // sparks give -45, -22.5, 0 and 22.5.
            if (e.fEvenSpread) {
                fEmit(spark, e, left / n, angle[0], angle[1], offset);
                angle[0] += cone[0] / n;
                angle[1] += cone[1] / n;
            } else {
                // Drawn one after the other: the order of a call's arguments is the compiler's.
                const float across = (bmRandf() - 0.5f) * cone[0];
                const float up = (bmRandf() - 0.5f) * cone[1];
                fEmit(spark, e, left / n, across, up, offset);
            }
            left -= 1.0f;
        }
    }
}

void CFWorldNodeSparkEffect::fMove(TFSpark& spark, const CECDefaultSparkEffect& e, float dt)
{
    for (int axis = 0; axis < 3; axis++) {
        // Acceleration comes first, then drag, then the move with the new velocity. From 10 with
        // acceleration -10, drag 0.5 and dt 0.1, it becomes 9, then 8.55, and the spark moves
        // 0.855.
        spark.velocity[axis] = dt * e.fAcceleration[axis] + spark.velocity[axis];
        spark.velocity[axis] *= 1.0f - e.fDrag * dt;
        spark.position[axis] += spark.velocity[axis] * dt;
    }
    spark.lifeLeft -= dt;
    fAddHistoryPoint(spark);
}

void CFWorldNodeSparkEffect::fAddHistoryPoint(TFSpark& spark)
{
    spark.historyHead = uint8_t((spark.historyHead + 1) % fHistoryLength);
    spark.history[spark.historyHead] = fProject(spark.position);
    // A full ring drops its oldest point. With a length of 4, the third added point puts the head
    // at 3 and the tail at 0; the fourth puts the head at 0 and pushes the tail to 1.
    if (spark.historyTail == spark.historyHead)
        spark.historyTail = uint8_t((spark.historyTail + 1) % fHistoryLength);
}

void CFWorldNodeSparkEffect::Update()
{
    const CECDefaultSparkEffect* e = fClass();
    int live = 0;
    if (e && fSparkCount > 0 && fTransform) {
        // The sparks' screen points are projected here, as drawing would.
        bdSetIdentityObjectMatrix();
        bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);
        fEmitBatches(*e);
        const float dt = CFSystem::deltaTSeconds;
        for (int i = 0; i < fSparkCount; i++) {
            TFSpark& spark = fSparks[i];
            if (spark.lifeLeft <= 0.0f)
                continue;
            if (fSimulatedSystem) {
                // The simulation moves it. Its history follows, as a free
                // spark's does: a history left at the emission point would
                // draw no streak, and a colliding spark would never show.
                live++;
                spark.lifeLeft -= dt;
                if (spark.simulatedParticle) {
                    bmVectorCopy(spark.position, spark.simulatedParticle->position);
                    spark.position[3] = 1.0f;
                }
                fAddHistoryPoint(spark);
            } else if (!(fSparkFlags & FSPARK_HOLD)) {
                live++;
                fMove(spark, *e, dt);
            }
        }
    }
    if ((fEffectFlags & FEFFECT_STOPPING) && !live)
        fEffectFlags |= FEFFECT_IDLE;
    // Must follow the emission above, which still needs the old position.
    if (fTransform)
        std::memcpy(fPreviousEmitterPosition, fTransform->fPosition, sizeof fPreviousEmitterPosition);
    CFWorldNodeEffect::Update();
}

CFWorldNode* NodeFactory_CFWorldNodeSparkEffect() { return new ("File", 0, FALLOC_RUNTIME) CFWorldNodeSparkEffect; }
