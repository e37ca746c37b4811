// Render targets: drawing into textures. While a target is current the scene
// is drawn into the top-left corner of the embedded frame buffer (EFB); when
// another target (or the screen) is made current, the drawn area is copied
// out into the target's colour buffer (and its depth into a depth buffer).
// A target's record begins with a texture record, so the copy can be bound on
// a texture stage like any texture.
//
// The screen is a target too: its record (bRenderTargetList) heads the ring of
// all targets and is current whenever no other target is. The picture already
// drawn can also be taken as a texture: at once, by copying the whole EFB into
// the screen render target (made on demand at the display's size and colour
// bits, without depth), or by a request carried out at the next frame flip,
// which resamples a rectangle of the EFB into an existing texture.
#pragma once
#include <cstdint>

#include "bDisplay/bTexture.h"

// Creation flags.
enum : uint32_t {
    BDRENDERTARGET_BITS = 0x1,        // use the given colour and depth bits, not the display's
    BDRENDERTARGET_NOFILTER = 0x4,    // copy out without anti-aliasing and vertical filter
    BDRENDERTARGET_INTENSITY = 0x10,  // intensity colour format
    BDRENDERTARGET_ALPHA = 0x20,      // colour format with alpha
};
// Flags of bdSetRenderTarget.
enum : uint32_t {
    BDSETRENDERTARGET_CLEARCOLOUR = 0x1,
    BDSETRENDERTARGET_CLEARDEPTH = 0x2,
    BDSETRENDERTARGET_KEEPEFB = 0x4,   // the copy-out of the previous target doesn't clear the EFB
};

struct _TBRenderTarget {
    _TBTexture texture;   // bound as a texture: the size, colour format and colour buffer
    _TBRenderTarget* next;
    _TBRenderTarget* previous;
    int32_t width, height;   // 0: the display's size (the screen's record)
    int32_t colourBits, depthBits;
    uint32_t flags;
    int32_t viewport[4];   // x, y, width, height
    int32_t clip[4];
    uint8_t* colourBuffer;
    uint8_t* depthBuffer;   // null: no depth
    uint32_t colourBufferSize;
};
using TBRenderTarget = _TBRenderTarget;

// The screen's record and head of the ring of targets.
extern _TBRenderTarget bRenderTargetList;
// The off-screen target being drawn into; null while the screen is current.
extern _TBRenderTarget* bCurrentRenderTarget;
// The target bdSetScreenAsTexture copies the whole EFB into; null until then.
extern _TBRenderTarget* bScreenRenderTarget;

// The screen-to-texture request, carried out by the frame flip.
enum : int32_t { BSCREENTOTEXTURE_REQUESTED = 1, BSCREENTOTEXTURE_DONE = 2, BSCREENTOTEXTURE_FAILED = 3 };
struct _TBScreenToTexture {
    _TBTexture* texture;
    int32_t state;
    int32_t delay;   // flips still to wait
    int32_t x, y, width, height;   // EFB pixels
};
extern _TBScreenToTexture bScreenToTexture;

struct _TBScreenAsTextureInfo {
    int32_t usedWidth;
    int32_t second;
    int32_t textureWidth;   // what the used width is measured against
    int32_t fourth;
    float maxU, maxV;       // filled: the largest texture coordinates to use
};

// Creates a target of the size (at most the display's) and formats; null on failure.
_TBRenderTarget* bdCreateRenderTarget(int width, int height, int colourBits, int depthBits, unsigned int flags);
// Deletes the target (null: every target but the screen).
void bdDeleteRenderTarget(_TBRenderTarget* target);
// Copies the current target out and makes `target` current (null: the screen),
// clearing as the flags ask; returns 1.
int bdSetRenderTarget(_TBRenderTarget* target, int red, int green, int blue, int alpha, float depth,
                      unsigned int flags);
// The target's size and bits; each output may be null.
void bdGetRenderTargetInfo(_TBRenderTarget* target, int* width, int* height, int* colourBits, int* depthBits);
// Binds the target's colour on the stage; the result of bdSetTexture.
int bdSetRenderTargetAsTexture(_TBRenderTarget* target, int stage);
// Copies the whole EFB into the screen render target (made on demand) and
// binds it on the stage; 1, or 0 when the target can't be made.
int bdSetScreenAsTexture(int stage, unsigned int flags, _TBScreenAsTextureInfo* info);
// Deletes the screen render target, if any.
void bdEndScreenAsTexture();
// Copies the whole EFB into the target without clearing; returns 1.
int bCopyScreenToRenderTarget(_TBRenderTarget* target, _TBScreenAsTextureInfo* info);
// Posts a screen-to-texture request for the EFB rectangle (clipped to the
// display), carried out `delay` flips later.
void bRequestScreenToTexture(_TBTexture* texture, int x, int y, int width, int height, int delay);
// A block of the display's heap for a target or a request; null when none is left.
void* bTargetAlloc(uint32_t bytes);
// Switches the EFB copy filter off, or back to the display's.
void bCopyFilterOff();
void bCopyFilterRestore();
// Carries out the screen-to-texture request when it is due (once per flip).
void bProcessScreenToTexture();
