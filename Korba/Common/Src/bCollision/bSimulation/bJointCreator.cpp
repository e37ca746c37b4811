// The public joint creator: every type through one call with a block of
// parameter floats. Its offsets (with WORLDSPACEOFFSETS) and its parameter
// vectors (with WORLDSPACEPARAMS) may be given in world axes; they are
// turned into the frames of the bodies they belong to first.
//
// Parameter floats by type (a vector takes four; 1 or 2 names its body):
//   0, 2, 3, 4, 20  none (2, 3 and 4 read the offsets as directions)
//   1   cone axis 1, cone axis 2, cone half-angle, twist min, twist max
//   5, 13, 16, 17   axis or normal 1
//   6   axis 1, angle min, angle max
//   7   axis 1, angle min, angle max, rest angle, spring
//   8   hinge axis 1, slide axis 1, slide min, slide max, angle min, angle max
//   9   hinge direction 1, cone axis 1, cone axis 2, cone half-angle, twist min, twist max
//   10  wheel axis 2, steering axis 1, steering offset, (unread), suspension min, max, spring
//   11  direction 1, travel
//   12  direction 1, cone axis 1, cone axis 2, travel, cone half-angle, twist min, twist max
//   14  axis 1, slide min, slide max, angle min, angle max
//   15  axis 1, slide min, slide max, angle min, angle max, rest position, spring
//   18  plane axis u 1, plane axis v 1, cone axis 2, bound u, bound v, cone half-angle, twist min, twist max
//   19  axis u 1, axis v 1, half extents along u, v and u x v (a radius with MOVEMENTSPHERE)
//   21  spring, damping, rest length (all 0 without a block)
//   22  spring, damping, rest length (all 0 without a block), no maximum force
//   23  axis 1, min, max, spring
#include <algorithm>

#include "bCollision/bSimulation/bJointInternal.h"

namespace {

constexpr int BJOINT_MAXPARAMS = 17;

struct TBJointParamVector {
    int8_t at;     // first float
    int8_t body;   // 1 or 2
};

struct TBJointParams {
    int8_t count;   // floats read; 0: none
    bool optional;  // a null block is read as zeros
    TBJointParamVector vectors[3];
};

constexpr TBJointParams bJointParams[] = {
    /* 0 */ {0, false, {}},
    /* 1 */ {11, false, {{0, 1}, {4, 2}}},
    /* 2 */ {0, false, {}},
    /* 3 */ {0, false, {}},
    /* 4 */ {0, false, {}},
    /* 5 */ {4, false, {{0, 1}}},
    /* 6 */ {6, false, {{0, 1}}},
    /* 7 */ {8, false, {{0, 1}}},
    /* 8 */ {12, false, {{0, 1}, {4, 1}}},
    /* 9 */ {15, false, {{0, 1}, {4, 1}, {8, 2}}},
    /* 10 */ {13, false, {{0, 2}, {4, 1}}},
    /* 11 */ {5, false, {{0, 1}}},
    /* 12 */ {16, false, {{0, 1}, {4, 1}, {8, 2}}},
    /* 13 */ {4, false, {{0, 1}}},
    /* 14 */ {8, false, {{0, 1}}},
    /* 15 */ {10, false, {{0, 1}}},
    /* 16 */ {4, false, {{0, 1}}},
    /* 17 */ {4, false, {{0, 1}}},
    /* 18 */ {17, false, {{0, 1}, {4, 1}, {8, 2}}},
    /* 19 */ {11, false, {{0, 1}, {4, 1}}},
    /* 20 */ {0, false, {}},
    /* 21 */ {3, true, {}},
    /* 22 */ {3, true, {}},
    /* 23 */ {7, false, {{0, 1}}},
};
static_assert(std::size(bJointParams) == 24);

// The offset in its body's frame: turned from world axes when asked.
void bConvertOffset(float* out, const float* offset, const _TBBody* body, bool world)
{
    if (!offset) {
        bmVectorZero(out);
        return;
    }
    bmVectorCopy(out, offset);
    if (world && body)
        bJointToBody(body, out, out);
}

}   // namespace

_TBJoint* bcJointCreate(_TBJoint* joint, _TBBody* body1, _TBBody* body2, const float* offset1, const float* offset2,
                        int flags, EBJointType type, const void* params, void* user)
{
    if (type < 0 || size_t(type) >= std::size(bJointParams))
        return nullptr;
    const TBJointParams& layout = bJointParams[type];
    if (layout.count && !params && !layout.optional)
        return nullptr;
    const bool worldOffsets = uint32_t(flags) & BJOINTFLAG_WORLDSPACEOFFSETS;
    flags = int(uint32_t(flags) & ~BJOINTFLAG_WORLDSPACEOFFSETS);
    TBVector o1, o2;
    bConvertOffset(o1, offset1, body1, worldOffsets);
    bConvertOffset(o2, offset2, body2, worldOffsets);

    alignas(16) float p[BJOINT_MAXPARAMS + 3] = {};
    if (params)
        std::copy_n(static_cast<const float*>(params), layout.count, p);
    if (uint32_t(flags) & BJOINTFLAG_WORLDSPACEPARAMS)
        for (const TBJointParamVector& v : layout.vectors)
            if (v.body && (v.body == 1 ? body1 : body2))
                bJointToBody(v.body == 1 ? body1 : body2, p + v.at, p + v.at);

    switch (type) {
    case BJOINTTYPE_BALLANDSOCKET:
        return bJointCreateBallAndSocket(joint, body1, body2, o1, o2, flags, user);
    case BJOINTTYPE_LIMITEDBALLANDSOCKET:
        return bJointCreateLimitedBallAndSocket(joint, body1, body2, o1, o2, p, p + 4, flags, user, p[8], p[9],
                                                p[10]);
    case BJOINTTYPE_PERPENDICULAR:
        return bJointCreatePerpendicular(joint, body1, body2, o1, o2, flags, user);
    case BJOINTTYPE_FIXEDDIRECTION:
        return bJointCreateFixedDirection(joint, body1, body2, o1, o2, flags, user);
    case BJOINTTYPE_FIXEDORIENTATION:
        return bJointCreateFixedOrientation(body1, body2, o1, o2, flags, user);
    case BJOINTTYPE_HINGE:
        return bJointCreateHinge(body1, body2, o1, o2, p, flags, user);
    case BJOINTTYPE_LIMITEDHINGE:
        return bJointCreateLimitedHinge(body1, body2, o1, o2, p, flags, user, p[4], p[5]);
    case BJOINTTYPE_SPRUNGHINGE:
        return bJointCreateSprungHinge(body1, body2, o1, o2, p, flags, user, p[4], p[5], p[6], p[7]);
    case BJOINTTYPE_SLIDINGHINGE:
        return bJointCreateSlidingHinge(body1, body2, o1, o2, p, p + 4, flags, user, p[10], p[11], p[8], p[9]);
    case BJOINTTYPE_TWISTINGHINGE:
        return bJointCreateTwistingHinge(body1, body2, o1, o2, p, p + 4, p + 8, flags, user, p[12], p[13], p[14]);
    case BJOINTTYPE_WHEEL:
        return bJointCreateWheel(body1, body2, o1, o2, p, p + 4, flags, user, p[8], p[10], p[11], p[12]);
    case BJOINTTYPE_LINE:
        return bJointCreateLine(joint, body1, body2, o1, o2, p, flags, user, p[4]);
    case BJOINTTYPE_LIMITEDLINE:
        return bJointCreateLimitedLine(joint, body1, body2, o1, o2, p, p + 4, p + 8, flags, user, p[12], p[13],
                                       p[14], p[15]);
    case BJOINTTYPE_PRISMATIC:
        return bJointCreatePrismatic(body1, body2, o1, o2, p, flags, user);
    case BJOINTTYPE_LIMITEDPRISMATIC:
        return bJointCreateLimitedPrismatic(body1, body2, o1, o2, p, p[4], p[5], p[6], p[7], flags, user);
    case BJOINTTYPE_SPRUNGPRISMATIC:
        return bJointCreateSprungPrismatic(body1, body2, o1, o2, p, flags, user, p[4], p[5], p[8], p[9], p[6], p[7]);
    case BJOINTTYPE_PLANAR:
        return bJointCreatePlanar(joint, body1, body2, o1, o2, p, flags, user);
    case BJOINTTYPE_TWISTABLEPLANAR:
        return bJointCreateTwistablePlanar(body1, body2, o1, o2, p, flags, user);
    case BJOINTTYPE_LIMITEDPLANAR:
        return bJointCreateLimitedPlanar(joint, body1, body2, o1, o2, p, p + 4, p + 8, p[12], p[13], p[14], p[15],
                                         p[16], flags, user);
    case BJOINTTYPE_BOX:
        return bJointCreateBox(joint, body1, body2, o1, o2, p, p + 4, p[8], p[9], p[10], flags, user);
    case BJOINTTYPE_FIXED:
        return bJointCreateFixed(body1, body2, o1, o2, flags, user);
    case BJOINTTYPE_SPRING:
        return bJointCreateSpring(joint, body1, body2, o1, o2, p[0], p[1], p[2], flags, user);
    case BJOINTTYPE_FASTSPRING:
        return reinterpret_cast<_TBJoint*>(bJointCreateFastSpring(reinterpret_cast<_TBSpring*>(joint), body1, body2,
                                                                  o1, o2, p[0], p[1], p[2], 0.0f, flags, user));
    case BJOINTTYPE_SUSPENSION:
        return bJointCreateSuspension(joint, body1, body2, o1, o2, p, flags, user, p[4], p[5], p[6]);
    }
    return nullptr;
}
