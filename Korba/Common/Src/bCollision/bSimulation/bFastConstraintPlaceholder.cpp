// Placeholder until the fast solver is built: system joints keep their
// penalty forces alone.
#include "bCollision/bSimulation/bSimulation.h"

void bFastConstraintSolveConstraints(_TBConstraintSolver*) {}
