// Quaternions (x, y, z, w) and Euler angles. A quaternion turns a vector the
// other way from the matrix builder for the same angle; a . b turns by a
// first. The direction functions use the -Z axis. Unless noted, the
// destination may be one of the sources.
#pragma once
#include "bMaths/bMathsTypes.h"

extern const TBQuaternion bIdentityQuaternion;   // 0, 0, 0, 1
// Direction straight up or down; they hold 0.71, a little longer than unit.
extern const TBQuaternion bUpQuaternion;     // -0.71, 0, 0, 0.71
extern const TBQuaternion bDownQuaternion;   // 0.71, 0, 0, 0.71

void bmQuatZero(TBQuaternion q);
void bmQuatCopy(TBQuaternion dst, const TBQuaternion q);
void bmQuatInverse(TBQuaternion dst, const TBQuaternion q);   // the conjugate
void bmQuatXRotation(TBQuaternion q, float a);
void bmQuatYRotation(TBQuaternion q, float a);
void bmQuatZRotation(TBQuaternion q, float a);
// Axis-angle records: the axis in x, y, z and the angle in w.
void bmRotationToQuat(TBQuaternion q, const TBVector rotation);
void bmQuatToRotation(TBVector rotation, const TBQuaternion q);
// a (x) b: turns by a, then by b. dst must differ from a and b.
void bmQuatMultiply(TBQuaternion dst, const TBQuaternion a, const TBQuaternion b);
void bmQuatMultiply(TBQuaternion q, const TBQuaternion b);   // q = q (x) b
// Cosine of half the angle between the orientations, on the shorter arc.
float bmQuatDot(const TBQuaternion a, const TBQuaternion b);
float bmQuatNorm(TBQuaternion dst, const TBQuaternion q);

void bmQuatToMatrix(TBMatrix m, const TBQuaternion q);
void bmQuatToMatrix33(TBMatrix m, const TBQuaternion q);   // the nine orientation elements only
void bmMatrixToQuat(TBQuaternion q, const TBMatrix m);
void bmQuatToForwardVector(TBVector dst, const TBQuaternion q);   // +Z row
void bmQuatToRightVector(TBVector dst, const TBQuaternion q);     // +X row
void bmQuatToUpVector(TBVector dst, const TBQuaternion q);        // +Y row
// Minus the forward vector; angle (may be null) receives asin(2(xy - wz)).
void bmQuatToDirection(TBVector dst, const TBQuaternion q, float* angle);
void bmDirectionToQuat(TBQuaternion q, const TBVector dir, float roll);
void bmDirectionToQuat(TBQuaternion q, const TBVector dir, const TBVector up);   // up may be null
void bmQuatRotateVector(const TBQuaternion q, TBVector v);
void bmQuatRotateVector2(TBVector dst, const TBQuaternion q, const TBVector v);      // dst.w = 1
void bmQuatInvRotateVector2(TBVector dst, const TBQuaternion q, const TBVector v);   // dst.w = 1

void bmQuatSlerp(TBQuaternion dst, const TBQuaternion a, const TBQuaternion b, float t);
// Bisection with normalised sums: no trigonometry, within a few thousandths.
void bmQuatSlerpApprox(TBQuaternion dst, const TBQuaternion a, const TBQuaternion b, float t);
// Turns from a toward b by at most maxAngle; returns the whole angle.
float bmQuatSlerpAtFixedSpeed(TBQuaternion dst, const TBQuaternion a, const TBQuaternion b, float maxAngle);

// Angles always x, y, z; the turn of the name's last letter comes first.
void bmEulerToQuatXYZ(TBQuaternion q, float x, float y, float z);
void bmEulerToQuatXZY(TBQuaternion q, float x, float y, float z);
void bmEulerToQuatYXZ(TBQuaternion q, float x, float y, float z);
void bmEulerToQuatYZX(TBQuaternion q, float x, float y, float z);
void bmEulerToQuatZXY(TBQuaternion q, float x, float y, float z);
void bmEulerToQuatZYX(TBQuaternion q, float x, float y, float z);
// Each output may be null; 0 at a pole.
int bmQuatToEulerXYZ(const TBQuaternion q, float* x, float* y, float* z);
int bmQuatToEulerYXZ(const TBQuaternion q, float* x, float* y, float* z);
int bmQuatToEulerYZX(const TBQuaternion q, float* x, float* y, float* z);
