// The vertex side of the graphics core.
//
// The attribute stream fills one vertex at a time as the calls between begin
// and end come (gxInVertex) and keeps the vertices as they came until the
// primitive is complete. Then they are transformed in batches, as many at a
// time as the vector unit holds (gxVertexBatch.cpp): to clip space, their
// colour channels lit, their texture coordinates generated (gxClipVertex),
// and on to window coordinates (gxRasterVertex). Assembly clips only the
// triangles that leave the view and hands the others' window vertices, each
// made once however many triangles share it, to the rasteriser.
//
// The batches give every vertex exactly as the plain one-vertex-at-a-time
// arithmetic does: the same float operations in the same order, unfused,
// and the same choices where a value is zero, negative or not a number. They
// write the attributes the state uses, in groups of four (colour channel 0,
// channel 1, texture coordinates two by two); the others are left as they
// were, and nothing reads them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Platform/Src/graphics/gxState.h"

// A vertex as the stream gave it (in groups of four floats, as the batches
// read it).
struct alignas(16) gxInVertex {
    float pos[3];
    float nrm[3];
    uint8_t colour[2][4];
    float tex[GX_MAX_TEXCOORD][2];
    uint8_t posMatrix;
    uint8_t texMatrix[GX_MAX_TEXCOORD];
};

// A vertex in clip space with its attributes (colours 0..255, texture
// coordinates), before the divide.
struct gxClipVertex {
    float clip[4];
    float attr[GX_RASTER_ATTRS];
};

// Transforms n vertices under the state into clip space, lighting their
// colour channels and generating their texture coordinates, and on into the
// window (the window vertex of one behind the eye is of no use).
void gxTransformVertices(const gxState& s, const gxInVertex* in, size_t n, gxClipVertex* clip,
                         gxRasterVertex* window);
// Divides n clip-space vertices by w and places them in the viewport.
void gxWindowVertices(const gxState& s, const gxClipVertex* in, size_t n, gxRasterVertex* out);
