// The reference pixel pipeline for the rasteriser's differential tests.
#pragma once
#include "Platform/Src/graphics/gxState.h"

// Runs the pixels x0..x1 (inclusive) of row y through the pixel pipeline one
// at a time, reading the graphics state and writing the EFB and counters.
void gxReferenceShadeSpan(const gxTriangle& t, int y, int x0, int x1);
