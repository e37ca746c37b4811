// The test mazes' worlds, written from one text of layouts.
//
// The layouts text: '#' starts a comment outside quotes; blank lines are
// ignored. Each maze is a block:
//
//   maze NAME NUMBER          the world's name (as the level table names it)
//                             and the maze's number
//     walls R G B             the colour of its walls, 0 to 255
//     floor R G B             the colour of its floor
//     light R G B             the colour of the light over its grid
//     row "TEXT"              the left half of the grid, near row first
//   end
//
// A row is one character a cell, in the cell array's legend: '#' no tile,
// '-' the house's door, '_' open path, '.' a dot, 'o' a power pill, 'F' the
// fruit marker, 'T' a tunnel end and 't' tunnel, 'S' the hero's start, 'H'
// the ghost house, 'v' and '<' no entry moving +z and -x, 'a' and 'c' dash
// strips towards +z and -x. The grid is twice as wide, its right half the
// left mirrored.
//
// For each maze the writer makes the world source "NAME.world" (a global
// sector whose condition starts the maze as a high-score maze once the level
// has loaded, and the maze sector with the grid, its characters, pick-ups,
// effects, light and camera) and the glTF scene "NAME_walls.gltf" of its
// walls and floor, which the world source builds into its maze actor.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct MazeLayout {
    std::string name;
    int32_t number = 0;
    uint8_t walls[3] = {};
    uint8_t floor[3] = {};
    uint8_t light[3] = {};
    std::vector<std::string> rows;   // the left half, near row first
};

// The mazes of the layouts text; false, with "line N: reason", when it cannot be read.
bool mazeReadLayouts(const std::string& text, std::vector<MazeLayout>* mazes, std::string* error);

// The whole grid's rows: each row followed by itself mirrored.
std::vector<std::string> mazeWholeGrid(const MazeLayout& maze);

// The dots of the whole grid.
int mazeDotCount(const MazeLayout& maze);

// The world source of the maze; `assets` is the folder of the maze's shared
// scenes, textures and segment list, as the world source names it.
std::string mazeWorldSource(const MazeLayout& maze, const std::string& assets);

// A box of walls over the whole grid, in cells.
struct MazeWallBox {
    int32_t column, row, columns, rows;
};

// The boxes that cover the whole grid's '#' cells, each cell once: a run of
// walls along a row, grown over the rows below that have the same run.
std::vector<MazeWallBox> mazeWallBoxes(const MazeLayout& maze);

// The glTF scene (text, its buffer inline) of the maze's walls and floor.
std::string mazeWallsScene(const MazeLayout& maze);
