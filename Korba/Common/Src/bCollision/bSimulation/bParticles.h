// Simulated particle systems: a pool of point particles emitted from one
// body, the emitter, and stepped by the simulation.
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

// Starts a particle at the emitter body's position, still and resting.
void bParticleInit(_TBSimParticleSystem* system, _TBSimParticle* particle);
// The emitter body's collision callback: collides the live particles with
// the other body; 0 drops the pair, else 1.
int bParticleSystemCollisionCallback(_TBSimulation* simulation, _TBBody* emitter, _TBBody* body,
                                     _TBSimulationCollision* collision, int count);
