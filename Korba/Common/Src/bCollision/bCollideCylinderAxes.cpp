// The separating-axis tests of cylinders against triangles and boxes, and
// the forms that move the pair into the cylinder's or the box's frame.
#include <cmath>

#include "bCollision/bCollideAxes.h"
#include "bCollision/bCollideCylinder.h"
#include "bCollision/bCollideGeometry.h"
#include "bMaths/bMaths.h"

namespace {

// An oriented cylinder's deepest point against a normal, and its point
// nearest a point, in world terms, by the frame of its base.
void bTurnedSupport(const _TBCollisionFrame* frame, const _TBCollisionCylinder* cylinder, float* out,
                    const float* normal)
{
    // The normal is a direction, so only the 3x3 part of the frame turns it and the base's place
    // does not enter. The support point is found in the cylinder's own terms, so out holds a local
    // point until the last call.
    TBVector local;
    bmMatMultiply33Vector2(local, frame->toLocal, normal);
    bCylinderSupportLocal(out, cylinder->radius, cylinder->height, local);
    bFramePointToWorld(frame, out);
}

void bTurnedClosest(const _TBCollisionFrame* frame, const _TBCollisionCylinder* cylinder, float* out,
                    const float* p)
{
    // The point is read into local before out is written, so p and out may be the same array, as
    // the projection loop of the box test relies on.
    TBVector local;
    bFramePointToLocal(frame, local, p);
    bCylinderClosestLocal(out, local, cylinder->radius, cylinder->height);
    bFramePointToWorld(frame, out);
}

void bClampIntoBox(float* p, const _TBCollisionAABox* box)
{
    // A point already within the box stays as it is; outside, each coordinate stops at its own
    // bound, so x = 5 against 0 to 2 gives 2. The w is not touched.
    for (int a = 0; a < 3; ++a)
        p[a] = std::fmin(std::fmax(p[a], box->min[a]), box->max[a]);
}

}   // namespace

int bcCollideAACylinderTriangle(const _TBCollisionAACylinder* cylinder, const _TBCollisionTriangle* triangle,
                                const float* motion, const float* motion2, const float* reference, int flags,
                                _TBCollision* records, int)
{
    const float* b = cylinder->base;
    const float r = cylinder->radius, H = cylinder->height;
    bClearInside(records);
    _TBAxisBest best;
    const auto cylinderOn = [&](const float* k) { return bCylinderInterval(bmVectorDot(b, k), k, r, H); };
    // One separating axis ends the test. The second check keeps a best without an axis from
    // reaching the code below, which reads its normal and depth.
    if (!bUprightTriangleAxes(&best, triangle, b, H, cylinderOn) || !bAxisFound(best))
        return 0;
    // Only the presence of a motion pointer counts here, not its length, so a motion of zero still
    // marks the record.
    if (bStopsInside(records, motion || motion2, flags))
        return 1;
    TBVector point;
    // The support point is relative to the base, so the base must be added before the clamp, which
    // works in the triangle's coordinates. A degenerate triangle leaves the point on the cylinder.
    bCylinderSupportLocal(point, r, H, best.normal);
    bmVectorAdd(point, b);
    bcClampPointToTriangle(triangle, point);
    bRestRecord(records, point, best.normal, reference ? reference : b, best.depth, flags);
    return 1;
}

int bcCollideCylinderAABox(const _TBCollisionCylinder* cylinder, const _TBCollisionAABox* box, const float* motion,
                           const float* motion2, const float* reference, int flags, _TBCollision* records, int)
{
    const float* b = cylinder->base;
    const float r = cylinder->radius, H = cylinder->height;
    bClearInside(records);
    _TBCollisionFrame frame;
    bFrameSetRelative(&frame, b, cylinder->orientation);
    // With row vectors, row 1 of toWorld is the local +Y axis in world terms, which is the
    // cylinder's axis.
    const float* u = frame.toWorld[1];
    _TBAxisBest best;
    const float along = bmVectorDot(b, u);
    // With u of unit length the cylinder covers its base's projection plus its height: a base at 2
    // with H = 3 gives 2 to 5.
    if (!bAxisTest(&best, u, {along, along + H}, bAABoxInterval(box, u), 0))
        return 0;
    if (!bAcrossAxisAxes(&best, u, b, r, box))
        return 0;
    for (int i = 0; i < 3; ++i) {
        TBVector k = {0.0f, 0.0f, 0.0f, 0.0f};
        k[i] = 1.0f;
        // On a world axis the box's interval is simply its min and max, so only the cylinder's has
        // to be worked out through the frame.
        if (!bAxisTest(&best, k, bTurnedCylinderInterval(&frame, r, H, k), {box->min[i], box->max[i]}, 0))
            return 0;
    }
    if (!bAxisFound(best))
        return 0;
    if (bStopsInside(records, motion || motion2, flags))
        return 1;
    TBVector point = {0.0f, 0.0f, 0.0f, 1.0f};
    if (flags & BCOLLREQ_POINT) {
        // Half-way between the box's deepest corner and the cylinder's deepest
        // point, then projected onto the box and the cylinder in turn.
        TBVector corner, support;
        // The normal points from the box to the cylinder, so the deepest corner is the farthest
        // along it. A zero component takes min: normal (0, 1, 0) on a box from 0 to 2 gives (0, 2,
        // 0).
        for (int a = 0; a < 3; ++a)
            corner[a] = best.normal[a] > 0.0f ? box->max[a] : box->min[a];
        bTurnedSupport(&frame, cylinder, support, best.normal);
        bmVectorCombine(point, corner, 0.5f, support, 0.5f);
        // The number of passes is fixed, with no test for convergence. Each ends on the cylinder,
        // so the result belongs to the cylinder and may still lie slightly off the box.
        for (int pass = 0; pass < 4; ++pass) {
            bClampIntoBox(point, box);
            bTurnedClosest(&frame, cylinder, point, point);
        }
    }
    bRestRecord(records, point, best.normal, reference ? reference : b, best.depth, flags);
    return 1;
}

int bcCollideCylinderTriangle(const _TBCollisionCylinder* cylinder, const _TBCollisionTriangle* triangle,
                              const float* motion, const float* motion2, const float* reference, int flags,
                              _TBCollision* records, int capacity)
{
    // The default reference is settled here from the world-space cylinder, before the upright twin
    // takes its place in the test.
    return bTriangleInUprightFrame(cylinder, bUprightTwin<_TBCollisionAACylinder>(cylinder),
                                   bcCollideAACylinderTriangle, triangle, motion || motion2,
                                   reference ? reference : cylinder->base, flags, records, capacity);
}

int bcCollideAACylinderBox(const _TBCollisionAACylinder* cylinder, const _TBCollisionBox* box, const float* motion,
                           const float* motion2, const float* reference, int flags, _TBCollision* records,
                           int capacity)
{
    // Once the box is axis-aligned the upright cylinder will in general be tilted, so it is first
    // given an orientated form that bcCollideCylinderAABox can take.
    const auto oriented = bOrientedUpright<_TBCollisionCylinder>(cylinder);
    return bInBoxFrame(oriented, box, false, bcCollideCylinderAABox, motion || motion2,
                       reference ? reference : cylinder->base, flags, records, capacity);
}

int bcCollideCylinderBox(const _TBCollisionCylinder* cylinder, const _TBCollisionBox* box, const float* motion,
                         const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity)
{
    return bInBoxFrame(*cylinder, box, true, bcCollideCylinderAABox, motion || motion2,
                       reference ? reference : cylinder->base, flags, records, capacity);
}
