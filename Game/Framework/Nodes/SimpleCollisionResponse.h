// The game's collision response, installed in every simulation node of a
// level: an impact between two bodies takes away the relative velocity along
// the contact normal, (1 + restitution) times over, and a friction share of
// the tangential velocity, each with one pair of equal and opposite impulses
// at the contact point. A body that does not move (body flag bit 0 clear)
// receives nothing and adds nothing to the response's effective mass.
#pragma once

struct _TBBody;
struct _TBSimulation;
struct _TBSimulationCollision;

// The simulation's impact response: the relative velocity at the point
// (kept in the record), then simpleCollisionResponse.
void bSimulationSimpleCollisionResponseNEW(_TBSimulation* simulation, _TBSimulationCollision* collision, float scale);
// The normal step, then the tangential one unless the simulation has no friction.
void simpleCollisionResponse(_TBSimulation* simulation, _TBBody* a, _TBBody* b, const float* point,
                             const float* normal, const float* velocity, float scale);
// Takes factor x the vector's length out of the relative velocity along it
// (null: along the measured relative velocity) with an impulse clamped to
// the limit (a negative limit: no clamp; exactly 0: nothing).
void bReduceRelativeVelocity2(_TBSimulation* simulation, _TBBody* a, _TBBody* b, const float* point, float factor,
                              const float* vector, float limit);
// The acceleration along the direction at the point that a unit force there
// gives the moving bodies of the pair, summed.
float accDueToForceAtPoint(_TBBody* a, _TBBody* b, const float* point, const float* direction);
