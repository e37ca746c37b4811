// Render targets as the display and the view use them: the current target's
// viewport and clip rectangle, the screen's own record heading the ring.
#pragma once
#include <cstdint>

struct _TBRenderTarget {
    _TBRenderTarget* next;
    _TBRenderTarget* previous;
    int32_t width, height;   // 0: the display's size
    int32_t colourBits, depthBits;
    uint32_t flags;
    int32_t viewport[4];   // x, y, width, height
    int32_t clip[4];
};
// The screen's record and head of the ring of targets.
extern _TBRenderTarget bRenderTargetList;

int bdSetRenderTarget(_TBRenderTarget* target, int red, int green, int blue, int alpha, float depth,
                      unsigned int flags);
void bProcessScreenToTexture();
// Ends the copy of the screen into a texture.
void bdEndScreenAsTexture();
