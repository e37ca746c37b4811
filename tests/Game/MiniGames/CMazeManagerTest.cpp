// The maze manager's play worked by hand: the dots of a standard maze with
// its fruit, robot and completion, the ghost chain's scores, the fruit
// slots by play time, catches, the won-maze mask and its card, what a maze
// gives back when it is left, dots eaten off the grid, and the high-score
// table asked and entered.
#include "Game/MiniGames/MazeTestEnv.h"
#include "Game/FrontEnd/RecordingScreens.h"
#include "Dialogue/CConversationManager.h"
#include "Dialogue/CSpeechManager.h"
#include "FrontEnd/CComponent_Hud.h"
#include "FrontEnd/CFrontEnd_Manager.h"
#include "Framework/Saves/CHighscore.h"
#include "MiniGames/CPropMazeGhost.h"
#include "MiniGames/CPropMazeGulpo.h"
#include "MiniGames/CPropMazeMunDotRobot.h"

namespace {

struct MazePlay : MazeTest {
    void SetUp() override
    {
        MazeTest::SetUp();
        Grid({"S. ", ".. "});
        hero = Character<CPropMazeGulpo, CECMazeGulpo>();
        maze->m_pMazeGulpo = hero;
        robot = Character<CPropMazeMunDotRobot, CECMazeMunDotRobot>();
        maze->m_pMunDotRobot = robot;
        maze->m_state = MAZESTATE_ACTIVE;
        maze->m_lives = 3;
        maze->m_score = 0;
    }
    CPropMazeGulpo* hero = nullptr;
    CPropMazeMunDotRobot* robot = nullptr;
};

// 240 dots and 4 pills: fruit at 70 and 170, the robot at the 209th item, completion at the 244th.
TEST_F(MazePlay, AStandardMazesDotsBringFruitTheRobotAndTheEnd)
{
    maze->m_dotsAtStart = 240;
    maze->m_powerPillCount = 4;
    maze->m_dotsEaten = 0;
    maze->m_fruitGenerated = 0;
    robot->m_hasEntry = 1;
    std::vector<int> fruitAt, robotAt;
    int completedAt = 0;
    for (int item = 1; item <= 244 && !completedAt; item++) {
        const int fruitBefore = maze->m_fruitGenerated;
        const int startedBefore = robot->m_started;
        maze->IncreaseMunDotsEaten();
        if (maze->m_fruitGenerated != fruitBefore)
            fruitAt.push_back(item);
        if (robot->m_started != startedBefore)
            robotAt.push_back(item);
        if (maze->m_state == MAZESTATE_COMPLETE)
            completedAt = item;
    }
    EXPECT_EQ(fruitAt, (std::vector<int>{70, 170}));
    EXPECT_EQ(robotAt, (std::vector<int>{209}));
    EXPECT_EQ(completedAt, 244);
    EXPECT_EQ(maze->m_completed, 1);
}

TEST_F(MazePlay, WithoutExtrasTheRobotNeverStarts)
{
    maze->m_noExtras = 1;
    maze->m_dotsAtStart = 10;
    robot->m_hasEntry = 1;
    maze->IncreaseMunDotsEaten();
    EXPECT_EQ(robot->m_started, 0);
    maze->m_noExtras = 0;
}

// 200, 400, 800, 1600, then nothing; the chain starts again after the pill or a catch.
TEST_F(MazePlay, GhostsEatenInARowScoreDoublingUpToFour)
{
    for (int i = 0; i < 5; i++)
        maze->GhostEaten(1);
    EXPECT_EQ(maze->m_score, 200 + 400 + 800 + 1600);
    maze->GhostEaten(0);
    EXPECT_EQ(maze->m_score, 3000) << "an eating that does not count";
    maze->PowerPillExpired(1);
    maze->GhostEaten(1);
    EXPECT_EQ(maze->m_score, 3200);
    maze->GulpoCaught();
    maze->GhostEaten(1);
    EXPECT_EQ(maze->m_score, 3400);
}

TEST_F(MazePlay, FruitSlotsByPlayTime)
{
    const struct {
        float time;
        int column, slot;
    } cases[] = {{12.5f, 0, 1}, {40.0f, 1, 2}, {0.0f, 0, 5}, {10.0f, 0, 3}, {14.0f, 0, 2}, {99.0f, 0, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(CMazeManager::FruitSlotForTime(c.time, c.column), c.slot) << c.time << " " << c.column;
}

TEST_F(MazePlay, CatchesCostLivesUnlessBlinkingAndTheThirdLoses)
{
    hero->m_blinkTime = 30.0f;
    EXPECT_EQ(maze->GulpoCaught(), 0);
    EXPECT_EQ(maze->m_lives, 3);
    hero->m_blinkTime = 0.0f;
    EXPECT_EQ(maze->GulpoCaught(), 1);
    EXPECT_EQ(hero->m_caught, 1);
    EXPECT_EQ(maze->GulpoCaught(), 0) << "already caught";
    hero->m_caught = 0;
    EXPECT_EQ(maze->GulpoCaught(), 1);
    EXPECT_EQ(maze->m_state, MAZESTATE_ACTIVE);
    hero->m_caught = 0;
    EXPECT_EQ(maze->GulpoCaught(), 1);
    EXPECT_EQ(maze->m_lives, 0);
    EXPECT_EQ(maze->m_state, MAZESTATE_LOST);
    EXPECT_EQ(hero->m_caught, 0) << "the last life: no respawn";
}

// A level maze's index sets its bit of the mask (none outside 0 to 31); card
// 48 comes once the mask exceeds 0x3FFFE.
TEST_F(MazePlay, TheWonMazeMaskAndItsCard)
{
    const struct {
        int index;
        uint32_t before, after;
        bool card;
    } cases[] = {
        {-1, 0, 0, false},           {0, 0, 1, false},
        {17, 0xFFFF, 0x2FFFF, false}, {31, 0, 0x80000000u, true},
        {32, 0, 0, false},           {64, 0, 0, false},
        {1, 0x3FFFC, 0x3FFFE, false}, {0, 0x3FFFE, 0x3FFFF, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        static_cast<CECMazeCellArray*>(maze->m_pCells->fEntityClass)->fMazeNumber = c.index;
        game->m_unlockables = {};
        game->m_unlockables.SetU32(UNLOCK_MAZEMASK, c.before);
        maze->m_mazeType = MAZETYPE_LEVEL;
        maze->m_won = 0;
        maze->CompleteMazeGame();
        EXPECT_EQ(game->m_unlockables.U32(UNLOCK_MAZEMASK), c.after);
        EXPECT_EQ((game->m_unlockables.U32(UNLOCK_CARDS + 4) >> 16) & 1u, c.card ? 1u : 0u);
        EXPECT_EQ(maze->m_won, 1) << "won whatever its bit";
        EXPECT_EQ(maze->m_state, MAZESTATE_COMPLETE);
    }
    // A level whose maze is done already sets no bit.
    level->m_levelFlags |= LEVELFLAG_MAZEDONE;
    game->m_pLevelWorld = level;
    game->m_unlockables = {};
    static_cast<CECMazeCellArray*>(maze->m_pCells->fEntityClass)->fMazeNumber = 3;
    maze->CompleteMazeGame();
    EXPECT_EQ(game->m_unlockables.U32(UNLOCK_MAZEMASK), 0u);
    game->m_pLevelWorld = nullptr;
}

TEST_F(MazePlay, ADotOffTheGridMarksNoTileButScoresAndCounts)
{
    maze->m_dotsAtStart = 100;
    float origin[4];
    maze->GetMazeTilePosition(origin, 0, 0);
    const float cases[][4] = {{origin[0] + 50.0f, 0.0f, origin[2], 1.0f}, {-5000.0f, 0.0f, 99999.0f, 1.0f}};
    maze->SetMazeTileMunDotCollected(1, 0, 0);
    maze->EatMunDot(cases[0]);
    EXPECT_EQ(maze->GetMazeTileMunDotCollected(1, 0), 1);
    maze->EatMunDot(cases[1]);
    maze->EatMunDot(nullptr);
    EXPECT_EQ(maze->m_dotsEaten, 3);
    EXPECT_EQ(maze->m_score, 30);
    for (int z = 0; z < 2; z++)
        for (int x = 0; x < 6; x++)
            EXPECT_EQ(maze->GetMazeTileMunDotCollected(x, z), x == 1 && z == 0 ? 1 : 0);
}

// Leaving a bonus maze: the score always, a life only when won; a level
// maze's score only when won; a test maze's nothing: it quits the game.
TEST_F(MazePlay, LeavingGivesTheScoreAndALifeByType)
{
    const struct {
        EPSEMazeType type;
        int completed, scoreGained, livesGained;
    } cases[] = {
        {MAZETYPE_BONUS, 0, 500, 0},
        {MAZETYPE_BONUS, 1, 500, 1},
        {MAZETYPE_LEVEL, 0, 0, 0},
        {MAZETYPE_LEVEL, 1, 500, 0},
        {MAZETYPE_HIGHSCORE, 1, 0, 0},
    };
    for (const auto& c : cases) {
        const int score = game->m_player.Score();
        const int lives = game->m_player.Lives();
        maze->m_mazeType = c.type;
        maze->m_completed = c.completed;
        maze->m_score = 500;
        maze->m_running = 1;
        maze->m_state = MAZESTATE_UNLOADING;
        maze->m_firstLoadingFrame = 0;
        maze->m_pDroppedSector = nullptr;
        game->m_gameFlags |= GAMEFLAG_MAZE3D;
        maze->Update();
        EXPECT_EQ(game->m_player.Score() - score, c.scoreGained);
        EXPECT_EQ(game->m_player.Lives() - lives, c.livesGained);
        EXPECT_EQ(game->m_gameFlags & GAMEFLAG_MAZE3D, 0u);
        if (c.type == MAZETYPE_LEVEL) {
            EXPECT_EQ(maze->m_running, 0);
        }
        if (c.type == MAZETYPE_HIGHSCORE) {
            EXPECT_EQ(game->m_gameState, 30) << "a test maze left quits the game";
        }
    }
}

}   // namespace

namespace {

// A test maze asks the table of its level id less 3 (the confirm screen's
// numbering of these rows): a ranking score opens high-score entry by the
// attempt's path; a score below the table, or another kind of maze, does not.
TEST_F(MazePlay, ATestMazeAsksTheTableItEnters)
{
    game->m_currentLevelInfo.m_levelId = ELevelNames(5);
    const struct {
        EPSEMazeType type;
        int score, ranks;
    } cases[] = {{MAZETYPE_HIGHSCORE, 2000000000, 1}, {MAZETYPE_HIGHSCORE, 0, 0}, {MAZETYPE_BONUS, 2000000000, 0}};
    for (const auto& c : cases) {
        maze->m_mazeType = c.type;
        maze->m_score = c.score;
        maze->m_highscoreQuery = {};
        EXPECT_EQ(maze->ProcessHighscore(), c.ranks) << c.score;
        if (c.type == MAZETYPE_HIGHSCORE) {
            SHighscoreQueryResult expected{};
            game->m_pHighscore->QueryHighscore(ELevelNames(2), &expected, (unsigned long)(c.score));
            EXPECT_EQ(maze->m_highscoreQuery.position, expected.position);
        }
    }
    maze->m_mazeType = MAZETYPE_HIGHSCORE;
    maze->m_score = 2000000000;
    maze->m_state = MAZESTATE_LOST;
    maze->m_timer = 0.0f;
    maze->Update();
    EXPECT_EQ(maze->m_state, MAZESTATE_HIGHSCOREENTRY);
    EXPECT_EQ(maze->m_highscorePath, 1);
}

}   // namespace

namespace {

// The level's speech and conversations are paused while a maze runs and a subtitle on the HUD is hidden
// with the time it had left; when the maze ends they go on and the subtitle shows again for that time.
TEST_F(MazePlay, TheLevelsSpeechAndSubtitleWaitForTheMaze)
{
    CSpeechManager* speech = game->m_pSpeechManager;
    ASSERT_NE(speech, nullptr);
    auto* hud = new ("File", 0, BALLOC_GAME) CComponent_Hud;
    game->m_pHud = hud;
    CFrontEnd_Manager* made = nullptr;
    if (!game->m_pFrontEndManager)
        game->m_pFrontEndManager = made = new ("File", 0, BALLOC_GAME) CFrontEnd_Manager;
    const bool wasActive = game->m_pFrontEndManager->m_records[FRONTEND_HUD].active;
    game->m_pFrontEndManager->m_records[FRONTEND_HUD].active = true;
    hud->m_items[HUDITEM_SUBTITLE].state = HUDSLIDE_ON;
    hud->m_items[HUDITEM_SUBTITLE].stayTime = 3.0f;

    ASSERT_NE(game->m_pConversationManager, nullptr);
    maze->StartLevel(MAZETYPE_BONUS);
    EXPECT_EQ(speech->m_paused, 1);
    EXPECT_TRUE(game->m_pConversationManager->m_flags & CONVERSATION_PAUSED);
    EXPECT_EQ(speech->m_subtitleHidden, 1);
    EXPECT_EQ(hud->m_items[HUDITEM_SUBTITLE].stayTime, 0.0f);
    maze->EndMunMaze(1);
    EXPECT_EQ(speech->m_paused, 0);
    EXPECT_FALSE(game->m_pConversationManager->m_flags & CONVERSATION_PAUSED);
    EXPECT_EQ(speech->m_subtitleHidden, 0);
    EXPECT_EQ(hud->m_items[HUDITEM_SUBTITLE].state, uint32_t(HUDSLIDE_INREQUESTED));
    EXPECT_EQ(hud->m_items[HUDITEM_SUBTITLE].stayTime, 3.0f);

    game->m_pFrontEndManager->m_records[FRONTEND_HUD].active = wasActive;
    if (made) {
        game->m_pFrontEndManager = nullptr;
        delete made;
    }
    game->m_pHud = nullptr;
    delete hud;
}

}   // namespace

namespace {

// The save after a test maze's high-score entry, by the card's answers: saved at once; failed, asked again
// and saved; failed and declined (the load/save screen closed). Each ends in the replay-or-leave state.
TEST_F(MazePlay, TheHighScoreSaveByTheCardsAnswers)
{
    enum Path { SAVED, FAILED_THEN_SAVED, DECLINED };
    ASSERT_NE(game->m_pFrontEndManager, nullptr);
    RecordingScreens screens;
    screens.Install(game->m_pFrontEndManager);
    for (Path path : {SAVED, FAILED_THEN_SAVED, DECLINED}) {
        SCOPED_TRACE(int(path));
        screens.confirmScreen->starts = screens.loadSaveScreen->starts = screens.loadSaveScreen->stops = 0;
        maze->m_mazeType = MAZETYPE_HIGHSCORE;
        maze->m_highscorePath = 1;
        maze->m_state = MAZESTATE_HIGHSCOREENTRY;
        maze->Update();
        ASSERT_EQ(maze->m_state, MAZESTATE_SAVEHIGHSCORES);
        EXPECT_EQ(screens.loadSaveScreen->starts, 1);
        EXPECT_EQ(screens.loadSaveScreen->m_operation, LOADSAVE_SAVEOPTIONS);
        maze->Update();
        EXPECT_EQ(maze->m_state, MAZESTATE_SAVEHIGHSCORES) << "while the card works";
        if (path != SAVED) {
            screens.SaveEnds(LOADSAVE_FAILED);
            maze->Update();
            ASSERT_EQ(maze->m_state, MAZESTATE_CANCELSAVE);
            EXPECT_EQ(screens.confirmScreen->starts, 1) << "asked";
            maze->Update();
            EXPECT_EQ(maze->m_state, MAZESTATE_CANCELSAVE) << "while asked";
            screens.Answer(path == DECLINED ? 1 : 2);
            maze->Update();
        }
        if (path != DECLINED) {
            EXPECT_EQ(maze->m_state, MAZESTATE_SAVEHIGHSCORES);
            EXPECT_EQ(screens.loadSaveScreen->starts, path == SAVED ? 1 : 2);
            screens.SaveEnds(LOADSAVE_DONE);
            maze->Update();
        }
        EXPECT_EQ(maze->m_state, MAZESTATE_RESTART);
        EXPECT_EQ(screens.loadSaveScreen->stops, path == DECLINED ? 1 : 0);
    }
    screens.Remove();
}

}   // namespace
