// The console's graphics processor, done in software: the embedded frame
// buffer (EFB) with its pixel formats, the transform of immediate vertices,
// clipping, a rasteriser, the colour-combining (TEV) stages, fog, alpha
// compare, depth and blending, and the copy of the EFB to an external frame
// buffer. Work is done as it is submitted, so every wait for the processor
// returns at once.
#pragma once
#include <cstdint>

struct GXColor {
    uint8_t r, g, b, a;
};
struct GXColorS10 {
    int16_t r, g, b, a;
};
using Mtx = float[3][4];    // column-vector 3x4 matrices, as the hardware takes them
using Mtx44 = float[4][4];

struct GXFifoObj {
    void* base;
    uint32_t size;
};

// ------------------------------------------------------------------ enums
// Primitive codes are the command bytes of the hardware's command stream.
enum GXPrimitive : uint8_t {
    GX_QUADS = 0x80,
    GX_TRIANGLES = 0x90,
    GX_TRIANGLESTRIP = 0x98,
    GX_TRIANGLEFAN = 0xA0,
    GX_LINES = 0xA8,
    GX_LINESTRIP = 0xB0,
    GX_POINTS = 0xB8,
};

enum GXAttr : uint32_t {
    GX_VA_PNMTXIDX = 0,
    GX_VA_TEX0MTXIDX = 1,   // ..GX_VA_TEX7MTXIDX = 8
    GX_VA_POS = 9,
    GX_VA_NRM = 10,
    GX_VA_CLR0 = 11,
    GX_VA_CLR1 = 12,
    GX_VA_TEX0 = 13,   // ..GX_VA_TEX7 = 20
    GX_VA_TEX1 = 14,
    GX_VA_NULL = 0xFF,
};
constexpr int GX_VA_MAX_ATTR = 21;
// Arrays of matrices that the indexed matrix loads read (GXSetArray).
enum : uint32_t { GX_POS_MTX_ARRAY = 21, GX_NRM_MTX_ARRAY = 22, GX_TEX_MTX_ARRAY = 23 };
enum GXAttrType : uint32_t { GX_NONE = 0, GX_DIRECT = 1, GX_INDEX8 = 2, GX_INDEX16 = 3 };
enum GXCompCnt : uint32_t {
    GX_POS_XY = 0,
    GX_POS_XYZ = 1,
    GX_NRM_XYZ = 0,
    GX_CLR_RGB = 0,
    GX_CLR_RGBA = 1,
    GX_TEX_S = 0,
    GX_TEX_ST = 1,
};
enum GXCompType : uint32_t {
    GX_U8 = 0,
    GX_S8 = 1,
    GX_U16 = 2,
    GX_S16 = 3,
    GX_F32 = 4,
    GX_RGB565 = 0,
    GX_RGB8 = 1,
    GX_RGBX8 = 2,
    GX_RGBA4 = 3,
    GX_RGBA6 = 4,
    GX_RGBA8 = 5,
};
constexpr int GX_MAX_VTXFMT = 8;
enum : uint32_t { GX_VTXFMT0 = 0, GX_VTXFMT1 = 1, GX_VTXFMT7 = 7 };

enum GXProjectionType : uint32_t { GX_PERSPECTIVE = 0, GX_ORTHOGRAPHIC = 1 };
enum : uint32_t { GX_PNMTX0 = 0, GX_TEXMTX0 = 30, GX_IDENTITY = 60 };
// Post-transform matrices of the dual texture-coordinate generation: ids from
// GX_PTTEXMTX0 in steps of 3; GX_PTIDENTITY is the fixed identity.
enum : uint32_t { GX_PTTEXMTX0 = 64, GX_PTIDENTITY = 125 };

// Front faces are those whose vertices run clockwise on the screen.
enum GXCullMode : uint32_t { GX_CULL_NONE = 0, GX_CULL_FRONT = 1, GX_CULL_BACK = 2, GX_CULL_ALL = 3 };

enum GXCompare : uint32_t {
    GX_NEVER = 0,
    GX_LESS = 1,
    GX_EQUAL = 2,
    GX_LEQUAL = 3,
    GX_GREATER = 4,
    GX_NEQUAL = 5,
    GX_GEQUAL = 6,
    GX_ALWAYS = 7,
};
enum GXAlphaOp : uint32_t { GX_AOP_AND = 0, GX_AOP_OR = 1, GX_AOP_XOR = 2, GX_AOP_XNOR = 3 };

enum GXBlendMode : uint32_t { GX_BM_NONE = 0, GX_BM_BLEND = 1, GX_BM_LOGIC = 2, GX_BM_SUBTRACT = 3 };
// The colour factors read the destination colour in the source slot and the
// source colour in the destination slot, hence the shared values.
enum GXBlendFactor : uint32_t {
    GX_BL_ZERO = 0,
    GX_BL_ONE = 1,
    GX_BL_SRCCLR = 2,
    GX_BL_DSTCLR = 2,
    GX_BL_INVSRCCLR = 3,
    GX_BL_INVDSTCLR = 3,
    GX_BL_SRCALPHA = 4,
    GX_BL_INVSRCALPHA = 5,
    GX_BL_DSTALPHA = 6,
    GX_BL_INVDSTALPHA = 7,
};
enum GXLogicOp : uint32_t {
    GX_LO_CLEAR = 0,
    GX_LO_AND = 1,
    GX_LO_REVAND = 2,
    GX_LO_COPY = 3,
    GX_LO_INVAND = 4,
    GX_LO_NOOP = 5,
    GX_LO_XOR = 6,
    GX_LO_OR = 7,
    GX_LO_NOR = 8,
    GX_LO_EQUIV = 9,
    GX_LO_INV = 10,
    GX_LO_REVOR = 11,
    GX_LO_INVCOPY = 12,
    GX_LO_INVOR = 13,
    GX_LO_NAND = 14,
    GX_LO_SET = 15,
};

enum GXFogType : uint32_t {
    GX_FOG_NONE = 0,
    GX_FOG_LIN = 2,          // from the eye distance of a perspective projection
    GX_FOG_ORTHO_LIN = 10,   // from the depth value directly
};

enum GXPixelFmt : uint32_t { GX_PF_RGB8_Z24 = 0, GX_PF_RGBA6_Z24 = 1, GX_PF_RGB565_Z16 = 2 };
enum GXZFmt16 : uint32_t { GX_ZC_LINEAR = 0 };

// Colour channels and their control.
enum GXChannelID : uint32_t {
    GX_COLOR0 = 0,
    GX_COLOR1 = 1,
    GX_ALPHA0 = 2,
    GX_ALPHA1 = 3,
    GX_COLOR0A0 = 4,
    GX_COLOR1A1 = 5,
    GX_COLOR_ZERO = 6,
    GX_COLOR_NULL = 0xFF,
};
enum GXColorSrc : uint32_t { GX_SRC_REG = 0, GX_SRC_VTX = 1 };
enum GXDiffuseFn : uint32_t { GX_DF_NONE = 0, GX_DF_SIGN = 1, GX_DF_CLAMP = 2 };
enum GXAttnFn : uint32_t { GX_AF_SPEC = 0, GX_AF_SPOT = 1, GX_AF_NONE = 2 };

// Texture coordinates and maps.
enum GXTexCoordID : uint32_t { GX_TEXCOORD0 = 0, GX_TEXCOORD_NULL = 0xFF };
enum GXTexMapID : uint32_t { GX_TEXMAP0 = 0, GX_TEXMAP_NULL = 0xFF, GX_TEX_DISABLE = 0x100 };
constexpr int GX_MAX_TEXMAP = 8;
// GX_TG_SRTG takes the source colour's red and green as s and t.
enum GXTexGenType : uint32_t { GX_TG_MTX3x4 = 0, GX_TG_MTX2x4 = 1, GX_TG_SRTG = 10 };
// Sources: position, normal, texture coordinates 0 to 7 (GX_TG_TEX0 + n),
// and the lit colours of channels 0 and 1 (red as s, green as t).
enum GXTexGenSrc : uint32_t { GX_TG_POS = 0, GX_TG_NRM = 1, GX_TG_TEX0 = 4, GX_TG_COLOR0 = 19, GX_TG_COLOR1 = 20 };

// Colour-combining stages: out = (d (+|-) lerp(a, b, c) + bias) * scale.
enum GXTevStageID : uint32_t { GX_TEVSTAGE0 = 0 };
constexpr int GX_MAX_TEVSTAGE = 16;
enum GXTevColorArg : uint32_t {
    GX_CC_CPREV = 0,
    GX_CC_APREV = 1,
    GX_CC_C0 = 2,
    GX_CC_A0 = 3,
    GX_CC_C1 = 4,
    GX_CC_A1 = 5,
    GX_CC_C2 = 6,
    GX_CC_A2 = 7,
    GX_CC_TEXC = 8,
    GX_CC_TEXA = 9,
    GX_CC_RASC = 10,
    GX_CC_RASA = 11,
    GX_CC_ONE = 12,
    GX_CC_HALF = 13,
    GX_CC_KONST = 14,
    GX_CC_ZERO = 15,
};
enum GXTevAlphaArg : uint32_t {
    GX_CA_APREV = 0,
    GX_CA_A0 = 1,
    GX_CA_A1 = 2,
    GX_CA_A2 = 3,
    GX_CA_TEXA = 4,
    GX_CA_RASA = 5,
    GX_CA_KONST = 6,
    GX_CA_ZERO = 7,
};
// The compare operations give d + (a OP b ? c : 0), bias and scale unused:
// on red only, on each colour channel, or on alpha (the alpha forms share the
// per-channel values, as the hardware's alpha half reads them).
enum GXTevOp : uint32_t {
    GX_TEV_ADD = 0,
    GX_TEV_SUB = 1,
    GX_TEV_COMP_R8_GT = 8,
    GX_TEV_COMP_R8_EQ = 9,
    GX_TEV_COMP_RGB8_GT = 14,
    GX_TEV_COMP_RGB8_EQ = 15,
    GX_TEV_COMP_A8_GT = GX_TEV_COMP_RGB8_GT,
    GX_TEV_COMP_A8_EQ = GX_TEV_COMP_RGB8_EQ,
};
enum GXTevBias : uint32_t { GX_TB_ZERO = 0, GX_TB_ADDHALF = 1, GX_TB_SUBHALF = 2 };
enum GXTevScale : uint32_t { GX_CS_SCALE_1 = 0, GX_CS_SCALE_2 = 1, GX_CS_SCALE_4 = 2, GX_CS_DIVIDE_2 = 3 };
enum GXTevRegID : uint32_t { GX_TEVPREV = 0, GX_TEVREG0 = 1, GX_TEVREG1 = 2, GX_TEVREG2 = 3 };
enum GXTevMode : uint32_t { GX_MODULATE = 0, GX_DECAL = 1, GX_BLEND = 2, GX_REPLACE = 3, GX_PASSCLR = 4 };
enum GXTevKColorID : uint32_t { GX_KCOLOR0 = 0, GX_KCOLOR1 = 1, GX_KCOLOR2 = 2, GX_KCOLOR3 = 3 };
// Constant selections: eighths 0..7 (1 = 7/8 ... 7 = 1/8 as the hardware counts
// them down from 1), then the four constant colours and their channels.
enum GXTevKColorSel : uint32_t {
    GX_TEV_KCSEL_1 = 0,
    GX_TEV_KCSEL_K0 = 12,
    GX_TEV_KCSEL_K1 = 13,
    GX_TEV_KCSEL_K2 = 14,
    GX_TEV_KCSEL_K3 = 15,
};
enum GXTevKAlphaSel : uint32_t {
    GX_TEV_KASEL_1 = 0,
    GX_TEV_KASEL_K0_A = 28,
    GX_TEV_KASEL_K1_A = 29,
    GX_TEV_KASEL_K2_A = 30,
    GX_TEV_KASEL_K3_A = 31,
};

enum GXZTexOp : uint32_t { GX_ZT_DISABLE = 0, GX_ZT_ADD = 1, GX_ZT_REPLACE = 2 };
// Texel formats, with the colour-index ones (whose colours come from a TLUT).
enum GXTexFmt : uint32_t {
    GX_TF_I4 = 0x0,
    GX_TF_I8 = 0x1,
    GX_TF_IA4 = 0x2,
    GX_TF_IA8 = 0x3,
    GX_TF_RGB565 = 0x4,
    GX_TF_RGB5A3 = 0x5,
    GX_TF_RGBA8 = 0x6,
    GX_TF_CMPR = 0xE,
    GX_TF_Z8 = 0x11,
    GX_TF_Z16 = 0x13,
    GX_TF_Z24X8 = 0x16,
};
// Formats a texture copy writes besides the texel formats: red in 4 or 8 bits
// and alpha in 8 bits (tiled as I4, I8 and I8).
enum GXCopyTexFmt : uint32_t { GX_CTF_R4 = 0x20, GX_CTF_A8 = 0x27, GX_CTF_R8 = 0x28 };
enum GXCITexFmt : uint32_t { GX_TF_C4 = 0x8, GX_TF_C8 = 0x9 };

enum GXCopyMode : uint32_t { GX_COPY_PROGRESSIVE = 0, GX_COPY_INTLC_EVEN = 2, GX_COPY_INTLC_ODD = 3 };

// Performance counters (counter numbers are the hardware's).
enum : uint32_t { GX_PERF0_NONE = 35, GX_PERF1_NONE = 22 };

// ------------------------------------------------------------ life cycle
GXFifoObj* GXInit(void* base, uint32_t size);
// Back to the just-started state (tests). Also frees the EFB.
void plGXReset();

// --------------------------------------------------------- vertex set-up
void GXClearVtxDesc();
void GXSetVtxDesc(GXAttr attr, GXAttrType type);
void GXSetVtxAttrFmt(uint32_t format, GXAttr attr, GXCompCnt count, GXCompType type, uint8_t fraction);
void GXSetArray(uint32_t attr, const void* base, uint8_t stride);   // a GXAttr or matrix array
void GXInvalidateVtxCache();

// ----------------------------------------------------- immediate vertices
// The attributes of every vertex come in the hardware's order: matrix
// indices, position, normal, colour 0, colour 1, texture coordinates 0 to 7.
void GXBegin(GXPrimitive primitive, uint32_t format, uint16_t count);
void GXEnd();
void GXMatrixIndex1u8(uint8_t index);
void GXPosition3f32(float x, float y, float z);
void GXPosition2f32(float x, float y);
void GXPosition3s16(int16_t x, int16_t y, int16_t z);
void GXPosition2s16(int16_t x, int16_t y);
void GXPosition1x16(uint16_t index);
void GXPosition1x8(uint8_t index);
void GXNormal3f32(float x, float y, float z);
void GXNormal3s8(int8_t x, int8_t y, int8_t z);
void GXNormal1x16(uint16_t index);
void GXNormal1x8(uint8_t index);
void GXColor4u8(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
void GXColor3u8(uint8_t r, uint8_t g, uint8_t b);
void GXColor1u32(uint32_t rgba);   // red in the top byte
void GXColor1x16(uint16_t index);
void GXColor1x8(uint8_t index);
void GXTexCoord2f32(float s, float t);
void GXTexCoord2s16(int16_t s, int16_t t);
void GXTexCoord2u16(uint16_t s, uint16_t t);
void GXTexCoord1x16(uint16_t index);
void GXTexCoord1x8(uint8_t index);

// ---------------------------------------------------------- display lists
// Runs the commands of a display list (Platform/plDisplayList.h) against the
// current vertex descriptor and formats: each draw as a begin, its vertices
// and an end. A malformed command stops the list there.
void GXCallDisplayList(const void* list, uint32_t bytes);
// The handler of the lists' texture commands: called with the texture map and
// the command's handle (null: the commands are ignored).
using plGXTextureHandler = void (*)(uint32_t map, uint32_t handle, void* context);
void plGXSetDisplayListTextureHandler(plGXTextureHandler handler, void* context);

// ----------------------------------------------------------- transform
void GXSetProjection(const Mtx44 matrix, GXProjectionType type);
void GXLoadPosMtxImm(const Mtx matrix, uint32_t id);
void GXLoadNrmMtxImm(const Mtx matrix, uint32_t id);
void GXLoadTexMtxImm(const Mtx matrix, uint32_t id, GXTexGenType type);
void GXSetCurrentMtx(uint32_t id);
// Loads matrix `index` of the array set for GX_POS_MTX_ARRAY (3x4),
// GX_NRM_MTX_ARRAY (3x3, nine floats) or GX_TEX_MTX_ARRAY (3x4) into slot `id`;
// nothing without an array.
void GXLoadPosMtxIndx(uint16_t index, uint32_t id);
void GXLoadNrmMtxIndx3x3(uint16_t index, uint32_t id);
void GXLoadTexMtxIndx(uint16_t index, uint32_t id, GXTexGenType type);
void GXSetViewport(float left, float top, float width, float height, float nearZ, float farZ);
// The viewport moved half a line for the field shown next (0 even, 1 odd).
void GXSetViewportJitter(float left, float top, float width, float height, float nearZ, float farZ, uint32_t field);
void GXSetScissor(uint32_t left, uint32_t top, uint32_t width, uint32_t height);
void GXSetCullMode(GXCullMode mode);
void GXSetLineWidth(uint8_t sixthsOfPixel, uint32_t texOffsets);
void GXSetPointSize(uint8_t sixthsOfPixel, uint32_t texOffsets);

// ------------------------------------------------------- colour channels
// A lit channel gives material x clamp(ambient + the sum over the lights in
// its mask of colour x diffuse x attenuation), per component, in eye space:
// L the unit vector from the vertex to the light at distance d, N the normal
// through the normal matrix. Diffuse: none 1, sign N.L, clamp max(0, N.L).
// Spot attenuation: max(0, a0 + a1 c + a2 c^2) / (k0 + k1 d + k2 d^2) with c
// the cosine between the light's direction and the way from the light to the
// vertex. Specular attenuation: the same polynomials of x = max(0, N.H), H
// the light's half-angle direction, and nothing where N.L is not positive.
// A distance term of 0 or less leaves the angular term alone.
void GXSetNumChans(uint8_t count);
void GXSetChanCtrl(GXChannelID channel, bool lighting, GXColorSrc ambientSource, GXColorSrc materialSource,
                   uint32_t lightMask, GXDiffuseFn diffuse, GXAttnFn attenuation);
void GXSetChanAmbColor(GXChannelID channel, GXColor colour);
void GXSetChanMatColor(GXChannelID channel, GXColor colour);

// ------------------------------------------------------------------ lights
// Eight light slots, named by their bit in a channel's light mask.
enum GXLightID : uint32_t {
    GX_LIGHT0 = 0x01,
    GX_LIGHT1 = 0x02,
    GX_LIGHT2 = 0x04,
    GX_LIGHT3 = 0x08,
    GX_LIGHT4 = 0x10,
    GX_LIGHT5 = 0x20,
    GX_LIGHT6 = 0x40,
    GX_LIGHT7 = 0x80,
    GX_LIGHT_NULL = 0,
};
constexpr int GX_MAX_LIGHT = 8;
struct GXLightObj {
    float position[3];    // eye space
    float direction[3];   // where a spot shines; a specular light's half-angle direction
    float angular[3];     // a0, a1, a2
    float distance[3];    // k0, k1, k2
    GXColor colour;
};
void GXInitLightPos(GXLightObj* light, float x, float y, float z);
void GXInitLightDir(GXLightObj* light, float nx, float ny, float nz);
// A specular light shining along n: placed far back along it, its half-angle
// direction between the way to it and the way to the eye (+z).
void GXInitSpecularDir(GXLightObj* light, float nx, float ny, float nz);
void GXInitLightColor(GXLightObj* light, GXColor colour);
void GXInitLightAttn(GXLightObj* light, float a0, float a1, float a2, float k0, float k1, float k2);
// Copies the light into its slot; a light id of several bits loads nothing.
void GXLoadLightObjImm(const GXLightObj* light, GXLightID id);

// ---------------------------------------------------- texture coordinates
void GXSetNumTexGens(uint8_t count);
void GXSetTexCoordGen(GXTexCoordID coord, GXTexGenType type, GXTexGenSrc source, uint32_t matrix);
// The same, then optionally normalised and through a post-transform matrix.
void GXSetTexCoordGen2(GXTexCoordID coord, GXTexGenType type, GXTexGenSrc source, uint32_t matrix, bool normalize,
                       uint32_t postMatrix);
void GXInvalidateTexAll();
void GXSetZTexture(GXZTexOp op, GXTexFmt format, uint32_t bias);

// --------------------------------------------------- colour combining
void GXSetNumTevStages(uint8_t count);
void GXSetTevOrder(GXTevStageID stage, GXTexCoordID coord, uint32_t map, GXChannelID colour);
void GXSetTevColorIn(GXTevStageID stage, GXTevColorArg a, GXTevColorArg b, GXTevColorArg c, GXTevColorArg d);
void GXSetTevAlphaIn(GXTevStageID stage, GXTevAlphaArg a, GXTevAlphaArg b, GXTevAlphaArg c, GXTevAlphaArg d);
void GXSetTevColorOp(GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale, bool clamp,
                     GXTevRegID out);
void GXSetTevAlphaOp(GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale, bool clamp,
                     GXTevRegID out);
void GXSetTevOp(GXTevStageID stage, GXTevMode mode);
void GXSetTevColor(GXTevRegID reg, GXColor colour);
void GXSetTevColorS10(GXTevRegID reg, GXColorS10 colour);
void GXSetTevKColor(GXTevKColorID id, GXColor colour);
void GXSetTevKColorSel(GXTevStageID stage, GXTevKColorSel selection);
void GXSetTevKAlphaSel(GXTevStageID stage, GXTevKAlphaSel selection);
// Swap tables: which channel of the raster colour or texel each of red,
// green, blue and alpha reads. A stage picks one table for its raster colour
// and one for its texel. The colour reads support the tables that keep the
// channels in order or read one channel into all three (others read in
// order); the alpha reads any channel.
enum GXTevSwapSel : uint32_t { GX_TEV_SWAP0 = 0, GX_TEV_SWAP1 = 1, GX_TEV_SWAP2 = 2, GX_TEV_SWAP3 = 3 };
enum GXTevColorChan : uint32_t { GX_CH_RED = 0, GX_CH_GREEN = 1, GX_CH_BLUE = 2, GX_CH_ALPHA = 3 };
void GXSetTevSwapMode(GXTevStageID stage, GXTevSwapSel rasSel, GXTevSwapSel texSel);
void GXSetTevSwapModeTable(GXTevSwapSel table, GXTevColorChan red, GXTevColorChan green, GXTevColorChan blue,
                           GXTevColorChan alpha);

// ---------------------------------------------------------------- textures
// A texture object describes texels in memory in the hardware's tiled layout
// of its format (big-endian words), mip levels one after another; loading it
// into a texture map reads the texels, and loading a TLUT object into a TLUT
// slot reads its entries, as the hardware's texture memory would hold them.
enum GXTlutFmt : uint32_t { GX_TL_IA8 = 0, GX_TL_RGB565 = 1, GX_TL_RGB5A3 = 2 };
enum GXTlut : uint32_t { GX_TLUT0 = 0 };   // ..GX_TLUT15
constexpr int GX_MAX_TLUT = 16;
enum GXTexWrapMode : uint32_t { GX_CLAMP = 0, GX_REPEAT = 1, GX_MIRROR = 2 };
enum GXTexFilter : uint32_t {
    GX_NEAR = 0,
    GX_LINEAR = 1,
    GX_NEAR_MIP_NEAR = 2,
    GX_LIN_MIP_NEAR = 3,
    GX_NEAR_MIP_LIN = 4,
    GX_LIN_MIP_LIN = 5,
};
enum GXAnisotropy : uint32_t { GX_ANISO_1 = 0, GX_ANISO_2 = 1, GX_ANISO_4 = 2 };
constexpr int GX_MAX_TEXTURE_SIZE = 1024;   // texels along either side

struct GXTexObj {
    const void* image;
    uint16_t width, height;
    uint32_t format;   // GXTexFmt or GXCITexFmt
    bool colourIndex;
    uint32_t tlut;     // the TLUT slot of a colour-index texture
    GXTexWrapMode wrapS, wrapT;
    bool mipmap;
    GXTexFilter minFilter, magFilter;
    float minLod, maxLod, lodBias;
    bool biasClamp, edgeLod;
    GXAnisotropy anisotropy;
};
struct GXTlutObj {
    const void* data;
    GXTlutFmt format;
    uint16_t entries;
};

void GXInitTexObj(GXTexObj* object, void* image, uint16_t width, uint16_t height, GXTexFmt format,
                  GXTexWrapMode wrapS, GXTexWrapMode wrapT, bool mipmap);
void GXInitTexObjCI(GXTexObj* object, void* image, uint16_t width, uint16_t height, GXCITexFmt format,
                    GXTexWrapMode wrapS, GXTexWrapMode wrapT, bool mipmap, uint32_t tlut);
void GXInitTexObjLOD(GXTexObj* object, GXTexFilter minFilter, GXTexFilter magFilter, float minLod, float maxLod,
                     float lodBias, bool biasClamp, bool edgeLod, GXAnisotropy anisotropy);
GXTexWrapMode GXGetTexObjWrapS(const GXTexObj* object);
GXTexWrapMode GXGetTexObjWrapT(const GXTexObj* object);
// A texture larger than GX_MAX_TEXTURE_SIZE leaves the map without texels.
void GXLoadTexObj(const GXTexObj* object, GXTexMapID map);
// Loads a texture as GXLoadTexObj does, for a caller that tells the graphics of
// every write to its bytes (a data-cache store or flush, a texture copy): its
// bytes are compared with those decoded before only after such a write, not
// after each invalidation of the texture cache.
void plGXLoadTexObjUnchanged(const GXTexObj* object, GXTexMapID map);
void GXInitTlutObj(GXTlutObj* object, void* lut, GXTlutFmt format, uint16_t entries);
void GXLoadTlut(const GXTlutObj* object, uint32_t tlut);
// Bytes of a texture in the tiled layout: every level padded to whole tiles.
uint32_t GXGetTexBufferSize(uint16_t width, uint16_t height, uint32_t format, bool mipmap, uint8_t levels);
// Counts of texture-object loads since the last reset (tests).
uint32_t plGXTextureLoads();
// Counts of texture decodes since the last reset: loads whose texels and palette
// were not those of an earlier load (tests).
uint32_t plGXTextureDecodes();

// ------------------------------------------------------- pixel engine
void GXSetBlendMode(GXBlendMode mode, GXBlendFactor source, GXBlendFactor destination, GXLogicOp op);
void GXSetZMode(bool compare, GXCompare function, bool update);
// true: depth is tested before texturing; false: after the alpha compare.
void GXSetZCompLoc(bool beforeTexture);
void GXSetAlphaCompare(GXCompare comp0, uint8_t ref0, GXAlphaOp op, GXCompare comp1, uint8_t ref1);
void GXSetFog(GXFogType type, float startZ, float endZ, float nearZ, float farZ, GXColor colour);
void GXSetColorUpdate(bool update);
void GXSetAlphaUpdate(bool update);
// While on, every pixel written takes the constant alpha instead of its own
// (the frame must hold alpha).
void GXSetDstAlpha(bool enable, uint8_t alpha);
void GXSetDither(bool dither);
void GXSetPixelFmt(GXPixelFmt pixelFormat, GXZFmt16 depthFormat);
void GXSetFieldMode(bool fieldMode, bool halfAspectRatio);

// ------------------------------------------------------- display copy
void GXSetCopyClear(GXColor colour, uint32_t depth);   // depth 24-bit
void GXSetDispCopySrc(uint16_t left, uint16_t top, uint16_t width, uint16_t height);
void GXSetDispCopyDst(uint16_t width, uint16_t height);
// Returns the number of lines the copy writes for this scale.
uint32_t GXSetDispCopyYScale(float verticalScale);
void GXSetCopyFilter(bool antiAlias, const uint8_t samplePattern[12][2], bool verticalFilter,
                     const uint8_t filter[7]);
void GXSetDispCopyGamma(float gamma);
// Copies the source rectangle to an external frame buffer (two bytes a pixel,
// luma and alternating chroma, lines of the destination width rounded up to
// 16) and, when asked, clears the rectangle with the copy-clear colour and
// depth under the colour, alpha and depth update flags.
void GXCopyDisp(void* destination, bool clear);
// The texture copy: the source rectangle of the EFB written to memory as a
// texture of the destination size (the smaller of the two sizes is copied) in
// the tiled layout of a copy format: a texel format (RGBA8, RGB5A3, RGB565,
// I4 and I8 from red), a GXCopyTexFmt, or the depth in Z8 (its top byte),
// Z16 (its top two bytes, each texel written low byte first as the hardware
// does) or Z24X8. Colours go through the vertical copy filter; with a clear the
// rectangle is cleared afterwards as GXCopyDisp clears.
void GXSetTexCopySrc(uint16_t left, uint16_t top, uint16_t width, uint16_t height);
void GXSetTexCopyDst(uint16_t width, uint16_t height, uint32_t format);
void GXCopyTex(void* destination, bool clear);

// ------------------------------------------------- synchronisation
void GXSetDrawSync(uint16_t token);
uint16_t GXReadDrawSync();
void GXDrawDone();
void GXSetDrawDone();
void GXWaitDrawDone();
void GXFlush();
// Raw words written to the command stream; counted, otherwise without effect.
void plGXWriteFifo8(uint8_t value);
void plGXWriteFifo16(uint16_t value);
void plGXWriteFifo32(uint32_t value);
uint32_t plGXFifoBytesWritten();

// ------------------------------------------------- status and metrics
void GXSetGPMetric(uint32_t perf0, uint32_t perf1);
void GXReadXfRasMetric(uint32_t* xfWaitIn, uint32_t* xfWaitOut, uint32_t* rasBusy, uint32_t* clocks);
void GXGetGPStatus(bool* overHigh, bool* underLow, bool* readIdle, bool* commandIdle, bool* breakpoint);

// ---------------------------------------------------------- EFB access
// Reads one EFB pixel as alpha << 24 | red << 16 | green << 8 | blue, and its
// 24-bit depth.
void GXPeekARGB(uint16_t x, uint16_t y, uint32_t* colour);
void GXPeekZ(uint16_t x, uint16_t y, uint32_t* depth);
// Reads an EFB rectangle as bytes R, G, B, A per pixel, rows top to bottom.
void plGXReadEFB(int x, int y, int width, int height, uint8_t* rgba);
constexpr int GX_EFB_WIDTH = 640;
constexpr int GX_EFB_HEIGHT = 576;
// Counters of the rasteriser since the last reset (benchmarks), and of the
// waits for the processor to finish its commands and the times queued
// triangles were drawn in bands over raster threads (tests). Reading them
// draws what is queued. The pixels tested are also counted by
// the way their colour was worked out: once a row (flat), by one stage of
// the engine's forms (single stage), or by the colour stages in full.
struct plGXCounters {
    uint64_t triangles;
    uint64_t pixelsTested;
    uint64_t pixelsWritten;
    uint64_t drawDoneWaits;
    uint64_t bandedDraws;
    uint64_t flatPixels, singleStagePixels, stagePixels;
};
const plGXCounters& plGXGetCounters();
// Debug: records the draws of frame `frame` (counted as the frame dumps count
// them) into the file at `path`, for the benchmarks to draw again; several
// frames may be asked for. Kept across resets.
void plGXRecordFrame(int frame, const char* path);
// Forgets every frame asked for.
void plGXStopRecording();
// Triangles drawn in bands of rows across this many threads (1 to 16; 1, the
// default, draws each at once on the calling thread): with more, the frame's
// triangles are queued and drawn together when the frame buffer is read or
// copied. Every picture is the same for any count. Kept across resets.
void plGXSetRasterThreads(int count);
int plGXRasterThreads();
