// Light objects (the lighting of the colour channels is gxVertexBatch.cpp's).
#include <cmath>

#include "Platform/Src/graphics/gxState.h"

namespace {

// Far enough for a light that stands for a direction.
constexpr float GX_LIGHT_FAR = 1048576.0f;

float gxDot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A vector of length zero is left as it is, which avoids a division by zero.
void gxNormalise(float v[3])
{
    const float length = std::sqrt(gxDot(v, v));
    if (length > 0.0f)
        for (int i = 0; i < 3; ++i)
            v[i] /= length;
}

}   // namespace

void GXInitLightPos(GXLightObj* light, float x, float y, float z)
{
    light->position[0] = x;
    light->position[1] = y;
    light->position[2] = z;
}

void GXInitLightDir(GXLightObj* light, float nx, float ny, float nz)
{
    light->direction[0] = nx;
    light->direction[1] = ny;
    light->direction[2] = nz;
}

// The direction becomes the half vector between -n, the way back to the light, and the +z axis,
// and the position goes far out along -n. For n = (0, 0, -1) the sum (0, 0, 2) is normalised to
// (0, 0, 1) and the light stands at z = 1048576. Any position or direction set earlier is
// overwritten.
void GXInitSpecularDir(GXLightObj* light, float nx, float ny, float nz)
{
    float half[3] = {-nx, -ny, 1.0f - nz};
    gxNormalise(half);
    GXInitLightDir(light, half[0], half[1], half[2]);
    GXInitLightPos(light, -nx * GX_LIGHT_FAR, -ny * GX_LIGHT_FAR, -nz * GX_LIGHT_FAR);
}

void GXInitLightColor(GXLightObj* light, GXColor colour) { light->colour = colour; }

void GXInitLightAttn(GXLightObj* light, float a0, float a1, float a2, float k0, float k1, float k2)
{
    light->angular[0] = a0;
    light->angular[1] = a1;
    light->angular[2] = a2;
    light->distance[0] = k0;
    light->distance[1] = k1;
    light->distance[2] = k2;
}

// An id is a single bit: 4 fills lights[2], and a value that matches no slot stores nothing. The
// state takes a copy, so later changes to the light need another load.
void GXLoadLightObjImm(const GXLightObj* light, GXLightID id)
{
    for (int i = 0; i < GX_MAX_LIGHT; ++i)
        if (id == GXLightID(1u << i))
            gxGet().lights[i] = *light;
}
