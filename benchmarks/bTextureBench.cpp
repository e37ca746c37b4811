// Texture fill rate on one core at 512x448: a bilinear-filtered 256x256 RGBA8
// texture modulated by the vertex colour, affine (orthographic) and
// perspective-correct, alone and with depth test and blending; and the
// latter split into bands over raster threads. Then textures loaded again and
// again, each for a small draw, as a frame binds the textures of its things,
// and the same with each load comparing the texture's bytes.
#include <benchmark/benchmark.h>

#include <vector>

#include "bFillRate.h"
#include "tests/Platform/graphics/gxTextureSetup.h"

namespace {

// Bytes of noise.
std::vector<uint8_t> Noise(size_t count, uint32_t seed)
{
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes) {
        seed = seed * 1103515245u + 12345u;
        b = uint8_t(seed >> 16);
    }
    return bytes;
}

std::vector<uint8_t>& TextureTexels()
{
    static std::vector<uint8_t> texels = Noise(GXGetTexBufferSize(256, 256, GX_TF_RGBA8, true, 9), 12345);
    return texels;
}

// Bilinear, or with its mip levels linearly between them (trilinear).
void SetUpTextureFill(bool perspective, bool mipmap = false)
{
    bSetUpFill();
    gxSetUpTextureDrawing(GX_MODULATE);
    GXTexObj texture;
    GXInitTexObj(&texture, TextureTexels().data(), 256, 256, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, mipmap);
    if (!mipmap)
        GXInitTexObjLOD(&texture, GX_LINEAR, GX_LINEAR, 0, 0, 0, false, true, GX_ANISO_1);
    GXLoadTexObj(&texture, GX_TEXMAP0);
    if (perspective) {
        // Pixels times w in x and y, -w in z: the picture lands on the same
        // pixels as the orthographic one.
        const float persp[4][4] = {
            {2.0f / kFillWidth, 0, 1, 0}, {0, -2.0f / kFillHeight, -1, 0}, {0, 0, 0.5f, 0}, {0, 0, -1, 0}};
        GXSetProjection(persp, GX_PERSPECTIVE);
    }
}

// The top corners three times as far as the bottom ones when in perspective;
// the texture repeats three times across and twice down.
void TextureFill(benchmark::State& state, bool perspective, uint32_t rgba)
{
    bFillScreen(state, [=](float x, float y, int corner) {
        const float w = corner < 2 ? 3.0f : 1.0f;
        if (perspective)
            GXPosition3f32(x * w, y * w, -w);
        else
            GXPosition3f32(x, y, 0.5f);
        GXColor1u32(rgba);
        GXTexCoord2f32(corner & 1 ? 3.0f : 0.0f, corner & 2 ? 2.0f : 0.0f);
    });
}

void BM_TextureFillBilinear(benchmark::State& state)
{
    SetUpTextureFill(false);
    TextureFill(state, false, 0xFFFFFFFF);
}
BENCHMARK(BM_TextureFillBilinear)->Unit(benchmark::kMicrosecond);

void BM_TextureFillBilinearPerspective(benchmark::State& state)
{
    SetUpTextureFill(true);
    TextureFill(state, true, 0xFFFFFFFF);
}
BENCHMARK(BM_TextureFillBilinearPerspective)->Unit(benchmark::kMicrosecond);

// Trilinear in perspective: the level of detail changes over the screen.
void BM_TextureFillTrilinearPerspective(benchmark::State& state)
{
    SetUpTextureFill(true, true);
    TextureFill(state, true, 0xFFFFFFFF);
}
BENCHMARK(BM_TextureFillTrilinearPerspective)->Unit(benchmark::kMicrosecond);

// Depth compared and written, half the texture's colour over the screen.
void SetUpDepthBlendTexture(bool perspective)
{
    SetUpTextureFill(perspective);
    GXSetZMode(true, GX_LEQUAL, true);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_NOOP);
}

void BM_TextureFillDepthBlendBilinear(benchmark::State& state)
{
    SetUpDepthBlendTexture(false);
    TextureFill(state, false, 0xFFFFFF80);
}
BENCHMARK(BM_TextureFillDepthBlendBilinear)->Unit(benchmark::kMicrosecond);

// The same on 1 to 4 raster threads (wall time).
void BM_TextureFillDepthBlendBilinearBands(benchmark::State& state)
{
    SetUpDepthBlendTexture(false);
    plGXSetRasterThreads(int(state.range(0)));
    TextureFill(state, false, 0xFFFFFF80);
    plGXSetRasterThreads(1);
}
BENCHMARK(BM_TextureFillDepthBlendBilinearBands)->DenseRange(1, 4)->UseRealTime()->Unit(benchmark::kMicrosecond);

// A frame's textures: a mip-mapped picture, a compressed one, a font page with
// alpha, and two of colour indices with their palette.
struct LoadedTexture {
    uint16_t width, height;
    uint32_t format;
    bool mipmap, colourIndex;
    std::vector<uint8_t> texels;
};

std::vector<LoadedTexture> FrameTextures()
{
    const LoadedTexture kinds[] = {{256, 256, GX_TF_RGBA8, true, false, {}},  {256, 256, GX_TF_CMPR, true, false, {}},
                                   {256, 128, GX_TF_IA8, false, false, {}},   {128, 128, GX_TF_RGB5A3, false, false, {}},
                                   {128, 128, GX_TF_C8, false, true, {}},     {64, 64, GX_TF_C4, false, true, {}}};
    std::vector<LoadedTexture> textures;
    uint32_t seed = 1;
    for (const LoadedTexture& kind : kinds) {
        textures.push_back(kind);
        textures.back().texels =
            Noise(GXGetTexBufferSize(kind.width, kind.height, kind.format, kind.mipmap, 9), seed++);
    }
    return textures;
}

// Each texture loaded, then a 32 by 32 square drawn with it: as a frame's
// loads (argument 0), where the texture cache compares each entry's bytes
// once a frame, and with the cache invalidated before each load (1), so that
// each compares its bytes, as every load once did.
void BM_TextureLoadsAndDraws(benchmark::State& state)
{
    const bool compareEach = state.range(0) != 0;
    SetUpTextureFill(false);
    static std::vector<LoadedTexture> textures = FrameTextures();
    static std::vector<uint8_t> palette = Noise(512, 99);
    GXTlutObj tlut;
    GXInitTlutObj(&tlut, palette.data(), GX_TL_RGB5A3, 256);
    GXLoadTlut(&tlut, 0);
    for (auto _ : state) {
        for (LoadedTexture& t : textures) {
            if (compareEach)
                GXInvalidateTexAll();
            GXTexObj object;
            if (t.colourIndex)
                GXInitTexObjCI(&object, t.texels.data(), t.width, t.height, GXCITexFmt(t.format), GX_REPEAT,
                               GX_REPEAT, false, 0);
            else
                GXInitTexObj(&object, t.texels.data(), t.width, t.height, GXTexFmt(t.format), GX_REPEAT, GX_REPEAT,
                             t.mipmap);
            GXLoadTexObj(&object, GX_TEXMAP0);
            GXBegin(GX_QUADS, GX_VTXFMT0, 4);
            for (int corner : {0, 1, 3, 2}) {
                GXPosition3f32(corner & 1 ? 32.0f : 0.0f, corner & 2 ? 32.0f : 0.0f, 0.5f);
                GXColor1u32(0xFFFFFFFF);
                GXTexCoord2f32(corner & 1 ? 1.0f : 0.0f, corner & 2 ? 1.0f : 0.0f);
            }
            GXEnd();
        }
    }
    state.counters["loads/s"] =
        benchmark::Counter(double(state.iterations() * textures.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TextureLoadsAndDraws)->ArgName("compare_each")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}   // namespace
