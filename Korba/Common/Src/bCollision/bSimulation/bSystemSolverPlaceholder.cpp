// Placeholder until the fast constraint solver is built: a system gets none.
#include "bCollision/bSimulation/bSystemSolverPlaceholder.h"

_TBConstraintSolver* bcConstraintSolverCreate(_TBConstraintSolver*, _TBJoint**, int, int, void*) { return nullptr; }
void bFastConstraintSetupConstraintMatrixBlock(_TBConstraintSolver*, int, int, int) {}
void bcConstraintSolverDelete(_TBConstraintSolver*) {}
