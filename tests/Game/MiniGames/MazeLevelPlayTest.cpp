// The maze of "levels\demo\maze" played to its ends, a maze of each type: a
// level maze won, a test maze lost with its high score entered, saved after
// a failed save and replayed, a bonus maze lost; on the way the pills and
// the ghosts drawn blue and flashing, an eaten ghost, a power-up, a dash
// strip, the dot robot, the wide-screen view and the mirror twin. What the
// pad is not the point of is done in code: the dots are taken through the
// dot manager, a ghost is put on the runner, the countdown is cut short.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

#include "MazeLevelEnv.h"
#include "Korba/Common/Src/bDisplay/bPictureCheck.h"
#include "Game/FrontEnd/RecordingScreens.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Util/MoveObjectToSector.h"
#include "GameSchema/fScriptHandlers.h"
#include "MiniGames/CMazeProps.h"
#include "MiniGames/CPropMazeMunDotRobot.h"
#include "frRuntime/CFWorldNodeEffect.h"
#include "Props/CFruitCollectible.h"

namespace {

struct MazeLevelPlay : MazeLevel, RecordingScreens {
    void SetUp() override
    {
        MazeLevel::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NE(game->m_pFrontEndManager, nullptr);
        Install(game->m_pFrontEndManager);
        for (int i = 0; i < MAZEGHOST_COUNT; i++)
            ghosts[i] = Get<CPropMazeGhost>(level, ("Ghost" + std::to_string(i)).c_str());
        robot = Get<CPropMazeMunDotRobot>(level, "Robot");
        ASSERT_NE(robot, nullptr);
    }
    void TearDown() override
    {
        Remove();
        MazeLevel::TearDown();
    }
    // A ghost put on the runner for a frame: the catch counts unless he blinks.
    void CatchRunner(CPropMazeGhost* ghost)
    {
        PutOnRunner(ghost);
        Play(1);
    }
    // The game's won-maze mask.
    uint32_t WonMask() const { return game->m_unlockables.U32(UNLOCK_MAZEMASK); }
    // A power-up of the kind shown and taken where the runner stands: the generator draws again until its
    // draw is that kind. The power-up, or null.
    CMazePowerUp* TakePowerUp(int kind)
    {
        CMazePowerUp* powerUp = nullptr;
        for (int draw = 0; draw < 32 && !(powerUp && powerUp->m_powerUpKind == kind); draw++) {
            maze->GeneratePowerUp();
            powerUp = maze->m_currentPowerUp >= 0 ? maze->m_pPowerUps[maze->m_currentPowerUp] : nullptr;
        }
        if (!powerUp || powerUp->m_powerUpKind != kind)
            return nullptr;
        PlayUntil([&] { return powerUp->m_state == COLLECTIBLE_COLLECTIBLE; }, 60);
        PutOnRunner(powerUp);
        Play(1);
        return powerUp;
    }

    CPropMazeGhost* ghosts[MAZEGHOST_COUNT] = {};
    CPropMazeMunDotRobot* robot = nullptr;
};

// The west end of row 9, where the runner sets off from the start without the stick: columns 5 to 8 hold dots,
// column 4 is wall.
bool RowNineWest(int x, int z) { return z == 9 && x >= 5 && x <= 8; }

// A level maze won: with all but row 9's last four dots taken and the four pills eaten, the runner eats a
// fleeing ghost put on him, then the four dots as he runs west; the maze is won (its bit, 3, in the mask, the
// syphon condition true), "MAZE_COMPLETE" gives way to Cross, the level comes back with the maze's score.
TEST_F(MazeLevelPlay, ALevelMazeWonSetsItsBitAndGivesTheLevelBackWithItsScore)
{
    const int scoreBefore = game->m_player.Score();
    const int livesBefore = game->m_player.Lives();
    game->m_unlockables.SetU32(UNLOCK_MAZEMASK, 0);
    StartMaze(MAZETYPE_LEVEL);
    EXPECT_EQ(maze->m_running, 1);
    EXPECT_EQ(maze->m_won, 0);
    EXPECT_EQ(maze->m_dotsAtStart, 240);
    ASSERT_NE(runner->fGetBody(), nullptr);
    EXPECT_TRUE(runner->fGetBody()->flags & BBODYFLAG_NOGRAVITY) << "the runner's body, flag 0x100";

    EXPECT_EQ(EatDotsBut(RowNineWest), 236);
    EXPECT_EQ(maze->m_dotsEaten, 236);
    EXPECT_EQ(maze->m_score, 2360);
    EXPECT_EQ(maze->m_fruitGenerated, 2) << "at 70 and 170 dots";
    // 240 dots and 4 pills less 236: 8 to eat, below 36.
    EXPECT_TRUE(robot->m_started);
    EXPECT_TRUE(robot->fFlags & FWORLDNODE_ENABLED);

    for (CPropMazeClassicPowerPellet* pill : maze->m_pPowerPills) {
        ASSERT_NE(pill, nullptr);
        pill->Collected(0);
    }
    EXPECT_EQ(maze->m_score, 2360 + 4 * 50);
    EXPECT_GT(runner->m_powerPillTime, 0.0f);
    EXPECT_EQ(runner->m_speedType, MAZEGULPO_NORMAL) << "set at his next update";
    ASSERT_NE(ghosts[0], nullptr);
    EXPECT_EQ(ghosts[0]->m_state, MAZEGHOSTSTATE_FLEE) << "type 0 is out of the house";
    Draw();
    bCheckPicture("maze/frightened.png", 2);
    // The four bodies in the frightened blue (40, 60, 220), three quarters opaque, lit to about 0.46 over the
    // floor (0, 0, 8): (14, 21, 78); the three in the house, then the red one's above it.
    const auto expectBodies = [&](const std::array<int, 3>& colour, const char* what) {
        for (const auto& at : {std::array<int, 2>{236, 202}, {256, 202}, {276, 202}, {254, 160}}) {
            const auto shown = Pixel(at[0], at[1]);
            for (int c = 0; c < 3; c++)
                EXPECT_NEAR(shown[c], colour[c], 6) << what << " at " << at[0] << "," << at[1] << " channel " << c;
        }
    };
    expectBodies({14, 21, 78}, "blue");
    // Flashing, the white frame (240, 240, 255): (83, 83, 90).
    for (CPropMazeGhost* ghost : ghosts)
        ghost->SwitchColour();
    Draw();
    expectBodies({83, 83, 90}, "white");
    CatchRunner(ghosts[0]);
    EXPECT_EQ(ghosts[0]->m_state, MAZEGHOSTSTATE_EYES) << "eaten";
    EXPECT_EQ(maze->m_ghostsEatenInARow, 1);
    EXPECT_EQ(maze->m_score, 2560 + 200);
    EXPECT_EQ(maze->m_lives, 3);

    const int frames = PlayUntil([&] { return maze->m_state != MAZESTATE_ACTIVE; }, 200);
    EXPECT_EQ(maze->m_state, MAZESTATE_COMPLETE) << frames;
    EXPECT_EQ(runner->m_tile[0], 5);
    EXPECT_EQ(runner->m_tile[1], 9);
    EXPECT_EQ(maze->m_dotsEaten, 244);
    EXPECT_EQ(maze->m_score, 2760 + 40);
    EXPECT_TRUE(runner->m_celebrating);
    EXPECT_EQ(maze->m_won, 1);
    EXPECT_EQ(WonMask(), 1u << 3);
    EXPECT_EQ(HasSyphonMazeBeenWon(nullptr), 1u);
    EXPECT_EQ(game->m_pLevelWorld->m_levelFlags & LEVELFLAG_MAZEDONE, 0u) << "set on leaving";

    // "MAZE_COMPLETE" stands until Cross; the fade out, then the level is given back.
    CCamera* top = cameras->TopCamera();
    ASSERT_NE(top, nullptr);
    float eye[3];
    std::memcpy(eye, top->fTransform->fPosition, sizeof eye);
    Play(30);
    EXPECT_EQ(maze->m_state, MAZESTATE_COMPLETE);
    // Meanwhile the maze camera glides its eye towards 600 above the runner
    // and 400 towards -Z at the maze camera's rate, 2 % of the gap a frame:
    // after 30 frames 0.98^30 = 0.5455 of the gap is left. It keeps its turn:
    // its target stays an orientation (a unit quaternion), so the maze stays
    // in view.
    ASSERT_EQ(top->m_currentState.m_mode, CAMERASTATE_ORIENTATION);
    const float* shown = top->fTransform->fPosition;
    const float* at = runner->fTransform->fPosition;
    const float goal[3] = {at[0], at[1] + 600.0f, at[2] - 400.0f};
    for (int axis = 0; axis < 3; axis++)
        EXPECT_NEAR(shown[axis], goal[axis] + 0.5455f * (eye[axis] - goal[axis]), 0.5f) << axis;
    EXPECT_GT(std::fabs(eye[1] - goal[1]), 300.0f) << "from high over the maze";
    for (const float* turn : {top->m_wantedState.m_target, top->m_currentState.m_target})
        EXPECT_NEAR(turn[0] * turn[0] + turn[1] * turn[1] + turn[2] * turn[2] + turn[3] * turn[3], 1.0f, 1e-3f);
    PressCross();
    PlayUntil([&] { return !(game->m_gameFlags & GAMEFLAG_MAZE3D); }, 90);
    EXPECT_EQ(game->m_gameFlags & GAMEFLAG_MAZE3D, 0u);
    EXPECT_EQ(maze->m_state, MAZESTATE_UNLOADING);
    EXPECT_EQ(maze->m_running, 0);
    EXPECT_EQ(maze->m_won, 1) << "kept for the level's script";
    EXPECT_EQ(HasSyphonMazeBeenWon(nullptr), 1u);
    EXPECT_TRUE(game->m_pLevelWorld->m_levelFlags & LEVELFLAG_MAZEDONE);
    EXPECT_EQ(game->m_player.Score() - scoreBefore, 2800);
    EXPECT_EQ(game->m_player.Lives(), livesBefore) << "a level maze gives no life";
    EXPECT_EQ(CCharacterManager::CurrentCharacter(), hero);
    EXPECT_TRUE(hero->fFlags & FWORLDNODE_ENABLED);
    EXPECT_FALSE(runner->fFlags & FWORLDNODE_ENABLED);
}

// A test maze lost: a power-up taken and run out, a catch with its respawn and blinking, then the last life;
// the score ranks, the initials are entered, the save fails and is asked again, the second save ends it;
// Cross replays a fresh maze: every dot back in the room, the lives and score as at a start; there a ghost
// eaten goes home as eyes and leaves again.
TEST_F(MazeLevelPlay, ATestMazeLostEntersItsHighScoreSavesAgainAfterAFailureAndReplays)
{
    // A test maze's level: its table (the id less 3) starts from 600 in steps of 600.
    game->m_currentLevelInfo.m_levelId = LEVEL_TESTMAZE03;
    StartMaze(MAZETYPE_HIGHSCORE);
    EXPECT_EQ(maze->m_running, 0) << "only a level maze runs the level's flag";

    // The freeze shown at the start, taken where the runner stands, then run out: the ghosts out of the house
    // stand still until it runs out.
    ASSERT_NE(TakePowerUp(MAZEPOWERUP_FREEZE), nullptr);
    EXPECT_EQ(runner->m_powerUpType, MAZEPOWERUP_FREEZE);
    ASSERT_NE(ghosts[0], nullptr);
    EXPECT_TRUE(ghosts[0]->m_frozen);
    float frozenAt[4];
    bmVectorCopy(frozenAt, ghosts[0]->fTransform->fPosition);
    Play(10);
    EXPECT_EQ(bmVectorDistance(frozenAt, ghosts[0]->fTransform->fPosition), 0.0f);
    runner->m_powerUpTime = 0.5f;
    Play(2);
    EXPECT_EQ(runner->m_powerUpType, MAZEPOWERUP_NONE);
    EXPECT_FALSE(ghosts[0]->m_frozen);

    // The runner has eaten none of row 9's west dots yet, going west from column 13.
    EXPECT_EQ(EatDotsBut(RowNineWest), 236);
    const int score = maze->m_score;
    EXPECT_EQ(score, 2360);

    // A catch: a life goes, the runner dies, respawns at the start and blinks, and cannot be caught meanwhile.
    ASSERT_NE(ghosts[1], nullptr);
    CatchRunner(ghosts[1]);
    EXPECT_EQ(maze->m_lives, 2);
    EXPECT_TRUE(runner->m_caught);
    const int dying = PlayUntil([&] { return !runner->m_caught; }, 240);
    EXPECT_FALSE(runner->m_caught) << dying;
    EXPECT_GT(runner->m_blinkTime, 0.0f);
    EXPECT_EQ(runner->m_tile[1], maze->m_startTile[1]);
    CatchRunner(ghosts[1]);
    EXPECT_EQ(maze->m_lives, 2) << "blinking";

    // The last life.
    runner->m_blinkTime = 0.0f;
    maze->m_lives = 1;
    CatchRunner(ghosts[1]);
    EXPECT_EQ(maze->m_state, MAZESTATE_LOST);
    EXPECT_EQ(maze->m_lives, 0);
    maze->m_timer = 0.0f;
    PlayUntil([&] { return maze->m_state != MAZESTATE_LOST; }, 240);
    ASSERT_EQ(maze->m_state, MAZESTATE_HIGHSCOREENTRY) << "the score ranks once the death has played";
    EXPECT_EQ(maze->m_highscorePath, 1);
    EXPECT_EQ(confirmScreen->starts, 1);
    EXPECT_EQ(confirmScreen->m_mode, CONFIRMMODE_HIGHSCOREENTRY);
    EXPECT_EQ(confirmScreen->m_levelTable, int(LEVEL_TESTMAZE03) - 3);
    EXPECT_EQ(confirmScreen->m_levelResult.score, 2360u);
    EXPECT_EQ(confirmScreen->m_levelResult.position, 7) << "below 2400, the eighth";

    // The initials entered: the save; it fails and the question is asked; yes saves again, and that one ends it.
    Play(3);
    EXPECT_EQ(maze->m_state, MAZESTATE_HIGHSCOREENTRY);
    Answer(1);
    Play(1);
    EXPECT_EQ(maze->m_state, MAZESTATE_SAVEHIGHSCORES);
    EXPECT_EQ(loadSaveScreen->starts, 1);
    EXPECT_EQ(loadSaveScreen->m_operation, LOADSAVE_SAVEOPTIONS);
    SaveEnds(LOADSAVE_FAILED);
    Play(1);
    EXPECT_EQ(maze->m_state, MAZESTATE_CANCELSAVE);
    EXPECT_EQ(confirmScreen->starts, 2);
    Answer(2);
    Play(1);
    EXPECT_EQ(maze->m_state, MAZESTATE_SAVEHIGHSCORES);
    EXPECT_EQ(loadSaveScreen->starts, 2);
    SaveEnds(LOADSAVE_DONE);
    Play(1);
    EXPECT_EQ(maze->m_state, MAZESTATE_RESTART);
    Play(5);
    EXPECT_EQ(maze->m_state, MAZESTATE_RESTART) << "replay or leave waits for the player";

    // Cross: the fade, then the maze afresh.
    PressCross();
    PlayUntil([&] { return maze->m_state == MAZESTATE_ENTRY; }, 120);
    ASSERT_EQ(maze->m_state, MAZESTATE_ENTRY);
    EXPECT_EQ(maze->m_lives, 3);
    EXPECT_EQ(maze->m_score, 0);
    EXPECT_EQ(maze->m_dotsEaten, 0);
    EXPECT_EQ(maze->m_dotsAtStart, 240);
    EXPECT_FALSE(robot->fFlags & FWORLDNODE_ENABLED);
    auto* room = dynamic_cast<CRoom*>(cells->fRoom);
    ASSERT_TRUE(room && room->m_pDotManager);
    int uneaten = 0, active = 0;
    for (int z = 0; z < maze->GetMazeMaxTilesZ(); z++)
        for (int x = 0; x < maze->GetMazeMaxTilesX(); x++)
            if (maze->GetMazeTileType(x, z) == MAZETILE_DOT) {
                uneaten += !maze->GetMazeTileMunDotCollected(x, z);
                active += room->m_pDotManager->IsDotInActiveList(maze->GetMazeTileMunDotIdx(x, z)) != 0;
            }
    EXPECT_EQ(uneaten, 240);
    EXPECT_EQ(active, 240);
    EXPECT_EQ(CCharacterManager::CurrentCharacter(), runner);
    EXPECT_TRUE(game->m_gameFlags & GAMEFLAG_MAZE3D);

    // In the replayed maze a ghost eaten goes home as eyes; its return counts towards the next power-up.
    maze->m_timer = 1.0f / 120.0f;
    PlayUntil([&] { return maze->m_state == MAZESTATE_ACTIVE; }, 60);
    ASSERT_NE(maze->m_pPowerPills[0], nullptr);
    maze->m_pPowerPills[0]->Collected(0);
    CatchRunner(ghosts[0]);
    ASSERT_EQ(ghosts[0]->m_state, MAZEGHOSTSTATE_EYES);
    EXPECT_EQ(maze->m_returnsUntilPowerUp, 4);
    const int home = PlayUntil([&] { return ghosts[0]->m_state != MAZEGHOSTSTATE_EYES; }, 300);
    EXPECT_EQ(ghosts[0]->m_state, MAZEGHOSTSTATE_LEAVINGHOME) << "home after " << home << " frames, out again";
    EXPECT_EQ(maze->m_returnsUntilPowerUp, 3);
}

// A bonus maze lost: the runner set running west along row 1 dashes from the strip of column 4 and dazes a
// ghost met meanwhile; with the dots gone the robot comes in through the east tunnel and, restoring, puts
// eaten dots back; drawn in the wide-screen set with the mirror twin running reflected; the runner touches
// the robot; the last life lost, the level is given back with the maze's score and no life.
TEST_F(MazeLevelPlay, ABonusMazeLostAfterADashAndTheRobotsRestoringGivesItsScore)
{
    const int scoreBefore = game->m_player.Score();
    const int livesBefore = game->m_player.Lives();
    const uint32_t maskBefore = WonMask();
    StartMaze(MAZETYPE_BONUS);

    // Row 1: dots in columns 1 to 3 and 5 to 13, the strip towards -x in column 4, wall in column 0.
    ASSERT_EQ(maze->GetMazeTileType(4, 1), MAZETILE_DASH_NEGX);
    const int stripIndex = cells->Tile(4, 1)->itemIndex;
    ASSERT_GE(stripIndex, 0);
    CPropMazeDashStrip* strip = maze->m_pDashStrips[stripIndex];
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(strip->fFlags & FWORLDNODE_SHOWN);
    float at[4];
    maze->GetMazeTilePosition(at, 7, 1);
    at[1] = 0.0f;
    MazePlace(runner, at);
    runner->m_tile[0] = runner->m_previousTile[0] = 7;
    runner->m_tile[1] = runner->m_previousTile[1] = 1;
    runner->m_direction = runner->m_requestedDirection = MAZEDIR_NEGX;
    runner->m_moving = 1;
    int dashFrom = -1;
    const int run = PlayUntil(
        [&] {
            if (dashFrom < 0 && runner->m_speedType == MAZEGULPO_DASHING) {
                dashFrom = runner->m_tile[0];
                PutOnRunner(ghosts[0]);
            }
            return !runner->m_moving;
        },
        120);
    EXPECT_FALSE(runner->m_moving) << run;
    EXPECT_EQ(dashFrom, 4) << "the strip's tile";
    EXPECT_EQ(runner->m_tile[0], 1) << "at the wall of column 0";
    EXPECT_TRUE(maze->GetMazeTileDashStripDisabled(4, 1)) << "used up";
    EXPECT_FALSE(strip->fFlags & FWORLDNODE_SHOWN);
    EXPECT_TRUE(ghosts[0]->m_dazed) << "met while dashing";
    EXPECT_EQ(maze->m_lives, 3);
    EXPECT_EQ(maze->m_dotsEaten, 6) << "columns 7 (where he was put) to 1 but the strip's";

    // Every dot gone (the four pills left): the robot comes in and restores what it passes.
    EXPECT_EQ(EatDotsBut([](int, int) { return false; }), 234);
    EXPECT_TRUE(robot->m_started);
    robot->m_phaseTime = 1.0f;
    int restoredX = -1, restoredZ = -1;
    const int restoring = PlayUntil(
        [&] {
            for (int z = 0; z < maze->GetMazeMaxTilesZ() && restoredX < 0; z++)
                for (int x = 0; x < maze->GetMazeMaxTilesX(); x++)
                    if (maze->GetMazeTileType(x, z) == MAZETILE_DOT && !maze->GetMazeTileMunDotCollected(x, z)) {
                        restoredX = x;
                        restoredZ = z;
                        break;
                    }
            return restoredX >= 0;
        },
        200);
    ASSERT_GE(restoredX, 0) << restoring;
    EXPECT_TRUE(robot->m_restoring);
    EXPECT_EQ(maze->m_dotsAtStart, 241) << "one more to eat";
    auto* room = dynamic_cast<CRoom*>(cells->fRoom);
    ASSERT_TRUE(room && room->m_pDotManager);
    EXPECT_TRUE(room->m_pDotManager->IsDotInActiveList(maze->GetMazeTileMunDotIdx(restoredX, restoredZ)));
    // The wide-screen set and the mirror power-up: the camera's eye lowered by 124.53 and drawn back by
    // 350.371 from (10000, 1650, -500); the twin runs reflected about the start's x, 10000, the camera's, so
    // it shows mirrored about the screen's middle (x' = 511 - x), every other frame.
    game->m_options.bytes[GAMEOPTION_ASPECTRATIO] = 1;
    runner->EatPowerUp(MAZEPOWERUP_MIRROR);
    Play(1);
    EXPECT_EQ(maze->m_wideScreen, 1);
    const float* eye = cameras->TopCamera()->fTransform->fPosition;
    EXPECT_NEAR(eye[1], 1650.0f - 124.53f, 0.01f);
    EXPECT_NEAR(eye[2], -500.0f - 350.371f, 0.01f);
    EXPECT_EQ(runner->m_mirrorPosition[0], 2.0f * 10000.0f - runner->fTransform->fPosition[0]);
    Draw();
    Draw();
    bCheckPicture("maze/widemirror.png", 2);
    // The runner near the bottom left at column 1 and the twin at the mirrored place: each with his body (his
    // lit yellow, about (115, 97, 0), under the shine, whose map's middle rows give red and green alike and a
    // blue of about 60: about (134, 134, 60) to (186, 174, 69)) and his face's pale parts (about
    // (255, 227, 150)), their middles mirrored.
    struct Seen {
        int body = 0, face = 0;
        double middle = 0.0;
    };
    const auto look = [](int x0, int x1) {
        Seen seen;
        for (int y = 406; y <= 426; y++)
            for (int x = x0; x <= x1; x++) {
                const auto p = Pixel(x, y);
                if (p[0] >= 120 && p[0] <= 200 && std::abs(p[0] - p[1]) <= 16 && p[2] >= 50 && p[2] <= 80)
                    seen.body++, seen.middle += x;
                seen.face += p[0] > 200 && p[2] > 120 && p[2] < p[1];
            }
        seen.middle = seen.body ? seen.middle / seen.body : 0.0;
        return seen;
    };
    const Seen him = look(40, 80), twin = look(431, 471);
    EXPECT_GT(him.body, 10);
    EXPECT_GT(twin.body, 10);
    EXPECT_GT(him.face, 3);
    EXPECT_GT(twin.face, 3);
    EXPECT_NEAR(him.middle + twin.middle, 511.0, 2.0);
    game->m_options.bytes[GAMEOPTION_ASPECTRATIO] = 0;
    PutOnRunner(robot);
    Play(1);
    EXPECT_FALSE(robot->fFlags & FWORLDNODE_ENABLED) << "touched";

    // The last life: "MAZE_LOST", then the level.
    runner->m_blinkTime = 0.0f;
    maze->m_lives = 1;
    ghosts[1]->m_dazed = 0;
    CatchRunner(ghosts[1]);
    ASSERT_EQ(maze->m_state, MAZESTATE_LOST);
    const int score = maze->m_score;
    EXPECT_EQ(score, 2400) << "240 dots";
    maze->m_timer = 0.0f;
    PlayUntil([&] { return !(game->m_gameFlags & GAMEFLAG_MAZE3D); }, 240);
    EXPECT_EQ(game->m_gameFlags & GAMEFLAG_MAZE3D, 0u);
    EXPECT_EQ(game->m_player.Score() - scoreBefore, 2400) << "a bonus maze's score, won or not";
    EXPECT_EQ(game->m_player.Lives(), livesBefore) << "a life only when won";
    EXPECT_EQ(maze->m_won, 0);
    EXPECT_EQ(WonMask(), maskBefore);
    EXPECT_FALSE(game->m_pLevelWorld->m_levelFlags & LEVELFLAG_MAZEDONE) << "a level maze's";
    EXPECT_EQ(CCharacterManager::CurrentCharacter(), hero);
    EXPECT_TRUE(hero->fFlags & FWORLDNODE_ENABLED);
}

// The grid's pills are copies of the level's pill template: each is in play (a pick-up needs a body) and is
// eaten where the runner meets it, for its 50 and the runner's pill time; a pill copied with no body would lie
// out of play and the maze could never be cleared. The pill brings the runner's pill glows into his room, under
// him and onto his head (a glow placed without a position had no transform to follow him by).
TEST_F(MazeLevelPlay, EachPillIsInPlayAndEatenWhereTheRunnerMeetsIt)
{
    StartMaze(MAZETYPE_BONUS);
    for (CPropMazeClassicPowerPellet* pill : maze->m_pPowerPills) {
        ASSERT_NE(pill, nullptr);
        EXPECT_NE(pill->GetMainBody(), nullptr) << pill->fName;
        EXPECT_EQ(pill->m_state, COLLECTIBLE_COLLECTIBLE) << pill->fName;
    }
    CPropMazeClassicPowerPellet* pill = maze->m_pPowerPills[0];
    const int score = maze->m_score;
    EXPECT_LE(runner->m_powerPillTime, 0.0f);
    // A pill glow left in another room comes into the runner's and onto his head with the pill.
    ASSERT_EQ(CPropMazeGulpo::ms_numPillGlowElements, 4);
    CFWorldNodeEffect* glow = CPropMazeGulpo::ms_pNewPillGlows[1];
    auto* beyond = Get<CFWorldNodeRoom>(level, "MazeBeyond");
    ASSERT_TRUE(glow && beyond);
    MoveObjectToSector(glow, beyond->fSector, beyond, nullptr);
    ASSERT_EQ(glow->fRoom, beyond);
    PutOnRunner(pill);
    Play(1);
    EXPECT_EQ(maze->m_score, score + 50);
    EXPECT_GT(runner->m_powerPillTime, 0.0f);
    EXPECT_NE(pill->m_state, COLLECTIBLE_COLLECTIBLE) << "eaten";
    EXPECT_EQ(glow->fRoom, runner->fRoom);
    EXPECT_EQ(glow->fSector, runner->fSector);
    EXPECT_EQ(glow->fAttachedTo, runner);
    EXPECT_EQ(glow->fParent, runner);
}

// The speed and home power-ups taken in a bonus maze: the speed runs the runner at its power-up speed until it
// runs out; the home portal opens over the house, and the ghost out of the house (ghost 0) turns confined and
// flies home; the pause screen holding the maze's sound and letting it go leaves the portal open; as the
// power-up runs out the portal closes and a ghost still on its way home is put there (and leaves again as its
// release allows).
TEST_F(MazeLevelPlay, TheSpeedAndHomePowerUpsSpeedTheRunnerAndSendTheGhostsHome)
{
    StartMaze(MAZETYPE_BONUS);
    ASSERT_NE(TakePowerUp(MAZEPOWERUP_SPEED), nullptr);
    EXPECT_EQ(runner->m_powerUpType, MAZEPOWERUP_SPEED);
    Play(1);
    EXPECT_EQ(runner->m_speedType, MAZEGULPO_SPEEDPOWERUP);
    runner->m_powerUpTime = 0.5f / 60.0f;
    Play(2);
    EXPECT_EQ(runner->m_powerUpType, MAZEPOWERUP_NONE);
    EXPECT_EQ(runner->m_speedType, MAZEGULPO_NORMAL);

    CPropMazeGhost* ghost = ghosts[0];
    ASSERT_NE(ghost, nullptr);
    ASSERT_NE(ghost->m_state, MAZEGHOSTSTATE_HOME) << "out of the house";
    CFWorldNodeEffect* portal = maze->m_pHomePortalEffect;
    ASSERT_NE(portal, nullptr);
    const auto open = [&] {
        return (portal->fFlags & FWORLDNODE_ENABLED) && !(portal->fEffectFlags & (FEFFECT_IDLE | FEFFECT_STOPPING));
    };
    EXPECT_FALSE(open());
    ASSERT_NE(TakePowerUp(MAZEPOWERUP_HOME), nullptr);
    EXPECT_EQ(runner->m_powerUpType, MAZEPOWERUP_HOME);
    EXPECT_TRUE(open());
    EXPECT_EQ(ghost->m_confined, 1);
    EXPECT_EQ(ghost->m_state, MAZEGHOSTSTATE_CONFINED);
    maze->PauseMazeSound();
    EXPECT_TRUE(open()) << "paused";
    maze->UnpauseMazeSound();
    Play(1);
    EXPECT_TRUE(open()) << "resumed";
    runner->m_powerUpTime = 0.5f / 60.0f;
    Play(2);
    EXPECT_EQ(runner->m_powerUpType, MAZEPOWERUP_NONE);
    EXPECT_FALSE(open());
    EXPECT_EQ(ghost->m_confined, 0);
    EXPECT_TRUE(ghost->m_state == MAZEGHOSTSTATE_HOME || ghost->m_state == MAZEGHOSTSTATE_LEAVINGHOME)
        << "put home, and released again: " << ghost->m_state;
}

}   // namespace
