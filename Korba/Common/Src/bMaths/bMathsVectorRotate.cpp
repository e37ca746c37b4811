// Turns of vectors about the coordinate axes. The multi-axis forms chain the
// single-axis steps on a copy of the source, so dst may be src.
#include <cmath>
#include <initializer_list>

#include "bMaths/bMathsVector.h"

namespace {

struct BAxisTurn {
    int axis;   // 0 X, 1 Y, 2 Z
    float angle;
};

// Each axis turns a pair of components (a, b) into (a c - b s, b c + a s):
// X turns (y, z), Y turns (z, x) and Z turns (y, x); Z therefore turns the
// other way from X and Y.
constexpr int bTurnedPair[3][2] = {{1, 2}, {2, 0}, {1, 0}};

void bRotate(TBVector dst, const TBVector src, std::initializer_list<BAxisTurn> turns)
{
    float v[3] = {src[0], src[1], src[2]};
    for (BAxisTurn turn : turns) {
        const float c = cosf(turn.angle), s = sinf(turn.angle);
        const int ia = bTurnedPair[turn.axis][0], ib = bTurnedPair[turn.axis][1];
        const float a = v[ia], b = v[ib];
        v[ia] = a * c - b * s;
        v[ib] = b * c + a * s;
    }
    dst[0] = v[0];
    dst[1] = v[1];
    dst[2] = v[2];
}

}   // namespace

void bmVectorRotateX(TBVector dst, const TBVector src, float a) { bRotate(dst, src, {{0, a}}); }
void bmVectorRotateX(TBVector v, float a) { bRotate(v, v, {{0, a}}); }
void bmVectorRotateY(TBVector dst, const TBVector src, float a) { bRotate(dst, src, {{1, a}}); }
void bmVectorRotateY(TBVector v, float a) { bRotate(v, v, {{1, a}}); }
void bmVectorRotateZ(TBVector dst, const TBVector src, float a) { bRotate(dst, src, {{2, a}}); }
void bmVectorRotateZ(TBVector v, float a) { bRotate(v, v, {{2, a}}); }

void bmVectorRotateXY(TBVector dst, const TBVector src, float ax, float ay) { bRotate(dst, src, {{0, ax}, {1, ay}}); }
void bmVectorRotateXY(TBVector v, float ax, float ay) { bRotate(v, v, {{0, ax}, {1, ay}}); }

void bmVectorRotateYZ(TBVector dst, const TBVector src, float ay, float az) { bRotate(dst, src, {{1, ay}, {2, az}}); }

void bmVectorRotateZX(TBVector dst, const TBVector src, float az, float ax) { bRotate(dst, src, {{2, az}, {0, ax}}); }

void bmVectorRotateXYZ(TBVector dst, const TBVector src, float ax, float ay, float az)
{
    bRotate(dst, src, {{0, ax}, {1, ay}, {2, az}});
}
void bmVectorRotateXYZ(TBVector v, float ax, float ay, float az) { bRotate(v, v, {{0, ax}, {1, ay}, {2, az}}); }
