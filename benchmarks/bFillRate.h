// Fill rate of the software rasteriser: the two triangles of a 512x448
// screen drawn again and again, in pixels a second.
#pragma once
#include <benchmark/benchmark.h>

#include "Platform/plGraphics.h"
#include "tests/Platform/graphics/gxPixelSetup.h"

constexpr int kFillWidth = 512;
constexpr int kFillHeight = 448;

// A fresh graphics state drawing in pixels of the screen in 24-bit colour,
// depth off.
inline void bSetUpFill()
{
    plGXReset();
    GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
    gxSetUpPixelDrawing(kFillWidth, kFillHeight);
    GXSetZMode(false, GX_ALWAYS, false);
}

// Draws the screen until the time is up; vertex(x, y, corner) sends one
// vertex at pixel (x, y), corner 0..3 being top left, top right, bottom
// left and bottom right.
template <class Vertex>
void bFillScreen(benchmark::State& state, Vertex vertex)
{
    const float w = kFillWidth, h = kFillHeight;
    const uint64_t before = plGXGetCounters().pixelsTested;
    for (auto _ : state) {
        GXBegin(GX_TRIANGLES, GX_VTXFMT0, 6);
        vertex(0, 0, 0);
        vertex(w, 0, 1);
        vertex(0, h, 2);
        vertex(w, 0, 1);
        vertex(w, h, 3);
        vertex(0, h, 2);
        GXEnd();
    }
    const double pixels = double(plGXGetCounters().pixelsTested - before);
    state.counters["Mpixels/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsRate);
}
