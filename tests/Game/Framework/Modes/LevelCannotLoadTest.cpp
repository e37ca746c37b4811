// A level that cannot be loaded, chosen by the soak from a damaged copy of
// the demo disc: its world's script package taken out, its level package
// taken out, its script's version flipped, or the master's entry count
// lowered below its names so that the level's packages are hidden. Each time
// the log says why, the game goes back to the front-end level, and the main
// menu shows the message that the level could not be loaded.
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
#include "bKernel/bStringTable.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFFactoryClass.h"
#include "TestPaths.h"

namespace {

struct SLoadFrame {
    int state = -1;
    std::string level;       // the level world's name
    bool message = false;    // the confirm screen shows the level-cannot-load message
};
std::vector<SLoadFrame> g_loadFrames;

// Records the game's state each frame; ends the run 200 frames into the
// front end's idle state, or after 6,000 frames.
class LoadFailProbe : public CProbeMode {
public:
    LoadFailProbe() : CProbeMode("LoadFailProbe") {}
    void Update() override
    {
        CMode_Game* game = CMode_Game::Get();
        if (!game)
            return;
        SLoadFrame frame;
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
        int idle = 0;
        for (const SLoadFrame& seen : g_loadFrames)
            idle += seen.state == 25;
        if (idle >= 200 || g_loadFrames.size() >= 6000)
            plRequestQuit(true);
    }
};

struct LoadCase {
    const char* name;
    // Damages the master; the reason the log gives.
    std::string (*damage)(Disc& disc);
};

const LoadCase kLoadCases[] = {
    {"WorldScriptPackageMissing",
     [](Disc& disc) -> std::string {
         disc.Drop(disc.Package("zarvos_pit_fetm"));
         return "world 'Zarvos_Pit' has no script that can be read";
     }},
    {"LevelPackageMissing",
     [](Disc& disc) -> std::string {
         disc.Drop(disc.Package("s_zarvos_pit"));
         return "package 's_Zarvos_Pit' is not on the disc";
     }},
    {"ScriptVersionFlipped",
     [](Disc& disc) -> std::string {
         const Disc::Entry script = disc.In("zarvos_pit_fetm", "zarvos_pit.fetm");
         disc.bytes.at(script.data + 1) ^= 4;
         return "world 'Zarvos_Pit' has no script that can be read";
     }},
    {"MasterCountBelowItsNames",
     [](Disc& disc) -> std::string {
         // Both of the level's world packages lie past the count.
         const Disc::Entry script = disc.Package("zarvos_pit_fetm"), world = disc.Package("zarvos_pit_world");
         disc.Put(12, std::min(script.index, world.index));
         return "world 'Zarvos_Pit' has no script that can be read";
     }},
};

void PrintTo(const LoadCase& c, std::ostream* out) { *out << c.name; }

class LevelCannotLoad : public GameBoot, public testing::WithParamInterface<LoadCase> {
protected:
    void SetUp() override
    {
        GameBoot::SetUp();
        g_loadFrames.clear();
        noofRegisteredClasses = 0;
        feRegisterClass("LoadFailProbe",
                        [] { return static_cast<CFFactoryClass*>(new ("File", 0, BALLOC_GAME) LoadFailProbe); });
        folder = std::filesystem::temp_directory_path() /
                 ("gulpovia-levelload-" + std::to_string(getpid()) + "-" + GetParam().name);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // The movies, speech and music as they are; the master damaged.
        for (const auto& item : std::filesystem::directory_iterator(DEMO_DISC_PATH))
            if (item.path().filename() != "allpaks.gcp")
                std::filesystem::create_directory_symlink(std::filesystem::absolute(item.path()),
                                                          folder / item.path().filename());
        disc = folder.string();
        // No card in the slots: "Circle" answers the boot's card prompt with
        // "Cancel" once the splash has closed, as the soak run's pads do, and
        // only then does the level list take its row.
        pads = folder.string() + ".pads";
        FILE* file = std::fopen(pads.c_str(), "w");
        std::fprintf(file, "0 0 plug\n720 0 buttons=B\n722 0 buttons=\n");
        std::fclose(file);
    }
    void TearDown() override
    {
        EXPECT_EQ(plExitStatus(), 0);
        EXPECT_EQ(log.find("Memory leaks detected"), std::string::npos) << log;
        GameBoot::TearDown();
        std::filesystem::remove_all(folder);
        std::filesystem::remove(pads);
    }

    std::filesystem::path folder;
    std::string pads;
};

TEST_P(LevelCannotLoad, TheGameGoesBackToTheFrontEndAndSaysSo)
{
    Disc master = Disc::Read(std::filesystem::path(DEMO_DISC_PATH) / "allpaks.gcp");
    const std::string why = GetParam().damage(master);
    master.Write(folder / "allpaks.gcp");
    Run({"mode=CMode_Frontend", "mode=LoadFailProbe", "soak"}, -1, pads);
    EXPECT_NE(log.find("CMode_Game: level 'Bot Boneyard' (world 'Zarvos_Pit') cannot be loaded: " + why +
                       "; back to the front end\n"),
              std::string::npos)
        << log;
    // From the splash's end: the level's load, then the way back to the front-end level; never play.
    std::vector<int> road;
    for (const SLoadFrame& frame : g_loadFrames)
        if ((!road.empty() || frame.state == 11) && (road.empty() || road.back() != frame.state))
            road.push_back(frame.state);
    EXPECT_EQ(road, (std::vector<int>{11, 12, 13, 14, 30, 20, 1, 9, 11, 12, 13, 14, 26, 25}));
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

}   // namespace
