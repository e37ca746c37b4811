// Streaks: textured ribbons between two points with a half width and a cap
// length at each end, sized on the screen or in the world.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "bDisplay/bSprite.h"
#include "bDisplay/bView.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsScalar.h"

namespace {

// How far in front a clipped streak's ends must be: transformed z + w.
constexpr float BSTREAK_NEARSIDE = 3.0f;

// One end of a clipped streak in world units.
struct TBStreakEnd {
    // The fourth component is carried and interpolated with the other three, because the view
    // projection transform in bdDrawStreakClipped reads all four.
    float point[4];
    float halfWidth, cap;
    int colour[4];
};

// Moves the end that lies behind the near side along the streak to it.
void bClipStreakEnd(TBStreakEnd& behind, const TBStreakEnd& front, float behindSum, float frontSum)
{
    // The sum z + w changes linearly along the streak, so t is the share of the way from the end
    // behind to the end in front. With sums -1 and 7, t = (-1 - 3) / (-1 - 7) = 0.5, and the sum
    // halfway is 3. The divisor cannot be 0, because the caller passes one sum at or below 3 and
    // one above it.
    const float t = (behindSum - BSTREAK_NEARSIDE) / (behindSum - frontSum);
    for (int k = 0; k < 4; ++k) {
        behind.point[k] += (front.point[k] - behind.point[k]) * t;
        // The change is cut towards zero, so the colour stays between those of the two ends: from
        // 200 towards 100 with t = 0.5 it becomes 150.
        behind.colour[k] += int(int64_t(float(front.colour[k] - behind.colour[k]) * t));
    }
    behind.halfWidth += (front.halfWidth - behind.halfWidth) * t;
    // Width and cap move by the same t as the point, which keeps the taper of the part that
    // remains visible.
    behind.cap += (front.cap - behind.cap) * t;
}

// World sizes at the end into screen units; false outside the clip range.
bool bStreakEndToScreen(TBStreakEnd& end)
{
    float width, cap;
    // A return of 0 means that the point was rejected, and width and cap are then not used.
    if (bdWorldToScreenSizeXY(end.point, end.halfWidth, end.cap, &width, &cap) == 0.0f)
        return false;
    // bdDrawFixedStreak takes screen units and multiplies them by the viewport ratios itself, so
    // the sizes must leave here in screen units and not in pixels.
    end.halfWidth = width * bViewInfo.screenRatioX;
    end.cap = cap * bViewInfo.screenRatioY;
    return true;
}

}   // namespace

// Projects both ends to pixels and widens the line between them into a strip of eight vertices,
// two for each of four cross-sections. Either end failing to project drops the whole streak;
// bdDrawStreakClipped clips first and then comes through here.
int bdDrawFixedStreak(float* start, float startHalfWidth, float startCap, int* startColour, float* end,
                      float endHalfWidth, float endCap, int* endColour, _TBTexture* texture, _TBPrimVertex2D* verts,
                      float depthBias)
{
    TBScreenAnchor a, b;
    if (!bProjectAnchor(start, a))
        return 0;
    // This writes to the caller's array, so end must have room for four floats.
    end[3] = 1.0f;
    if (!bProjectAnchor(end, b))
        return 0;

    const _TBViewInfo& view = bViewInfo;
    const float startWidth = startHalfWidth * view.viewportRatioX, endWidth = endHalfWidth * view.viewportRatioX;
    const float startLength = startCap * view.viewportRatioY, endLength = endCap * view.viewportRatioY;
    // The largest of the four pixel sizes serves as the margin around the viewport. The streak is
    // culled when both ends are beyond the same edge by more than that: with a margin of 10, ends
    // at x = -20 and -15 are culled, while -20 and 5 are kept.
    const float m = std::max(std::max(startWidth, endWidth), std::max(startLength, endLength));
    if ((a.x < -m && b.x < -m) || (a.x > view.viewportWidth + m && b.x > view.viewportWidth + m) ||
        (a.y < -m && b.y < -m) || (a.y > view.viewportHeight + m && b.y > view.viewportHeight + m))
        return 0;

    float dx = b.x - a.x, dy = b.y - a.y;
    const float length = bmSqrtApprox(dx * dx + dy * dy);
    // Ends on the same pixel have no direction. dx and dy then stay 0, every vertex falls on that
    // one point, and the call still returns 1.
    if (length != 0.0f) {
        dx /= length;
        dy /= length;
    }
    // The direction turned by a quarter: a streak running right, (1, 0), has its side at (0, -1),
    // which is up on the screen since y runs down.
    const float sideX = dy, sideY = -dx;

    // Four pairs along the ribbon: start cap, start, end, end cap. The texture
    // narrows with the ribbon: the wider end spans u 0..1.
    const float wider = std::max(startWidth, endWidth);
    // With half widths 4 and 2 the start spans u 0 to 1 and the end 0.25 to 0.75. When both widths
    // are 0 the test avoids a division by 0.
    const float startRange = wider > 0.0f ? 0.5f * startWidth / wider : 0.5f;
    const float endRange = wider > 0.0f ? 0.5f * endWidth / wider : 0.5f;
    const float centres[4][2] = {{a.x - startLength * dx, a.y - startLength * dy},
                                 {a.x, a.y},
                                 {b.x, b.y},
                                 {b.x + endLength * dx, b.y + endLength * dy}};
    // The start cap takes the first half of the texture and the end cap the second. Between the
    // two ends v stays at 0.5, so the length of the streak does not stretch the picture.
    static const float vs[4] = {0.0f, 0.5f, 0.5f, 1.0f};
    _TBPrimVertex2D strip[8];
    for (int pair = 0; pair < 4; ++pair) {
        const bool atStart = pair < 2;
        const float width = atStart ? startWidth : endWidth;
        const float range = atStart ? startRange : endRange;
        const int* colour = atStart ? startColour : endColour;
        // The projected depth is subtracted, so a larger depth gives a smaller z in the vertex.
        const float depth = depthBias - (atStart ? a.depth : b.depth);
        for (int side = 0; side < 2; ++side) {
            const float sign = side == 0 ? -1.0f : 1.0f;
            strip[pair * 2 + side] = _TBPrimVertex2D{
                {centres[pair][0] + sign * width * sideX, centres[pair][1] + sign * width * sideY, depth},
                {uint8_t(colour[0]), uint8_t(colour[1]), uint8_t(colour[2]), uint8_t(colour[3])},
                0.5f + sign * range,
                vs[pair]};
        }
    }
    // When vertices are collected nothing is drawn and the texture is not used here; the caller's
    // array must hold eight.
    if (verts)
        std::memcpy(verts, strip, sizeof strip);
    else
        bDrawScreenStrip(strip, 8, texture);
    return 1;
}

int bdDrawStreakClipped(float* start, float startHalfWidth, float startCap, int* startColour, float* end,
                        float endHalfWidth, float endCap, int* endColour, _TBTexture* texture, _TBPrimVertex2D* verts,
                        float depthBias)
{
    // Works on copies, because clipping and the change of units overwrite points, sizes and
    // colours. All four floats of start and end are read, so the fourth must be set by the caller.
    TBStreakEnd ends[2] = {{{start[0], start[1], start[2], start[3]},
                            startHalfWidth,
                            startCap,
                            {startColour[0], startColour[1], startColour[2], startColour[3]}},
                           {{end[0], end[1], end[2], end[3]},
                            endHalfWidth,
                            endCap,
                            {endColour[0], endColour[1], endColour[2], endColour[3]}}};
    const float(*m)[4] = bViewProjectionMatrix();
    float sums[2];
    for (int i = 0; i < 2; ++i) {
        TBVector clip;
        bmMatMultiplyVector2(clip, m, ends[i].point);
        sums[i] = clip[2] + clip[3];
    }
    const bool startInFront = sums[0] > BSTREAK_NEARSIDE, endInFront = sums[1] > BSTREAK_NEARSIDE;
    if (!startInFront && !endInFront)
        return 0;
    // At most one end needs moving at this point, as the case of both behind has returned.
    if (!startInFront)
        bClipStreakEnd(ends[0], ends[1], sums[0], sums[1]);
    else if (!endInFront)
        bClipStreakEnd(ends[1], ends[0], sums[1], sums[0]);
    // Sizes are converted only after clipping, so that a moved end is scaled for the place it was
    // moved to.
    if (!bStreakEndToScreen(ends[0]) || !bStreakEndToScreen(ends[1]))
        return 0;
    return bdDrawFixedStreak(ends[0].point, ends[0].halfWidth, ends[0].cap, ends[0].colour, ends[1].point,
                             ends[1].halfWidth, ends[1].cap, ends[1].colour, texture, verts, depthBias);
}
