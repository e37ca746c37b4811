// What is decided when a triangle's span function is picked, against the
// plain pipeline: the alpha compare as ranges of alphas; triangles whose
// alphas all pass it drawn without it, as the engine's props and effects are;
// one fog factor for a triangle whose pixels all take it;
// depths in fixed point, rows whose depths pass near their 24-bit steps
// among them. Each scene is drawn by the span functions on every vector unit
// this machine has and by the plain pixel-at-a-time pipeline, over the same
// EFB, and compared pixel by pixel.
#include <gtest/gtest.h>

#include <hwy/targets.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Src/graphics/gxPipeline.h"
#include "gxPixelSetup.h"
#include "gxReferenceSpan.h"
#include "gxTestRandom.h"

namespace {

TEST(GXAlphaCompare, ItsRangesHoldTheAlphasItsComparesPass)
{
    const int references[] = {0, 1, 2, 53, 106, 127, 128, 200, 254, 255};
    auto passes = [](GXCompare f, int a, int ref) {
        switch (f) {
        case GX_NEVER: return false;
        case GX_LESS: return a < ref;
        case GX_EQUAL: return a == ref;
        case GX_LEQUAL: return a <= ref;
        case GX_GREATER: return a > ref;
        case GX_NEQUAL: return a != ref;
        case GX_GEQUAL: return a >= ref;
        default: return true;
        }
    };
    plGXReset();
    gxState& s = gxGet();
    auto pipeline = std::make_unique<gxPipeline>();
    for (int c0 = 0; c0 < 8; ++c0)
        for (int c1 = 0; c1 < 8; ++c1)
            for (int op = 0; op < 4; ++op)
                for (int r0 : references)
                    for (int r1 : references) {
                        s.alphaComp[0] = GXCompare(c0), s.alphaComp[1] = GXCompare(c1);
                        s.alphaRef[0] = uint8_t(r0), s.alphaRef[1] = uint8_t(r1);
                        s.alphaOp = GXAlphaOp(op);
                        gxBuildPipeline(s, *pipeline);
                        const gxPipeline& p = *pipeline;
                        bool all = true;
                        for (int a = 0; a < 256; ++a) {
                            const bool p0 = passes(GXCompare(c0), a, r0), p1 = passes(GXCompare(c1), a, r1);
                            const bool expected = op == GX_AOP_AND ? p0 && p1
                                                  : op == GX_AOP_OR ? p0 || p1
                                                  : op == GX_AOP_XOR ? p0 != p1
                                                                     : p0 == p1;
                            const bool inRange = uint32_t(a) - p.alphaLow[0] <= p.alphaWidth[0] ||
                                                 uint32_t(a) - p.alphaLow[1] <= p.alphaWidth[1];
                            ASSERT_EQ(inRange != p.alphaInvert, expected)
                                << c0 << " " << r0 << " " << op << " " << c1 << " " << r1 << " alpha " << a;
                            ASSERT_EQ(bool(p.alphaPasses[a >> 6] >> (a & 63) & 1), expected);
                            all = all && expected;
                        }
                        ASSERT_EQ(p.alphaTest, !all);
                    }
}

// What a scene leaves behind.
struct Drawn {
    std::vector<uint32_t> colour, depth;
    plGXCounters counters;
    uint64_t alphaSkipped, layersUnseen, fogFlat;
};

// The scene drawn over a starting EFB, by the span functions or (with
// `reference`) the plain pipeline.
Drawn DrawOver(const std::vector<uint32_t>& colour, const std::vector<uint32_t>& depth,
               const std::function<void()>& scene, bool reference)
{
    plGXReset();
    gxState& s = gxGet();
    s.efbColour = colour;
    s.efbDepth = depth;
    gxSetSpanOverride(reference ? gxReferenceShadeSpan : nullptr);
    scene();
    gxSetSpanOverride(nullptr);
    return {s.efbColour, s.efbDepth, plGXGetCounters(), s.alphaSkipped, s.layersUnseen, s.fogFlat};
}

std::string FirstDifference(const Drawn& fast, const Drawn& reference)
{
    for (size_t i = 0; i < fast.colour.size(); ++i)
        if (fast.colour[i] != reference.colour[i] || fast.depth[i] != reference.depth[i])
            return "pixel (" + std::to_string(i % GX_EFB_WIDTH) + ", " + std::to_string(i / GX_EFB_WIDTH) +
                   "): colour " + std::to_string(fast.colour[i]) + " vs " + std::to_string(reference.colour[i]) +
                   ", depth " + std::to_string(fast.depth[i]) + " vs " + std::to_string(reference.depth[i]);
    return "";
}

class GXSpanChoice : public ::testing::Test {
protected:
    void TearDown() override
    {
        hwy::SetSupportedTargetsForTest(0);
        plGXReset();
    }

    // The scene on every vector unit against the plain pipeline; the last
    // drawing by the span functions.
    Drawn ExpectReferencePixels(uint32_t seed, const std::function<void()>& scene)
    {
        gxTestRandom random(seed);
        std::vector<uint32_t> colour(GX_EFB_WIDTH * GX_EFB_HEIGHT), depth(GX_EFB_WIDTH * GX_EFB_HEIGHT);
        for (size_t i = 0; i < colour.size(); ++i) {
            colour[i] = random.Next();
            depth[i] = random.Next() & 0xFFFFFF;
        }
        const Drawn reference = DrawOver(colour, depth, scene, true);
        Drawn last{};
        for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
            hwy::SetSupportedTargetsForTest(target);
            const Drawn fast = DrawOver(colour, depth, scene, false);
            EXPECT_TRUE(fast.colour == reference.colour && fast.depth == reference.depth)
                << "seed " << seed << " on " << hwy::TargetName(target) << ": " << FirstDifference(fast, reference);
            EXPECT_EQ(fast.counters.pixelsWritten, reference.counters.pixelsWritten) << seed;
            last = fast;
        }
        hwy::SetSupportedTargetsForTest(0);
        return last;
    }
};

// A vertex in pixels with depth, 1/w (through the perspective set-up below),
// colour and texture coordinate.
struct Vertex {
    float x, y, z, w;
    uint32_t rgba;
    float s, t;
};

// Pixels times w in x and y and -w in z under a perspective projection: the
// same pixels, 1/w differing between the vertices.
void PerspectivePixels(int width, int height, float a, float b)
{
    const float persp[4][4] = {
        {2.0f / float(width), 0, 1, 0}, {0, -2.0f / float(height), -1, 0}, {0, 0, a, b}, {0, 0, -1, 0}};
    GXSetProjection(persp, GX_PERSPECTIVE);
}

// Drawing 160 x 120 pixels in the format, in perspective or not, with the
// 16 x 16 RGBA8 texels in map 0, bilinear, repeated across and wrapped down
// as asked; the vertices carry texture coordinates.
void TexturedDrawing(GXPixelFmt format, bool perspective, std::vector<uint8_t>& texels, GXTexWrapMode wrapT)
{
    GXSetPixelFmt(format, GX_ZC_LINEAR);
    gxSetUpPixelDrawing(160, 120);
    if (perspective)
        PerspectivePixels(160, 120, 0.3f, -0.5f);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXTexObj object;
    GXInitTexObj(&object, texels.data(), 16, 16, GX_TF_RGBA8, GX_REPEAT, wrapT, false);
    GXInitTexObjLOD(&object, GX_LINEAR, GX_LINEAR, 0, 0, 0, false, true, GX_ANISO_1);
    GXLoadTexObj(&object, GX_TEXMAP0);
}

// The triangles, with texture coordinates when the vertices carry them.
void Triangles(const std::vector<Vertex>& vertices, bool perspective, bool coordinates)
{
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, uint16_t(vertices.size()));
    for (const Vertex& v : vertices) {
        if (perspective)
            GXPosition3f32(v.x * v.w, v.y * v.w, -v.w);
        else
            GXPosition3f32(v.x, v.y, v.z);
        GXColor1u32(v.rgba);
        if (coordinates)
            GXTexCoord2f32(v.s, v.t);
    }
    GXEnd();
}

TEST_F(GXSpanChoice, TrianglesWhoseAlphasAllPassTheCompareDrawItsPixelsWithoutIt)
{
    // The engine's props (the raster colour, alpha doubled) and effects (a
    // texture weighed by it) under its alpha compare (one compare, twice,
    // or-ed), over texels whose alphas lie at or above the reference: vertex
    // alphas now all passing, now some failing; small triangles, large ones
    // and slivers, affine and in perspective.
    std::vector<uint8_t> texels(GXGetTexBufferSize(16, 16, GX_TF_RGBA8, false, 1));
    uint64_t skipped = 0, triangles = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        gxTestRandom random(seed);
        const GXCompare compares[] = {GX_GREATER, GX_NEQUAL, GX_GEQUAL, GX_LESS};
        const GXCompare compare = compares[random.Range(0, 3)];
        const int reference = compare == GX_LESS ? random.Range(100, 200) : random.Range(0, 60);
        // Texel alphas from the reference up (below it for "less").
        for (size_t i = 0; i < texels.size(); ++i)
            texels[i] = uint8_t(i % 64 < 32 && i % 2 == 0 ? (compare == GX_LESS ? random.Range(0, reference - 1)
                                                                                 : random.Range(reference + 1, 255))
                                                          : random.Next());
        const bool textured = random.Chance(50), perspective = random.Chance(50);
        std::vector<Vertex> vertices;
        for (int i = 0; i < 60; ++i) {
            const float size = i % 3 == 0 ? 200.0f : 12.0f;
            const float cx = random.Uniform(0, 160), cy = random.Uniform(0, 120);
            for (int k = 0; k < 3; ++k) {
                Vertex v{cx + random.Uniform(-size, size), cy + random.Uniform(-size, size), random.Uniform(0, 1),
                         random.Uniform(0.5f, 4.0f), random.Next(), random.Uniform(-2, 2), random.Uniform(-2, 2)};
                // Alphas around the reference: most triangles all passing.
                const int alpha = i % 4 == 0 ? random.Range(std::max(reference - 3, 0), reference + 3)
                                             : (compare == GX_LESS ? random.Range(0, reference / 2 - 1)
                                                                   : random.Range(reference / 2 + 1, 255));
                v.rgba = (v.rgba & 0xFFFFFF00u) | uint32_t(alpha);
                vertices.push_back(v);
            }
            if (i % 7 == 0)   // a sliver: the third vertex a hair off the line through the others
                vertices.back() = {(vertices[vertices.size() - 3].x + vertices[vertices.size() - 2].x) / 2 + 0.05f,
                                   (vertices[vertices.size() - 3].y + vertices[vertices.size() - 2].y) / 2,
                                   0.5f, 2.0f, vertices.back().rgba, 0.3f, 0.7f};
        }
        const auto scene = [&] {
            TexturedDrawing(GX_PF_RGBA6_Z24, perspective, texels, GX_CLAMP);
            GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, textured ? GX_TEXMAP0 : GX_TEXMAP_NULL, GX_COLOR0A0);
            if (textured) {
                GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO);
                GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO);
            } else {
                GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC);
                GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA);
            }
            GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV);
            GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_2, true, GX_TEVPREV);
            GXSetAlphaCompare(compare, uint8_t(reference), GX_AOP_OR, compare, uint8_t(reference));
            GXSetZCompLoc(false);
            GXSetZMode(true, GX_LEQUAL, true);
            Triangles(vertices, perspective, true);
        };
        const Drawn drawn = ExpectReferencePixels(seed, scene);
        skipped += drawn.alphaSkipped;
        triangles += drawn.counters.triangles;
    }
    // Both kinds were drawn.
    EXPECT_GT(skipped, triangles / 4);
    EXPECT_LT(skipped, triangles * 9 / 10);
}

TEST_F(GXSpanChoice, LayersOfAlphaZeroReadNoTexelAndGiveTheReferencesPixels)
{
    // Effect layers (a texture weighed by the raster colour, blended over the
    // frame or added to it, depth tested or not, never written), a third of
    // them with alpha 0 at every corner, and in some scenes a texture whose
    // alphas are all 0, in others one whose left half's are 0 to 3, magnified
    // so that whole vectors of pixels read only those and others read across
    // the edge; with and without an alpha compare that alpha 0 fails;
    // over an EFB of random bytes in each format, so that the format's cut of
    // the colours the invisible layers leave shows.
    std::vector<uint8_t> texels(GXGetTexBufferSize(16, 16, GX_TF_RGBA8, false, 1));
    uint64_t unseen = 0, triangles = 0;
    for (uint32_t seed = 1; seed <= 24; ++seed) {
        gxTestRandom random(seed);
        const bool clearTexture = seed % 3 == 0, halfClear = seed % 3 == 1;
        const bool perspective = random.Chance(50), over = seed % 2 == 0;
        const bool depthTest = seed % 4 < 2, alphaCompare = seed % 5 == 1;
        const GXPixelFmt formats[] = {GX_PF_RGBA6_Z24, GX_PF_RGB8_Z24, GX_PF_RGB565_Z16};
        const GXPixelFmt format = formats[seed % 3 == 0 ? (seed / 3) % 3 : seed % 3];
        // RGBA8 tiles of 4 by 4 keep alpha and red in the first 32 bytes of
        // each 64; a row of the texture has four tiles. The left half's
        // alphas are 0 to 3, about the least that a layer shows: which of
        // them it shows depends on the triangle's raster alphas.
        for (size_t i = 0; i < texels.size(); ++i) {
            const bool alpha = i % 64 < 32 && i % 2 == 0;
            if (alpha && clearTexture)
                texels[i] = 0;
            else if (alpha && halfClear && i / 64 % 4 < 2)
                texels[i] = uint8_t(random.Next() % 4);
            else
                texels[i] = uint8_t(random.Next());
        }
        std::vector<Vertex> vertices;
        for (int i = 0; i < 45; ++i) {
            const float size = i % 3 == 0 ? 200.0f : 15.0f;
            const float cx = random.Uniform(0, 160), cy = random.Uniform(0, 120);
            for (int k = 0; k < 3; ++k) {
                Vertex v{cx + random.Uniform(-size, size), cy + random.Uniform(-size, size), random.Uniform(0, 1),
                         random.Uniform(0.5f, 4.0f), random.Next(), random.Uniform(-2, 2), random.Uniform(-2, 2)};
                if (i % 3 == 1)
                    v.rgba &= 0xFFFFFF00u;
                vertices.push_back(v);
            }
        }
        const auto scene = [&] {
            TexturedDrawing(format, perspective, texels, GX_REPEAT);
            GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
            GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO);
            GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO);
            GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV);
            GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV);
            if (alphaCompare)
                GXSetAlphaCompare(GX_GREATER, 0, GX_AOP_AND, GX_ALWAYS, 0);
            GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, over ? GX_BL_INVSRCALPHA : GX_BL_ONE, GX_LO_CLEAR);
            GXSetZMode(depthTest, GX_LEQUAL, false);
            Triangles(vertices, perspective, true);
        };
        const Drawn drawn = ExpectReferencePixels(seed, scene);
        unseen += drawn.layersUnseen;
        triangles += drawn.counters.triangles;
    }
    // Both kinds were drawn.
    EXPECT_GT(unseen, triangles / 5);
    EXPECT_LT(unseen, triangles * 3 / 4);
}

TEST_F(GXSpanChoice, DepthsNearTheirStepsAreTheReferences)
{
    // Rows whose depth grows by nearly a whole number of 24-bit steps a pixel
    // (a hair more or less), so that the pixels' depths pass near the steps
    // again and again; shallow and steep, rising and falling, over the
    // depths already there (less or equal) and written always; with and
    // without fog, which keeps its depths in doubles.
    for (uint32_t seed = 1; seed <= 24; ++seed) {
        gxTestRandom random(seed);
        std::vector<Vertex> vertices;
        for (int i = 0; i < 40; ++i) {
            const float steps = float(random.Range(-40, 40)) + random.Uniform(-1e-3f, 1e-3f);
            const float zdx = steps / 16777215.0f, zdy = random.Uniform(-1, 1) * float(random.Range(0, 4)) / 16777215.0f;
            const float x = random.Uniform(0, 120), y = random.Uniform(0, 90);
            const float z0 = float(random.Range(100000, 16000000)) / 16777215.0f + random.Uniform(-1e-7f, 1e-7f);
            const float width = random.Uniform(8, 200), height = random.Uniform(2, 40);
            const auto at = [&](float px, float py) {
                return Vertex{px, py, z0 + zdx * (px - x) + zdy * (py - y), 1, random.Next(), 0, 0};
            };
            vertices.push_back(at(x, y));
            vertices.push_back(at(x + width, y + random.Uniform(-2, 2)));
            vertices.push_back(at(x + random.Uniform(0, width), y + height));
        }
        const GXCompare function = seed % 3 == 0 ? GX_ALWAYS : GX_LEQUAL;
        const bool fog = seed % 4 == 1;
        const auto scene = [&] {
            gxSetUpPixelDrawing(160, 120);
            GXSetZMode(true, function, true);
            if (fog)
                GXSetFog(GX_FOG_LIN, 0.2f, 0.9f, 0.1f, 2.0f, {10, 20, 30, 255});
            Triangles(vertices, false, false);
        };
        ExpectReferencePixels(seed, scene);
    }
}

TEST_F(GXSpanChoice, TrianglesOfOneFogFactorGiveTheReferencesPixels)
{
    // Fogged triangles, most of them small enough for one fog factor at all
    // their pixels, some wide across the depths, some level, under
    // perspective and orthographic fog; fog ranges of nothing,
    // and near planes at or behind the eye, where a perspective fog's
    // denominator falls to 0 and below within the depths; far planes behind
    // the eye, where the factor falls from the far plane's to 0 and climbs
    // back to it across the depths, so that wide rows end in one factor
    // with others between; depth tested and written, or not tested.
    uint64_t flat = 0, triangles = 0;
    for (uint32_t seed = 1; seed <= 32; ++seed) {
        gxTestRandom random(seed);
        const GXFogType type = seed / 2 % 2 == 0 ? GX_FOG_LIN : GX_FOG_ORTHO_LIN;
        // Behind the eye, the fog starts short of the far plane: the depths
        // past the denominator's 0 take the far plane's factor, not 0.
        const bool behind = seed % 4 == 1, farBehind = seed % 8 == 4;
        const float nearPlane = behind ? -random.Uniform(0.2f, 1) : random.Uniform(0.1f, 1);
        const float farPlane = farBehind ? -random.Uniform(0.5f, 2) : nearPlane + random.Uniform(1.5f, 4);
        const float start = behind      ? random.Uniform(0, 0.5f)
                            : farBehind ? farPlane - random.Uniform(0.5f, 1.5f)
                                        : random.Uniform(0, 2);
        const float end = seed % 8 == 3 ? start : start + random.Uniform(farBehind ? 2.0f : 0.05f, 3);
        const bool depthTest = seed % 5 != 0;
        std::vector<Vertex> vertices;
        for (int i = 0; i < 60; ++i) {
            const float size = i % 4 == 0 ? 150.0f : 6.0f;
            const float cx = random.Uniform(0, 160), cy = random.Uniform(0, 120), z = random.Uniform(0, 1);
            const float dz = i % 4 == 0 ? 0.5f : 0.002f;
            for (int k = 0; k < 3; ++k)
                vertices.push_back({cx + random.Uniform(-size, size), cy + random.Uniform(-size, size),
                                    std::clamp(z + random.Uniform(-dz, dz), 0.0f, 1.0f), 1, random.Next(), 0, 0});
            if (i % 9 == 0) {   // level: one depth throughout
                Vertex* v = &vertices[vertices.size() - 3];
                v[1].z = v[2].z = v[0].z;
            }
        }
        const auto scene = [&] {
            gxSetUpPixelDrawing(160, 120);
            GXSetZMode(depthTest, GX_LEQUAL, depthTest);
            GXSetFog(type, start, end, nearPlane, farPlane, {10, 200, 30, 255});
            Triangles(vertices, false, false);
        };
        const Drawn drawn = ExpectReferencePixels(seed, scene);
        flat += drawn.fogFlat;
        triangles += drawn.counters.triangles;
    }
    // Both kinds were drawn.
    EXPECT_GT(flat, triangles / 4);
    EXPECT_LT(flat, triangles * 9 / 10);
}

}   // namespace
