// The maths module's plain records and constants. Vectors, quaternions and
// matrices are bare float arrays passed by pointer.
#pragma once

// x, y, z, w; positions carry w = 1.
using TBVector = float[4];
using TBVector2D = float[2];
// x, y, z and the scalar part w.
using TBQuaternion = float[4];
// Four rows of four; row vectors are transformed as v' = v . M, row 3 holds
// the translation.
using TBMatrix = float[4][4];

constexpr float BM_PI = 3.1415927f;
constexpr float BM_HALFPI = 1.5707964f;
constexpr float BM_TWOPI = 6.2831855f;
// The smallest normal float: every near-zero length test compares with it.
constexpr float BM_NEARZERO = 1.1754944e-38f;
