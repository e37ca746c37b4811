// Ledges, edges and walls found with short rays through the sector's
// simulation (and the far sector of a portal on the way), the velocity's
// sideways part along a wall, and the heading's orientation.
#include <algorithm>
#include <cmath>

#include "Characters/CPropGulpo.h"
#include "Characters/CPropPlayableCharacter.h"
#include "Characters/PlayerStateHelpers.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Util/UtilQueries.h"
#include "Framework/Nodes/SBodyOwner.h"
#include "Framework/Player/CControllers.h"
#include "Framework/Util/UtilMaths.h"
#include "bCollision/bCollisionTypes.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bInput/bInput.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "frRuntime/CFWorldSector.h"

// Finds walls, grabbable ledges and drops around the playable character by casting short rays and
// reading the answer from shared m_rayHit fields. The grab test first decides which height to
// search from, then runs a chain of probes that must all succeed before the ledge and surface
// members are written. Because the next ray that hits overwrites those fields, callers copy a
// point or normal before casting again. A miss clears m_rayHit but leaves the old point and normal
// in place, and one step of the search relies on that. The remaining routines split a velocity
// against a wall's normal and turn the heading into an orientation.
float MAX_DIST_TO_WALL = 80.0f;
float MAX_LEDGE_DEPTH_XZ = 20.0f;
float MAX_LEDGE_HEIGHT = 30.0f;
float g_LEDGE_GRAB_SPEED_THRESHOLD = 40.0f;

namespace {

// The callback reads time, point, normal and userWord from its hits, so dropping one of these
// request bits would leave it reading a field that was not asked for.
constexpr int kLedgeRayRequest = BCOLLREQ_TIME | BCOLLREQ_POINT | BCOLLREQ_NORMAL | BCOLLREQ_USERWORD;   // 0x47
constexpr int kLedgeRayHits = 8;
// Passed as the rays' exclusion word, not their group word: the rays then pass through pick-ups
// (group 0x100000) and the camera-only collision boxes (group 0x4010000), on which no ledge or wall
// may be found, and still meet the props, which exclude 0x4000000 themselves; as a group word the
// rays would see the camera's boxes and be refused by every such prop.
constexpr int kLedgeRayExclusion = 0x04100000;
constexpr float kNeverNearer = 100000.0f;
constexpr float kGroundClearance = 150.0f;
constexpr float kWallLowHeight = 25.0f;
constexpr float kWallHighHeight = 50.0f;
constexpr float kWallDepthTolerance = 20.0f;
constexpr float kWallSteepness = 0.5f;
constexpr float kTopRayLength = 80.0f;
constexpr float kSideProbe = 30.000002f;
constexpr float kFloorSteepness = 0.7f;
constexpr float kUnevenHeight = 5.0f;
constexpr float kClosestLedgeRay = 200.0f;
constexpr float kEdgeRayHeight = 30.0f;
constexpr float kBigWallHeight = 300.0f;
constexpr float kBigWallReach = 200.0f;
constexpr float kExceptionHeight = 100.0f;
constexpr float kExceptionSide = -60.0f;
constexpr float kShortStick = 0.002f;

// Levels whose sector has a ledge that only looks grabbable: a wall beside it blocks the grab.
struct SLedgeException {
    int level;
    uint32_t sectorCrc;
};
constexpr SLedgeException kLedgeExceptions[] = {{15, 0x2663FE9A}};

float HorizontalDistanceSquared(const float* a, const float* b)
{
    const float x = a[0] - b[0], z = a[2] - b[2];
    return x * x + z * z;
}

// The level-exception test: a ray sideways 100 up hits.
bool InLedgeException(CPropPlayableCharacter* c, const float* direction)
{
    CMode_Game* game = CMode_Game::Get();
    if (!game || !c->fSector)
        return false;
    // Both the level id and the CRC of the sector's name must match before a ray is spent, so in
    // other sectors the test costs a few comparisons and never blocks a grab.
    for (const SLedgeException& e : kLedgeExceptions) {
        if (int(game->m_currentLevelInfo.m_levelId) != e.level || bkStringCRC(c->fSector->fName, 0) != e.sectorCrc)
            continue;
        float start[4], side[4], end[4];
        Offset(start, Position(c), nullptr, 0.0f, kExceptionHeight);
        const float up[4] = {0.0f, 1.0f, 0.0f, 1.0f};
        bmVectorCross(side, direction, up);
        bmVectorScaleToLength(side, side, kExceptionSide);
        Offset(end, start, side, 1.0f, 0.0f);
        if (c->RayCastCheckGeneral(start, end, 1))
            return true;
    }
    return false;
}

}   // namespace

// Casts one ray in one simulation. The callback fills the m_rayHit fields on this object during
// the call, so the result can be read as soon as the call returns. A ray of no length, or a node
// without a simulation, counts as a miss.
int CPropPlayableCharacter::RayCastCheckGeneral(float* start, float* end, int want, CFWorldNodeSimulation* simulation)
{
    m_rayHit = 0;
    float direction[4];
    bmVectorSub(direction, end, start);
    direction[3] = 0.0f;
    if (direction[0] == 0.0f && direction[1] == 0.0f && direction[2] == 0.0f)
        return 0;
    if (!simulation || !simulation->fHasSimulation())
        return 0;
    // The flag tells the callback whether to work out the hit body's velocity as well. It is
    // lowered straight after the cast, so it describes this ray alone.
    m_rayWantsBodyVelocity = want;
    bcSimulationCheckRayCollisions(&simulation->fSimulation, start, direction, kLedgeRayRequest,
                                   RayCollisionCallbackGeneral, this, kLedgeRayHits, 0, kLedgeRayExclusion, nullptr,
                                   nullptr);
    m_rayWantsBodyVelocity = 0;
    return m_rayHit;
}

// Turns a body's hits into the character's m_rayHit fields. The character's own main body is
// skipped, since rays start at or near it, and shapes other than meshes and boxes are ignored, so
// they can hold no ledge or wall. An ignored body leaves the fields as they were.
int RayCollisionCallbackGeneral(_TBSimulation*, _TBBody* body, const float*, const float*, _TBCollision* hits,
                                int count, void* user)
{
    auto* c = static_cast<CPropPlayableCharacter*>(user);
    if (!c || !body || body == c->GetMainBody() || !body->geometry || count <= 0)
        return 0;
    const int kind = body->geometry->type;
    if (kind != BBODYTYPE_MESH && kind != BBODYTYPE_BOX && kind != BBODYTYPE_AABOX)
        return 0;
    c->m_rayHit = 1;
    // The smallest time wins among the hits handed over in this call. With times 0.6, 0.2 and 0.9,
    // nearest goes from 0 to 1 and stays there.
    int nearest = 0;
    for (int i = 1; i < count; i++)
        if (hits[i].time < hits[nearest].time && hits[i].time < kNeverNearer)
            nearest = i;
    const _TBCollision& hit = hits[nearest];
    bmVectorCopy(c->m_rayHitNormal, hit.normal);
    c->m_rayHitNormal[3] = 1.0f;
    bmVectorCopy(c->m_rayHitPoint, hit.point);
    c->m_rayHitPoint[3] = 1.0f;
    // The surface word is read from mesh hits alone; for a box it becomes 0, so a value from an
    // earlier mesh hit cannot linger.
    c->m_rayHitSurface = kind == BBODYTYPE_MESH ? hit.side[1].userWord : 0;
    if (c->m_rayWantsBodyVelocity) {
        _TBBody* own = c->GetMainBody();
        // Without a main body r stays zero, the spin term vanishes and the body's linear velocity
        // alone is used.
        float r[4] = {0.0f, 0.0f, 0.0f, 1.0f}, spin[4];
        if (own)
            bmVectorSub(r, own->position, body->position);
        bmVectorCopy(c->m_rayHitBodyAngularVelocity, body->angularVelocity);
        c->m_rayHitBodyAngularVelocity[3] = 1.0f;
        bmVectorCross(spin, r, c->m_rayHitBodyAngularVelocity);
        bmVectorAdd(c->m_rayHitBodyVelocity, body->velocity, spin);
        c->m_rayHitBodyVelocity[3] = 1.0f;
        c->m_rayHitBodySpeed = bmVectorNorm(c->m_rayHitBodyDirection, c->m_rayHitBodyVelocity);
        c->m_rayHitBodyDirection[3] = 1.0f;
    }
    return 0;
}

// Casts the ray in the character's own sector and, if a portal lies on the way, in the sector
// beyond it too. The second cast runs later, so when both hit, the point and normal kept are those
// from the far sector.
int CPropPlayableCharacter::RayCastCheckGeneral(float* start, float* end, int want)
{
    m_rayHit = 0;
    if (!fSector)
        return 0;
    CFWorldNodeSimulation* own = UtilSectorSimulation(fSector);
    // Without a simulation of its own the answer is the down ray's.
    if (!own)
        return m_rayHitFound;
    int hit = RayCastCheckGeneral(start, end, want, own);
    auto* room = dynamic_cast<CFWorldNodeRoom*>(fRoom);
    if (room && fTransform) {
        // This writes the fourth component of the caller's own arrays, so both must be writable
        // four-float vectors.
        start[3] = end[3] = 1.0f;
        CFWorldNodePortal* portal = nullptr;
        // The stretch from the character to the ray's start is tried first, because a start raised
        // or moved ahead of the character may already be past the portal. The ray itself is tried
        // only if that finds none.
        if (!room->TestPortals(fTransform->fPosition, start, &portal))
            room->TestPortals(start, end, &portal);
        if (portal) {
            CFWorldNodeRoom* first = portal->fFrontRoom;
            CFWorldNodeRoom* second = portal->fBackRoom;
            // The back room is taken as the far side unless it belongs to this sector and the
            // front room does not. That makes the choice independent of which side of the portal
            // the character stands on.
            CFWorldNodeRoom* far = second;
            if (second && second->fSector == fSector && first && first->fSector != fSector)
                far = first;
            CFWorldNodeSimulation* other = far ? UtilSectorSimulation(far->fSector) : nullptr;
            if (other && other != own && RayCastCheckGeneral(start, end, want, other))
                hit = 1;
        }
    }
    // The second cast resets m_rayHit on entry. If the own sector hit and the far one missed, the
    // member would be 0 here while hit is 1, so the combined answer is stored again.
    m_rayHit = hit;
    return hit;
}

// Wraps the real search so that a fast vertical move does not skip a ledge between two checks.
// While the no-grab control is held it returns before m_lastLedgeCheckPosition is updated, so the
// first check after release measures from the older position.
int CPropPlayableCharacter::CheckToSeeIfPlayerCanLedgeGrab(int faceForward, float (*direction)[4], int allowOneSided,
                                                           int ignoreGround)
{
    if (!fTransform)
        return 0;
    const CFController* pad = m_pController ? &m_pController->m_controller : nullptr;
    const int channel = g_playerControls[PLAYERCONTROL_NOLEDGEGRAB];
    if (pad && pad->fChannels && channel < pad->fChannelCount && pad->fChannels[channel] &&
        pad->fChannels[channel]->value != 0)
        return 0;
    float* position = fTransform->fPosition;
    // If the height changed by more than 40 since the last check, the halfway point is searched
    // first. From y 500 to y 440 the change is 60, so the search runs at 470 and, if that fails,
    // at 440.
    if (std::fabs(position[1] - m_lastLedgeCheckPosition[1]) > g_LEDGE_GRAB_SPEED_THRESHOLD) {
        float saved[4];
        bmVectorCopy(saved, position);
        // This moves the live transform, because the search reads its position from there. It must
        // be put back before anything else uses it, whether or not a ledge was found.
        for (int i = 0; i < 4; i++)
            position[i] = (saved[i] + m_lastLedgeCheckPosition[i]) * 0.5f;
        const int found = CheckToSeeIfPlayerCanLedgeGrab2(faceForward, direction, allowOneSided, ignoreGround);
        bmVectorCopy(position, saved);
        if (found) {
            bmVectorCopy(m_lastLedgeCheckPosition, position);
            return 1;
        }
    }
    bmVectorCopy(m_lastLedgeCheckPosition, position);
    return CheckToSeeIfPlayerCanLedgeGrab2(faceForward, direction, allowOneSided, ignoreGround);
}

// Runs the numbered tests from cheap to costly and gives up at the first failure. Both result
// flags are cleared on entry, so after a failure neither is set, while m_ledgePoint and the other
// ledge members still hold the last success.
int CPropPlayableCharacter::CheckToSeeIfPlayerCanLedgeGrab2(int faceForward, float (*direction)[4], int allowOneSided,
                                                            int ignoreGround)
{
    m_ledgeFlags &= ~(LEDGE_LEVEL | LEDGE_UNEVEN);
    if (!fTransform)
        return 0;
    const float* p = fTransform->fPosition;
    // 2. Ground close below: no ledge to hang from.
    if (!ignoreGround && m_rayHitFound && p[1] - CPropCharacter::m_rayHitPoint[1] <= kGroundClearance)
        return 0;
    // 3. The hero's wall kick says when.
    if (CPropGulpo* hero = Hero(this); hero && !hero->CanLedgeGrabInWallKickStateYet())
        return 0;
    // 4. The direction of the search.
    float d[4];
    // A direction from the caller wins. Otherwise a weak stick or faceForward means the facing; a
    // stronger stick means straight into the wall last touched, if its normal is still valid, and
    // else the stick's own direction.
    if (direction) {
        bmVectorCopy(d, *direction);
    } else if (faceForward || StickMagnitude() <= PLAYER_WALK_THRESHOLD) {
        Facing(this, d);
    } else if (m_wallNormalValid) {
        bmVectorSet(d, -m_wallNormal[0], -m_wallNormal[1], -m_wallNormal[2], 1.0f);
    } else {
        bmVectorCopy(d, m_stickDirection);
        // A stick vector this short gives no usable direction to scale to the probe's length, so
        // the facing stands in for it.
        if (std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) < kShortStick)
            Facing(this, d);
    }
    d[3] = 1.0f;
    // 5.
    if (InLedgeException(this, d))
        return 0;
    // 6. A wall low ahead.
    float start[4], end[4];
    Offset(start, p, nullptr, 0.0f, kWallLowHeight);
    bmVectorScaleToLength(end, d, MAX_DIST_TO_WALL);
    Offset(end, start, end, 1.0f, 0.0f);
    if (!RayCastCheckGeneral(start, end, 1))
        return 0;
    float a[4];
    bmVectorCopy(a, m_rayHitPoint);
    // 7. The same wall higher up, as far away.
    float s[4], reach[4];
    Offset(s, p, nullptr, 0.0f, kWallHighHeight);
    // Distances are taken on x and z, so the differing heights of the ray and the point do not
    // count. The value is compared below with the upper ray's.
    const float a2 = HorizontalDistanceSquared(s, a);
    bmVectorScaleToLength(reach, d, MAX_DIST_TO_WALL);
    Offset(end, s, reach, 1.0f, 0.0f);
    if (!RayCastCheckGeneral(s, end, 1))
        return 0;
    float b[4], n[4];
    bmVectorCopy(b, m_rayHitPoint);
    bmVectorCopy(n, m_rayHitNormal);
    const float b2 = HorizontalDistanceSquared(s, b);
    // The difference is between squared distances, so the allowed gap narrows as the wall gets
    // further away. Hits at 40 and 40.2 give 1600 and 1616.04 and pass; 40 and 40.5 give 1600 and
    // 1640.25 and fail.
    if (std::fabs(a2 - b2) > kWallDepthTolerance)
        return 0;
    // 8. Nothing over the ledge's top.
    const float h = m_ledgeHangDrop + MAX_LEDGE_HEIGHT;
    const float l = std::sqrt(b2) + MAX_LEDGE_DEPTH_XZ;
    float top[4], e[4];
    Offset(top, p, nullptr, 0.0f, h);
    bmVectorScaleToLength(reach, d, l);
    Offset(e, top, reach, 1.0f, 0.0f);
    if (RayCastCheckGeneral(top, e, 1))
        return 0;
    // 9. A wall, not a slope.
    if (std::fabs(n[1]) >= kWallSteepness)
        return 0;
    float ledge[4] = {b[0], b[1], b[2], 1.0f};
    // 10. The top's height: this ray's hit, else the wall's.
    float below[4];
    Offset(below, e, nullptr, 0.0f, -kTopRayLength);
    // The return value is ignored on purpose: a miss writes no point, so m_rayHitPoint still holds
    // the upper wall hit from step 7 and its height is used. Another successful ray cast in
    // between would break this.
    RayCastCheckGeneral(e, below, 1);
    ledge[1] = m_rayHitPoint[1];
    // 11. Both sides of the top must be floor.
    float side[4] = {-n[2], 0.0f, n[0], 1.0f};
    bmVectorScaleToLength(side, side, kSideProbe);
    float heights[2];
    bool both = true;
    for (int k = 0; k < 2; k++) {
        float from[4], to[4];
        Offset(from, e, side, k == 0 ? 1.0f : -1.0f, 0.0f);
        Offset(to, from, nullptr, 0.0f, -kTopRayLength);
        // A missing side only marks the ledge as one-sided, and heights[k] stays unset, so it may
        // be read only while both is true. A side that is found but too steep refuses the grab
        // outright, even when allowOneSided is set.
        if (!RayCastCheckGeneral(from, to, 1)) {
            both = false;
            continue;
        }
        if (m_rayHitNormal[1] < kFloorSteepness)
            return 0;
        heights[k] = m_rayHitPoint[1];
    }
    // 12. A narrow ledge only where one side will do.
    if (!both && !allowOneSided)
        return 0;
    bmVectorCopy(m_ledgeNormal, n);
    m_ledgeNormal[3] = 1.0f;
    bmVectorCopy(m_ledgePoint, ledge);
    // These come from whichever ray hit last, usually a side probe. That is why the rays of this
    // search all ask for the body's velocity.
    bmVectorCopy(m_surfaceVelocity, m_rayHitBodyVelocity);
    bmVectorCopy(m_surfaceAngularVelocity, m_rayHitBodyAngularVelocity);
    bmVectorCopy(m_surfaceDirection, m_rayHitBodyDirection);
    m_surfaceSpeed = m_rayHitBodySpeed;
    if (!both) {
        m_ledgeFlags |= LEDGE_UNEVEN;
    } else if (std::fabs(heights[1] - heights[0]) >= kUnevenHeight) {
        m_ledgeFlags |= LEDGE_UNEVEN;
        m_ledgePoint[1] += heights[0] - heights[1];
    } else {
        m_ledgeFlags |= LEDGE_LEVEL;
    }
    return 1;
}

// Looks behind and to both sides, not ahead, and gives the direction into the nearest wall, which
// is the reverse of its normal. Facing (0, 0, 1), the rays go along -z, +x and -x. When nothing is
// hit, out is left untouched.
int CPropPlayableCharacter::FindClosestLedge(float* out)
{
    if (!fTransform)
        return 0;
    float f[4];
    Facing(this, f);
    const float directions[3][4] = {{-f[0], 0.0f, -f[2], 1.0f}, {f[2], 0.0f, -f[0], 1.0f}, {-f[2], 0.0f, f[0], 1.0f}};
    const float* p = fTransform->fPosition;
    bool found = false;
    float best = 0.0f;
    for (const auto& direction : directions) {
        float start[4], end[4];
        bmVectorCopy(start, p);
        start[3] = 1.0f;
        Offset(end, start, direction, kClosestLedgeRay, 0.0f);
        if (!RayCastCheckGeneral(start, end, 0))
            continue;
        const float distance = HorizontalDistanceSquared(p, m_rayHitPoint);
        if (!found || distance < best) {
            found = true;
            best = distance;
            bmVectorSet(out, -m_rayHitNormal[0], -m_rayHitNormal[1], -m_rayHitNormal[2], m_rayHitNormal[3]);
        }
    }
    return found ? 1 : 0;
}

// Answers 1 when there is ground under the character but none a step ahead. With no ground, or
// ground further down than height, the caller's resultWhenHigh is returned instead; something
// blocking the way ahead gives 0.
int CPropPlayableCharacter::IsCharacterStandingOnLedge(float distance, float height, int resultWhenHigh)
{
    if (!fTransform)
        return resultWhenHigh;
    const float* p = fTransform->fPosition;
    if (!m_rayHitFound || p[1] - CPropCharacter::m_rayHitPoint[1] > height)
        return resultWhenHigh;
    float f[4], s[4], e[4], below[4];
    Facing(this, f);
    Offset(s, p, nullptr, 0.0f, kEdgeRayHeight);
    Offset(e, s, f, distance, 0.0f);
    if (RayCastCheckGeneral(s, e, 0))
        return 0;
    // The ray starts 30 above the character, so it ends height minus 30 below it. With a height of
    // 100, floor ahead that is up to 70 lower still counts as floor.
    Offset(below, e, nullptr, 0.0f, -height);
    return RayCastCheckGeneral(e, below, 0) ? 0 : 1;
}

// One ray 300 above the character and 200 long, so a lower wall passes beneath it and is not
// reported.
int CPropPlayableCharacter::IsCharacterStandingInFrontOfBigWall()
{
    float f[4], s[4], e[4];
    Facing(this, f);
    Offset(s, Position(this), nullptr, 0.0f, kBigWallHeight);
    Offset(e, s, f, kBigWallReach, 0.0f);
    return RayCastCheckGeneral(s, e, 0);
}

// Takes out the part of v that runs along the wall and keeps the part along its normal n, which
// should have unit length. For n (0, 0, 1) and v (30, 0, -40), the speed is 50, k is 0.8 and t is
// 0.6, so p is 30 long and out becomes (0, 0, -40). The caller's n loses its vertical part.
void CPropPlayableCharacter::RemoveSidewaysComponent(float* out, float* v, float* n)
{
    n[1] = 0.0f;
    float a[4] = {-v[0], 0.0f, -v[2], 1.0f};
    const float l = bmVectorNorm(a, a);
    // The clamp keeps acos inside its domain when rounding pushes the dot product past 1.
    const float k = std::clamp(n[0] * a[0] + n[1] * a[1] + n[2] * a[2], -0.99f, 0.99f);
    const float t = std::sin(std::acos(k));
    float p[4] = {n[2], 0.0f, -n[0], 1.0f};
    // a points against the velocity, so a negative dot product means p runs with the velocity and
    // has to be subtracted instead of added.
    const bool flip = p[0] * a[0] + p[2] * a[2] < 0.0f;
    bmVectorScaleToLength(p, p, l * t);
    const float sign = flip ? -1.0f : 1.0f;
    out[0] = v[0] + sign * p[0];
    out[1] = 0.0f;
    out[2] = v[2] + sign * p[2];
}

// Builds the orientation for m_heading, either as a plain turn about the vertical or standing on
// m_upVector. In the second case a right vector is made from the up vector, turned about it by the
// heading, and crossed with it to give the forward.
void CPropPlayableCharacter::RotatePlayerOrientedToFloor(float* q, int useUp)
{
    if (!useUp) {
        bmQuatYRotation(q, m_heading);
        bmQuatNorm(q, q);
        return;
    }
    float up[4] = {m_upVector[0], m_upVector[1], m_upVector[2], 1.0f};
    const float z[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    float m[4][4] = {};
    float right[4];
    bmVectorCross(right, up, z);
    bmVectorNorm(right, right);
    right[3] = 1.0f;
    utilRotateVectorAroundVector(right, up, m_heading);
    float forward[4];
    bmVectorCross(forward, right, up);
    bmVectorNorm(forward, forward);
    // The axes go in as rows: right, up, forward. With a vertical up vector and heading 0 this is
    // the identity matrix.
    for (int i = 0; i < 3; i++) {
        m[0][i] = right[i];
        m[1][i] = m_upVector[i];
        m[2][i] = forward[i];
    }
    m[3][3] = 1.0f;
    float t[4], scale[4];
    bmMatDecompose(m, t, scale, q);
    bmQuatNorm(q, q);
}
