// Small helpers the collision tests, walks and queries share.
#pragma once
#include <cstring>

#include "bCollision/bCollisionTypes.h"

inline void bCopyMatrix(TBMatrix dst, const TBMatrix src) { std::memcpy(dst, src, sizeof(TBMatrix)); }

// Whether two boxes given by their corners overlap on x, y and z; touching
// counts.
inline bool bBoxesOverlap(const float* minA, const float* maxA, const float* minB, const float* maxB)
{
    for (int a = 0; a < 3; ++a)
        if (maxA[a] < minB[a] || minA[a] > maxB[a])
            return false;
    return true;
}

// Whether the first box lies wholly inside the second.
inline bool bBoxInside(const float* minA, const float* maxA, const float* minB, const float* maxB)
{
    for (int a = 0; a < 3; ++a)
        if (minA[a] < minB[a] || maxA[a] > maxB[a])
            return false;
    return true;
}

// Grows a box by a motion: positive components raise the maximum, others
// lower the minimum.
inline void bSweepBox(_TBCollisionAABox* box, const float* motion)
{
    if (!motion)
        return;
    for (int a = 0; a < 3; ++a) {
        if (motion[a] >= 0.0f)
            box->max[a] += motion[a];
        else
            box->min[a] += motion[a];
    }
}

// A record of a pair that overlaps at the start of a moving test gets
// started-inside; true when flag 0x800 ends the test there.
inline bool bStopsInside(_TBCollision* record, bool moving, int flags)
{
    if (!moving)
        return false;
    record->startedInside |= BCOLLISION_STARTEDINSIDE;
    return flags & BCOLLREQ_STOPINSIDE;
}

inline void bClearInside(_TBCollision* record) { record->startedInside &= ~BCOLLISION_STARTEDINSIDE; }

inline void bSetNormal(_TBCollision* record, float x, float y, float z)
{
    record->normal[0] = x;
    record->normal[1] = y;
    record->normal[2] = z;
    record->normal[3] = 1.0f;
}
