// mazeworld LAYOUTS ASSETS OUT: writes each maze of the layouts text as the
// world source OUT/NAME.world and its walls' scene OUT/NAME_walls.gltf; the
// world sources name the shared scenes of the folder ASSETS from OUT.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "mazeworld/mazeworld.h"

namespace {

bool WriteText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    return bool(out);
}

}   // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: mazeworld LAYOUTS ASSETS OUT\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<MazeLayout> mazes;
    std::string error;
    if (!in || !mazeReadLayouts(text.str(), &mazes, &error)) {
        std::fprintf(stderr, "mazeworld: %s: %s\n", argv[1], in ? error.c_str() : "cannot be read");
        return 1;
    }
    const std::filesystem::path out = argv[3];
    std::error_code failed;
    std::filesystem::create_directories(out, failed);
    const std::string assets =
        std::filesystem::relative(std::filesystem::absolute(argv[2]), std::filesystem::absolute(out)).generic_string();
    for (const MazeLayout& maze : mazes)
        if (!WriteText(out / (maze.name + ".world"), mazeWorldSource(maze, assets)) ||
            !WriteText(out / (maze.name + "_walls.gltf"), mazeWallsScene(maze))) {
            std::fprintf(stderr, "mazeworld: cannot write the maze %s into '%s'\n", maze.name.c_str(), argv[3]);
            return 1;
        }
    return 0;
}
