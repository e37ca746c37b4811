// Word wrap of the text scroll box: DivideString on a briefing that wraps to
// 50 lines (paragraphs of short words in 300 units of DejaVu Sans), against
// measuring the same words with bdFontExtent alone (the floor of any wrap:
// one measure a word, no line building).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "FrontEnd/CTextScrollBox.h"
#include "Platform/plOS.h"
#include "Platform/plVideo.h"
#include "bBenchPackage.h"
#include "bDisplay/bFont.h"
#include "bKernel/bKernel.h"
#include "bKernel/bPackage.h"
#include "bKernel/heap/bHeap.h"

namespace {

constexpr float WRAP_WIDTH = 300.0f;

struct WrapBench {
    _TBPackageIndex* package = nullptr;
    _TBFont* font = nullptr;
    std::u16string text;
    CTextScrollBox* box = nullptr;

    WrapBench()
    {
        plOSReset();
        plVideoReset();
        bkInit(nullptr, 16 << 20, 0);
        font = BenchSansFont(0x7D01, &package);
        box = new ("File", 0, BALLOC_GAME) CTextScrollBox;
        // Ten paragraphs of four lines each, and their blank lines: 50 lines.
        const std::u16string words = u"Gulpo eats the dots of the maze while ghosts wander round its corners ";
        for (int p = 0; p < 10; p++) {
            std::u16string paragraph;
            while (paragraph.size() < 260)
                paragraph += words;
            paragraph.resize(260);
            text += paragraph + (p < 9 ? u"@" : u"");
        }
    }

    ~WrapBench()
    {
        delete box;
        bDeletePackageResources(package->packageId, 0xFFFFFFFF);
        bkClosePackage(package);
        bkShutdown();
    }
};

void WrapBriefing(benchmark::State& state)
{
    WrapBench bench;
    for (auto _ : state) {
        bench.box->m_totalLines = 0;
        bench.box->DivideString(bench.text.c_str(), WRAP_WIDTH, bench.font);
        benchmark::DoNotOptimize(bench.box->m_lines);
    }
    state.counters["lines"] = bench.box->m_totalLines;
}
BENCHMARK(WrapBriefing);

void MeasureWordsOnly(benchmark::State& state)
{
    WrapBench bench;
    std::vector<std::pair<size_t, int>> words;
    for (size_t start = 0, end; start < bench.text.size(); start = end + 1) {
        end = bench.text.find_first_of(u" @", start);
        if (end == std::u16string::npos)
            end = bench.text.size();
        words.emplace_back(start, int(end - start));
    }
    for (auto _ : state) {
        float total = 0.0f;
        for (const auto& [start, length] : words) {
            float width = 0.0f;
            bdFontExtent(bench.font, bench.text.c_str() + start, length, &width, nullptr, nullptr, nullptr);
            total += width;
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(MeasureWordsOnly);

}   // namespace
