// Light objects and the lighting of the colour channels at each vertex.
#include <cmath>
#include <cstring>

#include "Platform/Src/graphics/gxState.h"

namespace {

// Far enough for a light that stands for a direction.
constexpr float GX_LIGHT_FAR = 1048576.0f;

float gxDot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void gxNormalise(float v[3])
{
    const float length = std::sqrt(gxDot(v, v));
    if (length > 0.0f)
        for (int i = 0; i < 3; ++i)
            v[i] /= length;
}

float gxPolynomial(const float c[3], float x) { return c[0] + c[1] * x + c[2] * x * x; }

// Angular over distance term; a distance term of 0 or less leaves the
// angular one alone.
float gxAttenuate(const float angular[3], float a, const float distance[3], float d)
{
    const float numerator = std::fmax(0.0f, gxPolynomial(angular, a));
    const float denominator = gxPolynomial(distance, d);
    return denominator > 0.0f ? numerator / denominator : numerator;
}

// What one light adds to a channel: its colour times this factor.
float gxLightFactor(const GXLightObj& light, const gxChannel& c, const float eye[3], const float normal[3])
{
    float toLight[3] = {light.position[0] - eye[0], light.position[1] - eye[1], light.position[2] - eye[2]};
    const float d = std::sqrt(gxDot(toLight, toLight));
    gxNormalise(toLight);
    const float nDotL = gxDot(normal, toLight);
    float diffuse = 1.0f;
    if (c.diffuse == GX_DF_SIGN)
        diffuse = nDotL;
    else if (c.diffuse == GX_DF_CLAMP)
        diffuse = std::fmax(0.0f, nDotL);
    switch (c.attenuation) {
    case GX_AF_SPOT: {
        const float fromLight[3] = {-toLight[0], -toLight[1], -toLight[2]};
        return diffuse * gxAttenuate(light.angular, gxDot(fromLight, light.direction), light.distance, d);
    }
    case GX_AF_SPEC: {
        if (nDotL <= 0.0f)
            return 0.0f;
        const float x = std::fmax(0.0f, gxDot(normal, light.direction));
        return diffuse * gxAttenuate(light.angular, x, light.distance, x);
    }
    default: return diffuse;
    }
}

// One channel half: components [first, first + count) of the vertex colour.
void gxLightChannel(const gxState& s, const gxChannel& c, const uint8_t vertex[4], int first, int count,
                    const float eye[3], const float normal[3], float* out)
{
    float sum[4];
    for (int k = first; k < first + count; ++k)
        sum[k] = float(c.ambientSource == GX_SRC_VTX ? vertex[k] : (&c.ambient.r)[k]) / 255.0f;
    for (int i = 0; c.lighting && i < GX_MAX_LIGHT; ++i) {
        if (!(c.lightMask & (1u << i)))
            continue;
        const GXLightObj& light = s.lights[i];
        const float factor = gxLightFactor(light, c, eye, normal);
        for (int k = first; k < first + count; ++k)
            sum[k] += float((&light.colour.r)[k]) / 255.0f * factor;
    }
    for (int k = first; k < first + count; ++k) {
        const float material = float(c.materialSource == GX_SRC_VTX ? vertex[k] : (&c.material.r)[k]);
        out[k] = c.lighting ? material * std::fmin(1.0f, std::fmax(0.0f, sum[k])) : material;
    }
}

}   // namespace

void gxLightVertex(const gxState& s, const uint8_t colour[2][4], const float eye[3], const float normal[3],
                   float out[8])
{
    for (int ch = 0; ch < 2; ++ch) {
        float* lit = out + 4 * ch;
        if (ch >= s.numChans) {
            std::memset(lit, 0, 4 * sizeof(float));
            continue;
        }
        gxLightChannel(s, s.channels[GX_COLOR0 + ch], colour[ch], 0, 3, eye, normal, lit);
        gxLightChannel(s, s.channels[GX_ALPHA0 + ch], colour[ch], 3, 1, eye, normal, lit);
    }
}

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

void GXLoadLightObjImm(const GXLightObj* light, GXLightID id)
{
    for (int i = 0; i < GX_MAX_LIGHT; ++i)
        if (id == GXLightID(1u << i))
            gxGet().lights[i] = *light;
}
