// The geometry of segments that the whole collision layer shares: the
// closest points of two segments, the distance of two lines, clamping a point
// onto a segment or a triangle, the core of a capsule and turns about a
// point. Vectors are row vectors (v . M).
#pragma once
#include "bCollision/bCollisionTypes.h"

// The closest points of two segments, written to pointA and pointB (an end
// point whole, any other point x, y, z only); returns their distance, or
// -1.0 when a non-zero maximum distance is exceeded (the points are still
// written). Overlapping parallel segments meet at the middle of the overlap.
float bcSegmentSegmentClosestPoint(TBVector pointA, TBVector pointB, const _TBCollisionLine* a,
                                   const _TBCollisionLine* b, float maximumDistance);
// The distance of the two infinite lines through the segments; 0 for
// parallel lines.
float bLineLineDist(const _TBCollisionLine* a, const _TBCollisionLine* b);
// Replaces the point by the nearest point of the segment; a segment of no
// length gives its start.
void bcClampPointToLine(const TBVector start, const TBVector end, TBVector point);
// Replaces the point by its projection onto the triangle's plane when that
// lies inside the triangle (within bcEpsilon), else by the point clamped
// onto the nearest edge; a degenerate triangle leaves it unchanged.
void bcClampPointToTriangle(const _TBCollisionTriangle* triangle, TBVector point);
// The capsule's core segment, from its base point along its turned +Y axis
// (the end's w is 0).
void bcLineFromCapsule(_TBCollisionLine* line, const _TBCollisionCapsule* capsule);
// centre + (point - centre) turned by the quaternion; x, y, z written.
void bcRotateAroundPointByQuat(TBVector out, const TBVector point, const TBVector centre, const TBQuaternion q);
// The same with the 3x3 part of a matrix.
void bcRotateAroundPointByMat(TBVector out, const TBVector point, const TBVector centre, const TBMatrix m);
