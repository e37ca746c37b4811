// The pixel pipeline's settings resolved once per draw (gxPipeline.h): the
// colour stages' inputs as rows of the lane table, their arithmetic, the
// depth and alpha tests, fog, blending and the EFB formats' cuts; and the
// choice of span function for each triangle.
#include <algorithm>
#include <cmath>

#include "Platform/Src/graphics/gxPipeline.h"

namespace {

gxOperand gxRow(int slot, int step) { return {uint8_t(slot), uint8_t(step), slot < GX_SLOT_TEX}; }

// The rows a stage reads for its raster colour or texel: `slot` the first
// (GX_SLOT_ZERO or GX_SLOT_ONE when there is none, which reads the same in
// every channel) and the swap table that orders its channels.
struct gxSwapped {
    int slot;
    const uint8_t* table;
    int step() const { return slot == GX_SLOT_ZERO || slot == GX_SLOT_ONE ? 0 : 1; }
    // The three colour channels: in order, or one channel into all three.
    gxOperand colour() const
    {
        if (!step())
            return gxRow(slot, 0);
        if (table[0] == table[1] && table[1] == table[2])
            return gxRow(slot + table[0], 0);
        return gxRow(slot, 1);
    }
    gxOperand alpha() const { return gxRow(slot + step() * table[3], 0); }
};

// Where a stage's colour input is read; `ras` is its channel's raster colour
// (or GX_SLOT_ZERO), `tex` its texel (or GX_SLOT_ONE: a stage without a
// texture reads white).
gxOperand gxColourOperand(GXTevColorArg arg, const gxSwapped& ras, const gxSwapped& tex, int konst)
{
    switch (arg) {
    case GX_CC_CPREV: return gxRow(GX_SLOT_REG + 0, 1);
    case GX_CC_APREV: return gxRow(GX_SLOT_REG + 3, 0);
    case GX_CC_C0: return gxRow(GX_SLOT_REG + 4, 1);
    case GX_CC_A0: return gxRow(GX_SLOT_REG + 7, 0);
    case GX_CC_C1: return gxRow(GX_SLOT_REG + 8, 1);
    case GX_CC_A1: return gxRow(GX_SLOT_REG + 11, 0);
    case GX_CC_C2: return gxRow(GX_SLOT_REG + 12, 1);
    case GX_CC_A2: return gxRow(GX_SLOT_REG + 15, 0);
    case GX_CC_TEXC: return tex.colour();
    case GX_CC_TEXA: return tex.alpha();
    case GX_CC_RASC: return ras.colour();
    case GX_CC_RASA: return ras.alpha();
    case GX_CC_ONE: return gxRow(GX_SLOT_ONE, 0);
    case GX_CC_HALF: return gxRow(GX_SLOT_HALF, 0);
    case GX_CC_KONST: return gxRow(konst, 1);
    default: return gxRow(GX_SLOT_ZERO, 0);
    }
}

gxOperand gxAlphaOperand(GXTevAlphaArg arg, const gxSwapped& ras, const gxSwapped& tex, int konst)
{
    switch (arg) {
    case GX_CA_APREV: return gxRow(GX_SLOT_REG + 3, 0);
    case GX_CA_A0: return gxRow(GX_SLOT_REG + 7, 0);
    case GX_CA_A1: return gxRow(GX_SLOT_REG + 11, 0);
    case GX_CA_A2: return gxRow(GX_SLOT_REG + 15, 0);
    case GX_CA_TEXA: return tex.alpha();
    case GX_CA_RASA: return ras.alpha();
    case GX_CA_KONST: return gxRow(konst + 3, 0);
    default: return gxRow(GX_SLOT_ZERO, 0);
    }
}

void gxPrepareMath(const gxTevCombiner& c, bool zeroInputs, gxStageMath& m)
{
    switch (c.op) {
    case GX_TEV_COMP_R8_GT: m.compare = GX_COMPARE_RED_GT; break;
    case GX_TEV_COMP_R8_EQ: m.compare = GX_COMPARE_RED_EQ; break;
    case GX_TEV_COMP_RGB8_GT: m.compare = GX_COMPARE_GT; break;
    case GX_TEV_COMP_RGB8_EQ: m.compare = GX_COMPARE_EQ; break;
    default: m.compare = GX_COMPARE_NONE; break;
    }
    m.pass = zeroInputs && c.op == GX_TEV_ADD && c.bias == GX_TB_ZERO && c.scale == GX_CS_SCALE_1;
    m.lerp = m.in[0].slot != GX_SLOT_ZERO || m.in[1].slot != GX_SLOT_ZERO;
    m.subtract = c.op == GX_TEV_SUB;
    m.bias = c.bias == GX_TB_ADDHALF ? 128 : c.bias == GX_TB_SUBHALF ? -128 : 0;
    m.scaleShift = c.scale == GX_CS_SCALE_2 ? 1 : c.scale == GX_CS_SCALE_4 ? 2 : 0;
    m.divideShift = c.scale == GX_CS_DIVIDE_2 ? 1 : 0;
    m.low = c.clamp ? 0 : -1024;
    m.high = c.clamp ? 255 : 1023;
    m.out = int(c.out) & 3;
}

// The channel a stage's raster colour comes from, or -1 for none.
int gxStageChannel(uint32_t channel)
{
    if (channel == GX_COLOR0A0 || channel == GX_COLOR0 || channel == GX_ALPHA0)
        return 0;
    if (channel == GX_COLOR1A1 || channel == GX_COLOR1 || channel == GX_ALPHA1)
        return 1;
    return -1;
}

// Marks the register rows an operand reads (components 0..2, or 3 alone).
void gxMarkRead(const gxOperand& o, int components, uint16_t& registers, bool channelUsed[2])
{
    for (int k = 0; k < components; ++k) {
        const int row = o.slot + k * o.step;
        if (row < GX_SLOT_TEX)
            registers |= uint16_t(1u << row);
        else if (row >= GX_SLOT_RAS && row < GX_SLOT_ZERO)
            channelUsed[(row - GX_SLOT_RAS) >> 2] = true;
    }
}

// The term of a single stage's colour or alpha whose inputs are a, b, c, d
// (`ras` and `tex` the arguments of the raster colour and the texel), or
// false when it has none of the forms.
template <class Arg>
bool gxSingleTermOf(const Arg in[4], Arg zero, Arg ras, Arg tex, gxSingleTerm& term)
{
    if (in[0] != zero)
        return false;
    if (in[1] == zero && in[2] == zero && (in[3] == ras || in[3] == tex)) {
        term = in[3] == ras ? GX_TERM_RASTER : GX_TERM_TEXEL;
        return true;
    }
    term = GX_TERM_TEXEL_BY_RASTER;
    return in[1] == tex && in[2] == ras && in[3] == zero;
}

bool gxSingleMathOf(const gxTevCombiner& c, const gxStageMath& m, gxSingleMath& out)
{
    out.scaleShift = m.scaleShift;
    out.divideShift = m.divideShift;
    return c.op == GX_TEV_ADD && c.bias == GX_TB_ZERO && m.out == GX_TEVPREV;
}

bool gxSingleStagesOn = true;

// A draw of one stage in the engine's forms (gxSingleStage), reading a
// channel in use and a texture loaded, is worked out as such.
void gxFindSingleStage(const gxState& s, gxPipeline& p)
{
    gxSingleStage& one = p.single;
    one.active = false;
    if (p.stageCount != 1 || !gxSingleStagesOn)
        return;
    const gxTevStage& ts = s.tev[0];
    // The single forms read the channels in order.
    for (uint8_t table : {ts.rasSwap, ts.texSwap})
        for (int k = 0; k < 4; ++k)
            if (s.swapTables[table][k] != k)
                return;
    const gxPipeStage& ps = p.stages[0];
    if (!gxSingleTermOf(ts.colourIn, GX_CC_ZERO, GX_CC_RASC, GX_CC_TEXC, one.colour.term) ||
        !gxSingleTermOf(ts.alphaIn, GX_CA_ZERO, GX_CA_RASA, GX_CA_TEXA, one.alpha.term) ||
        !gxSingleMathOf(ts.colour, ps.colour, one.colour) || !gxSingleMathOf(ts.alpha, ps.alpha, one.alpha))
        return;
    one.raster = one.colour.term != GX_TERM_TEXEL || one.alpha.term != GX_TERM_TEXEL;
    one.texel = one.colour.term != GX_TERM_RASTER || one.alpha.term != GX_TERM_RASTER;
    one.channel = gxStageChannel(ts.channel);
    const bool channelInUse = one.channel >= 0 && one.channel < s.numChans;
    one.active = (!one.raster || channelInUse) && (!one.texel || ps.sampler.map);
}

void gxBuildStages(const gxState& s, gxPipeline& p)
{
    p.stageCount = s.numTevStages;
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            p.registers[r][k] = s.tevRegisters[r][k];
    p.registersRead = 0;
    p.textured = false;
    p.channelUsed[0] = p.channelUsed[1] = false;
    bool writesPrevColour = false, writesPrevAlpha = false;
    p.prevUnclamped = 0xF;   // the register's own value, until a stage writes it
    for (int st = 0; st < p.stageCount; ++st) {
        const gxTevStage& ts = s.tev[st];
        gxPipeStage& ps = p.stages[st];
        const int channel = gxStageChannel(ts.channel);
        // Channels not in use read zero.
        const int ras = channel >= 0 && channel < s.numChans ? GX_SLOT_RAS + 4 * channel : GX_SLOT_ZERO;
        ps.sampler = ts.map & GX_TEX_DISABLE ? gxStageSampler{nullptr, -1, false}
                                             : gxPrepareSampler(s, p.layout, ts.coord, ts.map);
        const int tex = ps.sampler.map ? GX_SLOT_TEX : GX_SLOT_ONE;
        p.textured |= ps.sampler.map != nullptr;
        const int konst = GX_SLOT_KONST + 4 * st;
        for (int k = 0; k < 4; ++k)
            ps.konst[k] = gxKonstColour(s, k < 3 ? ts.kColour : GXTevKColorSel(ts.kAlpha), k);
        const gxSwapped rasRows{ras, s.swapTables[ts.rasSwap]}, texRows{tex, s.swapTables[ts.texSwap]};
        for (int i = 0; i < 4; ++i) {
            ps.colour.in[i] = gxColourOperand(ts.colourIn[i], rasRows, texRows, konst);
            ps.alpha.in[i] = gxAlphaOperand(ts.alphaIn[i], rasRows, texRows, konst);
        }
        gxPrepareMath(ts.colour,
                      ts.colourIn[0] == GX_CC_ZERO && ts.colourIn[1] == GX_CC_ZERO && ts.colourIn[2] == GX_CC_ZERO,
                      ps.colour);
        gxPrepareMath(ts.alpha,
                      ts.alphaIn[0] == GX_CA_ZERO && ts.alphaIn[1] == GX_CA_ZERO && ts.alphaIn[2] == GX_CA_ZERO,
                      ps.alpha);
        // A register row counts as read when a stage reads it before every
        // stage has written it; reading it anyway costs only a store.
        for (int i = 0; i < 4; ++i) {
            gxMarkRead(ps.colour.in[i], 3, p.registersRead, p.channelUsed);
            gxMarkRead(ps.alpha.in[i], 1, p.registersRead, p.channelUsed);
        }
        writesPrevColour |= ps.colour.out == GX_TEVPREV;
        writesPrevAlpha |= ps.alpha.out == GX_TEVPREV;
        // A stage's result lies within its clamp's range.
        if (ps.colour.out == GX_TEVPREV)
            p.prevUnclamped = uint8_t((p.prevUnclamped & 0x8) | (ps.colour.low < 0 ? 0x7 : 0));
        if (ps.alpha.out == GX_TEVPREV)
            p.prevUnclamped = uint8_t((p.prevUnclamped & 0x7) | (ps.alpha.low < 0 ? 0x8 : 0));
    }
    // The result is PREV as the stages leave it.
    if (!writesPrevColour)
        p.registersRead |= 0x7;
    if (!writesPrevAlpha)
        p.registersRead |= 0x8;

    gxFindSingleStage(s, p);
}

// The alphas 0..255 as bits of four words.
struct gxAlphaSet {
    uint64_t bits[4];
};

// The alphas from low to high.
gxAlphaSet gxAlphasFrom(int low, int high)
{
    gxAlphaSet set{};
    for (int word = 0; word < 4; ++word) {
        const int from = std::max(low - 64 * word, 0), to = std::min(high - 64 * word, 63);
        if (from <= to)
            set.bits[word] = (~uint64_t(0) >> (63 - to)) & (~uint64_t(0) << from);
    }
    return set;
}

// The alphas that pass one compare against the reference.
gxAlphaSet gxAlphasPassing(GXCompare function, int reference)
{
    switch (function) {
    case GX_NEVER: return {};
    case GX_LESS: return gxAlphasFrom(0, reference - 1);
    case GX_EQUAL: return gxAlphasFrom(reference, reference);
    case GX_LEQUAL: return gxAlphasFrom(0, reference);
    case GX_GREATER: return gxAlphasFrom(reference + 1, 255);
    case GX_NEQUAL: {
        gxAlphaSet set = gxAlphasFrom(reference, reference);
        for (uint64_t& word : set.bits)
            word = ~word;
        return set;
    }
    case GX_GEQUAL: return gxAlphasFrom(reference, 255);
    default: return gxAlphasFrom(0, 255);
    }
}

// The first alpha from `a` on that is in the set (`value`) or out of it;
// 256 when there is none.
int gxNextAlpha(const uint64_t bits[4], int a, bool value)
{
    while (a < 256) {
        const uint64_t word = (value ? bits[a >> 6] : ~bits[a >> 6]) & (~uint64_t(0) << (a & 63));
        if (word)
            return (a & ~63) + __builtin_ctzll(word);
        a = (a & ~63) + 64;
    }
    return 256;
}

// The ranges of alphas in or out of the set (`value`), when there are at
// most two.
bool gxRangesOf(const uint64_t bits[4], bool value, uint32_t low[2], uint32_t width[2])
{
    int count = 0;
    for (int a = gxNextAlpha(bits, 0, value); a < 256; a = gxNextAlpha(bits, a, value)) {
        if (count == 2)
            return false;
        const int end = gxNextAlpha(bits, a, !value);
        low[count] = uint32_t(a);
        width[count] = uint32_t(end - 1 - a);
        ++count;
        a = end;
    }
    for (; count < 2; ++count)
        low[count] = 256, width[count] = 0;   // holds no alpha
    return true;
}

// The alpha compare as the alphas that pass it: two compares joined by the
// operation make at most four edges between 0 and 255, so at most two ranges
// pass or at most two fail.
void gxBuildAlphaCompare(const gxState& s, gxPipeline& p)
{
    const gxAlphaSet a0 = gxAlphasPassing(s.alphaComp[0], s.alphaRef[0]);
    const gxAlphaSet a1 = gxAlphasPassing(s.alphaComp[1], s.alphaRef[1]);
    bool all = true;
    for (int word = 0; word < 4; ++word) {
        const uint64_t x = a0.bits[word], y = a1.bits[word];
        switch (s.alphaOp) {
        case GX_AOP_AND: p.alphaPasses[word] = x & y; break;
        case GX_AOP_OR: p.alphaPasses[word] = x | y; break;
        case GX_AOP_XOR: p.alphaPasses[word] = x ^ y; break;
        default: p.alphaPasses[word] = ~(x ^ y); break;
        }
        all = all && p.alphaPasses[word] == ~uint64_t(0);
    }
    p.alphaTest = !all;
    p.alphaInvert = !gxRangesOf(p.alphaPasses, true, p.alphaLow, p.alphaWidth);
    if (p.alphaInvert)
        gxRangesOf(p.alphaPasses, false, p.alphaLow, p.alphaWidth);
}

// Whether every alpha from low to high passes the compare.
bool gxAllPass(const gxPipeline& p, int low, int high)
{
    return low >= 0 && high <= 255 && gxNextAlpha(p.alphaPasses, low, false) > high;
}

// floor(min(max(v, 0), 255)), 0 for a value that is not a number: a raster
// colour component as the span functions convert it.
int gxToByte(float v)
{
    const float clamped = std::min(std::max(v, 0.0f), 255.0f);
    return v != v ? 0 : int(clamped);
}

// The lowest and highest of the four corners' values; false when one is not
// a finite number.
template <class Value>
bool gxCornerRange(Value value, int left, int right, int top, int bottom, float& low, float& high)
{
    const float corners[4] = {value(left, top), value(right, top), value(left, bottom), value(right, bottom)};
    low = std::min({corners[0], corners[1], corners[2], corners[3]});
    high = std::max({corners[0], corners[1], corners[2], corners[3]});
    return std::isfinite(low) && std::isfinite(high);
}

// The lowest and highest value plane k times w (a raster colour component,
// a texture coordinate) takes at the pixel centres within the rectangle,
// worked out with the span functions' float operations in their order: the
// plane along a row and down the rows, 1/w likewise, each rounded step never
// decreasing (or never increasing) as its input grows, so the values at the
// rectangle's corners bound those inside it; and w and the product bounded by
// their ends. False where no finite bound is known.
bool gxPlaneRange(const gxTriangle& t, int k, int left, int right, int top, int bottom, float& low, float& high)
{
    const auto centreX = [](int x) { return float(x) + 0.5f; };
    const auto centreY = [](int y) { return float(double(y) + 0.5); };
    float vLow, vHigh, wLow, wHigh;
    if (!gxCornerRange([&](int x, int y) { return (t.c[k] + t.dy[k] * centreY(y)) + t.dx[k] * centreX(x); }, left,
                       right, top, bottom, vLow, vHigh))
        return false;
    if (t.perspective) {
        float iwLow, iwHigh;
        if (!gxCornerRange([&](int x, int y) { return (t.wc + t.wdy * centreY(y)) + t.wdx * centreX(x); }, left,
                           right, top, bottom, iwLow, iwHigh) ||
            !(iwLow > 0.0f || iwHigh < 0.0f))
            return false;
        wLow = 1.0f / iwHigh;
        wHigh = 1.0f / iwLow;
    } else {
        wLow = wHigh = t.wc != 0.0f ? 1.0f / t.wc : 0.0f;
    }
    const float products[4] = {vLow * wLow, vLow * wHigh, vHigh * wLow, vHigh * wHigh};
    low = std::min({products[0], products[1], products[2], products[3]});
    high = std::max({products[0], products[1], products[2], products[3]});
    return std::isfinite(low) && std::isfinite(high);
}

// The lowest and highest value a raster colour component (plane k) takes at
// the triangle's pixels within the rectangle, as the span functions work it out.
bool gxRasterAlphaRange(const gxTriangle& t, int k, int left, int right, int top, int bottom, int& low, int& high)
{
    float pLow, pHigh;
    if (!gxPlaneRange(t, k, left, right, top, bottom, pLow, pHigh))
        return false;
    low = gxToByte(pLow + 0.5f);
    high = gxToByte(pHigh + 0.5f);
    return true;
}

// What a layer's vectors of pixels may leave out (gxTriangle::rasterInRange,
// coordsInRange): the raster colour's clamp where every component lies within
// 0..255 before its conversion at the triangle's pixels (a vector's lanes past
// them are not drawn); the texture coordinates' where they are finite and
// within the sampler's limit at every lane a vector holds, the last up to
// GX_LANES_MAX - 1 columns past the right end, as those lanes read texels too.
void gxLayerRanges(const gxPipeline& p, gxTriangle& t, int left, int right, int top, int bottom)
{
    const gxSingleStage& one = p.single;
    float low, high;
    t.rasterInRange = one.raster;
    for (int k = 0; k < 4 && t.rasterInRange; ++k)
        t.rasterInRange = gxPlaneRange(t, one.channel * 4 + k, left, right, top, bottom, low, high) &&
                          low + 0.5f >= 0.0f && high + 0.5f < 256.0f;
    const gxStageSampler& sampler = p.stages[0].sampler;
    const float size[2] = {float(sampler.map->levels[0].width), float(sampler.map->levels[0].height)};
    t.coordsInRange = true;
    for (int k = 0; k < 2 && t.coordsInRange; ++k)
        t.coordsInRange = gxPlaneRange(t, sampler.plane + k, left, right + GX_LANES_MAX - 1, top, bottom, low, high) &&
                          low * size[k] >= -GX_COORD_SAFE && high * size[k] <= GX_COORD_SAFE;
}

// A single stage's term (gxSingleMath) from a raster and a texel component,
// as the span functions work it out.
int gxSingleTermOf(const gxSingleMath& m, int ras, int tex)
{
    int v = m.term == GX_TERM_RASTER ? ras : m.term == GX_TERM_TEXEL ? tex : (tex * (ras + (ras >> 7))) >> 8;
    if (m.scaleShift != 0)
        v = std::min(v << m.scaleShift, 255);
    return v >> m.divideShift;
}

}   // namespace

int gxKonstColour(const gxState& s, GXTevKColorSel sel, int component)
{
    if (sel < 8)
        return (8 - int(sel)) * 255 / 8;   // 1, 7/8 ... 1/8
    if (sel >= GX_TEV_KCSEL_K0 && sel <= GX_TEV_KCSEL_K3) {
        const uint8_t* c = &s.kColours[sel - GX_TEV_KCSEL_K0].r;
        return c[component];
    }
    if (sel >= 16 && sel < 32) {
        // 16..19 red, 20..23 green, 24..27 blue, 28..31 alpha of K0..K3
        const uint8_t* c = &s.kColours[(sel - 16) & 3].r;
        return c[(sel - 16) >> 2];
    }
    return 0;
}

void gxPlaneLayout(int numChans, int numTexGens, gxTriangle& t)
{
    t.count = 0;
    for (int i = 0; i < numChans * 4; ++i)
        t.index[t.count++] = uint8_t(i);
    for (int i = 0; i < numTexGens * 2; ++i)
        t.index[t.count++] = uint8_t(8 + i);
}

void gxBuildPipeline(gxState& s, gxPipeline& p)
{
    p.efbColour = s.efbColour.data();
    p.efbDepth = s.efbDepth.data();
    gxPlaneLayout(s.numChans, s.numTexGens, p.layout);
    p.kernels = &gxSpanKernelTable();

    const bool hasAlpha = s.pixelFormat == GX_PF_RGBA6_Z24;
    p.writesColour = s.colourUpdate || (s.alphaUpdate && hasAlpha);
    p.writeMask =
        (s.colourUpdate ? (hasAlpha ? 0xFFFFFF00u : 0xFFFFFFFFu) : 0u) | (s.alphaUpdate && hasAlpha ? 0xFFu : 0u);
    p.dstAlpha = hasAlpha;
    switch (s.pixelFormat) {
    case GX_PF_RGBA6_Z24: p.keep = 0xFCFCFCFCu, p.low5 = 0, p.low6 = 0x03030303u, p.set = 0; break;
    case GX_PF_RGB565_Z16: p.keep = 0xF8FCF800u, p.low5 = 0x07000700u, p.low6 = 0x00030000u, p.set = 0xFF; break;
    default: p.keep = 0xFFFFFF00u, p.low5 = 0, p.low6 = 0, p.set = 0xFF; break;
    }
    // A constant destination alpha replaces the computed one, cut to six bits.
    if (hasAlpha && s.dstAlphaOn) {
        p.keep &= 0xFFFFFF00u;
        p.low6 &= 0xFFFFFF00u;
        p.set = (s.dstAlpha & 0xFCu) | (s.dstAlpha >> 6);
    }
    const bool depth16 = s.pixelFormat == GX_PF_RGB565_Z16;
    p.zKeep = depth16 ? 0xFFFF00u : 0xFFFFFFu;
    p.zLowCopy = depth16 ? 0xFFu : 0u;

    gxBuildStages(s, p);

    gxBuildAlphaCompare(s, p);
    p.needColour = p.writesColour || p.alphaTest;

    // Without an alpha test nothing can come between the depth test and the
    // write, so writing early gives the same pixels. A test that always
    // passes, with no write, is no test.
    const bool depthMatters = s.zCompare && !(s.zFunction == GX_ALWAYS && !s.zUpdate);
    p.depth = !depthMatters ? GX_DEPTH_OFF : (s.zBeforeTexture || !p.alphaTest) ? GX_DEPTH_EARLY : GX_DEPTH_LATE;
    p.zFunction = s.zFunction;
    p.zWrite = s.zCompare && s.zUpdate;

    p.fog = s.fogType != GX_FOG_NONE && p.writesColour;
    p.fogOrtho = s.fogType == GX_FOG_ORTHO_LIN;
    p.fogNear = s.fogNear;
    p.fogFar = s.fogFar;
    p.fogSpan = double(s.fogFar) - s.fogNear;
    p.fogNearFar = double(s.fogNear) * s.fogFar;
    p.fogStart = s.fogStart;
    p.fogEnd = s.fogEnd;
    p.fogRange = double(s.fogEnd) - s.fogStart;
    p.fogNumbers = std::isfinite(s.fogNear) && std::isfinite(s.fogFar) && std::isfinite(s.fogStart) &&
                   std::isfinite(s.fogEnd);
    p.fogColour[0] = s.fogColour.r;
    p.fogColour[1] = s.fogColour.g;
    p.fogColour[2] = s.fogColour.b;

    p.blendMode = s.blendMode;
    p.blend = s.blendMode == GX_BM_BLEND || s.blendMode == GX_BM_SUBTRACT || s.blendMode == GX_BM_LOGIC;
    p.blendSource = s.blendSource;
    p.blendDestination = s.blendDestination;
    p.logicOp = s.logicOp;
    p.layerBlend = s.blendMode != GX_BM_BLEND || s.blendSource != GX_BL_SRCALPHA ? GX_LAYER_ANY
                   : s.blendDestination == GX_BL_INVSRCALPHA                    ? GX_LAYER_OVER
                   : s.blendDestination == GX_BL_ONE                            ? GX_LAYER_ADD
                                                                                : GX_LAYER_ANY;
    p.layer = p.single.active && p.single.texel && s.blendMode == GX_BM_BLEND && !p.zWrite && !p.fog;
    const gxStageSampler& sampler = p.stages[0].sampler;
    p.layerClear = p.layer && (p.layerBlend == GX_LAYER_OVER || p.layerBlend == GX_LAYER_ADD) &&
                   p.single.alpha.term != GX_TERM_RASTER && sampler.map && !sampler.needsLod;
}

void gxFillConstantLanes(const gxPipeline& p, gxLaneTable& table)
{
    auto fill = [&](int row, int value) {
        for (int32_t& lane : table.lanes[row])
            lane = value;
    };
    fill(GX_SLOT_ZERO, 0);
    fill(GX_SLOT_ONE, 255);
    fill(GX_SLOT_HALF, 128);
    for (int st = 0; st < p.stageCount; ++st)
        for (int k = 0; k < 4; ++k)
            fill(GX_SLOT_KONST + 4 * st + k, p.stages[st].konst[k]);
}

void gxSetSingleStages(bool on) { gxSingleStagesOn = on; }

void gxAddCounts(gxSpanCounts& counts, const gxSpanCounts& more)
{
    counts.tested += more.tested;
    counts.written += more.written;
    for (int kind = 0; kind < GX_COLOUR_MODES; ++kind)
        counts.byColour[kind] += more.byColour[kind];
}

void gxCountDraw(plGXCounters& counters, const gxSpanCounts& counts)
{
    counters.pixelsTested += counts.tested;
    counters.pixelsWritten += counts.written;
    counters.flatPixels += counts.byColour[GX_COLOUR_FLAT];
    counters.singleStagePixels += counts.byColour[GX_COLOUR_SINGLE];
    counters.stagePixels += counts.byColour[GX_COLOUR_STAGES];
}

namespace {

// The least texel alpha from which a layer's stage may have an alpha other
// than 0 at the triangle's pixels: the term grows with the texel's alpha and
// the raster alpha, whose highest (255 where it is not known) gives it. 0
// where no batch is to be looked at: a layer that is not a layerClear one,
// or whose texels all have that alpha or more.
int gxLayerAlphaSeen(const gxPipeline& p, const gxTriangle& t, int left, int right, int top, int bottom)
{
    if (!p.layerClear)
        return 0;
    const gxSingleStage& one = p.single;
    int rasLow = 0, rasHigh = 255;
    if (one.alpha.term == GX_TERM_TEXEL_BY_RASTER &&
        !gxRasterAlphaRange(t, one.channel * 4 + 3, left, right, top, bottom, rasLow, rasHigh))
        rasHigh = 255;
    int seen = 1;
    while (seen < 256 && gxSingleTermOf(one.alpha, rasHigh, seen) == 0)
        ++seen;
    return seen > p.stages[0].sampler.map->decoded->alphaLow ? seen : 0;
}

// The fog factor (0..256) of the depth value z, worked out as the span
// functions do (FogScaled), for settings that are numbers and, for a
// perspective fog, a denominator above 0.
int gxFogFactorAt(const gxPipeline& p, double z)
{
    const double eye = p.fogOrtho ? p.fogNear + z * p.fogSpan : p.fogNearFar / (p.fogFar - z * p.fogSpan);
    double f = p.fogRange != 0.0 ? (eye - p.fogStart) / p.fogRange : (eye >= p.fogEnd ? 1.0 : 0.0);
    f = f < 0.0 ? 0.0 : f;
    f = 1.0 < f ? 1.0 : f;
    return int(f * 256.0 + 0.5);
}

// Whether the triangle's pixels within the rectangle all take one fog
// factor, into `factor`. A pixel's depth, the plane along its row from the
// row's start (each rounded step never decreasing, or never increasing, as
// its input grows) clamped to 0..1, moves one way across the rows and one
// way along them, so the rectangle's corners bound the depths of its pixels.
// With settings that are numbers, every step from depth to factor moves one
// way too (a perspective fog's denominator moves one way with the depth, so
// it stays above 0 between two depths where it is above 0 at both): one
// factor at the two ends is the factor of every depth between them.
bool gxFlatFog(const gxPipeline& p, const gxTriangle& t, int left, int right, int top, int bottom, int& factor)
{
    if (!p.fogNumbers)
        return false;
    const auto depth = [&](int x, int y) {
        const double z = (t.zc + t.zdy * (double(y) + 0.5)) + t.zdx * (double(x) + 0.5);
        return std::min(std::max(z, 0.0), 1.0);
    };
    const double corners[4] = {depth(left, top), depth(right, top), depth(left, bottom), depth(right, bottom)};
    const double low = std::min({corners[0], corners[1], corners[2], corners[3]});
    const double high = std::max({corners[0], corners[1], corners[2], corners[3]});
    if (!(low >= 0.0 && high <= 1.0))   // not numbers
        return false;
    if (!p.fogOrtho && !(p.fogFar - low * p.fogSpan > 0.0 && p.fogFar - high * p.fogSpan > 0.0))
        return false;
    factor = gxFogFactorAt(p, low);
    return factor == gxFogFactorAt(p, high);
}

}   // namespace

gxSpanFunction gxChooseSpan(const gxPipeline& p, gxTriangle& t, int left, int right, int top, int bottom)
{
    // A single stage's alphas at the triangle's pixels all passing the
    // compare need no compare; the depth is then written before the colour,
    // which gives the same pixels as after it.
    t.alphaTest = p.alphaTest;
    t.rasterInRange = t.coordsInRange = false;
    t.unseen = false;
    t.alphaSeen = 0;
    t.fogFactor = 0;
    t.fogFlat = p.fog && gxFlatFog(p, t, left, right, top, bottom, t.fogFactor);
    int low, high;
    if (t.alphaTest && p.single.active && gxSingleAlphaRange(p, t, left, right, top, bottom, low, high) &&
        gxAllPass(p, low, high))
        t.alphaTest = false;
    t.needColour = p.writesColour || t.alphaTest;
    t.depthLate = p.depth == GX_DEPTH_LATE && t.alphaTest;
    gxColourMode colour = p.single.active ? GX_COLOUR_SINGLE : GX_COLOUR_STAGES;
    // Without textures, and with raster colours that change only from row to
    // row, every pixel of a row has the same colour.
    bool flat = !t.needColour;
    if (!flat && !p.textured) {
        flat = true;
        for (int k = 0; k < t.count && t.index[k] < 8; ++k)
            if (p.channelUsed[t.index[k] >> 2] && (t.dx[k] != 0.0f || t.perspective))
                flat = false;
    }
    if (flat)
        colour = GX_COLOUR_FLAT;
    const bool depth = p.depth != GX_DEPTH_OFF;
    if (p.layer && colour == GX_COLOUR_SINGLE) {
        // A layer whose alpha is 0 at all its pixels adds nothing to them.
        t.unseen = (p.layerBlend == GX_LAYER_OVER || p.layerBlend == GX_LAYER_ADD) &&
                   gxSingleAlphaRange(p, t, left, right, top, bottom, low, high) && high == 0;
        t.alphaSeen = t.unseen ? 0 : gxLayerAlphaSeen(p, t, left, right, top, bottom);
        if (!t.unseen)
            gxLayerRanges(p, t, left, right, top, bottom);
        return p.kernels->layer[depth ? int(p.zFunction & 7) : GX_COMPARES][t.unseen ? GX_LAYER_KEEP : p.layerBlend];
    }
    return p.kernels->span[depth][p.zFunction & 7][colour][p.blend ? 1 : 0];
}

bool gxSingleAlphaRange(const gxPipeline& p, const gxTriangle& t, int left, int right, int top, int bottom,
                        int& low, int& high)
{
    const gxSingleStage& one = p.single;
    int rasLow = 0, rasHigh = 0;
    if (one.alpha.term != GX_TERM_TEXEL && !gxRasterAlphaRange(t, one.channel * 4 + 3, left, right, top, bottom,
                                                               rasLow, rasHigh))
        return false;
    int texLow = 0, texHigh = 0;
    if (one.alpha.term != GX_TERM_RASTER) {
        const gxDecodedTexture& texture = *p.stages[0].sampler.map->decoded;
        texLow = texture.alphaLow;
        texHigh = texture.alphaHigh;
    }
    // Each term grows with the raster alpha and the texel's, as do the scale
    // and its clamp.
    low = gxSingleTermOf(one.alpha, rasLow, texLow);
    high = gxSingleTermOf(one.alpha, rasHigh, texHigh);
    return true;
}

// ------------------------------------------------------------- formats
uint32_t gxQuantiseColour(uint32_t rgba, GXPixelFmt format)
{
    uint32_t r = rgba >> 24, g = rgba >> 16 & 255, b = rgba >> 8 & 255, a = rgba & 255;
    switch (format) {
    case GX_PF_RGBA6_Z24:
        r = (r >> 2) << 2 | r >> 6;
        g = (g >> 2) << 2 | g >> 6;
        b = (b >> 2) << 2 | b >> 6;
        a = (a >> 2) << 2 | a >> 6;
        break;
    case GX_PF_RGB565_Z16:
        r = (r >> 3) << 3 | r >> 5;
        g = (g >> 2) << 2 | g >> 6;
        b = (b >> 3) << 3 | b >> 5;
        a = 255;
        break;
    default: a = 255; break;
    }
    return r << 24 | g << 16 | b << 8 | a;
}

uint32_t gxQuantiseDepth(uint32_t depth, GXPixelFmt format)
{
    depth &= 0xFFFFFF;
    if (format == GX_PF_RGB565_Z16)
        return (depth & 0xFFFF00) | depth >> 16;
    return depth;
}
