// The console window: the ring of lines, escapes and cuts, the lines drawn
// for the window's height and scale, and a logging thread appending while
// the main thread draws.
#include <atomic>
#include <cstring>
#include <regex>
#include <thread>

#include "bDisplay/bConsoleWindow.h"
#include "bFontTestEnv.h"
#include "bKernel/bDebug.h"
#include "bKernel/heap/bHeap.h"

namespace {

class ConsoleWindow : public FontTest {
protected:
    void TearDown() override
    {
        bdEnableConsoleWindow(0);
        FontTest::TearDown();
    }

    static std::string Line(int index)
    {
        std::string text;
        for (const char16_t* c = consoleWindow->lines[index]; *c; ++c)
            text += char(*c);
        return text;
    }

    // Hand font glyph 'A' is 8 wide and its page white: the screen's rows of
    // white text grouped into bands of one width (a line of text each), top
    // down.
    struct Band {
        int top, bottom, width;
    };
    static std::vector<Band> Bands()
    {
        std::vector<uint8_t> efb(512 * 448 * 4);
        plGXReadEFB(0, 0, 512, 448, efb.data());
        std::vector<Band> bands;
        int previous = 0;
        for (int y = 0; y < 448; y++) {
            int width = 0;
            for (int x = 0; x < 512; x++)
                width += efb[size_t(4 * (y * 512 + x))] > 200;
            if (width && width != previous)
                bands.push_back({y, y, width});
            if (width)
                bands.back().bottom = y;
            previous = width;
        }
        return bands;
    }
};

TEST_F(ConsoleWindow, LinesRingEscapesAndCuts)
{
    bdConsoleWindowPrintf("before the window: %d\n", 1);   // nothing to write to
    bdEnableConsoleWindow(1);
    ASSERT_NE(consoleWindow, nullptr);
    EXPECT_EQ(consoleWindow->x, -100);
    EXPECT_EQ(consoleWindow->height, 200);
    EXPECT_EQ(consoleWindow->red, 127);
    EXPECT_EQ(consoleWindow->visible, 1);
    EXPECT_EQ(consoleWindow->lines[1] - consoleWindow->lines[0], 128);

    bdConsoleWindowPrintf("ab\\nc");
    EXPECT_EQ(Line(0), "ab");
    EXPECT_EQ(Line(1), "c");
    EXPECT_EQ(consoleWindow->currentLine, 1);
    bdConsoleWindowPrintf("\\t\\\\x\n");   // another escaped letter drops the backslash only
    EXPECT_EQ(Line(1), "ct\\x");
    bdConsoleWindowPrintf("\xE9\n");
    EXPECT_EQ(consoleWindow->lines[2][0], char16_t(0xFFE9)) << "widened with its sign";
    bdConsoleWindowPrintf("%s\n", std::string(300, 'x').c_str());
    EXPECT_EQ(Line(3), std::string(127, 'x'));

    // 51 lines: the 51st overwrites the first.
    consoleWindow->Clear();
    for (int i = 1; i <= 51; i++)
        bdConsoleWindowPrintf("line %d\n", i);
    EXPECT_EQ(Line(0), "line 51");
    EXPECT_EQ(Line(1), "") << "the line being written";
    EXPECT_EQ(Line(2), "line 3");
    EXPECT_EQ(consoleWindow->currentLine, 1);

    // Text longer than the buffer is cut to it, not written past it.
    const std::string huge(5000, 'y');
    bdConsoleWindowPrintf("%s", huge.c_str());
    EXPECT_EQ(std::strlen(CBConsoleWindow::cbuf), size_t(CBConsoleWindow::BUFFER - 1));

    consoleWindow->SetRect(-1, 50, -1, -1);
    EXPECT_EQ(consoleWindow->x, -100);
    EXPECT_EQ(consoleWindow->y, 50);
    consoleWindow->SetFont(nullptr, 2.0f, 10, -1, 30, -1);
    EXPECT_EQ(consoleWindow->green, 127);
    EXPECT_EQ(consoleWindow->blue, 30);
    bdEnableConsoleWindow(0);
    EXPECT_EQ(consoleWindow, nullptr);
}

TEST_F(ConsoleWindow, ShowsTheLinesItsHeightHoldsOldestFirst)
{
    Reload({{"hand.fnt", "FONT", HandFont(true, StandardGlyphs(), 16.0f)}});
    _TBFont* font = Font("hand.fnt");
    ASSERT_NE(font, nullptr);
    bdEnableConsoleWindow(1);
    // Line i holds i letters A (8 wide each).
    for (int i = 1; i <= 20; i++)
        bdConsoleWindowPrintf("%s\n", std::string(size_t(i), 'A').c_str());
    bdConsoleWindowPrintf("unfinished");

    bdClear(0, 0, 0, 128, 1.0f, 0, 0x1F);
    bRenderConsoleWindow();
    EXPECT_TRUE(Bands().empty()) << "no font: nothing";

    consoleWindow->SetFont(font, 1.0f, 128, 128, 128, 128);
    bdClear(0, 0, 0, 128, 1.0f, 0, 0x1F);
    bRenderConsoleWindow();
    bCheckPicture("font/consolewindow.png", 2);
    // 200 / 16: the 12 lines before the one being written, 9 to 20, 16 apart.
    std::vector<Band> bands = Bands();
    ASSERT_EQ(bands.size(), 12u);
    for (size_t k = 0; k < bands.size(); k++) {
        EXPECT_EQ(bands[k].width, 8 * int(9 + k)) << k;
        if (k) {
            EXPECT_EQ(bands[k].top - bands[k - 1].top, 16) << k;
        }
    }
    const int top = bands[0].top;

    // Scale 2: half as many, twice the size, from the same corner.
    consoleWindow->SetFont(font, 2.0f, -1, -1, -1, -1);
    bdClear(0, 0, 0, 128, 1.0f, 0, 0x1F);
    bRenderConsoleWindow();
    bands = Bands();
    ASSERT_EQ(bands.size(), 6u);
    EXPECT_EQ(bands[0].top, top);
    EXPECT_EQ(bands[0].width, 16 * 15);
    EXPECT_EQ(bands[1].top - bands[0].top, 32);

    consoleWindow->visible = 0;
    bdClear(0, 0, 0, 128, 1.0f, 0, 0x1F);
    bRenderConsoleWindow();
    EXPECT_TRUE(Bands().empty()) << "hidden";
}

TEST_F(ConsoleWindow, ALoggingThreadAppendsWhileTheMainThreadDraws)
{
    _TBFont* font = LoadHandFont();
    ASSERT_NE(font, nullptr);
    bdEnableConsoleWindow(1);
    consoleWindow->SetFont(font, 1.0f, 128, 128, 128, 128);
    _TBDebugStream stream;
    bkCreateDebugStream(&stream, nullptr, BDEBUGSTREAM_CONSOLE);
    bkSetDebugStream(&stream);
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < 400; i++)
            bkPrintf("worker line %d of the log\n", i);
        done = true;
    });
    int frames = 0;
    while (!done || frames < 3) {
        bRenderConsoleWindow();
        frames++;
    }
    worker.join();
    bkSetDebugStream(nullptr);
    const std::regex whole("worker line [0-9]+ of the log");
    for (int i = 0; i < CBConsoleWindow::LINES; i++) {
        const std::string line = Line(i);
        if (i != consoleWindow->currentLine) {
            EXPECT_TRUE(std::regex_match(line, whole)) << i << ": " << line;
        }
    }
}

TEST_F(ConsoleWindow, WithoutMemoryForItsLinesTheWindowIsInert)
{
    // Take the heap's memory so the 12,800-byte block cannot be had.
    std::vector<void*> taken;
    while (void* block = bkHeapAlloc(4096, "File", __LINE__, 0))
        taken.push_back(block);
    while (void* block = bkHeapAlloc(256, "File", __LINE__, 0))
        taken.push_back(block);
    // Room for the object only (about 1 KB).
    for (int i = 0; i < 4; i++) {
        bkHeapFree(taken.back());
        taken.pop_back();
    }
    bdEnableConsoleWindow(1);
    for (void* block : taken)
        bkHeapFree(block);
    EXPECT_TRUE(Logged("bdEnableConsoleWindow: OUT OF MEMORY, console window not enabled\n"));
    ASSERT_NE(consoleWindow, nullptr);
    EXPECT_EQ(consoleWindow->lines[0], nullptr);
    bdConsoleWindowPrintf("nothing\n");
    consoleWindow->Clear();
    bRenderConsoleWindow();
    bdEnableConsoleWindow(0);
    EXPECT_EQ(consoleWindow, nullptr);
}

}   // namespace
