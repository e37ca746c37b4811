// 4x4 matrices in row-vector form: v' = v . M, rows 0 to 2 are the images of
// the X, Y and Z axes and row 3 the translation. A . B turns a row vector by A
// first. Unless noted, the destination may be one of the sources.
#pragma once
#include "bMaths/bMathsTypes.h"

extern const TBMatrix bIdentityMatrix;
extern const TBMatrix bZeroMatrix;

// ------------------------------------------------------------------ building
void bmMatTranslate(TBMatrix m, float x, float y, float z);
void bmMatTranslate(TBMatrix m, const TBVector t);
void bmMatScale(TBMatrix m, float x, float y, float z);
void bmMatYRotation(TBMatrix m, float a);
void bmMatZRotation(TBMatrix m, float a);   // right-handed: the inverse of bmVectorRotateZ
// Euler builders take the angles as x, y, z whatever the order of the name; a
// row vector meets the turn of the name's last letter first.
void bmMatXYRotation(TBMatrix m, float x, float y);
void bmMatYXRotation(TBMatrix m, float x, float y);
void bmMatXYZRotation(TBMatrix m, float x, float y, float z);
void bmMatXZYRotation(TBMatrix m, float x, float y, float z);
void bmMatYXZRotation(TBMatrix m, float x, float y, float z);
void bmMatYZXRotation(TBMatrix m, float x, float y, float z);
void bmMatZXYRotation(TBMatrix m, float x, float y, float z);
void bmMatZYXRotation(TBMatrix m, float x, float y, float z);

// src's orientation with a new translation. With dst == src only the
// translation's x, y and z are written.
void bmMatTransOr(TBMatrix dst, float x, float y, float z, const TBMatrix src);
void bmMatTransOr(TBMatrix dst, const TBVector t, const TBMatrix src);
// Moved by t, then turned by src.
void bmMatOrTrans(TBMatrix dst, const TBVector t, const TBMatrix src);
// Scaled, turned by src, then moved.
void bmMatTransOrScale(TBMatrix dst, float x, float y, float z, const TBMatrix src, float sx, float sy, float sz);
void bmMatTransOrScale(TBMatrix dst, const TBVector t, const TBMatrix src, const TBVector s);
// Moved by t, turned by src, then scaled.
void bmMatScaleOrTrans(TBMatrix dst, const TBVector t, const TBMatrix src, const TBVector s);
void bmMatTransScale(TBMatrix dst, const TBVector t, const TBVector s);         // scaled, then moved
void bmMatScaleTrans(TBMatrix dst, const TBVector t, const TBVector s);         // moved, then scaled
void bmMatPostApplyScale(TBMatrix dst, const TBMatrix src, const TBVector s);   // src . diag(s)
void bmMatPostApplyTrans(TBMatrix dst, const TBMatrix src, const TBVector t);   // src . T(t)
void bmMatCombineYRotation(TBMatrix m, float a);                                // m = Ry(a) . m
void bmMatCombineScale(TBMatrix m, float sx, float sy, float sz);               // m = diag(s) . m
// Rows x (yAxis x zAxis when null), y, z; zero translation.
void bmAxesToMatrix(TBMatrix m, const TBVector zAxis, const TBVector yAxis, const TBVector xAxis);
// An orientation whose Z row points against dir; up may be null (+Y).
void bmDirectionToMatrix(TBMatrix m, const TBVector dir, const TBVector up);
// Placed at eye with its Z row toward target: a placement, not a view matrix.
void bmMatLookAt(TBMatrix m, const TBVector eye, const TBVector target, float roll);

// --------------------------------------------------------------- products
void bmMatMultiply(TBMatrix dst, const TBMatrix a, const TBMatrix b);   // dst = b . a
void bmMatMultiply(TBMatrix m, const TBMatrix b);                       // m = b . m
void bmMatMultiplyVector(const TBMatrix m, TBVector v);                 // v = v . m, four components
void bmMatMultiplyVector2(TBVector dst, const TBMatrix m, const TBVector v);
void bmMatMultiplyVector(const TBMatrix m, TBVector* v, int count);   // count vectors from v on
void bmMatMultiply33Vector(const TBMatrix m, TBVector v);             // 3x3 only, w untouched
void bmMatMultiply33Vector2(TBVector dst, const TBMatrix m, const TBVector v);
void bmMatTranspose(TBMatrix dst, const TBMatrix src);
// Inverse of an affine matrix (column 3 is taken as 0, 0, 0, 1). Returns 0
// and writes nothing when it is singular. dst must differ from src.
int bmMatInverse(TBMatrix dst, const TBMatrix src);
int bmMatInverse(TBMatrix m);

// -------------------------------------------------------------- taking apart
void bmMatDecompose(const TBMatrix m, TBVector t, TBVector s, TBQuaternion q);
// Euler angles for the builder of the same order; each output may be null.
// Returns 0 at a pole, where the third angle of the order is fixed at 0.
int bmMatFactorXYZ(const TBMatrix m, float* x, float* y, float* z);
int bmMatFactorYXZ(const TBMatrix m, float* x, float* y, float* z);
int bmMatFactorYZX(const TBMatrix m, float* x, float* y, float* z);
int bmMatFactorZXY(const TBMatrix m, float* x, float* y, float* z);
