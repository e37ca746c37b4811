// The play level "levels\demo\maze" loaded as the game loads a level, over
// the static world "S1": its maze run as the game runs it.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "MazeLevelEnv.h"
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "Korba/Common/Src/bDisplay/bPictureCheck.h"
#include "Props/PromptProps.h"
#include "Framework/Managers/CCharacterManager.h"
#include "bSound/bSoundSystem.h"
#include "bCollision/bSimulation/bBody.h"

namespace {

// One run of data/maze.pads: the token starts the bonus maze, its grid is populated from the cell array, the
// countdown gives way to play and the maze hero runs the grid as the stick asks, stopping at walls.
TEST_F(MazeLevel, TheTokenStartsTheBonusMazeAndTheHeroRunsItsGrid)
{
    auto* runner = Get<CPropMazeGulpo>(level, "MazeGulpo");
    ASSERT_NE(runner, nullptr);
    // The level's reverb, which the maze turns off while it runs and gives back when it ends.
    const TBGlobalReverbSetting levelReverb{1, 40, {0, 0}};
    bsEnableGlobalReverb(&levelReverb);
    const auto reverb = [] {
        TBGlobalReverbSetting setting{};
        bsGetGlobalReverb(&setting);
        return setting.level;
    };
    const int scoreBefore = game->m_player.Score();
    CFWorldSector* scenery = level->FindSectorByCrc(bkStringLwrCRC("Scenery", 0));
    ASSERT_NE(scenery, nullptr);
    ASSERT_TRUE(scenery->IsLoaded());
    PlayPadFile("../../data/maze.pads");
    FirstFrame started, active;
    int columnAt[620] = {};
    for (int frame = 0; frame < 620; frame++) {
        Play(1);
        started.Note(maze->m_pCells == cells, frame);
        active.Note(maze->m_state == MAZESTATE_ACTIVE, frame);
        columnAt[frame] = runner->m_tile[0];
        if (maze->m_state == MAZESTATE_ACTIVE) {
            EXPECT_EQ(runner->m_tile[1], 9) << "the runner keeps to row 9, frame " << frame;
        }
        if (frame == 340) {
            Draw();
            // The camera stands over the near side (10000, 1650, -500) looking 73.8 degrees down at the grid's
            // middle; the far wall (z 775) falls near the top, the runner's row 9 (z -300) below the middle.
            //   - (256, 10) above the far wall: nothing, black;
            //   - (256, 30) the far wall's band along row 30, its blue the strongest channel and dim (the walls'
            //     (0.12, 0.22, 0.9) in the sector's ambient alone);
            //   - (256, 230) the corridor of row 13 below the house: the floor, near black;
            //   - columns 226 to 246 of rows 303 to 311: the runner, a tile or so west of the start (column 12),
            //     his yellow skin bright.
            EXPECT_EQ(Pixel(256, 10), (std::array<int, 3>{0, 0, 0}));
            const auto wall = Pixel(256, 30);
            EXPECT_GT(wall[2], 2 * wall[1]);
            EXPECT_GT(wall[1], wall[0]);
            EXPECT_LT(wall[2], 128);
            const auto floor = Pixel(256, 230);
            EXPECT_LT(floor[0] + floor[1] + floor[2], 24);
            int skin = 0;
            for (int y = 303; y <= 311; y++)
                for (int x = 226; x <= 246; x++) {
                    const auto p = Pixel(x, y);
                    skin += p[0] > 200 && p[1] > 180 && p[2] < p[1];
                }
            EXPECT_GT(skin, 4) << "the runner's yellow";
            bCheckPicture("maze/active.png", 2);
            // The ghosts' bodies, three quarters opaque in their colour frames, lit to about 0.46 of the texture
            // here (as the walls' band is), over the floor (0, 0, 8): 0.75 x 0.46 x texture + 0.25 x floor.
            //   - (252, 194) the pink ghost in the house's middle, under the camera's x: (255, 160, 200) gives
            //     (88, 55, 71);
            //   - (232, 202) the cyan ghost a column and a half west: (40, 220, 230) gives (14, 76, 81);
            //   - (276, 202) the orange ghost as far east: (255, 160, 40) gives (88, 55, 16);
            //   - (244, 158) the red ghost, out of the house above it: (230, 30, 30) gives (79, 10, 12).
            const struct {
                int x, y;
                std::array<int, 3> colour;
            } ghostBodies[] = {{252, 194, {88, 55, 71}}, {232, 202, {14, 76, 81}}, {276, 202, {88, 55, 16}},
                               {244, 158, {79, 10, 12}}};
            for (const auto& g : ghostBodies) {
                const auto shown = Pixel(g.x, g.y);
                for (int c = 0; c < 3; c++)
                    EXPECT_NEAR(shown[c], g.colour[c], 6) << g.x << "," << g.y << " channel " << c;
            }
            // Row 9's dots: column 19's at (331, 307) and column 20's at (345, 307), pale yellow sprites.
            EXPECT_GT(Pixel(331, 307)[0], 200);
            EXPECT_GT(Pixel(345, 307)[0], 200);
        }
        if (frame == 619) {
            Draw();
            bCheckPicture("maze/eaten.png", 2);
            // The dots of columns 8, 19 and 20 are eaten (the floor shows); column 3's, beyond the west wall,
            // is left (about 13.7 pixels a column along row 9).
            EXPECT_LT(Pixel(180, 307)[0], 60);
            EXPECT_LT(Pixel(331, 307)[0], 60);
            EXPECT_LT(Pixel(345, 307)[0], 60);
            EXPECT_GT(Pixel(112, 307)[0], 200);
        }
    }
    EXPECT_GE(started.frame, 30) << "the hero walks 300 to the token";
    EXPECT_LE(started.frame, 70);
    EXPECT_EQ(maze->m_mazeType, MAZETYPE_BONUS);
    EXPECT_EQ(maze->m_dotsTotal, 240);
    EXPECT_EQ(maze->m_powerPillCount, 4);
    EXPECT_EQ(maze->m_dashStripCount, 6);
    EXPECT_GT(active.frame, started.frame + 200) << "the countdown";
    EXPECT_LT(active.frame, 400);
    EXPECT_LT(columnAt[395], 13) << "he sets off west";
    EXPECT_EQ(columnAt[410], 5) << "west to the wall of column 4";
    EXPECT_EQ(columnAt[619], 22) << "right: east to the row's east end, the wall of column 23";
    EXPECT_EQ(maze->m_state, MAZESTATE_ACTIVE);
    EXPECT_EQ(maze->m_lives, 3);
    EXPECT_EQ(maze->m_dotsEaten, 8) << "the dots of columns 5 to 8 and 19 to 22 of row 9; the rest of the row is path";
    EXPECT_EQ(maze->m_score, 80);
    EXPECT_EQ(reverb(), 0);
    EXPECT_EQ(maze->m_pDroppedSector, scenery) << "the smallest loaded sector beside the hero's";
    EXPECT_FALSE(scenery->fSectorFlags & FSECTOR_PACKAGENEEDED);
    EXPECT_FALSE(scenery->fSectorFlags & FSECTOR_VISIBLE);
    EXPECT_EQ(CCharacterManager::CurrentCharacter(), runner);
    EXPECT_FALSE(hero->fFlags & FWORLDNODE_ENABLED) << "the hero outside waits";

    // Leaving the bonus maze unwon: its score is the player's, the hero outside is back where he took the token,
    // the reverb is the level's again and the maze's flag goes once it has unloaded.
    maze->EndMunMaze(0);
    EXPECT_EQ(reverb(), 40);
    EXPECT_EQ(CCharacterManager::CurrentCharacter(), hero);
    EXPECT_TRUE(hero->fFlags & FWORLDNODE_ENABLED);
    EXPECT_TRUE(scenery->fSectorFlags & FSECTOR_PACKAGENEEDED);
    Play(5);
    EXPECT_TRUE(scenery->IsLoaded());
    EXPECT_EQ(game->m_player.Score() - scoreBefore, 80);
    EXPECT_EQ(game->m_gameFlags & GAMEFLAG_MAZE3D, 0u);
    EXPECT_FALSE(runner->fFlags & FWORLDNODE_ENABLED);
    bsDisableGlobalReverb();
    EXPECT_EQ(log.find("cannot follow"), std::string::npos) << log;
    EXPECT_EQ(log.find("no transform"), std::string::npos);
    EXPECT_EQ(log.find("unknown entity class"), std::string::npos);
}

// The syphon point offers its cell array's maze as a level maze: the hero standing before it, Cross starts
// nothing while the point is switched off and the maze once it is on.
TEST_F(MazeLevel, TheSyphonPointStartsItsMazeAsALevelMazeOnCross)
{
    auto* syphon = Get<CPropSyphonControlPoint>(level, "Syphon");
    ASSERT_NE(syphon, nullptr);
    EXPECT_EQ(syphon->MazeCells(), cells);
    EXPECT_EQ(syphon->MazeType(), MAZETYPE_LEVEL);
    syphon->SetActive(0);
    CrossBeforeSyphon(hero, syphon);
    Play(30);
    EXPECT_EQ(maze->m_pCells, nullptr) << "a point switched off offers nothing";

    syphon->SetActive(1);
    ExpectLevelMazeOnCross(hero, syphon, cells);
}

// The script's maze start binds the level's cell array and starts its maze only while no maze runs.
TEST_F(MazeLevel, TheScriptsMazeStartWaitsUntilNoMazeRuns)
{
    CFStartMazeLevel start;
    start.fMazeType = MAZETYPE_BONUS;
    start.fCells = {cells->fNameCRC, cells};
    game->m_gameFlags |= GAMEFLAG_MAZE3D;
    StartMazeLevel(&start);
    EXPECT_EQ(maze->m_pCells, nullptr) << "a maze runs";
    game->m_gameFlags &= ~GAMEFLAG_MAZE3D;
    StartMazeLevel(&start);
    EXPECT_EQ(maze->m_pCells, cells);
    EXPECT_EQ(maze->m_mazeType, MAZETYPE_BONUS);
    EXPECT_EQ(maze->m_state, MAZESTATE_LOADING);
    EXPECT_NE(game->m_gameFlags & GAMEFLAG_MAZE3D, 0u);
    PlayUntil([&] { return maze->m_state == MAZESTATE_ENTRY; }, 120);
    EXPECT_EQ(maze->m_state, MAZESTATE_ENTRY);
}

// In the program the maze sector can come in, and the simulation step the
// runner's body, a frame before the manager sees it loaded: that frame the
// body falls. The maze takes away the fall with the gravity, so the runner
// keeps to the grid's height through the countdown rather than sinking.
TEST_F(MazeLevel, TheRunnerKeepsNoFallTakenBeforeTheMazeCameIn)
{
    maze->SetMazeArray(cells);
    maze->StartLevel(MAZETYPE_BONUS);
    CPropMazeGulpo* mazeHero = maze->m_pMazeGulpo;
    ASSERT_NE(mazeHero, nullptr);
    _TBBody* body = mazeHero->fGetBody();
    ASSERT_NE(body, nullptr);
    // A frame's fall under the level's gravity.
    const float falling[4] = {0.0f, -73.3f, 0.0f, 0.0f};
    bcBodySetVelocity(body, falling, BBODYSPACE_WORLD);
    PlayUntil([&] { return maze->m_state == MAZESTATE_ENTRY; }, 120);
    ASSERT_EQ(maze->m_state, MAZESTATE_ENTRY);
    const float height = mazeHero->fTransform->fPosition[1];
    Play(60);
    ASSERT_EQ(maze->m_state, MAZESTATE_ENTRY);
    EXPECT_NEAR(mazeHero->fTransform->fPosition[1], height, 0.5f);
    EXPECT_NEAR(body->velocity[1], 0.0f, 1e-3f);
}

}   // namespace
