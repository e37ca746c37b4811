// The particle system: its slots, emission, motion and ageing, bounds and teardown.
#include "frRuntime/CFWorldNodeParticleSystem.h"

#include <cmath>
#include <cstring>

#include "GameSchema/fEntityClasses.h"
#include "bCollision/bSimulation/bSystem.h"
#include "bKernel/bDebug.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "frRuntime/frParticleSimulation.h"
#include "frRuntime/frRuntime.h"

namespace {

// Below this much left to emit a batch is done.
constexpr float FPARTICLES_EMIT_REST = 0.05f;

}   // namespace

// No slots exist until PostLoadFixup has run pass 0. Until then the count of 0 makes each loop
// over the slots do nothing.
CFWorldNodeParticleSystem::CFWorldNodeParticleSystem()
    : fSimulatedSystem(nullptr), fParticleFlags(0), fParticleCount(0), fParticles(nullptr),
      fEmitterPosition{0.0f, 0.0f, 0.0f, 1.0f}, fEmissionTimer(0.0f), fBounceCallback(nullptr),
      fBounceCallbackData(nullptr)
{
    fPollingFlags |= FNODEPOLL_UPDATE | FNODEPOLL_FOREGROUND;
    fEffectFlags |= FEFFECT_LINGER;
}

CFWorldNodeParticleSystem::~CFWorldNodeParticleSystem()
{
    // Only the slots are freed here; the simulated system is deleted in PreShutdown, which has to
    // run its pass 0 first.
    if (fParticles)
        bkHeapFree(fParticles);
    fParticles = nullptr;
}

CECDefaultParticleSystem* CFWorldNodeParticleSystem::fSettings() const
{
    // Makes the downcast valid: the class must be the default particle system's or derive from it.
    // Otherwise the result is null, and callers must test for that.
    CFEntityClass* const settings = fCurrentClass;
    if (!settings || (settings->fId != FENTITYCLASSID_DEFAULTPARTICLESYSTEM &&
                      !settings->HasParentClass(FENTITYCLASSID_DEFAULTPARTICLESYSTEM)))
        return nullptr;
    return static_cast<CECDefaultParticleSystem*>(settings);
}

void CFWorldNodeParticleSystem::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeEffect::PostLoadFixup(world, pass);
    if (pass != 0)
        return;
    const CECDefaultParticleSystem* const settings = fSettings();
    if (!settings)
        return;
    // Slots from an earlier pass 0 are released, so the fix-up can run again. Pointer and count
    // are cleared together, so that a failed allocation leaves them in agreement.
    if (fParticles)
        bkHeapFree(fParticles);
    fParticles = nullptr;
    fParticleCount = 0;
    unsigned int size;
    // A count below 1, or no room for the slots, leaves a node that shows nothing.
    if (settings->fMaxParticles > 0 &&
        !__builtin_mul_overflow(unsigned(settings->fMaxParticles), unsigned(sizeof(TFParticle)), &size))
        fParticles = static_cast<TFParticle*>(bkHeapAlloc(size, "File", 0, FALLOC_RUNTIME_HEAP));
    if (fParticles) {
        fParticleCount = settings->fMaxParticles;
        // Zeroed slots have no life left, which is what marks a slot as free.
        std::memset(fParticles, 0, size);
    }
    if (std::memcmp(settings->fStartColour, settings->fEndColour, sizeof settings->fStartColour) == 0)
        fParticleFlags |= FPARTICLES_CONSTANTCOLOUR;
    else
        fParticleFlags &= ~FPARTICLES_CONSTANTCOLOUR;
    // The emitter's last position starts where the node stands; otherwise the first batch could be
    // spread along a line from the origin.
    if (const CFTransform* transform = GetSafeTransform())
        bmVectorCopy(fEmitterPosition, transform->fPosition);
    // An existing simulation is kept, so a repeated pass does not create a second. It is sized by
    // the slot count, and so has to follow the allocation.
    if (settings->fColliding && fParticleCount > 0 && !fSimulatedSystem)
        fSimulatedSystem = frCreateParticleSimulation(this, fParticleCount);
}

void CFWorldNodeParticleSystem::PreShutdown(int pass)
{
    // The advanced node's PreShutdown is not called: the node keeps following.
    if (pass != 0 || !fSimulatedSystem)
        return;
    // Clearing the pointer makes a repeated call harmless. It also switches fMoveParticles to its
    // own motion, which does not read the slots' simulated pointers.
    frDeleteSimulationSystem(fSimulatedSystem);
    fSimulatedSystem = nullptr;
}

void CFWorldNodeParticleSystem::Reset()
{
    CFWorldNodeEffect::Reset();
    // With the timer at 0, the next Update that counts down at all takes it below zero and emits
    // at once. The slots stay allocated and are merely marked free.
    fEmissionTimer = 0.0f;
    for (int i = 0; i < fParticleCount; i++)
        fParticles[i].lifeLeft = 0.0f;
}

TFParticle* CFWorldNodeParticleSystem::AddParticle(int initialise)
{
    TFParticle* particle = nullptr;
    // Takes the first free slot, or returns null when all are in use. Without `initialise` the
    // slot comes back still free, so the caller must give it some life or the next call will find
    // the same one.
    for (int i = 0; i < fParticleCount && !particle; i++)
        if (fParticles[i].lifeLeft <= 0.0f)
            particle = &fParticles[i];
    const CECDefaultParticleSystem* const settings = fSettings();
    if (!particle || !initialise || !settings)
        return particle;
    float angleX = 0.0f;
    float angleY = 0.0f;
    if (!settings->fEvenSpread) {
        // The random number is centred on 0, then scaled from degrees to radians: a draw of 0.75
        // with a cone of 60 gives 15 degrees, about 0.26.
        angleX = (bmRandf() - 0.5f) * settings->fConeX * BM_TWOPI / 360.0f;
        angleY = (bmRandf() - 0.5f) * settings->fConeY * BM_TWOPI / 360.0f;
    }
    fEmit(particle, settings, 1.0f, angleX, angleY, settings->fStartOffsetMax);
    return particle;
}

void CFWorldNodeParticleSystem::fEmit(TFParticle* particle, const CECDefaultParticleSystem* s, float t, float angleX,
                                      float angleY, float offset)
{
    const CFTransform* const transform = GetSafeTransform();
    TBVector here = {0.0f, 0.0f, 0.0f, 1.0f};
    if (transform)
        bmVectorCopy(here, transform->fPosition);
    // t blends last frame's emitter position (0) with the present one (1). Moving from x 10 to x
    // 20, a t of 0.75 starts the particle at 17.5.
    for (int axis = 0; axis < 3; axis++)
        particle->position[axis] = t * here[axis] + (1.0f - t) * fEmitterPosition[axis];
    particle->position[3] = 1.0f;
    particle->isNew = 1;
    // No frame count, no frames to choose from: frame 0.
    if (s->fRandomFrame)
        particle->frame = uint8_t(s->fFrameCount > 0 ? bmRand() % s->fFrameCount : 0);
    // Chosen early because the spin and size rates below divide by it.
    particle->totalLife = s->fLifeMin + bmRandf() * s->fLifeRange;
    particle->lifeLeft = particle->totalLife;
    if (s->fSpin == 0.0f && s->fSpinRange == 0.0f) {
        particle->angle = 0.0f;
        particle->spinRate = 0.0f;
    } else {
        particle->angle = bmRandf() * BM_TWOPI;
        // The rate counts turns over the whole life: 2 turns in a life of 4 seconds give pi
        // radians per second. Rates below the minimum are pushed out to it with their sign kept,
        // so -0.1 with a minimum of 0.5 becomes -0.5; exactly 0 goes negative.
        float rate = s->fSpin + (bmRandf() - 0.5f) * s->fSpinRange;
        if (std::fabs(rate) < s->fMinSpin)
            rate = rate > 0.0f ? s->fMinSpin : -s->fMinSpin;
        particle->spinRate = rate * BM_TWOPI / particle->totalLife;
    }
    particle->size = s->fSize * 0.5f + bmRandf() * s->fSizeJitter;
    particle->sizeRate = s->fGrowth * 0.5f + bmRandf() * s->fSizeJitter / particle->totalLife;
    TBMatrix turn;
    bmMatXYRotation(turn, angleX, angleY);
    TBVector direction = {0.0f, 0.0f, 1.0f, 1.0f};
    // The cone angles tilt the forward axis in the emitter's own space, and only then does the
    // orientation turn it into the world. Swapping the two would tilt the cone about the world's
    // axes.
    bmMatMultiply33Vector(turn, direction);
    if (transform) {
        TBMatrix orientation;
        transform->GetOrientationMatrix(orientation);
        bmMatMultiply33Vector(orientation, direction);
    }
    for (int axis = 0; axis < 3; axis++)
        particle->position[axis] += direction[axis] * offset;
    const float speed = s->fSpeedMin + bmRandf() * s->fSpeedRange;
    for (int axis = 0; axis < 3; axis++)
        particle->velocity[axis] = direction[axis] * speed;
    particle->velocity[3] = 1.0f;
    // The flag is what allows the cast to a moving transform, so it must be tested first. Particle
    // velocities are per second, as fMoveParticles multiplies them by seconds; an fVelocity of 0.1
    // adds 6.
    if (s->fInheritMotion && transform && (transform->fFlags & FTRANSFORM_MOVING)) {
        const auto* moving = static_cast<const CFMovingTransform*>(transform);
        for (int axis = 0; axis < 3; axis++)
            particle->velocity[axis] += moving->fVelocity[axis] * 60.0f;
    }
    // Comes last, since it is passed the finished life, position and velocity.
    particle->simulated =
        frEmitSimulatedParticle(fSimulatedSystem, particle->totalLife, particle->position, particle->velocity);
}

float CFWorldNodeParticleSystem::fRateFactor(const CECDefaultParticleSystem* s)
{
    CFTransform* const transform = GetSafeTransform();
    const float d = transform ? bmSqrtApprox(transform->GetCameraSquaredDist()) : 0.0f;
    if (d < s->fFullRateDistance)
        return 1.0f;
    // Equal distances would divide 0 by 0 there: nothing from that distance on.
    if (d >= s->fZeroRateDistance)
        return 0.0f;
    // Falls in a straight line: with full rate up to 10 and zero from 30, a distance of 20 gives
    // 0.5. The two tests above leave only cases where the divisor is positive.
    return (s->fZeroRateDistance - d) / (s->fZeroRateDistance - s->fFullRateDistance);
}

void CFWorldNodeParticleSystem::fEmitBatches(const CECDefaultParticleSystem* s)
{
    // Stopping holds the timer at 0, so the test below returns and nothing is emitted. Distance
    // slows the countdown rather than shrinking the batches.
    if (fEffectFlags & FEFFECT_STOPPING)
        fEmissionTimer = 0.0f;
    else
        fEmissionTimer -= CFSystem::deltaTSeconds * fRateFactor(s);
    if (!(fEmissionTimer < 0.0f))
        return;
    // An interval of 0 or less would never bring the timer back up.
    if (!(s->fEmitInterval > 0.0f)) {
        // The flag limits the message to once per node, as this would otherwise print on frame
        // after frame.
        if (!(fParticleFlags & FPARTICLES_TOLD))
            bkPrintf("CFWorldNodeParticleSystem: '%s' has an emission interval of %g and emits nothing\n", fName,
                     double(s->fEmitInterval));
        fParticleFlags |= FPARTICLES_TOLD;
        fEmissionTimer = 0.0f;
        return;
    }
    float n = 0.0f;
    // Catches up on a long frame: a timer of -0.23 with an interval of 0.1 takes three steps to
    // reach 0.07, so 2 particles per emission make n 6.
    while (fEmissionTimer < 0.0f) {
        fEmissionTimer += s->fEmitInterval;
        n += float(s->fParticlesPerEmit);
    }
    const float coneX = s->fConeX * BM_PI / 360.0f;   // half the cone, in radians
    const float coneY = s->fConeY * BM_PI / 360.0f;
    float angleX = -coneX;
    float angleY = -coneY;
    // Counts down from n and also places the particles: with n 4 and no even spread, fEmit gets t
    // values of 1, 0.75, 0.5 and 0.25.
    float left = n;
    // One pass over the slots fills the free ones as it meets them. What finds no slot is dropped,
    // not carried over, because the timer has already moved on.
    for (int i = 0; i < fParticleCount && left > FPARTICLES_EMIT_REST; i++) {
        TFParticle* const particle = &fParticles[i];
        if (particle->lifeLeft > 0.0f)
            continue;
        float x = angleX;
        float y = angleY;
        if (s->fEvenSpread) {
            // Each particle uses the angles from before the step. A cone of 60 with n 6 gives -30,
            // -20 and so on up to 20 degrees, one step short of the far edge. Both axes step
            // together, so the fan follows a diagonal.
            angleX += 2.0f * coneX / n;
            angleY += 2.0f * coneY / n;
        } else {
            x = (bmRandf() - 0.5f) * s->fConeX * BM_TWOPI / 360.0f;
            y = (bmRandf() - 0.5f) * s->fConeY * BM_TWOPI / 360.0f;
        }
        // A maximum at or below the minimum simply leaves the minimum.
        float offset = s->fStartOffsetMin;
        if (s->fStartOffsetMax > s->fStartOffsetMin)
            offset += bmRandf() * (s->fStartOffsetMax - s->fStartOffsetMin);
        // Spread along the emitter's path over the frame, the first at its end.
        fEmit(particle, s, s->fEvenSpread ? 1.0f : left / n, x, y, offset);
        left -= 1.0f;
    }
}

int CFWorldNodeParticleSystem::fMoveParticles(const CECDefaultParticleSystem* s)
{
    const float dt = CFSystem::deltaTSeconds;
    const bool simulated = fSimulatedSystem != nullptr;
    // Held particles are not visited, so none counts as live.
    if (!simulated && (fParticleFlags & FPARTICLES_HOLD))
        return 0;
    int live = 0;
    for (int i = 0; i < fParticleCount; i++) {
        TFParticle* const p = &fParticles[i];
        if (p->lifeLeft <= 0.0f)
            continue;
        // Counted before ageing, so a particle that runs out this frame still counts as live until
        // the next.
        live++;
        if (simulated) {
            // The simulation owns the motion here: only the position is copied back, and gravity,
            // drag and the floor below are left out.
            if (p->simulated) {
                bmVectorCopy(p->position, p->simulated->position);
                p->position[3] = 1.0f;
            }
        } else {
            if (s->fGravityOn)
                for (int axis = 0; axis < 3; axis++)
                    p->velocity[axis] += dt * s->fAcceleration[axis];
            // A drag of 0.5 over 0.1 seconds keeps 0.95 of the velocity. Gravity and drag change
            // the velocity before the position uses it.
            const float drag = 1.0f - s->fDrag * dt;
            for (int axis = 0; axis < 3; axis++) {
                p->velocity[axis] *= drag;
                p->position[axis] += p->velocity[axis] * dt;
            }
            if (s->fFloorOn && p->position[1] < s->fFloorHeight) {
                p->position[1] = s->fFloorHeight;
                // Only a falling particle is turned round, so one already rising is not sent back
                // down. With a bounce of 0.5 a fall of -4 becomes a rise of 2, and the callback
                // sees the corrected position and velocity.
                if (p->velocity[1] < 0.0f) {
                    p->velocity[1] = -p->velocity[1] * s->fBounce;
                    if (fBounceCallback)
                        fBounceCallback(this, p, fBounceCallbackData);
                }
            }
        }
        p->angle += p->spinRate * dt;
        p->size += p->sizeRate * dt;
        p->lifeLeft -= dt;
    }
    return live;
}

void CFWorldNodeParticleSystem::Update()
{
    if (const CECDefaultParticleSystem* settings = fSettings(); settings && fParticles) {
        // Emission precedes motion, so new particles move and age in the frame they appear.
        fEmitBatches(settings);
        // A stopping effect goes idle only when no particle is left alive. Held particles count as
        // none, so without a simulation a held system that is stopping goes idle at once.
        if (fMoveParticles(settings) == 0 && (fEffectFlags & FEFFECT_STOPPING))
            fEffectFlags |= FEFFECT_IDLE;
    } else if (fEffectFlags & FEFFECT_STOPPING) {
        // Nothing to show: nothing to wait for.
        fEffectFlags |= FEFFECT_IDLE;
    }
    // Must follow the emission, which needs last frame's position to spread particles along the
    // path travelled.
    if (const CFTransform* transform = GetSafeTransform())
        bmVectorCopy(fEmitterPosition, transform->fPosition);
    // Runs last, so the base class sees an idle flag set this frame.
    CFWorldNodeEffect::Update();
}

int CFWorldNodeParticleSystem::CalculateBounds()
{
    const CECDefaultParticleSystem* const s = fSettings();
    if (!s)
        return 1;
    const float life = s->fLifeMin + s->fLifeRange;
    // The farthest reach adds up the extremes. Speed 2+1, life 1+1 and offset 0.5 give 6.5; an
    // acceleration of length 10 adds 20; growth 1, size 1 and jitter 0.5 add 2.5, for a radius of
    // 29. Particles can fly any way, so the box is the same on all sides.
    float r = (s->fSpeedMin + s->fSpeedRange) * life + s->fStartOffsetMax;
    if (s->fGravityOn)
        r += 0.5f * bmVectorLen(s->fAcceleration) * life * life;
    r += s->fGrowth * life / 2.0f + s->fSize + s->fSizeJitter;
    bmVectorSet(fBounds.min, -r, -r, -r, 1.0f);
    bmVectorSet(fBounds.max, r, r, r, 1.0f);
    fBoundingRadius = r;
    return 1;
}

#define FR_DEFINE_NODE_FACTORY(nodeClass) \
    CFWorldNode* NodeFactory_##nodeClass() { return new ("File", 0, FALLOC_RUNTIME) nodeClass; }
// The macro pastes the class name into the function name, so each class listed must have a
// constructor that takes no arguments.
FR_DEFINE_NODE_FACTORY(CFWorldNodeParticleSystem)
FR_DEFINE_NODE_FACTORY(CFWorldNodeTrailParticleSystem)
FR_DEFINE_NODE_FACTORY(CFWorldNodeActorParticleSystem)
#undef FR_DEFINE_NODE_FACTORY
