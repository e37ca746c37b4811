// 3D vectors of four floats. Unless its name ends in 4, an operation reads and
// writes x, y and z and leaves the destination's w alone. The destination may
// be one of the sources.
#pragma once
#include "bMaths/bMathsTypes.h"

extern const TBVector bIdentityVector;   // 0, 0, 0, 1
extern const TBVector bYAxisVector;      // 0, 1, 0, 1
extern const TBVector bZAxisVector;      // 0, 0, 1, 1
extern const TBVector bNegZAxisVector;   // 0, 0, -1, 1

void bmVectorSet(TBVector dst, float x, float y, float z, float w);
void bmVectorCopy(TBVector dst, const TBVector a);   // all four components
void bmVectorZero(TBVector dst);                     // 0, 0, 0, 1
void bmVectorAdd(TBVector dst, const TBVector a, const TBVector b);
void bmVectorAdd(TBVector dst, const TBVector a);
void bmVectorSub(TBVector dst, const TBVector a, const TBVector b);
void bmVectorSub(TBVector dst, const TBVector a);
void bmVectorNegate(TBVector dst, const TBVector a);
void bmVectorNegate(TBVector dst);
void bmVectorMul(TBVector dst, const TBVector a, const TBVector b);
void bmVectorCMul(TBVector dst, const TBVector a, float s);
void bmVectorCMul(TBVector dst, float s);
void bmVectorCAdd(TBVector dst, const TBVector a, float s);
void bmVectorCSub(TBVector dst, const TBVector a, float s);
void bmVectorCDiv(TBVector dst, const TBVector a, float s);
void bmVectorCMulAdd(TBVector dst, const TBVector a, float s, const TBVector b);   // s * a + b
void bmVectorCMulAdd(TBVector dst, const TBVector a, float s);                     // dst += s * a
void bmVectorCombine(TBVector dst, const TBVector a, float sa, const TBVector b, float sb);
void bmVectorCombine(TBVector dst, float sa, const TBVector b, float sb);   // dst * sa + b * sb
void bmVectorCombine4(TBVector dst, const TBVector a, float sa, const TBVector b, float sb);
void bmVectorLerp(TBVector dst, const TBVector a, const TBVector b, float t);
float bmVectorDot(const TBVector a, const TBVector b);
void bmVectorCross(TBVector dst, const TBVector a, const TBVector b);
void bmVectorCrossX(TBVector dst, const TBVector a);      // a x (1, 0, 0)
void bmVectorCrossYNeg(TBVector dst, const TBVector a);   // a x (0, -1, 0)
float bmVectorLen(const TBVector a);
float bmVectorSquaredLen(const TBVector a);
float bmVectorDistance(const TBVector a, const TBVector b);
float bmVectorSquaredDistance(const TBVector a, const TBVector b);
float bmVectorDistanceApprox(const TBVector a, const TBVector b);
// Unit vector; returns the length. A near-zero vector gives (0, 0, 0) and 0.
float bmVectorNorm(TBVector dst, const TBVector a);
// Over four components; a near-zero vector gives (0, 0, 0, 1) and 0.
float bmVectorNorm4(TBVector dst, const TBVector a);
void bmVectorScaleToLength(TBVector dst, const TBVector a, float length);
void bmVectorScaleToLength(TBVector dst, float length);
int bmVectorEqual(const TBVector a, const TBVector b);   // all four, exact
int bmVectorIsZero(const TBVector a);                    // x, y, z exactly 0
void bmVector2DZero(TBVector2D dst);
void bmVector2DCopy(TBVector2D dst, const TBVector2D a);

// Turns about the axes. X and Y turn counter-clockwise seen from the positive
// end of the axis; Z turns the other way (the inverse of bmMatZRotation).
// Multi-axis forms turn about the axes in the order of their names.
void bmVectorRotateX(TBVector dst, const TBVector src, float a);
void bmVectorRotateX(TBVector v, float a);
void bmVectorRotateY(TBVector dst, const TBVector src, float a);
void bmVectorRotateY(TBVector v, float a);
void bmVectorRotateZ(TBVector dst, const TBVector src, float a);
void bmVectorRotateZ(TBVector v, float a);
void bmVectorRotateXY(TBVector dst, const TBVector src, float ax, float ay);
void bmVectorRotateXY(TBVector v, float ax, float ay);
void bmVectorRotateYZ(TBVector dst, const TBVector src, float ay, float az);
void bmVectorRotateZX(TBVector dst, const TBVector src, float az, float ax);
void bmVectorRotateXYZ(TBVector dst, const TBVector src, float ax, float ay, float az);
void bmVectorRotateXYZ(TBVector v, float ax, float ay, float az);
