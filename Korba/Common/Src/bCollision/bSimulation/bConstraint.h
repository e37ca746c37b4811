// The accurate constraint solver: contacts and joints satisfied exactly, one
// constraint group at a time.
//
// A sub-step runs up to three kinds of solve, chosen by the phase mask:
// forces (rows of relative acceleration), impulses (relative velocity) and
// displacements (separation). bSetupConstraintGroups first splits the
// contacts and joints into groups that share moving bodies: circular lists
// through each item's nextInGroup, and a group number on every body. Then
// doConstraintSolving calls commonSolve again and again; each call takes the
// next waiting group (findStartJointAndContact), turns it into rows
// (bSetupContactsInConstraintMatrix: one flags word per row and the
// symmetric matrix A, whose entry (k, i) is how fast row k's relative motion
// changes per unit multiplier on row i), fills the right-hand side b with
// the kind's set-up routine, solves A x = -b (Gauss-Jordan elimination and
// substitution, or Gauss-Seidel), lets the pivoting solver bSolveConstraints
// bring the one-sided rows (a contact only pushes) back to complementarity,
// and hands the multipliers to the kind's apply routine, which pushes forces,
// impulses or displacements into the bodies and remembers them on the items.
// A call returns the group's row count, 0 when no group is left.
//
// Everything works in place in the simulation's constraint workspace,
// allocated with it for its maximum row count; a simulation made without
// rows has none, and its passes do nothing.
//
// The joints of a system set up for it are solved by the fast solver
// instead (bSystem.h).
#pragma once
#include <cstdint>

#include "bCollision/bSimulation/bSimulation.h"

struct _TBJoint;

// The workspace's matrices, vectors and integer rows.
enum : int {
    BSIMMATRIX_CONSTRAINT = 0,
    BSIMMATRIX_ELIMINATION,
    BSIMMATRIX_SUB,
};
enum : int {
    BSIMVECTOR_SUBRHS = 0,
    BSIMVECTOR_SUBSOLUTION,
    BSIMVECTOR_RESIDUAL,   // a: each row's relative motion
    BSIMVECTOR_TOTAL,      // f: each row's multiplier
    BSIMVECTOR_SOLUTION,
    BSIMVECTOR_SCRATCH,
    BSIMVECTOR_INVERSEDIAGONAL,
    BSIMVECTOR_ELIMINATIONRHS,
};
enum : int {
    BSIMROWS_STATE = 0,   // 1: clamped
    BSIMROWS_FLAGS,       // BCROW_
    BSIMROWS_EXCLUSION,   // 1: set aside, 2: given up
    BSIMROWS_SKIPPED,     // on a joint's first row: the row-less joints just before it
};

// Row flags.
enum : uint32_t {
    BCROW_ONESIDED = 0x100,   // multiplier >= 0, motion >= 0, one of them 0
    BCROW_EQUALITY = 0x200,
    BCROW_JOINT = 0x800,   // clear on contact rows, which come first
    BCROW_AXIS0 = 0x1000,   // along worldAxes[k]: BCROW_AXIS0 << k
    BCROW_CONE = 0x8000,
    BCROW_PLANE0 = 0x10000,   // of rotation plane q: BCROW_PLANE0 << q
    BCROW_TWIST = 0x100000,
    BCROW_SPHEREAXIS12 = 0x200000,   // a movement sphere's conditional axis 1 or 2
    BCROW_SPHEREAXIS0 = 0x400000,    // or its axis 0
    BCROW_ITEMEND = 0x800000,    // the item's last row
    BCROW_NEGATIVE = 0x1000000,  // the normal reversed
    BCROW_CACHEEND = 0x2000000,  // the cached relative motion ends here
    BCROW_SINGLE = 0x4000000,    // a fast ball joint's one row
};

// Constraint-solver flags (the simulation's solverFlags).
enum : uint32_t {
    BSIMSOLVER_INCREMENTAL = 0x1,   // solved values add to the items' last ones
    BSIMSOLVER_ITERATIVE = 0x2,     // Gauss-Seidel instead of elimination
    BSIMSOLVER_FASTBALLJOINTS = 0x4,   // FASTBALLJOINT joints take one row
    BSIMSOLVER_APART = 0x8,         // contacts and joints are grouped apart
    BSIMSOLVER_LIMITROWS = 0x10,    // rotation limits get rows
};

// Phase-mask bits of the three kinds of solve.
enum : uint32_t {
    BSIMPHASE_CONTACTFORCES = 0x1,
    BSIMPHASE_CONTACTIMPULSES = 0x2,
    BSIMPHASE_CONTACTDISPLACEMENTS = 0x4,
    BSIMPHASE_JOINTFORCES = 0x8,
    BSIMPHASE_JOINTIMPULSES = 0x10,
    BSIMPHASE_JOINTDISPLACEMENTS = 0x20,
};

// The tolerance of the current pass and the simulation being solved.
extern float constraintEpsilon;
extern _TBSimulation* constraintSimulation;

// Weight of a joint's separation in the impulse pass, and of separations in
// the displacement pass.
extern float bVelocityBias;
extern float bDisplacementConstraintFactor;

// ------------------------------------------------------ dense solvers
// Eliminates count pivots of the n x n system A x = b from row k, in place;
// a pivot within 0.0001 of 0 forces its unknown to 0 and gives its row up
// in the current simulation's exclusions.
void bcGaussianEliminate(float* A, float* b, int n, int k, int count);
// Solves an eliminated system by substitution into x; an unknown it cannot
// find is left at the largest float.
void bcLCPSolve(float* A, float* b, float* x, int n);
// Gauss-Seidel sweeps for A x = b (0 iterations: 3), from b / diagonal
// unless warmStart; a tolerance above 0 stops once every residual is within.
void bcLCPIterativeSolveGS(float* A, float* b, float* x, const float* invDiag, int n, float tolerance,
                           int iterations, bool warmStart);
// Pivots multipliers f and motions a = A f + b of n rows until every row
// meets its kind (at most 4n steps): equality rows a = 0, one-sided rows
// a >= 0, f >= 0 and one of them 0.
void bSolveConstraints(const float* A, float* f, float* a, float* subMatrix, float* subSolution, float* subRhs,
                       float* deltaF, float* deltaA, int32_t* state, int32_t* exclusion, int n,
                       const int32_t* flags);

// ------------------------------------------------------ rows
// The file-scope group being solved.
extern _TBSimulationContact* startContact;
extern _TBJoint* startJoint;
extern int doContacts, doJoints, doJointContacts;
extern int useAngularEffects, addAngularEffects, doIncremental, doIterativeSolve, fastAndLessAccurate;

// A joint row's normal, offset from a side's body, separation, and the
// force and impulse it last applied.
void getJointNormal(float* out, const _TBJoint* joint, uint32_t rowFlags);
void getJointWorldSpaceOffset(float* out, const _TBJoint* joint, uint32_t rowFlags, int side);
void getJointWorldSpaceSeperation(float* out, const _TBJoint* joint, uint32_t rowFlags);
float getJointLastForce(const _TBJoint* joint, uint32_t rowFlags);
float getJointLastImpulse(const _TBJoint* joint, uint32_t rowFlags);
// The slots a row's last force and impulse live in.
float* bJointLastForceSlot(_TBJoint* joint, uint32_t rowFlags);
float* bJointLastImpulseSlot(_TBJoint* joint, uint32_t rowFlags);
// Whether forces and impulses move the body.
bool bConstraintDriven(const _TBBody* body);

// The bodies' linear and angular response to a unit multiplier on the
// contact's row or on the joint's row.
void accDueToForceOnContact(const _TBSimulationContact* contact, float* lin1, float* lin2, float* ang1, float* ang2,
                            _TBBody** body1, _TBBody** body2);
void accDueToForceOnJoint(const _TBJoint* joint, float* lin1, float* lin2, float* ang1, float* ang2, _TBBody** body1,
                          _TBBody** body2, uint32_t rowFlags);
// Builds the current group's rows and matrix; returns the row count (0:
// none, which ends the pass).
int bSetupContactsInConstraintMatrix(_TBSimulation* sim);

// Walks rows in order: the contacts from startContact, then the joints from
// startJoint past the row-less ones.
struct TBRowCursor {
    _TBSimulationContact* contact;
    _TBJoint* joint;
    // Moves past row k.
    void Next(const _TBSimulation* sim, int k);
};
TBRowCursor bFirstRow(const _TBSimulation* sim);

// ------------------------------------------------------ passes
using TBConstraintPass = void (*)(_TBSimulation* sim, int rows);
// Solves the next waiting group (rows 0) or the current one again; returns
// its row count, 0 when no group is left.
int commonSolve(_TBSimulation* sim, int rows, TBConstraintPass apply, TBConstraintPass setup);
// Chooses the next waiting group's first contact and joint.
void findStartJointAndContact(_TBSimulation* sim);
// Fill the rows' motions for forces, impulses and displacements.
void bSetupInitialAccelerationVector(_TBSimulation* sim, int rows);
void bSetupInitialVelocityVector(_TBSimulation* sim, int rows);
void bSetupInitialDisplacementVector(_TBSimulation* sim, int rows);
// Apply the rows' multipliers to the bodies and remember them.
void bApplyContactForces(_TBSimulation* sim, int rows);
void bApplyContactImpulses(_TBSimulation* sim, int rows);
void bApplyContactDisplacements(_TBSimulation* sim, int rows);
