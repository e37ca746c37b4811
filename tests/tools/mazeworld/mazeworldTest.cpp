// The maze world writer: the layouts text read or refused with its line, the
// mirrored grid and its dots, the wall boxes covering every wall cell once,
// and what a maze's world source names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mazeworld/mazeworld.h"

namespace {

// A maze of three rows: the whole grid is "######", "#S..S#", "#....#", "######".
constexpr const char* kSmall = R"(# a small maze
maze Small 7
  walls 255 0 0
  floor 0 0 255
  light 10 20 30
  row "###"
  row "#S."
  row "#.."
  row "###"
end
)";

TEST(MazeWorld, TheLayoutsAreReadAndTheGridMirrored)
{
    std::vector<MazeLayout> mazes;
    std::string error;
    ASSERT_TRUE(mazeReadLayouts(kSmall, &mazes, &error)) << error;
    ASSERT_EQ(mazes.size(), 1u);
    const MazeLayout& maze = mazes[0];
    EXPECT_EQ(maze.name, "Small");
    EXPECT_EQ(maze.number, 7);
    EXPECT_EQ(maze.walls[0], 255);
    EXPECT_EQ(maze.floor[2], 255);
    EXPECT_EQ(maze.light[1], 20);
    EXPECT_EQ(mazeWholeGrid(maze), (std::vector<std::string>{"######", "#S..S#", "#....#", "######"}));
    EXPECT_EQ(mazeDotCount(maze), 6);
}

TEST(MazeWorld, BadLayoutsAreRefusedWithTheirLine)
{
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"row \"#S\"\n", "line 1: expected 'maze NAME NUMBER'"},
        {"maze A 300\nend\n", "line 1: the maze number is no number from 0 to 255"},
        {"maze A 1\n  row \"#S\"\n", "line 2: maze A has no 'end'"},
        {"maze A 1\n  row \"#S\"\n  row \"#\"\nend\n", "line 4: maze A: rows of different lengths"},
        {"maze A 1\n  row \"#S\"\n  row \"#x\"\nend\n", "line 4: maze A: 'x' is no cell"},
        {"maze A 1\n  row \"#.\"\nend\n", "line 3: maze A needs one hero start in its left half"},
        {"maze A 1\n  row \"SS\"\nend\n", "line 3: maze A needs one hero start in its left half"},
        {"maze A 1\nend\n", "line 2: maze A has no rows"},
        {"maze A 1\n  walls 1 2\n", "line 2: expected 'walls R G B' of 0 to 255"},
        {"maze A 1\n  floor 1 2 256\n", "line 2: expected 'floor R G B' of 0 to 255"},
        {"maze A 1\n  ceiling 1 2 3\n", "line 2: unknown line 'ceiling'"},
        {"maze A 1\n  row \"#S\nend\n", "line 2: a quote is not closed"},
        {"maze A 1\n  row \"#S\"\nend\nmaze A 2\n", "line 4: a second maze A"},
    };
    for (const auto& c : cases) {
        std::vector<MazeLayout> mazes;
        std::string error;
        EXPECT_FALSE(mazeReadLayouts(c.text, &mazes, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

// Each wall cell lies in exactly one box and no other cell in any; the
// border rows are one box each, the side walls one box from row 1 to 2.
TEST(MazeWorld, TheWallBoxesCoverEachWallCellOnce)
{
    std::vector<MazeLayout> mazes;
    std::string error;
    ASSERT_TRUE(mazeReadLayouts(kSmall, &mazes, &error)) << error;
    const std::vector<std::string> grid = mazeWholeGrid(mazes[0]);
    std::vector<std::vector<int>> cover(grid.size(), std::vector<int>(grid[0].size(), 0));
    const std::vector<MazeWallBox> boxes = mazeWallBoxes(mazes[0]);
    for (const MazeWallBox& box : boxes)
        for (int r = box.row; r < box.row + box.rows; r++)
            for (int c = box.column; c < box.column + box.columns; c++)
                cover[size_t(r)][size_t(c)]++;
    for (size_t r = 0; r < grid.size(); r++)
        for (size_t c = 0; c < grid[r].size(); c++)
            EXPECT_EQ(cover[r][c], grid[r][c] == '#' ? 1 : 0) << r << "," << c;
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0].columns, 6);
    EXPECT_EQ(boxes[1].rows, 2) << "the left wall";
    EXPECT_EQ(boxes[2].rows, 2) << "the right wall";
}

// The world starts its maze as a high-score maze when the level has loaded,
// with the dots, number, light, rows and walls' scene of the maze, and names
// the shared scenes through the folder given.
TEST(MazeWorld, TheWorldSourceNamesItsMaze)
{
    std::vector<MazeLayout> mazes;
    std::string error;
    ASSERT_TRUE(mazeReadLayouts(kSmall, &mazes, &error)) << error;
    const std::string world = mazeWorldSource(mazes[0], "../shared");
    for (const char* part :
         {"when IsLevelLoaded\n", "action StartMazeLevel fMazeType=0 fCells=MazeCells\n", "set fDotCount=6\n",
          "fMazeNumber=7 ", "colour 10 20 30\n", "        row \"#S.\"\n",
          "actor mz_walls.act Small_walls.gltf ../shared/mz_still.txt\n",
          "actor mz_ghost.act ../shared/mz_ghost.gltf ../shared/mz_still.txt faded\n",
          // Three columns and four rows of 50 round (10000, 0): the corner and the mesh's reach.
          "position 9850 0 -100\n", "bounds 0 -10 0 300 40 200\n"})
        EXPECT_NE(world.find(part), std::string::npos) << part;
    const std::string scene = mazeWallsScene(mazes[0]);
    EXPECT_NE(scene.find("\"baseColorFactor\": [1, 0, 0, 1]"), std::string::npos) << "the walls' red";
    EXPECT_NE(scene.find("\"baseColorFactor\": [0, 0, 1, 1]"), std::string::npos) << "the floor's blue";
}

}   // namespace
