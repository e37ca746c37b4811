// Bounding boxes of every primitive kind, static and swept, and the centre
// and radius of a triangle list.
#include <cfloat>
#include <cmath>

#include "bCollision/bCollide.h"
#include "bCollision/bCollisionInternal.h"
#include "bCollision/bCollisionMesh.h"
#include "bMaths/bMaths.h"

namespace {

// A box spanning value +- extent on x, y and z.
void bCentredBox(_TBCollisionAABox* box, const float* centre, float extent)
{
    // Only x, y and z are written, so the corners keep whatever w they had. The extent must not be
    // negative, or min and max change places.
    for (int a = 0; a < 3; ++a) {
        box->min[a] = centre[a] - extent;
        box->max[a] = centre[a] + extent;
    }
}

// The box of local points turned by q and moved to `origin`, the first point
// starting both corners.
void bTurnedBox(_TBCollisionAABox* box, const float* origin, const float* q, const float (*points)[3], int count)
{
    // The translation goes in the fourth row, so one multiplication both turns and moves a point,
    // provided the point carries w = 1. The result is the tightest world box round the given
    // points, and so round their convex hull. With a count of 0 the box would be left unwritten.
    TBMatrix m;
    bmQuatToMatrix(m, q);
    m[3][0] = origin[0];
    m[3][1] = origin[1];
    m[3][2] = origin[2];
    for (int i = 0; i < count; ++i) {
        TBVector p = {points[i][0], points[i][1], points[i][2], 1.0f};
        bmMatMultiplyVector(m, p);
        // All four components are taken, so unlike the centred and upright boxes this one also
        // fills w.
        for (int a = 0; a < 4; ++a) {
            if (i == 0 || p[a] < box->min[a])
                box->min[a] = p[a];
            // This is a test of its own and not an else: the first point has to set both corners,
            // whatever the box held before.
            if (i == 0 || p[a] > box->max[a])
                box->max[a] = p[a];
        }
    }
}

// The eight corners (+-x, y0 or y1, +-z), (-x, y0, -z) first.
void bCorners(float (*corners)[3], float x, float y0, float y1, float z)
{
    // Each bit of the index picks one side: bit 0 for x, bit 1 for y, bit 2 for z. Index 5 (binary
    // 101) is therefore (x, y0, z).
    for (int i = 0; i < 8; ++i) {
        corners[i][0] = (i & 1) ? x : -x;
        corners[i][1] = (i & 2) ? y1 : y0;
        corners[i][2] = (i & 4) ? z : -z;
    }
}

// The base is the middle of the bottom face, so the box grows both ways in x and z but only
// upwards in y. A base at y = 2 with height 3 spans y from 2 to 5. The w of the corners is not
// written.
void bUprightBox(_TBCollisionAABox* box, const float* base, float radius, float height)
{
    box->min[0] = base[0] - radius;
    box->min[1] = base[1];
    box->min[2] = base[2] - radius;
    box->max[0] = base[0] + radius;
    box->max[1] = base[1] + height;
    box->max[2] = base[2] + radius;
}

}   // namespace

// --------------------------------------------------------------- static boxes
void bcPointGetStaticBounds(const _TBCollisionPoint* point, _TBCollisionAABox* box)
{
    bmVectorCopy(box->min, point->position);
    bmVectorCopy(box->max, point->position);
}

void bcLineGetStaticBounds(const _TBCollisionLine* line, _TBCollisionAABox* box)
{
    // The ends may come in either order. A line along an axis gives a box of no thickness on the
    // other two.
    for (int a = 0; a < 3; ++a) {
        box->min[a] = std::fmin(line->start[a], line->end[a]);
        box->max[a] = std::fmax(line->start[a], line->end[a]);
    }
}

void bcTriangleGetStaticBounds(const _TBCollisionTriangle* triangle, _TBCollisionAABox* box)
{
    // Both corners start at the first vertex, so min never exceeds max and a later value can move
    // only one of them. That is what allows the else below.
    bmVectorCopy(box->min, triangle->vertex[0]);
    bmVectorCopy(box->max, triangle->vertex[0]);
    for (int v = 1; v < 3; ++v)
        for (int a = 0; a < 3; ++a) {
            const float value = triangle->vertex[v][a];
            if (value < box->min[a])
                box->min[a] = value;
            else if (value > box->max[a])
                box->max[a] = value;
        }
}

void bcAACylinderGetStaticBounds(const _TBCollisionAACylinder* cylinder, _TBCollisionAABox* box)
{
    bUprightBox(box, cylinder->base, cylinder->radius, cylinder->height);
}

// The box is taken round the square prism that encloses the cylinder, with the base at local y =
// 0. It holds the cylinder but can be loose: with radius 1, a turn of 45 degrees about its own
// axis widens the box to about 1.41 each way, although the round side still reaches only 1.
void bcCylinderGetStaticBounds(const _TBCollisionCylinder* cylinder, _TBCollisionAABox* box)
{
    float corners[8][3];
    bCorners(corners, cylinder->radius, 0.0f, cylinder->height, cylinder->radius);
    bTurnedBox(box, cylinder->base, cylinder->orientation, corners, 8);
}

void bcAABoxGetStaticBounds(const _TBCollisionAABox* aaBox, _TBCollisionAABox* box) { *box = *aaBox; }

void bcBoxGetStaticBounds(const _TBCollisionBox* obb, _TBCollisionAABox* box)
{
    const float* h = obb->halfExtents;
    float corners[8][3];
    // The origin is the box's centre here, not its base, so y runs from -h[1] to h[1]. The eight
    // corners are the solid's own, which makes the result exact.
    bCorners(corners, h[0], -h[1], h[1], h[2]);
    bTurnedBox(box, obb->centre, obb->orientation, corners, 8);
}

void bcSphereGetStaticBounds(const _TBCollisionSphere* sphere, _TBCollisionAABox* box)
{
    bCentredBox(box, sphere->centre, sphere->radius);
}

void bcAACapsuleGetStaticBounds(const _TBCollisionAACapsule* capsule, _TBCollisionAABox* box)
{
    bCentredBox(box, capsule->base, capsule->radius);
    // The centred box covers the ball round the base point, and raising the top by the length
    // takes in the ball at the other end. Radius 1 and length 3 from y = 0 give y from -1 to 4.
    box->max[1] += capsule->length;
}

void bcCapsuleGetStaticBounds(const _TBCollisionCapsule* capsule, _TBCollisionAABox* box)
{
    // Only the two ends of the inner segment are turned. The radius is added afterwards in world
    // space, because a ball reaches equally far on each axis however it is turned; this makes the
    // box exact.
    const float ends[2][3] = {{0.0f, 0.0f, 0.0f}, {0.0f, capsule->length, 0.0f}};
    bTurnedBox(box, capsule->base, capsule->orientation, ends, 2);
    for (int a = 0; a < 3; ++a) {
        box->min[a] -= capsule->radius;
        box->max[a] += capsule->radius;
    }
}

void bcAAConeGetStaticBounds(const _TBCollisionAACone* cone, _TBCollisionAABox* box)
{
    // The base disc sets the width and the apex stands above its middle, so a cone has the same
    // upright box as a cylinder of its radius and height.
    bUprightBox(box, cone->base, cone->radius, cone->height);
}

void bcConeGetStaticBounds(const _TBCollisionCone* cone, _TBCollisionAABox* box)
{
    const float r = cone->radius;
    // The four corners of the square round the base disc, then the apex. No upper corners are
    // needed because the cone narrows to that one point.
    const float points[5][3] = {{-r, 0.0f, -r}, {r, 0.0f, -r}, {-r, 0.0f, r}, {r, 0.0f, r}, {0.0f, cone->height, 0.0f}};
    bTurnedBox(box, cone->base, cone->orientation, points, 5);
}

// ---------------------------------------------------------------- swept boxes
void bcPointGetBounds(const _TBCollisionPoint* point, _TBCollisionAABox* box, const float* motion, const float*,
                      const float*)
{
    bcPointGetStaticBounds(point, box);
    bSweepBox(box, motion);
}

void bcLineGetBounds(const _TBCollisionLine* line, _TBCollisionAABox* box, const float* motion, const float*,
                     const float*)
{
    bcLineGetStaticBounds(line, box);
    bSweepBox(box, motion);
}

void bcTriangleGetBounds(const _TBCollisionTriangle* triangle, _TBCollisionAABox* box, const float* motion,
                         const float*, const float*)
{
    bcTriangleGetStaticBounds(triangle, box);
    bSweepBox(box, motion);
}

void bcPlaneGetBounds(const _TBCollisionPlane* plane, _TBCollisionAABox* box, const float*, const float*, const float*)
{
    bmVectorSet(box->min, -FLT_MAX, -FLT_MAX, -FLT_MAX, 1.0f);
    bmVectorSet(box->max, FLT_MAX, FLT_MAX, FLT_MAX, 1.0f);
    // Only a normal with x and z exactly zero narrows the box; the slightest tilt leaves it
    // unbounded. For the normal (0,1,0) and distance 2, the space on or behind the plane is y <=
    // 2, so the top drops to 2. Motion is ignored.
    if (plane->normal[0] == 0.0f && plane->normal[2] == 0.0f)
        box->max[1] = plane->distance;
}

void bcTriListGetBounds(const _TBCollisionTriangleList* list, _TBCollisionAABox* box, const float* motion, const float*,
                        const float*)
{
    // The stored centre and radius are used and the triangles are not read, so
    // bcTriangleListSetBounds has to run again after any vertex changes, or this cube no longer
    // fits the list.
    bCentredBox(box, list->centre, list->radius);
    bSweepBox(box, motion);
}

void bcAACylinderGetBounds(const _TBCollisionAACylinder* cylinder, _TBCollisionAABox* box, const float* motion,
                           const float*, const float*)
{
    bcAACylinderGetStaticBounds(cylinder, box);
    bSweepBox(box, motion);
}

void bcCylinderGetBounds(const _TBCollisionCylinder* cylinder, _TBCollisionAABox* box, const float* motion,
                         const float*, const float*)
{
    // The orientation is not read: the cube holds the cylinder however it is turned about its
    // base. The furthest point, on the far rim, is sqrt(r*r + h*h) away, which r + h always
    // covers; radius 3 and height 4 reach 5 against an extent of 7. The static box is usually
    // tighter but has to turn eight corners.
    bCentredBox(box, cylinder->base, cylinder->radius + cylinder->height);
    bSweepBox(box, motion);
}

void bcAABoxGetBounds(const _TBCollisionAABox* aaBox, _TBCollisionAABox* box, const float* motion, const float*,
                      const float*)
{
    *box = *aaBox;
    bSweepBox(box, motion);
}

void bcBoxGetBounds(const _TBCollisionBox* obb, _TBCollisionAABox* box, const float* motion, const float*, const float*)
{
    // Half the diagonal is the distance to a corner, so this cube holds the box in every
    // orientation. Half extents 1, 2 and 2 give an extent of 3.
    bCentredBox(box, obb->centre, bmVectorLen(obb->halfExtents));
    bSweepBox(box, motion);
}

void bcSphereGetBounds(const _TBCollisionSphere* sphere, _TBCollisionAABox* box, const float* motion, const float*,
                       const float*)
{
    bcSphereGetStaticBounds(sphere, box);
    bSweepBox(box, motion);
}

void bcAACapsuleGetBounds(const _TBCollisionAACapsule* capsule, _TBCollisionAABox* box, const float* motion,
                          const float*, const float*)
{
    bcAACapsuleGetStaticBounds(capsule, box);
    bSweepBox(box, motion);
}

void bcCapsuleGetBounds(const _TBCollisionCapsule* capsule, _TBCollisionAABox* box, const float* motion, const float*,
                        const float*)
{
    // The far tip of the capsule lies exactly this distance from the base, so no turn about the
    // base can leave the cube.
    bCentredBox(box, capsule->base, capsule->radius + capsule->length);
    bSweepBox(box, motion);
}

void bcAAConeGetBounds(const _TBCollisionAACone* cone, _TBCollisionAABox* box, const float* motion, const float*,
                       const float*)
{
    bcAAConeGetStaticBounds(cone, box);
    bSweepBox(box, motion);
}

void bcConeGetBounds(const _TBCollisionCone* cone, _TBCollisionAABox* box, const float* motion, const float*,
                     const float*)
{
    // The apex is the height away from the base and the rim the radius away, so their sum covers
    // both in any orientation.
    bCentredBox(box, cone->base, cone->radius + cone->height);
    bSweepBox(box, motion);
}

// The centre is the mean of all the vertices, one shared by several triangles counting once for
// each, and the radius is the distance to the furthest of them. The sphere holds the whole list
// but need not be the smallest. The single triangle (0,0,0), (3,0,0), (0,3,0) gives the centre
// (1,1,0) and a radius of about 2.24.
void bcTriangleListSetBounds(_TBCollisionTriangleList* list)
{
    TBVector centre = {0.0f, 0.0f, 0.0f, list->centre[3]};
    float radius = 0.0f;
    // An empty list skips the division by zero and ends with its centre at the origin and radius
    // 0, replacing any earlier values.
    if (list->count > 0) {
        for (int t = 0; t < list->count; ++t)
            for (const float* v : list->triangles[t].vertex)
                bmVectorAdd(centre, v);
        // The product is widened first, since three times a large 32-bit count could overflow.
        bmVectorCMul(centre, 1.0f / float(3 * int64_t(list->count)));
        // The distances need a second pass because the centre is known only once every vertex has
        // been added.
        for (int t = 0; t < list->count; ++t)
            for (const float* v : list->triangles[t].vertex)
                radius = std::fmax(radius, bmVectorDistance(centre, v));
    }
    bmVectorCopy(list->centre, centre);
    list->radius = radius;
}

// ------------------------------------------------------------------ tables
const std::array<TBCollisionBoundsFunc, BCOLLTABLE_WIDTH> bColPrimBoundsList = {
    bcUntypedBounds<bcPointGetBounds>,      bcUntypedBounds<bcLineGetBounds>,
    bcUntypedBounds<bcTriangleGetBounds>,   bcUntypedBounds<bcPlaneGetBounds>,
    bcUntypedBounds<bcTriListGetBounds>,    bcUntypedBounds<bcMeshGetBounds>,
    bcUntypedBounds<bcAACylinderGetBounds>, bcUntypedBounds<bcCylinderGetBounds>,
    bcUntypedBounds<bcAABoxGetBounds>,      bcUntypedBounds<bcBoxGetBounds>,
    bcUntypedBounds<bcSphereGetBounds>,     bcUntypedBounds<bcAACapsuleGetBounds>,
    bcUntypedBounds<bcCapsuleGetBounds>,    nullptr,
    bcUntypedBounds<bcTriListGetBounds>,    bcUntypedBounds<bcAAConeGetBounds>,
    bcUntypedBounds<bcConeGetBounds>,
};

// This table is indexed like the one above, so the two must keep the same order. Planes and both
// triangle-list entries have swept bounds but are null here, so a caller has to check the entry
// before calling it.
const std::array<TBCollisionStaticBoundsFunc, BCOLLTABLE_WIDTH> bColPrimStaticBoundsList = {
    bcUntypedStaticBounds<bcPointGetStaticBounds>,
    bcUntypedStaticBounds<bcLineGetStaticBounds>,
    bcUntypedStaticBounds<bcTriangleGetStaticBounds>,
    nullptr,
    nullptr,
    bcUntypedStaticBounds<bcMeshGetStaticBounds>,
    bcUntypedStaticBounds<bcAACylinderGetStaticBounds>,
    bcUntypedStaticBounds<bcCylinderGetStaticBounds>,
    bcUntypedStaticBounds<bcAABoxGetStaticBounds>,
    bcUntypedStaticBounds<bcBoxGetStaticBounds>,
    bcUntypedStaticBounds<bcSphereGetStaticBounds>,
    bcUntypedStaticBounds<bcAACapsuleGetStaticBounds>,
    bcUntypedStaticBounds<bcCapsuleGetStaticBounds>,
    nullptr,
    nullptr,
    bcUntypedStaticBounds<bcAAConeGetStaticBounds>,
    bcUntypedStaticBounds<bcConeGetStaticBounds>,
};
