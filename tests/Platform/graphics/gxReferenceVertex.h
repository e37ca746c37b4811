// The reference vertex arithmetic for the vertex batches' differential tests.
#pragma once
#include "Platform/Src/graphics/gxVertex.h"

// One vertex transformed, lit and given its texture coordinates one value at
// a time, reading the graphics state.
gxClipVertex gxReferenceTransform(const gxState& s, const gxInVertex& v);
// One clip-space vertex divided by w and placed in the viewport.
gxRasterVertex gxReferenceWindow(const gxState& s, const gxClipVertex& v);
