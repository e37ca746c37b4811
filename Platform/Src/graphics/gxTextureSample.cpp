// What the texture sampler of a colour stage needs over a draw, and the level
// of detail from the coordinates' rate of change across the screen.
#include <algorithm>
#include <cmath>

#include "Platform/Src/graphics/gxState.h"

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

float gxTextureLod(const gxTexMap& map, float sx, float tx, float sy, float ty)
{
    const float rx = std::hypot(sx, tx), ry = std::hypot(sy, ty);
    const float rho = std::max(rx, ry);
    return (rho > 0.0f && std::isfinite(rho) ? std::log2(rho) : 0.0f) + map.object.lodBias;
}
