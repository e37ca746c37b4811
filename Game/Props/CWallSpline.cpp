/*
 * Works out in advance how a crawler is turned on each segment of a wall path, once for each
 * direction of travel. Fix-up pass 0 runs the base first, then takes the direction from the
 * segment's two knots and the roll from its class. The results go into two heap arrays indexed by
 * segment, which the destructor frees; a knot moved later does not change them.
 */
#include "Props/CWallSpline.h"

#include "Framework/Main/GameNodeFactories.h"
#include "GameSchema/fEntityClasses.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"

namespace {

constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;

float SegmentRoll(const TFSplineSegment& segment)
{
    CFEntityClass* settings = segment.entityClass;
    if (!settings || !settings->HasClass(FENTITYCLASSID_WALLSPLINESEGMENT))
        return 0.0f;
    return static_cast<CECWallSplineSegment*>(settings)->fRollAngle;
}

// Looking along the direction, rolled by the angle (radians), normalised; a
// direction of no length gives no turn at all.
void LookAlong(TBQuaternion out, const TBVector direction, float roll)
{
    if (direction[0] == 0.0f && direction[1] == 0.0f && direction[2] == 0.0f) {
        bmQuatCopy(out, bIdentityQuaternion);
        return;
    }
    bmDirectionToQuat(out, direction, roll);
    bmQuatNorm(out, out);
}

}   // namespace

CWallSpline::~CWallSpline()
{
    bkHeapFree(m_pForwardOrientations);
    bkHeapFree(m_pBackwardOrientations);
}

void CWallSpline::PostLoadFixup(CFMode_World* world, int pass)
{
    CWorldNodeSpline::PostLoadFixup(world, pass);
    // The pointer test keeps a repeated pass 0 from allocating again and losing the first arrays.
    // Without segments both pointers stay null.
    if (pass != 0 || segmentCount <= 0 || m_pForwardOrientations)
        return;
    const unsigned size = unsigned(segmentCount) * sizeof(TBQuaternion);
    m_pForwardOrientations = static_cast<TBQuaternion*>(bkHeapAlloc(size, "File", 0, BALLOC_GAME));
    m_pBackwardOrientations = static_cast<TBQuaternion*>(bkHeapAlloc(size, "File", 0, BALLOC_GAME));
    for (int i = 0; i < segmentCount; i++) {
        const float* a = segments[i].start->position;
        const float* b = segments[i].end->position;
        const TBVector forward = {b[0] - a[0], b[1] - a[1], b[2] - a[2], 1.0f};
        const TBVector backward = {-forward[0], -forward[1], -forward[2], 1.0f};
        const float roll = SegmentRoll(segments[i]) * kDegreesToRadians;
        // Turning the view round also reverses the sense of a roll about it, so the signs differ
        // to keep one tilt in the world: 90 degrees becomes -1.57 forward and +1.57 backward.
        LookAlong(m_pForwardOrientations[i], forward, -roll);
        LookAlong(m_pBackwardOrientations[i], backward, roll);
    }
}

CFWorldNode* NodeFactory_CWallSpline() { return new ("File", 0, BALLOC_GAME) CWallSpline; }
