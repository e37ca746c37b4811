// The disc-error screens and the reset button.
#include <string>
#include <vector>

#include "../Overlays/OverlayTestEnv.h"
#include "Framework/Modes/CDiskError.h"
#include "Framework/Modes/CMode_Game.h"
#include "FrontEnd/CFrontEnd_Manager.h"
#include "FrontEnd/CComponent_SplashScreen.h"
#include "Platform/plDisc.h"
#include "bDisplay/bFont.h"
#include "bDisplay/bView.h"
#include "bKernel/bEvent.h"
#include "bKernel/bFile.h"

namespace {

// The shown frame's yellow pixels (red and green alike, little blue; the
// glyphs' soft edges too) in a band of rows.
struct Yellow {
    int count = 0;
    int left = 512, right = -1;
};

Yellow YellowIn(int top, int bottom)
{
    int width = 0, height = 0;
    const uint8_t* rgba = nullptr;
    Yellow yellow;
    if (!plVideoLastFrame(&width, &height, &rgba))
        return yellow;
    for (int y = top; y <= bottom && y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = rgba + (size_t(y) * size_t(width) + size_t(x)) * 4;
            if (p[0] > 40 && std::abs(p[0] - p[1]) < 24 && p[2] < p[0] / 2 + 24) {
                ++yellow.count;
                yellow.left = std::min(yellow.left, x);
                yellow.right = std::max(yellow.right, x);
            }
        }
    return yellow;
}

int BrightestRed()
{
    int width = 0, height = 0;
    const uint8_t* rgba = nullptr;
    int brightest = 0;
    if (plVideoLastFrame(&width, &height, &rgba))
        for (int i = 0; i < width * height; ++i)
            brightest = std::max<int>(brightest, rgba[i * 4]);
    return brightest;
}

struct DiskError : OverlayTest {
    void SetUp() override
    {
        OverlayTest::SetUp();
        g_diskError = CDiskError{};
        bDiskErrorString[0] = 0;
    }
    void TearDown() override
    {
        bkSetLanguage(BLANGUAGE_US);
        OverlayTest::TearDown();
    }
};

// Code 4 prints its three lines in yellow from x = 256 - 200, the lines 16
// apart about the middle, each glyph reaching 14 above its line and 4 below.
// The third line is "information." in English and "informations." in French:
// its full stop moves by the s, 8 pixels of the face at 15 pixels (1067 of
// its 2048 units, 7.8) less the one the ROM font takes off each character.
TEST_F(DiskError, CodeFourInEnglishAndFrench)
{
    const EBLanguageID languages[] = {BLANGUAGE_US, BLANGUAGE_UK, BLANGUAGE_DUTCH, BLANGUAGE_FRENCH};
    std::vector<int> thirdLineEnds;
    for (EBLanguageID language : languages) {
        bkSetLanguage(language);
        // A frame is shown at the retrace after its flip: the kernel's next
        // call shows this one.
        char text[2] = {DISKERROR_RETRY, 0};
        for (int call = 0; call < 2; ++call)
            CDiskError::DiskErrorCallback(nullptr, text, nullptr, nullptr);
        EXPECT_EQ(g_diskError.m_errorCode, DISKERROR_RETRY);
        const Yellow first = YellowIn(224 - 16 - 14, 224 - 16 - 1);
        const Yellow third = YellowIn(224 + 16 - 11, 224 + 16 - 1);
        EXPECT_GT(first.count, 100) << language;
        EXPECT_NEAR(first.left, 56, 3) << language;
        EXPECT_GT(third.count, 20) << language;
        EXPECT_NEAR(third.left, 56, 3) << language;
        thirdLineEnds.push_back(third.right);
        // Yellow as (127, 127, 0) doubled by the font's texture: full red.
        EXPECT_GE(BrightestRed(), 250);
    }
    // English (the United Kingdom's, any other language's) all alike.
    EXPECT_EQ(thirdLineEnds[0], thirdLineEnds[1]);
    EXPECT_EQ(thirdLineEnds[0], thirdLineEnds[2]);
    EXPECT_EQ(thirdLineEnds[3] - thirdLineEnds[0], 7);
}

// Every line of every code in every language that has its own texts ends
// inside the screen: from 200 left of the middle, a 512-pixel display leaves
// 456 (a 640-pixel one 520). The boot-ROM font is proportional; the longest
// line, German's "NINTENDO GAMECUBE aus und lies die Bedienungsanleitung,"
// (55 characters), takes 410, its characters' advances at 15 pixels less 1
// each (a monospaced face of 12 took 605).
TEST_F(DiskError, EveryLanguagesLinesFitTheScreen)
{
    const EBLanguageID languages[] = {BLANGUAGE_US, BLANGUAGE_FRENCH, BLANGUAGE_GERMAN, BLANGUAGE_SPANISH,
                                      BLANGUAGE_ITALIAN};
    bdSetIdentityObjectMatrix();
    bdPushProjectionMode(BDPROJECTION_SPRITE);
    ASSERT_TRUE(bdBeginScene());
    int widest = 0;
    std::string widestLine;
    for (EBLanguageID language : languages) {
        const char* const* table = DiskErrorTable(language);
        for (int line = 0; line < DISKERROR_LINES; ++line) {
            std::u16string text;
            for (const char* c = table[line]; *c; ++c)
                text.push_back(char16_t(uint8_t(*c)));
            const int width = text.empty() ? 0
                                           : bdPrintROMFont(text.c_str(), int(text.size()), 56, 224, 127, 127, 0,
                                                            127, 16, nullptr);
            EXPECT_LE(width, 512 - 56) << language << ": " << table[line];
            if (width > widest)
                widest = width, widestLine = table[line];
        }
    }
    bdEndScene();
    bdPopProjectionMode();
    bdFreeROMFont();
    EXPECT_EQ(widest, 410);
    EXPECT_EQ(widestLine, "NINTENDO GAMECUBE aus und lies die Bedienungsanleitung,");
}

// A code outside 1 to 5 (a script may raise the event) or no text at all
// draws a frame without text; the timer starts again either way.
TEST_F(DiskError, UnknownCodesDrawABlankFrame)
{
    const uint32_t shown = plVideoFramesShown();
    for (const char* text : {"\x07", "0", "", static_cast<const char*>(nullptr)}) {
        g_diskError.m_timer = 3.0f;
        for (int call = 0; call < 2; ++call)
            CDiskError::DiskErrorCallback(nullptr, const_cast<char*>(text), nullptr, nullptr);
        EXPECT_EQ(YellowIn(0, 447).count, 0);
        EXPECT_EQ(g_diskError.m_timer, 0.0f);
    }
    EXPECT_EQ(plVideoFramesShown(), shown + 8);
    // Code 2 has one line: nothing in the second and third.
    char noDisc[2] = {DISKERROR_NODISC, 0};
    for (int call = 0; call < 2; ++call)
        CDiskError::DiskErrorCallback(nullptr, noDisc, nullptr, nullptr);
    EXPECT_GT(YellowIn(224 - 16 - 19, 224 - 16 - 8).count, 100);
    EXPECT_EQ(YellowIn(224 + 16 - 6, 224 + 16 + 5).count, 0);
}

int g_resets;
void CountReset(bool toMenu)
{
    EXPECT_FALSE(toMenu) << "a hot reset";
    ++g_resets;
}

// The four rules of the reset button, in order.
TEST_F(DiskError, TheResetRules)
{
    plSetResetHandler(CountReset);
    CMode_Game* game = new ("File", 0, BALLOC_GAME) CMode_Game;
    CComponent_SplashScreen splash;
    game->m_pFrontEndManager->m_records[FRONTEND_SPLASH].component = &splash;
    const struct {
        char kernelError;
        int32_t splashState;
        int32_t allowed;
        float timer;
        int resets, requested;
    } cases[] = {
        {DISKERROR_FATAL, 0, 0, 0.0f, 0, 0},     // the fatal error keeps the button away
        {DISKERROR_FATAL, 0, 1, 9.0f, 0, 0},
        {0, 2, 0, 0.0f, 0, 0},                   // the splash screen's opening pages
        {0, 3, 1, 9.0f, 0, 0},
        {0, 4, 1, 9.0f, 0, 1},                   // back to the menu
        {0, 0, 1, 8.5f, 0, 1},
        {0, 0, 1, 8.0f, 1, 0},                   // not more than 8 seconds: a hot reset
        {0, 0, 0, 60.0f, 1, 0},                  // the front end has not loaded yet
        {DISKERROR_RETRY, 0, 1, 2.0f, 1, 0},
    };
    for (const auto& c : cases) {
        g_resets = 0;
        bDiskErrorString[0] = c.kernelError;
        splash.m_splashState = c.splashState;
        g_diskError.m_resetToMenuAllowed = c.allowed;
        g_diskError.m_resetToMenuRequested = 0;
        g_diskError.m_timer = c.timer;
        char button[2] = "0";
        CDiskError::ResetButtonCallback(nullptr, button, nullptr, nullptr);
        EXPECT_EQ(g_resets, c.resets) << int(c.kernelError) << " " << c.splashState << " " << c.timer;
        EXPECT_EQ(g_diskError.m_resetToMenuRequested, c.requested) << int(c.kernelError) << " " << c.timer;
        EXPECT_EQ(g_diskError.m_errorCode, uint8_t(c.kernelError)) << "the kernel's code, not the button's text";
    }
    game->m_pFrontEndManager->m_records[FRONTEND_SPLASH].component = nullptr;
    delete game;
    bDiskErrorString[0] = 0;
}

// The kernel's disc-error loop raises the event while the drive reports the
// error; each call flips a frame, whose kernel tick does not enter the loop
// again; once the error is cleared the loop ends.
TEST_F(DiskError, AnInjectedErrorEndsWhenCleared)
{
    _TBEventClient* client = bkTrapEventCallback("_DiskError", CDiskError::DiskErrorCallback, nullptr);
    const uint32_t shown = plVideoFramesShown();
    const int now = int(plRetraceCount());
    plDiscErrorScript(DVD_STATE_COVER_OPEN, now, now + 5);
    plRetraceTick();
    bHandleDVDErrors(nullptr);
    EXPECT_EQ(g_diskError.m_errorCode, DISKERROR_COVEROPEN);
    EXPECT_GE(plVideoFramesShown(), shown + 3);
    EXPECT_LE(plVideoFramesShown(), shown + 6);
    EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_END);
    EXPECT_EQ(bDiskErrorString[0], 0);
    bkDeleteEventClient(client);
}

}   // namespace
