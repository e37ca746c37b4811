// What a game camera looks at: a moving transform followed, with the
// offsets, homers and look-ahead settings the gameplay hint camera reads.
// The camera manager owns one on its own look-at transform; every playable
// character makes its own.
#pragma once
#include <cstdint>

#include "Framework/Util/Homers.h"

class CFMovingTransform;
class CFTransform;
class CFWorldNode;

enum : uint32_t {
    LOOKAT_NOAUTORESET = 0x00800000,         // no automatic resets
    LOOKAT_HEADINGFROMDIRECTION = 0x01000000,
    LOOKAT_HEADINGFROMVELOCITY = 0x02000000,
    LOOKAT_ALTITUDELOWERING = 0x10000000,
    LOOKAT_LOOKAHEAD = 0x20000000,           // look-ahead allowed
    LOOKAT_LOCALREFERENCE = 0x40000000,
    LOOKAT_ADDOFFSET = 0x80000000,           // add the offset and the look-at height
};

// The squared speed above which the velocity gives the heading behind.
constexpr float LOOKAT_MINVELLEN = 5.0f;

class FP_CCameraLookAtInfo {
public:
    // Follows the transform, with homers at rest and look-ahead settings at their defaults.
    explicit FP_CCameraLookAtInfo(CFMovingTransform* transform);
    // Advances the altitude, offset and local-point homers by the step.
    void Update(float step);
    // The heading behind the target: from its direction, its velocity or its orientation.
    float GetYAngleBehind();

    CFMovingTransform* m_pTransform;
    CFTransform* m_pPositionTransform;   // the same transform unless a character points it elsewhere
    CFTransform* m_pVelocityTransform;
    float* m_pOrientation;
    float* m_pCarry;     // how far the target's surroundings moved this frame, or null
    float* m_pOffsetA;   // read as the turn of the target's support
    float* m_pOffsetB;   // read as the ground normal under the target
    float* m_pDirection;
    CHomerVectorInertia m_localPoint;
    CHomerVectorInertia m_offset;
    float m_lookAheadFactors[4];
    float m_minimum[4];
    float m_maximum[4];
    float m_movementRadius;
    CHomerInertia m_altitude;
    float m_spare;
    CFWorldNode* m_pNode;   // the node followed, when a character sets it
    uint32_t m_flags;
    // Set when the target is placed (teleported): the hint camera takes that
    // jump for no movement at its next update and clears it.
    int32_t m_placed;

    // The last heading behind a moving target, shared by every look-at target.
    static float s_lastVelocityHeading;
};
