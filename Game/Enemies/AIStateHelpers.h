// Small operations the generic AI states share: the random fraction they
// draw, distances and headings on the ground plane, turning an enemy's target
// orientation, and playing a looping animation only when it is not playing.
//
// Headings are angles about the vertical axis of the direction an
// orientation faces (bmQuatToDirection): 0 faces +z, pi/2 faces +x. An
// enemy's own frame has +z along that direction and +x a quarter turn
// clockwise from it seen from above (from facing +z, +x points along +x).
#pragma once
#include <cmath>
#include <cstdint>

#include "Enemies/CAIBase.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFAnimationResource.h"
#include "feCore/CFTransform.h"

class CEffectManager;

// The range of an enemy's positional sounds.
constexpr float AI_SOUND_NEAR = 50.0f, AI_SOUND_FAR = 5000.0f;

// The root game mode's effect manager; null without one.
CEffectManager* AIEffects();
// The enemy goes back to its pool as dead, without a death animation, and leaves its spawner as died.
void AIReleaseAsDead(CAIBase* enemy);
// The enemy's body, when it has one, stops dead.
void AIStopBody(CAIBase* enemy);

// The name CRC of an animation or sound name.
inline unsigned int AICrc(const char* name) { return bkStringCRC(name, 0); }

// A random value in [0, 1] from the shared generator (bmRand / 32767).
inline float AIRandom() { return float(bmRand()) / 32767.0f; }

// Bits of the shared generator's next seed (some draws read the seed itself): (seed >> first) & mask.
inline uint32_t AIRandomBits(int first, uint32_t mask)
{
    bmRand();
    return (bHoldRand >> first) & mask;
}

// The distance between two points on the ground plane.
inline float AIFlatDistance(const float* a, const float* b) { return std::hypot(a[0] - b[0], a[2] - b[2]); }

// The squared distance between two points on the ground plane.
inline float AIFlatDistanceSquared(const float* a, const float* b)
{
    const float x = a[0] - b[0], z = a[2] - b[2];
    return x * x + z * z;
}

// The squared ground-plane distance from the enemy to the player; false (d2 untouched) without either's place.
bool AIPlayerFlatDistanceSquared(const CAIBase* enemy, float* d2);
// The player in sight (in the cone when behaviour bit 29 asks) and, when the enemy has an avoidance outline,
// inside it; 0 without a player.
int AIPlayerSeenInBounds(CAIBase* enemy);
// With an avoidance outline the player outside it, without one the player out of sight; 0 without a player.
int AIPlayerLost(CAIBase* enemy);
// Whether the enemy's obstacle avoider keeps to an outline.
bool AIHasOutline(const CAIBase* enemy);

// The heading of the ground-plane direction from one point to another (0 when they meet).
inline float AIHeadingTo(const float* from, const float* to)
{
    const float x = to[0] - from[0], z = to[2] - from[2];
    return x == 0.0f && z == 0.0f ? 0.0f : std::atan2(x, z);
}

// The heading an orientation faces.
inline float AIFacingHeading(const float* orientation)
{
    float forward[4];
    bmQuatToDirection(forward, orientation, nullptr);
    return std::atan2(forward[0], forward[2]);
}

// A velocity in the frame of an orientation turned into the world (y kept).
inline void AIFrameToWorld(const float* orientation, const float* local, float* world)
{
    float forward[4];
    bmQuatToDirection(forward, orientation, nullptr);
    const float f = std::hypot(forward[0], forward[2]);
    const float fx = f > 0.0f ? forward[0] / f : 0.0f, fz = f > 0.0f ? forward[2] / f : 1.0f;
    world[0] = local[2] * fx + local[0] * fz;
    world[1] = local[1];
    world[2] = local[2] * fz - local[0] * fx;
    world[3] = 1.0f;
}

// The unit 3D direction from one point to another (zero when they meet).
inline void AIDirectionTo(const float* from, const float* to, float* d)
{
    d[0] = to[0] - from[0], d[1] = to[1] - from[1], d[2] = to[2] - from[2], d[3] = 1.0f;
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (length > 0.0f)
        for (int i = 0; i < 3; i++)
            d[i] /= length;
}

// The signed angle about y from the enemy's facing to the point on the ground plane, in -pi to pi.
inline float AIAngleToPoint(const CAIBase* enemy, const float* point)
{
    const float* at = enemy->fTransform->fPosition;
    return std::remainder(AIHeadingTo(at, point) - AIFacingHeading(enemy->fTransform->fOrientation), 6.2831853f);
}

// Sets the enemy's target orientation to the heading.
inline void AIFaceHeading(CAIBase* enemy, float heading)
{
    const float direction[4] = {std::sin(heading), 0.0f, std::cos(heading), 1.0f};
    bmDirectionToQuat(enemy->m_targetOrientation, direction, 0.0f);
}

// Turns the enemy's target orientation towards the point on the ground plane; nothing at the point itself.
inline void AIFacePoint(CAIBase* enemy, const float* point)
{
    const float* at = enemy->fTransform->fPosition;
    if (point[0] != at[0] || point[2] != at[2])
        AIFaceHeading(enemy, AIHeadingTo(at, point));
}

// Plays the animation, unless it (or an animation of its type) is playing already.
inline void AIPlayIfNotPlaying(CAIBase* enemy, unsigned int anim, EFAnimLoopStyle loop, float blend, float rate)
{
    if (!enemy->IsAnimSegOrTypePlaying(anim))
        enemy->PlayAnim(anim, loop, 0, blend, rate);
}
