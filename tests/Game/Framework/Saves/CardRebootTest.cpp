// The whole program on a host-folder card. Booted on an empty card with the
// demo's pad script, it shows the card check and the options' "no file"
// message, which the script's "Circle" closes. Booted twice: the first run
// saves the options (with a high score of its own) and a game file through
// the load/save screen and stops; the second run boots on that folder, loads
// the options at its card check and reads the game file back through the
// screen.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../GameBootEnv.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Saves/CHighscore.h"
#include "Framework/Saves/CMemoryCard.h"
#include "FrontEnd/CComponent_LoadSave.h"
#include "FrontEnd/CFrontEnd_Manager.h"
#include "FrontEnd/CMultiStringOverlay.h"
#include "Platform/plPad.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFFactoryClass.h"
#include "feCore/CFMode.h"
#include "TestPaths.h"

namespace {

constexpr int kLevel = 3;
constexpr unsigned long kScore = 999999;
constexpr uint8_t kOptionByte = 0x5A;

// What the probe does once the front end idles (watching, it presses nothing).
enum class EPlan { Watch, SaveBoth, LoadGame };

// What a run saw.
struct SRun {
    EPlan plan = EPlan::SaveBoth;
    bool optionsLoadStarted = false;      // the root mode reached state 8: the boot check passed
    uint32_t flagsAtIdle = 0;             // the root mode's flags on reaching the front end's idle
    unsigned long scoreAtIdle = 0;        // the level's best score then
    std::string initialsAtIdle;
    uint8_t optionAtIdle = 0;
    std::vector<int32_t> results;         // each operation's result, in order
    std::vector<uint8_t> game;            // the game file's data, saved or read back
    std::vector<std::u16string> statuses; // the status line's texts in turn while the screen shows
    std::vector<int> cancelShownWith;     // for each, whether the cancel prompt showed with it
};
SRun g_run;

// The game file's data: a pattern no default fills.
std::vector<uint8_t> Pattern()
{
    std::vector<uint8_t> data(MEMORYCARD_GAME_SIZE);
    for (size_t i = 0; i < data.size(); i++)
        data[i] = uint8_t(i * 11 + (i >> 9));
    return data;
}

// Presses a button for the card's prompts while the load/save screen shows
// ("Circle" until the boot is past, "Cross" after), and starts the plan's
// operations on the screen once the front end idles; stops the program when
// they are done.
class CardProbe : public CFMode {
public:
    CardProbe() : CFMode("CardProbe") { SetPollFlags(fFocusBit(FMODEFOCUS_UPDATE), 0xFFFFFFFF); }
    void Update() override
    {
        CMode_Game* game = CMode_Game::Get();
        if (!game)
            return;
        CFrontEnd_Manager* manager = game->m_pFrontEndManager;
        auto* screen = dynamic_cast<CComponent_LoadSave*>(manager->GetComponent(FRONTEND_LOADSAVE));
        const bool idle = game->m_gameState == 25 && !(game->m_gameFlags & GAMEFLAG_LOADINGFRONTEND);
        if (!screen)
            return;
        g_run.optionsLoadStarted |= game->m_gameState == 8;
        if (manager->IsActive(FRONTEND_LOADSAVE)) {
            NoteStatus(*screen);
            if (++m_frames % 4 == 0 && g_run.plan != EPlan::Watch)
                Press(m_step == 0 && g_run.plan == EPlan::SaveBoth ? "B" : "A");
        }
        if (!idle || screen->m_operation != LOADSAVE_NONE)
            return;
        if (m_step == 0)
            NoteIdle(*game);
        else
            g_run.results.push_back(screen->m_result);
        const int operations = g_run.plan == EPlan::SaveBoth ? 2 : g_run.plan == EPlan::LoadGame ? 1 : 0;
        if (m_step < operations)
            Start(*game, *screen);
        else
            plRequestQuit(true);
        m_step++;
    }

private:
    static void Press(const char* button)
    {
        const uint32_t now = plRetraceCount();
        std::string error;
        plPadScriptLoadText(std::to_string(now + 1) + " 0 buttons=" + button + "\n" + std::to_string(now + 3) +
                                " 0 buttons=\n",
                            error);
    }
    static void NoteStatus(const CComponent_LoadSave& screen)
    {
        const CMultiStringOverlay* status = screen.m_pStatusText;
        if (!status || !status->m_visible || !status->fText || !status->fText[0])
            return;
        const CMultiStringOverlay* cancel = screen.m_pPrompts[LOADSAVE_PROMPT_CANCEL];
        const int cancelShown = cancel && cancel->m_visible;
        if (g_run.statuses.empty() || g_run.statuses.back() != status->fText) {
            g_run.statuses.push_back(status->fText);
            g_run.cancelShownWith.push_back(cancelShown);
        }
        g_run.cancelShownWith.back() |= cancelShown;
    }
    static void NoteIdle(CMode_Game& game)
    {
        g_run.flagsAtIdle = game.m_gameFlags;
        SLevelHighscore table{};
        if (CHighscore::TableOf(ELevelNames(kLevel), &table)) {
            g_run.scoreAtIdle = game.m_pHighscore->Score(table, 0);
            char initials[4];
            game.m_pHighscore->Initials(table, 0, initials);
            g_run.initialsAtIdle = initials;
        }
        g_run.optionAtIdle = game.m_options.U8(GAMEOPTION_BYTE13);
    }
    void Start(CMode_Game& game, CComponent_LoadSave& screen)
    {
        game.m_pFrontEndManager->StartPanel(FRONTEND_LOADSAVE);
        if (g_run.plan == EPlan::LoadGame) {
            g_run.game.assign(MEMORYCARD_GAME_SIZE, 0);
            screen.SetData(g_run.game.data(), unsigned(g_run.game.size()));
            screen.LoadGame();
            return;
        }
        if (m_step == 0) {
            SHighscoreQueryResult entry{};
            game.m_pHighscore->QueryHighscore(ELevelNames(kLevel), &entry, kScore);
            std::memcpy(entry.initials, "ZED", 3);
            game.m_pHighscore->SubmitHighscore(ELevelNames(kLevel), &entry);
            game.m_options.SetU8(GAMEOPTION_BYTE13, kOptionByte);
            screen.SetOptionsData(game.m_options.bytes, GAMEOPTIONS_SIZE);
            screen.SaveOptions();
        } else {
            g_run.game = Pattern();
            screen.SetData(g_run.game.data(), unsigned(g_run.game.size()));
            game.m_pMemoryCard->SetLevelName("Zarvos Pit");
            screen.SaveGame();
        }
    }

    int m_step = 0;     // the operations started
    int m_frames = 0;   // the frames the load/save screen showed
};

struct CardReboot : GameBoot {
    void SetUp() override
    {
        GameBoot::SetUp();
        noofRegisteredClasses = 0;
        feRegisterClass("CardProbe", [] { return static_cast<CFFactoryClass*>(new ("File", 0, BALLOC_GAME) CardProbe); });
        disc = DEMO_DISC_PATH;
        cardFolder = testing::TempDir() + "cardreboot-" + std::to_string(getpid());
        std::filesystem::remove_all(cardFolder);
        std::filesystem::create_directories(cardFolder);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(cardFolder);
        GameBoot::TearDown();
    }
    // One run of the program with the probe; what it saw.
    SRun Boot(EPlan plan)
    {
        g_run = SRun{};
        g_run.plan = plan;
        plRequestQuit(false);
        log.clear();
        Run({"mode=CardProbe"}, 6000);
        EXPECT_EQ(plExitStatus(), 0);
        EXPECT_EQ(log.find("Memory leaks detected"), std::string::npos) << log;
        return g_run;
    }
    uintmax_t FileSize(const char* name) const
    {
        std::error_code error;
        const uintmax_t size = std::filesystem::file_size(cardFolder + "/" + name, error);
        return error ? 0 : size;
    }

    // One run with the demo's pad script, the probe watching.
    void WatchDemo()
    {
        const std::string pads = DEMO_PAD_SCRIPT;
        g_run = SRun{};
        g_run.plan = EPlan::Watch;
        Run({"mode=CardProbe"}, 6000, pads);
        EXPECT_EQ(plExitStatus(), 0);
        EXPECT_EQ(log.find("Memory leaks detected"), std::string::npos) << log;
    }
};

// "MCARD_CHECKING" and "MCARD_OPT_LOADNOSAVE" of the US master strings.
const std::u16string kChecking = u"Checking the card...", kMissing = u"No options on the card.";

// Where the status line first showed the text among its texts (their count when never).
size_t StatusAt(const std::u16string& text)
{
    return size_t(std::find(g_run.statuses.begin(), g_run.statuses.end(), text) - g_run.statuses.begin());
}

// The demo's pad script on an empty card: the check's text, then the
// options' "no file" message over its cancel prompt, which "Circle" closes;
// the front end then idles with the default options, marked as loaded.
TEST_F(CardReboot, AnEmptyCardShowsTheCheckAndTheMissingOptionsUntilCircle)
{
    WatchDemo();
    EXPECT_TRUE(g_run.optionsLoadStarted);
    EXPECT_NE(g_run.flagsAtIdle & GAMEFLAG_LOADSAVEBUSY, 0u);
    ASSERT_LT(StatusAt(kChecking), g_run.statuses.size());
    ASSERT_LT(StatusAt(kMissing), g_run.statuses.size());
    EXPECT_LT(StatusAt(kChecking), StatusAt(kMissing));
    EXPECT_TRUE(g_run.cancelShownWith[StatusAt(kMissing)]);
    EXPECT_FALSE(std::filesystem::exists(cardFolder + "/OPTZRK5")) << "nothing saved";
}

// The boot check asks for the room of the options block it is handed: a card
// with three free sectors (room for the two-sector options file, not for a
// nine-sector game file) passes it, and the options load follows.
TEST_F(CardReboot, ACardWithRoomForTheOptionsFilePassesTheCheck)
{
    const std::string other = cardFolder + "/OTHER";
    std::ofstream{other};
    std::filesystem::resize_file(other, (256 - 5 - 3) * 8192);   // another game's file
    WatchDemo();
    EXPECT_TRUE(g_run.optionsLoadStarted);
    EXPECT_LT(StatusAt(kMissing), g_run.statuses.size());
}

TEST_F(CardReboot, WhatOneRunSavesTheNextBootReadsBack)
{
    const SRun first = Boot(EPlan::SaveBoth);
    EXPECT_TRUE(first.optionsLoadStarted);
    EXPECT_NE(first.flagsAtIdle & GAMEFLAG_LOADSAVEBUSY, 0u) << "the defaults stand in for the options";
    EXPECT_NE(first.scoreAtIdle, kScore);
    ASSERT_EQ(first.results, (std::vector<int32_t>{LOADSAVE_DONE, LOADSAVE_DONE}));
    EXPECT_EQ(FileSize("OPTZRK5"), 16384u);
    EXPECT_EQ(FileSize("ZRK5A"), 73728u);

    const SRun second = Boot(EPlan::LoadGame);
    EXPECT_TRUE(second.optionsLoadStarted);
    EXPECT_NE(second.flagsAtIdle & GAMEFLAG_LOADSAVEBUSY, 0u) << "the options loaded at the card check";
    EXPECT_EQ(second.scoreAtIdle, kScore);
    EXPECT_EQ(second.initialsAtIdle, "ZED");
    EXPECT_EQ(second.optionAtIdle, kOptionByte);
    ASSERT_EQ(second.results, (std::vector<int32_t>{LOADSAVE_DONE}));
    EXPECT_TRUE(second.game == Pattern()) << "the game file read back";
}

}   // namespace
