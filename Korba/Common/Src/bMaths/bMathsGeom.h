// Geometric queries on lines, segments and planes, a 3x3 solve, and the
// inertia tensors of collision primitives.
#pragma once
#include "bCollision/bCollisionTypes.h"
#include "bMaths/bMathsTypes.h"

// closest may be null in the two distance functions.
float bmVectorDistanceFromInfiniteLine(const TBVector a, const TBVector b, const TBVector p, TBVector closest);
float bmVectorDistanceFromLineSection(const TBVector a, const TBVector b, const TBVector p, TBVector closest);
void bmGeomGetClosestPointOnInfiniteLine(const TBVector origin, const TBVector direction, const TBVector p,
                                         TBVector out);
// On the segment from the origin to seg: 0 at the origin, 1 inside, 2 at seg.
int bmGeomGetClosestPointOnOriginLineSegment(const TBVector seg, const TBVector p, TBVector out);
float bmGeomDistanceFromLine(const _TBCollisionLine* line, const TBVector p, TBVector closest);
// Closest approach of the line p1-p2 and the line p3-p4: p1 + t1 (p2 - p1) and
// p3 + t2 (p4 - p3). Returns 0 for parallel lines, leaving t1 and t2 alone.
// Each output may be null.
int bmVectorIntersectInfiniteLines(const TBVector p1, const TBVector p2, const TBVector p3, const TBVector p4,
                                   float* distance, float* t1, float* t2);
// plane = (n, d) with unit normal n and n . x = d.
void bmVectorGetPlaneContainingPoints(TBVector plane, const TBVector pa, const TBVector pb, const TBVector pc);
// Approximate x with x . A = b for the 3x3 part A: two Gauss-Seidel sweeps.
void bmMatrix33Solve(const TBMatrix matrix, TBVector x, const TBVector b);

// Flag bit 0: symmetry axis Y instead of Z (line along Y instead of X; boxes
// exchange s2 and s3). Kinds without a formula leave the tensor untouched.
void bmSetMomentOfInertia(TBMatrix tensor, EBBodyType kind, float mass, float s1, float s2, float s3, int flags);
// Adds a part displaced by offset; only the part's diagonal is read.
void bmAddMomentOfInertia(TBMatrix tensor, const TBVector offset, const TBMatrix part, float mass);
