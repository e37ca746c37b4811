// The hero's movement records and his two wall probes: whether the wall
// ahead can be kicked off (airborne, not climbable, not below the jump's
// apex) and whether it can be climbed (four rays all on a climbable
// surface). Both leave the hero's height as they found it when they fail.
#include <cmath>

#include "Characters/CPropGulpo.h"
#include "Characters/GulpoStatesClimb.h"
#include "Characters/PlayerStateHelpers.h"
#include "bCollision/bSimulation/bBody.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFTransform.h"

// clang-format off
SGulpoStateTunables g_GULPOSTATE_[GULPO_TUNABLE_ROWS] = {
    {PLAYERSLOT_JUMP,             "GENERICSTATE_JUMP",             {0x00000000, 7.5f, 0.1f, 0.16f, 1}},
    {PLAYERSLOT_LEDGEGRAB,        "GENERICSTATE_LEDGEGRAB",        {0xC0000000, 6.5f, 0.5f, 0.26f, 5}},
    {PLAYERSLOT_LEDGEGRABDROP,    "GENERICSTATE_LEDGEGRABDROP",    {0x48000000, 0.0f, 0.2f, 0.26f, 5}},
    {PLAYERSLOT_LEDGEGRABSHUFFLE, "GENERICSTATE_LEDGEGRABSHUFFLE", {0x70000000, 1.3f, 0.04f, 0.26f, 5}},
    {PLAYERSLOT_LEDGEGRABJUMP,    "GENERICSTATE_LEDGEGRABJUMP",    {0x00000000, 7.5f, 0.1f, 0.16f, 1}},
    {GULPOSLOT_BUTTBOUNCE,        "GULPOSTATE_BUTTBOUNCE",         {0x00000000, 7.5f, 0.2f, 0.2f, 0}},
    {GULPOSLOT_REVROLL,           "GULPOSTATE_REVROLL",            {0xC8000000, 8.0f, 0.04f, 0.1f, 11}},
    {GULPOSLOT_STATICREVROLL,     "GULPOSTATE_STATICREVROLL",      {0xC0000000, 8.0f, 0.2f, 0.1f, 0}},
    {GULPOSLOT_DIE,               "GULPOSTATE_DIE",                {0xC0000000, 0.0f, 0.2f, 0.2f, 0}},
    {GULPOSLOT_REVKICK,           "GULPOSTATE_REVKICK",            {0xC0000000, 0.0f, 0.2f, 0.2f, 0}},
    {GULPOSLOT_CALLGHOST,         "GULPOSTATE_CALLGHOST",          {0xC0000000, 0.0f, 0.2f, 0.2f, 0}},
    {GULPOSLOT_CELEBRATE,         "GULPOSTATE_CELEBRATE",          {0xC0000000, 0.0f, 0.2f, 0.2f, 0}},
    {GULPOSLOT_WALLKICK,          "GULPOSTATE_WALLKICK",           {0xC0000000, 7.5f, 0.2f, 0.26f, 6}},
    {GULPOSLOT_PUNCH,             "GULPOSTATE_PUNCH",              {0x68000000, 6.5f, 0.2f, 0.26f, 0}},
    {GULPOSLOT_POLESWING,         "GULPOSTATE_POLESWING",          {0xC0000000, 0.0f, 0.2f, 0.26f, 2}},
    {GULPOSLOT_POLESWINGJUMP,     "GULPOSTATE_POLESWINGJUMP",      {0xC0000000, 7.5f, 0.2f, 0.26f, 2}},
    {GULPOSLOT_BDOINGJUMP,        "GULPOSTATE_BDOINGJUMP",         {0x44000000, 10000.0f, 0.2f, 0.0f, 0}},
    {GULPOSLOT_BDOINGJOURNEY,     "GULPOSTATE_BDOINGJOURNEY",      {0x44000000, 10000.0f, 0.2f, 0.0f, 0}},
    {GULPOSLOT_FOLLOWMUNCHAIN,    "GULPOSTATE_FOLLOWMUNCHAIN",     {0xC8000000, 7.8f, 0.5f, 0.16f, 0}},
    {GULPOSLOT_SKIDROLL,          "GULPOSTATE_SKIDROLL",           {0x00000000, 7.5f, 0.2f, 0.04f, 8}},
    {GULPOSLOT_EATGHOST,          "GULPOSTATE_EATGHOST",           {0x88000000, 0.0f, 0.15f, 0.3f, 0}},
    {GULPOSLOT_FIREMANPOLE,       "GULPOSTATE_FIREMANPOLE",        {0xC8000000, 0.0f, 0.2f, 0.26f, 4}},
    {GULPOSLOT_FIREMANPOLEDROP,   "GULPOSTATE_FIREMANPOLEDROP",    {0x58000000, -3.0f, 0.2f, 0.26f, 4}},
    {GULPOSLOT_JUMPFROMSLOPEROLL, "GULPOSTATE_JUMPFROMSLOPEROLL",  {0x00000000, 7.5f, 0.1f, 0.16f, 1}},
};
// clang-format on

float t_climbCheck = 1.3f;

namespace {

// A ray hit from before the check, if less than this far from the hero's height, up or down, rules
// out the kick.
constexpr float kGroundTooClose = 120.00001f;
constexpr float kKickReach = 70.0f;
constexpr float kLowRayHeight = 25.0f;
constexpr float kHighRayHeight = 75.0f;
constexpr float kApexMargin = 10.0f;
constexpr float kWallShortStick = 0.002f;
constexpr float kWallStickThreshold = 0.3f;
constexpr float kClimbGroundProbe = 50.0f;
constexpr float kClimbShuffleDrop = 20.0f;
constexpr float kClimbSide = 50.0f;
constexpr float kClimbIntoWall = 65.0f;
constexpr int kClimbUp = 1;

// The hero's transform moved up (or down) by dy.
void Raise(CPropGulpo* hero, float dy)
{
    // The height is changed in the committed transform itself, so pointers already taken to its
    // position see the new height at once.
    if (hero->fTransform)
        hero->fTransform->fPosition[1] += dy;
}

// The ray from start along the vector; whether it hit.
int Ray(CPropGulpo* hero, const float* start, const float* along)
{
    // A ray runs from start to start plus along, so the length of along is the reach. The fourth
    // component of along is ignored. The hit is left in the hero's m_rayHitPoint, m_rayHitNormal
    // and m_rayHitSurface, so callers must read or copy it before casting again.
    float from[4], to[4];
    bmVectorCopy(from, start);
    from[3] = 1.0f;
    for (int i = 0; i < 3; i++)
        to[i] = from[i] + along[i];
    to[3] = 1.0f;
    return hero->RayCastCheckGeneral(from, to, 1);
}

// Gives the vector the wanted length: (3, 0, 4) scaled to 70 has length 5, so k is 14 and the
// result is (42, 0, 56). A negative length reverses the direction, which the climb test relies on,
// and a zero vector stays zero instead of dividing by zero.
void Scale(float* v, float length)
{
    const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    const float k = l > 0.0f ? length / l : 0.0f;
    for (int i = 0; i < 3; i++)
        v[i] *= k;
    v[3] = 1.0f;
}

}   // namespace

void CPropGulpo::InitPhysicsPropertiesForStates()
{
    CPropPlayableCharacter::InitPhysicsPropertiesForStates();
    if (!m_pStateProperties)
        return;
    // The base has filled the generic slots by now, so rows such as the jump replace its values
    // with the hero's. Whole records are copied, and row.slot must lie within the allocated array.
    for (const SGulpoStateTunables& row : g_GULPOSTATE_)
        m_pStateProperties[row.slot] = row.properties;
}

void CPropGulpo::CheckToSeeIfGulpoCanWallKick()
{
    // Cleared first, so each early return below means that no kick is possible.
    m_canWallKick = 0;
    if (!fTransform)
        return;
    const float* p = fTransform->fPosition;
    if (m_rayHitFound && std::fabs(p[1] - CPropCharacter::m_rayHitPoint[1]) < kGroundTooClose)
        return;
    float d[4];
    Facing(this, d);
    // A stick pushed past 0.3 picks the wall to test, otherwise the hero's facing does. The length
    // test keeps out a direction close to zero, which could not be scaled into a usable ray.
    if (StickMagnitude() > kWallStickThreshold &&
        std::sqrt(m_stickDirection[0] * m_stickDirection[0] + m_stickDirection[1] * m_stickDirection[1] +
                  m_stickDirection[2] * m_stickDirection[2]) >= kWallShortStick)
        bmVectorCopy(d, m_stickDirection);
    Scale(d, kKickReach);

    float start[4];
    Offset(start, p, nullptr, 0.0f, kLowRayHeight);
    // Two rays at heights 25 and 75 must both hit, so a low step does not count as a wall. A
    // climbable surface at the upper ray is turned down here.
    if (!Ray(this, start, d) || (m_rayHitSurface & SURFACE_NO_WALLKICK))
        return;
    Offset(start, p, nullptr, 0.0f, kHighRayHeight);
    if (!Ray(this, start, d) || (m_rayHitSurface & SURFACE_CLIMBABLE))
        return;
    float normal[4], point[4];
    // The wall hit is copied now because the downward ray below may overwrite the members.
    bmVectorCopy(normal, m_rayHitNormal);
    bmVectorCopy(point, m_rayHitPoint);

    const _TBBody* body = GetMainBody();
    const float v = body ? body->velocity[1] : 0.0f;
    if (v > 0.0f) {
        // Time to the apex and the height gained by then, less a margin of 10. With v = 400 and
        // g_GRAVITY_Y = -10, t is 0.4 and h is 80 - 10 = 70. The ray then drops from that height,
        // 70 ahead, to the hero's level; a hit means there is something to land on within the
        // jump, so no kick is offered.
        const float t = -v / (g_GRAVITY_Y * 100.0f);
        const float h = 0.5f * v * t - kApexMargin;
        Offset(start, p, d, 1.0f, h);
        const float down[4] = {0.0f, -h, 0.0f, 1.0f};
        if (Ray(this, start, down))
            return;
    }
    m_canWallKick = 1;
    // The normal is flattened and brought back to length 1, so the stored wall direction has no
    // vertical part even on a leaning wall.
    normal[1] = 0.0f;
    Scale(normal, 1.0f);
    bmVectorCopy(m_wallContactNormal, normal);
    bmVectorCopy(m_wallContactPoint, point);
    m_rayHitPoint[1] = p[1];
}

int CPropGulpo::CheckToSeeIfGulpoCanWallClimb()
{
    // In the units of the positions: 1.3 gives rays 130 long.
    const float length = t_climbCheck * 100.0f;
    float lowered = 0.0f;
    // Captures lowered by reference, so it gives back whatever has been taken off the height by
    // the time it runs: 0 at first, 20 after the drop below. Failing exits must go through it, or
    // the hero stays lowered and the climb flag stays set.
    const auto fail = [&] {
        Raise(this, lowered);
        m_ledgeFlags &= ~LEDGE_CLIMB;
        return 0;
    };
    if (!fTransform)
        return fail();
    const bool climbingUp =
        InState(m_pStateClimbShuffle) && static_cast<CGulpoStateClimbShuffle*>(m_pStateClimbShuffle)->m_direction == kClimbUp;
    // While shuffling upward, ground within 50 below refuses the climb. Otherwise the hero is
    // lowered by 20 for the probes, so the ray heights 25 and 75 become 5 and 55 above his real
    // position.
    if (climbingUp) {
        const float down[4] = {0.0f, -kClimbGroundProbe, 0.0f, 1.0f};
        if (Ray(this, fTransform->fPosition, down))
            return fail();
        Raise(this, -kClimbShuffleDrop);
        lowered = kClimbShuffleDrop;
    }
    const float* p = fTransform->fPosition;
    float f[4], side[4], along[4];
    Facing(this, f);
    // A horizontal vector at right angles to the facing: (0, 0, 1) gives (1, 0, 0), then 50 along
    // that for the side rays.
    bmVectorSet(side, f[2], 0.0f, -f[0], 1.0f);
    Scale(side, kClimbSide);
    bmVectorCopy(along, f);
    Scale(along, length);

    float start[4];
    Offset(start, p, nullptr, 0.0f, kLowRayHeight);
    if (!Ray(this, start, along) || !(m_rayHitSurface & SURFACE_CLIMBABLE))
        return fail();
    // The wall must be climbable at 50 to both sides at the upper height, so the hero cannot hang
    // half off its edge.
    for (float sign : {1.0f, -1.0f}) {
        Offset(start, p, side, sign, kHighRayHeight);
        if (!Ray(this, start, along) || !(m_rayHitSurface & SURFACE_CLIMBABLE))
            return fail();
    }
    float into[4];
    // The last side ray's normal, reversed, sends the final ray straight into the wall from the
    // low centre point. Its hit replaces the slanted ones and supplies the contact point and
    // normal stored below.
    bmVectorCopy(into, m_rayHitNormal);
    Scale(into, -kClimbIntoWall);
    Offset(start, p, nullptr, 0.0f, kLowRayHeight);
    if (!Ray(this, start, into) || !(m_rayHitSurface & SURFACE_CLIMBABLE))
        return fail();

    m_ledgeFlags |= LEDGE_CLIMB;
    if (climbingUp) {
        // The hit was found 20 too low, so the hero and the hit point are raised together and keep
        // their relative height.
        Raise(this, kClimbShuffleDrop);
        m_rayHitPoint[1] += kClimbShuffleDrop;
    }
    bmVectorCopy(m_wallContactPoint, m_rayHitPoint);
    // Runs after the raise, so the contact is stored at the hero's real height.
    m_wallContactPoint[1] = fTransform->fPosition[1];
    bmVectorCopy(m_wallContactNormal, m_rayHitNormal);
    return 1;
}
