// The pixel pipeline's settings resolved once per draw (gxPipeline.h): the
// colour stages' inputs as rows of the lane table, their arithmetic, the
// depth and alpha tests, fog, blending and the EFB formats' cuts; and the
// choice of span function for each triangle.
#include "Platform/Src/graphics/gxPipeline.h"

namespace {

gxOperand gxRow(int slot, int step) { return {uint8_t(slot), uint8_t(step), slot < GX_SLOT_TEX}; }

// Where a stage's colour input is read; `ras` is the row of its channel's
// raster colour or GX_SLOT_ZERO, `tex` that of its texel or GX_SLOT_ONE (a
// stage without a texture reads white).
gxOperand gxColourOperand(GXTevColorArg arg, int ras, int tex, int konst)
{
    const int texStep = tex == GX_SLOT_TEX ? 1 : 0;
    const int rasStep = ras == GX_SLOT_ZERO ? 0 : 1;
    const int texAlpha = tex + 3 * texStep, rasAlpha = ras + 3 * rasStep;
    switch (arg) {
    case GX_CC_CPREV: return gxRow(GX_SLOT_REG + 0, 1);
    case GX_CC_APREV: return gxRow(GX_SLOT_REG + 3, 0);
    case GX_CC_C0: return gxRow(GX_SLOT_REG + 4, 1);
    case GX_CC_A0: return gxRow(GX_SLOT_REG + 7, 0);
    case GX_CC_C1: return gxRow(GX_SLOT_REG + 8, 1);
    case GX_CC_A1: return gxRow(GX_SLOT_REG + 11, 0);
    case GX_CC_C2: return gxRow(GX_SLOT_REG + 12, 1);
    case GX_CC_A2: return gxRow(GX_SLOT_REG + 15, 0);
    case GX_CC_TEXC: return gxRow(tex, texStep);
    case GX_CC_TEXA: return gxRow(texAlpha, 0);
    case GX_CC_RASC: return gxRow(ras, rasStep);
    case GX_CC_RASA: return gxRow(rasAlpha, 0);
    case GX_CC_ONE: return gxRow(GX_SLOT_ONE, 0);
    case GX_CC_HALF: return gxRow(GX_SLOT_HALF, 0);
    case GX_CC_KONST: return gxRow(konst, 1);
    default: return gxRow(GX_SLOT_ZERO, 0);
    }
}

gxOperand gxAlphaOperand(GXTevAlphaArg arg, int ras, int tex, int konst)
{
    switch (arg) {
    case GX_CA_APREV: return gxRow(GX_SLOT_REG + 3, 0);
    case GX_CA_A0: return gxRow(GX_SLOT_REG + 7, 0);
    case GX_CA_A1: return gxRow(GX_SLOT_REG + 11, 0);
    case GX_CA_A2: return gxRow(GX_SLOT_REG + 15, 0);
    case GX_CA_TEXA: return gxRow(tex == GX_SLOT_TEX ? tex + 3 : tex, 0);
    case GX_CA_RASA: return gxRow(ras == GX_SLOT_ZERO ? ras : ras + 3, 0);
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
        for (int i = 0; i < 4; ++i) {
            ps.colour.in[i] = gxColourOperand(ts.colourIn[i], ras, tex, konst);
            ps.alpha.in[i] = gxAlphaOperand(ts.alphaIn[i], ras, tex, konst);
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

    p.alphaTest = !(s.alphaComp[0] == GX_ALWAYS && s.alphaComp[1] == GX_ALWAYS);
    p.alphaComp[0] = s.alphaComp[0];
    p.alphaComp[1] = s.alphaComp[1];
    p.alphaRef[0] = s.alphaRef[0];
    p.alphaRef[1] = s.alphaRef[1];
    p.alphaOp = s.alphaOp;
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
    p.fogColour[0] = s.fogColour.r;
    p.fogColour[1] = s.fogColour.g;
    p.fogColour[2] = s.fogColour.b;

    p.blendMode = s.blendMode;
    p.blend = s.blendMode == GX_BM_BLEND || s.blendMode == GX_BM_SUBTRACT || s.blendMode == GX_BM_LOGIC;
    p.blendSource = s.blendSource;
    p.blendDestination = s.blendDestination;
    p.logicOp = s.logicOp;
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

gxSpanFunction gxChooseSpan(const gxPipeline& p, const gxTriangle& t)
{
    gxColourMode colour = p.single.active ? GX_COLOUR_SINGLE : GX_COLOUR_STAGES;
    // Without textures, and with raster colours that change only from row to
    // row, every pixel of a row has the same colour.
    bool flat = !p.needColour;
    if (!flat && !p.textured) {
        flat = true;
        for (int k = 0; k < t.count && t.index[k] < 8; ++k)
            if (p.channelUsed[t.index[k] >> 2] && (t.dx[k] != 0.0f || t.perspective))
                flat = false;
    }
    if (flat)
        colour = GX_COLOUR_FLAT;
    return p.kernels->span[p.depth][colour][p.blend ? 1 : 0];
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
