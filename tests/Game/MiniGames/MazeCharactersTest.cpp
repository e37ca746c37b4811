// The maze's characters on small grids, by case: the ghosts' choices at a
// junction (ties drawn from the kernel generator), their attack targets,
// the fleeing walk through the random table, dazes, catches and the eyes'
// route; the dot robot's entry, its choices, its restoring and a maze
// without dot tiles; and the hero's stick, dash and requests.
#include <cmath>

#include "Game/MiniGames/MazeTestEnv.h"
#include "MiniGames/CPropMazeGhost.h"
#include "MiniGames/CPropMazeGulpo.h"
#include "MiniGames/CPropMazeMunDotRobot.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"

namespace {

// An open field of 14 by 12 tiles with a border of walls on the left half.
std::vector<std::string> OpenField()
{
    std::vector<std::string> rows(12, "#      ");
    rows[0] = rows[11] = "#######";
    return rows;
}

struct MazeCharacters : MazeTest {
    void SetUp() override
    {
        MazeTest::SetUp();
        CFSystem::deltaT60ths = 1.0f;
        CFSystem::deltaTSeconds = 1.0f / 60.0f;
    }
    CPropMazeGhost* Ghost(uint32_t type)
    {
        auto* ghost = Character<CPropMazeGhost, CECMazeGhost>();
        static_cast<CECMazeGhost*>(ghost->fEntityClass)->fGhostIndex = type;
        return ghost;
    }
    CPropMazeGulpo* Hero()
    {
        auto* hero = Character<CPropMazeGulpo, CECMazeGulpo>();
        maze->m_pMazeGulpo = hero;
        return hero;
    }
    // The node put on the tile's centre.
    void OnTile(CFWorldNode* node, int x, int z)
    {
        float position[4];
        maze->GetMazeTilePosition(position, x, z);
        node->GetSafeTransform()->SetPosition(position[0], position[1], position[2]);
    }
};

TEST_F(MazeCharacters, TheRandomTableFollowsItsRule)
{
    EXPECT_EQ(s_GhostRandTable[0], 1u);
    EXPECT_EQ(s_GhostRandTable[1], 3u);
    EXPECT_EQ(s_GhostRandTable[2], 3u);
    EXPECT_EQ(s_GhostRandTable[3], 0u);
    EXPECT_EQ(s_GhostRandTable[4], (37u * 1u + 11u * 0u + 4u) & 255u);
    EXPECT_EQ(s_GhostRandTable[5], (37u * 3u + 11u * s_GhostRandTable[4] + 5u) & 255u);
    for (uint32_t value : s_GhostRandTable)
        ASSERT_LT(value, 256u);
}

// Equal distances: the first candidate (+X, -Z, -X, +Z) is kept unless the
// generator's new state has bit 16 set; a third equal one draws again.
TEST_F(MazeCharacters, AGhostBreaksTiesWithTheGenerator)
{
    Grid(OpenField());
    CPropMazeGhost* ghost = Ghost(1);
    ghost->m_state = MAZEGHOSTSTATE_REST;
    ghost->m_tile[0] = 6, ghost->m_tile[1] = 5;
    ghost->m_targetTile[0] = 7, ghost->m_targetTile[1] = 4;   // +X and -Z are both 1 away (score 1)
    for (uint32_t seed : {0u, 1u, 2u, 3u, 12345u}) {
        ghost->m_direction = MAZEDIR_POSX;
        bHoldRand = seed;
        const uint32_t next = seed * 214013u + 2531011u;
        ghost->CheckStandardMovement(0);
        EXPECT_EQ(ghost->m_direction, next & 0x10000 ? MAZEDIR_NEGZ : MAZEDIR_POSX) << seed;
    }
    // Never back the way it came, even towards the target.
    ghost->m_direction = MAZEDIR_POSX;
    ghost->m_targetTile[0] = 0, ghost->m_targetTile[1] = 5;
    ghost->CheckStandardMovement(0);
    EXPECT_NE(ghost->m_direction, MAZEDIR_NEGX);
}

TEST_F(MazeCharacters, AttackTargetsByGhostType)
{
    Grid(OpenField());
    CPropMazeGulpo* hero = Hero();
    hero->m_tile[0] = 6, hero->m_tile[1] = 6;
    const struct {
        uint32_t type;
        int heroDirection, ghostX, ghostZ, targetX, targetZ;
        const char* why;
    } cases[] = {
        {0, MAZEDIR_NEGZ, 1, 1, 6, 6, "the hero's tile"},
        {1, MAZEDIR_NEGZ, 1, 1, 6, 2, "four ahead moving -Z"},
        {1, MAZEDIR_POSZ, 1, 1, 6, 9, "three ahead moving +Z"},
        {1, MAZEDIR_NEGX, 1, 1, 3, 6, "three ahead moving -X"},
        {1, MAZEDIR_POSX, 1, 1, 10, 6, "four ahead moving +X"},
        {1, MAZEDIR_NONE, 1, 1, 6, 6, "no direction"},
        {3, MAZEDIR_NONE, 13, 6, 2, -3, "seven tiles away: its corner"},
        {3, MAZEDIR_NONE, 14, 6, 6, 6, "eight tiles away: the hero"},
        {2, MAZEDIR_NONE, 1, 1, 6, 6, "no first ghost: the hero"},
    };
    for (const auto& c : cases) {
        CPropMazeGhost* ghost = Ghost(c.type);
        ghost->m_state = MAZEGHOSTSTATE_ATTACK;
        ghost->m_tile[0] = c.ghostX, ghost->m_tile[1] = c.ghostZ;
        hero->m_previousDirection = c.heroDirection;
        ghost->UpdateTarget();
        EXPECT_EQ(ghost->m_targetTile[0], c.targetX) << c.why;
        EXPECT_EQ(ghost->m_targetTile[1], c.targetZ) << c.why;
    }
    // Types outside 0 to 3 read as 0.
    EXPECT_EQ(Ghost(9)->GhostType(), 0);
}

TEST_F(MazeCharacters, AFleeingGhostWalksByTheRandomTable)
{
    Grid(OpenField());
    CPropMazeGhost* ghost = Ghost(0);
    ghost->m_state = MAZEGHOSTSTATE_FLEE;
    ghost->m_tile[0] = 6, ghost->m_tile[1] = 5;
    maze->m_ghostRandIndex = 0;
    const int order[4] = {MAZEDIR_POSX, MAZEDIR_NEGZ, MAZEDIR_NEGX, MAZEDIR_POSZ};
    int index = 0;
    for (int step = 0; step < 6; step++) {
        ghost->m_direction = MAZEDIR_NONE;
        index = (index * 5 + 1) % MAZE_GHOST_RAND_TABLE_SIZE;
        ghost->CheckFleeMovement();
        EXPECT_EQ(maze->m_ghostRandIndex, index);
        EXPECT_EQ(ghost->m_direction, order[s_GhostRandTable[size_t(index)] % 4]) << step;
    }
}

// Within 50 of the hero: a fleeing ghost is eaten, a dashing hero dazes the ghost for 4 s, else a catch.
TEST_F(MazeCharacters, MeetingTheHeroByCase)
{
    Grid(OpenField());
    CPropMazeGulpo* hero = Hero();
    maze->m_lives = 3;
    maze->m_state = MAZESTATE_ACTIVE;
    const struct {
        EMazeGhostState state;
        EMazeGulpoSpeedType speed;
        float distance;
        EMazeGhostState after;
        int dazed, livesLost;
    } cases[] = {
        {MAZEGHOSTSTATE_FLEE, MAZEGULPO_DASHING, 40.0f, MAZEGHOSTSTATE_EYES, 0, 0},
        {MAZEGHOSTSTATE_ATTACK, MAZEGULPO_DASHING, 40.0f, MAZEGHOSTSTATE_ATTACK, 1, 0},
        {MAZEGHOSTSTATE_ATTACK, MAZEGULPO_NORMAL, 40.0f, MAZEGHOSTSTATE_ATTACK, 0, 1},
        {MAZEGHOSTSTATE_ATTACK, MAZEGULPO_NORMAL, 60.0f, MAZEGHOSTSTATE_ATTACK, 0, 0},
    };
    for (const auto& c : cases) {
        CPropMazeGhost* ghost = Ghost(1);
        ghost->m_state = c.state;
        hero->m_speedType = c.speed;
        hero->m_caught = 0;
        hero->m_blinkTime = 0.0f;
        hero->GetSafeTransform()->SetPosition(0.0f, 0.0f, 0.0f);
        ghost->GetSafeTransform()->SetPosition(c.distance, 0.0f, 0.0f);
        const int lives = maze->m_lives;
        ghost->CheckForGulpoCollision();
        EXPECT_EQ(ghost->m_state, c.after);
        EXPECT_EQ(ghost->m_dazed, c.dazed);
        if (c.dazed) {
            EXPECT_EQ(ghost->m_dazeTime, 240.0f);
        }
        EXPECT_EQ(lives - maze->m_lives, c.livesLost);
    }
}

TEST_F(MazeCharacters, EyesThatCannotReachHomeStartTheirRouteAgain)
{
    Grid(OpenField());
    CPropMazeGhost* ghost = Ghost(1);
    ghost->m_state = MAZEGHOSTSTATE_EYES;
    ghost->m_frozen = 1;   // kept from its way home
    ghost->m_routeFlag = 1;
    ghost->m_tile[0] = 3, ghost->m_tile[1] = 3;
    OnTile(ghost, 3, 3);
    maze->m_ghostStartTiles[0][0] = maze->m_ghostStartTiles[1][0] = 12;
    maze->m_ghostStartTiles[0][1] = maze->m_ghostStartTiles[1][1] = 9;
    for (int frame = 0; frame < 319; frame++)
        ghost->UpdateServerGhost();
    EXPECT_EQ(ghost->m_routeFlag, 1);
    ghost->UpdateServerGhost();
    EXPECT_EQ(ghost->m_routeFlag, 0);
    EXPECT_EQ(ghost->m_eyesTime, 0.0f);
}

// A power pill: resting and attacking ghosts flee and flip; the pill's end
// sends a ghost that left home back by the attack clock.
TEST_F(MazeCharacters, APowerPillAndItsEnd)
{
    Grid(OpenField());
    CPropMazeGhost* ghost = Ghost(2);
    ghost->m_state = MAZEGHOSTSTATE_ATTACK;
    ghost->m_direction = MAZEDIR_NEGX;
    ghost->ReactToPowerPill();
    EXPECT_EQ(ghost->m_state, MAZEGHOSTSTATE_FLEE);
    EXPECT_EQ(ghost->m_flipPending, 1);
    EXPECT_EQ(ghost->m_colourFrame, CPropMazeGhost::ms_textureFrames[4]);
    for (int i = 0; i < 466; i++)
        ghost->FleeColourUpdate();
    EXPECT_EQ(ghost->m_colourFrame, CPropMazeGhost::ms_textureFrames[5]) << "flashing after 465 sixtieths";
    ghost->StopReactingToPowerPill();
    EXPECT_EQ(ghost->m_state, MAZEGHOSTSTATE_ATTACK);
    EXPECT_EQ(ghost->m_colourFrame, CPropMazeGhost::ms_textureFrames[2]);
    // Left home, the clock below the phase's moment: rest.
    ghost->m_previousState = MAZEGHOSTSTATE_LEAVINGHOME;
    ghost->m_state = MAZEGHOSTSTATE_FLEE;
    ghost->m_fleeing = 1;
    ghost->m_attackPhase = 1;
    maze->m_attackClock = 3.0f;
    ghost->StopReactingToPowerPill();
    EXPECT_EQ(ghost->m_state, MAZEGHOSTSTATE_REST);
    ghost->m_previousState = MAZEGHOSTSTATE_HOME;
    ghost->m_state = MAZEGHOSTSTATE_FLEE;
    ghost->m_fleeing = 1;
    maze->m_attackClock = 8.0f;
    ghost->StopReactingToPowerPill();
    EXPECT_EQ(ghost->m_state, MAZEGHOSTSTATE_ATTACK);
}

// The robot enters by the first tunnel end of the right edge; without one it never starts.
TEST_F(MazeCharacters, TheRobotEntersByTheRightEdgesTunnel)
{
    std::vector<std::string> rows = OpenField();
    Grid(rows);
    auto* robot = Character<CPropMazeMunDotRobot, CECMazeMunDotRobot>();
    robot->Initialise();
    EXPECT_EQ(robot->m_hasEntry, 0);
    EXPECT_EQ(robot->m_tile[1], 12) << "outside the grid";
    robot->Start();
    EXPECT_EQ(robot->m_started, 0);
    rows[4][0] = 'T';
    rows[7][0] = 'T';
    Grid(rows);
    robot->Initialise();
    EXPECT_EQ(robot->m_hasEntry, 1);
    EXPECT_EQ(robot->m_tile[0], 13);
    EXPECT_EQ(robot->m_tile[1], 4);
    EXPECT_EQ(robot->m_direction, MAZEDIR_NEGX);
    robot->Start();
    EXPECT_EQ(robot->m_started, 1);
}

TEST_F(MazeCharacters, TheRobotsChoicesTakeTheLastEqualAndLeavingPrefersZ)
{
    Grid(OpenField());
    auto* robot = Character<CPropMazeMunDotRobot, CECMazeMunDotRobot>();
    const struct {
        int leaving, targetX, targetZ, direction;
        const char* why;
    } cases[] = {
        {0, 7, 4, MAZEDIR_NEGZ, "+X and -Z equal: the later"},
        {0, 5, 6, MAZEDIR_POSZ, "-X and +Z equal: the later"},
        {1, 7, 4, MAZEDIR_NEGZ, "leaving: X carries 2 more"},
        {0, 8, 5, MAZEDIR_POSX, "straight ahead"},
    };
    for (const auto& c : cases) {
        robot->m_tile[0] = 6, robot->m_tile[1] = 5;
        OnTile(robot, 6, 5);
        robot->m_direction = MAZEDIR_NONE;
        robot->m_leaving = c.leaving;
        robot->m_restoring = 0;
        robot->m_targetTile[0] = c.targetX, robot->m_targetTile[1] = c.targetZ;
        robot->CheckMovement();
        EXPECT_EQ(robot->m_direction, c.direction) << c.why;
    }
}

TEST_F(MazeCharacters, ARestoringRobotPutsDotsBackAndRaisesTheDotsToEat)
{
    std::vector<std::string> rows = OpenField();
    rows[5] = "#......";
    CMazeCellArray* grid = Grid(rows);
    grid->SetTilesAndPopulate();
    auto* robot = Character<CPropMazeMunDotRobot, CECMazeMunDotRobot>();
    maze->SetMazeTileMunDotCollected(3, 5, 1);
    maze->m_dotsAtStart = 10;
    robot->m_tile[0] = 3, robot->m_tile[1] = 5;
    OnTile(robot, 3, 5);
    robot->m_restoring = 1;
    robot->m_targetTile[0] = 1, robot->m_targetTile[1] = 5;
    robot->CheckMovement();
    EXPECT_EQ(maze->GetMazeTileMunDotCollected(3, 5), 0);
    EXPECT_EQ(maze->m_dotsAtStart, 11);
}

// With no dot tile at all the robot's draws are bounded: it leaves.
TEST_F(MazeCharacters, ARobotInAMazeWithoutDotsLeaves)
{
    Grid(OpenField());
    auto* robot = Character<CPropMazeMunDotRobot, CECMazeMunDotRobot>();
    robot->m_targetTile[0] = 3, robot->m_targetTile[1] = 3;
    robot->m_leaving = 0;
    robot->UpdateTarget();
    EXPECT_EQ(robot->m_leaving, 1);
}

TEST_F(MazeCharacters, TheHerosStickAsksTheDominantAxisFirst)
{
    CPropMazeGulpo* hero = Hero();
    const struct {
        float x, y;
        int requested, second;
    } cases[] = {
        {0.61f, -0.6f, MAZEDIR_POSX, MAZEDIR_POSZ},
        {-0.6f, 0.61f, MAZEDIR_NEGZ, MAZEDIR_NEGX},
        {0.9f, 0.29f, MAZEDIR_POSX, MAZEDIR_NONE},
        {0.2f, -0.1f, 7, 7},
    };
    for (const auto& c : cases) {
        hero->m_requestedDirection = hero->m_secondRequest = 7;
        hero->m_stick[0] = c.x, hero->m_stick[1] = c.y;
        hero->EvaluateInput();
        EXPECT_EQ(hero->m_requestedDirection, c.requested) << c.x << " " << c.y;
        EXPECT_EQ(hero->m_secondRequest, c.second) << c.x << " " << c.y;
    }
}

// Pushing back against a dash shortens it instead of turning the hero; a
// wall at the tile ends it.
TEST_F(MazeCharacters, PushingBackShortensADash)
{
    Grid(OpenField());
    CPropMazeGulpo* hero = Hero();
    hero->m_tile[0] = 6, hero->m_tile[1] = 5;
    hero->GetSafeTransform()->SetPosition(0.0f, 0.0f, 0.0f);
    hero->m_direction = MAZEDIR_POSX;
    hero->m_moving = 1;
    hero->m_speedType = MAZEGULPO_DASHING;
    hero->m_dashTime = 40.0f;
    hero->m_requestedDirection = MAZEDIR_NEGX;
    hero->CheckMovement();
    EXPECT_EQ(hero->m_direction, MAZEDIR_POSX);
    EXPECT_EQ(hero->m_reversing, 0);
    EXPECT_FLOAT_EQ(hero->m_dashTime, 30.0f);
    hero->m_speedType = MAZEGULPO_NORMAL;
    hero->m_requestedDirection = MAZEDIR_NEGX;
    hero->CheckMovement();
    EXPECT_EQ(hero->m_direction, MAZEDIR_NEGX);
    EXPECT_EQ(hero->m_reversing, 1);
}

// A request into a wall made between tiles is kept until the next arrival,
// tried there, and dropped there when the wall is still in the way.
TEST_F(MazeCharacters, ARequestIntoAWallLastsUntilTheNextArrival)
{
    for (bool opening : {true, false}) {
        std::vector<std::string> rows(5, "#######");
        rows[2] = "#      ";
        if (opening)
            rows[3] = "##### #";
        Grid(rows);
        CPropMazeGulpo* hero = Hero();
        hero->m_requestKeepCount = MAZE_GULPO_TILES_BEFORE_REQUEST_CLEARED;
        hero->m_tile[0] = 4, hero->m_tile[1] = 2;
        hero->m_direction = MAZEDIR_POSX;
        hero->m_moving = 1;
        hero->GetSafeTransform()->SetPosition(190.0f, 0.0f, 125.0f);   // between tiles 3 and 4
        hero->m_requestedDirection = MAZEDIR_POSZ;
        hero->CheckMovement();
        EXPECT_EQ(hero->m_requestedDirection, MAZEDIR_POSZ) << "kept between tiles";
        EXPECT_EQ(hero->m_direction, MAZEDIR_POSX);
        OnTile(hero, 4, 2);
        hero->CheckMovement();   // arrives: the tile becomes (5, 2)
        EXPECT_EQ(hero->m_tile[0], 5);
        if (opening) {
            EXPECT_EQ(hero->m_direction, MAZEDIR_POSZ) << "taken at the arrival";
            EXPECT_EQ(hero->m_turning, 1);
        } else {
            EXPECT_EQ(hero->m_requestedDirection, MAZEDIR_NONE) << "dropped at the arrival";
            EXPECT_EQ(hero->m_direction, MAZEDIR_POSX);
        }
    }
}

TEST_F(MazeCharacters, ATunnelEndOnColumnZeroLeadsToTheLastColumn)
{
    std::vector<std::string> rows = OpenField();
    rows[4][0] = 'T';
    Grid(rows);
    CPropMazeGulpo* hero = Hero();
    hero->m_tile[0] = 0, hero->m_tile[1] = 4;
    hero->m_direction = MAZEDIR_NEGX;
    hero->m_moving = 0;
    hero->UpdateMovement();
    EXPECT_EQ(hero->m_tile[0], 13);
    EXPECT_EQ(hero->m_direction, MAZEDIR_NEGX);
    EXPECT_EQ(hero->m_moving, 1);
}

}   // namespace
