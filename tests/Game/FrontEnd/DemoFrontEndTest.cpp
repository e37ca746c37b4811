// The demo's own front-end world as the program draws it: the title page
// with its logo, the card's files over the title page and the whole-game
// high-score table.
#include "FrontEndFixtureEnv.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "FrontEnd/CComponent_Confirm.h"
#include "FrontEnd/CComponent_LoadSave.h"
#include "FrontEnd/CComponent_MainMenu.h"
#include "FrontEnd/CSelectionSet.h"

namespace {

struct DemoFrontEnd : DemoFrontEndWorld {
    void Frames(int count) { FadingFrames(count); }
    // The main menu started as the game's boot starts it: not opaque to what
    // is drawn below it, and the world it shows moved above it, to be drawn.
    void StartMainMenu()
    {
        manager->StartPanel(FRONTEND_MAINMENU);
        Screen(FRONTEND_MAINMENU)->SetOpaqueFlags(0x80000000, 0xd0000000);
        manager->SetToTop(FRONTEND_MAINMENU);
        feModeStack->MoveMode(FMODEMOVE_TOP, world, nullptr);
        feModeStack->fRunActionQueue();
    }
    // A pixel of the logo's letters: its picture's yellow (255, 220, 40), at full or shaded on its edges.
    static bool LogoYellow(const std::vector<int>& rgb) { return rgb[0] > 150 && rgb[1] > 120 && rgb[2] < 80; }
    // The logo's letters: the count of their pixels.
    static int LogoLetters(const std::vector<uint8_t>& frame)
    {
        int count = 0;
        for (int y = 0; y < 448; y++)
            for (int x = 0; x < 512; x++)
                count += LogoYellow(Pixel(frame, x, y));
        return count;
    }
    // The count of pixels of the box that are bright grey (a white text of
    // the screens, not the logo's yellow nor its dim edges).
    static int GreyIn(const std::vector<uint8_t>& frame, int left, int top, int right, int bottom)
    {
        int grey = 0;
        for (int y = top; y < bottom; y++)
            for (int x = left; x < right; x++) {
                const std::vector<int> rgb = Pixel(frame, x, y);
                grey += rgb[2] >= 100 && std::abs(rgb[0] - rgb[1]) <= 8 && std::abs(rgb[1] - rgb[2]) <= 8;
            }
        return grey;
    }
    // The count of pixels of the box that are not dark.
    static int LitIn(const std::vector<uint8_t>& frame, int left, int top, int right, int bottom)
    {
        int lit = 0;
        for (int y = top; y < bottom; y++)
            for (int x = left; x < right; x++)
                lit += !Dark(Pixel(frame, x, y));
        return lit;
    }
};

// The title page a second and a half on, its prompt lit. Overlay space is
// 640 by 480 about the centre, y up, on 512 by 448 pixels: x' = 256 + 0.8 x,
// y' = 224 - 0.9333 y. The logo (512 by 128 about 0, 120) spans x' 51 to 461
// and y' 52 to 172; its picture's 64 rows are 1.87 pixels each, its letters
// from row 15 to their base line at row 50, y' 80 to 146, centred across.
// The prompt (at -60, -150, drawn twice its size about its corner) is below
// y' 364.
TEST_F(DemoFrontEnd, TheTitlePageLooksAsStored)
{
    StartMainMenu();
    Frames(90);
    const std::vector<uint8_t> frame = ShownFrame();
    ASSERT_FALSE(frame.empty());
    int yellow = 0, elsewhere = 0, top = 448, bottom = 0;
    long sumX = 0;
    for (int y = 0; y < 448; y++)
        for (int x = 0; x < 512; x++) {
            const std::vector<int> rgb = Pixel(frame, x, y);
            if (LogoYellow(rgb)) {
                yellow++;
                sumX += x;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            } else if (!Dark(rgb) && y < 364) {
                elsewhere++;
            }
        }
    EXPECT_GT(yellow, 2000) << "the logo's letters";
    EXPECT_NEAR(top, 80, 3);
    EXPECT_NEAR(bottom, 146, 3);
    EXPECT_NEAR(double(sumX) / yellow, 256.0, 8.0) << "centred";
    EXPECT_LT(elsewhere, yellow / 4) << "only the letters' edges lit above the prompt";
    EXPECT_GT(LitIn(frame, 150, 364, 420, 420), 200) << "the prompt";
    ExpectAsStored(frame, "title.png");
}

// The logos faded in, as after a load or back from the options: the shadow
// fades to white at full alpha with the logo, and stays a shadow (black, 6
// right and 6 down, y' 5.6 lower) where a tinted copy of the logo's picture
// became a second yellow logo, its letters' foot at y' 152.
TEST_F(DemoFrontEnd, TheLogosShadowStaysDarkOnceTheLogosFadeIn)
{
    StartMainMenu();
    Frames(30);
    auto* menu = dynamic_cast<CComponent_MainMenu*>(Screen(FRONTEND_MAINMENU));
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->m_pShadowLogo, nullptr);
    const int before = LogoLetters(ShownFrame());
    ASSERT_GT(before, 2000);
    menu->FadeInLogos();
    Frames(75);
    const std::vector<uint8_t> frame = ShownFrame();
    ASSERT_FALSE(frame.empty());
    int bottom = 0;
    for (int y = 0; y < 448; y++)
        for (int x = 0; x < 512; x++)
            if (LogoYellow(Pixel(frame, x, y)))
                bottom = std::max(bottom, y);
    EXPECT_NEAR(bottom, 146, 3) << "one logo's letters";
    EXPECT_NEAR(LogoLetters(frame), before, before / 20);
}

// The card's three files over the title page, as when the first Start asks
// to load saved progress: the logo (y' 52 to 172) stays up under the
// load/save screen, whose files (menu at -260, -100: items at y' 345, 373
// and 401, x' 48) and their descriptions (x' 352) stand below it, and no
// text of the screen falls on the logo.
TEST_F(DemoFrontEnd, TheCardsFilesStandBelowTheTitlePagesLogo)
{
    StartMainMenu();
    Frames(30);
    // The menu hides its prompt before it asks.
    auto* menu = dynamic_cast<CComponent_MainMenu*>(Screen(FRONTEND_MAINMENU));
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->m_pPressStartText, nullptr);
    menu->m_pPressStartText->ShowNode(0);
    auto* loadSave = dynamic_cast<CComponent_LoadSave*>(Screen(FRONTEND_LOADSAVE));
    ASSERT_NE(loadSave, nullptr);
    manager->StartPanel(FRONTEND_LOADSAVE);
    loadSave->SetSaveString(0, u"Gulpo game A", u"Zarvos Pit", 1);
    loadSave->SetSaveString(1, u"Empty", u"", 0);
    loadSave->SetSaveString(2, u"Empty", u"", 0);
    loadSave->DisplayFiles(true);
    Frames(30);
    const std::vector<uint8_t> frame = ShownFrame();
    ASSERT_FALSE(frame.empty());
    EXPECT_GT(LogoLetters(frame), 2000) << "the logo still up";
    EXPECT_EQ(GreyIn(frame, 0, 52, 512, 173), 0) << "no text on the logo's rows";
    for (int item = 0; item < 3; item++) {
        SCOPED_TRACE(item);
        const int top = 345 + 28 * item;
        EXPECT_GT(LitIn(frame, 48, top, 150, top + 28), 50) << "the file's name";
    }
    EXPECT_GT(LitIn(frame, 352, 345, 512, 373), 50) << "the used file's description, on its line";
    EXPECT_EQ(LitIn(frame, 300, 373, 512, 448), 0) << "the empty files show none";
}

// The whole-game table from the chooser. Its title (at -150, 200) starts at
// x' 136, y' 37; the row places (at -200, 160 and every 30 below) at x' 96
// from y' 75 in steps of 28, the names at x' 176, the scores at x' 272; the
// tenth row ends, its letters' tails too, above y' 366 and nothing is drawn below it.
TEST_F(DemoFrontEnd, TheWholeGameTableLooksAsStored)
{
    auto* confirm = dynamic_cast<CComponent_Confirm*>(Screen(FRONTEND_CONFIRM));
    ASSERT_NE(confirm, nullptr);
    manager->StartPanel(FRONTEND_CONFIRM);
    Frames(2);
    confirm->StartHighscoreChooser(FRONTEND_CONFIRM, true);
    Frames(2);
    CPanel* chooser = confirm->GetPanel(CONFIRMPANEL_CHOOSER);
    ASSERT_NE(chooser, nullptr);
    confirm->m_pSelectionSet->SetCurrentWidget(chooser->GetWidget(CONFIRMWIDGET_WHOLEGAME));
    Pads("0 0 buttons=A\n2 0 buttons=\n");
    Frames(30);
    ASSERT_EQ(confirm->m_mode, CONFIRMMODE_HIGHSCORETABLE);
    const std::vector<uint8_t> frame = ShownFrame();
    ASSERT_FALSE(frame.empty());
    EXPECT_GT(LitIn(frame, 136, 37, 250, 62), 50) << "the title";
    EXPECT_EQ(LitIn(frame, 0, 0, 512, 35), 0);
    for (int row = 0; row < 10; row++) {
        SCOPED_TRACE(row);
        const int y = 75 + row * 28;
        EXPECT_GT(LitIn(frame, 96, y, 140, y + 22), 20) << "the place";
        EXPECT_GT(LitIn(frame, 176, y, 220, y + 22), 20) << "the name";
        EXPECT_GT(LitIn(frame, 272, y, 340, y + 22), 20) << "the score";
        EXPECT_EQ(LitIn(frame, 0, y, 94, y + 22), 0) << "nothing left of the places";
    }
    EXPECT_EQ(LitIn(frame, 0, 366, 512, 448), 0);
    ExpectAsStored(frame, "highscores.png");
}

}   // namespace
