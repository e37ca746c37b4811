// A test maze played from level select, headless, with its pad script
// (data/testmaze.pads) on an empty card folder: a probe mode notes each frame
// the game's state and level, the maze manager's state, type and score, the
// runner's tile, the screens up and maze 29's high-score table.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../Framework/GameBootEnv.h"
#include "../Framework/GameProbe.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Saves/CHighscore.h"
#include "FrontEnd/CFrontEnd_Manager.h"
#include "MiniGames/CMazeManager.h"
#include "MiniGames/CPropMazeGulpo.h"
#include "Platform/plVideo.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFFactoryClass.h"
#include "TestPaths.h"

namespace {

constexpr int kRetraces = 10600;

struct SRoadFrame {
    uint32_t retrace = 0;   // the pad script's count
    int gameState = -1;
    std::string level;   // the level world's name
    bool mazeFlag = false;
    int mazeState = -1, mazeType = -1;
    int score = 0, lives = 0;
    int tile[2] = {-1, -1};
    uint32_t screens = 0;
    uint32_t tableScore = 0;   // the score of the 10th place in maze 29's table
    char initials[4] = {};
};
std::vector<SRoadFrame> g_road;

class TestMazeProbe : public CProbeMode {
public:
    TestMazeProbe() : CProbeMode("TestMazeProbe") {}
    void Update() override
    {
        SRoadFrame frame;
        frame.retrace = VIGetRetraceCount();
        if (CMode_Game* game = CMode_Game::Get()) {
            frame.gameState = game->m_gameState;
            if (game->m_pLevelWorld)
                frame.level = game->m_pLevelWorld->fWorldName;
            frame.mazeFlag = game->m_gameFlags & GAMEFLAG_MAZE3D;
            if (CMazeManager* maze = game->m_pMazeManager) {
                frame.mazeState = maze->m_state;
                frame.mazeType = maze->m_mazeType;
                frame.score = maze->m_score;
                frame.lives = maze->m_lives;
                if (maze->m_pMazeGulpo) {
                    frame.tile[0] = maze->m_pMazeGulpo->m_tile[0];
                    frame.tile[1] = maze->m_pMazeGulpo->m_tile[1];
                }
            }
            for (int n = 0; game->m_pFrontEndManager && n < FRONTEND_COMPONENTS; n++)
                if (game->m_pFrontEndManager->IsActive(n))
                    frame.screens |= 1u << n;
            SLevelHighscore table;
            if (game->m_pHighscore && CHighscore::TableOf(ELevelNames(LEVEL_TESTMAZE29 - 3), &table)) {
                frame.tableScore = game->m_pHighscore->Score(table, HIGHSCORE_ENTRIES - 1);
                game->m_pHighscore->Initials(table, HIGHSCORE_ENTRIES - 1, frame.initials);
            }
        }
        g_road.push_back(frame);
    }
};

struct TestMazeRoad : GameBoot {
    void SetUp() override
    {
        GameBoot::SetUp();
        g_road.clear();
        noofRegisteredClasses = 0;
        feRegisterClass("TestMazeProbe",
                        [] { return static_cast<CFFactoryClass*>(new ("File", 0, BALLOC_GAME) TestMazeProbe); });
        disc = DEMO_DISC_PATH;
        cardFolder = testing::TempDir() + "testmaze-card-" + std::to_string(getpid());
        std::filesystem::remove_all(cardFolder);
        std::filesystem::create_directories(cardFolder);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(cardFolder);
        GameBoot::TearDown();
    }
};

// The maze chosen in level select loads and starts as a high-score maze; it
// runs its states in turn: played, lost, the score entered and saved, replayed,
// lost again and left. The first loss's 860 points take the tenth place of
// the maze's table (level id 18 less 3), where 600 stood, with the initials
// entered; the options go to the card; the replay starts from nothing with
// three lives, its 110 points take no place, and leaving it ends the game:
// the front end's level loads and idles.
TEST_F(TestMazeRoad, ATestMazeFromLevelSelectIsLostEntersItsTableIsReplayedAndLeft)
{
    Run({"mode=TestMazeProbe"}, kRetraces, TESTMAZE_PAD_SCRIPT);
    EXPECT_EQ(plExitStatus(), 0);
    EXPECT_EQ(log.find("Memory leaks detected"), std::string::npos) << log;
    EXPECT_NE(log.find("TestMaze29: the maze starts"), std::string::npos) << log;
    EXPECT_EQ(log.find("not on the disc"), std::string::npos) << log;
    ASSERT_FALSE(g_road.empty());

    size_t started = 0;
    while (started < g_road.size() && !g_road[started].mazeFlag)
        started++;
    ASSERT_LT(started, g_road.size()) << "no maze started";
    EXPECT_EQ(g_road[started].level, "TestMaze29");
    EXPECT_EQ(g_road[started].mazeType, MAZETYPE_HIGHSCORE);
    EXPECT_EQ(g_road[started - 1].tableScore, 600u);
    EXPECT_STREQ(g_road[started - 1].initials, "JIB");
    size_t ended = started;
    while (ended < g_road.size() && g_road[ended].mazeFlag)
        ended++;
    ASSERT_LT(ended, g_road.size()) << "the maze was never left";
    std::vector<int> states;
    for (size_t i = started; i < ended; i++)
        if (states.empty() || states.back() != g_road[i].mazeState)
            states.push_back(g_road[i].mazeState);
    EXPECT_EQ(states, (std::vector<int>{MAZESTATE_LOADING, MAZESTATE_ENTRY, MAZESTATE_ACTIVE, MAZESTATE_LOST,
                                        MAZESTATE_HIGHSCOREENTRY, MAZESTATE_SAVEHIGHSCORES, MAZESTATE_RESTART,
                                        MAZESTATE_LOADING, MAZESTATE_ENTRY, MAZESTATE_ACTIVE, MAZESTATE_LOST,
                                        MAZESTATE_RESTART, MAZESTATE_UNLOADING}));
    // The first loss and its place.
    size_t lost = started;
    while (lost < ended && g_road[lost].mazeState != MAZESTATE_LOST)
        lost++;
    ASSERT_LT(lost, ended);
    EXPECT_EQ(g_road[lost].score, 860);
    EXPECT_EQ(g_road[lost].lives, 0);
    size_t saving = lost;
    while (saving < ended && g_road[saving].mazeState != MAZESTATE_SAVEHIGHSCORES)
        saving++;
    ASSERT_LT(saving, ended);
    EXPECT_EQ(g_road[saving].tableScore, 860u);
    EXPECT_STREQ(g_road[saving].initials, "AAA");
    EXPECT_TRUE(g_road[saving].screens & 1u << FRONTEND_LOADSAVE);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(cardFolder) / "OPTZRK5")) << "the options saved";
    // The replay.
    size_t replay = saving;
    while (replay < ended && g_road[replay].mazeState != MAZESTATE_ENTRY)
        replay++;
    ASSERT_LT(replay, ended);
    EXPECT_EQ(g_road[replay].score, 0);
    EXPECT_EQ(g_road[replay].lives, 3);
    EXPECT_EQ(g_road[ended - 1].score, 110);
    EXPECT_EQ(g_road[ended - 1].tableScore, 860u) << "the replay's score takes no place";
    // Left: the game goes back to the front end's level.
    const SRoadFrame& last = g_road.back();
    EXPECT_EQ(last.gameState, 25);
    EXPECT_EQ(last.level, "ZRK5FrontEnd");
    EXPECT_FALSE(last.mazeFlag);
}

}   // namespace
