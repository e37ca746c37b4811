// The standard display opened and cleared, drawing in orthographic pixels
// (from the screen centre, y up), with helpers that build vertices of any
// type from its layout and read the EFB in screen pixels (y down).
#pragma once
#include <cstring>
#include <vector>

#include "Platform/plGraphics.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bView.h"
#include "bDisplayTestEnv.h"

struct PrimitiveTest : DisplayTest {
    static constexpr uint32_t kBackground = 0x181820FF;

    void SetUp() override
    {
        DisplayTest::SetUp();
        Open();
        bdClear(0x18, 0x18, 0x20, 128, 1.0f, 0, 0x1F);
        bdPushProjectionMode(BDPROJECTION_ORTHO);
    }

    // The pixel at orthographic (x, y) as red << 24 | green << 16 | blue << 8 | alpha.
    static uint32_t At(float x, float y)
    {
        uint32_t argb;
        GXPeekARGB(uint16_t(256 + int(x)), uint16_t(224 - int(y)), &argb);
        return (argb << 8 | argb >> 24) | 0xFF;
    }

    // Whether the pixel or one of its eight neighbours has the colour (for
    // lines, whose pixels depend on the fill rule).
    static bool Near(float x, float y, uint32_t rgba)
    {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (At(x + float(dx), y + float(dy)) == rgba)
                    return true;
        return false;
    }

    static uint64_t Triangles() { return plGXGetCounters().triangles; }
};

// One vertex's contents, placed by the type's layout.
struct VertexSpec {
    float x, y, z;
    uint32_t rgba;
    float nx = 0.0f, ny = 1.0f, nz = 0.0f;
    float u = 0.0f, v = 0.0f;
};

// Vertices of the type in one block (zeroed: blended vertices get matrix
// slot 0).
inline std::vector<uint8_t> MakeVertices(unsigned int type, std::initializer_list<VertexSpec> specs)
{
    const int size = bGetVertexSize(int(type));
    int position, normal, uv, colour;
    bGetVertexOffsets(int(type), &position, &normal, &uv, &colour);
    std::vector<uint8_t> bytes(size_t(size) * specs.size(), 0);
    uint8_t* p = bytes.data();
    for (const VertexSpec& s : specs) {
        const float xyz[3] = {s.x, s.y, s.z}, n[3] = {s.nx, s.ny, s.nz}, st[2] = {s.u, s.v};
        const uint8_t c[4] = {uint8_t(s.rgba >> 24), uint8_t(s.rgba >> 16), uint8_t(s.rgba >> 8), uint8_t(s.rgba)};
        // Types without a fixed layout get nothing.
        if (position >= 0)
            std::memcpy(p + position, xyz, sizeof xyz);
        if (normal >= 0)
            std::memcpy(p + normal, n, sizeof n);
        if (uv >= 0)
            std::memcpy(p + uv, st, sizeof st);
        if (colour >= 0)
            std::memcpy(p + colour, c, sizeof c);
        p += size;
    }
    return bytes;
}

// A screen rectangle in strip order: top left, bottom left, top right, bottom right.
inline std::vector<uint8_t> MakeRectangle(unsigned int type, float x0, float y0, float x1, float y1, uint32_t rgba)
{
    return MakeVertices(type, {{x0, y0, 0.5f, rgba}, {x0, y1, 0.5f, rgba}, {x1, y0, 0.5f, rgba}, {x1, y1, 0.5f, rgba}});
}
