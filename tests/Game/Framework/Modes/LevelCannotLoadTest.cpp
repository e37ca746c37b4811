// A level that cannot be loaded, chosen by the soak from a damaged copy of
// the demo disc: its world's script package taken out, its level package
// taken out, its script's version flipped, or the master's entry count
// lowered below its names so that the level's packages are hidden. Each time
// the log says why, the game goes back to the front-end level, and the main
// menu shows the message that the level could not be loaded. The same from
// level select, as a player chooses the level, seen in the frames; and for
// the next row requested from a level in play, as "Next level" does.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "../GameBootEnv.h"
#include "../GameProbe.h"
#include "DiscBytes.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Modes/CMode_Overlays.h"
#include "FrontEnd/CComponent_Confirm.h"
#include "FrontEnd/CFrontEnd_Manager.h"
#include "Platform/plOS.h"
#include "Platform/plWindow.h"
#include "bKernel/bStringTable.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFFactoryClass.h"
#include "TestPaths.h"

namespace {

struct SLoadFrame {
    uint32_t retrace = 0;
    int state = -1;
    std::string level;       // the level world's name
    bool message = false;    // the confirm screen shows the level-cannot-load message
};
std::vector<SLoadFrame> g_loadFrames;
int g_idleFramesToEnd = 200;
// A row the probe requests a second into play, as the end of a level's
// "Next level" does; none below 0.
int g_rowFromPlay = -1;

// Records the game's state each frame, and requests g_rowFromPlay a second
// into play; ends the run g_idleFramesToEnd frames
// into the front end's idle state after a level was given up (state 30), or
// after 6,000 frames.
class LoadFailProbe : public CProbeMode {
public:
    LoadFailProbe() : CProbeMode("LoadFailProbe") {}
    void Update() override
    {
        CMode_Game* game = CMode_Game::Get();
        if (!game)
            return;
        SLoadFrame frame;
        frame.retrace = plRetraceCount();
        frame.state = game->m_gameState;
        if (game->m_pLevelWorld)
            frame.level = game->m_pLevelWorld->fWorldName;
        auto* confirm = game->m_pFrontEndManager
                            ? static_cast<CComponent_Confirm*>(game->m_pFrontEndManager->GetComponent(FRONTEND_CONFIRM))
                            : nullptr;
        const _TBStringTableString* wanted =
            CMode_Overlays::m_pStringTable ? CMode_Overlays::m_pStringTable->FindStringTableEntry("LEVEL_CANNOT_LOAD", 0)
                                           : nullptr;
        frame.message = confirm && wanted && game->m_pFrontEndManager->IsActive(FRONTEND_CONFIRM) &&
                        confirm->m_pGenericEntry == wanted;
        g_loadFrames.push_back(frame);
        int playing = 0;
        for (const SLoadFrame& seen : g_loadFrames)
            playing += seen.state == 17;
        if (g_rowFromPlay >= 0 && frame.state == 17 && playing == 60)
            game->SetPendingLevel(g_rowFromPlay);
        int idle = 0;
        bool quit = false;
        for (const SLoadFrame& seen : g_loadFrames) {
            quit = quit || seen.state == 30;
            idle += quit && seen.state == 25;
        }
        if (idle >= g_idleFramesToEnd || g_loadFrames.size() >= 6000)
            plRequestQuit(true);
    }
};

struct LoadCase {
    const char* name;
    const char* missing;   // the package taken off the disc, which the log names; none
    // Damages the master; the reason the log gives.
    std::string (*damage)(Disc& disc);
};

const LoadCase kLoadCases[] = {
    {"WorldScriptPackageMissing", "zarvos_pit_fetm",
     [](Disc& disc) -> std::string {
         disc.Drop(disc.Package("zarvos_pit_fetm"));
         return "world 'Zarvos_Pit' has no script that can be read";
     }},
    {"LevelPackageMissing", "s_zarvos_pit",
     [](Disc& disc) -> std::string {
         disc.Drop(disc.Package("s_zarvos_pit"));
         return "package 's_Zarvos_Pit' is not on the disc";
     }},
    {"ScriptVersionFlipped", nullptr,
     [](Disc& disc) -> std::string {
         const Disc::Entry script = disc.In("zarvos_pit_fetm", "zarvos_pit.fetm");
         disc.bytes.at(script.data + 1) ^= 4;
         return "world 'Zarvos_Pit' has no script that can be read";
     }},
    {"MasterCountBelowItsNames", nullptr,
     [](Disc& disc) -> std::string {
         // Both of the level's world packages lie past the count.
         const Disc::Entry script = disc.Package("zarvos_pit_fetm"), world = disc.Package("zarvos_pit_world");
         disc.Put(12, std::min(script.index, world.index));
         return "world 'Zarvos_Pit' has no script that can be read";
     }},
};

void PrintTo(const LoadCase& c, std::ostream* out) { *out << c.name; }

// A copy of the demo disc in a folder of the test's own: the movies, speech
// and music as they are, the master damaged by the case.
class DamagedDiscRun : public GameBoot, public testing::WithParamInterface<LoadCase> {
protected:
    void SetUp() override
    {
        GameBoot::SetUp();
        g_loadFrames.clear();
        g_idleFramesToEnd = 200;
        g_rowFromPlay = -1;
        noofRegisteredClasses = 0;
        feRegisterClass("LoadFailProbe",
                        [] { return static_cast<CFFactoryClass*>(new ("File", 0, BALLOC_GAME) LoadFailProbe); });
        folder = std::filesystem::temp_directory_path() /
                 ("gulpovia-levelload-" + std::to_string(getpid()) + "-" + GetParam().name);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "disc");
        for (const auto& item : std::filesystem::directory_iterator(DEMO_DISC_PATH))
            if (item.path().filename() != "allpaks.gcp")
                std::filesystem::create_directory_symlink(std::filesystem::absolute(item.path()),
                                                          folder / "disc" / item.path().filename());
        disc = (folder / "disc").string();
    }
    void TearDown() override
    {
        EXPECT_EQ(plExitStatus(), 0);
        EXPECT_EQ(log.find("Memory leaks detected"), std::string::npos) << log;
        GameBoot::TearDown();
        std::filesystem::remove_all(folder);
    }
    // Damages the master as the case says; the reason the log will give.
    std::string Damage()
    {
        Disc master = Disc::Read(std::filesystem::path(DEMO_DISC_PATH) / "allpaks.gcp");
        const std::string why = GetParam().damage(master);
        master.Write(folder / "disc" / "allpaks.gcp");
        return why;
    }
    // The states from the first frame that passes the test on, each once where it holds.
    template <class Test> static std::vector<int> Road(Test from)
    {
        std::vector<int> road;
        for (const SLoadFrame& frame : g_loadFrames)
            if ((!road.empty() || from(frame)) && (road.empty() || road.back() != frame.state))
                road.push_back(frame.state);
        return road;
    }

    std::filesystem::path folder;
};

class LevelCannotLoad : public DamagedDiscRun {
protected:
    void SetUp() override
    {
        DamagedDiscRun::SetUp();
        // No card in the slots: "Circle" answers the boot's card prompt with
        // "Cancel" once the splash has closed, as the soak run's pads do, and
        // only then does the level list take its row.
        pads = (folder / "soak.pads").string();
        FILE* file = std::fopen(pads.c_str(), "w");
        std::fprintf(file, "0 0 plug\n720 0 buttons=B\n722 0 buttons=\n");
        std::fclose(file);
    }

    std::string pads;
};

TEST_P(LevelCannotLoad, TheGameGoesBackToTheFrontEndAndSaysSo)
{
    const std::string why = Damage();
    Run({"mode=CMode_Frontend", "mode=LoadFailProbe", "soak"}, -1, pads);
    EXPECT_NE(log.find("CMode_Game: level 'Bot Boneyard' (world 'Zarvos_Pit') cannot be loaded: " + why +
                       "; back to the front end\n"),
              std::string::npos)
        << log;
    // From the splash's end: the level's load, then the way back to the front-end level; never play.
    EXPECT_EQ(Road([](const SLoadFrame& frame) { return frame.state == 11; }),
              (std::vector<int>{11, 12, 13, 14, 30, 20, 1, 9, 11, 12, 13, 14, 26, 25}));
    ASSERT_FALSE(g_loadFrames.empty());
    EXPECT_EQ(g_loadFrames.back().level, "ZRK5FrontEnd");
    // The message shows over the main menu once the front end is idle and has
    // faded up (about a second), and not before.
    bool before = false;
    int shown = 0;
    for (const SLoadFrame& frame : g_loadFrames) {
        before = before || (frame.message && frame.state != 25);
        shown += frame.message && frame.state == 25;
    }
    EXPECT_FALSE(before);
    EXPECT_GE(shown, 120);
}

INSTANTIATE_TEST_SUITE_P(Cases, LevelCannotLoad, testing::ValuesIn(kLoadCases),
                         [](const testing::TestParamInfo<LoadCase>& info) { return info.param.name; });

// Level select's road (data/levelselect.pads, an empty card) chooses Bot
// Boneyard; after its opening movie the load finds the level's world, or its
// level package, missing from the disc, and the log names the package.
class LevelSelectRowMissing : public DamagedDiscRun {};

// Retraces, as the pad script counts them: the message over the front end,
// and the front end after the message has closed.
constexpr uint32_t kMessageFrame = 2100, kClosedFrame = 2400;

// The message's box, dark blue (11, 12, 69), with its white words and the A
// button's green glyph; the title's yellow letters above it.
bool BoxBlue(const uint8_t* p) { return p[0] < 30 && p[1] < 30 && p[2] > 50 && p[2] < 90; }
bool Words(const uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }
bool Glyph(const uint8_t* p) { return p[1] > 150 && p[0] < 100 && p[2] < 120; }
bool Title(const uint8_t* p) { return p[0] > 200 && p[1] > 170 && p[2] < 80; }

int Count(const std::vector<uint8_t>& rgba, int x0, int y0, int x1, int y1, bool (*test)(const uint8_t*))
{
    int found = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
            found += test(&rgba[(size_t(y) * 512 + size_t(x)) * 4]);
    return found;
}

TEST_P(LevelSelectRowMissing, TheChoiceEndsAtTheFrontEndWithTheMessage)
{
    const std::string why = Damage();
    cardFolder = (folder / "card").string();
    std::filesystem::create_directories(cardFolder);
    dumpFrames = (folder / "frames").string();
    drawFrames = {{int(kMessageFrame), int(kMessageFrame)}, {int(kClosedFrame), int(kClosedFrame)}};
    drawPixels = true;
    g_idleFramesToEnd = 600;
    Run({"mode=LoadFailProbe"}, -1, LEVELSELECT_PAD_SCRIPT);
    EXPECT_NE(log.find("CMode_Game: level 'Bot Boneyard' (world 'Zarvos_Pit') cannot be loaded: " + why +
                       "; back to the front end\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("PlayVideo Media\\ZRK5_CS1"), std::string::npos) << "the level was chosen";
    EXPECT_NE(log.find("CFPackageHandler: package '" + std::string(GetParam().missing) + "' is not on the disc"),
              std::string::npos)
        << "the missing package named";
    // From the level's world: given up at once, and the front-end level loaded again.
    EXPECT_EQ(Road([](const SLoadFrame& frame) { return frame.level == "Zarvos_Pit"; }),
              (std::vector<int>{14, 30, 20, 1, 9, 11, 12, 13, 14, 26, 25}));
    const auto at = [](uint32_t retrace) {
        for (const SLoadFrame& frame : g_loadFrames)
            if (frame.retrace == retrace)
                return frame;
        ADD_FAILURE() << "no frame at retrace " << retrace;
        return SLoadFrame{};
    };
    for (uint32_t retrace : {kMessageFrame, kClosedFrame}) {
        EXPECT_EQ(at(retrace).state, 25) << retrace;
        EXPECT_EQ(at(retrace).level, "ZRK5FrontEnd") << retrace;
    }
    EXPECT_TRUE(at(kMessageFrame).message);
    EXPECT_FALSE(at(kClosedFrame).message);

    // The message in its box in the middle of the screen (pixels 136 to 376
    // across, 183 to 265 down), over the front end with its title.
    const auto frame = [&](uint32_t retrace) {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%05u.png", retrace);
        std::vector<uint8_t> rgba;
        int width = 0, height = 0;
        EXPECT_TRUE(plReadPNG((folder / "frames" / name).c_str(), &width, &height, &rgba)) << name;
        rgba.resize(size_t(512) * 448 * 4);
        return rgba;
    };
    const std::vector<uint8_t> message = frame(kMessageFrame), closed = frame(kClosedFrame);
    EXPECT_GT(Count(message, 140, 186, 372, 262, BoxBlue), 2500) << "the box";
    EXPECT_GT(Count(message, 140, 186, 372, 262, Words), 600) << "its words";
    EXPECT_GT(Count(message, 300, 200, 372, 240, Glyph), 60) << "the A button's glyph";
    EXPECT_GT(Count(message, 100, 70, 410, 155, Title), 4000) << "the title";
    EXPECT_EQ(Count(closed, 140, 186, 372, 262, BoxBlue), 0) << "the box gone";
    EXPECT_GT(Count(closed, 100, 70, 410, 155, Title), 4000) << "the title";
}

INSTANTIATE_TEST_SUITE_P(Cases, LevelSelectRowMissing, testing::Values(kLoadCases[0], kLoadCases[1]),
                         [](const testing::TestParamInfo<LoadCase>& info) { return info.param.name; });

// From Bot Boneyard in play (level select's road on a copy of the disc) the
// next row is requested, as "Next level" does, and the lab's world is not on
// the disc: the load goes through the menus of play, is given up, and the
// game goes back to the front end with the message.
class NextRowMissing : public DamagedDiscRun {};

TEST_P(NextRowMissing, TheGameGoesBackToTheFrontEndAndSaysSo)
{
    Damage();
    cardFolder = (folder / "card").string();
    std::filesystem::create_directories(cardFolder);
    g_rowFromPlay = 3;
    Run({"mode=LoadFailProbe"}, -1, LEVELSELECT_PAD_SCRIPT);
    EXPECT_NE(log.find("CFPackageHandler: package 'cutscenetest2_fetm' is not on the disc"), std::string::npos)
        << log;
    EXPECT_NE(log.find("CMode_Game: level 'Vezez's Lab Cutscene' (world 'CutsceneTest2') cannot be loaded: world "
                       "'CutsceneTest2' has no script that can be read; back to the front end\n"),
              std::string::npos)
        << log;
    // The request's state 20 passes within the probe's frame.
    EXPECT_EQ(Road([](const SLoadFrame& frame) { return frame.state == 17; }),
              (std::vector<int>{17, 21, 11, 12, 13, 14, 30, 20, 1, 9, 11, 12, 13, 14, 26, 25}));
    ASSERT_FALSE(g_loadFrames.empty());
    EXPECT_EQ(g_loadFrames.back().level, "ZRK5FrontEnd");
    int shown = 0;
    for (const SLoadFrame& frame : g_loadFrames)
        shown += frame.message && frame.state == 25;
    EXPECT_GE(shown, 120);
}

const LoadCase kLabMissing[] = {
    {"LabWorldMissing", "cutscenetest2_fetm",
     [](Disc& disc) -> std::string {
         disc.Drop(disc.Package("cutscenetest2_fetm"));
         return "world 'CutsceneTest2' has no script that can be read";
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, NextRowMissing, testing::ValuesIn(kLabMissing),
                         [](const testing::TestParamInfo<LoadCase>& info) { return info.param.name; });

}   // namespace
