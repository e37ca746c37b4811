// Placeholder until constraint solving is built: nothing is solved, and no
// body is in a constraint group.
#include "bCollision/bSimulation/bSimulation.h"

void doConstraintSolving(_TBSimulation*) {}

int bSetupConstraintGroups(_TBSimulation* sim, int)
{
    _TBBody* sentinel = sim->bodySentinel;
    for (_TBBody* body = sentinel->nextBody; body != sentinel; body = body->nextBody)
        body->constraintGroup = 0;
    return 1;
}

void bFastConstraintSolveConstraints(_TBConstraintSolver*) {}
