// Simulated particles against the bodies the emitter meets: plain bodies,
// meshes (their triangles near the emitter) and combined bodies, and the
// bounce.
#include <algorithm>

#include "bCollision/bCollide.h"
#include "bCollision/bCollisionMeshWalk.h"
#include "bCollision/bSimulation/bParticles.h"
#include "bCollision/bSimulation/bSimulationInternal.h"

namespace {

// Stops simulated particles at the surfaces of the bodies their emitter meets and bounces them
// off. The callback filters the pairs and sends each body down the plain, mesh or combined path;
// all three test a particle as a point swept along its displacement, and a hit goes straight to
// the response. Unless the system's own callback takes over, the response moves the particle,
// marks it as hit so that later tests skip it, and pushes back on a moving body. A particle takes
// the first hit found, which need not be the nearest.
constexpr int BPARTICLE_REQUEST = BCOLLREQ_POINT | BCOLLREQ_NORMAL;
constexpr int BPARTICLE_RECORDS = 2;

// A zero lifetime marks an unused slot. The low state bit is set by the response, so a particle
// that has bounced off one body is skipped for the next until the bit is cleared.
bool bParticleTested(const _TBSimParticleSystem* system, int i)
{
    return system->lifetimes[i] != 0.0f && !(system->particles[i].state & 1u);
}

// Tests the particle's motion against one primitive; on a hit the response
// runs and true is returned.
bool bParticleHit(_TBSimParticleSystem* system, _TBSimParticle* particle, EBBodyType kind, const void* primitive,
                  _TBBody* body)
{
    _TBCollisionPoint point;
    // The sweep starts where the particle was, not where it is now, so a surface crossed in
    // between is found.
    bmVectorCopy(point.position, particle->previousPosition);
    _TBCollision records[BPARTICLE_RECORDS];
    if (!bcCollide(BBODYTYPE_POINT, &point, kind, primitive, particle->displacement, nullptr, nullptr,
                   BPARTICLE_REQUEST, records, BPARTICLE_RECORDS))
        return false;
    const float mass = 1.0f / bParticleInverseMass(system);
    bParticleSystemCollisionResponse(system, particle, mass, system->bodies[0]->material, body, &records[0]);
    return true;
}

// Whether the motion lies wholly on one side of the box on some axis.
bool bOutsideBox(const _TBSimParticle& p, const _TBCollisionAABox& box)
{
    // Both ends must lie beyond the same face. With a box from 0 to 1 on x, a motion from -2 to -1
    // is dropped and one from -1 to 2 is kept. A diagonal motion may pass this test and still miss
    // the box; touching a face counts as inside.
    for (int a = 0; a < 3; a++) {
        const float from = p.previousPosition[a], to = p.position[a];
        if ((from < box.min[a] && to < box.min[a]) || (from > box.max[a] && to > box.max[a]))
            return true;
    }
    return false;
}

}   // namespace

int bParticleSystemCollisionCallback(_TBSimulation*, _TBBody* emitter, _TBBody* body, _TBSimulationCollision*, int)
{
    auto* system = static_cast<_TBSimParticleSystem*>(emitter->system);
    if (!system || system->kind != BSYSTEM_PARTICLES || system->activeParticles <= 0)
        return 1;
    if (system->particleFlags & BPARTICLE_NOCOLLISION)
        return 0;
    // Two different particle systems do not collide with each other.
    if (body->system && body->system->kind == BSYSTEM_PARTICLES && body->system != system)
        return 0;
    if (!body->geometry)
        return 1;
    if (body->geometry->type == BBODYTYPE_MESH) {
        bParticleSystemMeshCollision(system, body);
        return 1;
    }
    if (body->geometry->type == BBODYTYPE_COMBINED) {
        bParticleSystemCompositeCollision(system, body);
        return 1;
    }
    // Walks every slot rather than activeParticles of them, and bParticleTested drops the unused
    // ones.
    for (int i = 0; i < system->maxParticles; i++)
        if (bParticleTested(system, i))
            bParticleHit(system, &system->particles[i], body->geometry->type, body->worldGeometry.data, body);
    return 1;
}

void bParticleSystemMeshCollision(_TBSimParticleSystem* system, _TBBody* body)
{
    auto* triangles = static_cast<_TBCollisionTriangle*>(system->triangleBuffer);
    auto* boxes = static_cast<_TBCollisionAABox*>(system->triangleBoundsBuffer);
    // Never more than the scratch areas hold, whatever the system asks.
    const int room = std::min({system->maxTriangles, int(BPARTICLE_TRIANGLEAREA / sizeof(_TBCollisionTriangle)),
                               int(BPARTICLE_BOUNDSAREA / sizeof(_TBCollisionAABox))});
    // Only triangles near the emitter's bounds are fetched, so those bounds must cover the
    // particles. No room gives a count of 0 and skips the walk.
    const int count = room > 0 ? bcCollisionMeshTrianglesWithinAABox(body->worldGeometry.mesh,
                                                                      &system->bodies[0]->bounds, triangles, room,
                                                                      nullptr, boxes, 0)
                               : 0;
    if (count <= 0)
        return;
    // The walk gives the boxes in the mesh's frame; the particles move in the
    // world's, where the triangles are: the pre-test takes the triangles' own boxes.
    for (int t = 0; t < count; t++)
        for (int a = 0; a < 3; a++) {
            const float* v[3] = {triangles[t].vertex[0], triangles[t].vertex[1], triangles[t].vertex[2]};
            boxes[t].min[a] = std::min({v[0][a], v[1][a], v[2][a]});
            boxes[t].max[a] = std::max({v[0][a], v[1][a], v[2][a]});
        }
    for (int i = 0; i < system->maxParticles; i++) {
        if (!bParticleTested(system, i))
            continue;
        _TBSimParticle* particle = &system->particles[i];
        for (int t = 0; t < count; t++) {
            // A cheap rejection before the full sweep, which would otherwise run for each particle
            // against each triangle.
            if (bOutsideBox(*particle, boxes[t]))
                continue;
            // The response has moved the particle and used up its motion, so the remaining
            // triangles no longer apply.
            if (bParticleHit(system, particle, BBODYTYPE_TRIANGLE, &triangles[t], body))
                break;
        }
    }
}

void bParticleSystemCompositeCollision(_TBSimParticleSystem* system, _TBBody* body)
{
    const _UBGeometryType* children = body->worldGeometry.children;
    for (int i = 0; i < system->maxParticles; i++) {
        if (!bParticleTested(system, i))
            continue;
        _TBSimParticle* particle = &system->particles[i];
        bool hit = false;
        // The child supplies the type, and the slot picks the matching world-space shape from the
        // body's own array. The visitor cannot end the walk, so the hit flag turns the remaining
        // children into no-ops.
        bForEachChild(body->geometry, [&](_TBCollisionGeometry* child, int slot) {
            if (!hit)
                hit = bParticleHit(system, particle, child->type, children[slot].data, body);
        });
    }
}

void bParticleSystemCollisionResponse(_TBSimParticleSystem* system, _TBSimParticle* particle, float mass,
                                      int material, _TBBody* body, _TBCollision* collision)
{
    // A callback returning true replaces the whole response, including the move, the hit mark and
    // the push on the body.
    if (system->responseCallback && system->responseCallback(system, particle, mass, material, body, collision))
        return;
    float e = system->restitution;
    // A restitution of 0 on the system means the material pair decides; without a simulation it
    // stays 0 and the particle does not rebound.
    if (e == 0.0f && system->simulation)
        bGetMaterialPairProperties(system->simulation, material, body->material, &e, nullptr, nullptr, nullptr,
                                   nullptr, nullptr);
    const float* n = collision->normal;
    const float* contact = collision->point;
    TBVector r;
    bmVectorSub(r, particle->position, contact);
    const float into = bmVectorDot(r, n);
    // Mirrors the part of the motion that went behind the surface, scaled by the restitution.
    // Ending 0.2 behind with e = 0.5 adds 0.3 along the normal and leaves the particle 0.1 in
    // front.
    if (into < 0.0f)
        bmVectorCMulAdd(r, n, -into * (1.0f + e));
    for (int a = 0; a < 3; a++)
        particle->position[a] = contact[a] + r[a] + n[a] * system->surfaceOffset;
    particle->position[3] = 1.0f;
    // The motion is spent: with the previous position moved along and no displacement left, the
    // same crossing is not found again.
    bmVectorCopy(particle->previousPosition, particle->position);
    bmVectorSet(particle->displacement, 0.0f, 0.0f, 0.0f, 1.0f);
    particle->state = 1;
    TBVector before;
    bmVectorCopy(before, particle->velocity);
    const float approach = bmVectorDot(particle->velocity, n);
    // Only a velocity into the surface is turned round: -4 along the normal with e = 0.5 becomes
    // +2. One already leaving is kept, and the impulse below is then zero.
    if (approach < 0.0f)
        bmVectorCMulAdd(particle->velocity, n, -approach * (1.0f + e));
    particle->velocity[3] = 1.0f;
    if (!(body->flags & BBODYFLAG_MOVING))
        return;
    TBVector impulse, offset;
    // The impulse is the particle's mass times its change of velocity. The body gets it with a
    // factor of -1, so a mass of 2 changed by 6 along the normal pushes the body with 12 the other
    // way, at the contact's offset from its position.
    bmVectorSub(impulse, particle->velocity, before);
    bmVectorCMul(impulse, mass);
    impulse[3] = 1.0f;
    bmVectorSub(offset, contact, body->position);
    offset[3] = 1.0f;
    bcBodyEnable(body, 0);
    bBodyApplyImpulse(body, -1.0f, impulse, offset);
}
