// What the race's characters share: the closest point of a spline (the race
// always asks with no hint at medium resolution), the flat tangent there,
// speeds that settle toward a goal at separate rise and fall rates, turning
// a body toward a flat direction, and the snap back onto a path.
#pragma once

class CFWorldNode;
class CPropObjectBase;
class CWorldNodeSpline;

// The race's slerp toward a heading: a fixed speed of 1.0 per update.
constexpr float RACE_TURN_SPEED = 1.0f;

// The parameter of the spline's closest point to the position (ground plane), the point into out.
float RaceClosestPoint(CWorldNodeSpline* spline, const float* position, float* out);
// The spline's tangent at t with y 0, scaled to the length (zero for a tangent without length).
void RaceFlatTangent(CWorldNodeSpline* spline, float t, float length, float* out);
// The speed moved toward the goal: rising by rise x dt (not above it), falling by fall x dt (not below it).
float RaceSettle(float speed, float goal, float rise, float fall, float dt);
// The body (and transform) turned from the body's orientation toward the flat direction by at most the angle;
// nothing for a direction without length.
void RaceTurnToward(CPropObjectBase* node, const float* direction, float maxAngle);
// The body's velocity with x and z replaced; y kept.
void RaceSetFlatVelocity(CPropObjectBase* node, float x, float z);
// The body's position (the transform's without a body).
const float* RaceBodyPosition(CPropObjectBase* node);
// The node put at the point with its body at rest.
void RacePlaceStill(CPropObjectBase* node, const float* point);
// The horizontal distance (height counted only below the point) from the node to the point.
float RaceDistanceFrom(const float* point, const float* position);

class CAnimTreeActorResource;
// The node's tree actor, or null.
CAnimTreeActorResource* RaceActor(CPropObjectBase* node);
// The roll animation: played (loop, blend 0.05, speed 2.0) unless it plays, then re-timed to the speed:
// min(speed, top) / (top / 2).
void RaceRollAnim(CPropObjectBase* node, unsigned int crc, float speed, float top);
