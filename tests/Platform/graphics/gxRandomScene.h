// Random scenes for the rasteriser's tests: a random state and random
// primitives over a small area, drawn again and again over the same starting
// EFB, and what a drawing of one leaves behind.
#pragma once
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Platform/Src/graphics/gxState.h"
#include "gxPixelSetup.h"
#include "gxTestRandom.h"

namespace gxTest {

using Random = gxTestRandom;

// What one draw leaves behind.
struct Result {
    // Copies of the whole EFB, row by row, and below them the counters as they stood when Draw
    // ended. Comparing all of it also catches a write outside the drawn area.
    std::vector<uint32_t> colour, depth;
    uint64_t triangles, tested, written;
    uint64_t banded;   // not compared

    bool operator==(const Result& other) const
    {
        return colour == other.colour && depth == other.depth && triangles == other.triangles &&
               tested == other.tested && written == other.written;
    }
};

// x and y are in pixels. DrawOver uses w only in a perspective scene and z only in the other kind;
// both are always filled, since the projection is chosen after the vertices.
struct Vertex {
    float x, y, w, z;
    uint32_t colour[2];
    float tex[2][2];
};

// A random state and random primitives over a width by height area, drawn
// again and again over the same starting EFB.
class Scene {
public:
    // `many`: the first draw has more triangles than the rasteriser queues at
    // once; `magnified`: texture coordinates within -1.5 .. 1.5, so that most
    // textures are drawn larger than they are (smaller textures, more so);
    // `layers`: drawn as effects' layers are (SetLayerState).
    Scene(uint32_t seed, int width, int height, bool many = false, bool magnified = false, bool layers = false)
        : random_(seed), width_(width), height_(height), many_(many), magnified_(magnified), layers_(layers)
    {
        // Everything from here on draws from one generator in a fixed order, so the same arguments
        // give the same scene; adding, dropping or moving a draw changes what a given seed yields.
        efbColour_.resize(GX_EFB_WIDTH * GX_EFB_HEIGHT);
        efbDepth_.resize(GX_EFB_WIDTH * GX_EFB_HEIGHT);
        for (size_t i = 0; i < efbColour_.size(); ++i) {
            efbColour_[i] = random_.Next();
            efbDepth_[i] = random_.Next() & 0xFFFFFF;
        }
        for (std::vector<uint8_t>& texels : texels_) {
            // Room for 64 by 64 mipmapped RGBA8, the largest size and the widest format
            // LoadTexture picks, so a texture of any of its sizes and formats reads inside the
            // buffer.
            texels.resize(GXGetTexBufferSize(64, 64, GX_TF_RGBA8, true, 11));
            for (uint8_t& b : texels)
                b = uint8_t(random_.Next());
        }
        MakePrimitives();
        if (layers && random_.Chance(50)) {
            // Faint layers, whose stage's alpha is 0 for the texels of low alpha too.
            const uint32_t faintest = uint32_t(random_.Range(1, 64));
            // The remainder keeps alpha below the limit: with 10, alpha 37 becomes 7 and 200
            // becomes 0; with 1 every alpha becomes 0. Red, green and blue stay.
            for (Primitive& p : primitives_)
                for (Vertex& v : p.vertices)
                    v.colour[0] = (v.colour[0] & ~255u) | (v.colour[0] & 255u) % faintest;
        }
        // Kept as a seed rather than a live generator, so that each DrawOver rebuilds the
        // identical state.
        stateSeed_ = random_.Next();
    }

    Result Draw(gxSpanOverride override)
    {
        // The reset comes first, so that it cannot undo the EFB contents and state put in below.
        // The EFB is copied in, which keeps the scene's own buffers as they were for the next
        // Draw.
        plGXReset();
        gxState& s = gxGet();
        s.efbColour = efbColour_;
        s.efbDepth = efbDepth_;
        gxSetSpanOverride(override);
        DrawOver();
        gxSetSpanOverride(nullptr);
        const plGXCounters& c = plGXGetCounters();
        return {s.efbColour, s.efbDepth, c.triangles, c.pixelsTested, c.pixelsWritten, c.bandedDraws};
    }

    // Sets the scene's state and draws its primitives over the EFB as it is.
    void DrawOver()
    {
        Random random(stateSeed_);
        // Must come before the vertices: it switches on the attributes sent below and sets
        // perspective_, which decides what position is sent.
        SetState(random);
        for (const Primitive& p : primitives_) {
            // The largest draw, 17000 triangles, has 51000 vertices, which still fits the 16-bit
            // count; above 21845 triangles it would wrap.
            GXBegin(p.type, GX_VTXFMT0, uint16_t(p.vertices.size()));
            for (const Vertex& v : p.vertices) {
                // Multiplying by w beforehand cancels the projection's divide, so the vertex lands
                // on the same pixel (x, y) either way.
                if (perspective_)
                    GXPosition3f32(v.x * v.w, v.y * v.w, -v.w);
                else
                    GXPosition3f32(v.x, v.y, v.z);
                // Both colours and both coordinates are sent however few channels and generators
                // the state uses, since SetState enables all these attributes; leaving one out
                // would shift the data after it.
                GXColor1u32(v.colour[0]);
                GXColor1u32(v.colour[1]);
                GXTexCoord2f32(v.tex[0][0], v.tex[0][1]);
                GXTexCoord2f32(v.tex[1][0], v.tex[1][1]);
            }
            GXEnd();
        }
    }

private:
    struct Primitive {
        GXPrimitive type;
        std::vector<Vertex> vertices;
    };

    Vertex RandomVertex(float spread)
    {
        Vertex v;
        v.x = random_.Uniform(-spread, float(width_) + spread);
        v.y = random_.Uniform(-spread, float(height_) + spread);
        // Half the vertices get an ordinary w, about one in twenty an extreme one, and the rest
        // exactly 2, so that triangles of equal w turn up as well.
        v.w = random_.Chance(50)   ? random_.Uniform(0.5f, 4.0f)
              : random_.Chance(10) ? random_.Uniform(1e-4f, 1e4f)
                                   : 2.0f;
        v.z = random_.Uniform(-0.2f, 1.2f);
        for (uint32_t& c : v.colour)
            c = random_.Next();
        for (auto& st : v.tex)
            for (float& c : st)
                c = magnified_              ? random_.Uniform(-1.5f, 1.5f)
                    : random_.Chance(3)     ? random_.Uniform(-1e7f, 1e7f)
                                            : random_.Uniform(-8.0f, 8.0f);
        return v;
    }

    void MakePrimitives()
    {
        const int draws = random_.Range(1, 3);
        for (int d = 0; d < draws; ++d) {
            Primitive p{GX_TRIANGLES, {}};
            // 0 is lines or points, 1 slivers, 2 triangles reaching far outside the area, 3 to 8
            // ordinary ones and 9 the big draw, which many_ forces on the first draw.
            const int kind = many_ && d == 0 ? 9 : random_.Range(0, 9);
            if (kind == 9) {
                // Many small triangles in one draw: more than a frame's queue holds.
                for (int i = 0; i < 17000; ++i) {
                    const Vertex a = RandomVertex(0);
                    Vertex b = RandomVertex(0), c = RandomVertex(0);
                    b.x = a.x + random_.Uniform(-6, 6), b.y = a.y + random_.Uniform(-6, 6);
                    c.x = a.x + random_.Uniform(-6, 6), c.y = a.y + random_.Uniform(-6, 6);
                    p.vertices.insert(p.vertices.end(), {a, b, c});
                }
            } else if (kind == 0) {
                p.type = random_.Chance(50) ? GX_LINES : GX_POINTS;
                for (int i = 0; i < 6; ++i)
                    p.vertices.push_back(RandomVertex(4));
            } else if (kind == 1) {
                // Slivers: the third vertex a hair off the line through the others.
                for (int i = 0; i < 3; ++i) {
                    const Vertex a = RandomVertex(200), b = RandomVertex(200);
                    // Starting from a copy of a, the third vertex shares its w, depth, second
                    // colour and coordinates; only its position and first colour differ. A t of
                    // 0.5 puts it within 0.1 pixel of the midpoint on each axis.
                    Vertex c = a;
                    const float t = random_.Uniform(0, 1);
                    c.x = a.x + (b.x - a.x) * t + random_.Uniform(-0.1f, 0.1f);
                    c.y = a.y + (b.y - a.y) * t + random_.Uniform(-0.1f, 0.1f);
                    c.colour[0] = random_.Next();
                    p.vertices.insert(p.vertices.end(), {a, b, c});
                }
            } else {
                const int count = random_.Range(1, 6);
                const float spread = kind == 2 ? 2000.0f : 16.0f;
                for (int i = 0; i < count * 3; ++i)
                    p.vertices.push_back(RandomVertex(spread));
            }
            // Shows only in an orthographic scene, as DrawOver sends no z in a perspective one.
            if (random_.Chance(20)) {
                // One depth all over, as overlays are drawn.
                const float z = random_.Uniform(-0.2f, 1.2f);
                for (Vertex& v : p.vertices)
                    v.z = z;
            }
            primitives_.push_back(p);
        }
    }

    // An effect's layer: one stage reading map 0, blended over or added, no
    // depth update, no fog; its texture a glow, whose alpha is 0 outside an
    // ellipse, a rectangle or a single texel, now and then nowhere or
    // everywhere, and often low within, some of them mipmapped or filtered
    // two ways.
    void SetLayerState(Random& r)
    {
        EngineStage(r);
        // EngineStage may leave the stage without a texture, so the order is set again with map 0.
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
        static const uint16_t sizes[] = {1, 2, 3, 5, 8, 12, 16, 32};
        const int width = sizes[r.Range(0, 7)], height = sizes[r.Range(0, 7)];
        const float cx = r.Uniform(0, float(width)), cy = r.Uniform(0, float(height));
        const float rx = r.Uniform(0.3f, float(width) / 2 + 1), ry = r.Uniform(0.3f, float(height) / 2 + 1);
        // 0 is the ellipse, 1 the rectangle, 2 the single texel, 3 everywhere and 4 nowhere.
        const int shape = r.Range(0, 4);
        const int onlyX = r.Range(0, width - 1), onlyY = r.Range(0, height - 1);
        const int alphas = r.Chance(50) ? 256 : r.Range(2, 16);   // of the texels seen
        layerTexels_.assign(GXGetTexBufferSize(uint16_t(width), uint16_t(height), GX_TF_RGBA8, true, 11), 0);
        for (uint8_t& b : layerTexels_)
            b = uint8_t(r.Next());
        // RGBA8 is stored in tiles of 4 by 4 texels and 64 bytes, the width rounded up to whole
        // tiles. For width 8, texel (5, 2) is in tile 1, at byte 64 + (2 x 4 + 1) x 2 = 82.
        const int tilesWide = (width + 3) / 4;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const float dx = (float(x) + 0.5f - cx) / rx, dy = (float(y) + 0.5f - cy) / ry;
                const bool seen = shape == 0   ? dx * dx + dy * dy <= 1
                                  : shape == 1 ? std::fabs(dx) <= 1 && std::fabs(dy) <= 1
                                  : shape == 2 ? x == onlyX && y == onlyY
                                               : shape == 3;
                // Alpha-red pairs of 4 by 4 tiles: the alpha comes first.
                uint8_t& alpha = layerTexels_[size_t(((y / 4) * tilesWide + x / 4) * 64 + ((y % 4) * 4 + x % 4) * 2)];
                // With shape 3 a remainder of 0 is raised to 1, so that no texel is fully
                // transparent; the other shapes may hold zeros inside as well.
                alpha = seen ? uint8_t(std::max(alpha % alphas, shape == 3 ? 1 : 0)) : 0;
            }
        GXTexObj object;
        GXInitTexObj(&object, layerTexels_.data(), uint16_t(width), uint16_t(height), GX_TF_RGBA8,
                     GXTexWrapMode(r.Range(0, 2)), GXTexWrapMode(r.Range(0, 2)), r.Chance(15));
        const GXTexFilter filter = GXTexFilter(r.Range(0, 1));
        GXInitTexObjLOD(&object, filter, r.Chance(85) ? filter : GXTexFilter(1 - filter), 0, 8, 0, false, true,
                        GX_ANISO_1);
        GXLoadTexObj(&object, GX_TEXMAP0);
        // With GX_BL_SRCALPHA and either of the first two, a pixel of alpha 0 leaves the EFB
        // colour as it was: 0 x source + 1 x destination. The third choice and the odd source
        // factor break that rule now and then.
        const GXBlendFactor destinations[] = {GX_BL_INVSRCALPHA, GX_BL_ONE, GXBlendFactor(r.Range(0, 7))};
        GXSetBlendMode(GX_BM_BLEND, r.Chance(90) ? GX_BL_SRCALPHA : GXBlendFactor(r.Range(0, 7)),
                       destinations[r.Range(0, 2)], GX_LO_CLEAR);
        GXSetZMode(r.Chance(70), GXCompare(r.Range(0, 7)), false);
        GXSetFog(GX_FOG_NONE, 0, 1, 0, 1, {0, 0, 0, 0});
        if (r.Chance(50))
            GXSetAlphaCompare(GX_NEQUAL, 0, GX_AOP_OR, GX_NEQUAL, 0);
    }

    static void LoadTexture(Random& r, const std::vector<uint8_t>& texels, GXTexMapID map)
    {
        static const uint16_t sizes[] = {1, 2, 3, 5, 8, 12, 16, 32, 64};
        static const GXTexFmt formats[] = {GX_TF_RGBA8, GX_TF_I8, GX_TF_RGB5A3, GX_TF_CMPR};
        const bool mipmap = r.Chance(60);
        GXTexObj object;
        GXInitTexObj(&object, const_cast<uint8_t*>(texels.data()), sizes[r.Range(0, 8)], sizes[r.Range(0, 8)],
                     formats[r.Range(0, 3)], GXTexWrapMode(r.Range(0, 2)), GXTexWrapMode(r.Range(0, 2)), mipmap);
        const GXTexFilter magFilter = GXTexFilter(r.Range(0, 1));
        // 0 and 1 are the plain filters, 2 to 5 those that read mipmap levels; magnifying takes
        // only the first two. The LOD limits below are drawn separately, so the upper may lie
        // under the lower.
        const GXTexFilter minFilter = r.Chance(25) ? magFilter : GXTexFilter(r.Range(0, 5));
        GXInitTexObjLOD(&object, minFilter, magFilter, r.Uniform(0, 2), r.Uniform(0, 8), r.Uniform(-1, 1), false, true,
                        GX_ANISO_1);
        GXLoadTexObj(&object, map);
    }

    static GXTevOp RandomCompare(Random& r)
    {
        static const GXTevOp compares[] = {GX_TEV_COMP_R8_GT, GX_TEV_COMP_R8_EQ, GX_TEV_COMP_RGB8_GT,
                                           GX_TEV_COMP_RGB8_EQ};
        return compares[r.Range(0, 3)];
    }

    // Adds and subtracts, with a compare now and then.
    static GXTevOp RandomOp(Random& r) { return r.Chance(30) ? RandomCompare(r) : GXTevOp(r.Range(0, 1)); }

    static void RandomStage(Random& r, GXTevStageID st)
    {
        static const uint32_t channels[] = {GX_COLOR0A0, GX_COLOR1A1, GX_COLOR0, GX_ALPHA1, GX_COLOR_ZERO,
                                            GX_COLOR_NULL};
        uint32_t map = r.Chance(70) ? uint32_t(r.Range(0, 1)) : GX_TEXMAP_NULL;
        // The disable flag is set on top of whichever map was picked, the null one included, so a
        // stage may name a map and still have it switched off.
        if (r.Chance(10))
            map |= GX_TEX_DISABLE;
        // At most two coordinates are generated, so coordinate 2, and lower ones in scenes with
        // fewer generators, name one that the scene does not produce.
        GXSetTevOrder(st, r.Chance(85) ? GXTexCoordID(r.Range(0, 2)) : GX_TEXCOORD_NULL, map,
                      GXChannelID(channels[r.Range(0, 5)]));
        if (r.Chance(40)) {
            GXSetTevOp(st, GXTevMode(r.Range(0, 4)));
        } else {
            GXSetTevColorIn(st, GXTevColorArg(r.Range(0, 15)), GXTevColorArg(r.Range(0, 15)),
                            GXTevColorArg(r.Range(0, 15)), GXTevColorArg(r.Range(0, 15)));
            GXSetTevAlphaIn(st, GXTevAlphaArg(r.Range(0, 7)), GXTevAlphaArg(r.Range(0, 7)),
                            GXTevAlphaArg(r.Range(0, 7)), GXTevAlphaArg(r.Range(0, 7)));
            GXSetTevColorOp(st, RandomOp(r), GXTevBias(r.Range(0, 2)), GXTevScale(r.Range(0, 3)), r.Chance(70),
                            GXTevRegID(r.Range(0, 3)));
            GXSetTevAlphaOp(st, RandomOp(r), GXTevBias(r.Range(0, 2)), GXTevScale(r.Range(0, 3)), r.Chance(70),
                            GXTevRegID(r.Range(0, 3)));
        }
        GXSetTevKColorSel(st, GXTevKColorSel(r.Range(0, 31)));
        GXSetTevKAlphaSel(st, GXTevKAlphaSel(r.Range(0, 31)));
    }

    void SetState(Random& r)
    {
        static const GXPixelFmt formats[] = {GX_PF_RGB8_Z24, GX_PF_RGBA6_Z24, GX_PF_RGB565_Z16, GXPixelFmt(7)};
        GXSetPixelFmt(formats[r.Range(0, 3)], GX_ZC_LINEAR);
        // Lays down the plain state that the rest of this function changes. It sets an
        // orthographic projection, a full scissor and one stage, so running it later would wipe
        // out the choices below.
        gxSetUpPixelDrawing(width_, height_);
        perspective_ = r.Chance(40);
        if (perspective_) {
            // Pixels times w in x and y, -w in z: the same pixels, with 1/w
            // differing between the vertices.
            const float a = r.Uniform(-0.5f, 0.5f), b = r.Uniform(-1.0f, 1.0f);
            // Clip w is the vertex's w. For width 64, x 16 and w 2 the first row gives 2 / 64 x 32
            // - 2 = -1, which divided by 2 is -0.5, the same as the orthographic 2 x 16 / 64 - 1.
            // Depth comes from b / w - a.
            const float persp[4][4] = {
                {2.0f / float(width_), 0, 1, 0}, {0, -2.0f / float(height_), -1, 0}, {0, 0, a, b}, {0, 0, -1, 0}};
            GXSetProjection(persp, GX_PERSPECTIVE);
        }
        if (r.Chance(20))
            GXSetScissor(uint32_t(r.Range(0, 40)), uint32_t(r.Range(0, 30)), uint32_t(r.Range(1, 60)),
                         uint32_t(r.Range(1, 40)));
        GXSetVtxDesc(GX_VA_CLR1, GX_DIRECT);
        GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
        GXSetVtxDesc(GX_VA_TEX1, GX_DIRECT);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR1, GX_CLR_RGBA, GX_RGBA8, 0);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX1, GX_TEX_ST, GX_F32, 0);
        GXSetNumChans(uint8_t(r.Range(0, 2)));
        const int texGens = r.Range(0, 2);
        GXSetNumTexGens(uint8_t(texGens));
        for (int i = 0; i < texGens; ++i)
            GXSetTexCoordGen(GXTexCoordID(i), GX_TG_MTX2x4, GXTexGenSrc(GX_TG_TEX0 + r.Range(0, 1)), GX_IDENTITY);
        for (int m = 0; m < 2; ++m)
            LoadTexture(r, texels_[m], GXTexMapID(m));

        const int stages = r.Chance(30) ? 1 : r.Range(1, 3);
        GXSetNumTevStages(uint8_t(stages));
        for (int st = 0; st < stages; ++st)
            RandomStage(r, GXTevStageID(st));
        // Presets replace part or all of the random stages: 0 to 2 pass a colour on, 3 to 5 read a
        // texture, 6 ends in a compare, 7 to 9 use EngineStage; 10 to 12 leave them as they are.
        const int preset = r.Range(0, 12);
        if (preset < 3) {
            // The common case: one stage passing a channel on.
            GXSetNumTevStages(1);
            GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, r.Chance(50) ? GX_COLOR0A0 : GX_COLOR1A1);
            GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
        } else if (preset < 6) {
            // A texture over the vertex colour: the first stage samples map 0
            // through coordinate 0, which every vertex has.
            GXSetNumChans(1);
            GXSetNumTexGens(1);
            GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
            GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
            // Stops short of GX_PASSCLR, mode 4, which would ignore the texel.
            GXSetTevOp(GX_TEVSTAGE0, GXTevMode(r.Range(0, 3)));
        } else if (preset == 6) {
            // The last stage compares, its result the pixel's colour.
            const GXTevStageID last = GXTevStageID(stages - 1);
            GXSetTevColorOp(last, RandomCompare(r), GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV);
            GXSetTevAlphaOp(last, RandomCompare(r), GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV);
        } else if (preset < 10) {
            EngineStage(r);
        }
        for (uint32_t reg = 0; reg < 4; ++reg)
            GXSetTevColorS10(GXTevRegID(reg), {int16_t(r.Range(-1024, 1023)), int16_t(r.Range(-1024, 1023)),
                                               int16_t(r.Range(-1024, 1023)), int16_t(r.Range(-1024, 1023))});
        for (uint32_t k = 0; k < 4; ++k) {
            const uint32_t c = r.Next();
            GXSetTevKColor(GXTevKColorID(k), {uint8_t(c >> 24), uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
        }

        GXSetZMode(r.Chance(70), GXCompare(r.Range(0, 7)), r.Chance(70));
        GXSetZCompLoc(r.Chance(50));
        if (r.Chance(40))
            GXSetAlphaCompare(GXCompare(r.Range(0, 7)), uint8_t(r.Range(0, 255)), GXAlphaOp(r.Range(0, 3)),
                              GXCompare(r.Range(0, 7)), uint8_t(r.Range(0, 255)));
        if (r.Chance(60))
            GXSetBlendMode(GXBlendMode(r.Range(0, 4)), GXBlendFactor(r.Range(0, 7)), GXBlendFactor(r.Range(0, 7)),
                           GXLogicOp(r.Range(0, 15)));
        if (r.Chance(30)) {
            static const GXFogType fogs[] = {GX_FOG_LIN, GX_FOG_ORTHO_LIN};
            // Now and then a start that is not a number, which makes the factor one.
            const float start = r.Chance(25) ? std::nanf("") : r.Uniform(-1, 2);
            // Start and end are sometimes equal, a range of zero length, and otherwise in either
            // order, so the end may lie before the start.
            const float end = r.Chance(10) ? start : r.Uniform(-1, 2);
            const uint32_t c = r.Next();
            GXSetFog(fogs[r.Range(0, 1)], start, end, r.Uniform(0, 1), r.Uniform(0, 3),
                     {uint8_t(c >> 24), uint8_t(c >> 16), uint8_t(c >> 8), 255});
        }
        GXSetColorUpdate(r.Chance(85));
        GXSetAlphaUpdate(r.Chance(70));
        // Comes after the random compare above so as to replace it: with both halves asking for
        // alpha other than 0, only alpha 0 is rejected, and then without a depth write.
        if (preset >= 7 && preset < 10 && r.Chance(60)) {
            // The engine's alpha compare, with depth written after it.
            GXSetAlphaCompare(GX_NEQUAL, 0, GX_AOP_OR, GX_NEQUAL, 0);
            GXSetZCompLoc(false);
        }
        if (layers_)
            SetLayerState(r);
    }

    // One stage in the forms the engine draws with: its colour and its alpha
    // each the raster colour, the texel or the texel weighed by the raster
    // colour, scaled; now and then with no texture to read.
    static void EngineStage(Random& r)
    {
        // Four inputs a, b, c, d give d + a x (1 - c) + b x c: the first two rows pass d on, the
        // third multiplies b by c.
        static const GXTevColorArg colours[3][4] = {{GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC},
                                                    {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC},
                                                    {GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO}};
        static const GXTevAlphaArg alphas[3][4] = {{GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA},
                                                   {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA},
                                                   {GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO}};
        GXSetNumChans(1);
        GXSetNumTexGens(1);
        GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
        GXSetNumTevStages(1);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, r.Chance(85) ? GX_TEXMAP0 : GX_TEXMAP_NULL, GX_COLOR0A0);
        const GXTevColorArg* c = colours[r.Range(0, 2)];
        const GXTevAlphaArg* a = alphas[r.Range(0, 2)];
        GXSetTevColorIn(GX_TEVSTAGE0, c[0], c[1], c[2], c[3]);
        GXSetTevAlphaIn(GX_TEVSTAGE0, a[0], a[1], a[2], a[3]);
        GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GXTevScale(r.Range(0, 3)), r.Chance(70), GX_TEVPREV);
        GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GXTevScale(r.Range(0, 3)), r.Chance(70), GX_TEVPREV);
    }

    Random random_;
    int width_, height_;
    bool many_, magnified_, layers_;
    uint32_t stateSeed_;
    bool perspective_ = false;
    std::vector<uint32_t> efbColour_, efbDepth_;
    // The loaded texture objects point into these, so they have to stay in place while the scene
    // draws; layerTexels_ is rebuilt with the same contents by each SetLayerState.
    std::vector<uint8_t> texels_[2], layerTexels_;
    std::vector<Primitive> primitives_;
};

// Where two results first differ, for the failure message.
inline std::string FirstDifference(const Result& fast, const Result& reference)
{
    // Returns at the first pixel, in row order, that differs in colour or depth; with a width of
    // 640, index 1283 is (3, 2). When the EFBs agree, the counters are reported instead, so the
    // text means something only for results that are unequal.
    for (size_t i = 0; i < fast.colour.size(); ++i) {
        if (fast.colour[i] != reference.colour[i] || fast.depth[i] != reference.depth[i])
            return "pixel (" + std::to_string(i % GX_EFB_WIDTH) + ", " + std::to_string(i / GX_EFB_WIDTH) +
                   "): colour " + std::to_string(fast.colour[i]) + " vs " + std::to_string(reference.colour[i]) +
                   ", depth " + std::to_string(fast.depth[i]) + " vs " + std::to_string(reference.depth[i]);
    }
    return "counters: tested " + std::to_string(fast.tested) + " vs " + std::to_string(reference.tested) +
           ", written " + std::to_string(fast.written) + " vs " + std::to_string(reference.written);
}

}   // namespace gxTest
