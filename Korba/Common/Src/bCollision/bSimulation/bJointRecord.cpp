// The joint record: initialisation, world-space vectors, the perpendicular
// pair, runs of sub-joints and their deletion.
#include <cstring>

#include "bCollision/bSimulation/bJointInternal.h"

// Gives a joint record its starting state, derives its world-space vectors from the bodies' frames
// and takes the joint apart again. A joint can be a run of adjacent records whose length follows
// from its type and flags, so both must be in place before the run is walked or deleted. The first
// record is initialised with the run's count and the later ones in place behind it. The
// world-space pass reads the offsets and axes already stored in the record, so it comes after they
// are filled in.
const TBVector bJointWorldAxes[3] = {{1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}};

namespace {

// The caller's fourth float is ignored; a null offset puts the anchor at the origin of its frame.
void bAnchor(float* out, const float* offset)
{
    if (offset)
        bmVectorSet(out, offset[0], offset[1], offset[2], 1.0f);
    else
        bmVectorZero(out);
}

}   // namespace

// Given storage, it neither allocates nor clears, and count is ignored. Otherwise one block is
// taken for the whole run, but only its first record gets the defaults below; the later ones need
// bJointInitInRun. Returns null when the allocation fails.
_TBJoint* initJoint(_TBJoint* storage, _TBBody* body1, _TBBody* body2, const float* offset1, const float* offset2,
                    int flags, void* user, int count)
{
    uint32_t own = BJOINTFLAG_FIXJOINT;
    _TBJoint* joint = storage;
    if (joint) {
        // Tells bcJointDelete not to hand the memory to the heap. Later records of a run get this
        // flag too, being initialised in place, so only the first record's flag says who owns the
        // block.
        own |= BJOINTFLAG_CALLERMEMORY;
    } else {
        joint = static_cast<_TBJoint*>(bSimAllocate(sizeof(_TBJoint) * size_t(count > 0 ? count : 1)));
        if (!joint)
            return nullptr;
        // Fields not set below start at zero here, while in a caller's storage they keep what they
        // held.
        std::memset(static_cast<void*>(joint), 0, sizeof(_TBJoint) * size_t(count > 0 ? count : 1));
    }
    // type, kind, worldAxes, positions, violations, the break squares and the
    // links are the creator's and the simulation's to set.
    joint->body1 = body1;
    joint->body2 = body2;
    joint->flags = uint32_t(flags) | own;
    bZeroVectors({joint->worldOffset1, joint->worldOffset2, joint->axes[0], joint->axes[1], joint->axes[2],
                  joint->limitAxes1[0], joint->limitAxes1[1], joint->limitAxes1[2], joint->worldLimitAxes1[0],
                  joint->worldLimitAxes1[1], joint->worldLimitAxes1[2], joint->limitAxes2[0], joint->limitAxes2[1],
                  joint->worldLimitAxes2[0], joint->worldLimitAxes2[1], joint->lastForce, joint->lastImpulse,
                  joint->detachedOffset, joint->separation, joint->separationNormal, joint->slideAxis,
                  joint->rotationAxis});
    joint->detachedBody = nullptr;
    joint->orderKey = 0;
    joint->extraData = nullptr;
    joint->lineSpring = 0.0f;
    joint->breakMask = 0;
    joint->breakCallback = nullptr;
    // The old pointers are overwritten, not freed, so a record being reused must go through
    // bJointFreeRecords first. Null makes the limit set-up allocate on first use.
    joint->coneLimit = joint->twistLimit = nullptr;
    joint->springConstant = joint->dampingConstant = 0.0f;
    joint->motorTorque = joint->motorForce = 0.0f;
    joint->relativeJoint = nullptr;
    joint->springLength = 0.0f;
    joint->simulation = nullptr;
    joint->system = 0;
    joint->linearFriction = joint->angularFriction = 0.0f;
    joint->reserved = 0;
    // No limit is the largest float, not 0, since 0 would be a limit that allows no movement.
    joint->coneAngles[0] = joint->coneAngles[1] = BJOINT_NOLIMIT;
    joint->limits[0] = joint->limits[1] = joint->limits[2] = BJOINT_NOLIMIT;
    joint->twistRange = BJOINT_NOLIMIT;
    joint->springFactor = joint->dampingFactor = 1.0f;
    joint->size = bJointSize;
    joint->actorScale[0] = joint->actorScale[1] = joint->actorScale[2] = 1.0f;
    joint->userData = user;
    bAnchor(joint->offset1, offset1);
    bAnchor(joint->offset2, offset2);
    return joint;
}

// Has to run before bJointSetLimitedTwist, which builds its lever from worldLimitAxes1[1] and
// worldLimitAxes2[0].
void initJointWorldSpaceVectors(_TBJoint* joint)
{
    if (_TBBody* body1 = joint->body1) {
        bJointToWorld(body1, joint->worldOffset1, joint->offset1);
        for (int k = 0; k < 3; ++k) {
            // With this flag the axes are already in world axes, and turning them by body 1 would
            // rotate them twice. The limit axes are in body 1's frame whatever the flag says.
            if (joint->flags & BJOINTFLAG_WORLDSPACEAXES)
                bmVectorCopy(joint->worldAxes[k], joint->axes[k]);
            else
                bJointToWorld(body1, joint->worldAxes[k], joint->axes[k]);
            bJointToWorld(body1, joint->worldLimitAxes1[k], joint->limitAxes1[k]);
        }
    } else {
        bmVectorCopy(joint->worldOffset1, joint->offset1);
        for (int k = 0; k < 3; ++k) {
            bmVectorCopy(joint->worldAxes[k], joint->axes[k]);
            bmVectorCopy(joint->worldLimitAxes1[k], joint->limitAxes1[k]);
        }
        // Without body 1 the stored axes are world axes, and the flag records that.
        joint->flags |= BJOINTFLAG_WORLDSPACEAXES;
    }
    if (_TBBody* body2 = joint->body2) {
        bJointToWorld(body2, joint->worldOffset2, joint->offset2);
        for (int k = 0; k < 2; ++k)
            bJointToWorld(body2, joint->worldLimitAxes2[k], joint->limitAxes2[k]);
    } else {
        bmVectorCopy(joint->worldOffset2, joint->offset2);
        for (int k = 0; k < 2; ++k)
            bmVectorCopy(joint->worldLimitAxes2[k], joint->limitAxes2[k]);
    }
}

// p is a unit vector in the xy plane at right angles to d. q is at right angles to both and has
// d's length, so it is a unit vector only if d is. For d = (1, 0, 0), p is (0, 1, 0) and q lies
// along z. d is read again after p is written, so they must not share storage.
void bJointPerpendicular(const float* d, float* p, float* q)
{
    // Along z, or for a zero d, the cross vector below would have no length to normalise, so x and
    // y are used.
    if (d[0] == 0.0f && d[1] == 0.0f) {
        bmVectorSet(p, 1.0f, 0.0f, 0.0f, 1.0f);
        bmVectorSet(q, 0.0f, 1.0f, 0.0f, 1.0f);
        return;
    }
    const TBVector across = {-d[1], d[0], 0.0f, 1.0f};
    bmVectorNorm(p, across);
    p[3] = 1.0f;
    bmVectorCross(q, p, d);
    q[3] = 1.0f;
}

// The run's length is not stored but worked out here, so it must match the count the creator
// allocated; deletion relies on it.
int bJointGetNoof(const _TBJoint* joint)
{
    const bool limited = joint->flags & BJOINTFLAG_LIMITEDROTATION;
    switch (joint->type) {
    case BJOINTTYPE_FIXEDORIENTATION:
    case BJOINTTYPE_HINGE:
    case BJOINTTYPE_LIMITEDHINGE:
    case BJOINTTYPE_SLIDINGHINGE:
    case BJOINTTYPE_TWISTINGHINGE:
        return 2;
    case BJOINTTYPE_SPRUNGHINGE:
    case BJOINTTYPE_PRISMATIC:
    case BJOINTTYPE_TWISTABLEPLANAR:
    case BJOINTTYPE_FIXED:
        return 3;
    case BJOINTTYPE_WHEEL:
        return (joint->flags & BJOINTFLAG_EXTRASPRING) ? 4 : 3;
    case BJOINTTYPE_LIMITEDPRISMATIC:
        // Limiting the rotation saves a record here: a limited prismatic has 2 instead of 3, a
        // sprung one 3 instead of 4.
        return limited ? 2 : 3;
    case BJOINTTYPE_SPRUNGPRISMATIC:
        return limited ? 3 : 4;
    default:
        return 1;
    }
}

_TBJoint* bJointGetFirst(_TBJoint* joint)
{
    const int steps = bJointGetNoof(joint) - 1;
    // Goes back at most length - 1 records, so from the last of three it steps twice. It stops
    // early at the flagged first record, which keeps it from leaving the run when entered in the
    // middle.
    for (int i = 0; i < steps && !(joint->flags & BJOINTFLAG_FIRSTJOINTINSET); ++i)
        --joint;
    return joint;
}

void bJointFreeRecords(_TBJoint* joint)
{
    for (void** record : {&joint->extraData, reinterpret_cast<void**>(&joint->coneLimit),
                          reinterpret_cast<void**>(&joint->twistLimit)}) {
        // The slot is cleared after freeing, so a second call finds nothing to free.
        if (*record)
            bkHeapFree(*record);
        *record = nullptr;
    }
}

void bcJointDelete(_TBJoint* joint)
{
    // A fast spring is a _TBSpring passed as a _TBJoint pointer, so it is left before any joint
    // field is used.
    if (!joint || bJointIsSpring(joint))
        return;
    _TBJoint* first = bJointGetFirst(joint);
    if (first->simulation)
        bcSimulationRemoveJoint(first->simulation, first);
    // The length is read from the first record while its type and flags are still there, before
    // the block is freed.
    const int count = bJointGetNoof(first);
    for (int i = 0; i < count; ++i)
        bJointFreeRecords(first + i);
    // The limit and extra records are freed in either case; a caller's block is only marked as
    // deleted. A heap block must be freed through its first record, the address the allocation
    // returned.
    if (first->flags & BJOINTFLAG_CALLERMEMORY)
        first->flags |= BJOINTFLAG_DELETED;
    else
        bkHeapFree(first);
}

void bJointTurn(float* out, const float* v, const float* axis, float angle)
{
    const TBVector rotation = {axis[0], axis[1], axis[2], angle};
    TBQuaternion q;
    bmRotationToQuat(q, rotation);
    TBMatrix m;
    bmQuatToMatrix(m, q);
    bmMatMultiply33Vector2(out, m, v);
    out[3] = 1.0f;
}

void bJointSetAxes(_TBJoint* joint, const float* a0, const float* a1, const float* a2)
{
    bmVectorCopy(joint->axes[0], a0);
    bmVectorCopy(joint->axes[1], a1);
    bmVectorCopy(joint->axes[2], a2);
}

// Takes the bodies and the type from the first record, so both must be set there beforehand. A
// type changed later has to be spread with bJointSetRunType.
_TBJoint* bJointInitInRun(_TBJoint* run, int index, const float* offset1, const float* offset2, int flags, void* user)
{
    _TBJoint* joint = initJoint(run + index, run->body1, run->body2, offset1, offset2, flags, user, 1);
    joint->type = run->type;
    return joint;
}

void bJointSetRunType(_TBJoint* run, int count, EBJointType type)
{
    for (int i = 0; i < count; ++i)
        run[i].type = type;
}
