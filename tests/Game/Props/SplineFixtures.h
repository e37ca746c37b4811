// Splines made in code for the tests and benchmarks: straight segments
// through given knots, as a world file's linear spline would hold them.
#pragma once
#include <cmath>
#include <vector>

#include "Props/CWorldNodeSpline.h"
#include "bKernel/heap/bHeap.h"

struct SplineFixtureKnot {
    float x, y, z;
    float roll = 0.0f;   // of the segment that starts here, degrees
};

// A spline of straight segments through the knots, each of speed 1 with its length (and the spline's
// lengths) set; not fixed up. The caller deletes it. A kind of spline built on the game's may be asked for.
template <class Spline = CWorldNodeSpline>
Spline* LinearSplineThrough(const std::vector<SplineFixtureKnot>& knots)
{
    auto* spline = new ("File", 0, BALLOC_GAME) Spline;
    const int count = int(knots.size());
    spline->knots =
        static_cast<TFSplineKnot*>(bkHeapCalloc(unsigned(count * sizeof(TFSplineKnot)), 0, "File", 0, BALLOC_GAME));
    spline->knotCount = count;
    for (int i = 0; i < count; i++) {
        spline->knots[i].position[0] = knots[size_t(i)].x;
        spline->knots[i].position[1] = knots[size_t(i)].y;
        spline->knots[i].position[2] = knots[size_t(i)].z;
    }
    if (count < 2)
        return spline;
    spline->segments = static_cast<TFSplineSegment*>(
        bkHeapCalloc(unsigned((count - 1) * sizeof(TFSplineSegment)), 0, "File", 0, BALLOC_GAME));
    spline->segmentCount = count - 1;
    for (int i = 0; i + 1 < count; i++) {
        TFSplineSegment& s = spline->segments[i];
        s.kind = FSPLINESEGMENT_LINEAR;
        s.start = &spline->knots[i];
        s.end = &spline->knots[i + 1];
        float lengthSquared = 0.0f;
        for (int k = 0; k < 3; k++) {
            s.controlA[k] = s.end->position[k] - s.start->position[k];
            lengthSquared += s.controlA[k] * s.controlA[k];
        }
        s.segmentLength = std::sqrt(lengthSquared);
        s.roll = knots[size_t(i)].roll;
        s.speed = 1.0f;
        spline->length += s.segmentLength;
        spline->totalLength += s.segmentLength;
    }
    return spline;
}
