// Placeholder until collision checking is built: a sub-step finds no
// collisions.
#include "bCollision/bSimulation/bSimulation.h"

void bCheckCollisions(_TBSimulation* sim) { sim->collisionCount = 0; }
