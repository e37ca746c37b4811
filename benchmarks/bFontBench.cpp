// Text layout: bPrintFontVerts on a 1,000-character paragraph of DejaVu Sans,
// wrapped and justified in 300 units, against writing the same quads from
// glyphs found beforehand (the floor any layout has to pay: one quad per
// character, no look-up, no line breaking, no alignment).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "Platform/plOS.h"
#include "Platform/plVideo.h"
#include "bBenchPackage.h"
#include "bDisplay/bFont.h"
#include "bDisplay/bTexture.h"
#include "bKernel/bKernel.h"
#include "bKernel/bPackage.h"
#include "bKernel/bString.h"
#include "font/font.h"

namespace {

// Sets up a kernel, a font and a 1,000-character text, then times two ways of turning that text
// into four vertices per character. PrintFontVerts has bPrintFontVerts do the whole layout, while
// QuadsFromPreFoundGlyphs looks the glyphs up before timing and only places quads. Each benchmark
// builds its own FontBench, whose constructor must start the kernel before it loads the font, and
// whose destructor undoes this in reverse.
struct FontBench {
    _TBPackageIndex* package = nullptr;
    _TBFont* font = nullptr;
    std::u16string text;
    std::vector<_TBPrimVertex> verts = std::vector<_TBPrimVertex>(4 * BFONT_MAX_CHARS);
    _TBFontLineInfo lines[BFONT_DRAW_LINES];

    FontBench()
    {
        plOSReset();
        plVideoReset();
        bkInit(nullptr, 16 << 20, 0);
        font = BenchSansFont(0x7D00, &package);
        const std::u16string words = u"Gulpo eats the dots of the maze while ghosts wander round its corners. ";
        // The sentence has 71 characters, so 15 copies make 1,065, which are then cut to exactly
        // 1,000.
        while (text.size() < 1000)
            text += words;
        text.resize(1000);
    }

    ~FontBench()
    {
        // The package's id is read here, so its resources go before the package is closed, and the
        // kernel shuts down last.
        bDeletePackageResources(package->packageId, 0xFFFFFFFF);
        bkClosePackage(package);
        bkShutdown();
    }
};

void PrintFontVerts(benchmark::State& state)
{
    FontBench bench;
    const _TBFontFormatting format{-150, 200, 300, 400, BFONTHALIGN_JUSTIFY, BFONTVALIGN_TOP, 1, 0.0f};
    int lines = 0;
    for (auto _ : state) {
        lines = bPrintFontVerts(bench.verts.data(), bench.lines, BFONT_DRAW_LINES, bench.font, bench.text.c_str(),
                                int(bench.text.size()), &format, 128, 128, 128, 128, nullptr, nullptr);
        benchmark::DoNotOptimize(bench.verts.data());
    }
    state.counters["lines"] = lines;
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(bench.text.size()));
}
BENCHMARK(PrintFontVerts);

// The reference: each character's quad from a glyph found before the loop, one
// line after another at a fixed pitch.
void QuadsFromPreFoundGlyphs(benchmark::State& state)
{
    FontBench bench;
    std::vector<const _TBFontGlyph*> glyphs;
    for (char16_t c : bench.text)
        glyphs.push_back(bFindGlyphW(bench.font, c));
    const float w = float(bench.font->texture->width), h = float(bench.font->texture->height);
    const float lineHeight = bench.font->lineHeight;
    for (auto _ : state) {
        float pen = -150, top = 200;
        _TBPrimVertex* v = bench.verts.data();
        for (const _TBFontGlyph* g : glyphs) {
            // Wraps before a glyph that would cross the right edge at 150: with the pen at 145, a
            // width of 8 would reach 153, so it starts the next line at -150.
            if (pen + g->width > 150) {
                pen = -150;
                top -= lineHeight;
            }
            // The half texel puts the edge on a texel's centre: x = 10 in a texture 256 wide gives
            // 10.5 / 256. The far edge lies the glyph's width further on.
            const float u0 = (g->x + 0.5f) / w, u1 = u0 + g->width / w;
            const float v0 = (g->y + 0.5f) / h, v1 = v0 + g->height / h;
            const float right = pen + g->width, bottom = top - lineHeight;
            // The order is bottom left, top left, bottom right, top right. Height grows upwards
            // but v grows downwards in the texture, so the bottom corners take v1.
            v[0] = {{pen, bottom, 0}, {0, 0, 1}, {128, 128, 128, 128}, u0, v1};
            v[1] = {{pen, top, 0}, {0, 0, 1}, {128, 128, 128, 128}, u0, v0};
            v[2] = {{right, bottom, 0}, {0, 0, 1}, {128, 128, 128, 128}, u1, v1};
            v[3] = {{right, top, 0}, {0, 0, 1}, {128, 128, 128, 128}, u1, v0};
            v += 4;
            pen = right;
        }
        benchmark::DoNotOptimize(bench.verts.data());
    }
    // Counts characters, as PrintFontVerts does, so the two rates compare directly.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(bench.text.size()));
}
BENCHMARK(QuadsFromPreFoundGlyphs);

}   // namespace
