// The pixel pipeline as the span functions run it.
//
// A draw resolves the graphics state once into a gxPipeline: where every
// colour-stage input is read from, the stages' arithmetic, the samplers, the
// depth and alpha tests, fog, blending and the write masks. Each triangle then
// picks one span function for its kind (depth off, written before or after
// the colour stages; a colour that is the same along a row, one stage of the
// engine's forms, or stages to run; blending or not), and the rasteriser calls it for
// each row of pixels the triangle covers. What holds at all its pixels is
// worked out then (alphas that all pass the compare, a layer that adds
// nothing, one fog factor). Within it the other settings (depth
// update, alpha compare, fog, blend mode, texture filters) are tests made once
// per vector of pixels, so that the work a setting does not need is left out.
//
// The span functions work on several pixels at a time (gxSpan.cpp), as wide
// as the processor allows; the widest unit present is chosen at run time.
// Every pixel comes out exactly as the plain one-pixel-at-a-time pipeline
// makes it: the same float and double operations in the same order, unfused.
//
// The colour stages read their inputs from a table of lanes (gxLaneTable):
// one row of lanes per value (a register component, a texel component, a
// raster colour component, a constant), so that an input is a row number and
// a stride between its components.
#pragma once
#include <cstdint>

#include "Platform/Src/graphics/gxState.h"

// The widest vector the span functions use, in 32-bit lanes.
constexpr int GX_LANES_MAX = 16;

// Rows of the lane table.
enum : uint8_t {
    GX_SLOT_REG = 0,     // PREV, REG0..REG2, four components each
    GX_SLOT_TEX = 16,    // the current stage's texel, four components
    GX_SLOT_RAS = 20,    // the raster colours of channels 0 and 1, four components each
    GX_SLOT_ZERO = 28,
    GX_SLOT_ONE = 29,    // 255
    GX_SLOT_HALF = 30,   // 128
    GX_SLOT_KONST = 31,  // each stage's constant colour, four components
    GX_SLOTS = GX_SLOT_KONST + 4 * GX_MAX_TEVSTAGE,
};

struct alignas(64) gxLaneTable {
    int32_t lanes[GX_SLOTS][GX_LANES_MAX];
};

// A stage input: component k is row `slot + k * step`; `clamp` when the row
// can hold values outside 0..255 (the registers).
struct gxOperand {
    uint8_t slot, step;
    bool clamp;
};

// One stage's colour or alpha arithmetic: d +/- lerp(a, b, c), biased,
// scaled and clamped into a register; or, for a compare, d + (a OP b ? c : 0)
// clamped, a red compare deciding every component by component 0.
enum gxStageCompare : uint8_t { GX_COMPARE_NONE, GX_COMPARE_RED_GT, GX_COMPARE_RED_EQ, GX_COMPARE_GT, GX_COMPARE_EQ };

struct gxStageMath {
    gxOperand in[4];
    bool pass;   // a, b, c are zero and nothing is added, scaled or biased: d is only clamped
    bool lerp;   // a or b is not zero: lerp(a, b, c) is to be worked out (else it is zero)
    gxStageCompare compare;
    bool subtract;
    int bias, scaleShift, divideShift, low, high;
    int out;   // register written
};

struct gxPipeStage {
    gxStageMath colour, alpha;
    gxStageSampler sampler;
    int konst[4];
};

// The stage programs the engine draws its things with are one stage whose
// colour and alpha are each the raster colour, the texel, or the texel
// weighed by the raster colour (d = 0 + lerp(0, texel, raster)), added with
// no bias and scaled: vertex-coloured props (their alpha doubled), fonts and
// overlays (both doubled), textures passed on. Such a stage is worked out in
// registers, without the lane table, with the arithmetic of the general
// stages: its terms are never negative, so only the upper clamp can bite.
enum gxSingleTerm : uint8_t { GX_TERM_RASTER, GX_TERM_TEXEL, GX_TERM_TEXEL_BY_RASTER };
struct gxSingleMath {
    gxSingleTerm term;
    int scaleShift, divideShift;
};
struct gxSingleStage {
    bool active;
    gxSingleMath colour, alpha;
    int channel;          // the raster colour's channel
    bool raster, texel;   // some term reads the raster colour, the texel
};

// Depth tested and written before the colour stages (early), or tested
// before them and written after the alpha compare, only where it passes
// (late): a pixel that fails the depth test is left before its colour is
// worked out either way, which gives the same pixels as testing after the
// alpha compare, since nothing else writes the pixel in between.
enum gxDepthMode : uint8_t { GX_DEPTH_OFF, GX_DEPTH_EARLY, GX_DEPTH_LATE, GX_DEPTH_MODES };
// The colour the same along a row (worked out once a row), made by one stage
// of the engine's forms (gxSingleStage), or by the colour stages in full.
enum gxColourMode : uint8_t { GX_COLOUR_FLAT, GX_COLOUR_SINGLE, GX_COLOUR_STAGES, GX_COLOUR_MODES };
// The blend equations a layer span (below) has of its own: the source
// weighed by its alpha over the EFB (the destination by the inverse alpha) or
// added to it, and any other, worked out in full. A triangle of either of the
// first two whose alpha is 0 at every pixel leaves the EFB's colours as they
// are, but for the format's cut: its span (GX_LAYER_KEEP) reads no texel.
enum gxLayerBlend : uint8_t { GX_LAYER_OVER, GX_LAYER_ADD, GX_LAYER_ANY, GX_LAYER_KEEP, GX_LAYER_BLENDS };
constexpr int GX_COMPARES = 8;   // the compare functions, GX_NEVER to GX_ALWAYS

// Texture coordinates in texels are kept within this of the origin (the
// sampler's whole-number steps are exact there); others are clamped to it,
// and those that are not numbers read as 0.
constexpr float GX_COORD_SAFE = 1.0e6f;

struct gxSpanJob;
// Runs the pixels x0..x1 (inclusive) of row y through the pipeline.
using gxSpanFunction = void (*)(const gxSpanJob& job, int y, int x0, int x1);

// The span functions of the widest unit present, by kind: whether the depth
// is tested and its compare function (any without), the colour kind,
// blending; a triangle tells whether its depth is written early or late.
// The compare is part of the kind, so that no span asks for it per vector of
// pixels. A layer span is the one for the textured, blended layers of
// effects drawn without depth writes (a single stage reading a texture,
// blended, no depth update, no fog), by depth compare (GX_COMPARES for none)
// and blend equation.
struct gxSpanKernels {
    gxSpanFunction span[2][GX_COMPARES][GX_COLOUR_MODES][2];
    gxSpanFunction layer[GX_COMPARES + 1][GX_LAYER_BLENDS];
};

struct gxPipeline {
    uint32_t* efbColour;
    uint32_t* efbDepth;
    gxTriangle layout;   // the planes every triangle of the draw has (count and index)
    const gxSpanKernels* kernels;

    // depth
    gxDepthMode depth;
    GXCompare zFunction;
    bool zWrite;
    uint32_t zKeep, zLowCopy;   // the format's depth cut: (z & keep) | (z >> 16 & lowCopy)

    // colour stages
    int stageCount;
    gxPipeStage stages[GX_MAX_TEVSTAGE];
    int registers[4][4];   // the registers' values before the first stage
    uint16_t registersRead;   // bit 4 * register + component: rows read before the stages write them
    uint8_t prevUnclamped;    // bit k: PREV's component k may lie outside 0..255 after the stages
    bool lastColourPrev, lastAlphaPrev;   // the last stage's output is what PREV holds
    gxSingleStage single;
    bool textured;         // some stage samples a texture
    bool channelUsed[2];
    bool needColour;       // the colour is written or alpha-tested

    // alpha compare: the alphas that pass it (0..255, which every colour's
    // alpha lies within) are those within one of two ranges, or, with
    // `alphaInvert`, within neither; a range that holds no alpha has its
    // low end above 255. Bit a of alphaPasses is set when alpha a passes.
    bool alphaTest;
    uint32_t alphaLow[2], alphaWidth[2];   // the ranges low .. low + width
    bool alphaInvert;
    uint64_t alphaPasses[4];

    // fog
    bool fog, fogOrtho;
    bool fogNumbers;   // every fog setting is a number (gxFlatFog)
    double fogNear, fogFar, fogSpan, fogNearFar, fogStart, fogEnd, fogRange;
    int fogColour[3];

    // blending and the write
    bool blend;
    gxLayerBlend layerBlend;   // the blend equation as the layer spans know it
    bool layer;                // the draw is one for the layer spans, but for its depth compare
    // A layer over or added whose alpha grows with its texels', read from
    // one level: a batch of pixels whose texels all have an alpha below the
    // triangle's alphaSeen keeps the EFB's colours without filtering them
    // (LayerStage).
    bool layerClear;
    GXBlendMode blendMode;
    GXBlendFactor blendSource, blendDestination;
    GXLogicOp logicOp;
    bool dstAlpha;   // the EFB holds alpha; without it, alpha reads as 255
    bool writesColour;
    uint32_t writeMask;
    uint32_t keep, low5, low6, set;   // the format's colour cut: (c & keep) | (c >> 5 & low5) | (c >> 6 & low6) | set
};

// What one thread counts while it draws: pixels tested, written, and tested
// by the span functions of each colour kind.
struct gxSpanCounts {
    uint64_t tested, written;
    uint64_t byColour[GX_COLOUR_MODES];
};
// Adds the counts of `more` to `counts`.
void gxAddCounts(gxSpanCounts& counts, const gxSpanCounts& more);
// Adds a draw's counts to the rasteriser's counters.
void gxCountDraw(plGXCounters& counters, const gxSpanCounts& counts);

// One triangle drawn by one thread: its planes, the draw's pipeline, the
// thread's lane table (its constant rows filled) and counts.
struct gxSpanJob {
    const gxPipeline* pipeline;
    const gxTriangle* triangle;
    gxLaneTable* table;
    gxSpanCounts* counts;
};

// Resolves the state into the pipeline of a draw.
void gxBuildPipeline(gxState& s, gxPipeline& p);
// Fills the lane table's constant rows for the pipeline.
void gxFillConstantLanes(const gxPipeline& p, gxLaneTable& table);
// The span function for a triangle of the draw, which also gets from it
// whether it needs the alpha compare (not when no alpha its pixels can have
// fails it) and its colour.
// The triangle's pixels lie within columns left..right and rows top..bottom.
gxSpanFunction gxChooseSpan(const gxPipeline& p, gxTriangle& t, int left, int right, int top, int bottom);
// The lowest and highest alpha a single stage (gxSingleStage) can give at the
// pixels of the triangle within the rectangle of columns left..right and rows
// top..bottom, as the span functions work it out; false when no bound is
// known (planes that are not numbers, 1/w that may be 0).
bool gxSingleAlphaRange(const gxPipeline& p, const gxTriangle& t, int left, int right, int top, int bottom,
                        int& low, int& high);
// The span functions of the widest unit the processor has (or the one a test chose).
const gxSpanKernels& gxSpanKernelTable();
// Tests and benchmarks: single stages (gxSingleStage) worked out as such
// (true, the default) or by the general stages (false).
void gxSetSingleStages(bool on);
