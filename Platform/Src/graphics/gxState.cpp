// Start-up of the graphics core and the registers that are only stored.
#include <cstring>

#include "Platform/Src/graphics/gxState.h"

namespace {

// Keeps the graphics processor's registers in one shared state object and changes them through
// small setters that draw nothing themselves; the rest of the graphics core reads the result
// through gxGet. GXInit calls plGXReset, which finishes queued triangles, zeroes the whole state,
// refills the frame buffer and then applies the defaults, partly through the public setters.
// Matrix loads, immediate or from an array in memory, end in one bounds-checked row copy. Setters
// for numbered stages, coordinates and registers drop a number out of range, while counts are
// clamped. Only the reset and the counter read wait for the raster threads.
void gxSetIdentity(float (*rows)[4])
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            rows[r][c] = r == c ? 1.0f : 0.0f;
}

void gxLoadRows(float (*slots)[4], const Mtx matrix, uint32_t id, int rows)
{
    // The id counts rows, not matrices. With 3 rows the last id accepted is 64 - 3 = 61, which
    // fills rows 61 to 63; anything higher is dropped whole. Comparing the id itself, instead of
    // id + rows, keeps a huge id from wrapping round to a small sum.
    if (id > uint32_t(GX_MATRIX_SLOTS - rows))
        return;
    for (int r = 0; r < rows; ++r)
        std::memcpy(slots[id + r], matrix[r], sizeof(float) * 4);
}

void gxSetDefaults(gxState& s)
{
    // The defaults assume a state that has just been zeroed: what is not named here, such as the
    // other projection elements or the copy's left and top, stays 0.
    for (int f = 0; f < GX_MAX_VTXFMT; ++f)
        for (int a = 0; a < GX_VA_MAX_ATTR; ++a)
            s.format[f][a] = {GX_POS_XYZ, GX_F32, 0};
    // Matrices start at every third row: 0, 3, up to 60. That makes 21 matrices, and row 63
    // belongs to none of them and stays zero.
    for (int id = 0; id + 3 <= GX_MATRIX_SLOTS; id += 3) {
        gxSetIdentity(&s.posMatrices[id]);
        gxSetIdentity(&s.nrmMatrices[id]);
        gxSetIdentity(&s.texMatrices[id]);
        gxSetIdentity(&s.postMatrices[id]);
    }
    // Elements 0, 2 and 4 are the x, y and z scales as GXSetProjection lays them out. With the
    // offsets between them at 0 this is an identity projection.
    s.projection[0] = s.projection[2] = s.projection[4] = 1.0f;
    s.projectionType = GX_ORTHOGRAPHIC;
    // The public setters write to gxGet(), so this function works only when s is that same object,
    // as it is for plGXReset.
    GXSetViewport(0, 0, 640, 480, 0, 1);
    GXSetScissor(0, 0, 640, 480);
    s.cull = GX_CULL_BACK;
    // Widths are in sixths of a pixel, so 6 is one pixel.
    s.lineWidth = s.pointSize = 6;
    s.numChans = 1;
    for (gxChannel& c : s.channels)
        c = {false, GX_SRC_REG, GX_SRC_VTX, {0, 0, 0, 0}, {255, 255, 255, 255}, 0, GX_DF_NONE, GX_AF_NONE};
    s.numTexGens = 1;
    // Generator i passes texture coordinate i through unchanged, which relies on the GX_TG_TEX
    // sources having consecutive values.
    for (int i = 0; i < GX_MAX_TEXCOORD; ++i)
        s.texGens[i] = {GX_TG_MTX2x4, GXTexGenSrc(GX_TG_TEX0 + i), GX_IDENTITY, false, GX_PTIDENTITY};
    s.numTevStages = 1;
    // All stages are set up although only one is switched on, so raising the stage count later
    // brings in stages that just hand on the previous result.
    for (uint32_t i = 0; i < GX_MAX_TEVSTAGE; ++i) {
        GXSetTevOrder(GXTevStageID(i), GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
        // GX_PASSCLR has no case of its own in GXSetTevOp and takes the default branch: stage 0
        // gives the raster colour, later stages the previous stage's.
        GXSetTevOp(GXTevStageID(i), GX_PASSCLR);
        s.tev[i].kColour = GX_TEV_KCSEL_1;
        s.tev[i].kAlpha = GX_TEV_KASEL_1;
        s.tev[i].rasSwap = s.tev[i].texSwap = 0;
    }
    // Each table starts as the identity: r, g, b and a read channels 0, 1, 2 and 3.
    for (auto& table : s.swapTables)
        for (int k = 0; k < 4; ++k)
            table[k] = uint8_t(k);
    for (GXColor& k : s.kColours)
        k = {255, 255, 255, 255};
    s.blendMode = GX_BM_NONE;
    s.blendSource = GX_BL_ONE;
    s.blendDestination = GX_BL_ZERO;
    s.logicOp = GX_LO_COPY;
    s.zCompare = s.zUpdate = s.zBeforeTexture = true;
    s.zFunction = GX_LEQUAL;
    // Both comparisons pass for any alpha, so joined by AND they reject no pixel.
    s.alphaComp[0] = s.alphaComp[1] = GX_ALWAYS;
    s.alphaOp = GX_AOP_AND;
    s.fogType = GX_FOG_NONE;
    s.colourUpdate = s.alphaUpdate = true;
    s.dstAlphaOn = false;
    s.pixelFormat = GX_PF_RGB8_Z24;
    // The farthest 24-bit depth, the same value plGXReset fills the depth buffer with.
    s.clearDepth = 0xFFFFFF;
    s.copySource[2] = 640;
    s.copySource[3] = 480;
    s.copyWidth = 640;
    // 256 is 1.0 in 8.8 fixed point: one source line for each destination line.
    s.copyYScale = 256;
    // Only the middle one of the seven coefficients is set, so neighbouring lines add nothing.
    s.copyFilter[3] = 64;
    s.copyGamma = 1.0f;
}

}   // namespace

gxState& gxGet()
{
    // Created zeroed at the first call and never replaced, only assigned to, so a reference to it
    // stays valid across a reset. The defaults are not in it until plGXReset has run.
    static gxState state{};
    return state;
}

GXFifoObj* GXInit(void* base, uint32_t size)
{
    // One static object serves every call: a second GXInit resets the graphics again and
    // overwrites what the earlier pointer shows.
    static GXFifoObj fifo;
    plGXReset();
    fifo = {base, size};
    return &fifo;
}

void plGXReset()
{
    // Triangles still queued for the raster threads draw into the buffers released below, so they
    // must be finished first.
    gxRasterFinish();
    gxState& s = gxGet();
    s.efbColour.clear();
    s.efbDepth.clear();
    // Everything goes back to zero or empty: array pointers, lights, loaded textures, the texture
    // cache, counters and the display-list texture handler. The buffers can be filled and the
    // defaults set only after this, or it would wipe them.
    s = gxState{};
    s.efbColour.assign(GX_EFB_WIDTH * GX_EFB_HEIGHT, 0);
    s.efbDepth.assign(GX_EFB_WIDTH * GX_EFB_HEIGHT, 0xFFFFFF);
    gxSetDefaults(s);
}

// ------------------------------------------------------------- transform
void GXSetProjection(const Mtx44 m, GXProjectionType type)
{
    gxState& s = gxGet();
    s.projectionType = type;
    s.projection[0] = m[0][0];
    s.projection[2] = m[1][1];
    s.projection[4] = m[2][2];
    s.projection[5] = m[2][3];
    // The x and y offsets sit in different columns. In a perspective matrix they multiply z
    // (column 2); in an orthographic one they are plain translations (column 3). Both share slots
    // 1 and 3, so a reader must check projectionType. The bottom row is not stored, as the type
    // implies it.
    if (type == GX_PERSPECTIVE) {
        s.projection[1] = m[0][2];
        s.projection[3] = m[1][2];
    } else {
        s.projection[1] = m[0][3];
        s.projection[3] = m[1][3];
    }
}

// Ids go up in rows, so the matrix after id 0 is id 3.
void GXLoadPosMtxImm(const Mtx matrix, uint32_t id) { gxLoadRows(gxGet().posMatrices, matrix, id, 3); }
void GXLoadNrmMtxImm(const Mtx matrix, uint32_t id) { gxLoadRows(gxGet().nrmMatrices, matrix, id, 3); }
void GXLoadTexMtxImm(const Mtx matrix, uint32_t id, GXTexGenType type)
{
    // The post-transform ids lie above the texture matrix ids and would pass the second test too,
    // so they are tested first. Ids below GX_TEXMTX0 are ignored. A 2x4 load writes two rows and
    // leaves the third as it was; post-transform matrices take three rows whatever the type.
    if (id >= GX_PTTEXMTX0)
        gxLoadRows(gxGet().postMatrices, matrix, id - GX_PTTEXMTX0, 3);
    else if (id >= GX_TEXMTX0)
        gxLoadRows(gxGet().texMatrices, matrix, id - GX_TEXMTX0, type == GX_TG_MTX2x4 ? 2 : 3);
}
void GXSetCurrentMtx(uint32_t id) { gxGet().currentPosMatrix = id; }

namespace {

// Matrix `index` of a matrix array as three rows of four (a 3x3 normal matrix
// gets a zero fourth column); false without an array.
bool gxIndexedMatrix(uint32_t array, uint16_t index, Mtx out)
{
    const gxState& s = gxGet();
    // Subtracting the first array's id gives 0, 1 or 2 for position, normal and texture matrices,
    // so the three ids must stay consecutive.
    const uint8_t* at = s.matrixArrayBase[array - GX_POS_MTX_ARRAY];
    if (!at)
        return false;
    at += size_t(index) * s.matrixArrayStride[array - GX_POS_MTX_ARRAY];
    // Rows of a normal matrix are 12 bytes apart in memory (offsets 0, 12, 24), those of the
    // others 16 (0, 16, 32).
    const int columns = array == GX_NRM_MTX_ARRAY ? 3 : 4;
    for (int r = 0; r < 3; ++r) {
        // Set before the copy: a four-column row overwrites the zero, a three-column row keeps it.
        out[r][3] = 0.0f;
        std::memcpy(out[r], at + sizeof(float) * size_t(r * columns), sizeof(float) * size_t(columns));
    }
    return true;
}

}   // namespace

void GXLoadPosMtxIndx(uint16_t index, uint32_t id)
{
    Mtx m;
    // Without an array the load is skipped and the slot keeps its earlier matrix.
    if (gxIndexedMatrix(GX_POS_MTX_ARRAY, index, m))
        GXLoadPosMtxImm(m, id);
}

void GXLoadNrmMtxIndx3x3(uint16_t index, uint32_t id)
{
    Mtx m;
    if (gxIndexedMatrix(GX_NRM_MTX_ARRAY, index, m))
        GXLoadNrmMtxImm(m, id);
}

void GXLoadTexMtxIndx(uint16_t index, uint32_t id, GXTexGenType type)
{
    Mtx m;
    if (gxIndexedMatrix(GX_TEX_MTX_ARRAY, index, m))
        GXLoadTexMtxImm(m, id, type);
}

void GXSetViewport(float left, float top, float width, float height, float nearZ, float farZ)
{
    float* v = gxGet().viewport;
    v[0] = left;
    v[1] = top;
    v[2] = width;
    v[3] = height;
    v[4] = nearZ;
    v[5] = farZ;
}

void GXSetViewportJitter(float left, float top, float width, float height, float nearZ, float farZ,
                         uint32_t field)
{
    // Field 0 is drawn half a line higher: a top of 0 becomes -0.5. The other field keeps the top
    // as given.
    GXSetViewport(left, field == 0 ? top - 0.5f : top, width, height, nearZ, farZ);
}

void GXSetScissor(uint32_t left, uint32_t top, uint32_t width, uint32_t height)
{
    int* r = gxGet().scissor;
    r[0] = int(left);
    r[1] = int(top);
    // Right and bottom are exclusive edges: left 10 and width 100 store 110, so the last column
    // inside is 109.
    r[2] = int(left + width);
    r[3] = int(top + height);
}

void GXSetCullMode(GXCullMode mode) { gxGet().cull = mode; }
void GXSetLineWidth(uint8_t sixths, uint32_t) { gxGet().lineWidth = sixths; }
void GXSetPointSize(uint8_t sixths, uint32_t) { gxGet().pointSize = sixths; }

// ------------------------------------------------------ colour channels
void GXSetNumChans(uint8_t count) { gxGet().numChans = count > 2 ? 2 : count; }

namespace {
// Calls on a colour-and-alpha pair reach both halves.
template <typename F>
void gxForChannels(GXChannelID channel, F apply)
{
    gxState& s = gxGet();
    switch (channel) {
    case GX_COLOR0:
    case GX_ALPHA0:
    case GX_COLOR1:
    case GX_ALPHA1:
        // The id serves directly as the index, so the order of channels[] must match the values of
        // GXChannelID.
        apply(s.channels[channel]);
        break;
    case GX_COLOR0A0:
        apply(s.channels[GX_COLOR0]);
        apply(s.channels[GX_ALPHA0]);
        break;
    case GX_COLOR1A1:
        apply(s.channels[GX_COLOR1]);
        apply(s.channels[GX_ALPHA1]);
        break;
    default:
        break;
    }
}
}   // namespace

void GXSetChanCtrl(GXChannelID channel, bool lighting, GXColorSrc ambientSource, GXColorSrc materialSource,
                   uint32_t lightMask, GXDiffuseFn diffuse, GXAttnFn attenuation)
{
    gxForChannels(channel, [&](gxChannel& c) {
        c.lighting = lighting;
        c.ambientSource = ambientSource;
        c.materialSource = materialSource;
        // Keeps one bit for each of eight lights; higher bits are dropped, so 0x1FF becomes 0xFF.
        c.lightMask = lightMask & 0xFF;
        c.diffuse = diffuse;
        c.attenuation = attenuation;
    });
}
void GXSetChanAmbColor(GXChannelID channel, GXColor colour)
{
    gxForChannels(channel, [&](gxChannel& c) { c.ambient = colour; });
}
void GXSetChanMatColor(GXChannelID channel, GXColor colour)
{
    gxForChannels(channel, [&](gxChannel& c) { c.material = colour; });
}

// ---------------------------------------------------- texture coordinates
void GXSetNumTexGens(uint8_t count) { gxGet().numTexGens = count > GX_MAX_TEXCOORD ? GX_MAX_TEXCOORD : count; }
void GXSetTexCoordGen(GXTexCoordID coord, GXTexGenType type, GXTexGenSrc source, uint32_t matrix)
{
    GXSetTexCoordGen2(coord, type, source, matrix, false, GX_PTIDENTITY);
}
void GXSetTexCoordGen2(GXTexCoordID coord, GXTexGenType type, GXTexGenSrc source, uint32_t matrix, bool normalize,
                       uint32_t postMatrix)
{
    if (coord < GX_MAX_TEXCOORD)
        gxGet().texGens[coord] = {type, source, matrix, normalize, postMatrix};
}
void GXInvalidateVtxCache() {}
void GXSetZTexture(GXZTexOp, GXTexFmt, uint32_t) {}

// --------------------------------------------------- colour combining
void GXSetNumTevStages(uint8_t count)
{
    // At least one stage stays on, so a count of 0 gives 1; the channel and texture coordinate
    // counts may be 0.
    gxGet().numTevStages = count < 1 ? 1 : count > GX_MAX_TEVSTAGE ? GX_MAX_TEVSTAGE : count;
}

void GXSetTevOrder(GXTevStageID stage, GXTexCoordID coord, uint32_t map, GXChannelID colour)
{
    if (stage >= GX_MAX_TEVSTAGE)
        return;
    gxTevStage& t = gxGet().tev[stage];
    t.coord = coord;
    t.map = map;
    t.channel = colour;
}

void GXSetTevColorIn(GXTevStageID stage, GXTevColorArg a, GXTevColorArg b, GXTevColorArg c, GXTevColorArg d)
{
    if (stage < GX_MAX_TEVSTAGE) {
        GXTevColorArg* in = gxGet().tev[stage].colourIn;
        in[0] = a;
        in[1] = b;
        in[2] = c;
        in[3] = d;
    }
}

void GXSetTevAlphaIn(GXTevStageID stage, GXTevAlphaArg a, GXTevAlphaArg b, GXTevAlphaArg c, GXTevAlphaArg d)
{
    if (stage < GX_MAX_TEVSTAGE) {
        GXTevAlphaArg* in = gxGet().tev[stage].alphaIn;
        in[0] = a;
        in[1] = b;
        in[2] = c;
        in[3] = d;
    }
}

void GXSetTevColorOp(GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale, bool clamp,
                     GXTevRegID out)
{
    if (stage < GX_MAX_TEVSTAGE)
        gxGet().tev[stage].colour = {op, bias, scale, clamp, out};
}

void GXSetTevAlphaOp(GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale, bool clamp,
                     GXTevRegID out)
{
    if (stage < GX_MAX_TEVSTAGE)
        gxGet().tev[stage].alpha = {op, bias, scale, clamp, out};
}

void GXSetTevOp(GXTevStageID stage, GXTevMode mode)
{
    // The previous stage's result feeds every stage but the first.
    GXTevColorArg prevC = stage == GX_TEVSTAGE0 ? GX_CC_RASC : GX_CC_CPREV;
    GXTevAlphaArg prevA = stage == GX_TEVSTAGE0 ? GX_CA_RASA : GX_CA_APREV;
    switch (mode) {
    case GX_MODULATE:
        // A stage works out d + (1 - c) * a + c * b. Here a and d are zero, which leaves texel
        // times previous colour: two halves give a quarter.
        GXSetTevColorIn(stage, GX_CC_ZERO, GX_CC_TEXC, prevC, GX_CC_ZERO);
        GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_TEXA, prevA, GX_CA_ZERO);
        break;
    case GX_DECAL:
        // The texel's alpha mixes from the previous colour (alpha 0) to the texel (alpha 1), while
        // the previous alpha passes through d untouched.
        GXSetTevColorIn(stage, prevC, GX_CC_TEXC, GX_CC_TEXA, GX_CC_ZERO);
        GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, prevA);
        break;
    case GX_BLEND:
        // Each texel component mixes the previous colour towards one: previous 0.5 and texel 0.5
        // give 0.25 + 0.5 = 0.75. The alphas are multiplied.
        GXSetTevColorIn(stage, prevC, GX_CC_ONE, GX_CC_TEXC, GX_CC_ZERO);
        GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_TEXA, prevA, GX_CA_ZERO);
        break;
    case GX_REPLACE:
        GXSetTevColorIn(stage, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
        GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
        break;
    default:
        GXSetTevColorIn(stage, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, prevC);
        GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, prevA);
        break;
    }
    // Every mode writes to GX_TEVPREV, which is where the next stage's GX_CC_CPREV and GX_CA_APREV
    // read; another output register would break the chain.
    GXSetTevColorOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV);
    GXSetTevAlphaOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV);
}

void GXSetTevColor(GXTevRegID reg, GXColor c) { GXSetTevColorS10(reg, {c.r, c.g, c.b, c.a}); }

void GXSetTevColorS10(GXTevRegID reg, GXColorS10 c)
{
    if (reg > GX_TEVREG2)
        return;
    int16_t* r = gxGet().tevRegisters[reg];
    r[0] = c.r;
    r[1] = c.g;
    r[2] = c.b;
    r[3] = c.a;
}

void GXSetTevKColor(GXTevKColorID id, GXColor colour)
{
    if (id <= GX_KCOLOR3)
        gxGet().kColours[id] = colour;
}
void GXSetTevKColorSel(GXTevStageID stage, GXTevKColorSel selection)
{
    if (stage < GX_MAX_TEVSTAGE)
        gxGet().tev[stage].kColour = selection;
}
void GXSetTevKAlphaSel(GXTevStageID stage, GXTevKAlphaSel selection)
{
    if (stage < GX_MAX_TEVSTAGE)
        gxGet().tev[stage].kAlpha = selection;
}
void GXSetTevSwapMode(GXTevStageID stage, GXTevSwapSel rasSel, GXTevSwapSel texSel)
{
    if (stage < GX_MAX_TEVSTAGE) {
        // There are four swap tables, so the number is cut to 0..3 instead of being refused.
        gxGet().tev[stage].rasSwap = uint8_t(rasSel & 3);
        gxGet().tev[stage].texSwap = uint8_t(texSel & 3);
    }
}
void GXSetTevSwapModeTable(GXTevSwapSel table, GXTevColorChan red, GXTevColorChan green, GXTevColorChan blue,
                           GXTevColorChan alpha)
{
    uint8_t* t = gxGet().swapTables[table & 3];
    // Each entry names the channel that component reads: red, red, red, alpha spreads the red
    // channel over the whole colour as a grey.
    t[0] = uint8_t(red & 3);
    t[1] = uint8_t(green & 3);
    t[2] = uint8_t(blue & 3);
    t[3] = uint8_t(alpha & 3);
}

// ------------------------------------------------------- pixel engine
void GXSetBlendMode(GXBlendMode mode, GXBlendFactor source, GXBlendFactor destination, GXLogicOp op)
{
    gxState& s = gxGet();
    s.blendMode = mode;
    s.blendSource = source;
    s.blendDestination = destination;
    s.logicOp = op;
}

void GXSetZMode(bool compare, GXCompare function, bool update)
{
    gxState& s = gxGet();
    s.zCompare = compare;
    s.zFunction = function;
    s.zUpdate = update;
}

void GXSetZCompLoc(bool beforeTexture) { gxGet().zBeforeTexture = beforeTexture; }

void GXSetAlphaCompare(GXCompare comp0, uint8_t ref0, GXAlphaOp op, GXCompare comp1, uint8_t ref1)
{
    gxState& s = gxGet();
    s.alphaComp[0] = comp0;
    s.alphaComp[1] = comp1;
    s.alphaRef[0] = ref0;
    s.alphaRef[1] = ref1;
    s.alphaOp = op;
}

void GXSetFog(GXFogType type, float startZ, float endZ, float nearZ, float farZ, GXColor colour)
{
    gxState& s = gxGet();
    s.fogType = type;
    s.fogStart = startZ;
    s.fogEnd = endZ;
    s.fogNear = nearZ;
    s.fogFar = farZ;
    s.fogColour = colour;
}

void GXSetColorUpdate(bool update) { gxGet().colourUpdate = update; }
void GXSetAlphaUpdate(bool update) { gxGet().alphaUpdate = update; }
void GXSetDstAlpha(bool enable, uint8_t alpha)
{
    gxState& s = gxGet();
    s.dstAlphaOn = enable;
    s.dstAlpha = alpha;
}
void GXSetDither(bool) {}
// Only later use of the format is affected; colours and depths already in the EFB are not
// converted here.
void GXSetPixelFmt(GXPixelFmt pixelFormat, GXZFmt16) { gxGet().pixelFormat = pixelFormat; }
void GXSetFieldMode(bool, bool) {}

// ------------------------------------------------- synchronisation
void GXSetDrawSync(uint16_t token) { gxGet().drawSync = token; }
// The token reads back as soon as it is set, whether or not earlier triangles are still queued.
uint16_t GXReadDrawSync() { return gxGet().drawSync; }
// Only counts the wait and does not finish queued triangles; that happens in gxRasterFinish,
// before the EFB or the counters are read.
void GXDrawDone() { ++gxGet().counters.drawDoneWaits; }
// Not counted, so that a GXSetDrawDone and GXWaitDrawDone pair adds one wait, the same as
// GXDrawDone.
void GXSetDrawDone() {}
void GXWaitDrawDone() { ++gxGet().counters.drawDoneWaits; }
void GXFlush() {}
// The value written is dropped and only its size counts. The total is 32 bits wide, wraps round
// and returns to 0 at a reset.
void plGXWriteFifo8(uint8_t) { gxGet().fifoBytes += 1; }
void plGXWriteFifo16(uint16_t) { gxGet().fifoBytes += 2; }
void plGXWriteFifo32(uint32_t) { gxGet().fifoBytes += 4; }
uint32_t plGXFifoBytesWritten() { return gxGet().fifoBytes; }

// ------------------------------------------------- status and metrics
// The processor is always idle and waiting for input: nothing is ever stalled.
void GXSetGPMetric(uint32_t, uint32_t) {}

void GXReadXfRasMetric(uint32_t* xfWaitIn, uint32_t* xfWaitOut, uint32_t* rasBusy, uint32_t* clocks)
{
    *xfWaitIn = *xfWaitOut = *rasBusy = 0;
    *clocks = 0;
}

void GXGetGPStatus(bool* overHigh, bool* underLow, bool* readIdle, bool* commandIdle, bool* breakpoint)
{
    *overHigh = false;
    *underLow = true;
    *readIdle = true;
    *commandIdle = true;
    *breakpoint = false;
}

const plGXCounters& plGXGetCounters()
{
    // The raster threads must be done before the counters are complete. The reference returned is
    // to the live state, so later calls change what it shows; copy it to compare two moments.
    gxRasterFinish();
    return gxGet().counters;
}
