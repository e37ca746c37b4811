// Display contexts.
#include "feCore/CFDisplayContext.h"

#include "bDisplay/bDisplay.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFSystem.h"

// Keeps the clear colour, fog and viewport that a scene starts with, and applies them to the
// display. The setters hand a target to a change record; fUpdate advances the records in floating
// point and truncates the results into the applied integers. fSetupDisplay then sends the applied
// values, as far as fFlags asks for them. fUpdate must run before a context's viewport is first
// used, because it replaces a negative width or height with the screen's.
CFDisplayContext* feGlobalDisplayContext;
CFDisplayContext* feCurrentDisplayContext;

// Fog that is off still gets a range, out of sight.
constexpr float FFOG_OFF_NEAR = 1000000.0f;
constexpr float FFOG_OFF_FAR = 1100000.0f;

// With fFlags at 0 a new context clears nothing, leaves the viewport alone and turns fog off,
// until SetFlags asks for more.
CFDisplayContext::CFDisplayContext(const char* className)
    : CFFactoryClass(className), fFogDistanceChange(), fFogColour{127.0f, 127.0f, 127.0f}, fFogColourChange(),
      fFlipColour{0.0f, 0.0f, 0.0f, 127.0f}, fFlipColourChange(), fViewport{0.0f, 0.0f, -1.0f, -1.0f},
      fViewportChange(), fAppliedFlipColour{0, 0, 0, 127}, fAppliedFogColour{127, 127, 127},
      fFogRange{10.0f, 10000.0f}, fAppliedViewport{0, 0, -1, -1}, fFlags(0)
{
}

CFDisplayContext::~CFDisplayContext()
{
    // Keeps the global from pointing at a destroyed context.
    if (feCurrentDisplayContext == this)
        feCurrentDisplayContext = nullptr;
}

CFFactoryClass* ClassFactory_CFDisplayContext()
{
    return new ("File", 0, BALLOC_ENGINE) CFDisplayContext("CFDisplayContext");
}

// Bits of value outside the mask are ignored. With fog set, a value of 0x40000000 and a mask of
// 0xC0000000 turn fog off and colour clearing on in one call.
void CFDisplayContext::SetFlags(unsigned int value, unsigned int mask) { fFlags = (fFlags & ~mask) | (value & mask); }

void CFDisplayContext::SetFogColour(int red, int green, int blue, EFChangeType type, float duration)
{
    fSetChangeable(fFogColourChange, {red, green, blue}, type, duration, fAppliedFogColour, fFogColour);
}

void CFDisplayContext::SetFlipColour(int red, int green, int blue, int alpha, EFChangeType type, float duration)
{
    fSetChangeable(fFlipColourChange, {red, green, blue, alpha}, type, duration, fAppliedFlipColour, fFlipColour);
}

void CFDisplayContext::SetFogDistance(float nearDistance, float farDistance, EFChangeType type, float duration)
{
    // The range is applied as floats, so fFogRange is both the running and the applied value and
    // there is no second copy to pass.
    fSetChangeable(fFogDistanceChange, {nearDistance, farDistance}, type, duration, fFogRange,
                   static_cast<float*>(nullptr));
}

void CFDisplayContext::SetViewport(int x, int y, int width, int height, EFChangeType type, float duration)
{
    fSetChangeable(fViewportChange, {x, y, width, height}, type, duration, fAppliedViewport, fViewport);
}

void CFDisplayContext::fUpdate(float dt)
{
    // The fractions stay in fFogColour between calls. Stepping the truncated integers instead
    // would lose slow changes of less than 1 per update.
    fAdvanceChange(fFogColourChange, dt, fFogColour);
    for (int i = 0; i < 3; i++)
        fAppliedFogColour[i] = fTruncate(fFogColour[i]);
    // A timed change moves red, green and blue; alpha only changes at once.
    fAdvanceChange(fFlipColourChange, dt, fFlipColour, 3);
    for (int i = 0; i < 4; i++)
        fAppliedFlipColour[i] = fTruncate(fFlipColour[i]);
    fAdvanceChange(fFogDistanceChange, dt, fFogRange);
    fAdvanceChange(fViewportChange, dt, fViewport);
    fAppliedViewport[0] = fTruncate(fViewport[0]);
    fAppliedViewport[1] = fTruncate(fViewport[1]);
    // Without a system the last applied size is kept.
    const int screen[2] = {feSystem ? feSystem->fDisplayWidth : fAppliedViewport[2],
                           feSystem ? feSystem->fDisplayHeight : fAppliedViewport[3]};
    // The negative size stays in fViewport and is resolved anew on each call, so it follows a
    // change of screen size. On a 640 by 480 screen, a size of -1 by 240 is applied as 640 by 240.
    for (int i = 0; i < 2; i++)
        fAppliedViewport[2 + i] = fViewport[2 + i] < 0.0f ? screen[i] : fTruncate(fViewport[2 + i]);
}

// Blends a full-screen quad in the flip colour over the frame.
static void fBlendFlipColour(const int32_t (&colour)[4])
{
    const float halfWidth = float(feSystem->fDisplayWidth / 2);
    const float halfHeight = float(feSystem->fDisplayHeight / 2);
    // Left pair, then right pair: the order a triangle strip needs to fill the rectangle with two
    // triangles.
    const float corners[4][2] = {
        {-halfWidth, -halfHeight}, {-halfWidth, halfHeight}, {halfWidth, -halfHeight}, {halfWidth, halfHeight}};
    _TBPrimVertex vertices[4] = {};
    for (int i = 0; i < 4; i++) {
        vertices[i].position[0] = corners[i][0];
        vertices[i].position[1] = corners[i][1];
        for (int c = 0; c < 4; c++)
            vertices[i].colour[c] = uint8_t(colour[c]);
    }
    bdSetProjectionMode(0, 0);
    bdSetIdentityObjectMatrix();
    bdSetTexture(0, nullptr);
    // The three states are popped in the reverse order after the draw, so the scene that follows
    // gets its own settings back. Depth writes are off so that the quad does not hide that scene.
    bdPushRenderState(BDRENDERSTATE_ALPHABLEND, 1, 0);
    bdPushRenderState(BDRENDERSTATE_BLENDMODE, 0, 0);
    bdPushRenderState(BDRENDERSTATE_ZWRITE, 0, 0);
    bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, vertices, 4);
    bdPopRenderState(BDRENDERSTATE_ZWRITE);
    bdPopRenderState(BDRENDERSTATE_BLENDMODE);
    bdPopRenderState(BDRENDERSTATE_ALPHABLEND);
}

void CFDisplayContext::fSetupDisplay()
{
    feCurrentDisplayContext = this;
    if (fFlags & FDISPLAYFLAG_VIEWPORT)
        bdSetViewport(fAppliedViewport[0], fAppliedViewport[1], fAppliedViewport[2], fAppliedViewport[3]);
    if (fFlags & FDISPLAYFLAG_FOG) {
        bdSetFogRange(fFogRange[0], fFogRange[1]);
        bdSetFogColour(fAppliedFogColour[0], fAppliedFogColour[1], fAppliedFogColour[2]);
        bdSetRenderState(BDRENDERSTATE_FOG, 1, 0);
    } else {
        bdSetFogRange(FFOG_OFF_NEAR, FFOG_OFF_FAR);
        bdSetRenderState(BDRENDERSTATE_FOG, 0, 0);
    }
    if (fFlags & FDISPLAYFLAG_CLEARDEPTH)
        bdClear(0, 0, 0, 0, 1.0f, 0, BDCLEAR_DEPTH);
    if (fFlags & FDISPLAYFLAG_CLEAR) {
        const int32_t(&colour)[4] = fAppliedFlipColour;
        // An alpha of 127, the default, or more replaces the frame outright. A lower one, such as
        // 64, skips the clear and lets the earlier picture show through the quad.
        if (colour[3] >= 127)
            bdClear(colour[0], colour[1], colour[2], colour[3], 0.0f, 0,
                    BDCLEAR_RED | BDCLEAR_GREEN | BDCLEAR_BLUE | BDCLEAR_ALPHA);
        else
            fBlendFlipColour(colour);
    }
}
