// Texture fill rate on one core: screen-covering triangles at 640x448 with a
// bilinear-filtered 256x256 RGBA8 texture modulated by the vertex colour,
// affine (orthographic) and perspective-correct.
#include <benchmark/benchmark.h>

#include <vector>

#include "Platform/plGraphics.h"
#include "tests/Platform/graphics/gxTextureSetup.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 448;

std::vector<uint8_t>& TextureTexels()
{
    static std::vector<uint8_t> texels = [] {
        std::vector<uint8_t> bytes(256 * 256 * 4);
        uint32_t seed = 12345;
        for (uint8_t& b : bytes) {
            seed = seed * 1103515245u + 12345u;
            b = uint8_t(seed >> 16);
        }
        return bytes;
    }();
    return texels;
}

void SetUpTextureBench()
{
    plGXReset();
    GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
    gxSetUpPixelDrawing(kWidth, kHeight);
    gxSetUpTextureDrawing(GX_MODULATE);
    GXTexObj texture;
    GXInitTexObj(&texture, TextureTexels().data(), 256, 256, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, false);
    GXInitTexObjLOD(&texture, GX_LINEAR, GX_LINEAR, 0, 0, 0, false, true, GX_ANISO_1);
    GXLoadTexObj(&texture, GX_TEXMAP0);
    GXSetZMode(true, GX_ALWAYS, false);
}

// x, y in pixels; with a perspective projection w is the distance in front
// of the eye, which differs between the vertices.
void Vertex(bool perspective, float x, float y, float w, float s, float t)
{
    if (perspective)
        GXPosition3f32(x * w, y * w, -w);
    else
        GXPosition3f32(x, y, 0.5f);
    GXColor1u32(0xFFFFFFFF);
    GXTexCoord2f32(s, t);
}

void TextureFill(benchmark::State& state, bool perspective)
{
    SetUpTextureBench();
    if (perspective) {
        // Pixels times w in x and y, -w in z: the picture lands on the same
        // pixels as the orthographic one.
        const float persp[4][4] = {
            {2.0f / kWidth, 0, 1, 0}, {0, -2.0f / kHeight, -1, 0}, {0, 0, 0.5f, 0}, {0, 0, -1, 0}};
        GXSetProjection(persp, GX_PERSPECTIVE);
    }
    const float far = 3.0f;
    const uint64_t before = plGXGetCounters().pixelsTested;
    for (auto _ : state) {
        GXBegin(GX_TRIANGLES, GX_VTXFMT0, 6);
        Vertex(perspective, 0, 0, far, 0, 0);
        Vertex(perspective, kWidth, 0, far, 3, 0);
        Vertex(perspective, 0, kHeight, 1, 0, 2);
        Vertex(perspective, kWidth, 0, far, 3, 0);
        Vertex(perspective, kWidth, kHeight, 1, 3, 2);
        Vertex(perspective, 0, kHeight, 1, 0, 2);
        GXEnd();
    }
    const double pixels = double(plGXGetCounters().pixelsTested - before);
    state.counters["Mpixels/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsRate);
}

void BM_TextureFillBilinear(benchmark::State& state) { TextureFill(state, false); }
void BM_TextureFillBilinearPerspective(benchmark::State& state) { TextureFill(state, true); }
BENCHMARK(BM_TextureFillBilinear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextureFillBilinearPerspective)->Unit(benchmark::kMillisecond);

}   // namespace
