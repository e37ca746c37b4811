// Simulated particle systems: the creator, particle start and manual emission.
#include "bCollision/bSimulation/bParticles.h"

#include <cstring>

#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bMaths/bMathsVector.h"

static_assert(sizeof(_TBSimParticle) == 28 * 4);

namespace {

constexpr int BPARTICLE_EMITTERFLAGS = 0x4998001;
constexpr float BPARTICLE_EMITTERMASS = 1.0f;
constexpr int BPARTICLE_GEOMFLAGS = BCOLGEOMFLAG_MAKECOPYOFDATA | BCOLGEOMFLAG_DELETEDATAWITHGEOM;

}   // namespace

void bParticleInit(_TBSimParticleSystem* system, _TBSimParticle* particle)
{
    // Without an emitter body the particle starts at the world origin.
    const _TBBody* emitter = system->bodyCount > 0 ? system->bodies[0] : nullptr;
    const TBVector origin = {0.0f, 0.0f, 0.0f, 1.0f};
    bmVectorCopy(particle->position, emitter ? emitter->position : origin);
    bmVectorCopy(particle->previousPosition, particle->position);
    for (float* still : {particle->force, particle->acceleration, particle->velocity, particle->displacement})
        bmVectorCopy(still, origin);
    // The whole word is assigned, so no state bits survive from the slot's previous particle;
    // bParticleStep clears the resting bit once the particle moves.
    particle->state = 1;
}

_TBSimParticleSystem* bcParticleSystemCreate(_TBSimParticleSystem* system, int emitterMode, void* emitterParameters,
                                             int count, float interval, int material, EBBodyType kind, void* data,
                                             int flags, void* user)
{
    // A pool below one particle is empty: it emits nothing.
    const int pool = count > 0 ? count : 0;
    // The sum is made in 64 bits so that a huge count is refused below instead of wrapping. Each
    // particle takes 112 bytes plus 4 for its lifetime: a pool of 100 needs 11,600 + 3,072 =
    // 14,672 bytes.
    const int64_t kindArea = int64_t(pool) * int64_t(sizeof(_TBSimParticle) + sizeof(float)) +
                             BPARTICLE_TRIANGLEAREA + BPARTICLE_BOUNDSAREA;
    if (kindArea > INT32_MAX)
        return nullptr;
    auto* particles = static_cast<_TBSimParticleSystem*>(bSimulationSystemCreate(
        system, BSYSTEM_PARTICLES, int(sizeof(_TBSimParticleSystem)), int(kindArea), 1, 0, 0, 0));
    if (!particles)
        return nullptr;
    particles->userData = user;
    particles->particleFlags = flags;
    particles->emitterMode = emitterMode;
    particles->maxParticles = pool;
    particles->activeParticles = 0;
    particles->emitInterval = interval;
    particles->maxTriangles = BPARTICLE_MAXTRIANGLES;
    std::memset(particles->emitParameters, 0, sizeof particles->emitParameters);
    // Only the built-in emitter reads the block; without one it takes zeros.
    if (emitterMode == 0 && emitterParameters)
        std::memcpy(particles->emitParameters, emitterParameters, sizeof particles->emitParameters);
    // The area is cut up in the order particles, triangles, bounds, lifetimes, and the parts must
    // add up to kindArea. For a pool of 100 they start at bytes 0, 11,200, 13,248 and 14,272.
    auto* area = static_cast<uint8_t*>(particles->kindArea);
    particles->particles = reinterpret_cast<_TBSimParticle*>(area);
    area += size_t(pool) * sizeof(_TBSimParticle);
    particles->triangleBuffer = area;
    particles->triangleBoundsBuffer = area + BPARTICLE_TRIANGLEAREA;
    particles->lifetimes = reinterpret_cast<float*>(area + BPARTICLE_TRIANGLEAREA + BPARTICLE_BOUNDSAREA);
    particles->responseCallback = nullptr;

    _TBCollisionGeometry* shape =
        bcCollisionGeometryCreate(nullptr, kind, data, BPARTICLE_EMITTERMASS, nullptr, BPARTICLE_GEOMFLAGS);
    _TBBody* emitter =
        shape ? bcBodyCreate(nullptr, shape, nullptr, nullptr, nullptr, BPARTICLE_EMITTERFLAGS, material, user)
              : nullptr;
    // If the shape was made but the body was not, no body holds the shape, so it is deleted here
    // before the system.
    if (!emitter) {
        if (shape)
            bcCollisionGeometryDelete(shape, 0);
        bcSystemDelete(particles);
        return nullptr;
    }
    emitter->methodFlags |= BBODYMETHOD_CALLBACKSONLY;
    emitter->collisionCallback = bParticleSystemCollisionCallback;
    bBodySetSystem(emitter, particles);
    // This must be set before the loop below, since bParticleInit reads the start position from
    // the first body.
    particles->bodies[0] = emitter;
    particles->surfaceOffset = 0.0f;
    particles->restitution = 0.0f;
    for (int i = 0; i < pool; i++) {
        bParticleInit(particles, &particles->particles[i]);
        // Both emission paths look for a lifetime of 0, so this makes the whole pool free, in step
        // with the live count of 0 set above.
        particles->lifetimes[i] = 0.0f;
    }
    particles->time = 0.0f;
    particles->lastEmitTime = 0.0f;
    return particles;
}

_TBSimParticle* bParticleSystemEmitManual(_TBSimParticleSystem* system, float lifetime)
{
    // A lifetime of 0 would mark the slot free while counting it live.
    if (lifetime == 0.0f || system->activeParticles >= system->maxParticles)
        return nullptr;
    // Unlike bParticleSystemEmit, this works in any emitter mode and takes the lifetime from the
    // caller. A negative lifetime is accepted and ends at the particle's next step.
    for (int i = 0; i < system->maxParticles; i++) {
        if (system->lifetimes[i] != 0.0f)
            continue;
        _TBSimParticle* particle = &system->particles[i];
        bParticleInit(system, particle);
        system->lifetimes[i] = lifetime;
        system->activeParticles++;
        // The pointer leads into the pool, so it names this particle only until its lifetime ends
        // and the slot is taken again. The particle is at rest; a caller that wants it moving sets
        // the velocity afterwards.
        return particle;
    }
    return nullptr;
}
