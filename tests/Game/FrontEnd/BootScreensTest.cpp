// The boot screens over the fixture world "tests\bootscreensfixture": the
// splash's licence line, legal pages and movies with their fades and times,
// halted when started again; the trade-show screen's pictures to the quit
// flag; the test screen's first panel.
#include "FrontEndFixtureEnv.h"

#include <string>
#include <vector>

#include "Framework/MoviesPlaceholder.h"
#include "Framework/Overlays/COverlaySet.h"
#include "Framework/Overlays/CStringOverlay.h"
#include "FrontEnd/CComponent_SplashScreen.h"
#include "FrontEnd/CComponent_TradeShowScreen.h"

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

}   // namespace
