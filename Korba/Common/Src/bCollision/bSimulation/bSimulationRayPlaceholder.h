// Ray casts through a simulation, as far as the world's sectors need them
// until collision checking is built.
#pragma once

struct _TBBody;
struct _TBCollision;
struct _TBSimulation;

// Called per body hit: the simulation, the body, the ray, its hits and their count, the caller's value.
using TBSimRayCallback = int (*)(_TBSimulation* sim, _TBBody* body, const float* start, const float* vector,
                                 _TBCollision* hits, int count, void* user);

// Casts a ray from start along vector through the simulation; the hit count.
int bcSimulationCheckRayCollisions(_TBSimulation* sim, float* start, float* vector, int flags, TBSimRayCallback hit,
                                   void* user, int max, int group, int exclusion, _TBCollision* results,
                                   _TBBody** hitBody);
