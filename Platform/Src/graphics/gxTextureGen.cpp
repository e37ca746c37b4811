// Texture-coordinate generation: a source (position, normal, texture
// coordinates or a lit colour) through the generator's texture matrix, then,
// for a dual generator, normalised and through its post-transform matrix;
// the result is divided by its q.
#include <cmath>
#include <cstring>

#include "Platform/Src/graphics/gxState.h"

namespace {

void gxApplyRows(const float (*m)[4], const float in[4], int rows, float out[3])
{
    for (int r = 0; r < rows; ++r)
        out[r] = m[r][0] * in[0] + m[r][1] * in[1] + m[r][2] * in[2] + m[r][3] * in[3];
}

}   // namespace

void gxGenerateTexCoord(const gxState& s, int coord, const gxTexGenInput& in, uint32_t matrix, float st[2])
{
    const gxTexGen& g = s.texGens[coord];
    // Positions and normals are (x, y, z, 1); texture coordinates (s, t, 1, 1).
    float source[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    switch (g.source) {
    case GX_TG_POS: std::memcpy(source, in.position, sizeof(float) * 3); break;
    case GX_TG_NRM: std::memcpy(source, in.normal, sizeof(float) * 3); break;
    case GX_TG_COLOR0:
    case GX_TG_COLOR1: {
        const float* colour = g.source == GX_TG_COLOR0 ? in.colour0 : in.colour1;
        source[0] = colour[0] / 255.0f;
        source[1] = colour[1] / 255.0f;
        break;
    }
    default: {
        const int n = int(g.source) - int(GX_TG_TEX0);
        if (n >= 0 && n < GX_MAX_TEXCOORD) {
            source[0] = in.tex[n][0];
            source[1] = in.tex[n][1];
        }
        break;
    }
    }

    float stq[3] = {source[0], source[1], 1.0f};
    if (g.type != GX_TG_SRTG && matrix >= GX_TEXMTX0 && matrix < GX_IDENTITY)
        gxApplyRows(&s.texMatrices[matrix - GX_TEXMTX0], source, g.type == GX_TG_MTX3x4 ? 3 : 2, stq);
    if (g.normalize) {
        const float length = std::sqrt(stq[0] * stq[0] + stq[1] * stq[1] + stq[2] * stq[2]);
        if (length > 0.0f)
            for (float& c : stq)
                c /= length;
    }
    if (g.postMatrix >= GX_PTTEXMTX0 && g.postMatrix < GX_PTIDENTITY) {
        const float post[4] = {stq[0], stq[1], stq[2], 1.0f};
        gxApplyRows(&s.postMatrices[g.postMatrix - GX_PTTEXMTX0], post, 3, stq);
    }
    const float q = stq[2] != 0.0f ? stq[2] : 1.0f;
    st[0] = stq[0] / q;
    st[1] = stq[1] / q;
}
