// Rigid-body simulation. Bodies (bBody.h) stand on shared collision
// geometry (bCollisionGeometry.h): the geometry holds the shape relative to
// its centre of mass with the mass, inertia, radius and volume; each body
// holds a world copy of the shape, its pose and motion, and a collision node.
// A simulation holds its bodies in two rings, all bodies and the awake ones
// (animated bodies first in both), and their nodes in a tree collision space
// (bCollisionSpace.h) where sleeping bodies carry group bit 16 so that they
// are not tested against each other. Every operation that moves a body keeps
// its node, and for a static body its world copy, in step.
//
// Everything runs on the main thread, one call at a time.
//
// The simulation record below is a stand-in holding what bodies use of it:
// the step flags, the velocity dead zone, the collision space, the two rings
// and the body register.
#pragma once
#include <cstdint>

#include "bCollision/bSimulation/bBody.h"

struct _TBCollisionSpace;
struct _TBMaterialPair;

// Step flags.
enum : uint32_t {
    BSIMSTEP_FROZEN = 0x80000,   // no impulses, displacements or moves
};

// A body's entry in the simulation's register: copies of its words.
struct _TBSimulationBodyEntry {
    _TBBody* body;   // null while free
    uint32_t flags;
    uint32_t state;
    uint32_t actorFlags;
};
using TBSimulationBodyEntry = _TBSimulationBodyEntry;

struct _TBSimulation {
    _TBBody* bodySentinel;     // the ring of all bodies
    uint32_t stepFlags;        // BSIMSTEP_
    uint32_t creationFlags;    // bit 31: the caller's record
    int32_t bodyCount;
    float velocityDeadZone;    // velocity components within it become 0
    _TBCollisionSpace* collisionSpace;
    _TBSimulationBodyEntry* bodyRegister;
    int32_t registerSize;
    _TBBody* activeSentinel;   // the ring of awake bodies
};
using TBSimulation = _TBSimulation;

// A simulation with an empty tree space, both rings and a register of
// registerSize entries; a caller's record or a new one. Null when the heap
// cannot supply it.
_TBSimulation* bcSimulationCreate(_TBSimulation* sim, int collisionCapacity, int flags, _TBMaterialPair* materials,
                                  int materialCount, int pointsPerContact, int maxJoints, void* userData, int rows,
                                  int registerSize);
// Removes every body (deleting those flagged DELETEWITHSIMULATION whose
// keepCount is 0) and frees the simulation.
void bcSimulationDelete(_TBSimulation* sim);
// Adds the body: its node goes under the parent body's node, else under
// parentNode; a static body is put to sleep.
void bcSimulationAddBody(_TBSimulation* sim, _TBBody* body, _TBBody* parent, _TBCollisionNode* parentNode);
// Takes the body out of the simulation (woken first); the body is not freed.
void bcSimulationRemoveBody(_TBSimulation* sim, _TBBody* body);
// Drops the body's contacts.
void bcSimulationRemoveBodyContacts(_TBSimulation* sim, _TBBody* body);
// Refreshes the body's contacts after it was moved.
void bSimUpdateBodyContacts(_TBSimulation* sim, _TBBody* body);
// Files the body at the front of the rings when it is animated, else at the
// back, and keeps its ANIMATED flag in step.
void bSimulationEnsureBodyPositionInList(_TBSimulation* sim, _TBBody* body);
// The default drag callback: linear and angular drag coefficients from the
// geometry's radius; the first two outputs are not written.
void bBodyDefaultDragCoefficient(_TBSimulation* sim, _TBBody* body, float* velocity, float* angularVelocity,
                                 float* linear, float* angular);
