// Texture fill rate on one core at 512x448: a bilinear-filtered 256x256 RGBA8
// texture modulated by the vertex colour, affine (orthographic) and
// perspective-correct, alone and with depth test and blending; and the
// latter split into bands over raster threads.
#include <benchmark/benchmark.h>

#include <vector>

#include "bFillRate.h"
#include "tests/Platform/graphics/gxTextureSetup.h"

namespace {

std::vector<uint8_t>& TextureTexels()
{
    static std::vector<uint8_t> texels = [] {
        std::vector<uint8_t> bytes(GXGetTexBufferSize(256, 256, GX_TF_RGBA8, true, 9));
        uint32_t seed = 12345;
        for (uint8_t& b : bytes) {
            seed = seed * 1103515245u + 12345u;
            b = uint8_t(seed >> 16);
        }
        return bytes;
    }();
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

}   // namespace
