// The root game mode and the overlay mode in the running program: the cheat
// entered on a scripted pad, and both modes taken down in either order.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "../Overlays/ResidentEnv.h"
#include "../GameBootEnv.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Modes/CMode_Overlays.h"
#include "Framework/Overlays/COverlaySet.h"
#include "FrontEnd/CComponent_Confirm.h"
#include "FrontEnd/CComponent_MainMenu.h"
#include "FrontEnd/CFrontEnd_Manager.h"
#include "bKernel/bStringTable.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFMode.h"
#include "feCore/CFModeStack.h"
#include "feCore/CFPackage.h"
#include "feCore/CFPackageHandler.h"
#include "feCore/fEngineClasses.h"
#include "TestPaths.h"

namespace {

// The main menu waiting for input and the confirm screen, put into the
// front end by the probe, which keeps what it saw of them.
struct SCheatSeen {
    bool messageShown = false;
    std::u16string message;
    bool lockedWhileShown = false;
    uint32_t levels = 0;
    uint32_t cardWords = 0;   // bytes 0 to 15 of the unlockables, the cards' masks, OR-ed
    bool levelSelectUnlocked = false;
    bool messageAtEnd = false;
    bool lockedAtEnd = false;
};
SCheatSeen g_cheat;
int32_t g_mainMenuState = 10;

class CheatProbe : public CFMode {
public:
    CheatProbe() : CFMode("CheatProbe")
    {
        SetPollFlags(fFocusBit(FMODEFOCUS_UPDATE), 0xFFFFFFFF);
        // Polled under every screen, the splash among them, which hides the updates below it.
        fBehaviour[FMODEFOCUS_UPDATE] = FMODEBEHAVIOUR_ALWAYS;
    }
    ~CheatProbe() override
    {
        // The screens leave the manager's records as they go.
        if (mainMenu)
            mainMenu->Release();
        if (confirm)
            confirm->Release();
    }
    void Update() override
    {
        CMode_Game* game = CMode_Game::Get();
        if (!mainMenu) {
            mainMenu = new ("File", 0, BALLOC_GAME) CComponent_MainMenu;
            confirm = new ("File", 0, BALLOC_GAME) CComponent_Confirm;
        }
        // The menu is not run here: it stays in the state the test gives, whatever
        // the game's state machine tells it after the front-end level has loaded.
        mainMenu->m_state = g_mainMenuState;
        game->m_pFrontEndManager->m_records[FRONTEND_MAINMENU].component = mainMenu;
        game->m_pFrontEndManager->m_records[FRONTEND_CONFIRM].component = confirm;
        if (confirm->m_pGenericEntry && !g_cheat.messageShown) {
            g_cheat.messageShown = true;
            g_cheat.message = confirm->m_pGenericEntry->text;
            g_cheat.lockedWhileShown = mainMenu->m_locked;
        }
        g_cheat.levels = game->m_unlockables.U32(UNLOCK_LEVELMASK);
        for (int offset = 0; offset < 16; offset += 4)
            g_cheat.cardWords |= game->m_unlockables.U32(offset);
        g_cheat.levelSelectUnlocked = mainMenu->m_levelSelectUnlocked;
        g_cheat.messageAtEnd = confirm->m_pGenericEntry != nullptr;
        g_cheat.lockedAtEnd = mainMenu->m_locked;
    }

    CComponent_MainMenu* mainMenu = nullptr;
    CComponent_Confirm* confirm = nullptr;
};

struct RootModeBoot : GameBoot {
    void SetUp() override
    {
        GameBoot::SetUp();
        g_mainMenuState = 10;
        g_cheat = SCheatSeen{};
        noofRegisteredClasses = 0;
        feRegisterClass("CheatProbe", [] { return static_cast<CFFactoryClass*>(new ("File", 0, BALLOC_GAME) CheatProbe); });
        disc = DEMO_DISC_PATH;
    }
    // A pad script of the presses, 6 retraces each, 6 apart, from the retrace
    // given; named by the test and the process, as tests run side by side.
    static std::string Script(const std::vector<const char*>& presses, int first = 60)
    {
        static int scripts;
        const std::string path = testing::TempDir() + "cheat-" + std::to_string(getpid()) + "-" +
                                 std::to_string(scripts++) + ".pads";
        FILE* file = std::fopen(path.c_str(), "w");
        int frame = first;
        for (const char* press : presses) {
            std::fprintf(file, "%d 0 buttons=%s\n%d 0 buttons=none\n", frame, press, frame + 6);
            frame += 12;
        }
        std::fclose(file);
        return path;
    }
};

TEST_F(RootModeBoot, TheCheatUnlocksLevelSelectOnTheMainMenu)
{
    const std::string script = Script({"UP", "LEFT", "RIGHT", "LEFT", "RIGHT", "Y", "X"});
    Run({"mode=CheatProbe"}, 769, script);   // the start-up's and the splash movies' 269 retraces, then 500 frames
    EXPECT_TRUE(g_cheat.messageShown);
    EXPECT_EQ(g_cheat.message.substr(0, 14), u"Cheat entered:");
    EXPECT_TRUE(g_cheat.lockedWhileShown);
    EXPECT_TRUE(g_cheat.levelSelectUnlocked);
    EXPECT_EQ(g_cheat.levels, 0xFFFFFFFFu) << "every level of the level mask";
    EXPECT_EQ(g_cheat.cardWords, 0u) << "no collector card marked";
    // Four seconds later the message went and the menu was unlocked again.
    EXPECT_FALSE(g_cheat.messageAtEnd);
    EXPECT_FALSE(g_cheat.lockedAtEnd);
    EXPECT_EQ(log.find("Memory leaks detected"), std::string::npos) << log;
    std::remove(script.c_str());
}

TEST_F(RootModeBoot, AWrongSequenceOrAnotherMenuStateUnlocksNothing)
{
    const std::string script = Script({"LEFT", "RIGHT", "LEFT", "LEFT", "Y", "X"});
    Run({"mode=CheatProbe"}, 205, script);   // the start-up's five retraces, then 200 frames
    EXPECT_FALSE(g_cheat.messageShown);
    EXPECT_FALSE(g_cheat.levelSelectUnlocked);
    g_mainMenuState = 3;
    // The retrace count goes on from the first run.
    const int base = int(plRetraceCount());
    const std::string right = Script({"LEFT", "RIGHT", "LEFT", "RIGHT", "Y", "X"}, base + 60);
    Run({"mode=CheatProbe"}, base + 205, right);
    EXPECT_FALSE(g_cheat.messageShown);
    EXPECT_EQ(g_cheat.levels, 1u) << "the first level, as a fresh game has it";
    std::remove(script.c_str());
    std::remove(right.c_str());
}

// The overlay mode and the root mode over the demo disc, the resident
// package in and the "LOADING" text made.
struct BothModes : DemoDiscEnv {
    void SetUp() override
    {
        DemoDiscEnv::SetUp();
        bkSetLanguage(BLANGUAGE_US);
        ASSERT_TRUE(fePackageHandler->SetMasterPackage("allpaks"));
        overlays = new ("File", 0, BALLOC_GAME) CMode_Overlays;
        game = new ("File", 0, BALLOC_GAME) CMode_Game;
        ASSERT_TRUE(ResidentEnv::LoadPackage(CMode_Overlays::s_pResidentPackageName));
        game->Update();
        ASSERT_NE(game->m_pLoadingText, nullptr);
    }

    CMode_Overlays* overlays = nullptr;
    CMode_Game* game = nullptr;
};

TEST_F(BothModes, TheLoadingTextPulsesInTheFadeSetHidden)
{
    auto* text = static_cast<COverlay*>(game->m_pLoadingText);
    EXPECT_EQ(text->m_pRoot, game->m_pScreenFade->m_pRoot);
    EXPECT_EQ(text->m_flags, OVERLAYFLAG_HIDDEN | OVERLAYFLAG_FROZEN);
    EXPECT_EQ(text->m_info[OVERLAYINFO_SCALE].value[0], 1.5f);
    EXPECT_EQ(text->m_info[OVERLAYINFO_COLOUR].taskCount, 1u);
    EXPECT_EQ(text->m_info[OVERLAYINFO_COLOUR].tasks[0].flags, OVERLAYTASK_PINGPONG | OVERLAYTASK_SIN2_3HALFPI);
    game->SetLoadingTextVisible(1);
    EXPECT_EQ(text->m_flags, OVERLAYFLAG_ALPHABLEND);
    EXPECT_EQ(game->m_pScreenFade->m_flags, OVERLAYSET_SHOWN);
    delete game;
    delete overlays;
}

// The root mode first, as the mode stack usually pops them.
TEST_F(BothModes, TheRootModeGoesFirst)
{
    delete game;
    EXPECT_EQ(CMode_Overlays::m_pOverlayManager->m_pNextSet, CMode_Overlays::m_pOverlayManager)
        << "the fade set left the ring";
    overlays->Render();   // no root mode, no loading screen
    delete overlays;
}

// The overlay mode first, as after the credits: the root mode keeps its fade
// set with the loading text, runs on without the manager and deletes them once.
TEST_F(BothModes, TheOverlayModeGoesFirst)
{
    delete overlays;
    EXPECT_EQ(CMode_Overlays::m_pOverlayManager, nullptr);
    EXPECT_EQ(CMode_Overlays::m_pMainFont, nullptr);
    EXPECT_EQ(CMode_Overlays::m_pTextures[OVERLAYS_BUTTON_A], nullptr);
    EXPECT_EQ(game->m_pScreenFade->m_pNextSet, game->m_pScreenFade);
    EXPECT_EQ(game->m_pLoadingText->m_pRoot, game->m_pScreenFade->m_pRoot);
    game->Update();
    game->FadeDown(0.0f, 0, 0, 0);
    game->UpdateFade();
    delete game;
}

}   // namespace
