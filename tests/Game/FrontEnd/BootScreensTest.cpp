// The boot screens over the fixture world "tests\bootscreensfixture": the
// splash's licence line, legal pages and movies with their fades and times,
// halted when started again; the trade-show screen's pictures to the quit
// flag; the test screen's first panel.
#include "FrontEndFixtureEnv.h"

#include <string>
#include <vector>

#include "Framework/Movies.h"
#include "Framework/Overlays/COverlaySet.h"
#include "Framework/Overlays/CStringOverlay.h"
#include "FrontEnd/CComponent_SplashScreen.h"
#include "FrontEnd/CComponent_TradeShowScreen.h"
#include "FrontEnd/CFrontEnd_SplashScreen.h"
#include "bDisplay/bDisplay.h"

namespace {

struct BootScreens : FrontEndFixture {
    void SetUp() override
    {
        worldName = "bootscreensfixture";
        FrontEndFixture::SetUp();
        splash = dynamic_cast<CComponent_SplashScreen*>(Screen(FRONTEND_SPLASH));
        tradeShow = dynamic_cast<CComponent_TradeShowScreen*>(Screen(FRONTEND_TRADESHOW));
        ASSERT_NE(splash, nullptr);
        ASSERT_NE(tradeShow, nullptr);
        g_completed = false;
    }
    void TearDown() override
    {
        feSystem->fQuit = 0;
        FrontEndFixture::TearDown();
    }
    // Frames with the root game mode's fade running, as its update runs it.
    void Frames(int count) { FadingFrames(count); }
    // Frames until the splash leaves the state; how many.
    int FramesIn(int state, int limit = 1000)
    {
        int frames = 0;
        while (splash->m_splashState == state && frames < limit && manager->IsActive(FRONTEND_SPLASH)) {
            Frames(1);
            frames++;
        }
        return frames;
    }
    static bool Shown(const CFWorldNode* node) { return node && (node->fFlags & FWORLDNODE_SHOWN); }

    CComponent_SplashScreen* splash = nullptr;
    CComponent_TradeShowScreen* tradeShow = nullptr;
};

// The licence line for two seconds, a half-second fade, the first two legal
// pages for four seconds, a quarter-second fade, the two movies, the close.
TEST_F(BootScreens, TheSplashShowsItsPagesAndMoviesInTurn)
{
    ASSERT_NE(splash->m_pLegalPages[2], nullptr) << "the third page is found";
    const int videos = g_videosPlayed;
    manager->StartPanel(FRONTEND_SPLASH);
    EXPECT_EQ(splash->m_splashState, SPLASH_LICENCE);
    EXPECT_TRUE(g_completed);
    ASSERT_NE(splash->m_pLicenceText, nullptr);
    EXPECT_NEAR(FramesIn(SPLASH_LICENCE), 120, 2);
    EXPECT_EQ(splash->m_pLicenceSet, nullptr) << "the licence line is deleted";
    EXPECT_EQ(splash->m_licenceShown, 1);
    EXPECT_NEAR(FramesIn(SPLASH_LICENCEFADE), 30, 2) << "the half-second fade";
    EXPECT_TRUE(Shown(splash->m_pLegalPages[0]));
    EXPECT_TRUE(Shown(splash->m_pLegalPages[1]));
    EXPECT_FALSE(Shown(splash->m_pLegalPages[2])) << "the third page is never shown";
    EXPECT_NEAR(FramesIn(SPLASH_LEGALPAGES), 240, 2);
    EXPECT_NEAR(FramesIn(SPLASH_LEGALFADE), 15, 2);
    EXPECT_FALSE(splash->GetPanel(15)->IsActive());
    EXPECT_EQ(g_lastVideo, "Media\\Vexlo");
    Frames(1);
    EXPECT_EQ(g_lastVideo, "Media\\Zarvo");
    EXPECT_EQ(g_videosPlayed, videos + 2);
    Frames(2);
    EXPECT_FALSE(manager->IsActive(FRONTEND_SPLASH));
    EXPECT_FALSE(g_completed);
    // Started again, it stays halted.
    manager->StartPanel(FRONTEND_SPLASH);
    Frames(600);
    EXPECT_FALSE(g_completed);
    EXPECT_EQ(splash->m_pLicenceSet, nullptr);
    EXPECT_TRUE(manager->IsActive(FRONTEND_SPLASH));
    EXPECT_EQ(g_videosPlayed, videos + 2);
}

// The first two legal pages, half a second into their time. Overlay space is
// 640 by 480 about the centre, y up, on 512 by 448 pixels: x' = 256 + 0.8 x,
// y' = 224 - 0.9333 y. The first page (600 by 150 from -300, 150) spans x' 16
// to 496 and y' 84 to 224, the second (from -300, -10) y' 233 to 373; a
// picture row is 1.09 pixels, so the first page's heading (rows 24 to 45 of
// 128, the tail of its "p" the lowest) lies within y' 110 to 134 and its
// other lines (rows 62 to 104) within y' 151 to 198; nothing is drawn above y' 84 nor below y' 373, where
// the third page would be.
TEST_F(BootScreens, TheLegalPagesLookAsStored)
{
    manager->StartPanel(FRONTEND_SPLASH);
    FramesIn(SPLASH_LICENCE);
    FramesIn(SPLASH_LICENCEFADE);
    Frames(30);
    ASSERT_EQ(splash->m_splashState, SPLASH_LEGALPAGES);
    const std::vector<uint8_t> frame = ShownFrame();
    ASSERT_FALSE(frame.empty());
    const auto lit = [&](int left, int top, int right, int bottom) {
        int count = 0;
        for (int y = top; y < bottom; y++)
            for (int x = left; x < right; x++)
                count += !Dark(Pixel(frame, x, y));
        return count;
    };
    EXPECT_GT(lit(16, 108, 496, 134), 200) << "the heading";
    EXPECT_EQ(lit(16, 136, 496, 150), 0) << "between the heading and the lines";
    EXPECT_GT(lit(16, 150, 496, 200), 1000) << "the first page's lines";
    EXPECT_GT(lit(16, 233, 496, 373), 1000) << "the second page";
    EXPECT_EQ(lit(0, 0, 512, 84), 0);
    EXPECT_EQ(lit(0, 376, 512, 448), 0) << "the third page is not shown";
    EXPECT_EQ(lit(0, 0, 14, 448) + lit(498, 0, 512, 448), 0);
    ExpectAsStored(frame, "legalpages.png");
}

// Two pictures, each faded up, held ten seconds and faded down; then the
// quit flag and every screen unloaded.
TEST_F(BootScreens, TheTradeShowScreenShowsTwoPicturesThenQuits)
{
    ASSERT_NE(tradeShow->m_pPicture1, nullptr);
    ASSERT_NE(tradeShow->m_pPicture2, nullptr);
    manager->StartPanel(FRONTEND_TRADESHOW);
    Frames(2);
    EXPECT_TRUE(Shown(tradeShow->m_pPicture1));
    EXPECT_FALSE(Shown(tradeShow->m_pPicture2));
    Frames(60 * 13);
    EXPECT_FALSE(Shown(tradeShow->m_pPicture1));
    EXPECT_TRUE(Shown(tradeShow->m_pPicture2));
    EXPECT_EQ(feSystem->fQuit, 0);
    Frames(60 * 11 + 10);
    EXPECT_EQ(feSystem->fQuit, 1);
    EXPECT_EQ(manager->GetComponent(FRONTEND_TRADESHOW), nullptr) << "every screen unloaded";
}

TEST_F(BootScreens, TheTestScreenShowsItsFirstPanel)
{
    CFrontEnd_Component* test = Screen(FRONTEND_TEST);
    ASSERT_NE(test, nullptr);
    test->GetPanel(2)->SetActive(true, test->m_pSelectionSet);
    manager->StartPanel(FRONTEND_TEST);
    EXPECT_TRUE(test->GetPanel(1)->IsActive());
    EXPECT_FALSE(test->GetPanel(2)->IsActive());
}

// The splash picture (128 by 64 texels of 20, 40, 120 under white text,
// stored as RGB565: 16, 40, 123 once widened; drawn in colour 127 of 128 and
// kept in the frame's six bits a channel: 12, 36, 121) drawn by the engine's plain
// node centred, x' 192 to 320 and y' 192 to 256, and by the front end's
// widget, once shown, at its offsets from the top-left. The front-end world
// has no camera, so no view reaches its background pass: the passes are
// drawn here as the world would draw them.
TEST_F(BootScreens, TheSplashNodesDrawTheirPicture)
{
    const auto expectBackground = [](const std::vector<int>& rgb) {
        EXPECT_NEAR(rgb[0], 12, 2);
        EXPECT_NEAR(rgb[1], 36, 2);
        EXPECT_NEAR(rgb[2], 121, 2);
    };
    auto* plain = Named<CFWorldNodeSplashScreen>("PlainSplash");
    ASSERT_EQ(dynamic_cast<CFrontEnd_SplashScreen*>(plain), nullptr) << "the engine's own kind";
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(plain->fSplash, nullptr) << "loaded by the picture's name";
    const auto drawn = [](CFWorldNodeAdvanced* node) {
        node->Render_Background(nullptr);
        bdFlip(0, 0, 0, 127, 1);
        return ShownFrame();
    };
    std::vector<uint8_t> frame = drawn(plain);
    ASSERT_FALSE(frame.empty());
    expectBackground(Pixel(frame, 194, 194));
    expectBackground(Pixel(frame, 317, 253));
    EXPECT_TRUE(Dark(Pixel(frame, 189, 224)));
    EXPECT_TRUE(Dark(Pixel(frame, 323, 224)));
    EXPECT_TRUE(Dark(Pixel(frame, 256, 189)));
    EXPECT_TRUE(Dark(Pixel(frame, 256, 259)));

    auto* widget = Named<CFrontEnd_SplashScreen>("BootSplash");
    ASSERT_NE(widget, nullptr);
    ASSERT_NE(widget->fSplash, nullptr);
    widget->m_offsetX = 40.6f;
    widget->m_offsetY = 20.0f;
    frame = drawn(widget);
    EXPECT_TRUE(Dark(Pixel(frame, 45, 25))) << "hidden after its fix-up";
    widget->SetVisible(true);
    frame = drawn(widget);
    expectBackground(Pixel(frame, 42, 22));
    expectBackground(Pixel(frame, 166, 82));
    EXPECT_TRUE(Dark(Pixel(frame, 38, 40))) << "at the offsets, cut to whole pixels";
    EXPECT_TRUE(Dark(Pixel(frame, 170, 40)));
    EXPECT_TRUE(Dark(Pixel(frame, 100, 18)));
    EXPECT_TRUE(Dark(Pixel(frame, 100, 86)));
}

// The widget's fix-up takes its scales and aspect from the class and hides
// it with its drawing passes, which showing it sets again.
TEST_F(BootScreens, TheSplashWidgetTakesItsClassAndStaysHidden)
{
    auto* widget = Named<CFrontEnd_SplashScreen>("BootSplash");
    ASSERT_NE(widget, nullptr);
    EXPECT_FLOAT_EQ(widget->m_widthScale, 2.0f);
    EXPECT_FLOAT_EQ(widget->m_heightScale, 0.5f);
    EXPECT_EQ(widget->m_keepAspect, 1);
    EXPECT_EQ(widget->m_visible, 0);
    EXPECT_EQ(widget->CFWorldNode::fFlags & (FWORLDNODE_SHOWN | FWORLDNODE_ENABLED), 0u);
    EXPECT_EQ(widget->fPollingFlags & 0xBC800000u, 0u);
    widget->SetVisible(true);
    EXPECT_EQ(widget->fPollingFlags & 0xBC800000u, 0xBC800000u);
    EXPECT_EQ(widget->m_visible, 1);
}

}   // namespace
