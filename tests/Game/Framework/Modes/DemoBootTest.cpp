// The demo booted headless on an empty card folder with the demo's pad
// script: the card check answered, the options load finding nothing, and
// the title page reached and kept; the screens that ran, in their order,
// and the main menu's states.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../GameBootEnv.h"
#include "Framework/Modes/CMode_Game.h"
#include "FrontEnd/CComponent_MainMenu.h"
#include "FrontEnd/CFrontEnd_Manager.h"
#include "feCore/CFModeStack.h"
#include "feCore/fEngineClasses.h"

namespace {

// What the probe saw on each frame: the screens active and the main menu's state.
struct SBootFrame {
    uint32_t active = 0;   // one bit a screen number
    int menuState = -1;
    uint32_t gameFlags = 0;
};
std::vector<SBootFrame> g_boot;

class BootProbe : public CFMode {
public:
    // Polled before the screens, whose opaque flags would hide it below them.
    BootProbe() : CFMode("BootProbe")
    {
        SetPollFlags(fFocusBit(FMODEFOCUS_UPDATE), 0xFFFFFFFF);
        fPhaseOrder[FMODEFOCUS_UPDATE] = -10;
    }
    void Update() override
    {
        CMode_Game* game = CMode_Game::Get();
        if (!game || !game->m_pFrontEndManager)
            return;
        SBootFrame frame;
        for (int n = 0; n < FRONTEND_COMPONENTS; n++)
            if (game->m_pFrontEndManager->IsActive(n))
                frame.active |= 1u << n;
        if (auto* menu = dynamic_cast<CComponent_MainMenu*>(game->m_pFrontEndManager->GetComponent(FRONTEND_MAINMENU)))
            frame.menuState = menu->m_state;
        frame.gameFlags = game->m_gameFlags;
        g_boot.push_back(frame);
    }
};

struct DemoBoot : GameBoot {
    void SetUp() override
    {
        GameBoot::SetUp();
        g_boot.clear();
        noofRegisteredClasses = 0;
        feRegisterClass("BootProbe", [] { return static_cast<CFFactoryClass*>(new ("File", 0, BALLOC_GAME) BootProbe); });
        disc = DEMO_DISC_PATH;
        cardFolder = testing::TempDir() + "demoboot-card-" + std::to_string(getpid());
        std::filesystem::remove_all(cardFolder);
        std::filesystem::create_directories(cardFolder);
    }
    void TearDown() override
    {
        EXPECT_EQ(plExitStatus(), 0);
        EXPECT_EQ(log.find("Memory leaks detected"), std::string::npos) << log;
        std::filesystem::remove_all(cardFolder);
        GameBoot::TearDown();
    }
    // Each screen as it becomes active, in order.
    static std::vector<int> Openings()
    {
        std::vector<int> order;
        uint32_t before = 0;
        for (const SBootFrame& frame : g_boot) {
            for (int n = 0; n < FRONTEND_COMPONENTS; n++)
                if ((frame.active & ~before) & 1u << n)
                    order.push_back(n);
            before = frame.active;
        }
        return order;
    }
};

// A pad script answering the boot as a player does: "Circle" at the card
// check, "Start" on the title page, "no" (Cross on the question's first
// option) to the load question, then "Circle" at the options load's card
// prompts.
std::string BootScript()
{
    const std::string path = testing::TempDir() + "demoboot-" + std::to_string(getpid()) + ".pads";
    FILE* file = std::fopen(path.c_str(), "w");
    std::fprintf(file, "200 0 buttons=B\n204 0 buttons=\n500 0 buttons=START\n506 0 buttons=\n");
    std::fprintf(file, "600 0 buttons=A\n606 0 buttons=\n");
    for (int frame = 700; frame < 1300; frame += 30)
        std::fprintf(file, "%d 0 buttons=B\n%d 0 buttons=\n", frame, frame + 4);
    std::fclose(file);
    return path;
}

// The main menu's states, each once in a row.
std::vector<int> MenuRoad()
{
    std::vector<int> road;
    for (const SBootFrame& frame : g_boot)
        if (frame.menuState >= 0 && (road.empty() || road.back() != frame.menuState))
            road.push_back(frame.menuState);
    return road;
}

// The last four states of the main menu's road.
std::vector<int> RoadEnd()
{
    const std::vector<int> road = MenuRoad();
    return std::vector<int>(road.size() >= 4 ? road.end() - 4 : road.begin(), road.end());
}

// On an empty card the boot's check and its options load each find nothing;
// "Start" asks the load question, and "no" opens the main menu, which stays.
TEST_F(DemoBoot, AnEmptyCardAsksTheLoadQuestionAndTheMainMenuStays)
{
    Run({"mode=BootProbe"}, 40 * 60, BootScript());
    ASSERT_FALSE(g_boot.empty());
    EXPECT_EQ(RoadEnd(), (std::vector<int>{MAINMENU_BLINKON, MAINMENU_BLINKOFF, MAINMENU_LOADQUESTION, MAINMENU_MAIN}));
    EXPECT_EQ(Openings(),
              (std::vector<int>{FRONTEND_LOADSAVE, FRONTEND_LOADSAVE, FRONTEND_MAINMENU, FRONTEND_CONFIRM}));
    EXPECT_NE(g_boot.back().gameFlags & GAMEFLAG_LOADSAVEBUSY, 0u) << "the options count as loaded";
    EXPECT_EQ(g_boot.back().active, 1u << FRONTEND_MAINMENU);
}

// Without a card the boot loads no options: after the load question the
// main menu loads them through the options screen once, finds no card, and
// opens, instead of going back to the options load for ever.
TEST_F(DemoBoot, WithoutACardTheOptionsLoadOnceAndTheMainMenuStays)
{
    cardFolder.clear();
    Run({"mode=BootProbe"}, 40 * 60, BootScript());
    ASSERT_FALSE(g_boot.empty());
    EXPECT_EQ(RoadEnd(), (std::vector<int>{MAINMENU_BLINKOFF, MAINMENU_LOADQUESTION, MAINMENU_LOADINGOPTIONS,
                                           MAINMENU_MAIN}));
    // The options screen and its load/save child open in one frame (listed by number).
    EXPECT_EQ(Openings(), (std::vector<int>{FRONTEND_LOADSAVE, FRONTEND_MAINMENU, FRONTEND_CONFIRM, FRONTEND_LOADSAVE,
                                            FRONTEND_GAMEOPTIONS}));
    EXPECT_NE(g_boot.back().gameFlags & GAMEFLAG_LOADSAVEBUSY, 0u) << "the options count as loaded";
    EXPECT_EQ(g_boot.back().active, 1u << FRONTEND_MAINMENU);
}

}   // namespace
