// The texture sampler of a TEV stage: level of detail from the coordinates'
// rate of change across the screen, wrap, clamp or mirror addressing, nearest
// or bilinear filtering within a level and nearest or linear between levels.
#include <algorithm>
#include <cmath>

#include "Platform/Src/graphics/gxState.h"

namespace {

// Keeps coordinates far from the integer limits before they are converted.
constexpr float GX_COORD_LIMIT = 1.0e6f;

inline int gxWrap(int64_t i, int size, GXTexWrapMode mode)
{
    switch (mode) {
    case GX_REPEAT: {
        if ((size & (size - 1)) == 0)
            return int(i & (size - 1));
        int64_t r = i % size;
        return int(r < 0 ? r + size : r);
    }
    case GX_MIRROR: {
        int64_t r = i % (2 * int64_t(size));
        if (r < 0)
            r += 2 * int64_t(size);
        return int(r < size ? r : 2 * int64_t(size) - 1 - r);
    }
    default: return int(std::clamp<int64_t>(i, 0, size - 1));
    }
}

inline float gxSafe(float v) { return std::isfinite(v) ? std::clamp(v, -GX_COORD_LIMIT, GX_COORD_LIMIT) : 0.0f; }

// floor() of a coordinate already kept within the limit.
inline int64_t gxFloor(float v)
{
    const int64_t i = int64_t(v);
    return float(i) > v ? i - 1 : i;
}

inline void gxUnpack(uint32_t c, int out[4])
{
    out[0] = int(c >> 24);
    out[1] = int(c >> 16 & 255);
    out[2] = int(c >> 8 & 255);
    out[3] = int(c & 255);
}

void gxSampleLevel(const gxTexMap& map, int level, bool linear, float s, float t, int out[4])
{
    const gxTexLevel& l = map.levels[level];
    const uint32_t* texels = map.texels.data() + l.offset;
    const GXTexWrapMode ws = map.object.wrapS, wt = map.object.wrapT;
    float u = gxSafe(s * float(l.width)), v = gxSafe(t * float(l.height));
    if (!linear) {
        const int x = gxWrap(gxFloor(u), l.width, ws);
        const int y = gxWrap(gxFloor(v), l.height, wt);
        gxUnpack(texels[size_t(y) * l.width + x], out);
        return;
    }
    u -= 0.5f;
    v -= 0.5f;
    const int64_t iu = gxFloor(u), iv = gxFloor(v);
    const int wu = int(int64_t((u - float(iu)) * 256.0f)), wv = int(int64_t((v - float(iv)) * 256.0f));
    const int x0 = gxWrap(iu, l.width, ws), x1 = gxWrap(iu + 1, l.width, ws);
    const int y0 = gxWrap(iv, l.height, wt), y1 = gxWrap(iv + 1, l.height, wt);
    const uint32_t c00 = texels[size_t(y0) * l.width + x0], c10 = texels[size_t(y0) * l.width + x1];
    const uint32_t c01 = texels[size_t(y1) * l.width + x0], c11 = texels[size_t(y1) * l.width + x1];
    const uint32_t w00 = uint32_t((256 - wu) * (256 - wv)), w10 = uint32_t(wu * (256 - wv));
    const uint32_t w01 = uint32_t((256 - wu) * wv), w11 = uint32_t(wu * wv);
    for (int k = 0; k < 4; ++k) {
        const int shift = 24 - 8 * k;
        out[k] = int(((c00 >> shift & 255) * w00 + (c10 >> shift & 255) * w10 + (c01 >> shift & 255) * w01 +
                      (c11 >> shift & 255) * w11 + 32768) >>
                     16);
    }
}

// Rate of change of the coordinate plane at `plane` in x and y at the pixel.
inline void gxDerivatives(const gxTriangle& t, int plane, float value, float w, float& ddx, float& ddy)
{
    ddx = (t.dx[plane] - value * t.wdx) * w;
    ddy = (t.dy[plane] - value * t.wdy) * w;
}

}   // namespace

gxStageSampler gxPrepareSampler(const gxState& s, const gxTriangle& t, uint32_t coord, uint32_t map)
{
    gxStageSampler sampler{nullptr, -1, false};
    if (map >= GX_MAX_TEXMAP || coord >= GX_MAX_TEXCOORD || !s.texMaps[map].loaded)
        return sampler;
    for (int k = 0; k < t.count; ++k)
        if (t.index[k] == 8 + 2 * coord)
            sampler.plane = k;
    if (sampler.plane < 0)
        return sampler;
    const gxTexMap& m = s.texMaps[map];
    sampler.map = &m;
    sampler.needsLod = m.levelCount > 1 || m.object.minFilter != m.object.magFilter;
    return sampler;
}

void gxSampleStage(const gxStageSampler& sampler, const gxTriangle& t, const float* values, float w, int out[4])
{
    const gxTexMap& map = *sampler.map;
    const GXTexObj& o = map.object;
    const float s = values[t.index[sampler.plane]], tc = values[t.index[sampler.plane + 1]];
    if (!sampler.needsLod) {
        gxSampleLevel(map, 0, o.magFilter != GX_NEAR, s, tc, out);
        return;
    }
    float dsdx, dsdy, dtdx, dtdy;
    gxDerivatives(t, sampler.plane, s * (w != 0.0f ? 1.0f / w : 0.0f), w, dsdx, dsdy);
    gxDerivatives(t, sampler.plane + 1, tc * (w != 0.0f ? 1.0f / w : 0.0f), w, dtdx, dtdy);
    const float width = float(map.levels[0].width), height = float(map.levels[0].height);
    const float rx = std::hypot(dsdx * width, dtdx * height), ry = std::hypot(dsdy * width, dtdy * height);
    const float rho = std::max(rx, ry);
    float lod = (rho > 0.0f && std::isfinite(rho) ? std::log2(rho) : 0.0f) + o.lodBias;
    if (!(lod > 0.0f)) {   // also a bias that is not a number
        gxSampleLevel(map, 0, o.magFilter != GX_NEAR, s, tc, out);
        return;
    }
    const bool linear = o.minFilter == GX_LINEAR || o.minFilter == GX_LIN_MIP_NEAR || o.minFilter == GX_LIN_MIP_LIN;
    if (map.levelCount == 1 || o.minFilter == GX_NEAR || o.minFilter == GX_LINEAR) {
        gxSampleLevel(map, 0, linear, s, tc, out);
        return;
    }
    // The levels loaded bound the range even where the minimum lies above it.
    const float top = std::max(0.0f, std::min(o.maxLod, float(map.levelCount - 1)));
    lod = std::min(std::max(lod, o.minLod), top);
    if (o.minFilter == GX_NEAR_MIP_NEAR || o.minFilter == GX_LIN_MIP_NEAR) {
        gxSampleLevel(map, int(int64_t(lod + 0.5f)), linear, s, tc, out);
        return;
    }
    const int l0 = int(int64_t(lod));
    const int l1 = std::min(l0 + 1, map.levelCount - 1);
    const int f = int(int64_t((lod - float(l0)) * 256.0f));
    int a[4], b[4];
    gxSampleLevel(map, l0, linear, s, tc, a);
    gxSampleLevel(map, l1, linear, s, tc, b);
    for (int k = 0; k < 4; ++k)
        out[k] = (a[k] * (256 - f) + b[k] * f + 128) >> 8;
}
