// The colliding particle effects' simulated systems: a particle system or a
// spark effect whose class asks for collisions hands its particles to a
// simulated particle system of the nearest simulation node, made here in one
// way for both; each emitted particle then takes one of the system's
// particles, whose position the effect follows from then on.
#pragma once

class CFWorldNode;
struct _TBSimulationSystem;
struct _TBSimParticle;

// A manually emitted particle system of count sphere particles about the
// node's position (radius its bounding radius), its emitter free of gravity,
// owned by the node and put in the nearest simulation node (none: in none).
// Null when the system could not be made.
_TBSimulationSystem* frCreateParticleSimulation(CFWorldNode* node, int count);
// A particle of the system with the life, placed at the position with the
// velocity (each 4 floats); null without a system or a free slot.
_TBSimParticle* frEmitSimulatedParticle(_TBSimulationSystem* system, float life, const float* position,
                                        const float* velocity);
