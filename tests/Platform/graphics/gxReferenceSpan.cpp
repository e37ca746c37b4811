// The pixel pipeline one pixel at a time, as plainly as it can be written:
// depth test (before or after the colour stages), the colour-combining stages,
// alpha compare, fog, blending and the masked write to the EFB in its pixel
// format. The rasteriser's vector spans must give exactly its pictures.
#include "gxReferenceSpan.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

inline int gxClamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// The integer part of v clamped to 0..255; not a number gives 0.
inline int gxToByte(float v) { return v >= 255.0f ? 255 : v > 0.0f ? int(v) : 0; }

inline bool gxCompare(GXCompare function, uint32_t a, uint32_t b)
{
    switch (function) {
    case GX_NEVER: return false;
    case GX_LESS: return a < b;
    case GX_EQUAL: return a == b;
    case GX_LEQUAL: return a <= b;
    case GX_GREATER: return a > b;
    case GX_NEQUAL: return a != b;
    case GX_GEQUAL: return a >= b;
    default: return true;
    }
}

// ------------------------------------------------------------- sampling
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
    const uint32_t* texels = map.texels + l.offset;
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

// ------------------------------------------------------- colour combining
// What the stages read at a pixel: the registers PREV, REG0..REG2, the
// current stage's texel and the raster colours of the two channels.
struct gxTevInputs {
    int reg[4][4];
    int tex[4];
    int ras[2][4];
};

constexpr int gxZeros[4] = {0, 0, 0, 0};
constexpr int gxOnes[4] = {255, 255, 255, 255};
constexpr int gxHalves[4] = {128, 128, 128, 128};

// Where one stage input is read: component k is source[k * step], so an
// alpha read for the colour (step 0) gives the same value to r, g and b.
struct gxTevOperand {
    const int* source;
    int step;
    int operator()(int k) const { return source[k * step]; }
};

// One stage's colour or alpha arithmetic with its settings resolved: the
// inputs a, b, c, d and d +/- lerp(a, b, c), biased, scaled and clamped; or,
// for a compare, d + (a OP b ? c : 0).
enum gxTevCompare { GX_COMPARE_NONE, GX_COMPARE_RED_GT, GX_COMPARE_RED_EQ, GX_COMPARE_GT, GX_COMPARE_EQ };

struct gxTevMath {
    gxTevOperand in[4];
    bool pass;   // a, b, c are zero and nothing is added, scaled or biased: d is only clamped
    gxTevCompare compare;
    int sign, bias, multiply, shift, low, high;
    int out;     // register written

    int Compute(int k) const
    {
        const int d = in[3](k);
        if (pass)
            return gxClamp(d, low, high);
        if (compare != GX_COMPARE_NONE) {
            // Red compares decide all three channels by component 0.
            const int at = compare == GX_COMPARE_RED_GT || compare == GX_COMPARE_RED_EQ ? 0 : k;
            const int a = gxClamp(in[0](at), 0, 255), b = gxClamp(in[1](at), 0, 255);
            const bool taken = compare == GX_COMPARE_RED_GT || compare == GX_COMPARE_GT ? a > b : a == b;
            return gxClamp(d + (taken ? gxClamp(in[2](k), 0, 255) : 0), low, high);
        }
        const int a = gxClamp(in[0](k), 0, 255);
        const int b = gxClamp(in[1](k), 0, 255);
        int c = gxClamp(in[2](k), 0, 255);
        c += c >> 7;
        const int lerp = (a * (256 - c) + b * c) >> 8;
        const int v = (d + sign * lerp + bias) * multiply >> shift;
        return gxClamp(v, low, high);
    }
};

void gxPrepareMath(const gxTevCombiner& c, bool zeroInputs, gxTevMath& m)
{
    switch (c.op) {
    case GX_TEV_COMP_R8_GT: m.compare = GX_COMPARE_RED_GT; break;
    case GX_TEV_COMP_R8_EQ: m.compare = GX_COMPARE_RED_EQ; break;
    case GX_TEV_COMP_RGB8_GT: m.compare = GX_COMPARE_GT; break;
    case GX_TEV_COMP_RGB8_EQ: m.compare = GX_COMPARE_EQ; break;
    default: m.compare = GX_COMPARE_NONE; break;
    }
    m.pass = zeroInputs && c.op == GX_TEV_ADD && c.bias == GX_TB_ZERO && c.scale == GX_CS_SCALE_1;
    m.sign = c.op == GX_TEV_SUB ? -1 : 1;
    m.bias = c.bias == GX_TB_ADDHALF ? 128 : c.bias == GX_TB_SUBHALF ? -128 : 0;
    m.multiply = c.scale == GX_CS_SCALE_2 ? 2 : c.scale == GX_CS_SCALE_4 ? 4 : 1;
    m.shift = c.scale == GX_CS_DIVIDE_2 ? 1 : 0;
    m.low = c.clamp ? 0 : -1024;
    m.high = c.clamp ? 255 : 1023;
    m.out = int(c.out);
}

// What the stages read that stays the same over a span: where each input
// comes from, the constant colours and the arithmetic.
struct gxTevSetup {
    struct Stage {
        int konst[4];
        gxTevMath colour, alpha;
        gxStageSampler sampler;
    } stage[GX_MAX_TEVSTAGE];
    int count;
    int registers[4][4];   // the registers' values before the first stage
};

gxTevOperand gxColourOperand(const gxTevInputs& in, const int* ras, const int* konst, GXTevColorArg arg)
{
    switch (arg) {
    case GX_CC_CPREV: return {in.reg[0], 1};
    case GX_CC_APREV: return {&in.reg[0][3], 0};
    case GX_CC_C0: return {in.reg[1], 1};
    case GX_CC_A0: return {&in.reg[1][3], 0};
    case GX_CC_C1: return {in.reg[2], 1};
    case GX_CC_A1: return {&in.reg[2][3], 0};
    case GX_CC_C2: return {in.reg[3], 1};
    case GX_CC_A2: return {&in.reg[3][3], 0};
    case GX_CC_TEXC: return {in.tex, 1};
    case GX_CC_TEXA: return {&in.tex[3], 0};
    case GX_CC_RASC: return {ras, 1};
    case GX_CC_RASA: return {&ras[3], 0};
    case GX_CC_ONE: return {gxOnes, 0};
    case GX_CC_HALF: return {gxHalves, 0};
    case GX_CC_KONST: return {konst, 1};
    default: return {gxZeros, 0};
    }
}

gxTevOperand gxAlphaOperand(const gxTevInputs& in, const int* ras, const int* konst, GXTevAlphaArg arg)
{
    switch (arg) {
    case GX_CA_APREV: return {&in.reg[0][3], 0};
    case GX_CA_A0: return {&in.reg[1][3], 0};
    case GX_CA_A1: return {&in.reg[2][3], 0};
    case GX_CA_A2: return {&in.reg[3][3], 0};
    case GX_CA_TEXA: return {&in.tex[3], 0};
    case GX_CA_RASA: return {&ras[3], 0};
    case GX_CA_KONST: return {&konst[3], 0};
    default: return {gxZeros, 0};
    }
}

// Resolves the stages against `in`, which the span's pixels then fill.
void gxPrepareTev(const gxState& s, const gxTriangle& t, const gxTevInputs& in, gxTevSetup& setup)
{
    setup.count = s.numTevStages;
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            setup.registers[r][k] = s.tevRegisters[r][k];
    for (int st = 0; st < s.numTevStages; ++st) {
        const gxTevStage& ts = s.tev[st];
        gxTevSetup::Stage& p = setup.stage[st];
        const int channel = ts.channel == GX_COLOR0A0 || ts.channel == GX_COLOR0 || ts.channel == GX_ALPHA0   ? 0
                            : ts.channel == GX_COLOR1A1 || ts.channel == GX_COLOR1 || ts.channel == GX_ALPHA1 ? 1
                                                                                                           : -1;
        const int* ras = channel >= 0 ? in.ras[channel] : gxZeros;
        for (int k = 0; k < 4; ++k)
            p.konst[k] = gxKonstColour(s, k < 3 ? ts.kColour : GXTevKColorSel(ts.kAlpha), k);
        for (int i = 0; i < 4; ++i) {
            p.colour.in[i] = gxColourOperand(in, ras, p.konst, ts.colourIn[i]);
            p.alpha.in[i] = gxAlphaOperand(in, ras, p.konst, ts.alphaIn[i]);
        }
        gxPrepareMath(ts.colour,
                      ts.colourIn[0] == GX_CC_ZERO && ts.colourIn[1] == GX_CC_ZERO && ts.colourIn[2] == GX_CC_ZERO,
                      p.colour);
        gxPrepareMath(ts.alpha,
                      ts.alphaIn[0] == GX_CA_ZERO && ts.alphaIn[1] == GX_CA_ZERO && ts.alphaIn[2] == GX_CA_ZERO,
                      p.alpha);
        p.sampler = ts.map & GX_TEX_DISABLE ? gxStageSampler{nullptr, -1, false}
                                            : gxPrepareSampler(s, t, ts.coord, ts.map);
    }
}

// Where the stages' texture coordinates come from at the pixel.
struct gxPixelCoords {
    const gxTriangle* triangle;
    const float* values;
    float w;
};

void gxRunTev(const gxTevSetup& setup, gxTevInputs& in, const gxPixelCoords& coords, int out[4])
{
    std::memcpy(in.reg, setup.registers, sizeof in.reg);
    int colour[3] = {}, alpha = 0;
    for (int st = 0; st < setup.count; ++st) {
        const gxTevSetup::Stage& p = setup.stage[st];
        if (p.sampler.map)
            gxSampleStage(p.sampler, *coords.triangle, coords.values, coords.w, in.tex);
        else
            in.tex[0] = in.tex[1] = in.tex[2] = in.tex[3] = 255;   // a stage without a texture reads white
        for (int k = 0; k < 3; ++k)
            colour[k] = p.colour.Compute(k);
        alpha = p.alpha.Compute(0);
        for (int k = 0; k < 3; ++k)
            in.reg[p.colour.out][k] = colour[k];
        in.reg[p.alpha.out][3] = alpha;
    }
    // PREV as the stages leave it; what the last stage wrote there is taken
    // as it was made rather than read back.
    const gxTevSetup::Stage* last = setup.count > 0 ? &setup.stage[setup.count - 1] : nullptr;
    if (last && last->colour.out == GX_TEVPREV) {
        for (int k = 0; k < 3; ++k)
            out[k] = gxClamp(colour[k], 0, 255);
    } else {
        for (int k = 0; k < 3; ++k)
            out[k] = gxClamp(in.reg[0][k], 0, 255);
    }
    out[3] = gxClamp(last && last->alpha.out == GX_TEVPREV ? alpha : in.reg[0][3], 0, 255);
}

// ------------------------------------------------------------- blending
// The four channel weights of a blend factor; colour factors read the other
// side's colour.
inline void gxFactors(GXBlendFactor f, bool sourceSlot, const int src[4], const int dst[4], int out[4])
{
    const int* other = sourceSlot ? dst : src;
    switch (f) {
    case GX_BL_ZERO: out[0] = out[1] = out[2] = out[3] = 0; break;
    case GX_BL_ONE: out[0] = out[1] = out[2] = out[3] = 255; break;
    case GX_BL_SRCCLR:
        for (int k = 0; k < 4; ++k)
            out[k] = other[k];
        break;
    case GX_BL_INVSRCCLR:
        for (int k = 0; k < 4; ++k)
            out[k] = 255 - other[k];
        break;
    case GX_BL_SRCALPHA: out[0] = out[1] = out[2] = out[3] = src[3]; break;
    case GX_BL_INVSRCALPHA: out[0] = out[1] = out[2] = out[3] = 255 - src[3]; break;
    case GX_BL_DSTALPHA: out[0] = out[1] = out[2] = out[3] = dst[3]; break;
    default: out[0] = out[1] = out[2] = out[3] = 255 - dst[3]; break;
    }
}

inline int gxLogic(GXLogicOp op, int s, int d)
{
    switch (op & 15) {
    case 0: return 0;
    case 1: return s & d;
    case 2: return s & ~d & 255;
    case 3: return s;
    case 4: return ~s & d & 255;
    case 5: return d;
    case 6: return s ^ d;
    case 7: return s | d;
    case 8: return ~(s | d) & 255;
    case 9: return ~(s ^ d) & 255;
    case 10: return ~d & 255;
    case 11: return (s | ~d) & 255;
    case 12: return ~s & 255;
    case 13: return (~s | d) & 255;
    case 14: return ~(s & d) & 255;
    default: return 255;
    }
}

void gxBlend(const gxState& s, int colour[4], uint32_t dstPacked)
{
    int dst[4] = {int(dstPacked >> 24), int(dstPacked >> 16 & 255), int(dstPacked >> 8 & 255), int(dstPacked & 255)};
    if (s.pixelFormat != GX_PF_RGBA6_Z24)
        dst[3] = 255;
    int out[4];
    switch (s.blendMode) {
    case GX_BM_BLEND: {
        int sf[4], df[4];
        gxFactors(s.blendSource, true, colour, dst, sf);
        gxFactors(s.blendDestination, false, colour, dst, df);
        for (int k = 0; k < 4; ++k)
            out[k] = std::min(255, (colour[k] * (sf[k] + (sf[k] >> 7)) + dst[k] * (df[k] + (df[k] >> 7))) >> 8);
        break;
    }
    case GX_BM_SUBTRACT:
        for (int k = 0; k < 4; ++k)
            out[k] = std::max(0, dst[k] - colour[k]);
        break;
    case GX_BM_LOGIC:
        for (int k = 0; k < 4; ++k)
            out[k] = gxLogic(s.logicOp, colour[k], dst[k]);
        break;
    default: return;
    }
    for (int k = 0; k < 4; ++k)
        colour[k] = out[k];
}

// Fog factor 0..256 from the depth value.
int gxFogFactor(const gxState& s, double z)
{
    double eye;
    if (s.fogType == GX_FOG_ORTHO_LIN) {
        eye = s.fogNear + z * (double(s.fogFar) - s.fogNear);
    } else {
        double span = double(s.fogFar) - s.fogNear;
        double denominator = s.fogFar - z * span;
        eye = denominator > 0.0 ? double(s.fogNear) * s.fogFar / denominator : s.fogFar;
    }
    double range = double(s.fogEnd) - s.fogStart;
    double f = range != 0.0 ? (eye - s.fogStart) / range : (eye >= s.fogEnd ? 1.0 : 0.0);
    if (std::isnan(f))
        return 0;   // fog settings that are not numbers: no fog
    f = std::clamp(f, 0.0, 1.0);
    return int(f * 256.0 + 0.5);
}

}   // namespace

void gxReferenceShadeSpan(const gxTriangle& t, int y, int x0, int x1)
{
    gxState& s = gxGet();
    uint32_t* colourRow = s.efbColour.data() + size_t(y) * GX_EFB_WIDTH;
    uint32_t* depthRow = s.efbDepth.data() + size_t(y) * GX_EFB_WIDTH;
    const double cy = y + 0.5;
    const bool depthEarly = s.zBeforeTexture;
    const bool alphaAlways = s.alphaComp[0] == GX_ALWAYS && s.alphaComp[1] == GX_ALWAYS;
    const bool writesColour = s.colourUpdate || (s.alphaUpdate && s.pixelFormat == GX_PF_RGBA6_Z24);
    uint64_t written = 0;

    float values[GX_RASTER_ATTRS];
    // The planes at the start of this row.
    float rowBase[GX_RASTER_ATTRS];
    for (int k = 0; k < t.count; ++k)
        rowBase[k] = t.c[k] + t.dy[k] * float(cy);
    const float wRow = t.wc + t.wdy * float(cy);
    const float affineW = t.wc != 0.0f ? 1.0f / t.wc : 0.0f;
    const double zRow = t.zc + t.zdy * cy;
    // The planes list the raster colours (attributes 0..7) first; the
    // stages read them as integers only.
    int colourPlanes = 0;
    while (colourPlanes < t.count && t.index[colourPlanes] < 8)
        ++colourPlanes;
    gxTevInputs in;
    std::memset(in.ras, 0, sizeof in.ras);   // channels not in use read zero
    gxTevSetup tev;
    gxPrepareTev(s, t, in, tev);
    // One stage that passes the raster colour on needs no combining.
    int rasterOnly = -1;
    if (tev.count == 1) {
        const gxTevSetup::Stage& p = tev.stage[0];
        const gxTevStage& ts = s.tev[0];
        if (p.colour.pass && p.alpha.pass && ts.colourIn[3] == GX_CC_RASC && ts.alphaIn[3] == GX_CA_RASA &&
            p.colour.in[3].source != gxZeros && ts.colour.out == GX_TEVPREV && ts.alpha.out == GX_TEVPREV)
            rasterOnly = p.colour.in[3].source == in.ras[0] ? 0 : 1;
        if (rasterOnly >= s.numChans)
            rasterOnly = -1;   // a channel not in use is left to the stage, which reads it as zero
    }

    for (int x = x0; x <= x1; ++x) {
        const double cx = x + 0.5;
        double zf = zRow + t.zdx * cx;
        zf = std::clamp(zf, 0.0, 1.0);
        uint32_t z = gxQuantiseDepth(uint32_t(zf * 16777215.0 + 0.5), s.pixelFormat);
        uint32_t& dz = depthRow[x];
        bool depthPass = !s.zCompare || gxCompare(s.zFunction, z, dz);
        if (depthEarly) {
            if (!depthPass)
                continue;
            if (s.zCompare && s.zUpdate)
                dz = z;
        }

        // Attributes at the pixel centre, perspective-corrected.
        float w = affineW;
        if (t.perspective) {
            const float invW = wRow + t.wdx * float(cx);
            w = invW != 0.0f ? 1.0f / invW : 0.0f;
        }
        int k = 0;
        for (; k < colourPlanes; ++k) {
            const int a = t.index[k];
            in.ras[a >> 2][a & 3] = gxToByte((rowBase[k] + t.dx[k] * float(cx)) * w + 0.5f);
        }
        for (; k < t.count; ++k)
            values[t.index[k]] = (rowBase[k] + t.dx[k] * float(cx)) * w;

        // The raster colour is used where it is, as every pixel makes it anew.
        int tevColour[4];
        int* colour = in.ras[rasterOnly >= 0 ? rasterOnly : 0];
        if (rasterOnly < 0) {
            gxRunTev(tev, in, gxPixelCoords{&t, values, w}, tevColour);
            colour = tevColour;
        }

        if (!alphaAlways) {
            bool a0 = gxCompare(s.alphaComp[0], uint32_t(colour[3]), s.alphaRef[0]);
            bool a1 = gxCompare(s.alphaComp[1], uint32_t(colour[3]), s.alphaRef[1]);
            bool pass;
            switch (s.alphaOp) {
            case GX_AOP_AND: pass = a0 && a1; break;
            case GX_AOP_OR: pass = a0 || a1; break;
            case GX_AOP_XOR: pass = a0 != a1; break;
            default: pass = a0 == a1; break;
            }
            if (!pass)
                continue;
        }
        if (!depthEarly) {
            if (!depthPass)
                continue;
            if (s.zCompare && s.zUpdate)
                dz = z;
        }

        if (s.fogType != GX_FOG_NONE) {
            int f = gxFogFactor(s, zf);
            const uint8_t* fog = &s.fogColour.r;
            for (int k = 0; k < 3; ++k)
                colour[k] = (colour[k] * (256 - f) + fog[k] * f) >> 8;
        }

        if (!writesColour)
            continue;
        uint32_t& dst = colourRow[x];
        gxBlend(s, colour, dst);
        uint32_t packed = gxQuantiseColour(uint32_t(colour[0]) << 24 | uint32_t(colour[1]) << 16 |
                                               uint32_t(colour[2]) << 8 | uint32_t(colour[3]),
                                           s.pixelFormat);
        // Formats without alpha read it as 255 and keep it so.
        const bool hasAlpha = s.pixelFormat == GX_PF_RGBA6_Z24;
        uint32_t mask = (s.colourUpdate ? (hasAlpha ? 0xFFFFFF00u : 0xFFFFFFFFu) : 0u) |
                        (s.alphaUpdate && hasAlpha ? 0xFFu : 0u);
        dst = (dst & ~mask) | (packed & mask);
        ++written;
    }
    s.counters.pixelsTested += uint64_t(x1 - x0 + 1);
    s.counters.pixelsWritten += written;
}
