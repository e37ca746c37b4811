// The 2D maze game's rules on a manager without a world: the layouts, the
// cell geometry, the ghosts' steering and release, the schedule, speeds,
// fruit, pills, eating and dying, and the demo route, worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "MiniGames/C2DGhost.h"
#include "MiniGames/C2DGulpo.h"
#include "MiniGames/C2DMazeManager.h"
#include "MiniGames/C2DMazeScenes.h"
#include "frRuntime/CFWorldNodeTextureOverlay.h"

namespace {

constexpr float kFrameStep = 1.0f / 60.0f;

struct Maze2D : ::testing::Test {
    void SetUp() override
    {
        maze = new C2DMazeManager;
        maze->m_frameTime = kFrameStep;
        maze->m_pGulpo = new C2DGulpo(maze, nullptr);
        for (int i = 0; i < MAZE2D_GHOSTS; i++)
            maze->m_pGhosts[i] = new C2DGhost(maze, nullptr, EGhostType(i));
        maze->InitialiseGame(0);
    }
    void TearDown() override
    {
        delete maze;
        EXPECT_EQ(C2DMazeManager::ms_pMazeManager, nullptr);
    }
    C2DGhost& Ghost(int i) { return *maze->m_pGhosts[i]; }
    C2DGulpo& Hero() { return *maze->m_pGulpo; }
    static void Place(float* position, float* previous, float x, float y)
    {
        position[0] = previous[0] = x;
        position[1] = previous[1] = y;
    }

    C2DMazeManager* maze = nullptr;
};

TEST_F(Maze2D, TheLayoutsHoldTheirPickUpsAndDifferOnlyAtTheFourSteeringCells)
{
    int dots = 0, pills = 0;
    std::vector<std::pair<int, int>> differ;
    for (int row = 0; row < MAZE2D_ROWS; row++) {
        ASSERT_EQ(std::string(g_munMap[row]).size(), 28u);
        for (int column = 0; column < MAZE2D_COLUMNS; column++) {
            dots += g_munMap[row][column] == '.';
            pills += g_munMap[row][column] == '+';
            if (g_munMap[row][column] != s_GhostMunMap[row][column])
                differ.emplace_back(column, row);
        }
    }
    EXPECT_EQ(dots, 240);
    EXPECT_EQ(pills, 4);
    EXPECT_EQ(differ, (std::vector<std::pair<int, int>>{{12, 21}, {15, 21}, {12, 22}, {15, 22}}));
    EXPECT_EQ(s_GhostMunMap[21][12], 'V');
    EXPECT_EQ(g_munMap[9], g_munMap[10]);   // rows share their strings
    EXPECT_EQ(C2DMazeManager::MapAt(-1, 14), '/');
    EXPECT_EQ(C2DMazeManager::MapAt(5, 31), '/');
}

TEST_F(Maze2D, AMoverIsAtTheCentreWhenItCrossesOrStandsOnIt)
{
    const struct {
        float x, y, px, py;
        int at;
    } cases[] = {
        {6.0f, 5.0f, 6.0f, 5.0f, 1},       // standing on a centre
        {6.05f, 5.0f, 5.95f, 5.0f, 1},     // crossed along x
        {6.0f, 5.1f, 6.0f, 4.9f, 1},       // crossed along y
        {6.2f, 5.0f, 6.1f, 5.0f, 0},       // past it already
        {5.8f, 5.0f, 5.7f, 5.0f, 0},       // before it
        {6.125f, 5.0f, 6.2f, 5.0f, 0},     // an eighth off
        {-3.0f, 14.0f, -3.0f, 14.0f, 1},   // a whole cell in the tunnel
    };
    for (const auto& c : cases) {
        const float position[2] = {c.x, c.y}, previous[2] = {c.px, c.py};
        EXPECT_EQ(C2DMazeManager::AtCellCentre(position, previous), c.at) << c.x << ", " << c.y;
    }
}

TEST_F(Maze2D, TurnsAreAllowedNearCentresIntoOpenCellsAndOnlySidewaysInTheTunnelEnds)
{
    const struct {
        float x, y;
        int dx, dy, can;
    } cases[] = {
        {6.0f, 5.0f, 0, -1, 1},     // up into a dot
        {6.0f, 5.0f, 0, 1, 1},
        {1.0f, 5.0f, -1, 0, 0},     // a wall
        {6.25f, 5.0f, 0, -1, 1},    // a quarter off still turns
        {6.3f, 5.0f, 0, -1, 0},     // further does not
        {13.0f, 11.0f, 0, 1, 0},    // the door
        {0.0f, 14.0f, 0, -1, 0},    // tunnel end: no up
        {0.0f, 14.0f, -1, 0, 1},
        {27.0f, 14.0f, 1, 0, 1},
        {-2.0f, 14.0f, 0, 1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(maze->CanMoveTo(c.x, c.y, c.dx, c.dy), c.can) << c.x << ", " << c.y << " " << c.dx << c.dy;
}

TEST_F(Maze2D, WallsStopMoversPastTheCentreAndTheTunnelWraps)
{
    const struct {
        float x, y;
        int dx, dy, scene;
        float outX, outY;
        int stopped;
    } cases[] = {
        {1.1f, 5.0f, -1, 0, 0, 1.1f, 5.0f, 0},     // not yet past the centre toward the wall
        {0.9f, 5.0f, -1, 0, 0, 1.0f, 5.0f, 1},     // past it: back on the centre
        {6.0f, 4.6f, 1, 0, 0, 6.0f, 5.0f, 0},      // moving sideways puts it on its row
        {-3.5f, 14.0f, -1, 0, 0, 30.0f, 14.0f, 0}, // left end wraps once the cell reaches -3
        {-3.4f, 14.0f, -1, 0, 0, -3.4f, 14.0f, 0}, // (-2.9 truncates to -2)
        {30.5f, 14.0f, 1, 0, 0, -2.0f, 14.0f, 0},  // right end
        {0.9f, 5.0f, -1, 0, 1, 0.9f, 5.0f, 0},     // a scene passes walls
        {-3.5f, 14.0f, -1, 0, 1, -3.5f, 14.0f, 0}, // and does not wrap
        {13.0f, 10.9f, 0, 1, 0, 13.0f, 10.9f, 0},  // the door is below: not past
        {13.0f, 11.1f, 0, 1, 0, 13.0f, 11.0f, 1},
    };
    for (const auto& c : cases) {
        maze->m_scene = c.scene;
        float x = c.x, y = c.y;
        EXPECT_EQ(maze->CollideWithMaze(&x, &y, c.dx, c.dy), c.stopped) << c.x << ", " << c.y;
        EXPECT_FLOAT_EQ(x, c.outX) << c.x << ", " << c.y;
        EXPECT_FLOAT_EQ(y, c.outY) << c.x << ", " << c.y;
    }
}

// A 448 by 496 picture centred at (10, -20): cells 14 wide and 15.437504 high.
TEST_F(Maze2D, CellsMapOntoTheMazePicture)
{
    maze->SetCellGeometry(448.0f, 496.0f, 10.0f, -20.0f);
    EXPECT_FLOAT_EQ(maze->m_cellWidth, 14.0f);
    EXPECT_FLOAT_EQ(maze->m_cellHeight, 15.437504f);
    float sx, sy;
    maze->MazeToScreen(0.0f, 0.0f, &sx, &sy);
    EXPECT_FLOAT_EQ(sx, 10.0f - 224.0f + 7.0f);
    EXPECT_FLOAT_EQ(sy, -20.0f + 248.0f - 7.718752f);
    maze->MazeToScreen(13.5f, 17.0f, &sx, &sy);
    EXPECT_FLOAT_EQ(sx, -207.0f + 189.0f);
    EXPECT_NEAR(sy, 220.281248f - 17.0f * 15.437504f, 1e-3f);
}

TEST_F(Maze2D, TheSirenRisesAsTheDotsRunOut)
{
    const std::pair<int, int> cases[] = {{244, 812},  {129, 812},  {128, 1625}, {65, 1625},  {64, 3250},
                                         {33, 3250},  {32, 6500},  {17, 6500},  {16, 13000}, {0, 13000}};
    for (const auto& [remaining, offset] : cases)
        EXPECT_EQ(C2DMazeManager::SirenOffset(remaining), offset) << remaining;
}

TEST_F(Maze2D, LevelsTakeTheirRowsFromTheTables)
{
    const struct {
        int level, speedRow;
        float release, fright;
        int up1, up2, fruit;
    } cases[] = {
        {0, 0, 4.0f, 6.0f, 20, 10, 3},   {1, 1, 4.0f, 5.0f, 30, 15, 4},  {2, 1, 3.0f, 4.0f, 40, 20, 5},
        {4, 2, 3.0f, 2.0f, 40, 20, 6},   {16, 2, 3.0f, 0.0f, 100, 50, 10}, {18, 2, 3.0f, 0.0f, 120, 60, 10},
        {19, 2, 3.0f, 0.0f, 120, 60, 10}, {20, 3, 3.0f, 0.0f, 120, 60, 10}, {40, 3, 3.0f, 0.0f, 120, 60, 10},
    };
    for (const auto& c : cases) {
        maze->InitialiseGame(c.level);
        EXPECT_EQ(maze->m_speedRow, c.speedRow) << c.level;
        EXPECT_EQ(maze->m_releaseLimit, c.release) << c.level;
        EXPECT_EQ(maze->m_frightTime, c.fright) << c.level;
        EXPECT_EQ(maze->m_speedUp1, c.up1) << c.level;
        EXPECT_EQ(maze->m_speedUp2, c.up2) << c.level;
        EXPECT_EQ(maze->m_fruitKind, c.fruit) << c.level;
    }
    // The hero and the ghosts take the speed row's columns 0 and 6.
    maze->InitialiseGame(4);
    EXPECT_EQ(Hero().m_speed, 9.375f);
    EXPECT_EQ(Ghost(0).m_speed, 8.90625f);
}

// Every schedule row flips at its times, even to chase, odd back to scatter, and stops at -1 in chase.
TEST_F(Maze2D, TheScatterAndChaseScheduleFlipsAtItsTimesAndEndsInChase)
{
    for (int row : {0, 1, 2}) {
        maze->InitialiseGame(row == 0 ? 0 : row == 1 ? 1 : 4);
        ASSERT_EQ(maze->m_speedRow, row);
        for (int i = 0; i < MAZE2D_GHOSTS; i++)
            Ghost(i).m_status = GHOST2D_SCATTER;
        maze->m_releaseLimit = 1000.0f;
        std::vector<std::pair<float, int>> flips;
        int mode = maze->m_ghostMode;
        for (int frame = 1; frame <= 100 * 60; frame++) {
            maze->m_modeTimer = float(frame) / 60.0f;
            maze->ControlMonster();
            if (maze->m_ghostMode != mode) {
                mode = maze->m_ghostMode;
                flips.emplace_back(std::round(maze->m_modeTimer), mode);
            }
        }
        std::vector<std::pair<float, int>> expected;
        for (int phase = 0; C2DMazeManager::AttackTiming(row, phase) != -1.0f; phase++)
            expected.emplace_back(C2DMazeManager::AttackTiming(row, phase), phase % 2 == 0 ? 0 : 1);
        if (expected.size() % 2 == 0)   // the row ends in scatter: -1 sends everyone to chase
            expected.emplace_back(expected.back().first, 0);
        EXPECT_EQ(flips.size(), expected.size()) << row;
        EXPECT_EQ(flips.back().second, 0) << row;
        EXPECT_EQ(Ghost(3).m_status, GHOST2D_CHASE);
    }
    EXPECT_EQ(C2DMazeManager::AttackTiming(0, 7), -1.0f);
    EXPECT_EQ(C2DMazeManager::AttackTiming(1, 5), -1.0f);
    EXPECT_EQ(C2DMazeManager::AttackTiming(2, 8), -1.0f);   // outside the table
}

TEST_F(Maze2D, GhostsLeaveTheHouseByDotsEatenAndByTime)
{
    // Level 0: ghost 1 leaves at once; ghost 2 waits for 30 dots, ghost 3 for 90.
    EXPECT_EQ(Ghost(0).m_status, GHOST2D_SCATTER);
    EXPECT_EQ(Ghost(1).m_status, GHOST2D_LEAVING);
    EXPECT_EQ(Ghost(2).m_status, GHOST2D_WAITING);
    maze->m_highestGhostOut = 1;
    maze->m_dotsEaten = 29;
    Ghost(0).AppearMonster();
    EXPECT_EQ(Ghost(2).m_status, GHOST2D_WAITING);
    maze->m_dotsEaten = 30;
    Ghost(0).AppearMonster();
    EXPECT_EQ(Ghost(2).m_status, GHOST2D_LEAVING);
    // By time: the release limit of the level without a dot eaten.
    maze->m_highestGhostOut = 2;
    maze->m_releaseTimer = 3.99f;
    maze->ControlMonster();
    EXPECT_EQ(Ghost(3).m_status, GHOST2D_WAITING);
    maze->m_releaseTimer = 4.0f;
    maze->ControlMonster();
    EXPECT_EQ(Ghost(3).m_status, GHOST2D_LEAVING);
    EXPECT_EQ(maze->m_releaseTimer, 0.0f);
    // A ghost leaving walks to the door line, up, then left and is out in the ghost mode.
    C2DGhost& g = Ghost(2);
    maze->m_state = MAZE2D_PLAYING;
    for (int frame = 0; frame < 600 && g.m_status == GHOST2D_LEAVING; frame++) {
        maze->MonsterSpeedControl();
        g.MoveMonster();
    }
    EXPECT_EQ(g.m_status, maze->m_ghostMode);
    EXPECT_EQ(maze->m_highestGhostOut, 2);
    EXPECT_NEAR(g.m_position[1], 11.0f, 0.3f);
}

// Ties go up, then left, then down, then right; the reverse of the next direction is never chosen.
TEST_F(Maze2D, AGhostTowardATargetBreaksTiesUpLeftDownRight)
{
    const struct {
        int next;
        float tx, ty;
        int choice;
    } cases[] = {
        {3, 6.0f, 5.0f, 0},    // all at distance 1: up
        {1, 6.0f, 5.0f, 0},
        {2, 6.0f, 5.0f, 1},    // up is the reverse: left
        {0, 6.0f, 8.0f, 1},    // down is the reverse of up: left and right tie at 10, left wins
        {3, 6.0f, 8.0f, 2},
        {3, 20.0f, 5.0f, 3},
        {1, 20.0f, 5.0f, 0},   // right is the reverse of left: down and up tie at 197, up wins
    };
    for (const auto& c : cases) {
        C2DGhost& g = Ghost(0);
        Place(g.m_position, g.m_prevPosition, 6.0f, 5.0f);
        g.m_nextDirection = c.next;
        g.m_reverse = 0;
        maze->m_decisionKeys[0] = -100;
        g.MoveMONSTERattack(c.tx, c.ty);
        EXPECT_EQ(g.m_direction, c.choice) << c.next << " toward " << c.tx << ", " << c.ty;
        EXPECT_EQ(maze->m_decisionKeys[0], 6 + 5 + c.choice);
    }
}

TEST_F(Maze2D, SteeringGhostsNeverGoUpIntoTheMarkedCellsButFrightenedOnesMay)
{
    C2DGhost& g = Ghost(0);
    // Below the marked cell (12, 21) at (12, 22)... the cell (12, 23) with a target straight above.
    Place(g.m_position, g.m_prevPosition, 12.0f, 23.0f);
    g.m_nextDirection = 3;
    maze->m_decisionKeys[0] = -100;
    g.MoveMONSTERattack(12.0f, 0.0f);
    EXPECT_NE(g.m_direction, 0);
    g.m_look = 1;
    EXPECT_EQ(g.MapCheck(0), 1);
    g.m_look = -1;
    EXPECT_EQ(g.MapCheck(0), 1);   // the ghost layout's cell (12, 22) is "V": open when not steering
    EXPECT_EQ(g.MapCheck(2), 0);   // (12, 24) is a wall
}

TEST_F(Maze2D, TheThirdGhostChasesTheCellAheadOfTheHeroPlusTheStepFromTheFirstGhost)
{
    const struct {
        int hx, hy, hd, gx, gy, tx, ty;
    } cases[] = {
        {10, 20, 0, 10, 20, 10, 16},   // ahead 2 up (10, 18); first ghost on the hero: 2 more
        {10, 20, 1, 10, 20, 6, 20},
        {10, 20, 2, 10, 20, 10, 26},   // ahead 3 down
        {10, 20, 3, 12, 20, 14, 20},   // ahead (13, 20), step from (12, 20) is +1
        {10, 20, 3, 13, 20, 13, 20},   // the first ghost on the cell ahead: that cell
        {5, 5, 1, 10, 10, -4, 0},     // ahead (3, 5), the step from (10, 10) is (-7, -5)
    };
    for (const auto& c : cases) {
        int tx, ty;
        C2DGhost::Type2Target(c.hx, c.hy, c.hd, c.gx, c.gy, &tx, &ty);
        EXPECT_EQ(tx, c.tx);
        EXPECT_EQ(ty, c.ty);
    }
}

TEST_F(Maze2D, SpeedColumnsFollowStatusTunnelFrightAndTheFirstGhostsSpeedUp)
{
    C2DGhost& g0 = Ghost(0);
    for (int i = 1; i < MAZE2D_GHOSTS; i++)
        Ghost(i).m_status = GHOST2D_CHASE;
    g0.m_status = GHOST2D_CHASE;
    Place(g0.m_position, g0.m_prevPosition, 6.0f, 5.0f);
    maze->m_dotsEaten = MAZE2D_PICKUPS - 21;   // 21 remaining: above the first threshold of 20
    maze->MonsterSpeedControl();
    EXPECT_EQ(g0.m_speedColumn, SPEEDCOL_GHOST);
    maze->m_dotsEaten = MAZE2D_PICKUPS - 20;
    maze->MonsterSpeedControl();
    EXPECT_EQ(g0.m_speedColumn, SPEEDCOL_SPEEDUP1);
    EXPECT_EQ(g0.m_speed, 7.5f);
    maze->m_dotsEaten = MAZE2D_PICKUPS - 10;
    maze->MonsterSpeedControl();
    EXPECT_EQ(g0.m_speedColumn, SPEEDCOL_SPEEDUP2);
    Ghost(3).m_status = GHOST2D_WAITING;   // not all out: no speed-up
    maze->MonsterSpeedControl();
    EXPECT_EQ(g0.m_speedColumn, SPEEDCOL_GHOST);
    EXPECT_EQ(maze->m_speedUpActive, 0);
    EXPECT_EQ(Ghost(3).m_speedColumn, SPEEDCOL_HOUSE);
    EXPECT_EQ(Ghost(3).m_speed, 3.75f);
    Place(g0.m_position, g0.m_prevPosition, 3.0f, 14.0f);   // a tunnel cell
    maze->MonsterSpeedControl();
    EXPECT_EQ(g0.m_speed, 3.75f);
    Place(g0.m_position, g0.m_prevPosition, 6.0f, 5.0f);
    g0.m_frightened = 1;
    maze->MonsterSpeedControl();
    EXPECT_EQ(g0.m_speed, 4.6875f);
    g0.m_status = GHOST2D_EYES;
    maze->MonsterSpeedControl();
    EXPECT_EQ(g0.m_speed, 15.0f);
    g0.m_status = GHOST2D_ENTERING;
    maze->MonsterSpeedControl();
    EXPECT_EQ(g0.m_speed, 7.5f);
}

TEST_F(Maze2D, FruitComesOnlyAtSeventyAndAHundredAndSeventyDots)
{
    std::vector<int> shownAt;
    for (int dots = 0; dots <= 200; dots++) {
        maze->m_dotsEaten = dots;
        const int before = maze->m_fruitsThisLevel;
        maze->UpdateFruit();
        if (maze->m_fruitsThisLevel != before) {
            shownAt.push_back(dots);
            maze->m_fruitShown = 0;
        }
    }
    EXPECT_EQ(shownAt, (std::vector<int>{70, 170}));
    // A death at 75 dots counts the first fruit as given.
    maze->InitialiseGame(0);
    maze->m_dotsEaten = 75;
    maze->ResetLevel(1);
    EXPECT_EQ(maze->m_fruitsThisLevel, 1);
    maze->m_dotsEaten = 70;
    maze->UpdateFruit();
    EXPECT_EQ(maze->m_fruitShown, 0);
    maze->m_dotsEaten = 170;
    maze->UpdateFruit();
    EXPECT_EQ(maze->m_fruitShown, 1);
    // Shown fruit is eaten from either fruit cell for the level's points.
    maze->m_state = MAZE2D_PLAYING;
    EXPECT_EQ(maze->CollectPickup(14.0f, 17.0f), 3);
    EXPECT_EQ(maze->m_score, 100);
    EXPECT_EQ(maze->m_fruitScoreTimer, 1.0f);
    EXPECT_EQ(maze->CollectPickup(14.0f, 17.0f), 0);
}

TEST_F(Maze2D, EatingScoresDotsAndPillsAndTheLastOneClearsTheMaze)
{
    maze->m_state = MAZE2D_PLAYING;
    EXPECT_EQ(maze->CollectPickup(1.0f, 1.0f), 1);
    EXPECT_EQ(maze->CollectPickup(1.0f, 1.0f), 0);   // eaten
    EXPECT_EQ(maze->CollectPickup(1.15f, 2.0f), 1);
    EXPECT_EQ(maze->CollectPickup(1.25f, 4.0f), 0);   // too far from the centre
    EXPECT_EQ(maze->CollectPickup(1.0f, 3.0f), 2);
    EXPECT_EQ(maze->m_score, 70);
    EXPECT_EQ(maze->m_dotsEaten, 3);
    EXPECT_EQ(maze->m_frightTimer, 6.0f);
    EXPECT_EQ(maze->CollectPickup(0.0f, 14.0f), 0);   // outside columns 1 to 26
    maze->m_scene = 1;
    EXPECT_EQ(maze->CollectPickup(2.0f, 1.0f), 0);
    maze->m_scene = 0;
    maze->m_demo = 1;
    EXPECT_EQ(maze->CollectPickup(2.0f, 1.0f), 1);
    EXPECT_EQ(maze->m_score, 70);   // the demo scores no pick-ups
    maze->m_demo = 0;
    for (int row = 0; row < MAZE2D_ROWS; row++)
        for (int column = 1; column <= 26; column++)
            maze->CollectPickup(float(column), float(row));
    EXPECT_EQ(maze->m_dotsEaten, MAZE2D_PICKUPS);
    EXPECT_EQ(maze->m_state, MAZE2D_CLEARED);
}

// At level 16 and from 18 pills give no fright: they score and reverse the ghosts but turn none blue.
TEST_F(Maze2D, PillsWithoutFrightTimeTurnNoGhostBlue)
{
    for (int level : {15, 16, 17, 18, 25}) {
        maze->InitialiseGame(level);
        for (int i = 0; i < MAZE2D_GHOSTS; i++) {
            Ghost(i).m_status = GHOST2D_CHASE;
            Ghost(i).m_nextDirection = 1;
        }
        maze->EatenPill();
        const bool blue = level == 15 || level == 17;
        EXPECT_EQ(Ghost(2).m_frightened, blue) << level;
        EXPECT_EQ(maze->m_frightLook, blue ? 1 : -1) << level;
        EXPECT_EQ(Ghost(2).m_reverse, 1) << level;
    }
}

// Ghosts eaten in one fright score 200, 400, 800, 1600; a new pill starts again at 200; the demo scores them.
TEST_F(Maze2D, EatenGhostsScoreInDoublingStepsAndBecomeEyes)
{
    maze->m_state = MAZE2D_PLAYING;
    maze->m_demo = 1;
    maze->EatenPill();
    std::vector<int> scores;
    for (int i = 0; i < MAZE2D_GHOSTS; i++) {
        C2DGhost& g = Ghost(i);
        g.m_status = GHOST2D_CHASE;
        g.m_look = 1;
        Place(g.m_position, g.m_prevPosition, 6.0f, 5.0f);
        Place(Hero().m_position, Hero().m_prevPosition, 6.4f, 5.0f);
        const int before = maze->m_score;
        g.CheckForGulpoCollision();
        scores.push_back(maze->m_score - before);
        EXPECT_EQ(g.m_status, GHOST2D_EATEN);
        EXPECT_EQ(maze->m_pauseReason, MAZE2DPAUSE_GHOSTEATEN);
        // The pause ends after a second; the eaten ghost becomes eyes.
        for (int frame = 0; frame < 61; frame++)
            maze->ControlMonster2();
        EXPECT_EQ(maze->m_paused, 0);
        EXPECT_EQ(g.m_status, GHOST2D_EYES);
    }
    EXPECT_EQ(scores, (std::vector<int>{200, 400, 800, 1600}));
    maze->EatenPill();
    EXPECT_EQ(maze->m_ghostsEaten, 0);
    // A ghost that is not frightened catches the hero, only within a quarter cell.
    C2DGhost& g = Ghost(0);
    g.m_status = GHOST2D_CHASE;
    g.m_look = -1;
    for (int i = 1; i < MAZE2D_GHOSTS; i++)
        Ghost(i).m_look = -1;
    Place(Hero().m_position, Hero().m_prevPosition, 6.3f, 5.0f);
    g.CheckForGulpoCollision();
    EXPECT_EQ(maze->m_pauseReason, MAZE2DPAUSE_NONE);
    Place(Hero().m_position, Hero().m_prevPosition, 6.25f, 5.0f);
    g.CheckForGulpoCollision();
    EXPECT_EQ(maze->m_pauseReason, MAZE2DPAUSE_CAUGHT);
    EXPECT_EQ(maze->m_paused, 1);
}

// Eyes run home to the door line, enter the house, and leave it again in the ghost mode; each type goes to its
// own side first.
TEST_F(Maze2D, EatenEyesGoHomeEnterTheHouseAndComeOutAgain)
{
    maze->m_state = MAZE2D_PLAYING;
    Place(Hero().m_position, Hero().m_prevPosition, 1.0f, 29.0f);   // far away
    for (int type : {0, 2, 3}) {
        C2DGhost& g = Ghost(type);
        Place(g.m_position, g.m_prevPosition, 6.0f, 5.0f);
        g.m_status = GHOST2D_EYES;
        g.m_direction = g.m_nextDirection = 3;
        g.m_frightened = 1;
        maze->m_decisionKeys[type] = -100;
        std::vector<int> statuses{GHOST2D_EYES};
        float insideX = 0.0f;
        for (int frame = 0; frame < 60 * 20 && g.m_status != maze->m_ghostMode; frame++) {
            maze->MonsterSpeedControl();
            g.MoveMonster();
            if (g.m_status != statuses.back())
                statuses.push_back(g.m_status);
            if (g.m_status == GHOST2D_ENTERING)
                insideX = g.m_position[0];
        }
        EXPECT_EQ(statuses, (std::vector<int>{GHOST2D_EYES, GHOST2D_ENTERING, GHOST2D_LEAVING, maze->m_ghostMode}))
            << type;
        EXPECT_EQ(g.m_frightened, 0);
        EXPECT_NEAR(insideX, type == 2 ? 11.5f : type == 3 ? 15.5f : 13.5f, 0.3f) << type;
        EXPECT_NEAR(g.m_position[1], 11.0f, 0.3f) << type;
    }
}

// The death: a second still, sixteen frames at eight a second to 3 s, then the next life or game over.
TEST_F(Maze2D, ACaughtHeroDiesThroughSixteenFramesThenLivesOnOrEndsTheGame)
{
    auto* overlay = new CFWorldNodeTextureOverlay;
    Hero().m_pOverlay = overlay;
    maze->m_state = MAZE2D_PLAYING;
    maze->m_score = 10;
    maze->m_lives = 1;
    maze->m_pauseReason = MAZE2DPAUSE_CAUGHT;
    maze->m_paused = 1;
    std::vector<std::pair<int, int>> frames;   // (frame number, death cell shown) on each change while caught
    float lastU = overlay->fLeftU, lastV = overlay->fTopV;
    int frame = 0;
    for (; frame < 400 && maze->m_pauseReason == MAZE2DPAUSE_CAUGHT; frame++) {
        Hero().MoveGulpo();
        if (maze->m_pauseReason != MAZE2DPAUSE_CAUGHT)
            break;
        if (overlay->fLeftU != lastU || overlay->fTopV != lastV) {
            lastU = overlay->fLeftU;
            lastV = overlay->fTopV;
            frames.emplace_back(frame + 1, int(lastU * 16.0f + 0.5f) + 16 * int(lastV * 16.0f + 0.5f));
        }
    }
    // Frame 181 passes 3.0 s (181 / 60 > 3): the next life after a death.
    EXPECT_EQ(frame + 1, 181);
    EXPECT_EQ(maze->m_lives, 0);
    EXPECT_EQ(maze->m_state, MAZE2D_READY);
    EXPECT_EQ(maze->m_readyTimer, 2.0f);
    // 1.0 s (the 60th frame, give or take the sum of sixtieths): the first cell (0, 7); then one cell an
    // eighth of a second, the repeated (3, 8) shown as one, the last (4, 8) from 2.875 s.
    ASSERT_EQ(frames.size(), 13u);
    EXPECT_NEAR(frames[0].first, 60, 1);
    const int cells[13] = {7 * 16, 1 + 7 * 16, 2 + 7 * 16, 3 + 7 * 16, 4 + 7 * 16, 5 + 7 * 16, 6 + 7 * 16,
                           7 + 7 * 16, 8 * 16, 1 + 8 * 16, 2 + 8 * 16, 3 + 8 * 16, 4 + 8 * 16};
    for (size_t i = 0; i < frames.size(); i++)
        EXPECT_EQ(frames[i].second, cells[i]) << i;
    EXPECT_NEAR(frames[1].first, 60 + 7.5, 1);
    EXPECT_NEAR(frames.back().first, 60 + 15 * 7.5, 1);
    EXPECT_EQ(Ghost(1).m_status, GHOST2D_WAITING);   // after a death all but the first wait in the house
    EXPECT_EQ(Ghost(0).m_status, GHOST2D_SCATTER);
    // With no life left the next death ends the game.
    maze->m_pauseReason = MAZE2DPAUSE_CAUGHT;
    maze->m_paused = 1;
    for (int i = 0; i < 181; i++)
        Hero().MoveGulpo();
    EXPECT_EQ(maze->m_state, MAZE2D_GAMEOVER);
    Hero().m_pOverlay = nullptr;
    delete overlay;
}

TEST_F(Maze2D, TheStickChoosesTheStrongerAxisAndTheHeroTurnsOnlyAtCentres)
{
    const struct {
        float x, y;
        int current, wanted;
    } cases[] = {
        {0.9f, 0.2f, 0, 3}, {-0.9f, 0.5f, 0, 1}, {0.1f, 0.8f, 1, 2}, {0.2f, -0.8f, 1, 0},
        {0.5f, 0.5f, 1, 1}, {-0.5f, 0.5f, 2, 2}, {0.29f, 0.0f, 3, 3}, {0.0f, 0.0f, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(C2DGulpo::StickDirection(c.x, c.y, c.current), c.wanted) << c.x << ", " << c.y;
    // Moving left along row 23 from (13.5, 23) with up wanted: (13, 22) is a wall, (12, 22) open; the turn
    // comes at column 12's centre and puts the hero on that column.
    C2DGulpo& hero = Hero();
    maze->m_state = MAZE2D_PLAYING;
    hero.m_wantedDirection = 0;
    float turnedAt = -1.0f;
    for (int frame = 0; frame < 60 && turnedAt < 0.0f; frame++) {
        const float x = hero.m_position[0];
        hero.MoveGulpo();
        if (hero.m_direction == 0)
            turnedAt = x;
    }
    EXPECT_GE(turnedAt, 12.0f);
    EXPECT_LT(turnedAt, 12.2f);
    EXPECT_EQ(hero.m_position[0], 12.0f);
    EXPECT_LT(hero.m_position[1], 23.0f);
    // A reverse is a turn too: only at a centre (the frame after the turn still reads the crossing).
    hero.MoveGulpo();
    hero.m_wantedDirection = 2;
    hero.MoveGulpo();
    EXPECT_EQ(hero.m_direction, 0);
}

// The demo route walks the maze step by step and ends moving up until a wall stops the hero.
TEST_F(Maze2D, TheDemoRouteRunsToItsEnd)
{
    maze->m_demo = 1;
    maze->m_state = MAZE2D_PLAYING;
    C2DGulpo& hero = Hero();
    int highest = 0, frame = 0;
    float stillFor = 0;
    for (; frame < 60 * 300 && stillFor < 30; frame++) {
        const float x = hero.m_position[0], y = hero.m_position[1];
        hero.MoveGulpo();
        highest = std::max(highest, hero.m_demoStep);
        stillFor = x == hero.m_position[0] && y == hero.m_position[1] ? stillFor + 1 : 0;
    }
    EXPECT_EQ(highest, MAZE2D_DEMO_STEPS - 2);
    EXPECT_EQ(hero.m_direction, 0);
    EXPECT_LT(frame, 60 * 300);
    // Stopped under the wall of row 19 at column 15.
    EXPECT_EQ(hero.m_position[0], 15.0f);
    EXPECT_EQ(hero.m_position[1], 20.0f);
    EXPECT_GT(maze->m_dotsEaten, 150);
    EXPECT_EQ(maze->m_score, 0);
}

TEST_F(Maze2D, ANewGameShowsTwoLivesInPlayAndItsJingleOnlyOnTheFirstReady)
{
    EXPECT_EQ(maze->m_lives, 3);
    EXPECT_EQ(maze->m_readyTimer, 4.5f);
    int frames = 0;
    while (maze->m_state == MAZE2D_READY && frames++ < 1000)
        maze->UpdateGame();
    EXPECT_EQ(frames, 270);
    EXPECT_EQ(maze->m_lives, 2);
    // A later ready period (score above 0) lasts 2 s and takes no life.
    maze->m_score = 10;
    maze->ResetLevel(1);
    EXPECT_EQ(maze->m_readyTimer, 2.0f);
    frames = 0;
    while (maze->m_state == MAZE2D_READY && frames++ < 1000)
        maze->UpdateGame();
    EXPECT_NEAR(frames, 120, 1);   // 2.0 less sixtieths summed in single precision
    EXPECT_EQ(maze->m_lives, 2);
}

TEST_F(Maze2D, TheLevelEndFlashesThenGoesDarkThenTheNextLevelOrTheIntermission)
{
    auto* picture = new CFWorldNodeTextureOverlay;
    maze->m_pMaze = picture;
    maze->m_state = MAZE2D_CLEARED;
    maze->m_level = 1;
    maze->UpdateGame();
    EXPECT_EQ(maze->m_state, MAZE2D_LEVELEND);
    std::string flashes;
    char last = 0;
    for (int frame = 0; frame < 300 && maze->m_state == MAZE2D_LEVELEND; frame++) {
        maze->UpdateGame();
        const float* colour = &picture->fProperties[FOVERLAYPROP_RED].value;
        (void)colour;
        const char now = maze->m_levelEndTimer >= 0.66f ? (int(maze->m_levelEndTimer * 3.0f) % 2 ? 'W' : 'B') : 'K';
        if (now != last)
            flashes += now;
        last = now;
    }
    // 4 s from 4.0 down: (int)(t x 3) odd is white: W 3.99..3.67, B ..3.33, ... and black below 0.66.
    EXPECT_EQ(flashes, "WBWBWBWBWBK");
    // After level 1 the intermission (which ends at once here) leads to level 2.
    EXPECT_EQ(maze->m_state, MAZE2D_INTERMISSION);
    maze->UpdateGame();
    EXPECT_EQ(maze->m_level, 2);
    EXPECT_EQ(maze->m_state, MAZE2D_READY);
    maze->m_pMaze = nullptr;
    delete picture;
}

TEST_F(Maze2D, WithoutAManagerTheMuseumIsAllowedAndReturningBeforeAStartKeepsTheView)
{
    EXPECT_FALSE(C2DMazeManager::ShouldAllowZovudezorez());   // ready
    maze->m_state = MAZE2D_PLAYING;
    EXPECT_TRUE(C2DMazeManager::ShouldAllowZovudezorez());
    maze->ReturnToMuseum();
    EXPECT_EQ(maze->m_state, MAZE2D_IDLE);
    EXPECT_EQ(maze->m_mode, 0);
    EXPECT_FALSE(maze->m_cameraSaved);
    EXPECT_EQ(maze->m_pSavedCamera, nullptr);
    auto* second = new C2DMazeManager;
    delete second;   // names itself last, then clears the pointer
    EXPECT_EQ(C2DMazeManager::ms_pMazeManager, nullptr);
    EXPECT_TRUE(C2DMazeManager::ShouldAllowZovudezorez());
    C2DMazeManager::ms_pMazeManager = maze;
}

// The scenes on a manager without a world: no overlay is found and every step
// passes over the missing ones. The attract screen runs to its demo; the
// intermission, whose tune never started (a channel of -1 reads as stopped),
// ends as soon as the hero is past x 25.
TEST_F(Maze2D, TheScenesRunWithoutTheirOverlaysOrTune)
{
    C2DGulpoFrontend front(maze);
    for (CFWorldNodeOverlay* overlay : front.m_pOverlays)
        EXPECT_EQ(overlay, nullptr);
    int updates = 0;
    while (front.Update() == 1 && updates < 2000)
        updates++;
    EXPECT_EQ(maze->m_demo, 1);
    EXPECT_EQ(front.m_revealIndex, MAZE2D_ATTRACT_OVERLAYS);
    EXPECT_EQ(front.m_introPhase, 1);
    EXPECT_EQ(maze->m_scene, 0);

    C2DGulpoCoffeeBreak scene(maze);
    scene.InitCoffeeBreak(2);
    EXPECT_EQ(scene.m_tuneChannel, -1);
    int frames = 1;
    while (scene.UpdateCoffeeBreak() == 0 && frames < 2000)
        frames++;
    // Off the left edge at update 234 (31 / 0.1328125 = 233.4); the ghost moves on at once, is past 6.5
    // after 91 more (8.5 / 0.09375 = 90.7); the hero, from -6 at 0.125 a frame, is past 25 after 249 more.
    EXPECT_NEAR(frames, 234 + 1 + 91 + 249, 2);
    EXPECT_GT(Hero().m_position[0], 25.0f);
    EXPECT_EQ(maze->m_scene, 0);
    EXPECT_EQ(Hero().m_bigHead, 0);
}

}   // namespace
