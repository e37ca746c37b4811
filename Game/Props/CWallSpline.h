// A path over a wall or ceiling that a wall-crawling enemy follows. Besides
// the curve it keeps, for every segment, the crawler's orientation while it
// travels the segment forward (start knot to end knot) and backward: looking
// along the segment's chord, rolled about it by the segment's roll angle so
// that it lies flat on a sloping or overhanging surface. Both arrays are
// built on the first fix-up pass from each segment's roll (degrees, its
// WallSplineSegment class; 0 without one).
#pragma once

#include "Props/CWorldNodeSpline.h"
#include "bMaths/bMathsTypes.h"

class CWallSpline : public CWorldNodeSpline {
public:
    // Frees both orientation arrays.
    ~CWallSpline() override;
    // The spline's; on pass 0 the orientation of every segment both ways.
    void PostLoadFixup(CFMode_World* world, int pass) override;

    TBQuaternion* m_pForwardOrientations = nullptr;    // one per segment
    TBQuaternion* m_pBackwardOrientations = nullptr;   // one per segment
};
