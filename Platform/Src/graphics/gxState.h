// The software graphics processor's registers and memories, shared by the
// files of the graphics core.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/plGraphics.h"

constexpr int GX_MAX_TEXCOORD = 8;
constexpr int GX_MATRIX_SLOTS = 64;   // matrix memory in rows of four floats, 3 rows a 3x4 matrix

struct gxAttrFormat {
    GXCompCnt count;
    GXCompType type;
    uint8_t fraction;
};

// What a stage does with its inputs, for its colour or its alpha.
struct gxTevCombiner {
    GXTevOp op;
    GXTevBias bias;
    GXTevScale scale;
    bool clamp;
    GXTevRegID out;
};

struct gxTevStage {
    uint32_t coord, map, channel;
    GXTevColorArg colourIn[4];
    GXTevAlphaArg alphaIn[4];
    gxTevCombiner colour, alpha;
    GXTevKColorSel kColour;
    GXTevKAlphaSel kAlpha;
    uint8_t rasSwap, texSwap;   // swap tables of the raster colour and the texel
};

struct gxChannel {
    bool lighting;
    GXColorSrc ambientSource, materialSource;
    GXColor ambient, material;
    uint32_t lightMask;
    GXDiffuseFn diffuse;
    GXAttnFn attenuation;
};

struct gxTexGen {
    GXTexGenType type;
    GXTexGenSrc source;
    uint32_t matrix;
    bool normalize;
    uint32_t postMatrix;
};

// A texture as a texture map holds it: every level decoded to colours (red
// << 24 | green << 16 | blue << 8 | alpha), the levels one after another.
struct gxTexLevel {
    int width, height;
    uint32_t offset;   // first texel in texels
};
constexpr int GX_MAX_TEXLEVEL = 11;
struct gxDecodedTexture {
    int levelCount;
    gxTexLevel levels[GX_MAX_TEXLEVEL];
    std::vector<uint32_t> texels;
    uint8_t alphaLow, alphaHigh;   // the lowest and highest alpha of its texels (gxNoteAlphaRange)
};
// Notes the lowest and highest alpha of the texture's texels.
void gxNoteAlphaRange(gxDecodedTexture& texture);
struct gxTexMap {
    bool loaded;
    GXTexObj object;
    int levelCount;
    gxTexLevel levels[GX_MAX_TEXLEVEL];
    const uint32_t* texels;   // the decoded's
    std::shared_ptr<const gxDecodedTexture> decoded;
};
struct gxTlutSlot {
    uint16_t entries;
    uint32_t colours[256];   // decoded as the texels are
};

// Decoded textures kept from one load to the next, each with the bytes and
// palette it was decoded from, so that loading unchanged texels again costs a
// comparison instead of a decode. An entry's bytes are compared at its first
// load after the texture cache is invalidated (GXInvalidateTexAll, which the
// display flip makes once a frame, or a display copy), and at its first load
// after a write to them that the graphics is told of (a data-cache store or
// flush over them, a texture copy into them); loads in between take it as it
// is, as the console's own texture cache does. A load for a caller that tells
// of every write (plGXLoadTexObjUnchanged) compares only after such a write.
// The palette is compared at every load.
struct gxTextureCacheEntry {
    const void* image;
    uint32_t format;
    uint16_t width, height;
    int levelCount;
    std::vector<uint8_t> source;     // the levels' bytes as decoded
    std::vector<uint32_t> palette;   // a colour-index texture's palette colours and entry count
    std::shared_ptr<const gxDecodedTexture> decoded;
    uint64_t lastUse;
    uint64_t compared;   // the cache's generation when the bytes were last compared
    uint64_t usedIn;     // the cache's generation when it was last loaded
    bool written;        // a write the graphics was told of touched the bytes since they were last compared
};
struct gxTextureCache {
    std::vector<gxTextureCacheEntry> entries;
    size_t bytes;   // decoded texels and kept bytes of every entry
    uint64_t clock;
    uint64_t generation;   // grows at each invalidation: entries compared before it are compared again
    uint32_t decodes;
};
// Every entry's bytes are compared again at its next load; entries not
// loaded for many invalidations (frames) go.
void gxInvalidateTextureCache(gxTextureCache& cache);
// The entries whose bytes overlap the memory from `start` for `bytes` are
// compared again at their next load.
void gxInvalidateTextureRange(gxTextureCache& cache, const void* start, size_t bytes);

struct gxState {
    // vertex set-up
    GXAttrType desc[GX_VA_MAX_ATTR];
    gxAttrFormat format[GX_MAX_VTXFMT][GX_VA_MAX_ATTR];
    const uint8_t* arrayBase[GX_VA_MAX_ATTR];
    uint8_t arrayStride[GX_VA_MAX_ATTR];
    const uint8_t* matrixArrayBase[3];   // position, normal, texture matrices for the indexed loads
    uint8_t matrixArrayStride[3];

    // transform
    float posMatrices[GX_MATRIX_SLOTS][4];   // 3x4 matrices at multiples of 3 rows
    float nrmMatrices[GX_MATRIX_SLOTS][4];
    float texMatrices[GX_MATRIX_SLOTS][4];   // ids from GX_TEXMTX0, minus GX_TEXMTX0
    float postMatrices[GX_MATRIX_SLOTS][4];  // ids from GX_PTTEXMTX0, minus GX_PTTEXMTX0
    uint32_t currentPosMatrix;
    float projection[6];   // the six elements the projection type uses
    GXProjectionType projectionType;
    float viewport[6];     // left, top, width, height, near, far
    int scissor[4];        // left, top, right, bottom (exclusive)
    GXCullMode cull;
    uint8_t lineWidth, pointSize;

    // colour channels and texture coordinates
    uint8_t numChans;
    gxChannel channels[4];   // COLOR0, COLOR1, ALPHA0, ALPHA1
    GXLightObj lights[GX_MAX_LIGHT];
    uint8_t numTexGens;
    gxTexGen texGens[GX_MAX_TEXCOORD];

    // texture maps and TLUT slots
    gxTexMap texMaps[GX_MAX_TEXMAP];
    gxTlutSlot tluts[GX_MAX_TLUT];
    uint32_t textureLoads;
    gxTextureCache textureCache;

    // colour combining
    uint8_t numTevStages;
    gxTevStage tev[GX_MAX_TEVSTAGE];
    int16_t tevRegisters[4][4];   // PREV, REG0..REG2 as signed 10-bit r, g, b, a
    GXColor kColours[4];
    uint8_t swapTables[4][4];   // the channel each of r, g, b, a reads

    // pixel engine
    GXBlendMode blendMode;
    GXBlendFactor blendSource, blendDestination;
    GXLogicOp logicOp;
    bool zCompare, zUpdate, zBeforeTexture;
    GXCompare zFunction;
    GXCompare alphaComp[2];
    uint8_t alphaRef[2];
    GXAlphaOp alphaOp;
    GXFogType fogType;
    float fogStart, fogEnd, fogNear, fogFar;
    GXColor fogColour;
    bool colourUpdate, alphaUpdate;
    bool dstAlphaOn;   // every written alpha is dstAlpha
    uint8_t dstAlpha;
    GXPixelFmt pixelFormat;

    // display copy
    GXColor clearColour;
    uint32_t clearDepth;
    int copySource[4];   // left, top, width, height
    int copyWidth;
    uint32_t copyYScale;   // 8.8 fixed step through the source per destination line
    uint8_t copyFilter[7];
    float copyGamma;
    // texture copy
    int texCopySource[4];   // left, top, width, height
    int texCopyWidth, texCopyHeight;
    uint32_t texCopyFormat;

    plGXTextureHandler listTextureHandler;
    void* listTextureContext;

    uint16_t drawSync;
    uint32_t fifoBytes;
    plGXCounters counters;
    uint64_t alphaSkipped;   // triangles drawn without the alpha compare, every alpha they can have passing it
    uint64_t layersUnseen;   // layer triangles drawn reading no texel, their alpha 0 at every pixel
    uint64_t fogFlat;        // fogged triangles drawn with one fog factor worked out for all their pixels

    // the embedded frame buffer: colours as red << 24 | green << 16 | blue << 8 |
    // alpha already cut to the pixel format's precision, depths in 24 bits
    std::vector<uint32_t> efbColour;
    std::vector<uint32_t> efbDepth;
};

gxState& gxGet();

// One transformed vertex as the rasteriser takes it: window position, depth
// 0..1, 1/w, and the attributes divided by w (colours 0..255, then texture
// coordinates).
constexpr int GX_RASTER_ATTRS = 8 + 2 * GX_MAX_TEXCOORD;
struct gxRasterVertex {
    float x, y, z, invW;
    float attr[GX_RASTER_ATTRS];
};

// A triangle's attributes as planes over the window in pixels, a(x, y) =
// c + dx * x + dy * y: depth, 1/w, and the attributes in use, divided by w.
struct gxTriangle {
    double zc, zdx, zdy;
    float wc, wdx, wdy;
    bool perspective;   // false when 1/w is the same everywhere
    bool alphaTest;     // its pixels take the alpha compare (set with its span function)
    bool needColour;    // its pixels' colour is written or alpha-tested
    bool depthLate;     // its depth is written after the alpha compare, where it passes
    bool unseen;        // a layer whose alpha is 0 at every pixel: the EFB keeps its colours
    bool fogFlat;       // fogged with fogFactor (0..256) at every pixel
    int fogFactor;
    int alphaSeen;      // a layer's least texel alpha that may give it an alpha other than 0; 0: not asked
    bool rasterInRange; // a layer's raster colour needs no clamp at its pixels
    bool coordsInRange; // a layer's texture coordinates need no clamp at any lane of its vectors
    int count;          // attributes in use, listed in index
    uint8_t index[GX_RASTER_ATTRS];
    float c[GX_RASTER_ATTRS], dx[GX_RASTER_ATTRS], dy[GX_RASTER_ATTRS];
};
// Lists the planes that `numChans` channels and `numTexGens` texture
// coordinates use in t.
void gxPlaneLayout(int numChans, int numTexGens, gxTriangle& t);

// A draw's triangles come between these two: the first resolves the state
// into the draw's pixel pipeline, the second counts what was drawn at once.
void gxRasterBeginDraw();
void gxRasterEndDraw();
// Draws every triangle queued for the raster threads: called before
// anything reads, copies or resets the EFB or reads the counters.
void gxRasterFinish();
// Whether pixels are drawn (plGXSetDrawPixels): off, neither triangles nor
// copies and their clears touch the EFB, the frame buffers or textures.
bool gxDrawsPixels();
// Draws one triangle, already clipped; culling is done here.
void gxRasterTriangle(const gxRasterVertex& v0, const gxRasterVertex& v1, const gxRasterVertex& v2);
// Draws a screen-aligned rectangle for lines and points (two triangles, no cull).
void gxRasterQuad(const gxRasterVertex corners[4]);
// Tests: a function that runs every span instead of the pipeline (null: the
// pipeline again); it is called on the drawing thread, one row at a time.
using gxSpanOverride = void (*)(const gxTriangle& t, int y, int x0, int x1);
void gxSetSpanOverride(gxSpanOverride override);
// Runs work(context, thread) for threads 0..threads-1 (at most
// GX_MAX_RASTER_THREADS), thread 0 on the calling one; returns when all have
// finished.
constexpr int GX_MAX_RASTER_THREADS = 16;
void gxRunThreads(int threads, void (*work)(void* context, int thread), void* context);

// The next attribute of the open begin and end given by its index in its
// array (display lists).
void gxVertexIndex(uint32_t index);

// Textures (gxTexture.cpp, gxTextureCache.cpp). The bytes of a texture's
// first `levels` levels; its levels decoded, colour indices through `tlut`.
size_t gxTextureBytes(const GXTexObj& object, int levels);
// The levels a texture of this size can have, down to 1 by 1.
int gxFullChain(int width, int height);
// Sizes and places the levels of a texture of this level-0 size, its texels zero.
void gxLayOutLevels(int width, int height, int levels, gxDecodedTexture& out);
void gxDecodeTexture(const GXTexObj& object, int levels, const gxTlutSlot& tlut, gxDecodedTexture& out);
// The object's levels decoded: kept from an earlier load when its bytes and
// palette are the same, else decoded now and kept. `unchanged`: the bytes are
// compared only after a write the graphics was told of (plGXLoadTexObjUnchanged).
std::shared_ptr<const gxDecodedTexture> gxCachedTexture(gxTextureCache& cache, const GXTexObj& object, int levels,
                                                        const gxTlutSlot& tlut, bool unchanged);

// What a TEV stage reads from its texture over a triangle: the map and where
// the stage's coordinate lies among the triangle's planes.
struct gxStageSampler {
    const gxTexMap* map;   // null: the stage reads no texture
    int plane;             // index into the triangle's planes of s (t follows)
    bool needsLod;
};
gxStageSampler gxPrepareSampler(const gxState& s, const gxTriangle& t, uint32_t coord, uint32_t map);
// The level of detail of a map from the coordinates' rates of change across
// the screen in texels: s and t along x, s and t along y.
float gxTextureLod(const gxTexMap& map, float sx, float tx, float sy, float ty);

// A constant colour selection's component (0..255).
int gxKonstColour(const gxState& s, GXTevKColorSel sel, int component);

// The EFB's format conversions.
// The tile of a texel or copy format: its size in texels and bits per texel
// (all 0 for a format without one).
struct gxTileShape {
    int width, height, bits;
};
gxTileShape gxTileOf(uint32_t format);
uint32_t gxQuantiseColour(uint32_t rgba, GXPixelFmt format);
uint32_t gxQuantiseDepth(uint32_t depth, GXPixelFmt format);
