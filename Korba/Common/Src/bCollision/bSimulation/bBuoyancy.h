// Buoyancy: a system of one fluid body whose collision geometry marks where
// the fluid is, and a surface body (outside the system's body array) whose
// plane is the fluid's surface.
//
// Every body the collision check finds touching the fluid body goes to the
// fluid body's collision callback. It measures the body's depth against the
// surface plane, estimates the submerged volume (sampled for a box, exact for
// a sphere, by depth over extent for any other shape), pushes the body up by
// the weight of the fluid it displaces at the centre of the submerged part,
// raises the surface by that volume over the surface area, and drags the
// body linearly and quadratically through its own drag callback. Cloth and
// soft bodies are floated particle by particle. Each step the simulation
// resets the surface to the fluid level; the system's move and rotate
// callbacks keep the surface plane with the system's pose.
#pragma once
#include "bCollision/bSimulation/bSystem.h"

struct _TBCollisionBox;
struct _TBCollisionPlane;
struct _TBSimulationCollision;

// Buoyancy flags.
enum : int32_t {
    BBUOYANCY_LEVEL = 0x1,           // the system is upright: the surface is level
    BBUOYANCY_NOLINEARDRAG = 0x2,
    BBUOYANCY_NOQUADRATICDRAG = 0x4,
    BBUOYANCY_FIXEDSURFACE = 0x8,    // the surface does not rise with displaced volume
};

// Makes a buoyancy system (into the caller's record, or a new one) whose
// fluid body has the shape given; the surface starts at the level. Null
// when the record or a body cannot be made.
_TBSimulationSystem* bcBuoyancyCreate(_TBBuoyancy* buoyancy, EBBodyType kind, void* data, float level, float area,
                                      float density, float linearDrag, float quadraticDrag, int flags, void* user);
// Sets the fluid level and volume; the surface follows unless it is fixed.
void bcBuoyancySetFluidLevel(_TBBuoyancy* buoyancy, float level);
// Puts the surface body's plane at the surface height through the system's pose.
void bBuoyancyRefreshSurface(_TBBuoyancy* buoyancy);

// The system's callbacks: a move and a turn carry the surface; 1.
int bBuoyancyMoveCallback(_TBSimulationSystem* system, const float* position, EBSimulationSystemPositionRefType ref);
int bBuoyancyRotateCallback(_TBSimulationSystem* system, const float* orientation,
                            EBSimulationSystemPositionRefType ref);
// Deletes the surface body with the system.
void bBuoyancyDeleteCallback(_TBSimulationSystem* system);

// The fraction (0 to 1) of a box below the plane, from 5 x 5 x 5 samples in
// the box's frame, and the centre of the samples below (when any).
float bVolumeOfBoxUnderPlane(const _TBCollisionBox* box, const _TBCollisionPlane* plane, float unused, float* centre);
// The fluid body's collision callback: floats and drags the other body; 0
// drops the pair (the attached body), else 1.
int bBuoyancyCollisionCallback(_TBSimulation* simulation, _TBBody* fluid, _TBBody* body,
                               _TBSimulationCollision* collision, int count);
