// The fast constraint solver of a system's joints: rows, block matrix (dense
// or band), right-hand sides, seven Gauss-Seidel sweeps and application.
#include "bCollision/bSimulation/bFastConstraint.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"
#include "bCollision/bSimulation/bConstraint.h"
#include "bCollision/bSimulation/bJoint.h"
#include "bCollision/bSimulation/bSimulationInternal.h"
#include "bKernel/bDebug.h"
#include "bMaths/bMaths.h"

// Both tolerances are shared by all solvers: bFastConstraintSolveConstraints sets them from its
// simulation before the setup functions read them. A right-hand side calls for a solve only if one
// of its rows exceeds the tolerance.
float fastConstraintVelocityTolerance = 0.0001f;
float fastConstraintAccelerationTolerance = 0.0001f;

namespace {

// A fixed count without a convergence test, so the cost of a solve depends only on the matrix's
// size.
constexpr int BFAST_SWEEPS = 7;

// Row p of a joint: its sub-joint (rows 3 and 4 of a hinge are the second
// sub-joint's axes 0 and 1) and axis.
const _TBJoint* bRowJoint(const _TBJoint* joint, int p) { return p < 3 ? joint : joint + 1; }
int bRowAxis(int p) { return p < 3 ? p : p - 3; }

// Finds an entry in either storage form. In a band, a row starting at storage 40 with first column
// 6 keeps column 8 at 42. The column has to lie within the row's stored span; nothing checks it,
// and one outside would hit another row's entries.
float* bEntry(_TBConstraintSolver* solver, int row, int column)
{
    if (solver->flags & BFASTSOLVER_BAND)
        return &solver->matrix[solver->rowStorageStart[row] + column - solver->rowFirstColumn[row]];
    return &solver->matrix[row * solver->rowStride + column];
}

// The angular part of a body's response on row p to a unit multiplier on
// row q: (r_p x I^-1 (a_q x r_q)) . a_p.
float bAngularTerm(const _TBBody* body, const float* ap, const float* rp, const float* aq, const float* rq)
{
    TBVector torque, turn, cross;
    // The operand order, direction before anchor, matches the torque that the apply functions
    // build from a force and an offset.
    bmVectorCross(torque, aq, rq);
    bApplyWorldInverseInertia(body, turn, torque);
    bmVectorCross(cross, rp, turn);
    return bmVectorDot(cross, ap);
}

// Row p's direction and its anchor on side 0 or 1.
const float* bAxis(const _TBJoint* joint, int p) { return bRowJoint(joint, p)->worldAxes[bRowAxis(p)]; }
const float* bAnchor(const _TBJoint* joint, int p, int side)
{
    return side == 0 ? bRowJoint(joint, p)->worldOffset1 : bRowJoint(joint, p)->worldOffset2;
}

// A diagonal block of a joint of 2, 3 or 5 rows: both bodies, the mass term
// where the rows share an axis index.
void bSingleJoint(_TBConstraintSolver* solver, int index, int rows)
{
    const _TBJoint* joint = solver->joints[index];
    const int first = solver->jointFirstRow[index];
    // Both bodies add to the block with a plus sign: body 2 counts negatively in the relative
    // motion and also takes the opposite impulse, so its two signs cancel.
    const float mass = joint->body1->geometry->inverseMass + joint->body2->geometry->inverseMass;
    for (int p = 0; p < rows; ++p) {
        for (int q = 0; q < rows; ++q) {
            // Stands for the mass times the dot product of the two axes, which relies on a
            // sub-joint's axes being perpendicular unit vectors and a hinge's two sub-joints
            // having the same ones. Rows 0 and 3 of a hinge both use axis 0 and so share the mass
            // term.
            float sum = bRowAxis(p) == bRowAxis(q) ? mass : 0.0f;
            for (int side = 0; side < 2; ++side) {
                const _TBBody* body = side == 0 ? joint->body1 : joint->body2;
                sum += bAngularTerm(body, bAxis(joint, p), bAnchor(joint, p, side), bAxis(joint, q),
                                    bAnchor(joint, q, side));
            }
            *bEntry(solver, first + p, first + q) = sum;
        }
    }
}

}   // namespace

void bFastConstraintSetupCMBlockSingleJoint2(_TBConstraintSolver* solver, int joint) { bSingleJoint(solver, joint, 2); }
void bFastConstraintSetupCMBlockSingleJoint3(_TBConstraintSolver* solver, int joint) { bSingleJoint(solver, joint, 3); }
void bFastConstraintSetupCMBlockSingleJoint5(_TBConstraintSolver* solver, int joint) { bSingleJoint(solver, joint, 5); }

namespace {

// The block (rows of b, columns of a) through a body shared by both joints:
// on side sideA of joint a and sideB of joint b, with sign s.
void bSharedBodyBlock(_TBConstraintSolver* solver, int a, int b, int sideA, int sideB, float s)
{
    const _TBJoint* ja = solver->joints[a];
    const _TBJoint* jb = solver->joints[b];
    // The body is looked up through joint b, so the caller must already know that joint a has the
    // same body on sideA.
    const _TBBody* body = sideB == 0 ? jb->body1 : jb->body2;
    const float mass = body->geometry->inverseMass;
    for (int p = 0; p < solver->jointRows[b]; ++p) {
        for (int q = 0; q < solver->jointRows[a]; ++q) {
            const float* ap = bAxis(jb, p);
            const float* aq = bAxis(ja, q);
            // Axes of different joints need not line up, so the mass is multiplied by the real dot
            // product here, unlike in bSingleJoint.
            const float value = mass * bmVectorDot(ap, aq) +
                                bAngularTerm(body, ap, bAnchor(jb, p, sideB), aq, bAnchor(ja, q, sideA));
            *bEntry(solver, solver->jointFirstRow[b] + p, solver->jointFirstRow[a] + q) = s * value;
        }
    }
}

}   // namespace

void bFastConstraintSetupCMBlockSameBody1(_TBConstraintSolver* solver, int a, int b)
{
    // The shared body is on the first side of both joints, so their multipliers push it the same
    // way and the block is positive. Only the rows of b are written; the transpose fills the rows
    // of a.
    bSharedBodyBlock(solver, a, b, 0, 0, 1.0f);
}

void bFastConstraintSetupCMBlockJ1B2EqualsJ2B1(_TBConstraintSolver* solver, int a, int b)
{
    // The shared body is second in joint a and first in joint b, where multipliers act with
    // opposite signs, hence the -1. The order of the arguments matters: a is the joint whose body2
    // is b's body1.
    bSharedBodyBlock(solver, a, b, 1, 0, -1.0f);
}

// The matrix is symmetric, so the mirrored block is copied rather than computed, and the block at
// b's rows must be written first. A band holds both places, because each joint's span reaches
// every joint it is related to.
void bFastConstraintTransposeConstraintMatrixBlock(_TBConstraintSolver* solver, int a, int b)
{
    const int rowA = solver->jointFirstRow[a], rowB = solver->jointFirstRow[b];
    for (int p = 0; p < solver->jointRows[b]; ++p)
        for (int q = 0; q < solver->jointRows[a]; ++q)
            *bEntry(solver, rowA + q, rowB + p) = *bEntry(solver, rowB + p, rowA + q);
}

// Gives the number of rows, with 0 for a type the solver does not take. The two suspension rows
// leave axis 2 free. Five rows mean that the joint is followed directly in memory by its second
// sub-joint, which is read as joint + 1.
int bJointNoofConstraints(const _TBJoint* joint)
{
    switch (joint->type) {
    case BJOINTTYPE_BALLANDSOCKET:
    case BJOINTTYPE_LIMITEDBALLANDSOCKET:
    case BJOINTTYPE_WHEEL:
        return 3;
    case BJOINTTYPE_SUSPENSION:
        return 2;
    case BJOINTTYPE_HINGE:
    case BJOINTTYPE_LIMITEDHINGE:
    case BJOINTTYPE_SPRUNGHINGE:
        return 5;
    default:
        if (bSimVerbose())
            bPrintError("bJointNoofConstraints: joint type not yet implemented in fast constraint solver! %d\n",
                        joint->type);
        return 0;
    }
}

// Tells which body two joints share: 1 for both first bodies, 2 for a's first and b's second, 3
// for a's second and b's first, 4 for both second, 0 for none. The first match wins, so two joints
// between the same bodies in the same order give 1. Null bodies do not match.
int bJointRelation(_TBJoint* a, _TBJoint* b)
{
    const auto same = [](const _TBBody* x, const _TBBody* y) { return x && x == y; };
    if (same(a->body1, b->body1)) {
        // A side effect of the query: ball joints that share their first body lose the world-space
        // axes flag, so building a solver changes its joints.
        for (_TBJoint* joint : {a, b})
            if (joint->type == BJOINTTYPE_BALLANDSOCKET || joint->type == BJOINTTYPE_LIMITEDBALLANDSOCKET)
                joint->flags &= ~BJOINTFLAG_WORLDSPACEAXES;
        return 1;
    }
    if (same(a->body1, b->body2))
        return 2;
    if (same(a->body2, b->body1))
        return 3;
    return same(a->body2, b->body2) ? 4 : 0;
}

void bFastConstraintSetupConstraintMatrixBlock(_TBConstraintSolver* solver, int a, int b, int)
{
    _TBJoint* ja = solver->joints[a];
    _TBJoint* jb = solver->joints[b];
    if (a == b) {
        bSingleJoint(solver, a, solver->jointRows[a]);
    } else if (ja->body1 == jb->body1) {
        // bFastConstraintInitConstraintMatrix visits each pair in both orders, and one visit
        // writes both blocks, so the other has nothing to do.
        if (a > b) {
            bFastConstraintSetupCMBlockSameBody1(solver, a, b);
            bFastConstraintTransposeConstraintMatrixBlock(solver, a, b);
        }
    } else if (ja->body2 == jb->body1) {
        bFastConstraintSetupCMBlockJ1B2EqualsJ2B1(solver, a, b);
        bFastConstraintTransposeConstraintMatrixBlock(solver, a, b);
    } else if (ja->body1 != jb->body2 && !(solver->flags & BFASTSOLVER_BAND)) {
        for (int p = 0; p < solver->jointRows[b]; ++p)
            for (int q = 0; q < solver->jointRows[a]; ++q)
                *bEntry(solver, solver->jointFirstRow[b] + p, solver->jointFirstRow[a] + q) = 0.0f;
    }
}

void bFastConstraintInitConstraintMatrix(_TBConstraintSolver* solver)
{
    for (int i = 0; i < solver->jointCount; ++i)
        for (int j = 0; j < solver->jointCount; ++j)
            bFastConstraintSetupConstraintMatrixBlock(solver, i, j, 0);
    // The blocks hold real diagonals again, so inverses taken from earlier ones no longer count.
    solver->flags &= ~BFASTSOLVER_INVERSEREADY;
}

// Builds a solver in one memory block: the first pass measures rows, spans and pairs, then the
// block is laid out and allocated, and a second pass fills the tables. A null solver makes the
// function allocate the record too. Returns null when the layout or an allocation fails.
_TBConstraintSolver* bcConstraintSolverCreate(_TBConstraintSolver* solver, _TBJoint** joints, int count, int options,
                                              void* user)
{
    // Joints the solver cannot take (no rows, or not two bodies) are left
    // out: they would misalign rows and joints. So are the empty entries a
    // system keeps for joints its data could not make.
    std::vector<_TBJoint*> list;
    int n = 0;
    for (int i = 0; i < count; ++i)
        if (joints[i] && bJointNoofConstraints(joints[i]) > 0 && joints[i]->body1 && joints[i]->body2) {
            list.push_back(joints[i]);
            n += bJointNoofConstraints(joints[i]);
        }
    const int kept = int(list.size());
    // Band widths from the lowest to the highest joint each can couple with.
    std::vector<int> first(size_t(kept) + 1, 0), width(static_cast<size_t>(kept)), from(static_cast<size_t>(kept));
    // Running sum of the rows, with the total as an extra last entry: joints of 3, 5 and 2 rows
    // give 0, 3, 8, 10.
    for (int i = 0; i < kept; ++i)
        first[size_t(i) + 1] = first[size_t(i)] + bJointNoofConstraints(list[size_t(i)]);
    int64_t stored = 0, pairCount = 0;
    for (int i = 0; i < kept; ++i) {
        int lo = i, hi = i;
        for (int j = 0; j < kept; ++j) {
            // A joint is not compared with itself, as it would count as sharing its first body and
            // could lose its axes flag.
            const int relation = j == i ? 0 : bJointRelation(list[size_t(i)], list[size_t(j)]);
            if (relation != 0) {
                lo = std::min(lo, j);
                hi = std::max(hi, j);
            }
            // Counts each opposite-side pair once. The second pass below must find the same pairs,
            // since the table is allocated for exactly this many.
            if (j > i && (relation == 2 || relation == 3))
                ++pairCount;
        }
        // All rows of a joint share one span. With rows 3, 5, 2 and joint 0 coupled only to joint
        // 1, it starts at column 0, is 8 wide and takes 8 * 3 = 24 floats.
        from[size_t(i)] = first[size_t(lo)];
        width[size_t(i)] = first[size_t(hi) + 1] - first[size_t(lo)];
        stored += int64_t(width[size_t(i)]) * (first[size_t(i) + 1] - first[size_t(i)]);
    }
    // The band is used only when option bit 0 asks for it and it saves at least a tenth: for 10
    // rows it may store up to 90 floats instead of 100.
    const bool band = (options & 1) && double(stored) <= 0.9 * double(n) * double(n);
    const size_t matrixFloats = band ? size_t(stored) : size_t(n) * size_t(n);
    size_t size = 0;
    const auto place = [&](size_t floats, size_t bytes, size_t align) { return bPlaceInBlock(&size, floats, bytes, align); };
    // The matrix and five arrays of n floats share one stretch, rounded up to a multiple of four:
    // a dense matrix of 10 rows needs 150 and gets 152.
    const size_t matrixAt = place((matrixFloats + 5 * size_t(n) + 3) / 4 * 4, sizeof(float), alignof(float));
    const size_t firstAt = place(size_t(kept), sizeof(int32_t), alignof(int32_t));
    const size_t pairsAt = place(size_t(pairCount), sizeof(int32_t[2]), alignof(int32_t[2]));
    const size_t rowsAt = place(size_t(kept), sizeof(int32_t), alignof(int32_t));
    const size_t bandAt = place(band ? 4 * size_t(n) : 0, sizeof(int32_t), alignof(int32_t));
    const size_t jointsAt = place(size_t(kept), sizeof(_TBJoint*), alignof(_TBJoint*));
    // SIZE_MAX marks a layout that could not be made, so this test must come before the size is
    // used to allocate.
    if (size == SIZE_MAX || (size_t(n) > 0 && matrixAt == SIZE_MAX))
        return nullptr;
    // At least one byte is asked for, so a solver without joints still gets a block and null is
    // left to mean failure.
    auto* block = static_cast<uint8_t*>(bSimAllocate(std::max<size_t>(size, 1)));
    // Remembered in the record, so that bcConstraintSolverDelete frees it only if it was allocated
    // here.
    const bool ownRecord = !solver;
    if (!solver)
        solver = static_cast<_TBConstraintSolver*>(bSimAllocate(sizeof(_TBConstraintSolver)));
    if (!block || !solver) {
        // Either allocation may have succeeded alone, so each is released by itself; a record
        // supplied by the caller is left to the caller.
        if (block)
            bkHeapFree(block);
        if (ownRecord && solver)
            bkHeapFree(solver);
        return nullptr;
    }
    // The clearing matters for the band form, whose uncoupled entries inside a span are not
    // written later but are still read by every sweep.
    std::memset(block, 0, size);
    *solver = _TBConstraintSolver{};
    solver->ownRecord = ownRecord;
    solver->block = block;
    solver->userData = user;
    solver->flags = band ? uint32_t(BFASTSOLVER_BAND) : 0u;
    solver->rowCount = solver->rowStride = n;
    solver->jointCount = kept;
    auto* floats = reinterpret_cast<float*>(block + matrixAt);
    solver->matrix = floats;
    solver->accelerationRhs = floats + matrixFloats;
    solver->velocityRhs = solver->accelerationRhs + n;
    solver->forceSolution = solver->velocityRhs + n;
    solver->impulseSolution = solver->forceSolution + n;
    solver->inverseDiagonal = solver->impulseSolution + n;
    solver->jointFirstRow = reinterpret_cast<int32_t*>(block + firstAt);
    solver->pairs = reinterpret_cast<int32_t(*)[2]>(block + pairsAt);
    solver->jointRows = reinterpret_cast<int32_t*>(block + rowsAt);
    solver->joints = reinterpret_cast<_TBJoint**>(block + jointsAt);
    for (int i = 0; i < kept; ++i) {
        solver->joints[i] = list[size_t(i)];
        solver->jointFirstRow[i] = first[size_t(i)];
        solver->jointRows[i] = first[size_t(i) + 1] - first[size_t(i)];
    }
    for (int i = 0; i < kept; ++i) {
        for (int j = i + 1; j < kept; ++j) {
            const int relation = bJointRelation(list[size_t(i)], list[size_t(j)]);
            // Each pair is stored with the joint whose body2 is shared first and the one whose
            // body1 is shared second, the order bFastConstraintSetupCMBlockJ1B2EqualsJ2B1 expects.
            // Relation 2 therefore swaps i and j.
            if (relation == 2)
                solver->pairs[solver->pairCount++][0] = j, solver->pairs[solver->pairCount - 1][1] = i;
            else if (relation == 3)
                solver->pairs[solver->pairCount++][0] = i, solver->pairs[solver->pairCount - 1][1] = j;
        }
    }
    if (band) {
        auto* tables = reinterpret_cast<int32_t*>(block + bandAt);
        solver->rowStorageStart = tables;
        solver->rowFirstColumn = tables + n;
        solver->rowWidth = tables + 2 * n;
        solver->rowDenseStart = tables + 3 * n;
        int start = 0;
        for (int i = 0; i < kept; ++i) {
            // Rows are stored one after another at their joint's width: if joint 0 has 3 rows of
            // width 8, they start at 0, 8 and 16, and joint 1's first row at 24.
            for (int r = first[size_t(i)]; r < first[size_t(i) + 1]; ++r) {
                solver->rowStorageStart[r] = start;
                solver->rowFirstColumn[r] = from[size_t(i)];
                solver->rowWidth[r] = width[size_t(i)];
                solver->rowDenseStart[r] = r * n + from[size_t(i)];
                start += width[size_t(i)];
            }
        }
    }
    // Has to come last: writing entries needs the joint tables and, for a band, the row tables
    // filled just above.
    bFastConstraintInitConstraintMatrix(solver);
    return solver;
}

void bcConstraintSolverDelete(_TBConstraintSolver* solver)
{
    // A null solver is accepted. The matrix and all tables go with the one block, which must be
    // freed before the record that points to it.
    if (!solver)
        return;
    bkHeapFree(solver->block);
    if (solver->ownRecord)
        bkHeapFree(solver);
}

// The velocity of body 1 at its anchor minus that of body 2 at its own. The turning part is offset
// x spin, which goes with the force x offset order of the torques in the apply functions;
// reversing only one of them would make corrections push the wrong way.
void bFastConstraintGetRelativeVelocity(const _TBJoint* joint, float* out)
{
    TBVector turn;
    bmVectorCopy(out, joint->body1->velocity);
    bmVectorCross(turn, joint->worldOffset1, joint->body1->angularVelocity);
    bmVectorAdd(out, turn);
    bmVectorSub(out, joint->body2->velocity);
    bmVectorCross(turn, joint->worldOffset2, joint->body2->angularVelocity);
    bmVectorSub(out, turn);
    out[3] = 1.0f;
}

// The same difference for accelerations, from the force and torque gathered on each body so far.
// Forces added after this are not seen by the solve, and no term for the bodies' current spin is
// included.
void bFastConstraintGetRelativeAcceleration(const _TBJoint* joint, float* out)
{
    bmVectorSet(out, 0.0f, 0.0f, 0.0f, 1.0f);
    for (int side = 0; side < 2; ++side) {
        const _TBBody* body = side == 0 ? joint->body1 : joint->body2;
        TBVector acc, alpha, turn;
        bmVectorCMul(acc, body->force, body->geometry->inverseMass);
        bApplyWorldInverseInertia(body, alpha, body->torque);
        bmVectorCross(turn, side == 0 ? joint->worldOffset1 : joint->worldOffset2, alpha);
        bmVectorAdd(acc, turn);
        if (side == 0)
            bmVectorAdd(out, acc);
        else
            bmVectorSub(out, acc);
    }
    out[3] = 1.0f;
}

namespace {

// Fills a right-hand side row by row from each sub-joint's relative motion
// and the row's bias; true when a row passes the tolerance.
template <typename Motion, typename Bias>
bool bSetupRhs(_TBConstraintSolver* solver, float* rhs, float tolerance, Motion motion, Bias bias)
{
    bool needed = false;
    for (int i = 0; i < solver->jointCount; ++i) {
        const _TBJoint* joint = solver->joints[i];
        TBVector relative[2];
        motion(joint, relative[0]);
        // Only a hinge has rows on a second sub-joint; for the others joint + 1 is not part of the
        // joint and must not be read.
        if (solver->jointRows[i] > 3)
            motion(joint + 1, relative[1]);
        for (int p = 0; p < solver->jointRows[i]; ++p) {
            const float b = bmVectorDot(bAxis(joint, p), relative[p < 3 ? 0 : 1]) - bias(bRowJoint(joint, p), bRowAxis(p));
            rhs[solver->jointFirstRow[i] + p] = b;
            // There is no early exit once a row passes: the solve reads the whole right-hand side,
            // so every row has to be filled.
            needed = needed || std::fabs(b) > tolerance;
        }
    }
    return needed;
}

// Sums each sub-joint's rows into one vector, stores the rows' values and
// hands the vector to apply.
template <typename Store, typename Apply>
void bApplySolution(_TBConstraintSolver* solver, const float* x, Store store, Apply apply)
{
    for (int i = 0; i < solver->jointCount; ++i) {
        _TBJoint* joint = solver->joints[i];
        const int first = solver->jointFirstRow[i];
        // Takes the rows in groups of three: five rows give rows 0 to 2 for the joint and 3 and 4
        // for the one after it, while two rows give a single short group.
        for (int sub = 0; sub * 3 < solver->jointRows[i]; ++sub) {
            TBVector sum = {0.0f, 0.0f, 0.0f, 1.0f};
            for (int p = sub * 3; p < std::min(solver->jointRows[i], sub * 3 + 3); ++p) {
                bmVectorCMulAdd(sum, bAxis(joint, p), x[first + p], sum);
                store(joint + sub, bRowAxis(p), x[first + p]);
            }
            // Applied once per sub-joint, since all its rows act at the same pair of anchors.
            apply(joint + sub, sum);
        }
    }
}

}   // namespace

bool bFastConstraintSetupInitialVelocityVector(_TBConstraintSolver* solver)
{
    // The bias makes the solve aim for a relative velocity in proportion to the limit violation on
    // each axis rather than for zero, so that a violation is worked off over time.
    return bSetupRhs(solver, solver->velocityRhs, fastConstraintVelocityTolerance, bFastConstraintGetRelativeVelocity,
                     [](const _TBJoint* joint, int k) { return bVelocityBias * joint->limitViolation[k]; });
}

bool bFastConstraintSetupInitialAccelerationVector(_TBConstraintSolver* solver)
{
    // No bias here: the forces aim for zero relative acceleration along each row.
    return bSetupRhs(solver, solver->accelerationRhs, fastConstraintAccelerationTolerance,
                     bFastConstraintGetRelativeAcceleration, [](const _TBJoint*, int) { return 0.0f; });
}

// Moves the diagonal out of the matrix: its inverse is kept apart and the entry set to zero, so a
// sweep can subtract a whole row without skipping its own term. A second run on the same matrix
// would find only zeros, which the ready flag prevents.
void bFastConstraintSetupInverseDiagonal(_TBConstraintSolver* solver)
{
    for (int r = 0; r < solver->rowCount; ++r) {
        float* diagonal = bEntry(solver, r, r);
        // A row nothing moves gets no update rather than an infinite one.
        solver->inverseDiagonal[r] = *diagonal != 0.0f ? 1.0f / *diagonal : 0.0f;
        *diagonal = 0.0f;
    }
    solver->flags |= BFASTSOLVER_INVERSEREADY;
}

void bFastConstraintLCPIterativeSolveGS(_TBConstraintSolver* solver, const float* rhs, float* x,
                                        const float* inverseDiagonal)
{
    // Must happen before the first use of inverseDiagonal, because the callers pass the solver's
    // own array, which this call fills.
    if (!(solver->flags & BFASTSOLVER_INVERSEREADY))
        bFastConstraintSetupInverseDiagonal(solver);
    const int n = solver->rowCount;
    // Starts from the answer each row would have alone, which is already exact when no rows are
    // coupled.
    for (int r = 0; r < n; ++r)
        x[r] = rhs[r] * inverseDiagonal[r];
    const bool band = solver->flags & BFASTSOLVER_BAND;
    for (int sweep = 0; sweep < BFAST_SWEEPS; ++sweep) {
        // Each row uses the values just updated in the same sweep. For rows (2, 1) and (1, 2) with
        // right-hand side (3, 3), the start is 1.5 and 1.5, and the first sweep gives 0.75 and
        // then 1.125, closing in on 1 and 1. The values are not limited, so they may take either
        // sign.
        for (int r = 0; r < n; ++r) {
            // A band row holds only its span, so c counts from the first stored column and x is
            // read from the same place; a dense row starts at column 0.
            const int from = band ? solver->rowFirstColumn[r] : 0;
            const int count = band ? solver->rowWidth[r] : n;
            const float* row = band ? &solver->matrix[solver->rowStorageStart[r]] : &solver->matrix[r * n];
            float sum = rhs[r];
            for (int c = 0; c < count; ++c)
                sum -= row[c] * x[from + c];
            x[r] = sum * inverseDiagonal[r];
        }
    }
}

// Body 1 takes the force negated and body 2 as it is, so the pair adds no net force. The
// right-hand side is body 1's motion minus body 2's, so a positive value reduces it. The result is
// only added to the gathered force and torque; velocities do not change here.
void bFastConstraintApplyJointForce(_TBJoint* joint, const float* force)
{
    TBVector torque;
    bmVectorSub(joint->body1->force, force);
    bmVectorCross(torque, force, joint->worldOffset1);
    bmVectorSub(joint->body1->torque, torque);
    bmVectorAdd(joint->body2->force, force);
    bmVectorCross(torque, force, joint->worldOffset2);
    bmVectorAdd(joint->body2->torque, torque);
}

// The same signs as for a force, but velocity and spin change at once, through inverse mass and
// inverse inertia.
void bFastConstraintApplyJointImpulse(_TBJoint* joint, const float* impulse)
{
    for (int side = 0; side < 2; ++side) {
        _TBBody* body = side == 0 ? joint->body1 : joint->body2;
        const float s = side == 0 ? -1.0f : 1.0f;
        TBVector torque, turn;
        bmVectorCMulAdd(body->velocity, impulse, s * body->geometry->inverseMass, body->velocity);
        bmVectorCross(torque, impulse, side == 0 ? joint->worldOffset1 : joint->worldOffset2);
        bApplyWorldInverseInertia(body, turn, torque);
        bmVectorCMulAdd(body->angularVelocity, turn, s, body->angularVelocity);
    }
}

void bFastConstraintApplyJointForces(_TBConstraintSolver* solver)
{
    // The row values are also kept in lastForce, by sub-joint and axis.
    bApplySolution(
        solver, solver->forceSolution, [](_TBJoint* joint, int k, float x) { joint->lastForce[k] = x; },
        bFastConstraintApplyJointForce);
}

void bFastConstraintApplyJointImpulses(_TBConstraintSolver* solver)
{
    bApplySolution(
        solver, solver->impulseSolution, [](_TBJoint* joint, int k, float x) { joint->lastImpulse[k] = x; },
        bFastConstraintApplyJointImpulse);
}

// Solves one sub-step for a system's joints: right-hand sides, refreshed matrix blocks, then
// forces and impulses. Forces must already be gathered on the bodies, and the joints' world axes
// and offsets must be current, because every step reads them.
void bFastConstraintSolveConstraints(_TBConstraintSolver* solver)
{
    if (!solver || solver->jointCount == 0)
        return;
    // The first joint's simulation speaks for all joints; without one, the default tolerances are
    // put back.
    const _TBSimulation* sim = solver->joints[0]->simulation;
    fastConstraintVelocityTolerance = sim ? sim->solverTolerances[1] : 0.0001f;
    fastConstraintAccelerationTolerance = sim ? sim->solverTolerances[0] : 0.0001f;
    // Both right-hand sides are built before anything is applied. Applying forces leaves the
    // velocities alone, so the velocity side is still valid when its turn comes.
    const bool needV = bFastConstraintSetupInitialVelocityVector(solver);
    const bool needA = bFastConstraintSetupInitialAccelerationVector(solver);
    // Joints already within tolerance skip the matrix work, which is the costly part.
    if (!needV && !needA)
        return;
    // The diagonal blocks have to be rebuilt: the last solve set the matrix diagonal to zero, and
    // axes and anchors turn with the bodies.
    for (int i = 0; i < solver->jointCount; ++i)
        bFastConstraintSetupConstraintMatrixBlock(solver, i, i, 0);
    // The pairs were stored in the argument order needed here, and each transpose relies on the
    // block written just before it.
    for (int k = 0; k < solver->pairCount; ++k) {
        bFastConstraintSetupCMBlockJ1B2EqualsJ2B1(solver, solver->pairs[k][0], solver->pairs[k][1]);
        bFastConstraintTransposeConstraintMatrixBlock(solver, solver->pairs[k][0], solver->pairs[k][1]);
    }
    // Makes the first solve below take fresh inverses. If both solves run, the second reuses them,
    // as the matrix does not change in between.
    solver->flags &= ~BFASTSOLVER_INVERSEREADY;
    if (needA) {
        bFastConstraintLCPIterativeSolveGS(solver, solver->accelerationRhs, solver->forceSolution,
                                           solver->inverseDiagonal);
        bFastConstraintApplyJointForces(solver);
    }
    if (needV) {
        bFastConstraintLCPIterativeSolveGS(solver, solver->velocityRhs, solver->impulseSolution,
                                           solver->inverseDiagonal);
        bFastConstraintApplyJointImpulses(solver);
    }
}
