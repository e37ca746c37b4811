// A sphere against boxes: at rest by the centre's offset from the box; moving,
// through the box walkers, which meet the faces as planes and then the edges
// as segments. An oriented box is met in its own frame.
#include <algorithm>
#include <cmath>

#include "bCollision/bCollide.h"
#include "bCollision/bCollideAxes.h"
#include "bCollision/bCollideSphere.h"
#include "bCollision/bCollisionMeshWalk.h"
#include "bMaths/bMaths.h"

const int bCollisionBoxLineList[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 4}, {1, 5},
                                          {2, 6}, {3, 7}, {4, 5}, {5, 6}, {6, 7}, {7, 4}};

namespace {

void bBoxCorner(float* out, const _TBCollisionAABox* box, int corner)
{
    const bool x = corner == 1 || corner == 2 || corner == 5 || corner == 6;
    const bool y = corner == 2 || corner == 3 || corner == 6 || corner == 7;
    bmVectorSet(out, x ? box->max[0] : box->min[0], y ? box->max[1] : box->min[1],
                corner >= 4 ? box->max[2] : box->min[2], 1.0f);
}

// Runs the test on one feature into the records still free and keeps those
// that pass `keep` (the fields the check reads are asked for). True when the
// walk ends: the records are full, or with flag 0x800 a kept record started
// inside, which then leaves one record marked.
template <typename Keep>
bool bWalkFeature(TBCollisionFunc test, const void* feature, int needed, _TBCollisionParameters* p, Keep keep)
{
    _TBCollision* records = p->records;
    const int first = p->count;
    const int flags = (p->flags & ~BCOLLREQ_STOPINSIDE) | needed;
    const int found = test(p->primitive, feature, p->motion, p->motion2, p->reference, flags, records + first,
                           p->capacity - first);
    int end = first + found;
    bool inside = false;
    for (int i = first; i < end;) {
        if (!keep(records[i])) {
            std::copy(records + i + 1, records + end, records + i);
            --end;
            continue;
        }
        inside = inside || (records[i].startedInside & BCOLLISION_STARTEDINSIDE);
        ++i;
    }
    p->count = end;
    if (inside && (p->flags & BCOLLREQ_STOPINSIDE)) {
        records[0].startedInside |= BCOLLISION_STARTEDINSIDE;
        p->count = 1;
        return true;
    }
    return p->count >= p->capacity;
}

// The faces, then (unless they filled the records) the edges, when the
// query box overlaps the box strictly on every axis. A sphere that already
// overlaps the box where no face or edge keeps a record started inside (deep
// inside, across a corner, or below a face it meets again only at an edge
// later on) gets the record of the test at rest instead, at time 0 and
// started inside. Returns the count.
int bWalkBox(const _TBCollisionAABox* box, _TBCollisionParameters* p)
{
    const _TBCollisionAABox& query = p->box;
    for (int a = 0; a < 3; ++a)
        if (!(box->max[a] > query.min[a] && box->min[a] < query.max[a]))
            return 0;
    if (!bCollideAABoxPlanes(box, bcUntypedTest<bcCollideSpherePlane>, p))
        bCollideAABoxLines(box, bcUntypedTest<bcCollideSphereLine>, p);
    const auto* sphere = static_cast<const _TBCollisionSphere*>(p->primitive);
    if (!bGatherInside(p->records, p->count) &&
        bcCollideSphereAABoxStatic(sphere, box, nullptr, nullptr, p->reference, p->flags & ~BCOLLREQ_STOPINSIDE,
                                   p->records, p->capacity)) {
        p->records[0].startedInside |= BCOLLISION_STARTEDINSIDE;
        p->count = 1;
    }
    return p->count;
}

_TBCollisionParameters bSphereParameters(const _TBCollisionSphere* sphere, const float* motion, const float* motion2,
                                         const float* where, int flags, _TBCollision* records, int capacity)
{
    _TBCollisionParameters p{};
    p.motion = motion;
    p.motion2 = motion2;
    p.reference = where;
    p.flags = flags;
    p.records = records;
    p.capacity = capacity;
    p.primitive = sphere;
    bcSphereGetBounds(sphere, &p.box, motion, nullptr, nullptr);
    return p;
}

}   // namespace

int bCollideAABoxPlanes(const _TBCollisionAABox* box, TBCollisionFunc planeTest, _TBCollisionParameters* parameters)
{
    const _TBCollisionAABox& query = parameters->box;
    for (int face = 0; face < 6; ++face) {
        const int axis = face % 3;
        const bool high = face < 3;
        const float level = high ? box->max[axis] : box->min[axis];
        if (!(query.min[axis] <= level && level <= query.max[axis]))
            continue;
        _TBCollisionPlane plane = {{0.0f, 0.0f, 0.0f}, high ? level : -level};
        plane.normal[axis] = high ? 1.0f : -1.0f;
        const float centre = (box->min[axis] + box->max[axis]) * 0.5f;
        const float outer = high ? level + bcEpsilon : level - bcEpsilon;
        const auto onFace = [&](const _TBCollision& record) {
            const float* p = record.point;
            if (!(std::fmin(centre, outer) < p[axis] && p[axis] < std::fmax(centre, outer)))
                return false;
            for (int other = 0; other < 3; ++other)
                if (other != axis && !(box->min[other] - bcEpsilon < p[other] && p[other] < box->max[other] + bcEpsilon))
                    return false;
            return true;
        };
        if (bWalkFeature(planeTest, &plane, BCOLLREQ_POINT, parameters, onFace))
            return 1;
    }
    return 0;
}

int bCollideAABoxLines(const _TBCollisionAABox* box, TBCollisionFunc lineTest, _TBCollisionParameters* parameters)
{
    const _TBCollisionAABox& query = parameters->box;
    TBVector centre;
    bmVectorCombine(centre, box->min, 0.5f, box->max, 0.5f);
    const auto leaves = [&](const _TBCollision& record) {
        for (int a = 0; a < 3; ++a)
            if (!(record.normal[a] * (record.point[a] - centre[a]) > -bcEpsilon))
                return false;
        return true;
    };
    for (const auto& ends : bCollisionBoxLineList) {
        _TBCollisionLine edge;
        bBoxCorner(edge.start, box, ends[0]);
        bBoxCorner(edge.end, box, ends[1]);
        bool beyond = false;
        for (int a = 0; a < 3; ++a)
            beyond = beyond || (edge.start[a] < query.min[a] && edge.end[a] < query.min[a]) ||
                     (edge.start[a] > query.max[a] && edge.end[a] > query.max[a]);
        if (beyond)
            continue;
        if (bWalkFeature(lineTest, &edge, BCOLLREQ_POINT | BCOLLREQ_NORMAL, parameters, leaves))
            return 1;
    }
    return 0;
}

int bcCollideSphereAABoxStatic(const _TBCollisionSphere* sphere, const _TBCollisionAABox* box, const float*,
                               const float*, const float* reference, int flags, _TBCollision* records, int)
{
    const float* o = sphere->centre;
    const float r = sphere->radius;
    bClearInside(records);
    float lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
        lo[a] = box->min[a] - o[a];
        hi[a] = o[a] - box->max[a];
        if (!(lo[a] < r && hi[a] < r))
            return 0;
    }
    // From the centre to the nearest point of the box.
    TBVector v = {0.0f, 0.0f, 0.0f, 1.0f};
    for (int a = 0; a < 3; ++a)
        v[a] = lo[a] > 0.0f ? lo[a] : hi[a] > 0.0f ? -hi[a] : 0.0f;
    TBVector point, normal = {0.0f, 0.0f, 0.0f, 1.0f};
    float depth;
    if (!bmVectorIsZero(v)) {
        const float squared = bmVectorSquaredLen(v);
        if (squared > r * r)
            return 0;
        bmVectorAdd(point, o, v);
        bmVectorNegate(normal, v);
        const float length = std::sqrt(squared);
        if (!(flags & BCOLLREQ_UNNORMALISED))
            bmVectorCDiv(normal, normal, length);
        depth = r - length;
    } else {
        // Out through the nearest face; on ties y before x, z only when nearer.
        bmVectorCopy(point, o);
        float d[3];
        for (int a = 0; a < 3; ++a)
            d[a] = std::fmin(o[a] - box->min[a], box->max[a] - o[a]);
        const int k = d[0] < d[1] ? (d[2] < d[0] ? 2 : 0) : (d[2] < d[1] ? 2 : 1);
        normal[k] = o[k] - box->min[k] < box->max[k] - o[k] ? -1.0f : 1.0f;
        depth = r + d[k];
    }
    bRestRecord(records, point, normal, reference ? reference : o, depth, flags);
    return 1;
}

int bcCollideSphereAABox(const _TBCollisionSphere* sphere, const _TBCollisionAABox* box, const float* motion,
                         const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity)
{
    const float* where = reference ? reference : sphere->centre;
    if (!motion && !motion2)
        return bcCollideSphereAABoxStatic(sphere, box, nullptr, nullptr, where, flags, records, capacity);
    bClearInside(records);
    _TBCollisionParameters p = bSphereParameters(sphere, motion, motion2, where, flags, records, capacity);
    return bWalkBox(box, &p);
}

int bcCollideSphereBox(const _TBCollisionSphere* sphere, const _TBCollisionBox* box, const float* motion,
                       const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity)
{
    const float* where = reference ? reference : sphere->centre;
    bClearInside(records);
    const _TBCollisionAABox twin = bBoxTwin(box);
    _TBCollisionFrame frame;
    bFrameSet(&frame, box->centre, box->orientation);
    _TBCollisionSphere local = *sphere;
    bFramePointToLocal(&frame, local.centre, sphere->centre);
    if (!motion && !motion2) {
        const int count = bcCollideSphereAABoxStatic(&local, &twin, nullptr, nullptr, where, flags, records, capacity);
        return bFrameResult(&frame, count, false, where, flags, records);
    }
    TBVector turned;
    // Times are asked for so that positions at impact can be given in world space.
    const int inner = (flags & BCOLLREQ_POSITION) ? flags | BCOLLREQ_TIME : flags;
    _TBCollisionParameters p = bSphereParameters(&local, bFrameMotionToLocal(&frame, turned, motion), motion2, where,
                                                 inner, records, capacity);
    const int count = bWalkBox(&twin, &p);
    if (count && (flags & BCOLLREQ_STOPINSIDE) && (records[0].startedInside & BCOLLISION_STARTEDINSIDE))
        return 1;
    bMovingRecordsToWorld(&frame, records, count, where, motion, flags);
    return count;
}
