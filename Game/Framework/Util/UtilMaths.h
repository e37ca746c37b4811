// The game's maths helpers, above the library's vectors, matrices and
// quaternions: angle wraps and headings, vector and plane helpers, matrix
// builders, lerps, random draws and an overshoot curve.
//
// Vectors and quaternions are four floats (x, y, z, w), matrices 4 x 4 in
// row-vector order with the translation in the fourth row, angles radians.
// Everything computes in single precision. Random draws come from the
// library's one shared generator (bHoldRand), so they advance the same
// sequence as every other draw of the program.
#pragma once

// How MatLookAt treats its two vectors.
enum FP_EMatLookAtCalc : int {
    MATLOOKAT_AS_GIVEN = 0,
    MATLOOKAT_FIX_UP = 1,        // up made perpendicular to forward
    MATLOOKAT_FIX_FORWARD = 2,   // forward made perpendicular to up
};

// ------------------------------------------------------------------ angles
// The angle wrapped into -pi to pi.
float Aabs(float a);
// a - b wrapped once into (-pi, pi]; the inputs are expected within -pi to pi.
float utilFindShortestAngleSigned(float a, float b);
// The heading of a direction about the vertical axis.
float utilGetAngleAroundYFromVector(float* v);
// The heading of an orientation.
float GetAngleAroundYFromQuat(float* q);
float QuatYAngle(const float* q);
// The angle between two orientations, 0 to pi; q and -q count as one.
float AngleBetweenQuats(const float* a, const float* b);
// q points from one point to the other (level when flat); returns the heading.
float UtilGetOrientationPointToPoint(float* q, const float* from, const float* to, int flat);

// ----------------------------------------------------------------- vectors
// v rotated by q.
void VectorQuatMultiply(float* v, const float* q);
// x and z of v made unit in the horizontal plane (both 0 for a vertical v); y and w untouched.
void VectorNormXZ(float* out, const float* v);
// The part of v perpendicular to n; v itself for a zero n.
void VectorPerpendicular(float* out, const float* v, const float* n);
// A unit vector perpendicular to v, turned about it by the angle.
void CalculatePerpendicular(float* out, const float* v, float angle);
// v rotated about the axis (normalised in place) by -angle in the right-handed sense; w = 1.
void utilRotateVectorAroundVector(float (&v)[4], float (&axis)[4], float angle);
void utilRotateVectorAroundVector(float (&out)[4], const float* v, float (&axis)[4], float angle);
// A direction relative to the camera of the last rendered frame made a world direction.
void utilRotateVectorToView(float* v);

// ------------------------------------------------------ matrices and planes
// Rz(z) . Ry(y) . Rx(x) in row-vector order: z applies first.
void bmMatXYZRotationApprox(float (*m)[4], float x, float y, float z);
// Rows up x f, up and f (f = -forward when negate is set), normalised; returns 1.
int MatLookAt(float (*m)[4], const float* forward, const float* up, int negate);
// The same after fixing one vector by the mode; 0 (matrix untouched) when the
// fixed vector has no length or the mode is unknown.
int MatLookAt(float (*m)[4], const float* forward, const float* up, int negate, FP_EMatLookAtCalc mode);
// MatLookAt along from -> to; 0 when the two points are one.
int MatLookAtFromTo(float (*m)[4], const float* from, const float* to, const float* up, FP_EMatLookAtCalc mode);
// The turn of an angular velocity over time t, with w the negated cosine.
void AngularVelocityToQuat(float* q, const float* omega, float t);
// The planar shadow projection onto the plane from the light (w 0: a direction, 1: a point).
void UtilMatShadow(float (*m)[4], const float* plane, const float* light);
// The plane (normal, -normal . a) through three points.
void UtilFindPlane(float* plane, const float* a, const float* b, const float* c);
// The signed distance of p from the plane through o with unit normal n.
float GetDistanceFromPlane(float* p, float* n, float* o);
// p moved onto that plane.
void GetClosestPointOnPlane(float* p, float* n, float* o, float* out);

// -------------------------------------------- lerps, random draws, curves
float FloatLerp(float a, float b, float t);
// Truncated toward zero.
int IntLerp(int a, int b, float t);
// A draw between b (u = 0) and a (u = 1).
float GenerateRandomNumber(float a, float b);
// A draw u of 0 to 1 pushed up (bias > 0) or down in its lower half, the other way in its upper half.
float BiasedRandom(float bias);
// 0 at t = 0 up to its peak (1 to 2) and back to 1 at t = 1.
float UtilGetSmoothedOvershoot(float t, float peak);
