// Zarvos Pit's bonus maze, headless, with its pad script (data/bonusmaze.pads)
// on an empty card folder: a probe mode notes each frame the maze manager's
// state, score and lives, the game's 3D-maze flag, the current character,
// where the face is worn, and the player's score and lives.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../Framework/GameBootEnv.h"
#include "Characters/CPropGulpo.h"
#include "Dialogue/CGulpoAttachmentManager.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CMode_Game.h"
#include "MiniGames/CMazeManager.h"
#include "MiniGames/CPropMazeGulpo.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFFactoryClass.h"
#include "feCore/CFModeStack.h"
#include "frRuntime/CFWorldNode.h"
#include "TestPaths.h"

namespace {

constexpr int kFrames = 3600;

struct SMazeFrame {
    int state = -1;            // the maze manager's, -1 without one
    bool mazeFlag = false;     // the game's 3D-maze flag
    int running = 0;
    int mazeScore = 0, mazeLives = 0;
    std::string current;       // the current character's node name
    std::string faceOn;        // the node the face is worn by
    int score = 0, lives = 0;  // the player's
};
std::vector<SMazeFrame> g_maze;

class BonusMazeProbe : public CFMode {
public:
    BonusMazeProbe() : CFMode("BonusMazeProbe")
    {
        SetPollFlags(fFocusBit(FMODEFOCUS_UPDATE), 0xFFFFFFFF);
        fPhaseOrder[FMODEFOCUS_UPDATE] = -10;
        fBehaviour[FMODEFOCUS_UPDATE] = FMODEBEHAVIOUR_ALWAYS;
    }
    void Update() override
    {
        SMazeFrame frame;
        if (CMode_Game* game = CMode_Game::Get()) {
            if (CMazeManager* maze = game->m_pMazeManager) {
                frame.state = maze->m_state;
                frame.running = maze->m_running;
                frame.mazeScore = maze->m_score;
                frame.mazeLives = maze->m_lives;
                if (maze->m_pMazeGulpo && maze->m_pMazeGulpo->m_pFaceAttachments &&
                    maze->m_pMazeGulpo->m_pFaceAttachments->m_pCharacter)
                    frame.faceOn = maze->m_pMazeGulpo->m_pFaceAttachments->m_pCharacter->fName;
            }
            frame.mazeFlag = game->m_gameFlags & GAMEFLAG_MAZE3D;
            frame.score = game->m_player.Score();
            frame.lives = game->m_player.Lives();
        }
        if (CPropCharacter* current = CCharacterManager::CurrentCharacter())
            frame.current = current->fName;
        g_maze.push_back(frame);
    }
};

struct ZarvosBonusMaze : GameBoot {
    void SetUp() override
    {
        GameBoot::SetUp();
        g_maze.clear();
        noofRegisteredClasses = 0;
        feRegisterClass("BonusMazeProbe",
                        [] { return static_cast<CFFactoryClass*>(new ("File", 0, BALLOC_GAME) BonusMazeProbe); });
        disc = DEMO_DISC_PATH;
        cardFolder = testing::TempDir() + "bonusmaze-card-" + std::to_string(getpid());
        std::filesystem::remove_all(cardFolder);
        std::filesystem::create_directories(cardFolder);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(cardFolder);
        GameBoot::TearDown();
    }
};

// The manager's states in order: loading behind the fade, the countdown,
// play, complete, the restart's fade out (a bonus maze is left, not
// replayed) and the unloading that gives the level back. All the while the
// 3D-maze flag is up; in play and complete the maze hero, wearing the face,
// is the current character; at the end the flag is down, nothing runs, the level's hero is
// current again and wears his face, the maze's score is the player's, with
// a life more, and all three maze lives were kept.
TEST_F(ZarvosBonusMaze, TheMazesStatesRunInTurnAndTheLevelComesBackWithTheScoreAndALife)
{
    Run({"mode=BonusMazeProbe"}, kFrames, BONUSMAZE_PAD_SCRIPT);
    EXPECT_EQ(plExitStatus(), 0);
    EXPECT_EQ(log.find("Memory leaks detected"), std::string::npos) << log;
    EXPECT_NE(log.find("Resource list is clean"), std::string::npos) << log;
    ASSERT_EQ(g_maze.size(), size_t(kFrames));

    size_t started = 0;
    while (started < g_maze.size() && !g_maze[started].mazeFlag)
        started++;
    ASSERT_LT(started, g_maze.size()) << "the token never started the maze";
    std::vector<int> states;
    for (size_t i = started; i < g_maze.size(); i++)
        if (states.empty() || states.back() != g_maze[i].state)
            states.push_back(g_maze[i].state);
    EXPECT_EQ(states, (std::vector<int>{MAZESTATE_LOADING, MAZESTATE_ENTRY, MAZESTATE_ACTIVE, MAZESTATE_COMPLETE,
                                        MAZESTATE_RESTART, MAZESTATE_UNLOADING}));

    const SMazeFrame before = g_maze[started - 1];
    EXPECT_EQ(before.current, "Gulpo");
    size_t ended = started;
    while (ended < g_maze.size() && g_maze[ended].mazeFlag)
        ended++;
    ASSERT_LT(ended + 60, g_maze.size()) << "the level never came back";
    size_t active = started;
    while (g_maze[active].state != MAZESTATE_ACTIVE)
        active++;
    for (size_t i = active; g_maze[i].state == MAZESTATE_ACTIVE || g_maze[i].state == MAZESTATE_COMPLETE; i++) {
        ASSERT_EQ(g_maze[i].current, "BonusGulpo") << i;
        ASSERT_EQ(g_maze[i].faceOn, "BonusGulpo") << i;
        ASSERT_EQ(g_maze[i].mazeLives, 3) << i;
    }
    const SMazeFrame& last = g_maze.back();
    EXPECT_FALSE(last.mazeFlag);
    EXPECT_EQ(last.running, 0);
    EXPECT_EQ(last.state, MAZESTATE_UNLOADING);
    EXPECT_EQ(last.current, "Gulpo");
    EXPECT_EQ(last.faceOn, "Gulpo");
    // Every dot (72) at 10 and every pill (4) at 50, and the ghosts eaten on top.
    EXPECT_GE(last.mazeScore, 72 * 10 + 4 * 50);
    EXPECT_EQ(last.score - before.score, last.mazeScore);
    EXPECT_EQ(last.lives, before.lives + 1);
}

}   // namespace
