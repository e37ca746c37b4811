// The constraint pass driver: each call solves the next waiting group for
// forces, impulses or displacements, from its rows' relative motion to the
// multipliers pushed into the bodies.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"
#include "bCollision/bSimulation/bConstraint.h"
#include "bCollision/bSimulation/bJoint.h"
#include "bCollision/bSimulation/bSimulationInternal.h"
#include "bMaths/bMaths.h"

// Solves one constraint group per call and pushes the result into its bodies. commonSolve finds a
// start item, has the rows and matrix A built, and lets the setup callback fill the residual b
// with the relative motion along each normal. It then seeks multipliers x with A x = -b, refines
// them where rows may push one way only, and hands the totals to the apply callback. The setup and
// apply functions come in matching sets for forces, impulses and displacements. They share the
// globals for the start items, the switches and the cached relative motion, so passes must not
// overlap.
float bVelocityBias = 7.0f;
float bDisplacementConstraintFactor = 1.0f;

namespace {

// The relative motion of the item being set up, shared by its rows until a
// row ends it.
TBVector lastRelative;
// Serves as the valid mark for lastRelative: null means the next row must measure the motion
// again.
const float* lastRel = nullptr;

// Called after a row has used the cached motion, so the row carrying the mark still reads it and
// the one after does not.
void bEndCache(uint32_t rowFlags)
{
    if (rowFlags & (BCROW_CACHEEND | BCROW_ITEMEND))
        lastRel = nullptr;
}

// Visits the rows in order with their item: visit(k, flags, contact, joint),
// one of the two null.
template <typename Visit> void bForEachRow(_TBSimulation* sim, int rows, Visit visit)
{
    // The cursor repeats the walk used to build the matrix, so index k here means the same row as
    // in A, b and the totals.
    const int32_t* flags = sim->solverRows[BSIMROWS_FLAGS];
    TBRowCursor cursor = bFirstRow(sim);
    for (int k = 0; k < rows; cursor.Next(sim, k++)) {
        const uint32_t row = uint32_t(flags[k]);
        if (row & BCROW_JOINT)
            visit(k, row, static_cast<_TBSimulationContact*>(nullptr), cursor.joint);
        else
            visit(k, row, cursor.contact, static_cast<_TBJoint*>(nullptr));
    }
}

// Whether a body's angular terms enter a joint's relative motion.
bool bAngular(const _TBBody* body) { return useAngularEffects && !(body->flags & BBODYFLAG_NOROTATION); }

// In incremental mode, b += A f for the items' previous multipliers.
void bAddPrevious(_TBSimulation* sim, int rows)
{
    if (!doIncremental)
        return;
    const float* A = sim->solverMatrices[BSIMMATRIX_CONSTRAINT];
    // The setup functions load the previous multipliers into this vector first, so this must run
    // after their loop over the rows. Afterwards b is the motion left over with those multipliers
    // already acting.
    const float* f = sim->solverVectors[BSIMVECTOR_TOTAL];
    float* b = sim->solverVectors[BSIMVECTOR_RESIDUAL];
    float* scratch = sim->solverVectors[BSIMVECTOR_SCRATCH];
    for (int i = 0; i < rows; ++i) {
        float sum = 0.0f;
        for (int j = 0; j < rows; ++j)
            sum += A[i * rows + j] * f[j];
        scratch[i] = sum;
    }
    for (int i = 0; i < rows; ++i)
        b[i] += scratch[i];
}

// Pushes each row's multiplier into its bodies through push(body, m,
// direction, offset or null), and hands the contact or the joint row's
// value to store(k, m) when it is not below the tolerance, clear(k) else.
template <typename Push, typename Store, typename Clear>
void bApplyRows(_TBSimulation* sim, int rows, Push push, Store store, Clear clear)
{
    const float* total = sim->solverVectors[BSIMVECTOR_TOTAL];
    bForEachRow(sim, rows, [&](int k, uint32_t row, _TBSimulationContact* contact, _TBJoint* joint) {
        const float m = total[k];
        // Written as a negated comparison so that a NaN multiplier also ends in clear and is not
        // pushed into a body.
        if (!(std::fabs(m) >= constraintEpsilon)) {
            clear(k, row, contact, joint);
            return;
        }
        TBVector n, r;
        _TBBody* bodies[2] = {contact ? contact->body1 : joint->body1, contact ? contact->body2 : joint->body2};
        if (contact)
            bmVectorCopy(n, contact->collision.normal);
        else
            getJointNormal(n, joint, row);
        for (int side = 0; side < 2; ++side) {
            _TBBody* body = bodies[side];
            // Body 1 of a contact is taken as driven, just as in the matrix. Other sides are
            // skipped when null or not driven.
            const bool moves = side == 0 && contact ? true : bConstraintDriven(body);
            if (!body || !moves)
                continue;
            if (contact) {
                bmVectorSub(r, contact->collision.point, body->position);
                r[3] = 1.0f;
            } else {
                getJointWorldSpaceOffset(r, joint, row, side);
            }
            // Both bodies get the same normal with opposite signs, so the pushes balance. A null
            // offset is passed when angular response is off, in line with the matrix built without
            // it.
            push(body, side == 0 ? m : -m, n, addAngularEffects ? r : nullptr);
        }
        store(k, row, contact, joint, m);
    });
}

// The multiplier that elimination or substitution left unsolved counts as 0.
float bSolvedValue(float x) { return x == FLT_MAX ? 0.0f : x; }

}   // namespace

// Picks the first unhandled contact, then a joint that belongs to the same group, and clears
// doContacts or doJoints when nothing of that kind is found. Building the rows marks the items as
// handled, so the next search gets past them.
void findStartJointAndContact(_TBSimulation* sim)
{
    uint32_t group = 0;
    bool contactFound = false;
    if (doContacts) {
        doContacts = 0;
        // highestContact is itself a valid index, hence the inclusive bound. Slots not in use are
        // skipped.
        for (int i = 0; i <= sim->highestContact; ++i) {
            _TBSimulationContact* contact = &sim->contacts[i];
            if ((contact->flags & BSIMCONTACT_INUSE) && !(contact->flags & BSIMCONTACT_HANDLED)) {
                startContact = contact;
                doContacts = 1;
                contactFound = true;
                group = contact->body1->constraintGroup;
                // With this option a group that has contacts is solved without joints, and the
                // joints stay unhandled.
                if (sim->solverFlags & BSIMSOLVER_APART)
                    doJoints = 0;
                break;
            }
        }
    }
    if (!doJoints)
        return;
    doJoints = 0;
    _TBJoint* sentinel = sim->jointSentinel;
    for (_TBJoint* joint = sentinel->next; joint != sentinel; joint = joint->next) {
        if (joint->flags & BJOINTFLAG_CONSTRAINTHANDLED)
            continue;
        // A joint may hang from the world on one side, so the group is read from whichever body
        // exists.
        const _TBBody* carrier = joint->body1 ? joint->body1 : joint->body2;
        // Joints must match the contact's group, or unrelated bodies would share a matrix. Without
        // a contact, the first unhandled joint starts a group of its own.
        if (contactFound && (!carrier || carrier->constraintGroup != group))
            continue;
        startJoint = joint;
        doJoints = 1;
        return;
    }
}

// Pass 0 rows to build the next group, or the count returned before to solve the same group again
// with its existing rows and matrix. A return of 0 means that there was nothing to solve.
int commonSolve(_TBSimulation* sim, int rows, TBConstraintPass apply, TBConstraintPass setup)
{
    constraintSimulation = sim;
    if (sim->rows <= 0)
        return 0;
    // The switches are read only when a group is built, because the matrix depends on them and a
    // repeated solve must use the same ones.
    if (rows == 0) {
        addAngularEffects = !(sim->stepFlags & BSIMSTEP_NOANGULARSOLVE);
        useAngularEffects = !(sim->stepFlags & BSIMSTEP_NOANGULAR);
        doIncremental = sim->solverFlags & BSIMSOLVER_INCREMENTAL;
        doIterativeSolve = (sim->solverFlags & BSIMSOLVER_ITERATIVE) != 0;
        fastAndLessAccurate = (sim->solverFlags & BSIMSOLVER_FASTBALLJOINTS) != 0;
        if ((sim->contactsInUse > 0 && doContacts) || (sim->jointCount > 0 && doJoints)) {
            findStartJointAndContact(sim);
            if (doContacts || doJoints)
                rows = bSetupContactsInConstraintMatrix(sim);
        }
    }
    if (rows == 0)
        return 0;
    // Must follow the building of the rows, whose flags and start items it walks.
    setup(sim, rows);
    const int32_t* flags = sim->solverRows[BSIMROWS_FLAGS];
    float* b = sim->solverVectors[BSIMVECTOR_RESIDUAL];
    const float e = constraintEpsilon;
    bool satisfied = true;
    // An equality row has to be near zero from both sides, whereas a one-sided row fails only when
    // its residual is below -e, that is, when the items move into each other.
    for (int i = 0; i < rows && satisfied; ++i)
        satisfied = (uint32_t(flags[i]) & BCROW_EQUALITY) ? std::fabs(b[i]) <= e : b[i] >= -e;
    if (satisfied) {
        // The previous multipliers were counted in b but have not been pushed in this pass, so
        // they must still be applied even though no correction is needed.
        if (doIncremental)
            apply(sim, rows);
        return rows;
    }
    float* A = sim->solverMatrices[BSIMMATRIX_CONSTRAINT];
    float* x = sim->solverVectors[BSIMVECTOR_SOLUTION];
    if (doIterativeSolve) {
        float* inverse = sim->solverVectors[BSIMVECTOR_INVERSEDIAGONAL];
        for (int i = 0; i < rows; ++i) {
            // Negated in place, as the system solved is A x = -b. The elimination branch writes to
            // its own right-hand side instead.
            b[i] = -b[i];
            // A row nothing moves gets no Gauss-Seidel update.
            inverse[i] = A[i * rows + i] != 0.0f ? 1.0f / A[i * rows + i] : 0.0f;
        }
        bcLCPIterativeSolveGS(A, b, x, inverse, rows, 0.0f, 0, false);
    } else {
        float* elimination = sim->solverMatrices[BSIMMATRIX_ELIMINATION];
        float* rhs = sim->solverVectors[BSIMVECTOR_ELIMINATIONRHS];
        // Elimination works on a copy, since the unreduced A is needed again by bSolveConstraints
        // below.
        std::copy(A, A + rows * rows, elimination);
        for (int i = 0; i < rows; ++i)
            rhs[i] = -b[i];
        // Columns are reduced in ascending order before the substitution reads the result.
        for (int k = 0; k < rows; ++k)
            bcGaussianEliminate(elimination, rhs, rows, k, 1);
        bcLCPSolve(elimination, rhs, x, rows);
    }
    float* total = sim->solverVectors[BSIMVECTOR_TOTAL];
    // In incremental mode x is only a correction. With A = 2, an earlier multiplier of 3 and a raw
    // motion of -5, b is 1, x is -0.5 and the total 2.5, which cancels the motion: 2 * 2.5 - 5 =
    // 0.
    for (int i = 0; i < rows; ++i)
        total[i] = doIncremental ? total[i] + bSolvedValue(x[i]) : bSolvedValue(x[i]);
    // Groups made only of equality rows are finished at this point. The further solve reuses the
    // solution and scratch vectors as work space, which is possible because x has already been
    // added into the totals.
    if (doContacts || doJointContacts) {
        std::fill(b, b + rows, 0.0f);
        bSolveConstraints(A, total, b, sim->solverMatrices[BSIMMATRIX_SUB], sim->solverVectors[BSIMVECTOR_SUBSOLUTION],
                          sim->solverVectors[BSIMVECTOR_SUBRHS], sim->solverVectors[BSIMVECTOR_SOLUTION],
                          sim->solverVectors[BSIMVECTOR_SCRATCH], sim->solverRows[BSIMROWS_STATE],
                          sim->solverRows[BSIMROWS_EXCLUSION], rows, flags);
    }
    apply(sim, rows);
    return rows;
}

void bSetupInitialAccelerationVector(_TBSimulation* sim, int rows)
{
    float* b = sim->solverVectors[BSIMVECTOR_RESIDUAL];
    float* total = sim->solverVectors[BSIMVECTOR_TOTAL];
    // Without this, the first row could pick up motion cached by an earlier pass.
    lastRel = nullptr;
    bForEachRow(sim, rows, [&](int k, uint32_t row, _TBSimulationContact* contact, _TBJoint* joint) {
        TBVector n;
        if (contact) {
            // A contact's only row also closes its item, so the motion is measured afresh for each
            // contact.
            if (!lastRel)
                bGetRelativeAcceleration(lastRelative, sim, contact->body1, contact->body2, contact->collision.point,
                                         true);
            bmVectorCopy(n, contact->collision.normal);
            if (doIncremental)
                total[k] = contact->lastForce;
        } else {
            getJointNormal(n, joint, row);
            if (!lastRel) {
                bmVectorSet(lastRelative, 0.0f, 0.0f, 0.0f, 1.0f);
                for (int side = 0; side < 2; ++side) {
                    _TBBody* body = side == 0 ? joint->body1 : joint->body2;
                    // A body that is not driven adds no acceleration here, matching its zero
                    // response in the matrix.
                    if (!bConstraintDriven(body))
                        continue;
                    TBVector acc, r, alpha, turn;
                    bmVectorCMul(acc, body->force, body->geometry->inverseMass);
                    if (bAngular(body)) {
                        // Taken from the first row after a cache end and reused by those that
                        // follow, so rows sharing a cache must share an offset. bJointRows places
                        // the end marks accordingly.
                        getJointWorldSpaceOffset(r, joint, row, side);
                        bApplyWorldInverseInertia(body, alpha, body->torque);
                        bmVectorCross(turn, r, alpha);
                        bmVectorAdd(acc, turn);
                    }
                    // Relative motion is body 1 minus body 2, the same sign convention as Side in
                    // the matrix.
                    if (side == 0)
                        bmVectorAdd(lastRelative, acc);
                    else
                        bmVectorSub(lastRelative, acc);
                }
            }
            if (doIncremental)
                total[k] = getJointLastForce(joint, row);
        }
        lastRel = lastRelative;
        b[k] = bmVectorDot(lastRelative, n);
        bEndCache(row);
    });
    bAddPrevious(sim, rows);
}

void bSetupInitialVelocityVector(_TBSimulation* sim, int rows)
{
    float* b = sim->solverVectors[BSIMVECTOR_RESIDUAL];
    float* total = sim->solverVectors[BSIMVECTOR_TOTAL];
    lastRel = nullptr;
    bForEachRow(sim, rows, [&](int k, uint32_t row, _TBSimulationContact* contact, _TBJoint* joint) {
        TBVector n;
        float bias = 0.0f;
        if (contact) {
            if (!lastRel)
                bGetRelativeVelocity(lastRelative, sim, contact->body1, contact->body2, contact->collision.point,
                                     nullptr, nullptr);
            bmVectorCopy(n, contact->collision.normal);
            if (doIncremental)
                total[k] = contact->lastImpulse;
        } else {
            TBVector s;
            getJointNormal(n, joint, row);
            getJointWorldSpaceSeperation(s, joint, row);
            // Adds a share of the position error to the velocity so that joints drift back
            // together. With a factor of 7 and a separation of -0.1 along the normal the bias is
            // -0.7, which the solver cancels with an opening speed of 0.7. Contacts get no bias.
            bias = bVelocityBias * bmVectorDot(s, n);
            if (!lastRel) {
                bmVectorSet(lastRelative, 0.0f, 0.0f, 0.0f, 1.0f);
                for (int side = 0; side < 2; ++side) {
                    _TBBody* body = side == 0 ? joint->body1 : joint->body2;
                    // Only movement is asked for, not bConstraintDriven: a moving body that takes
                    // no impulses still carries its side of the joint along, so its velocity has
                    // to count.
                    if (!body || !(body->flags & BBODYFLAG_MOVING))
                        continue;
                    TBVector v, r, turn;
                    bmVectorCopy(v, body->velocity);
                    if (bAngular(body)) {
                        getJointWorldSpaceOffset(r, joint, row, side);
                        bmVectorCross(turn, r, body->angularVelocity);
                        bmVectorAdd(v, turn);
                    }
                    if (side == 0)
                        bmVectorAdd(lastRelative, v);
                    else
                        bmVectorSub(lastRelative, v);
                }
            }
            if (doIncremental)
                total[k] = getJointLastImpulse(joint, row);
        }
        lastRel = lastRelative;
        // The bias differs from row to row and is added after the dot product, so the cached
        // motion stays free of it.
        b[k] = bmVectorDot(lastRelative, n) + bias;
        bEndCache(row);
    });
    bAddPrevious(sim, rows);
}

void bSetupInitialDisplacementVector(_TBSimulation* sim, int rows)
{
    float* b = sim->solverVectors[BSIMVECTOR_RESIDUAL];
    bForEachRow(sim, rows, [&](int k, uint32_t row, _TBSimulationContact* contact, _TBJoint* joint) {
        // A depth of 0.02 with a factor of 1 gives b = -0.02, which a one-sided row reads as
        // violated. Only geometry enters here, so the cached relative motion is not used.
        if (contact) {
            // The separation along the normal is minus the depth.
            b[k] = -bDisplacementConstraintFactor * contact->collision.depth;
            return;
        }
        TBVector n, s;
        getJointNormal(n, joint, row);
        getJointWorldSpaceSeperation(s, joint, row);
        // The separation already carries the sign that fits the row's normal, so axis, cone, plane
        // and twist rows need no separate cases.
        b[k] = bDisplacementConstraintFactor * bmVectorDot(s, n);
    });
}

// Stores each multiplier as well as pushing it, since an incremental acceleration pass starts from
// the stored values.
void bApplyContactForces(_TBSimulation* sim, int rows)
{
    bApplyRows(
        sim, rows, [](_TBBody* body, float m, const float* n, const float* r) { bBodyApplyForce(body, m, n, r); },
        [](int, uint32_t row, _TBSimulationContact* contact, _TBJoint* joint, float m) {
            if (contact)
                contact->lastForce = m;
            else
                *bJointLastForceSlot(joint, row) = m;
        },
        [](int, uint32_t row, _TBSimulationContact* contact, _TBJoint* joint) {
            // A value below the tolerance is stored as 0, so that a later incremental pass does
            // not start from an outdated push.
            if (joint) {
                *bJointLastForceSlot(joint, row) = 0.0f;
                return;
            }
            contact->lastForce = 0.0f;
            // Contact rows carry this bit from bGenerateRows, so a contact that no longer presses
            // also loses its remembered friction.
            if (row & BCROW_ITEMEND)
                contact->lastFrictionForce = 0.0f;
        });
}

// Works like bApplyContactForces but keeps its values in the impulse slots, which
// bSetupInitialVelocityVector reads back.
void bApplyContactImpulses(_TBSimulation* sim, int rows)
{
    bApplyRows(
        sim, rows, [](_TBBody* body, float m, const float* n, const float* r) { bBodyApplyImpulse(body, m, n, r); },
        [](int, uint32_t row, _TBSimulationContact* contact, _TBJoint* joint, float m) {
            if (contact)
                contact->lastImpulse = m;
            else
                *bJointLastImpulseSlot(joint, row) = m;
        },
        [](int, uint32_t row, _TBSimulationContact* contact, _TBJoint* joint) {
            if (joint) {
                *bJointLastImpulseSlot(joint, row) = 0.0f;
                return;
            }
            contact->lastImpulse = 0.0f;
            if (row & BCROW_ITEMEND)
                contact->lastFrictionImpulse = 0.0f;
        });
}

// Moves the bodies and remembers nothing: both callbacks are empty, and the stored forces and
// impulses stay as they were.
void bApplyContactDisplacements(_TBSimulation* sim, int rows)
{
    bApplyRows(
        sim, rows,
        [](_TBBody* body, float m, const float* n, const float* r) { bBodyApplyDisplacement(body, m, n, r); },
        [](int, uint32_t, _TBSimulationContact*, _TBJoint*, float) {},
        [](int, uint32_t, _TBSimulationContact*, _TBJoint*) {});
}
