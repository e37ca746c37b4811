/*
 * Gives the race's characters their shared movement steps: finding their place on a spline, easing
 * speeds, and writing heading and velocity. Where a node has a physics body, the body is read in
 * preference to the transform, and heading changes are written to both so that they agree. The
 * spline helpers accept a null spline and then give neutral results, so callers can run without a
 * track.
 */
#include "MiniGames/RaceActors.h"

#include <cmath>

#include "Framework/Props/CAnimTreeActorResource.h"
#include "Framework/Props/CPropObjectBase.h"
#include "MiniGames/MazeActors.h"
#include "Props/CWorldNodeSpline.h"
#include "bCollision/bSimulation/bBody.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFTransform.h"

float RaceClosestPoint(CWorldNodeSpline* spline, const float* position, float* out)
{
    float at[4] = {position[0], position[1], position[2], 1.0f};
    // The output starts as the position itself, so without a spline the distance to the closest
    // point comes out as 0.
    out[0] = position[0], out[1] = position[1], out[2] = position[2], out[3] = 1.0f;
    if (!spline)
        return 0.0f;
    const float t = spline->GetClosestPoint(out, at, -1.0f, GETPOINT_RESOLUTION_MEDIUM);
    out[3] = 1.0f;
    return t < 0.0f ? 0.0f : t;
}

void RaceFlatTangent(CWorldNodeSpline* spline, float t, float length, float* out)
{
    float tangent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (spline)
        spline->GetTangentToPoint(t, tangent);
    const float size = std::sqrt(tangent[0] * tangent[0] + tangent[2] * tangent[2]);
    // The height is dropped before measuring: tangent (3, 7, 4) with length 10 has size 5 and
    // gives (6, 0, 8).
    const float k = size > 0.0f ? length / size : 0.0f;
    out[0] = tangent[0] * k;
    out[1] = 0.0f;
    out[2] = tangent[2] * k;
    out[3] = 1.0f;
}

// The clamp to the goal stops the speed swinging about it: 9 rising by 20 for 0.1 s would reach
// 11, but stops at a goal of 10.
float RaceSettle(float speed, float goal, float rise, float fall, float dt)
{
    if (speed > goal)
        return std::fmax(goal, speed - fall * dt);
    if (speed < goal)
        return std::fmin(goal, speed + rise * dt);
    return speed;
}

void RaceTurnToward(CPropObjectBase* node, const float* direction, float maxAngle)
{
    CFTransform* transform = node ? node->fTransform : nullptr;
    float wanted[4], turned[4];
    if (!transform || !MazeFlatHeading(direction, wanted))
        return;
    _TBBody* body = node->GetMainBody();
    // The slerp starts from the body's orientation when there is one, as the transform may differ
    // from it.
    bmQuatSlerpAtFixedSpeed(turned, body ? body->orientation : transform->fOrientation, wanted, maxAngle);
    bmQuatNorm(turned, turned);
    if (body)
        bcBodySetOrientation(body, turned, BBODYPOSREF_ROTATION);
    bmQuatCopy(transform->fOrientation, turned);
    // The next transform takes the heading too, otherwise it would still hold the old one.
    if (node->fNextTransform && node->fNextTransform != transform)
        bmQuatCopy(node->fNextTransform->fOrientation, turned);
}

void RaceSetFlatVelocity(CPropObjectBase* node, float x, float z)
{
    _TBBody* body = node ? node->GetMainBody() : nullptr;
    if (!body)
        return;
    // Keeping y leaves falling and bouncing to the simulation.
    const float v[4] = {x, body->velocity[1], z, 1.0f};
    bcBodySetVelocity(body, v, BBODYSPACE_WORLD);
}

float RaceDistanceFrom(const float* point, const float* position)
{
    const float dx = point[0] - position[0], dz = point[2] - position[2];
    // For the point (3, 5, 4) a node at the origin is about 7.07 away, while a node at (0, 9, 0)
    // is 5 away because its extra height is ignored.
    const float dy = std::fmax(0.0f, point[1] - position[1]);
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

CAnimTreeActorResource* RaceActor(CPropObjectBase* node)
{
    return node ? dynamic_cast<CAnimTreeActorResource*>(node->fActorResource) : nullptr;
}

void RaceRollAnim(CPropObjectBase* node, unsigned int crc, float speed, float top)
{
    CAnimTreeActorResource* actor = RaceActor(node);
    if (!actor)
        return;
    // Playing it again on each update would keep restarting the loop.
    if (!actor->IsAnimPlaying(crc))
        actor->PlayAnim(crc, 1, 0, 0.05f, 2.0f, 0.3f);
    // With a top of 20, speed 10 plays at 1.0, and 20 or more at 2.0; the top must not be 0.
    actor->SetAnimSpeed(crc, std::fmin(speed, top) / (top * 0.5f));
}

// The pointer leads into the live body or transform, so copy the values if they must outlast a
// move. The node must not be null.
const float* RaceBodyPosition(CPropObjectBase* node)
{
    static const float origin[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (_TBBody* body = node->GetMainBody())
        return body->position;
    return node->fTransform ? node->fTransform->fPosition : origin;
}

void RacePlaceStill(CPropObjectBase* node, const float* point)
{
    // The body is stopped before the move, so it does not carry its old speed away from the new
    // place.
    if (_TBBody* body = node->GetMainBody()) {
        const float still[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        bcBodySetVelocity(body, still, BBODYSPACE_WORLD);
    }
    MazePlace(node, point);
}
