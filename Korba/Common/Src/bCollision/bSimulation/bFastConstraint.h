// The fast constraint solver: the joints of one system (ragdoll-like chains)
// solved together as equality rows along each joint's world axes, without
// complementarity.
//
// bcConstraintSolverCreate counts each joint's rows (3 for ball joints and
// wheels, 2 for a suspension, 5 for hinges; other kinds are left out with a
// message), lists the pairs of joints chained through a body, and keeps one
// matrix for the whole system in blocks of joint x joint: dense, or as a band
// of the columns each joint can couple with when that saves at least a
// tenth. A solve sets up the right-hand sides from the bodies' forces and
// velocities, refreshes the blocks that moving bodies change, runs seven
// Gauss-Seidel sweeps for forces and for impulses, and pushes the results
// into the bodies directly.
#pragma once
#include <cstdint>

struct _TBJoint;

struct _TBConstraintSolver {
    float* matrix;   // dense n x n, or the band rows one after another
    float* accelerationRhs;
    float* velocityRhs;
    float* forceSolution;
    float* impulseSolution;
    float* inverseDiagonal;
    int32_t rowCount;
    int32_t rowStride;
    int32_t* jointFirstRow;
    int32_t* rowStorageStart;   // band: where each row's entries start
    int32_t* rowWidth;          // band: stored columns of each row
    int32_t* rowFirstColumn;    // band: each row's first stored column
    int32_t* rowDenseStart;     // band: row x n + its first column
    uint32_t flags;             // BFASTSOLVER_
    int32_t jointCount;
    _TBJoint** joints;
    int32_t pairCount;
    int32_t (*pairs)[2];   // (a, b): joint a's body 2 is joint b's body 1
    int32_t* jointRows;
    void* userData;
    void* block;       // the one allocation of the tables
    bool ownRecord;    // the record was allocated by the create call
};
using TBConstraintSolver = _TBConstraintSolver;

enum : uint32_t {
    BFASTSOLVER_BAND = 0x1,
    BFASTSOLVER_INVERSEREADY = 0x2,   // the diagonal lives in inverseDiagonal
};

// Tolerances of the current solve (from the first joint's simulation).
extern float fastConstraintVelocityTolerance;
extern float fastConstraintAccelerationTolerance;

// Builds a solver for the joints (option 0x1: band storage) in the record
// given or a new one; null when the tables cannot be allocated. Joints of
// kinds it cannot solve, or without two bodies, are left out.
_TBConstraintSolver* bcConstraintSolverCreate(_TBConstraintSolver* solver, _TBJoint** joints, int count, int options,
                                              void* user);
// Frees the solver's tables, and its record when the create call made it.
void bcConstraintSolverDelete(_TBConstraintSolver* solver);
// The rows the joint takes (0 for a kind the solver cannot solve).
int bJointNoofConstraints(const _TBJoint* joint);
// 1: same body 1, 2: a's body 1 is b's body 2, 3: a's body 2 is b's body 1,
// 4: same body 2, 0: none.
int bJointRelation(_TBJoint* a, _TBJoint* b);
// Fills every block of the matrix.
void bFastConstraintInitConstraintMatrix(_TBConstraintSolver* solver);
// Fills the block of joints (a, b) (stride 0: the matrix's own).
void bFastConstraintSetupConstraintMatrixBlock(_TBConstraintSolver* solver, int a, int b, int stride);
// The blocks by kind: a joint's diagonal block of 2, 3 or 5 rows; joint
// b's rows against joint a's columns through a shared body 1, or through
// a's body 2 being b's body 1; and the copy of block (a, b) into (b, a).
void bFastConstraintSetupCMBlockSingleJoint2(_TBConstraintSolver* solver, int joint);
void bFastConstraintSetupCMBlockSingleJoint3(_TBConstraintSolver* solver, int joint);
void bFastConstraintSetupCMBlockSingleJoint5(_TBConstraintSolver* solver, int joint);
void bFastConstraintSetupCMBlockSameBody1(_TBConstraintSolver* solver, int a, int b);
void bFastConstraintSetupCMBlockJ1B2EqualsJ2B1(_TBConstraintSolver* solver, int a, int b);
void bFastConstraintTransposeConstraintMatrixBlock(_TBConstraintSolver* solver, int a, int b);
// Fill the right-hand sides; true when a row passes its tolerance.
bool bFastConstraintSetupInitialVelocityVector(_TBConstraintSolver* solver);
bool bFastConstraintSetupInitialAccelerationVector(_TBConstraintSolver* solver);
// Body 1 minus body 2 at the sub-joint's anchors.
void bFastConstraintGetRelativeVelocity(const _TBJoint* joint, float* out);
void bFastConstraintGetRelativeAcceleration(const _TBJoint* joint, float* out);
// Moves the diagonal into inverseDiagonal as its inverses (0 for none).
void bFastConstraintSetupInverseDiagonal(_TBConstraintSolver* solver);
// Seven Gauss-Seidel sweeps for the right-hand side into x.
void bFastConstraintLCPIterativeSolveGS(_TBConstraintSolver* solver, const float* rhs, float* x,
                                        const float* inverseDiagonal);
// One solve, forces then impulses, applied to the bodies; nothing when no
// row passes its tolerance.
void bFastConstraintSolveConstraints(_TBConstraintSolver* solver);
// Push the solutions into the bodies, per sub-joint.
void bFastConstraintApplyJointForces(_TBConstraintSolver* solver);
void bFastConstraintApplyJointImpulses(_TBConstraintSolver* solver);
void bFastConstraintApplyJointForce(_TBJoint* joint, const float* force);
void bFastConstraintApplyJointImpulse(_TBJoint* joint, const float* impulse);
