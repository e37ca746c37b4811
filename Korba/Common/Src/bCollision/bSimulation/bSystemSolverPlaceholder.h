// Placeholder until the fast constraint solver is built: what a system asks of it.
#pragma once

struct _TBConstraintSolver;
struct _TBJoint;

// A fast solver over the joints; null until the solver is built.
_TBConstraintSolver* bcConstraintSolverCreate(_TBConstraintSolver* solver, _TBJoint** joints, int count,
                                              int iterations, void* unused);
// Rebuilds one of its matrix blocks.
void bFastConstraintSetupConstraintMatrixBlock(_TBConstraintSolver* solver, int i, int j, int unused);
// Frees the solver and its matrix blocks.
void bcConstraintSolverDelete(_TBConstraintSolver* solver);
