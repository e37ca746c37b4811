// An axis-aligned box against an oriented box: the separating-axis test on
// the world axes, the oriented box's axes and the nine axes across their
// edges. A face axis takes as contact the corner of the other box deepest
// inside; an edge axis the middle of the closest points of the two edges
// that meet along it.
//
// Where the other box lies flat along a direction of the face (a whole edge
// or face within bcEpsilon per unit of its side of the deepest depth), every
// corner along that direction is as deep, and the one the signs pick may lie
// far outside the face: a small box on a wide slab would be pushed at the
// slab's corner and sent spinning, and a stack of boxes walk sideways. Along
// such a direction the contact takes the middle of the span the two boxes
// share instead, the middle of the touching patch; two edges all but
// parallel meet at the middle of the span they share; and an edge axis that
// only repeats a face axis is left to the face.
#include <algorithm>
#include <cmath>

#include "bCollision/bCollideAxes.h"
#include "bCollision/bCollideBox.h"
#include "bCollision/bCollideGeometry.h"
#include "bMaths/bMaths.h"

namespace {

struct _TBBoxPair {
    const _TBCollisionAABox* box;   // B1
    TBVector centre, half;          // k and h of B1
    const float* o;                 // B2's centre
    const float* e;                 // B2's half extents
    TBMatrix axes;                  // B2's local axes u0, u1, u2 as rows
};

float bReach(const float* half, const float* k)
{
    return std::fabs(half[0] * k[0]) + std::fabs(half[1] * k[1]) + std::fabs(half[2] * k[2]);
}

// B2's interval on a unit axis.
_TBInterval bOrientedInterval(const _TBBoxPair& pair, const float* k)
{
    float r = 0.0f;
    for (int j = 0; j < 3; ++j)
        r += pair.e[j] * std::fabs(bmVectorDot(k, pair.axes[j]));
    const float at = bmVectorDot(pair.o, k);
    return {at - r, at + r};
}

_TBInterval bAlignedInterval(const _TBBoxPair& pair, const float* k)
{
    const float at = bmVectorDot(pair.centre, k), r = bReach(pair.half, k);
    return {at - r, at + r};
}

// B2's corner with local coordinates +e_j where sign_j > 0, else -e_j.
void bOrientedCorner(float* out, const _TBBoxPair& pair, const float* sign)
{
    bmVectorCopy(out, pair.o);
    for (int j = 0; j < 3; ++j)
        bmVectorCMulAdd(out, pair.axes[j], sign[j] > 0.0f ? pair.e[j] : -pair.e[j]);
    out[3] = 1.0f;
}

// Whether a box's axis of that half extent, whose component across a face
// is `across`, lies flat on the face: its end rises within bcEpsilon for
// each unit of the box's side (bcEpsilon over the half side of a unit box),
// so that the same tilt counts as flat at every world scale.
bool bLiesFlat(float half, float across) { return half * std::fabs(across) <= bcEpsilon * 2.0f * half; }

// The middle of the span two intervals share.
float bSharedMiddle(_TBInterval a, _TBInterval b)
{
    return 0.5f * (std::fmax(a.lo, b.lo) + std::fmin(a.hi, b.hi));
}

// The contact on B1's face across world axis i: B2's deepest corner, moved
// to the middle of the shared span along each of B2's axes that lies flat
// on the face.
void bFaceContactOfB2(float* out, const _TBBoxPair& pair, int i, float s)
{
    bmVectorCopy(out, pair.o);
    for (int j = 0; j < 3; ++j) {
        const float* u = pair.axes[j];
        float along = s * u[i] > 0.0f ? pair.e[j] : -pair.e[j];
        if (bLiesFlat(pair.e[j], u[i])) {
            const float at = bmVectorDot(pair.o, u);
            along = bSharedMiddle(bAlignedInterval(pair, u), {at - pair.e[j], at + pair.e[j]}) - at;
        }
        bmVectorCMulAdd(out, u, along);
    }
    out[3] = 1.0f;
}

// The contact on B2's face across its axis u: B1's deepest corner, moved to
// the middle of the shared span along each world axis that lies flat on it.
void bFaceContactOfB1(float* out, const _TBBoxPair& pair, const float* u, float s)
{
    const _TBCollisionAABox* box = pair.box;
    for (int a = 0; a < 3; ++a) {
        out[a] = s * u[a] > 0.0f ? box->max[a] : box->min[a];
        if (bLiesFlat(pair.half[a], u[a])) {
            TBVector k = {0.0f, 0.0f, 0.0f, 0.0f};
            k[a] = 1.0f;
            out[a] = bSharedMiddle({box->min[a], box->max[a]}, bOrientedInterval(pair, k));
        }
    }
    out[3] = 1.0f;
}

// Whether a unit edge axis is, within rounding, one of the six face axes.
// It then separates nothing they do not, but rounding may make it a little
// shallower, and the edges it would name can be far from where the faces
// touch (the rim of a wide slab under a small box lying on it).
bool bRepeatsFaceAxis(const _TBBoxPair& pair, const float* k)
{
    constexpr float parallel = 1.0f - 1e-6f;
    for (int a = 0; a < 3; ++a)
        if (std::fabs(k[a]) >= parallel || std::fabs(bmVectorDot(k, pair.axes[a])) >= parallel)
            return true;
    return false;
}

// The middle of the closest points of B1's edge along world axis i and B2's
// edge along its axis j, both through their corners deepest along the normal.
void bEdgeContact(float* out, const _TBBoxPair& pair, const float* normal, const float* w, int i, int j)
{
    const _TBCollisionAABox* box = pair.box;
    _TBCollisionLine first, second;
    for (int a = 0; a < 3; ++a)
        first.start[a] = -normal[a] > 0.0f ? box->max[a] : box->min[a];
    first.start[3] = 1.0f;
    bmVectorCopy(first.end, first.start);
    first.end[i] = first.start[i] < pair.centre[i] ? box->max[i] : box->min[i];
    float local[3];
    for (int l = 0; l < 3; ++l)
        local[l] = bmVectorDot(w, pair.axes[l]) > 0.0f ? 1.0f : -1.0f;
    bOrientedCorner(second.start, pair, local);
    local[j] = -local[j];
    bOrientedCorner(second.end, pair, local);
    TBVector onFirst, onSecond, along;
    bmVectorSub(along, second.end, second.start);
    const float length = bmVectorLen(along);
    const float across = std::hypot(along[(i + 1) % 3], along[(i + 2) % 3]);
    if (length > 0.0f && across <= bcEpsilon * length) {
        // Edges all but parallel have no one closest pair: the middle of
        // the span they share along axis i.
        const float m = bSharedMiddle(bSpan(first.start[i], first.end[i], 0.0f),
                                      bSpan(second.start[i], second.end[i], 0.0f));
        bmVectorCopy(onFirst, first.start);
        onFirst[i] = m;
        bmVectorCMulAdd(onSecond, along, std::clamp((m - second.start[i]) / along[i], 0.0f, 1.0f), second.start);
    } else {
        bcSegmentSegmentClosestPoint(onFirst, onSecond, &first, &second, 0.0f);
    }
    bmVectorCombine(out, onFirst, 0.5f, onSecond, 0.5f);
}

}   // namespace

int bcCollideAABoxBox(const _TBCollisionAABox* box, const _TBCollisionBox* other, const float* motion,
                      const float* motion2, const float* reference, int flags, _TBCollision* records, int)
{
    bClearInside(records);
    _TBBoxPair pair;
    pair.box = box;
    bmVectorCombine(pair.centre, box->min, 0.5f, box->max, 0.5f);
    bmVectorCombine(pair.half, box->max, 0.5f, box->min, -0.5f);
    pair.o = other->centre;
    pair.e = other->halfExtents;
    bmQuatToMatrix(pair.axes, other->orientation);
    _TBAxisBest best;
    TBVector point = {0.0f, 0.0f, 0.0f, 0.0f};
    // The world axes: the corner of B2 deepest in B1.
    for (int i = 0; i < 3; ++i) {
        TBVector k = {0.0f, 0.0f, 0.0f, 0.0f};
        k[i] = 1.0f;
        const _TBInterval first = {box->min[i], box->max[i]}, second = bOrientedInterval(pair, k);
        if (!bAxisTest(&best, k, first, second, i))
            return 0;
        if (best.tag == i)
            bFaceContactOfB2(point, pair, i, second.hi > first.hi ? -1.0f : 1.0f);
    }
    // B2's axes: the corner of B1 deepest in B2.
    for (int j = 0; j < 3; ++j) {
        const float* u = pair.axes[j];
        const float at = bmVectorDot(pair.o, u);
        const _TBInterval first = bAlignedInterval(pair, u), second = {at - pair.e[j], at + pair.e[j]};
        if (!bAxisTest(&best, u, first, second, 3 + j))
            return 0;
        if (best.tag == 3 + j)
            bFaceContactOfB1(point, pair, u, second.hi < first.hi ? -1.0f : 1.0f);
    }
    // The edge axes, world axis i across B2's axis j.
    TBVector w;
    int edgeI = 0, edgeJ = 0;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const float* u = pair.axes[j];
            TBVector k = {0.0f, 0.0f, 0.0f, 0.0f};
            k[(i + 1) % 3] = -u[(i + 2) % 3];
            k[(i + 2) % 3] = u[(i + 1) % 3];
            if (bmVectorIsZero(k))   // parallel edges
                continue;
            bmVectorNorm(k, k);
            if (bRepeatsFaceAxis(pair, k))
                continue;
            const _TBInterval first = bAlignedInterval(pair, k), second = bOrientedInterval(pair, k);
            if (!bAxisTest(&best, k, first, second, 6 + 3 * i + j))
                return 0;
            if (best.tag == 6 + 3 * i + j) {
                edgeI = i;
                edgeJ = j;
                bmVectorCMul(w, k, second.hi < first.hi ? 1.0f : -1.0f);
            }
        }
    }
    if (!bAxisFound(best))
        return 0;
    if (bStopsInside(records, motion || motion2, flags))
        return 1;
    if (best.tag >= 6 && (flags & BCOLLREQ_POINT))
        bEdgeContact(point, pair, best.normal, w, edgeI, edgeJ);
    bRestRecord(records, point, best.normal, reference ? reference : box->min, best.depth, flags);
    if (flags & BCOLLREQ_POINT)
        records->point[3] = 0.0f;
    return 1;
}
