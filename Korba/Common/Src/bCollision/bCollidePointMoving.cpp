// The moving branches of the point tests: a point that does not overlap the
// second primitive at the start is swept as the segment from where it starts
// to where it ends, and the segment test's crossings become the moving
// point's records.
#include "bCollision/bCollide.h"
#include "bCollision/bCollideLine.h"
#include "bCollision/bCollidePoint.h"
#include "bCollision/bCollisionInternal.h"
#include "bMaths/bMaths.h"

namespace {

// A segment test run on the point's path, and the flags it is given besides
// the caller's 0x400 (and 0x4000 for the tube of a cylinder or cone).
struct _TBPathTest {
    TBCollisionFunc test;
    int flags;
    int kept;
};

constexpr int kCrossings = BCOLLREQ_ALLCONTACTS | BCOLLREQ_POINT | BCOLLREQ_NORMAL;

bool bPathTest(EBBodyType kind, _TBPathTest* path)
{
    switch (kind) {
    case BBODYTYPE_SPHERE:
        *path = {bcUntypedTest<bcCollideLineSphere>, kCrossings, BCOLLREQ_UNNORMALISED};
        return true;
    case BBODYTYPE_AABOX:
        *path = {bcUntypedTest<bcCollideLineAABox>, kCrossings, BCOLLREQ_UNNORMALISED};
        return true;
    case BBODYTYPE_AACYLINDER:
        *path = {bcUntypedTest<bcCollideLineAACylinder>, kCrossings, BCOLLREQ_UNNORMALISED};
        return true;
    case BBODYTYPE_AACONE:
        *path = {bcUntypedTest<bcCollideLineAACone>, kCrossings, BCOLLREQ_UNNORMALISED};
        return true;
    case BBODYTYPE_AACAPSULE:
        *path = {bcUntypedTest<bcCollideLineAACapsuleFull>, BCOLLREQ_POINT | BCOLLREQ_NORMAL, BCOLLREQ_UNNORMALISED};
        return true;
    case BBODYTYPE_BOX:
        *path = {bcUntypedTest<bcCollideLineBox>, kCrossings, BCOLLREQ_UNNORMALISED};
        return true;
    case BBODYTYPE_CYLINDER:
        *path = {bcUntypedTest<bcCollideLineCylinder>, kCrossings, BCOLLREQ_UNNORMALISED | BCOLLREQ_TUBEONLY};
        return true;
    case BBODYTYPE_CONE:
        *path = {bcUntypedTest<bcCollideLineCone>, kCrossings, BCOLLREQ_UNNORMALISED | BCOLLREQ_TUBEONLY};
        return true;
    case BBODYTYPE_CAPSULE:
        *path = {bcUntypedTest<bcCollideLineCapsule>, kCrossings, BCOLLREQ_UNNORMALISED};
        return true;
    default:
        return false;
    }
}

// The segment the point sweeps.
_TBCollisionLine bPath(const float* p, const float* motion)
{
    _TBCollisionLine path;
    bmVectorCopy(path.start, p);
    bmVectorAdd(path.end, p, motion);
    path.end[3] = p[3];
    return path;
}

// Against a segment: where the path crosses it.
int bPointLineMoving(const float* p, const _TBCollisionLine* line, const float* motion, const float* where, int flags,
                     _TBCollision* record)
{
    const _TBCollisionLine path = bPath(p, motion);
    if (!bcCollideLineLine(&path, line, nullptr, nullptr, nullptr, BCOLLREQ_POINT, record, 1))
        return 0;
    float t;
    if (!bMotionTime(p, record->point, motion, &t))
        return 0;
    if (flags & BCOLLREQ_TIME)
        record->time = t;
    if (flags & BCOLLREQ_NORMAL) {
        // Across the segment, against the motion: (A x d) x d.
        TBVector d, across;
        bmVectorSub(d, line->end, line->start);
        bmVectorCross(across, motion, d);
        bmVectorCross(record->normal, across, d);
        record->normal[3] = 1.0f;
        if (!(flags & BCOLLREQ_UNNORMALISED))
            bmVectorNorm(record->normal, record->normal);
    }
    if (flags & BCOLLREQ_POSITION)
        for (int a = 0; a < 3; ++a)
            record->position[a] = where[a] + (record->point[a] - p[a]);
    bSetDepth(record, 0.0f, flags);
    return 1;
}

}   // namespace

int bCollidePointMoving(EBBodyType kind, const _TBCollisionPoint* point, const void* second, const float* motion,
                        const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity)
{
    if (!motion || motion2)
        return 0;
    const float* p = point->position;
    const float* where = reference ? reference : p;
    if (kind == BBODYTYPE_LINE)
        return bPointLineMoving(p, static_cast<const _TBCollisionLine*>(second), motion, where, flags, records);
    _TBPathTest path;
    if (!bPathTest(kind, &path))
        return 0;
    const _TBCollisionLine segment = bPath(p, motion);
    _TBCollision found[2]{};
    const int count = path.test(&segment, second, nullptr, nullptr, nullptr, path.flags | (flags & path.kept), found, 2);
    for (int i = 0; i < count; ++i) {
        _TBCollision& record = found[i];
        float t;
        if (!bMotionTime(p, record.point, motion, &t))
            return 0;
        if (flags & BCOLLREQ_TIME)
            record.time = t;
        if ((flags & BCOLLREQ_NORMAL) && bmVectorDot(record.normal, motion) > 0.0f)
            bmVectorNegate(record.normal);
        if (flags & BCOLLREQ_POSITION) {
            for (int a = 0; a < 3; ++a)
                record.position[a] = where[a] + (record.point[a] - p[a]);
        }
        bSetDepth(&record, 0.0f, flags);
        record.startedInside = 0;
    }
    return bHandOverCrossings(found, count, flags, records, capacity);
}
