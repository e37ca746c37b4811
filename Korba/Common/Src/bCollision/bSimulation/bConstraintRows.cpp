// A constraint group as solver rows: each row's flags and geometry, the
// bodies' response to a unit multiplier on it, and the symmetric matrix.
#include <algorithm>
#include <cstring>

#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"
#include "bCollision/bSimulation/bConstraint.h"
#include "bCollision/bSimulation/bJoint.h"
#include "bCollision/bSimulation/bSimulationInternal.h"
#include "bMaths/bMaths.h"

// Turns one constraint group into solver rows and fills the matrix that says how a unit multiplier
// on one row changes the relative motion along another. Row flags are written first, contacts
// before joints. A TBRowCursor then walks them again, stepping through the same linked lists, so
// flags, skip counts and list order must stay unchanged until the pass is over. The flags also
// choose a joint row's normal, offset, separation and remembered multiplier, which the solving
// pass reads through the same getters. The globals carry the group's start and the angular
// switches between building, solving and applying.
_TBSimulationContact* startContact = nullptr;
_TBJoint* startJoint = nullptr;
// doJointContacts is raised when a joint produces a one-sided row, which tells commonSolve that an
// equality solve alone will not do.
int doContacts = 0, doJoints = 0, doJointContacts = 0;
// addAngularEffects controls whether a push turns a body, useAngularEffects whether turning counts
// in the motion measured at a point. A matrix entry has an angular part only when both are set.
int useAngularEffects = 1, addAngularEffects = 1, doIncremental = 0, doIterativeSolve = 0, fastAndLessAccurate = 0;

namespace {

// The rotation-plane index of a plane row.
int bPlaneOf(uint32_t rowFlags)
{
    int q = 0;
    // Bits 0 to 2 are tested and 3 is what remains, so the result is a valid index into the four
    // planes even if no plane bit is set.
    while (q < 3 && !(rowFlags & (BCROW_PLANE0 << q)))
        ++q;
    return q;
}

// Multiplying by 0xf covers the four neighbouring plane bits at once, which needs them to be
// consecutive.
constexpr uint32_t BCROW_PLANES = BCROW_PLANE0 * 0xf;
constexpr uint32_t BCROW_SPHEREAXIS = BCROW_SPHEREAXIS0 | BCROW_SPHEREAXIS12;

int bAxisOf(uint32_t rowFlags) { return rowFlags & BCROW_AXIS0 ? 0 : rowFlags & (BCROW_AXIS0 << 1) ? 1 : 2; }

// The coneLimit pointer holds a plane block instead of a cone for joints limited by planes. Call
// this only for those: bJointRows emits plane rows only under BJOINTFLAG_ROTATIONPLANES, so a
// plane bit in the row flags implies the cast fits.
const _TBJointLimitPlanes* bPlanes(const _TBJoint* joint)
{
    return reinterpret_cast<const _TBJointLimitPlanes*>(joint->coneLimit);
}

// Copies v, its first three components negated when asked.
void bSigned(float* out, const float* v, bool negate)
{
    bmVectorCopy(out, v);
    if (negate)
        for (int a = 0; a < 3; ++a)
            out[a] = -out[a];
}

// The body's inverse mass and the inverse tensor applied to v.
void bBodyResponse(const _TBBody* body, const float* n, const float* r, float sign, float* lin, float* ang)
{
    // Body 1 is pushed along the normal and body 2 against it. With normal (0,1,0), inverse mass
    // 0.5 and sign -1 the result is (0,-0.5,0).
    bmVectorCMul(lin, n, sign * body->geometry->inverseMass);
    lin[3] = 1.0f;
    bmVectorSet(ang, 0.0f, 0.0f, 0.0f, 1.0f);
    if (!addAngularEffects || (body->flags & BBODYFLAG_NOROTATION))
        return;
    TBVector signedNormal, torque;
    bmVectorCMul(signedNormal, n, sign);
    // The operand order pairs with the offset-first cross product in the matrix setup. Reversing
    // only one of them would turn the angular share of a diagonal entry negative.
    bmVectorCross(torque, signedNormal, r);
    bApplyWorldInverseInertia(body, ang, torque);
}

// Zero response for a side that takes no part, so it adds nothing to any matrix entry.
void bNoResponse(float* lin, float* ang)
{
    bmVectorSet(lin, 0.0f, 0.0f, 0.0f, 1.0f);
    bmVectorSet(ang, 0.0f, 0.0f, 0.0f, 1.0f);
}

// The rows' item at a cursor: its normal and its offset on a body's side,
// or no side when the body is not in the item.
struct TBRowItem {
    // Exactly one of contact and joint is set by bItemAt, and the methods branch on contact. The
    // flags matter only for joints, where they pick the row's geometry.
    const _TBSimulationContact* contact;
    const _TBJoint* joint;
    uint32_t flags;

    void Normal(float* out) const
    {
        if (contact)
            bmVectorCopy(out, contact->collision.normal);
        else
            getJointNormal(out, joint, flags);
    }
    // +1 when the body is the item's body 1, -1 its body 2, 0 neither (or
    // one that takes no part).
    float Side(const _TBBody* body) const
    {
        _TBBody* b1 = contact ? contact->body1 : joint->body1;
        _TBBody* b2 = contact ? contact->body2 : joint->body2;
        // Body 1 of a contact counts as driven without a test. accDueToForceOnContact and
        // bApplyRows assume the same, and the three must agree or the matrix would not describe
        // the pushes that are later applied.
        const bool first = contact ? true : bConstraintDriven(b1);
        if (body == b1 && first)
            return 1.0f;
        return body == b2 && bConstraintDriven(b2) ? -1.0f : 0.0f;
    }
    void Offset(float* out, const _TBBody* body, float side) const
    {
        if (contact) {
            bmVectorSub(out, contact->collision.point, body->position);
            out[3] = 1.0f;
        } else {
            // The sign from Side becomes the side index here: +1 is side 0, -1 is side 1.
            getJointWorldSpaceOffset(out, joint, flags, side > 0.0f ? 0 : 1);
        }
    }
};

TBRowItem bItemAt(const TBRowCursor& cursor, uint32_t flags)
{
    // The cursor holds a contact and a joint at the same time, so the row's joint bit decides
    // which of the two is current.
    return (flags & BCROW_JOINT) ? TBRowItem{nullptr, cursor.joint, flags} : TBRowItem{cursor.contact, nullptr, flags};
}

void bResponse(const TBRowItem& item, float* lin1, float* lin2, float* ang1, float* ang2, _TBBody** b1, _TBBody** b2)
{
    if (item.contact)
        accDueToForceOnContact(item.contact, lin1, lin2, ang1, ang2, b1, b2);
    else
        accDueToForceOnJoint(item.joint, lin1, lin2, ang1, ang2, b1, b2, item.flags);
}

// Appends a row unless the workspace is full; returns whether it fit.
struct TBRowWriter {
    int32_t* flags;
    int32_t* skipped;
    int capacity;
    int count = 0;

    void Add(uint32_t rowFlags) { flags[count++] = int32_t(rowFlags); }
    void MarkLast(uint32_t bits) { flags[count - 1] = int32_t(uint32_t(flags[count - 1]) | bits); }
};

// The rows of one joint; a limit row after earlier rows (of this joint or,
// through `previous`, the row before it) ends the cached motion there.
// Returns the count.
int bJointRows(const _TBSimulation* sim, _TBJoint* joint, uint32_t* rows, int32_t* previous)
{
    int count = 0;
    const auto add = [&](uint32_t flags) { rows[count++] = flags; };
    // Rows with another lever point cannot reuse the relative motion measured at the joint's
    // anchor. The row before this joint closes an item and so ends the cache anyway, which makes
    // the extra mark harmless if this joint is then left out.
    const auto endCache = [&] {
        if (count > 0)
            rows[count - 1] |= BCROW_CACHEEND;
        else if (previous)
            *previous = int32_t(uint32_t(*previous) | BCROW_CACHEEND);
    };
    const uint32_t f = joint->flags;
    const int c = joint->kind;
    const bool sphere = f & BJOINTFLAG_MOVEMENTSPHERE;
    if (fastAndLessAccurate && (f & BJOINTFLAG_FASTBALLJOINT)) {
        // One row along the separation normal replaces the axis rows. It ends the cache at once,
        // since no other row shares its anchor.
        add(BCROW_SINGLE | BCROW_CACHEEND | BCROW_JOINT | BCROW_EQUALITY);
    } else if (!(sphere && c > 3)) {
        // A sphere joint gets at most one row, at k = 3 - c: kind 3 uses k = 0, kind 2 uses k = 1,
        // kind 1 uses k = 2, and kind 0 gets none.
        for (int k = sphere ? 3 - c : 0; k < 3; ++k) {
            const float v = joint->limitViolation[k];
            uint32_t row = 0;
            // The kind acts as the number of free axes, freed from the last one down. Kind 1 holds
            // axes 0 and 1 as equalities and leaves axis 2 to the limit test; kind 3 holds none.
            if (c < 3 - k) {
                row = BCROW_JOINT | BCROW_EQUALITY | (BCROW_AXIS0 << k);
            } else if (v > bcEpsilon || v < -bcEpsilon) {
                // A violated axis whose limit is exactly 0 has no play at all, so it is held from
                // both sides. Otherwise the row may push one way only, and a negative violation
                // flips its axis.
                const bool equality = joint->limits[k] == 0.0f;
                row = BCROW_JOINT | (equality ? BCROW_EQUALITY : BCROW_ONESIDED) | (BCROW_AXIS0 << k) |
                      (v < 0.0f ? uint32_t(BCROW_NEGATIVE) : 0u);
                doJointContacts |= !equality;
            }
            // These bits add to the axis bit rather than replace it, so the getters must test for
            // a sphere row before they look at axes.
            if (row && sphere)
                row |= k == 0 ? BCROW_SPHEREAXIS0 : BCROW_SPHEREAXIS12;
            if (row)
                add(row);
            if (sphere)
                break;
        }
    }
    if ((sim->solverFlags & BSIMSOLVER_LIMITROWS) && (f & BJOINTFLAG_LIMITEDROTATION) && (f & BJOINTFLAG_LIMITROWS)) {
        const auto leverRow = [&](const _TBJointLimit* limit, uint32_t kind) {
            // A missing limit, or a violation within bcEpsilon of zero, gives no row.
            if (!limit || !(limit->violation > bcEpsilon || limit->violation < -bcEpsilon))
                return;
            // The mark has to go on the preceding row, so this comes before the new row is added.
            endCache();
            add(kind | BCROW_JOINT | BCROW_ONESIDED | (limit->violation < 0.0f ? uint32_t(BCROW_NEGATIVE) : 0u));
            doJointContacts = 1;
        };
        if (f & BJOINTFLAG_ROTATIONCONE) {
            leverRow(joint->coneLimit, BCROW_CONE);
        } else if ((f & BJOINTFLAG_ROTATIONPLANES) && joint->coneLimit) {
            // Once is enough for all four planes, because they share one pair of lever points and
            // therefore one relative motion.
            endCache();
            for (int q = 0; q < 4; ++q) {
                if (bPlanes(joint)->planeActive[q]) {
                    add((BCROW_PLANE0 << q) | BCROW_JOINT | BCROW_ONESIDED);
                    doJointContacts = 1;
                }
            }
        }
        if (f & BJOINTFLAG_LIMITEDTWIST)
            leverRow(joint->twistLimit, BCROW_TWIST);
    }
    // The last row closes the joint, which is what moves the cursor on. A joint without rows has
    // nothing to mark and is handled by the skip counts instead.
    if (count > 0)
        rows[count - 1] |= BCROW_ITEMEND | BCROW_CACHEEND;
    return count;
}

// Generates the group's rows into the flags and skip counts; returns the
// count. An item whose rows do not all fit in the workspace is left out
// whole.
int bGenerateRows(_TBSimulation* sim)
{
    int32_t* flags = sim->solverRows[BSIMROWS_FLAGS];
    int32_t* skipped = sim->solverRows[BSIMROWS_SKIPPED];
    const int capacity = sim->rows;
    int n = 0;
    if (doContacts) {
        _TBSimulationContact* contact = startContact;
        // The list may be a ring or end in null, and both stop the loop. The start must not be
        // null, which doContacts has to guarantee.
        do {
            if (n < capacity)
                flags[n++] = int32_t(BCROW_ITEMEND |
                                     ((contact->flags & BSIMCONTACT_EQUALITY) ? BCROW_EQUALITY : BCROW_ONESIDED));
            // Marked even when the workspace was full, so that a contact without a row is not
            // picked as the start of a later group.
            contact->flags |= BSIMCONTACT_HANDLED;
            contact = contact->nextInGroup;
        } while (contact && contact != startContact);
    }
    if (doJoints) {
        doJointContacts = 0;
        // Three axes and four planes, or a cone, and a twist at most.
        constexpr int BCROW_MAXPERJOINT = 8;
        uint32_t rows[BCROW_MAXPERJOINT];
        // Kept apart from startJoint, which can move below while the loop still needs the original
        // entry to know when the ring is closed.
        _TBJoint* first = startJoint;
        _TBJoint* joint = first;
        int rowless = 0;
        bool found = false;
        do {
            joint->flags |= BJOINTFLAG_CONSTRAINTHANDLED;
            const int made = bJointRows(sim, joint, rows, n > 0 ? &flags[n - 1] : nullptr);
            // Joints without rows and joints that do not fit are treated alike: they add to the
            // count that the next joint with rows records.
            if (made == 0 || n + made > capacity) {
                ++rowless;
            } else {
                if (!found)
                    startJoint = joint;   // the cursors start at the first joint with rows
                found = true;
                std::copy(rows, rows + made, reinterpret_cast<uint32_t*>(flags + n));
                // Written only at a joint's first row. With three rows for joint A, none for B and
                // three for C, and no contacts, skipped[3] is 1, so the cursor leaving row 2 steps
                // two joints, from A to C.
                skipped[n] = rowless;
                rowless = 0;
                n += made;
            }
            joint = joint->nextInGroup;
        } while (joint && joint != first);
    }
    return n;
}

}   // namespace

bool bConstraintDriven(const _TBBody* body)
{
    // A null body counts as not driven, so callers can pass an empty side of a joint directly.
    return body && (body->flags & BBODYFLAG_MOVING) && !(body->flags & BBODYFLAG_NOIMPULSES);
}

void getJointNormal(float* out, const _TBJoint* joint, uint32_t rowFlags)
{
    const bool negate = rowFlags & BCROW_NEGATIVE;
    // Tested first because a sphere row also carries an axis bit. The negative bit is ignored
    // here, unlike for cone, twist and axis rows.
    if (rowFlags & BCROW_SPHEREAXIS) {
        bmVectorCopy(out, joint->separationNormal);
    } else if (rowFlags & BCROW_CONE) {
        bSigned(out, joint->coneLimit->normal, negate);
    } else if (rowFlags & BCROW_PLANES) {
        // Plane normals are turned round whatever the negative bit says, and
        // getJointWorldSpaceSeperation relies on that.
        bSigned(out, bPlanes(joint)->worldPlane[bPlaneOf(rowFlags)], true);
        out[3] = 1.0f;
    } else if (rowFlags & BCROW_TWIST) {
        bSigned(out, joint->twistLimit->normal, negate);
    } else if (rowFlags & BCROW_SINGLE) {
        bmVectorCopy(out, joint->separationNormal);
    } else {
        // Flipping the axis for a negative violation lets both ends of a limit use the same
        // one-sided test, residual not below zero.
        bSigned(out, joint->worldAxes[bAxisOf(rowFlags)], negate);
    }
}

void getJointWorldSpaceOffset(float* out, const _TBJoint* joint, uint32_t rowFlags, int side)
{
    const _TBJointLimit* lever = rowFlags & BCROW_CONE ? joint->coneLimit : rowFlags & BCROW_TWIST ? joint->twistLimit : nullptr;
    if (lever && !(rowFlags & BCROW_SPHEREAXIS)) {
        // Cone and twist rows act at the lever's own points, not at the joint's anchor. That is
        // why bJointRows ends the cache before them.
        bmVectorCopy(out, side == 0 ? lever->worldPoint1 : lever->worldPoint2);
        return;
    }
    if ((rowFlags & BCROW_PLANES) && !(rowFlags & BCROW_SPHEREAXIS)) {
        bmVectorCopy(out, side == 0 ? bPlanes(joint)->worldPoint1 : bPlanes(joint)->worldPoint2);
        return;
    }
    if (side == 1) {
        bmVectorCopy(out, joint->worldOffset2);
        return;
    }
    const _TBJoint* other = joint->relativeJoint;
    if (!(joint->flags & BJOINTFLAG_RELATIVETOJOINT) || !other) {
        bmVectorCopy(out, joint->worldOffset1);
        return;
    }
    // The other joint's anchor plus this one's offset, from body 1 (none
    // without a body 1: the anchor is then already a world position).
    if (other->body2) {
        // With the other body at (10,0,0), its offset (1,0,0), this joint's offset (0,2,0) and
        // body 1 at (8,0,0), the result is (3,2,0).
        bmVectorAdd(out, other->worldOffset2, other->body2->position);
    } else {
        bmVectorCopy(out, other->worldOffset1);
    }
    bmVectorAdd(out, joint->worldOffset1);
    if (joint->body1)
        bmVectorSub(out, joint->body1->position);
    out[3] = 1.0f;
}

void getJointWorldSpaceSeperation(float* out, const _TBJoint* joint, uint32_t rowFlags)
{
    if (!(rowFlags & BCROW_SPHEREAXIS) && (rowFlags & (BCROW_CONE | BCROW_TWIST))) {
        bSigned(out, (rowFlags & BCROW_CONE ? joint->coneLimit : joint->twistLimit)->tipSeparation, true);
    } else if (!(rowFlags & BCROW_SPHEREAXIS) && (rowFlags & BCROW_PLANES)) {
        const _TBJointLimitPlanes* planes = bPlanes(joint);
        const int q = bPlaneOf(rowFlags);
        // Together with the reversed normal this gives back the plane distance: for a unit plane
        // and a distance of -0.1, separation dot normal is -0.1.
        bmVectorCMul(out, planes->worldPlane[q], -planes->planeDistance[q]);
    } else {
        bSigned(out, joint->separation, true);
    }
    out[3] = 1.0f;
}

// Returns where a joint row's multiplier is kept between passes. Reading and writing both go
// through here, so an incremental pass starts from the value the same kind of row stored. A single
// row shares slot 0 with axis 0, and sphere rows use slots 0 and 1.
float* bJointLastForceSlot(_TBJoint* joint, uint32_t rowFlags)
{
    if (rowFlags & BCROW_SPHEREAXIS)
        return &joint->lastForce[rowFlags & BCROW_SPHEREAXIS0 ? 0 : 1];
    if (rowFlags & BCROW_CONE)
        return &joint->coneLimit->lastForce;
    if (rowFlags & BCROW_PLANES)
        return &reinterpret_cast<_TBJointLimitPlanes*>(joint->coneLimit)->planeLastForce[bPlaneOf(rowFlags)];
    if (rowFlags & BCROW_TWIST)
        return &joint->twistLimit->lastForce;
    return &joint->lastForce[rowFlags & BCROW_SINGLE ? 0 : bAxisOf(rowFlags)];
}

// Same choice of slot as bJointLastForceSlot, but in separate storage, so force and impulse passes
// do not overwrite each other's starting values.
float* bJointLastImpulseSlot(_TBJoint* joint, uint32_t rowFlags)
{
    if (rowFlags & BCROW_SPHEREAXIS)
        return &joint->lastImpulse[rowFlags & BCROW_SPHEREAXIS0 ? 0 : 1];
    if (rowFlags & BCROW_CONE)
        return &joint->coneLimit->lastImpulse;
    if (rowFlags & BCROW_PLANES)
        return &reinterpret_cast<_TBJointLimitPlanes*>(joint->coneLimit)->planeLastImpulse[bPlaneOf(rowFlags)];
    if (rowFlags & BCROW_TWIST)
        return &joint->twistLimit->lastImpulse;
    return &joint->lastImpulse[rowFlags & BCROW_SINGLE ? 0 : bAxisOf(rowFlags)];
}

float getJointLastForce(const _TBJoint* joint, uint32_t rowFlags)
{
    return *bJointLastForceSlot(const_cast<_TBJoint*>(joint), rowFlags);
}

float getJointLastImpulse(const _TBJoint* joint, uint32_t rowFlags)
{
    return *bJointLastImpulseSlot(const_cast<_TBJoint*>(joint), rowFlags);
}

// The contact's body 1 must exist, as it is read without a test. Body 2 may be null or not driven
// and then gets a zero response.
void accDueToForceOnContact(const _TBSimulationContact* contact, float* lin1, float* lin2, float* ang1, float* ang2,
                            _TBBody** body1, _TBBody** body2)
{
    const float* n = contact->collision.normal;
    TBVector r;
    *body1 = contact->body1;
    *body2 = contact->body2;
    bmVectorSub(r, contact->collision.point, contact->body1->position);
    bBodyResponse(contact->body1, n, r, 1.0f, lin1, ang1);
    if (bConstraintDriven(contact->body2)) {
        bmVectorSub(r, contact->collision.point, contact->body2->position);
        bBodyResponse(contact->body2, n, r, -1.0f, lin2, ang2);
    } else {
        bNoResponse(lin2, ang2);
    }
}

void accDueToForceOnJoint(const _TBJoint* joint, float* lin1, float* lin2, float* ang1, float* ang2, _TBBody** body1,
                          _TBBody** body2, uint32_t rowFlags)
{
    TBVector n, r;
    getJointNormal(n, joint, rowFlags);
    *body1 = joint->body1;
    *body2 = joint->body2;
    // Unlike a contact, a joint may lack either body, so both sides are tested.
    if (bConstraintDriven(joint->body1)) {
        getJointWorldSpaceOffset(r, joint, rowFlags, 0);
        bBodyResponse(joint->body1, n, r, 1.0f, lin1, ang1);
    } else {
        bNoResponse(lin1, ang1);
    }
    if (bConstraintDriven(joint->body2)) {
        getJointWorldSpaceOffset(r, joint, rowFlags, 1);
        bBodyResponse(joint->body2, n, r, -1.0f, lin2, ang2);
    } else {
        bNoResponse(lin2, ang2);
    }
}

// Call it after bGenerateRows, which can move startJoint to the first joint that has rows.
TBRowCursor bFirstRow(const _TBSimulation*) { return {startContact, startJoint}; }

void TBRowCursor::Next(const _TBSimulation* sim, int k)
{
    const int32_t* flags = sim->solverRows[BSIMROWS_FLAGS];
    const uint32_t row = uint32_t(flags[k]);
    // A joint with several rows stays current until its last one, while a contact has a single row
    // and moves on each time.
    if (!(row & BCROW_ITEMEND))
        return;
    if (!(row & BCROW_JOINT)) {
        contact = contact->nextInGroup;
        return;
    }
    // Past the joint and the row-less joints before the next one with rows.
    // After the last row the count read is stale, and the cursor unused.
    int skip = 1 + (k + 1 < sim->rows ? sim->solverRows[BSIMROWS_SKIPPED][k + 1] : 0);
    while (skip-- > 0 && joint)
        joint = joint->nextInGroup;
}

int bSetupContactsInConstraintMatrix(_TBSimulation* sim)
{
    if (sim->rows <= 0)
        return 0;
    if (sim->contactsInUse == 0)
        doContacts = 0;
    if (sim->jointCount == 0)
        doJoints = 0;
    // With the kinds that have no items switched off above, nothing may be left to build.
    if (!doContacts && !doJoints)
        return 0;
    const int n = bGenerateRows(sim);
    float* A = sim->solverMatrices[BSIMMATRIX_CONSTRAINT];
    std::fill(sim->solverVectors[BSIMVECTOR_TOTAL], sim->solverVectors[BSIMVECTOR_TOTAL] + n, 0.0f);
    // The matrix is packed with a stride of n, not of the workspace's capacity, so each user must
    // index it with the same row count.
    std::fill(A, A + n * n, 0.0f);
    std::fill(sim->solverRows[BSIMROWS_EXCLUSION], sim->solverRows[BSIMROWS_EXCLUSION] + n, 0);
    const int32_t* flags = sim->solverRows[BSIMROWS_FLAGS];
    TBRowCursor rowI = bFirstRow(sim);
    // Next receives the index of the row just finished, because i++ yields the old value. It needs
    // that row's flags to decide whether to step.
    for (int i = 0; i < n; rowI.Next(sim, i++)) {
        const TBRowItem item = bItemAt(rowI, uint32_t(flags[i]));
        TBVector lin[2], ang[2];
        _TBBody* bodies[2];
        bResponse(item, lin[0], lin[1], ang[0], ang[1], &bodies[0], &bodies[1]);
        // Only entries with k >= i are computed, and the rest are mirrored from earlier rounds. At
        // i = 2, A[2] is copied from A[2n] and A[n + 2] from A[2n + 1].
        for (int k = 0; k < i; ++k)
            A[k * n + i] = A[i * n + k];
        TBRowCursor rowK = rowI;
        for (int k = i; k < n; rowK.Next(sim, k++)) {
            const TBRowItem other = bItemAt(rowK, uint32_t(flags[k]));
            TBVector normal;
            other.Normal(normal);
            float sum = 0.0f;
            for (int side = 0; side < 2; ++side) {
                const _TBBody* body = bodies[side];
                // A body of row i counts only if row k also touches it, so rows without a common
                // driven body get 0.
                const float s = body ? other.Side(body) : 0.0f;
                if (s == 0.0f)
                    continue;
                TBVector r, turn;
                other.Offset(r, body, s);
                // Two bodies of inverse mass 0.5 in one contact, without angular terms, give 0.5
                // for side 0 and -1 * -0.5 for side 1, so the diagonal is 1.
                float term = bmVectorDot(normal, lin[side]);
                if (useAngularEffects) {
                    bmVectorCross(turn, r, ang[side]);
                    term += bmVectorDot(turn, normal);
                }
                sum += s * term;
            }
            A[k * n + i] = sum;
        }
    }
    return n;
}
