// Collision tests in the plane between a point, a segment and a circle, with
// the request flags and collision records of the 3D tests: a 2D point, normal
// and position at impact sit in the first two components of their fields.
// The segment tests against segments and solids project their problem onto
// a coordinate plane and call these at rest. Each test can also sweep its
// first primitive over a step, by a displacement and by a turn about a pivot;
// a moving call that finds nothing at rest goes on to the swept form.
//
// Normals point from the second primitive towards the first; one shorter
// than the smallest normal float is left as it is rather than normalised.
#pragma once
#include "bCollision/bCollisionTypes.h"

struct _TBCollisionPoint2D {
    TBVector2D position;
};
using TBCollisionPoint2D = _TBCollisionPoint2D;

struct _TBCollisionLine2D {
    TBVector2D start;
    TBVector2D end;
};
using TBCollisionLine2D = _TBCollisionLine2D;

struct _TBCollisionCircle2D {
    TBVector2D centre;
    float radius;
};
using TBCollisionCircle2D = _TBCollisionCircle2D;

// The normal where no direction can be computed: (1, 0).
extern const TBVector2D defaultNormal2D;

// The signature of the 2D tests: first and second primitive, the first's
// displacement over the step (or null), its turn about the pivot in radians
// (counter-clockwise; 0 for none), the pivot (null: the first primitive's
// first point), request flags, records and capacity. A call is static when
// the motion is null and the angle 0.

// 1 when the two segments meet; touching ends and overlapping collinear
// segments count.
int GeomLineLine2D(const _TBCollisionLine2D* a, const _TBCollisionLine2D* b);
// A point on a segment: (distance x length)^2 within bcSquaredEpsilon; 0 or 1.
int bcCollidePointLine2D(const _TBCollisionPoint2D* point, const _TBCollisionLine2D* line, const float* motion,
                         float angle, const float* pivot, int flags, _TBCollision* records, int capacity);
// A point on a circle (within bcEpsilon) or, with flag 0x100, inside it
// (outside an inverted one); 0 or 1.
int bcCollidePointCircle2D(const _TBCollisionPoint2D* point, const _TBCollisionCircle2D* circle,
                           const float* motion, float angle, const float* pivot, int flags, _TBCollision* records,
                           int capacity);
// Two crossing segments: the crossing, the second's perpendicular and the
// nearer end's distance from its line; 0 or 1.
int bcCollideLineLine2D(const _TBCollisionLine2D* a, const _TBCollisionLine2D* b, const float* motion, float angle,
                        const float* pivot, int flags, _TBCollision* records, int capacity);
// The points where a segment crosses a circle (up to 2) or, with flag 0x100,
// one record for a segment inside it (outside an inverted one).
int bcCollideLineCircle2D(const _TBCollisionLine2D* line, const _TBCollisionCircle2D* circle, const float* motion,
                          float angle, const float* pivot, int flags, _TBCollision* records, int capacity);
// A disc against a segment, one record; with flag 0x1000 the segment's
// crossings with the circle instead.
int bcCollideCircleLine2D(const _TBCollisionCircle2D* circle, const _TBCollisionLine2D* line, const float* motion,
                          float angle, const float* pivot, int flags, _TBCollision* records, int capacity);
// Two circles: one penetration record, or with flag 0x1000 the points where
// their boundaries cross (up to 2, with their angles under flag 0x20).
int bcCollideCircleCircle2D(const _TBCollisionCircle2D* a, const _TBCollisionCircle2D* b, const float* motion,
                            float angle, const float* pivot, int flags, _TBCollision* records, int capacity);

// The swept forms of the 2D tests, by the test they continue.
enum EBCollision2DTest : int32_t {
    BCOLL2D_POINTLINE,
    BCOLL2D_POINTCIRCLE,
    BCOLL2D_LINELINE,
    BCOLL2D_LINECIRCLE,
    BCOLL2D_CIRCLELINE,
    BCOLL2D_CIRCLECIRCLE,
};
// Sweeps the first primitive of a moving call that found nothing at rest;
// returns the number of records.
int bCollideSwept2D(EBCollision2DTest test, const void* first, const void* second, const float* motion, float angle,
                    const float* pivot, int flags, _TBCollision* records, int capacity);
