// Simulated particle systems: a pool of point particles emitted from one
// body, the emitter, and stepped by the simulation. Particles are no bodies:
// each step moves them under gravity, and the emitter's collision callback
// tests each particle's motion of the step against the bodies the emitter
// meets (a mesh by its triangles within the emitter's bounds) and bounces it
// off the first surface hit, pushing back a moving body. A bounced or
// resting particle is not tested again until it moves.
//
// All the particle data sits in the system's kind area: the pool of
// particles, a 2,048-byte and a 1,024-byte scratch area for the triangles
// (and their boxes) a particle may hit, then one lifetime per particle (0
// marks a free slot). The creator makes the emitter body, the system's only
// body, whose collision callback collides the particles; emission takes the
// first free slot and starts the particle at the emitter.
#pragma once
#include "bCollision/bSimulation/bSystem.h"

struct _TBSimulationCollision;

// Bytes of the particle collision scratch areas.
constexpr int BPARTICLE_TRIANGLEAREA = 2048;
constexpr int BPARTICLE_BOUNDSAREA = 1024;
// Triangles the scratch areas hold.
constexpr int BPARTICLE_MAXTRIANGLES = 32;
// System flag: the particles take no collisions.
constexpr int BPARTICLE_NOCOLLISION = 0x2;

// The particles' inverse mass: from the emitter's parameters (1 when the
// mass there is not above 0), 1 for manual emission.
float bParticleInverseMass(const _TBSimParticleSystem* system);
// Collides the live particles with the mesh body's triangles within the
// emitter's bounds.
void bParticleSystemMeshCollision(_TBSimParticleSystem* system, _TBBody* body);
// Collides the live particles with each child of the combined body.
void bParticleSystemCompositeCollision(_TBSimParticleSystem* system, _TBBody* body);
// Bounces the particle off the hit (unless the system's response callback
// handles it) and gives a moving body the reaction.
void bParticleSystemCollisionResponse(_TBSimParticleSystem* system, _TBSimParticle* particle, float mass,
                                      int material, _TBBody* body, _TBCollision* collision);

// Starts a particle at the emitter body's position, still and resting.
void bParticleInit(_TBSimParticleSystem* system, _TBSimParticle* particle);
// The emitter body's collision callback: collides the live particles with
// the other body; 0 drops the pair, else 1.
int bParticleSystemCollisionCallback(_TBSimulation* simulation, _TBBody* emitter, _TBBody* body,
                                     _TBSimulationCollision* collision, int count);
