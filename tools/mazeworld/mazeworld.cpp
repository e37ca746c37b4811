// The layouts text read, and each maze's world source written.
#include "mazeworld/mazeworld.h"

#include <cstdlib>
#include <cstdio>
#include <sstream>

namespace {

// The template kWorld repeats this as "cellsize 50", so the two must change together.
constexpr int kCellSize = 50;
// The x of 10000 is also written out in kWorld and in the nodes built below; moving the grid means
// changing those too.
constexpr float kGridCentre[2] = {10000.0f, 0.0f};   // the grid's middle, x and z
// CheckMaze accepts just these characters. Each has its own legend line in kWorld, so a new cell
// type needs an entry in both places.
constexpr const char* kLegend = "#-_.oFTtSHv<ac";

// The words of a line: blanks separate them, double quotes keep blanks, '#' outside quotes ends the line.
bool SplitWords(const std::string& line, std::vector<std::string>* words)
{
    // The caller reuses one vector for all lines, so the words of the previous line must go first.
    words->clear();
    size_t i = 0;
    while (i < line.size()) {
        // Counting '\r' as a blank lets files with CRLF line ends read the same.
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            i++;
        } else if (line[i] == '#') {
            // Reached only where a word would begin: in "ab#c" the '#' stays part of the word. A
            // row starting with '#' therefore has to be quoted.
            break;
        } else if (line[i] == '"') {
            // The next quote closes the word, with no escapes, so a quoted word can't contain a
            // quote. An empty pair of quotes gives an empty word, which still counts towards the
            // size of the line.
            const size_t end = line.find('"', i + 1);
            if (end == std::string::npos)
                return false;
            words->push_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            // The first character is known not to be blank, so end moves at least one place and
            // the outer loop always advances.
            size_t end = i;
            while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r')
                end++;
            words->push_back(line.substr(i, end - i));
            i = end;
        }
    }
    return true;
}

bool ReadColour(const std::vector<std::string>& words, uint8_t* out)
{
    // The key and three components; the test also makes the indexes 1 to 3 below valid.
    if (words.size() != 4)
        return false;
    for (int i = 0; i < 3; i++) {
        char* end = nullptr;
        const long value = std::strtol(words[size_t(i) + 1].c_str(), &end, 10);
        // *end is nonzero when something follows the digits, so "12x" is refused. Components
        // before the bad one are already stored by then, which does no harm as mazeReadLayouts
        // gives up on the whole text.
        if (*end || value < 0 || value > 255)
            return false;
        out[i] = uint8_t(value);
    }
    return true;
}

// A maze's own checks: rows of one length, legend characters only, one hero start.
std::string CheckMaze(const MazeLayout& maze)
{
    // Must come before the loop, which compares each row with rows[0]; mazeWorldSource relies on
    // that first row as well.
    if (maze.rows.empty())
        return "maze " + maze.name + " has no rows";
    int starts = 0;
    for (const std::string& row : maze.rows) {
        if (row.size() != maze.rows[0].size())
            return "maze " + maze.name + ": rows of different lengths";
        for (char c : row) {
            if (std::string(kLegend).find(c) == std::string::npos)
                return "maze " + maze.name + ": '" + std::string(1, c) + "' is no cell";
            starts += c == 'S';
        }
    }
    // The count covers the rows as written, before mirroring. As one 'S' is required and the rows
    // are equally long, a maze that passes also has at least one column.
    if (starts != 1)
        return "maze " + maze.name + " needs one hero start in its left half";
    // An empty string means the maze passed; otherwise the text is the reason, which
    // mazeReadLayouts puts after the line number.
    return {};
}

void Replace(std::string* text, const std::string& key, const std::string& value)
{
    // The search resumes behind the inserted value, so a value that contains its own key can't
    // make this loop forever. Text inserted by one call is still searched by later calls with
    // other keys.
    for (size_t at = text->find(key); at != std::string::npos; at = text->find(key, at + value.size()))
        text->replace(at, key.size(), value);
}

std::string Colour(const uint8_t* rgb)
{
    return std::to_string(rgb[0]) + " " + std::to_string(rgb[1]) + " " + std::to_string(rgb[2]);
}

// The world source with @NAME@-style holes; the maze's rows follow the legend.
constexpr const char* kWorld = R"(# @NAME@, a test maze of the level table: a high-score maze started as soon
# as the level has loaded. Written by the maze world writer (tools/mazeworld)
# from data/worlds/testmazes.txt; the walls' scene is @NAME@_walls.gltf beside it.
streamed

# The level's light is the maze's: the walls, ghosts and pick-ups are lit by
# the level's light, as the bonus maze's are by its level's sun.
sector World class WorldSector
  set fSectorNode=MazeLight
  packageneeded
  alwaysloaded
  ambient 60 60 60
  file hero/ACTR/hero.act
  file hero/ACTR/hero_lod1.act
  file heroanims/ACTR/hero_anims.act
  file hero/TEXR/hero_skin.tex
  file hero/TEXR/hero_shoe.tex
  file hero/TEXR/hero_tuft.tex
  file hero/TEXR/hero_shine.tex
  node condition StartMaze
    group 0
    repeat once
    when IsLevelLoaded
    action faDebugEcho fText="@NAME@: the maze starts"
    action StartMazeLevel fMazeType=0 fCells=MazeCells
  end
end

sector Maze class "Maze Sector"
  set fMazeText=mazetext
  inactive
  invisible
  ambient 70 70 80
  file s_maze/STAB/mazetext.us
  file s_maze/SAMP/s_ge_power_pellet_loop.wav
  file s_maze/SAMP/s_ge_power_pellet_end.wav
  file s_maze/SAMP/s_ge_gulpo_die.wav
  file s_maze/SAMP/s_ge_eat_ghost.wav
  file s_maze/SAMP/s_ge_gulpo_smoothie.wav
  file hero/ACTR/hero.act
  file hero/ACTR/hero_lod1.act
  file heroanims/ACTR/hero_anims.act
  file hero/TEXR/hero_skin.tex
  file hero/TEXR/hero_shoe.tex
  file hero/TEXR/hero_tuft.tex
  file hero/TEXR/hero_shine.tex
  actor mz_walls.act @NAME@_walls.gltf @ASSETS@/mz_still.txt
  actor mz_ghost.act @ASSETS@/mz_ghost.gltf @ASSETS@/mz_still.txt faded
  actor mz_ghost_eyes.act @ASSETS@/mz_ghost_eyes.gltf @ASSETS@/mz_still.txt faded
  actor mz_ghost_scared.act @ASSETS@/mz_ghost_scared.gltf @ASSETS@/mz_still.txt faded
  actor mz_robot.act @ASSETS@/mz_robot.gltf @ASSETS@/mz_still.txt
  actor mz_strip.act @ASSETS@/mz_strip.gltf @ASSETS@/mz_still.txt
  actor mz_pill.act @ASSETS@/mz_pill.gltf @ASSETS@/mz_still.txt
  texture t_mazeghost_colour.tex @ASSETS@/mazeghost_colour_0.png @ASSETS@/mazeghost_colour_1.png @ASSETS@/mazeghost_colour_2.png @ASSETS@/mazeghost_colour_3.png @ASSETS@/mazeghost_colour_4.png @ASSETS@/mazeghost_colour_5.png
  shape mz_cherry.act ball 14 6 230 30 40
  shape mz_strawberry.act ball 14 6 240 60 90
  shape mz_orange.act ball 15 6 255 150 30
  shape mz_apple.act ball 15 6 90 220 60
  shape mz_melon.act ball 17 6 60 200 120
  shape mz_speed.act box 24 24 24 80 255 80
  shape mz_mirror.act box 24 24 24 200 120 255
  shape mz_portal.act box 24 24 24 255 255 120
  shape mz_freeze.act box 24 24 24 140 220 255

  node room MazeRoom class MazeRoom
    set fDotCount=@DOTS@
    portal MazeFarSide
    needs Maze
    # Shining down on the grid and away from the camera.
    node dynamic_light MazeLight
      position 10000 600 0
      orientation 0.5 0 0 0.8660254
      colour @LIGHT@
      directional
    end
    node camera mazecamera class FixedCamera
      position 10000 1650 -500
      orientation -0.6004 0 0 0.7997
      fov 60
      clip 10 8000
    end
    node simulation MazePhysics
      method 2
      node cellarray MazeCells class "Maze Cell Array"
        set fMazeNumber=@NUMBER@ fMazeCamera=mazecamera fHero=MazeGulpo fHomePortalEffect=PortalEffect fDashStripTemplate=DashStrip fPillTemplate=PowerPill fDotRobot=Robot fGhost3=Ghost0 fGhost1=Ghost1 fGhost2=Ghost2 fGhost4=Ghost3 fFruit1=Fruit1 fFruit2=Fruit2 fFruit3=Fruit3 fFruit4=Fruit4 fFruit5=Fruit5 fPowerUp1=PowerUp1 fPowerUp2=PowerUp2 fPowerUp3=PowerUp3 fPowerUp4=PowerUp4
        position @CORNER@
        cellsize 50
        cellclass "Maze Cell"
        legend "#" none
        legend - fTileType=0
        legend _ fTileType=1
        legend . fTileType=2
        legend o fTileType=3
        legend F fTileType=4
        legend T fTileType=5
        legend t fTileType=6
        legend S fTileType=7
        legend H fTileType=8
        legend v fTileType=9
        legend < fTileType=11
        legend a fTileType=13
        legend c fTileType=15
@ROWS@      end
      node simulation_object Walls class MazeMesh
        position @CORNER@
        bounds 0 -10 0 @EXTENT@
        lod mz_walls.act
        deploy 4
      end
      node simulation_object MazeGulpo class MazeGulpo
        position 10000 0 0
        scale 0.35 0.35 0.35
        moving
        lod hero.act 0
        lod hero_lod1.act 800
        animations 4 tree
        animset hero_anims.act
        deploy 4
        body SimBodySphere fRadius=15 fOffset=0,15,0 fNoRotation=1
      end
@GHOSTS@      node simulation_object Robot class MazeMunDotRobot
        position 10000 0 0
        moving
        lod mz_robot.act
        deploy 4
      end
      node simulation_object DashStrip class MazeDashStrip
        disabled
        hidden
        position 10000 0 0
        lod mz_strip.act
        deploy 4
      end
      node simulation_object PowerPill class MazeClassicPowerPellet
        disabled
        hidden
        position 10000 50 0
        lod mz_pill.act
        deploy 4
        body SimBodySphere fRadius=20 fDynamic=0
      end
@PICKUPS@    end
@LOOKS@    node effect PortalEffect class NewGlowEffect
      disabled
      hidden
      notimeout
      position 10000 20 50
      set fTexture=T_BlobShadow fColourA=127,127,60,127 fAlphaDiscCount=1 fAlphaSpin=0.6 fGlowSize=150
    end
    node effect GhostRevive class NewGlowEffect
      disabled
      hidden
      duration 1
      set fTexture=T_BlobShadow fColourA=127,127,127,127 fAlphaDiscCount=1 fAlphaGrowth=2 fOneShot=1 fGlowSize=80
    end
    node effect gw_MazeGhostGlow class NewGlowEffect
      disabled
      hidden
      notimeout
      set fTexture=T_BlobShadow fColourA=40,60,127,127 fAlphaDiscCount=1 fAlphaSpin=0.6 fGlowSize=70
    end
@GLOWS@    node portal MazeFarSide
      position 10000 100 @FARSIDE@
      area -100 -100 100 100
      bounds -100 -100 -1 100 100 1
      front MazeRoom
      back MazeBeyond
    end
  end
  node room MazeBeyond
    portal MazeFarSide
    needs Maze
  end
end
)";

}   // namespace

// Reads line by line with open as the state: null between blocks, where only a "maze" line is
// allowed, and the current maze inside one. On failure the mazes read so far, perhaps with an
// unfinished last one, remain in the list, so the caller must go by the result. A text without
// mazes succeeds with an empty list.
bool mazeReadLayouts(const std::string& text, std::vector<MazeLayout>* mazes, std::string* error)
{
    mazes->clear();
    std::istringstream lines(text);
    std::string line;
    std::vector<std::string> words;
    // Points into the mazes vector. That is sound because push_back runs only while open is null,
    // so no growth of the vector can move the maze it points to.
    MazeLayout* open = nullptr;
    int number = 0;
    const auto fail = [&](const std::string& why) {
        *error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(lines, line)) {
        // Counted before blank lines are skipped, so messages give the line's place in the text,
        // starting at 1.
        number++;
        if (!SplitWords(line, &words))
            return fail("a quote is not closed");
        if (words.empty())
            continue;
        const std::string& key = words[0];
        if (!open) {
            if (key != "maze" || words.size() != 3)
                return fail("expected 'maze NAME NUMBER'");
            char* end = nullptr;
            const long value = std::strtol(words[2].c_str(), &end, 10);
            if (*end || value < 0 || value > 255)
                return fail("the maze number is no number from 0 to 255");
            // Names must differ because they become the names of the output files; a second maze
            // of the same name would overwrite the first one's.
            for (const MazeLayout& other : *mazes)
                if (other.name == words[1])
                    return fail("a second maze " + words[1]);
            mazes->push_back({});
            open = &mazes->back();
            open->name = words[1];
            open->number = int32_t(value);
        } else if (key == "end" && words.size() == 1) {
            // Rows are checked together only here, so a bad row is reported with the number of the
            // "end" line.
            const std::string why = CheckMaze(*open);
            if (!why.empty())
                return fail(why);
            open = nullptr;
        } else if (key == "row" && words.size() == 2) {
            open->rows.push_back(words[1]);
        } else if (key == "walls" || key == "floor" || key == "light") {
            // A colour given twice keeps the last value, and one left out stays 0 0 0.
            uint8_t* colour = key == "walls" ? open->walls : key == "floor" ? open->floor : open->light;
            if (!ReadColour(words, colour))
                return fail("expected '" + key + " R G B' of 0 to 255");
        } else {
            return fail("unknown line '" + key + "'");
        }
    }
    // Without this test a text that stops inside a block would return a maze that CheckMaze has
    // never seen.
    if (open)
        return fail("maze " + open->name + " has no 'end'");
    return true;
}

std::vector<std::string> mazeWholeGrid(const MazeLayout& maze)
{
    // "#.S" becomes "#.SS.#": the last column of the left half is doubled at the middle, so the
    // width is always even.
    std::vector<std::string> grid;
    for (const std::string& row : maze.rows)
        grid.push_back(row + std::string(row.rbegin(), row.rend()));
    return grid;
}

int mazeDotCount(const MazeLayout& maze)
{
    // Counting on the mirrored grid makes this twice the dots of the written rows: "#..#" holds 2
    // and counts as 4. Power pills, 'o', are not included.
    int dots = 0;
    for (const std::string& row : mazeWholeGrid(maze))
        for (char c : row)
            dots += c == '.';
    return dots;
}

std::string mazeWorldSource(const MazeLayout& maze, const std::string& assets)
{
    // Needs at least one row, which CheckMaze ensures for mazes that were read in. The factor 2 is
    // for the mirrored half. With rows of 14 characters the width is 14 * 2 * 50 = 1400, and 31
    // rows give a depth of 1550.
    const int width = int(maze.rows[0].size()) * 2 * kCellSize;
    const int depth = int(maze.rows.size()) * kCellSize;
    // The corner is the grid's lowest x and z. In the same example it is 10000 - 700 = 9300 and 0
    // - 775 = -775. The halves are exact, as the cell size is even.
    const int cornerX = int(kGridCentre[0]) - width / 2;
    const int cornerZ = int(kGridCentre[1]) - depth / 2;
    // Only the left half goes into the world source, although the width and the dot count are
    // those of the whole grid. The quotes keep a '#' cell from standing bare in the line. The hole
    // shares its line with the "end" after it, so the block must finish with a newline; the same
    // holds for the four blocks below.
    std::string rows;
    for (const std::string& row : maze.rows)
        rows += "        row \"" + row + "\"\n";
    // The ghosts: type 0 starts outside the house, the others leave it after 0, 30 and 60 dots.
    std::string ghosts;
    const int release[4] = {0, 0, 30, 60};
    for (int i = 0; i < 4; i++) {
        const std::string n = std::to_string(i);
        // The names tie the nodes together: the cell array in kWorld refers to Ghost0 to Ghost3,
        // and GhostEyes and GhostFace with the same number are the props made further down.
        // Renaming one side alone breaks the reference.
        ghosts += "      node simulation_object Ghost" + n + " class MazeGhost\n        set fGhostIndex=" + n +
                  " fReleaseCount=" + std::to_string(release[i]) + " fNormalLook=GhostEyes" + n +
                  " fFrightenedLook=GhostFace" + n +
                  " fReviveEffect=GhostRevive\n        position 10000 0 0\n        moving\n        lod mz_ghost.act\n"
                  "        deploy 4\n      end\n";
    }
    // The five fruit and the four power-ups, hidden until shown; each with the body a pick-up needs.
    const char* fruit[5] = {"mz_cherry", "mz_strawberry", "mz_orange", "mz_apple", "mz_melon"};
    // Both lists hold the names of shapes declared in kWorld, without the ".act" that pickUp adds.
    const char* powerUps[4] = {"mz_speed", "mz_mirror", "mz_portal", "mz_freeze"};
    std::string pickUps;
    const auto pickUp = [&](const std::string& name, const char* cls, const std::string& set, const char* lod,
                            int height) {
        pickUps += "      node simulation_object " + name + " class " + cls + "\n        set " + set +
                   "\n        disabled\n        hidden\n        position 10000 " + std::to_string(height) +
                   " 0\n        lod " + lod + ".act\n        deploy 4\n        body SimBodySphere fRadius=20 "
                   "fDynamic=0\n      end\n";
    };
    // Node names count from 1, as the fFruit and fPowerUp settings in kWorld expect, while the
    // kinds count from 0: Fruit1 has kind 0. The last argument is the height, 50 for fruit and 20
    // for power-ups.
    for (int i = 0; i < 5; i++)
        pickUp("Fruit" + std::to_string(i + 1), "MazeFruitCollectible", "fFruitKind=" + std::to_string(i), fruit[i], 50);
    for (int i = 0; i < 4; i++)
        pickUp("PowerUp" + std::to_string(i + 1), "MazePowerUp", "fPowerUpKind=" + std::to_string(i), powerUps[i], 20);
    // The ghosts' eyes and frightened faces, which follow them.
    std::string looks;
    // Makes eight props, GhostEyes0 to GhostEyes3 and then GhostFace0 to GhostFace3. The first
    // letter of the kind chooses the model.
    for (const char* kind : {"Eyes", "Face"})
        for (int i = 0; i < 4; i++)
            looks += std::string("    node prop Ghost") + kind + std::to_string(i) +
                     " class PropAttachment factory CPropAttachment\n      moving\n      position 10000 0 0\n      lod " +
                     (kind[0] == 'E' ? "mz_ghost_eyes" : "mz_ghost_scared") + ".act\n      deploy 4\n    end\n";
    // The runner's four pill glows, placed so that they have a transform to follow him by.
    const char* glows[4] = {"127,127,60,127 fAlphaDiscCount=1 fAlphaSpin=0.6 fGlowSize=60",
                            "127,90,30,127 fAlphaDiscCount=1 fAlphaSpin=-0.9 fGlowSize=45",
                            "127,127,127,100 fAlphaDiscCount=1 fAlphaSpin=1.2 fGlowSize=30",
                            "127,60,20,90 fAlphaDiscCount=1 fAlphaSpin=-0.4 fGlowSize=75"};
    std::string glowNodes;
    // Each glows entry starts with the colour and carries on with further settings, so it has to
    // come directly after "fColourA=".
    for (int i = 0; i < 4; i++)
        glowNodes += "    node effect gw_NewPillGlow_classic_" + std::to_string(i + 1) +
                     " class NewGlowEffect\n      disabled\n      hidden\n      notimeout\n      position 10000 0 0\n"
                     "      set fTexture=T_BlobShadow fColourA=" + glows[i] + "\n    end\n";
    std::string text = kWorld;
    // Whole blocks go in before the single values, so a hole such as @NAME@ inside a block would
    // still be filled by the later calls.
    Replace(&text, "@ROWS@", rows);
    Replace(&text, "@GHOSTS@", ghosts);
    Replace(&text, "@PICKUPS@", pickUps);
    Replace(&text, "@LOOKS@", looks);
    Replace(&text, "@GLOWS@", glowNodes);
    // Also completes the walls' file name, which must match the NAME_walls.gltf the tool writes
    // beside this source.
    Replace(&text, "@NAME@", maze.name);
    Replace(&text, "@ASSETS@", assets);
    Replace(&text, "@NUMBER@", std::to_string(maze.number));
    Replace(&text, "@DOTS@", std::to_string(mazeDotCount(maze)));
    Replace(&text, "@LIGHT@", Colour(maze.light));
    // Used twice, for the cell array and for the Walls node, which keeps the visible walls over
    // the cells. The example gives "9300 0 -775".
    Replace(&text, "@CORNER@", std::to_string(cornerX) + " 0 " + std::to_string(cornerZ));
    // The far corner of the Walls bounds, which start at 0 -10 0: the example gives "1400 40
    // 1550".
    Replace(&text, "@EXTENT@", std::to_string(width) + " 40 " + std::to_string(depth));
    // Puts the portal 75 units beyond the grid's far edge: -775 + 1550 + 75 = 850.
    Replace(&text, "@FARSIDE@", std::to_string(cornerZ + depth + 75));
    return text;
}
