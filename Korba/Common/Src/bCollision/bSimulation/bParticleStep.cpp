// Simulated particles: emission from the emitter's parameters and the step.
#include "bCollision/bSimulation/bParticles.h"

#include "bCollision/bSimulation/bSimulationInternal.h"

namespace {

// A random addition in [-spread, spread].
float bParticleSpread(float spread) { return (float(bmRand()) * 3.0518509e-5f * spread) * 2.0f - spread; }

// The comparison is exact, so an orientation a rounding error away from identity still goes
// through the matrix.
bool bIdentity(const float* q) { return q[0] == 0.0f && q[1] == 0.0f && q[2] == 0.0f && q[3] == 1.0f; }

}   // namespace

float bParticleInverseMass(const _TBSimParticleSystem* system)
{
    // A mass of 0 or less takes inverse mass 1, as manual emission does.
    const float mass = system->emitParameters[0];
    return system->emitterMode == 0 && mass > 0.0f ? 1.0f / mass : 1.0f;
}

int bParticleSystemEmit(_TBSimParticleSystem* system)
{
    // Only the built-in emitter gives a lifetime: without one the slot would
    // stay free yet counted live.
    const float lifetime = system->emitterMode == 0 ? system->emitParameters[1] : 0.0f;
    if (system->activeParticles >= system->maxParticles || lifetime == 0.0f)
        return -1;
    int slot = 0;
    // A lifetime of exactly 0 marks a free slot; the first one found is taken, and live particles
    // keep their index.
    while (slot < system->maxParticles && system->lifetimes[slot] != 0.0f)
        slot++;
    if (slot == system->maxParticles)
        return -1;
    _TBSimParticle* particle = &system->particles[slot];
    bParticleInit(system, particle);
    system->lifetimes[slot] = lifetime;
    for (int i = 0; i < 4; i++)
        particle->velocity[i] = system->emitParameters[4 + i];
    // The spread goes in before the rotation below, so it lies along the emitter's own axes: a
    // base of 5 with a spread of 2 gives 3 to 7 there.
    for (int i = 0; i < 3; i++)
        particle->velocity[i] += bParticleSpread(system->emitParameters[8 + i]);
    const _TBBody* emitter = system->bodies[0];
    if (emitter && !bIdentity(emitter->orientation))
        bmMatMultiply33Vector(emitter->orientationMatrix, particle->velocity);
    system->activeParticles++;
    return slot;
}

void bParticleStep(_TBSimParticleSystem* system, float dt)
{
    _TBSimulation* sim = system->simulation;
    if (!sim || dt <= 0.0f || system->activeParticles <= 0)
        return;
    const float inverseMass = bParticleInverseMass(system);
    for (int i = 0; i < system->maxParticles; i++) {
        float& lifetime = system->lifetimes[i];
        if (lifetime == 0.0f)
            continue;
        lifetime -= dt;
        // Expiry comes before motion. The lifetime is stored as exactly 0 because a negative one
        // would read as a live slot: 0.01 less a dt of 0.016 is -0.006, kept as 0, and the live
        // count drops with it.
        if (lifetime <= 0.0f) {
            lifetime = 0.0f;
            system->activeParticles--;
            continue;
        }
        _TBSimParticle& p = system->particles[i];
        bmVectorCopy(p.previousPosition, p.position);
        bmVectorCopy(p.force, sim->gravity);
        p.force[3] = 1.0f;
        bmVectorCMul(p.acceleration, p.force, inverseMass);
        // Velocity is advanced first and the new value moves the particle: from rest, an
        // acceleration of -10 over a dt of 0.1 gives velocity -1 and displacement -0.1.
        bmVectorCMulAdd(p.velocity, p.acceleration, dt);
        bmVectorCMul(p.displacement, p.velocity, dt);
        bmVectorCMulAdd(p.position, p.velocity, dt);
        p.acceleration[3] = p.velocity[3] = p.displacement[3] = p.position[3] = 1.0f;
        // The limit is on the distance moved in this step, not on speed, and all three axes must
        // be within it.
        const bool still = std::fabs(p.displacement[0]) <= bcMinimumMotion &&
                           std::fabs(p.displacement[1]) <= bcMinimumMotion &&
                           std::fabs(p.displacement[2]) <= bcMinimumMotion;
        // Only bit 0, the resting mark, changes here; the other state bits carry over.
        p.state = still ? (p.state | 1u) : (p.state & ~1u);
    }
}
