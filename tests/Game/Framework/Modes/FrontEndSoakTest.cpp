// The whole program booted with the level-select mode, as
// "mode=CMode_Frontend soak" starts it: from the front-end level the soak
// row 1 is loaded behind the loading screen, its level-start checkpoint is
// saved, the level fades up and its crates fall; without "soak" the game
// stays in the front-end level.
#include <chrono>
#include <string>
#include <vector>

#include "../GameBootEnv.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CLoadingScreen.h"
#include "Framework/Modes/CMode_Game.h"
#include "FrontEnd/CGameMode_FrontEndWorld.h"
#include "Framework/Overlays/COverlaySet.h"
#include "Framework/Props/CPropObjectBase.h"
#include "feCore/CFActorResource.h"
#include "Framework/Saves/CLoadSave.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFFactoryClass.h"
#include "feCore/CFModeStack.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNode.h"

namespace {

// What one frame of the run showed.
struct SFrame {
    int state = -1;
    int loadingScreen = -1;
    float fade = -1.0f;          // the fade's cover, 0 clear to 1 black
    std::string level;           // the level world's script
    bool levelDrawn = false;     // the level world takes part in the render phase
    std::string levelStart;      // the level named in the level-start checkpoint's header
    float crateHeight = 0.0f;    // the level's first crate, when it has one
    float crateHeights[5] = {};  // all five
    int renderParmsEntries = -1; // the simulated props' shared render parameters
    bool cratesShare = false;    // CrateA to CrateC are simulated props drawing with one entry's parameters
    bool frontendOnStack = false;
    uint32_t menusOpaque = 0;    // the phases the front-end world hides below it
};
std::vector<SFrame> g_frames;
// The run stops this many frames after the last state it waits for is
// reached, or at the deadline: the packages load on the loader thread, whose
// pace no frame count promises.
int g_stopState;
int g_framesAfter;
std::chrono::steady_clock::time_point g_deadline;

// Notes the root mode's state each frame, between the level-select mode's
// update and the root mode's, so that a state the request passes through
// in a frame is seen.
class SoakProbe : public CFMode {
public:
    SoakProbe() : CFMode("SoakProbe")
    {
        SetPollFlags(fFocusBit(FMODEFOCUS_UPDATE), 0xFFFFFFFF);
        fPhaseOrder[FMODEFOCUS_UPDATE] = -10;
    }
    void Update() override
    {
        CMode_Game* game = CMode_Game::Get();
        if (!game)
            return;
        SFrame frame;
        frame.state = game->m_gameState;
        frame.loadingScreen = game->m_pLoadingScreen->m_state;
        frame.fade = game->m_pScreenFade->m_backdropAlpha.m_value;
        if (CGameMode_World* level = game->m_pLevelWorld) {
            frame.level = level->fWorldName;
            frame.levelDrawn = level->fVisibleNow & fFocusBit(FMODEFOCUS_RENDER);
            if (CFWorldNode* crate = level->FindNode("CrateA", nullptr, 1))
                frame.crateHeight = crate->GetSafeTransform()->fPosition[1];
            const char* const crates[] = {"CrateA", "CrateB", "CrateC", "CrateD", "CrateE"};
            for (int i = 0; i < 5; i++)
                if (CFWorldNode* crate = level->FindNode(crates[i], nullptr, 1))
                    frame.crateHeights[i] = crate->GetSafeTransform()->fPosition[1];
            frame.renderParmsEntries = CPropObjectBase::ms_renderParmsList.m_count;
            const auto* entry = static_cast<const CListedRenderParms*>(CPropObjectBase::ms_renderParmsList.GetFirst());
            frame.cratesShare = entry != nullptr;
            for (int i = 0; i < 3; i++) {
                auto* prop = dynamic_cast<CPropObjectBase*>(level->FindNode(crates[i], nullptr, 1));
                frame.cratesShare &= prop && prop->fActorResource &&
                                     prop->fActorResource->fRenderParms == entry->m_pRenderParms;
            }
        }
        frame.levelStart = game->m_pLoadSave->m_pLevelStart + CHECKPOINT_LEVELNAME;
        frame.frontendOnStack = feModeStack->FindEntry("CMode_Frontend") != nullptr;
        if (game->m_pFrontEndWorld)
            frame.menusOpaque = game->m_pFrontEndWorld->fOpaqueFlags;
        g_frames.push_back(frame);
        int after = 0;
        for (const SFrame& seen : g_frames)
            after += seen.state == g_stopState;
        if (after >= g_framesAfter || std::chrono::steady_clock::now() > g_deadline)
            plRequestQuit(true);
    }
};

struct FrontEndSoak : GameBoot {
    void SetUp() override
    {
        GameBoot::SetUp();
        g_frames.clear();
        noofRegisteredClasses = 0;
        feRegisterClass("SoakProbe", [] { return static_cast<CFFactoryClass*>(new ("File", 0, BALLOC_GAME) SoakProbe); });
        disc = DEMO_DISC_PATH;
        g_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    }
    void TearDown() override
    {
        EXPECT_EQ(plExitStatus(), 0);
        EXPECT_EQ(log.find("Memory leaks detected"), std::string::npos) << log;
        EXPECT_NE(log.find("Resource list is clean"), std::string::npos) << log;
        GameBoot::TearDown();
    }
    // The states from the first frame of the front end idle on, each once in a row.
    static std::vector<int> RoadFromFrontEnd()
    {
        std::vector<int> road;
        for (const SFrame& frame : g_frames)
            if ((!road.empty() || frame.state == 25) && (road.empty() || road.back() != frame.state))
                road.push_back(frame.state);
        return road;
    }
    // The first frame in the state, or -1.
    static int FirstIn(int state)
    {
        for (size_t i = 0; i < g_frames.size(); i++)
            if (g_frames[i].state == state)
                return int(i);
        return -1;
    }
};

TEST_F(FrontEndSoak, TheSoakRowIsLoadedFromTheFrontEndLevel)
{
    g_stopState = 17;
    g_framesAfter = 240;
    Run({"mode=CMode_Frontend", "mode=SoakProbe", "soak"}, -1);
    EXPECT_EQ(RoadFromFrontEnd(), (std::vector<int>{25, 20, 21, 11, 12, 13, 14, 16, 17}));
    const int idle = FirstIn(25), play = FirstIn(17);
    ASSERT_GE(idle, 0);
    ASSERT_GE(play, 0);
    EXPECT_EQ(g_frames[idle].level, "ZRK5FrontEnd");
    EXPECT_TRUE(g_frames[idle].frontendOnStack);
    // Five seconds of soak: the front end idles until the soak timer passes them.
    EXPECT_GE(FirstIn(20), 5 * 60);
    bool loadingShown = false;
    for (int i = idle; i < play; i++)
        loadingShown |= g_frames[i].loadingScreen == LOADINGSCREEN_RUNNING;
    EXPECT_TRUE(loadingShown);

    const SFrame& first = g_frames[play];
    EXPECT_EQ(first.level, "Zarvos_Pit");
    EXPECT_EQ(first.levelStart, "Zarvos_Pit") << "the level-start checkpoint";
    EXPECT_FALSE(first.frontendOnStack) << "the level-select mode left the stack";
    EXPECT_GT(first.fade, 0.9f) << "play begins behind the black";
    // The fade of one second clears it; the level is drawn all along.
    const SFrame& second = g_frames[play + 70];
    EXPECT_EQ(second.fade, 0.0f);
    EXPECT_TRUE(first.levelDrawn && second.levelDrawn);
    EXPECT_EQ(second.menusOpaque, 0u) << "the menus of play, loaded over the level, hide nothing";
    // The crates fall: the first is lower a second into play, and lower again a second later.
    const SFrame& third = g_frames[play + 120];
    EXPECT_LT(second.crateHeight, first.crateHeight);
    EXPECT_LT(third.crateHeight, second.crateHeight);
    EXPECT_EQ(g_frames.back().state, 17);
}

// In play, Zarvos Pit's three environment-mapped crates are simulated props
// drawing with the one shared entry of render parameters; all five crates
// come to rest.
TEST_F(FrontEndSoak, TheLevelsCratesShareOneEnvironmentMapAndComeToRest)
{
    g_stopState = 17;
    g_framesAfter = 8 * 60;
    Run({"mode=CMode_Frontend", "mode=SoakProbe", "soak"}, -1);
    const int play = FirstIn(17);
    ASSERT_GE(play, 0);
    ASSERT_GE(int(g_frames.size()), play + 8 * 60);
    for (int i = play; i < int(g_frames.size()); i++) {
        ASSERT_EQ(g_frames[i].renderParmsEntries, 1) << "frame " << i;
        ASSERT_TRUE(g_frames[i].cratesShare) << "frame " << i;
    }
    // The last second: every crate rests on the floor (top at 0): its centre at half its edge.
    const SFrame& end = g_frames.back();
    const SFrame& secondBefore = g_frames[g_frames.size() - 60];
    const float halfEdges[5] = {75, 75, 50, 75, 50};
    for (int i = 0; i < 5; i++) {
        EXPECT_NEAR(end.crateHeights[i], halfEdges[i], 2.0f) << i;
        EXPECT_NEAR(end.crateHeights[i], secondBefore.crateHeights[i], 0.05f) << i << ": at rest";
    }
    EXPECT_EQ(g_frames[FirstIn(25)].renderParmsEntries, 0) << "the front-end level maps nothing";
}

TEST_F(FrontEndSoak, WithoutSoakTheGameStaysInTheFrontEndLevel)
{
    g_stopState = 25;
    g_framesAfter = 8 * 60;
    Run({"mode=CMode_Frontend", "mode=SoakProbe"}, -1);
    const int idle = FirstIn(25);
    ASSERT_GE(idle, 0);
    EXPECT_EQ(RoadFromFrontEnd(), std::vector<int>{25});
    EXPECT_EQ(g_frames.back().level, "ZRK5FrontEnd");
    EXPECT_TRUE(g_frames.back().frontendOnStack);
    EXPECT_GE(g_frames.size() - size_t(idle), size_t(8 * 60));
}

}   // namespace
