// Helpers the joint files share: turning vectors between the bodies' frames
// (a missing body is the world, whose frame is the world's), the sub-joints
// of a run, and the small vector steps the creators repeat.
#pragma once
#include <cfloat>

#include "bCollision/bSimulation/bJoint.h"
#include "bCollision/bSimulation/bSimulationInternal.h"

constexpr float BJOINT_NOLIMIT = FLT_MAX;

inline bool bJointIsSpring(const _TBJointHeader* joint) { return joint->type == BJOINTTYPE_FASTSPRING; }

// out.xyz = v turned from the body's frame into world axes (a copy without a
// body); out.w = 1.
inline void bJointToWorld(const _TBBody* body, float* out, const float* v)
{
    if (body)
        bmMatMultiply33Vector2(out, body->orientationMatrix, v);
    else if (out != v)
        bmVectorCopy(out, v);
    out[3] = 1.0f;
}

// out.xyz = v turned from world axes into the body's frame; out.w = 1.
inline void bJointToBody(const _TBBody* body, float* out, const float* v)
{
    if (body)
        bmMatMultiply33Vector2(out, body->inverseOrientationMatrix, v);
    else if (out != v)
        bmVectorCopy(out, v);
    out[3] = 1.0f;
}

// A body-1 direction carried into body 2's frame through world axes.
inline void bJointCarry(const _TBBody* body1, const _TBBody* body2, float* out, const float* d)
{
    TBVector world;
    bJointToWorld(body1, world, d);
    bJointToBody(body2, out, world);
}

// out = a + s * d, w = 1.
inline void bJointAlong(float* out, const float* a, float s, const float* d)
{
    bmVectorCMulAdd(out, d, s, a);
    out[3] = 1.0f;
}

// The point at body 2's world offset w2 (position added), or at body 1's
// w1 without body 2, or w2 itself without bodies; w 1.
inline void bJointSidePoint(const _TBJoint* joint, const float* w1, const float* w2, float* out)
{
    if (joint->body2)
        bmVectorAdd(out, joint->body2->position, w2);
    else if (joint->body1)
        bmVectorAdd(out, joint->body1->position, w1);
    else
        bmVectorCopy(out, w2);
    out[3] = 1.0f;
}

// v turned about the axis by the angle (through the rotation's matrix).
void bJointTurn(float* out, const float* v, const float* axis, float angle);

// Sets a sub-joint's three axes.
void bJointSetAxes(_TBJoint* joint, const float* a0, const float* a1, const float* a2);

// The world x, y and z axes.
extern const TBVector bJointWorldAxes[3];

// Initialises the later record of a run in place, carrying the run's type.
_TBJoint* bJointInitInRun(_TBJoint* run, int index, const float* offset1, const float* offset2, int flags,
                          void* user);

// Sets the type on every sub-joint of a run of count.
void bJointSetRunType(_TBJoint* run, int count, EBJointType type);

// The middle of a travel from min to max, 0 when max is none (the anchor is
// then not moved).
inline float bJointMiddle(float min, float max) { return max == BJOINT_NOLIMIT ? 0.0f : (min + max) * 0.5f; }
// The half travel about that middle, none when max is none.
inline float bJointHalfTravel(float min, float max)
{
    return max == BJOINT_NOLIMIT ? BJOINT_NOLIMIT : max - bJointMiddle(min, max);
}

// Frees a sub-joint's limit and extra records.
void bJointFreeRecords(_TBJoint* joint);

// The limited ball and socket's cone and twist set-up; twistLimited says
// whether the twist is bounded.
void bJointSetConeAndTwist(_TBJoint* joint, const float* coneAxis1, const float* coneAxis2, float twistMin,
                           float twistMax, bool twistLimited);
