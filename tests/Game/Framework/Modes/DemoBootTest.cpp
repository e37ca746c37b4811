// The demo booted headless on an empty card folder with the demo's pad
// script: the card check answered, the options load finding nothing, and
// the title page reached and kept; the screens that ran, in their order,
// and the main menu's states; options changed in the menus, saved, and read
// back by the next boot.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../GameBootEnv.h"
#include "../GameProbe.h"
#include "Framework/Modes/CMode_Game.h"
#include "FrontEnd/CComponent_LoadSave.h"
#include "FrontEnd/CComponent_MainMenu.h"
#include "FrontEnd/CFrontEnd_Manager.h"
#include "Platform/plOS.h"
#include "bDisplay/bDisplay.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFModeStack.h"
#include "feCore/fEngineClasses.h"
#include "TestPaths.h"

namespace {

// What the probe saw on each frame: the screens active and the main menu's state.
struct SBootFrame {
    uint32_t active = 0;   // one bit a screen number
    int menuState = -1;
    uint32_t gameFlags = 0;
    int musicVolume = -1;   // the options' music volume and horizontal offset
    int offsetX = 0;
    int originX = 0;       // where the display puts the picture across
    int cardResult = -1;   // the load/save screen's last result
};
std::vector<SBootFrame> g_boot;

class BootProbe : public CProbeMode {
public:
    BootProbe() : CProbeMode("BootProbe") {}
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
        frame.musicVolume = game->m_options.U8(GAMEOPTION_MUSICVOLUME);
        frame.offsetX = int32_t(game->m_options.U32(GAMEOPTION_SCREENOFFSETX));
        frame.originX = bDisplayInfo.renderMode.viXOrigin;
        if (auto* loadSave =
                dynamic_cast<CComponent_LoadSave*>(game->m_pFrontEndManager->GetComponent(FRONTEND_LOADSAVE)))
            frame.cardResult = loadSave->m_result;
        g_boot.push_back(frame);
    }
};

struct DemoBoot : GameBoot {
    void SetUp() override
    {
        GameBoot::SetUp();
        g_boot.clear();
        noofRegisteredClasses = 0;
        feRegisterClass("BootProbe",
                        [] { return static_cast<CFFactoryClass*>(new ("File", 0, BALLOC_GAME) BootProbe); });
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

// The splash's licence line, legal pages and logo movies end at about
// retrace 676; pad scripts answer the boot after them.
constexpr int kAfterSplash = 648;
// The retraces of the start-up and the splash's movies, in which the game
// makes no frame: a run of N frames lasts N + kBootRetraces retraces.
constexpr int kBootRetraces = 269;

// A pad script answering the boot as a player does: "Circle" at the card
// check, "Start" on the title page, "no" (Cross on the question's first
// option) to the load question, then "Circle" at the options load's card
// prompts.
std::string BootScript()
{
    const std::string path = testing::TempDir() + "demoboot-" + std::to_string(getpid()) + ".pads";
    FILE* file = std::fopen(path.c_str(), "w");
    const int t = kAfterSplash;
    std::fprintf(file, "%d 0 buttons=B\n%d 0 buttons=\n%d 0 buttons=START\n%d 0 buttons=\n", t + 200, t + 204,
                 t + 500, t + 506);
    std::fprintf(file, "%d 0 buttons=A\n%d 0 buttons=\n", t + 600, t + 606);
    for (int frame = t + 700; frame < t + 1300; frame += 30)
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
    Run({"mode=BootProbe"}, 40 * 60 + kAfterSplash + kBootRetraces, BootScript());
    ASSERT_FALSE(g_boot.empty());
    EXPECT_EQ(RoadEnd(), (std::vector<int>{MAINMENU_BLINKON, MAINMENU_BLINKOFF, MAINMENU_LOADQUESTION, MAINMENU_MAIN}));
    EXPECT_EQ(Openings(), (std::vector<int>{FRONTEND_SPLASH, FRONTEND_LOADSAVE, FRONTEND_LOADSAVE, FRONTEND_MAINMENU,
                                            FRONTEND_CONFIRM}));
    EXPECT_NE(g_boot.back().gameFlags & GAMEFLAG_LOADSAVEBUSY, 0u) << "the options count as loaded";
    EXPECT_EQ(g_boot.back().active, 1u << FRONTEND_MAINMENU);
}

// Without a card the boot loads no options: after the load question the
// main menu loads them through the options screen once, finds no card, and
// opens, instead of going back to the options load for ever.
TEST_F(DemoBoot, WithoutACardTheOptionsLoadOnceAndTheMainMenuStays)
{
    cardFolder.clear();
    Run({"mode=BootProbe"}, 40 * 60 + kAfterSplash + kBootRetraces, BootScript());
    ASSERT_FALSE(g_boot.empty());
    EXPECT_EQ(RoadEnd(),
              (std::vector<int>{MAINMENU_BLINKOFF, MAINMENU_LOADQUESTION, MAINMENU_LOADINGOPTIONS, MAINMENU_MAIN}));
    // The options screen and its load/save child open in one frame (listed by number).
    EXPECT_EQ(Openings(), (std::vector<int>{FRONTEND_SPLASH, FRONTEND_LOADSAVE, FRONTEND_MAINMENU, FRONTEND_CONFIRM,
                                            FRONTEND_LOADSAVE, FRONTEND_GAMEOPTIONS}));
    EXPECT_NE(g_boot.back().gameFlags & GAMEFLAG_LOADSAVEBUSY, 0u) << "the options count as loaded";
    EXPECT_EQ(g_boot.back().active, 1u << FRONTEND_MAINMENU);
}

// The options route: after the boot's "no", the main menu's options, the
// sound page's music two steps up, the picture page's screen position two
// steps right and stored, then out of the options and "Cross" to the save
// the change asks for.
std::string OptionsScript()
{
    const std::string path = testing::TempDir() + "demoboot-options-" + std::to_string(getpid()) + ".pads";
    FILE* file = std::fopen(path.c_str(), "w");
    const int t = kAfterSplash;
    std::fprintf(file, "%d 0 buttons=B\n%d 0 buttons=\n%d 0 buttons=START\n%d 0 buttons=\n", t + 200, t + 204,
                 t + 500, t + 506);
    std::fprintf(file, "%d 0 buttons=A\n%d 0 buttons=\n", t + 600, t + 606);
    const struct {
        int frame;
        const char* input;
    } steps[] = {{700, "stick=0,-72"}, {730, "buttons=A"},    {800, "stick=0,-72"}, {830, "buttons=A"},
                 {870, "stick=72,0"},  {900, "stick=72,0"},   {940, "buttons=B"},   {980, "stick=0,72"},
                 {1010, "buttons=A"},  {1040, "stick=0,-72"}, {1070, "buttons=A"},  {1100, "stick=72,0"},
                 {1130, "stick=72,0"}, {1160, "buttons=A"},   {1200, "buttons=B"},  {1240, "buttons=B"},
                 {1320, "buttons=A"},  {1400, "buttons=A"}};
    for (const auto& step : steps) {
        const bool stick = std::strncmp(step.input, "stick", 5) == 0;
        std::fprintf(file, "%d 0 %s\n%d 0 %s\n", t + step.frame, step.input, t + step.frame + 4,
                     stick ? "stick=0,0" : "buttons=");
    }
    std::fclose(file);
    return path;
}

// Options changed in the main menu's options screen are saved to the empty
// card when it is left, the picture moved by the new offset; the next boot
// loads them from the card with its check and shows the picture where they
// put it.
TEST_F(DemoBoot, TheOptionsChangedInTheMenuAreSavedAndFoundOnTheNextBoot)
{
    Run({"mode=BootProbe"}, 30 * 60 + kAfterSplash + kBootRetraces, OptionsScript());
    ASSERT_FALSE(g_boot.empty());
    const SBootFrame first = g_boot.front(), last = g_boot.back();
    EXPECT_EQ(last.musicVolume, first.musicVolume + 25) << "two steps of a twentieth of 255, 12 and 13";
    EXPECT_EQ(last.offsetX, 2);
    EXPECT_EQ(last.originX, first.originX + 2) << "the picture moved";
    EXPECT_EQ(last.active, 1u << FRONTEND_MAINMENU) << "back in the main menu";
    EXPECT_EQ(Openings(), (std::vector<int>{FRONTEND_SPLASH, FRONTEND_LOADSAVE, FRONTEND_LOADSAVE, FRONTEND_MAINMENU,
                                            FRONTEND_CONFIRM, FRONTEND_GAMEOPTIONS, FRONTEND_LOADSAVE}));
    EXPECT_TRUE(std::filesystem::exists(cardFolder + "/OPTZRK5")) << "the options file";
    EXPECT_EQ(plExitStatus(), 0);
    EXPECT_EQ(log.find("Memory leaks detected"), std::string::npos) << log;

    // The next boot, "Cross" to its card's prompts: the options loaded are
    // the saved ones, put into force once the front end has loaded.
    g_boot.clear();
    plRequestQuit(false);
    log.clear();
    const std::string path = testing::TempDir() + "demoboot-next-" + std::to_string(getpid()) + ".pads";
    FILE* file = std::fopen(path.c_str(), "w");
    // The retrace count goes on from the first run.
    const unsigned int base = plRetraceCount();
    for (unsigned int frame = base + kAfterSplash + 100; frame < base + kAfterSplash + 700; frame += 20)
        std::fprintf(file, "%u 0 buttons=A\n%u 0 buttons=\n", frame, frame + 4);
    std::fclose(file);
    Run({"mode=BootProbe"}, int(base) + 15 * 60 + kAfterSplash + kBootRetraces, path);
    ASSERT_FALSE(g_boot.empty());
    EXPECT_NE(g_boot.front().musicVolume, last.musicVolume) << "the defaults before the load";
    EXPECT_EQ(g_boot.back().musicVolume, last.musicVolume);
    EXPECT_EQ(g_boot.back().offsetX, 2);
    EXPECT_EQ(g_boot.back().originX, last.originX);
    EXPECT_EQ(g_boot.back().cardResult, LOADSAVE_DONE);
    EXPECT_EQ(g_boot.back().active, 1u << FRONTEND_MAINMENU);
}

}   // namespace
