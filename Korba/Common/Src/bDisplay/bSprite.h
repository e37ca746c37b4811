// Camera-facing sprites, streaks (textured ribbons between two points) and
// solid boxes. Sprites and streaks are drawn at once, or when the caller
// gives a vertex array their vertices (4 or 8) are written there for it to
// draw many with one call; they return 1, or 0 when culled.
#pragma once
#include "bDisplay/bPrimitive.h"

struct _TBTexture;

// Half sizes in world units.
int bdDrawFlatSprite(float* position, float halfWidth, float halfHeight, float angle, _TBTexture* texture, int flipU,
                     int flipV, int red, int green, int blue, int alpha, _TBPrimVertex2D* verts, float depthBias);
// Half sizes in screen units.
int bdDrawFixedFlatSprite(float* position, float halfWidth, float halfHeight, float angle, _TBTexture* texture,
                          int flipU, int flipV, int red, int green, int blue, int alpha, _TBPrimVertex2D* verts,
                          float depthBias);
// Colours are four integers red, green, blue, alpha; sizes in screen units.
int bdDrawFixedStreak(float* start, float startHalfWidth, float startCap, int* startColour, float* end,
                      float endHalfWidth, float endCap, int* endColour, _TBTexture* texture, _TBPrimVertex2D* verts,
                      float depthBias);
// Sizes in world units; an end behind the near side is moved up to it.
int bdDrawStreakClipped(float* start, float startHalfWidth, float startCap, int* startColour, float* end,
                        float endHalfWidth, float endCap, int* endColour, _TBTexture* texture, _TBPrimVertex2D* verts,
                        float depthBias);
// orientation is a quaternion; min and max are opposite corners in box space.
void bdDrawBox(const float* position, const float* orientation, const float* min, const float* max, int red, int green,
               int blue, int alpha);

// Shared by the sprites and streaks: a projected anchor point in screen
// pixels (x right, y down) with its depth 0..1 ...
struct TBScreenAnchor {
    float x, y, depth;
};
// ... false when the point's depth is outside 0..1;
bool bProjectAnchor(const float* point, TBScreenAnchor& anchor);
// and the draw of a screen-space strip with the texture on stage 0, left in
// perspective projection.
void bDrawScreenStrip(_TBPrimVertex2D* verts, int count, _TBTexture* texture);
