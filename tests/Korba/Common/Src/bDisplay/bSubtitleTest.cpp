// Movie subtitles built with the subtitle builder: loading and damaged files,
// the clock and its one-entry-per-call rule, colours, the box settings,
// closing, and a subtitle drawn over a frame checked by pixels.
#include <cstdlib>

#include "bDisplay/bSubtitle.h"
#include "bFontTestEnv.h"
#include "subt/subt.h"

namespace {

struct Due {
    float time;
    std::string key, second;
    uint8_t colour[4];
};

class Subtitles : public FontTest {
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        bResetSubtitles();
    }
    void TearDown() override
    {
        bResetSubtitles();
        FontTest::TearDown();
    }

    static std::vector<uint8_t> BuildSource(const std::string& source)
    {
        SubtTable table;
        std::vector<uint8_t> file;
        std::string error;
        EXPECT_TRUE(subtParseSource(source, &table, &error)) << error;
        EXPECT_TRUE(subtBuild(table, &file, &error)) << error;
        return file;
    }

    // Loads the subtitles beside the hand-made font; null when refused.
    _TBSubtitle* Load(const std::vector<uint8_t>& file)
    {
        Reload({{"hand.fnt", "FONT", HandFont(true, StandardGlyphs())}, {"movie.sub", "SUBT", file}});
        font = Font("hand.fnt");
        return reinterpret_cast<_TBSubtitle*>(bkFindResourceByCRC(
            BRESOURCETYPE_SUBTITLE, bkStringCRC("movie.sub", 0), package->packageId, BRESOURCEGROUP_ANY, 0));
    }

    // Records each entry made due, with the current colour, and answers the
    // text unless the key is "skip".
    static int Record(EBSubtitleReasonCode, _TBSubtitleParams* params, void* context)
    {
        auto* seen = static_cast<std::vector<Due>*>(context);
        Due due{params->time, params->key ? params->key : "", params->second ? params->second : "", {}};
        std::memcpy(due.colour, bSubtitleColour, 4);
        seen->push_back(due);
        params->text = u"AW";
        return due.key != "skip";
    }

    _TBFont* font = nullptr;
    std::vector<Due> seen;
};

TEST_F(Subtitles, TheLoaderPointsEntriesAtTheirStrings)
{
    _TBSubtitle* s = Load(BuildSource("@group 3\n"
                                      "0 1500 colour 200 10 20 127 cs1_line1 side.wav\n"
                                      "2000.5 1000 cs1_line2   # no colour, no second\n"));
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->count, 2);
    EXPECT_EQ(s->info.group, 3);
    EXPECT_STREQ(s->entries[0].key, "cs1_line1");
    EXPECT_STREQ(s->entries[0].second, "side.wav");
    EXPECT_EQ(s->entries[0].colour[0], 200);
    EXPECT_EQ(s->entries[0].colour[3], 127);
    EXPECT_FLOAT_EQ(s->entries[1].start, 2000.5f);
    EXPECT_FLOAT_EQ(s->entries[1].duration, 1000.0f);
    EXPECT_STREQ(s->entries[1].key, "cs1_line2");
    EXPECT_EQ(s->entries[1].second, nullptr);
    EXPECT_EQ(s->entries[1].colour[3], 0);
}

TEST_F(Subtitles, DamagedFilesAreRefused)
{
    const std::vector<uint8_t> good = BuildSource("0 100 key second\n");
    auto with = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> file = good;
        for (int i = 0; i < 4; ++i)
            file[at + i] = uint8_t(value >> (24 - 8 * i));
        return file;
    };
    std::vector<uint8_t> unended = good;
    unended.resize(good.size() - 4);   // the second string loses its end
    while (unended.back() != 0 && !unended.empty())
        unended.pop_back();
    unended.pop_back();
    const struct {
        const char* what;
        std::vector<uint8_t> file;
    } cases[] = {
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 34)},
        {"negative count", with(32, 0xFFFFFFFFu)},
        {"count past the file", with(32, 3)},
        {"huge count", with(32, 0x7FFFFFFFu)},
        {"key outside", with(48, uint32_t(good.size()))},
        {"second outside", with(52, 0xFFFFFFF0u)},
        {"string not ended", unended},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Load(c.file), nullptr) << c.what;
        EXPECT_TRUE(Logged("bLoadSubtitleByCRC")) << c.what;
        log.clear();
    }
    _TBSubtitle* none = Load(BuildSource("# nothing\n"));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->count, 0);
}

TEST_F(Subtitles, OneEntryBecomesDuePerCallAndALaterOneReplacesTheText)
{
    _TBSubtitle* s = Load(BuildSource("0 500 first\n"
                                      "100 500 second\n"
                                      "100 500 skip\n"
                                      "1000 300 last\n"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(bVideoUpdateSubtitles(0, nullptr), 0);   // not started
    ASSERT_EQ(bdVideoInitSubtitles(s, font, Record, &seen), 1);
    // Passes of 200 ms: the clock reads 0, 200, 400, ... at each call.
    ASSERT_EQ(bVideoUpdateSubtitles(0, nullptr), 1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FLOAT_EQ(bSubtitleItemTimeRemaining, 500.0f);
    bVideoUpdateSubtitles(200, nullptr);   // clock 0 -> due at 0 only: "second" waits for the next call
    EXPECT_EQ(seen.size(), 1u);
    bVideoUpdateSubtitles(200, nullptr);   // clock 200: "second" (late) shows at once
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].key, "second");
    EXPECT_FLOAT_EQ(seen[1].time, 200.0f);
    EXPECT_FLOAT_EQ(bSubtitleItemTimeRemaining, 300.0f);   // 500 less this call's 200
    bVideoUpdateSubtitles(200, nullptr);   // clock 400: "skip", due with it, one call later; refused
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2].key, "skip");
    EXPECT_FLOAT_EQ(bSubtitleItemTimeRemaining, 0.0f);
    EXPECT_EQ(bSubtitleIndex, 3);
    for (int i = 0; i < 3; ++i)
        bVideoUpdateSubtitles(200, nullptr);   // clock 600, 800, 1000: "last"
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_FLOAT_EQ(seen[3].time, 1000.0f);
    EXPECT_EQ(bSubtitleNext, nullptr);
    for (int i = 0; i < 3; ++i)
        bVideoUpdateSubtitles(200, nullptr);
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_FLOAT_EQ(bSubtitleItemTimeRemaining, 0.0f);
}

TEST_F(Subtitles, ColoursPersistOrTakeTheDefault)
{
    _TBSubtitle* s = Load(BuildSource("0 100 colour 100 0 0 90 red\n"
                                      "0 100 plain\n"
                                      "0 100 colour 0 50 0 80 green\n"
                                      "0 100 plain2\n"));
    ASSERT_NE(s, nullptr);
    bdVideoSetSubtitlesColour(10, 20, 30, 40, 0);
    ASSERT_EQ(bdVideoInitSubtitles(s, font, Record, &seen), 1);
    EXPECT_EQ(bSubtitleColour[0], 10);   // the default at the start
    bVideoUpdateSubtitles(0, nullptr);
    bVideoUpdateSubtitles(0, nullptr);
    bdVideoSetSubtitlesColour(10, 20, 30, 40, 1);
    bVideoUpdateSubtitles(0, nullptr);
    bVideoUpdateSubtitles(0, nullptr);
    ASSERT_EQ(seen.size(), 4u);
    const uint8_t expected[4][4] = {{100, 0, 0, 90}, {100, 0, 0, 90}, {0, 50, 0, 80}, {10, 20, 30, 40}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(std::memcmp(seen[i].colour, expected[i], 4), 0) << i;
}

TEST_F(Subtitles, InitRefusalsAndSettings)
{
    _TBSubtitle* s = Load(BuildSource("0 100 a\n"));
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(bdVideoInitSubtitles(s, font, Record, &seen), 1);
    bVideoUpdateSubtitles(40, nullptr);
    // A refused init leaves the running subtitles as they are.
    EXPECT_EQ(bdVideoInitSubtitles(nullptr, font, Record, &seen), 0);
    EXPECT_EQ(bdVideoInitSubtitles(s, nullptr, Record, &seen), 0);
    EXPECT_EQ(bdVideoInitSubtitles(s, font, nullptr, &seen), 0);
    EXPECT_EQ(bSubtitlesEnabled, 1);
    EXPECT_FLOAT_EQ(bSubtitlesTimeElapsed, 40.0f);

    bdVideoSetSubtitlesRect(-100, 50, 200, 40, 10, -1, 30, -1);
    EXPECT_EQ(bSubtitleRectColour[0], 10);
    EXPECT_EQ(bSubtitleRectColour[1], 0);    // kept
    EXPECT_EQ(bSubtitleRectColour[2], 30);
    EXPECT_EQ(bSubtitleRectColour[3], 96);   // kept
    EXPECT_FLOAT_EQ(bSubtitleRectY, 50.0f);

    bdVideoCloseSubtitles();
    EXPECT_EQ(bVideoUpdateSubtitles(40, nullptr), 0);
    EXPECT_FLOAT_EQ(bSubtitlesTimeElapsed, 40.0f);
    // Deleting the resource that runs leaves nothing pointing into it.
    ASSERT_EQ(bdVideoInitSubtitles(s, font, Record, &seen), 1);
    bkClosePackage(package);
    package = nullptr;
    EXPECT_EQ(bSubtitlesEnabled, 0);
    EXPECT_EQ(bSubtitleNext, nullptr);
}

TEST_F(Subtitles, TheBoxAndTextAreDrawnOverTheFrameUntilClosed)
{
    _TBSubtitle* s = Load(BuildSource("0 1000 colour 0 127 0 127 line\n"));
    ASSERT_NE(s, nullptr);
    bdSetRenderState(BDRENDERSTATE_ALPHABLEND, 0, 0);
    bdSetRenderState(BDRENDERSTATE_LIGHTING, 0, 0);
    bdSetRenderState(BDRENDERSTATE_CULL, 0, 0);
    // A blue box 200 wide, 40 down from y 100, left edge -100: pixels 156 to
    // 355 across, 124 to 163 down. "AW" (20 by 10) centred both ways: x -10
    // to 10, y 85 to 75, so pixels 246..265 across, 139..148 down, in green.
    bdVideoSetSubtitlesRect(-100, 100, 200, 40, 0, 0, 127, 127);
    ASSERT_EQ(bdVideoInitSubtitles(s, font, Record, &seen), 1);
    bdClear(0, 0, 0, 0, 1.0f, 0, 0x1F);
    bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);
    ASSERT_TRUE(bdBeginScene());
    bVideoUpdateSubtitles(0, nullptr);
    bdEndScene();
    EXPECT_EQ(bViewInfo.projectionMode, uint32_t(BDPROJECTION_ORTHO));   // stays selected
    // Within 4 per channel: the text's 127 is on the font's 0 to 128 scale,
    // nearly full; the box's vertex colour is a plain byte, half.
    auto is = [](int x, int y, uint32_t rgb) {
        for (int shift : {24, 16, 8})
            if (std::abs(int(Pixel(x, y) >> shift & 255) - int(rgb >> (shift - 8) & 255)) > 4)
                return ::testing::AssertionFailure() << std::hex << Pixel(x, y) << " at " << std::dec << x << "," << y;
        return ::testing::AssertionSuccess();
    };
    EXPECT_TRUE(is(157, 125, 0x00007F));
    EXPECT_TRUE(is(354, 162, 0x00007F));
    EXPECT_TRUE(is(160, 122, 0));
    EXPECT_TRUE(is(160, 165, 0));
    EXPECT_TRUE(is(154, 140, 0));
    EXPECT_TRUE(is(247, 140, 0x00FF00));
    EXPECT_TRUE(is(264, 147, 0x00FF00));
    EXPECT_TRUE(is(244, 143, 0x00007F));

    bdVideoCloseSubtitles();
    bdClear(0, 0, 0, 0, 1.0f, 0, 0x1F);
    ASSERT_TRUE(bdBeginScene());
    EXPECT_EQ(bVideoUpdateSubtitles(16, nullptr), 0);
    bdEndScene();
    EXPECT_TRUE(is(157, 125, 0));
}

}   // namespace
