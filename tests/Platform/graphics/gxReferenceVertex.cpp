// The vertex arithmetic one vertex at a time, as plainly as it can be
// written: the position and normal matrices, the projection, the lit colour
// channels, texture-coordinate generation and the divide into the viewport.
// The rasteriser's vertex batches must give exactly its values.
#include "gxReferenceVertex.h"

#include <cmath>
#include <cstring>

namespace {

// w weights the fourth column: 1 adds the translation to a position, 0 leaves it out of a normal.
// in and out must be different arrays, since out[0] is written before the later rows read in.
void gxMultiplyRows(const float (*m)[4], const float in[3], float w, float out[3])
{
    for (int r = 0; r < 3; ++r)
        out[r] = m[r][0] * in[0] + m[r][1] * in[1] + m[r][2] * in[2] + m[r][3] * w;
}

// ------------------------------------------------------------- lighting
float gxDot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A vector of length zero stays zero rather than being divided, so a light placed exactly at the
// vertex gives an N.L of 0.
void gxNormalise(float v[3])
{
    const float length = std::sqrt(gxDot(v, v));
    if (length > 0.0f)
        for (int i = 0; i < 3; ++i)
            v[i] /= length;
}

float gxPolynomial(const float c[3], float x) { return c[0] + c[1] * x + c[2] * x * x; }

// A negative angular result counts as no light. Where the distance polynomial is not above zero,
// as with all coefficients zero, the numerator is returned undivided. With angular {1, 0, 0},
// distance {1, 0.5, 0} and d = 2 the result is 1 / 2 = 0.5.
float gxAttenuate(const float angular[3], float a, const float distance[3], float d)
{
    const float numerator = std::fmax(0.0f, gxPolynomial(angular, a));
    const float denominator = gxPolynomial(distance, d);
    return denominator > 0.0f ? numerator / denominator : numerator;
}

// The normal is used at the length it arrives with, so a scaling normal matrix scales the diffuse
// term too.
float gxLightFactor(const GXLightObj& light, const gxChannel& c, const float eye[3], const float normal[3])
{
    float toLight[3] = {light.position[0] - eye[0], light.position[1] - eye[1], light.position[2] - eye[2]};
    // The distance has to be taken before the vector is normalised, as afterwards its length is 1.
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
        // The ray is turned round to run from the light to the vertex, so the cosine is 1 on the
        // axis of a light with a unit direction.
        const float fromLight[3] = {-toLight[0], -toLight[1], -toLight[2]};
        return diffuse * gxAttenuate(light.angular, gxDot(fromLight, light.direction), light.distance, d);
    }
    case GX_AF_SPEC: {
        // A surface turned away gets nothing, even where the diffuse function leaves the factor at
        // 1.
        if (nDotL <= 0.0f)
            return 0.0f;
        // The same x feeds both polynomials here; the distance d plays no part.
        const float x = std::fmax(0.0f, gxDot(normal, light.direction));
        return diffuse * gxAttenuate(light.angular, x, light.distance, x);
    }
    default: return diffuse;
    }
}

// Works on components first to first + count - 1 and leaves the rest of out alone, so colour (0,
// 3) and alpha (3, 1) can follow different channel settings. Sums run in 0..1 and the material in
// 0..255: ambient 51 gives 0.2, a white light at factor 0.5 brings 0.7, and material 200 comes out
// as 140.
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
    // The sum is clamped only after the last light, so a negative signed diffuse term can take
    // away from what other lights gave.
    for (int k = first; k < first + count; ++k) {
        const float material = float(c.materialSource == GX_SRC_VTX ? vertex[k] : (&c.material.r)[k]);
        out[k] = c.lighting ? material * std::fmin(1.0f, std::fmax(0.0f, sum[k])) : material;
    }
}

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

// ------------------------------------------------- texture coordinates
void gxApplyRows(const float (*m)[4], const float in[4], int rows, float out[3])
{
    for (int r = 0; r < rows; ++r)
        out[r] = m[r][0] * in[0] + m[r][1] * in[1] + m[r][2] * in[2] + m[r][3] * in[3];
}

void gxGenerateTexCoord(const gxState& s, int coord, const gxInVertex& v, const float lit[8], uint32_t matrix,
                        float st[2])
{
    const gxTexGen& g = s.texGens[coord];
    // Sources with two components keep 1 in the third and fourth places, so both of those matrix
    // columns are added in full.
    float source[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    switch (g.source) {
    case GX_TG_POS: std::memcpy(source, v.pos, sizeof(float) * 3); break;
    case GX_TG_NRM: std::memcpy(source, v.nrm, sizeof(float) * 3); break;
    case GX_TG_COLOR0:
    case GX_TG_COLOR1: {
        const float* colour = g.source == GX_TG_COLOR0 ? lit : lit + 4;
        source[0] = colour[0] / 255.0f;
        source[1] = colour[1] / 255.0f;
        break;
    }
    default: {
        const int n = int(g.source) - int(GX_TG_TEX0);
        if (n >= 0 && n < GX_MAX_TEXCOORD) {
            source[0] = v.tex[n][0];
            source[1] = v.tex[n][1];
        }
        break;
    }
    }

    // Without a matrix only the first two components survive, with q = 1, even for a position or
    // normal.
    float stq[3] = {source[0], source[1], 1.0f};
    // The matrix number counts single rows from GX_TEXMTX0. A two-row matrix leaves q at 1.
    if (g.type != GX_TG_SRTG && matrix >= GX_TEXMTX0 && matrix < GX_IDENTITY)
        gxApplyRows(&s.texMatrices[matrix - GX_TEXMTX0], source, g.type == GX_TG_MTX3x4 ? 3 : 2, stq);
    if (g.normalize) {
        const float length = std::sqrt(stq[0] * stq[0] + stq[1] * stq[1] + stq[2] * stq[2]);
        if (length > 0.0f)
            for (float& c : stq)
                c /= length;
    }
    if (g.postMatrix >= GX_PTTEXMTX0 && g.postMatrix < GX_PTIDENTITY) {
        // A copy is needed because gxApplyRows overwrites stq while still reading its input.
        const float post[4] = {stq[0], stq[1], stq[2], 1.0f};
        gxApplyRows(&s.postMatrices[g.postMatrix - GX_PTTEXMTX0], post, 3, stq);
    }
    // A q of zero divides by 1 instead, leaving s and t as they are.
    const float q = stq[2] != 0.0f ? stq[2] : 1.0f;
    st[0] = stq[0] / q;
    st[1] = stq[1] / q;
}

}   // namespace

gxClipVertex gxReferenceTransform(const gxState& s, const gxInVertex& v)
{
    gxClipVertex out{};
    uint32_t id = s.desc[GX_VA_PNMTXIDX] != GX_NONE ? v.posMatrix : s.currentPosMatrix;
    // Three rows are read from id, so an index too near the end falls back to the first matrix.
    if (id + 3 > GX_MATRIX_SLOTS)
        id = 0;
    float eye[3];
    gxMultiplyRows(&s.posMatrices[id], v.pos, 1.0f, eye);

    const float* p = s.projection;
    if (s.projectionType == GX_PERSPECTIVE) {
        out.clip[0] = p[0] * eye[0] + p[1] * eye[2];
        out.clip[1] = p[2] * eye[1] + p[3] * eye[2];
        out.clip[2] = p[4] * eye[2] + p[5];
        // Points in front of the eye have negative z and so a positive w: eye z -5 gives w 5.
        out.clip[3] = -eye[2];
    } else {
        out.clip[0] = p[0] * eye[0] + p[1];
        out.clip[1] = p[2] * eye[1] + p[3];
        out.clip[2] = p[4] * eye[2] + p[5];
        out.clip[3] = 1.0f;
    }

    float normal[3];
    gxMultiplyRows(&s.nrmMatrices[id], v.nrm, 0.0f, normal);
    gxLightVertex(s, v.colour, eye, normal, out.attr);

    // Each coordinate takes two attributes after the eight colour values: coordinate 1 goes to 10
    // and 11.
    for (int t = 0; t < s.numTexGens; ++t) {
        const uint32_t matrix = s.desc[GX_VA_TEX0MTXIDX + t] != GX_NONE ? v.texMatrix[t] : s.texGens[t].matrix;
        gxGenerateTexCoord(s, t, v, out.attr, matrix, &out.attr[8 + t * 2]);
    }
    return out;
}

// Needs a w other than zero. Window y runs downwards, hence the minus: in a 640 x 480 viewport at
// the origin, clip (0.5, 0.5) with w 1 lands at (480, 120).
gxRasterVertex gxReferenceWindow(const gxState& s, const gxClipVertex& v)
{
    gxRasterVertex r;
    float invW = 1.0f / v.clip[3];
    const float* vp = s.viewport;
    float halfW = vp[2] * 0.5f;
    float halfH = vp[3] * 0.5f;
    r.x = vp[0] + halfW + v.clip[0] * invW * halfW;
    r.y = vp[1] + halfH - v.clip[1] * invW * halfH;
    // Depth after the divide runs from -1 to 0, which maps to vp[4] and vp[5].
    r.z = vp[5] + v.clip[2] * invW * (vp[5] - vp[4]);
    r.invW = invW;
    // Attributes over w vary linearly across the screen; the pixel pipeline multiplies w back in.
    for (int i = 0; i < GX_RASTER_ATTRS; ++i)
        r.attr[i] = v.attr[i] * invW;
    return r;
}
