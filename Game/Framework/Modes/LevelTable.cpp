// The level table's rows.
#include "Framework/Modes/LevelTable.h"

#include <iterator>

namespace {

constexpr SLevelInfo UNUSED_LEVEL = {LEVEL_UNUSED, 0, "", "", "", "", "", 0, 0, " "};

}   // namespace

#define GAME_LEVEL_ROW(name, id, maze, world, display, package, music, status, noFade, selectable, shortName)          \
    {LEVEL_##name, maze, world, display, package, music, status, noFade, selectable, shortName},
#define GAME_HEADING_ROW(text) {LEVEL_SECTION_HEADING, 0, text, text, "", "", "", 0, 0, " "},
#define GAME_UNUSED_ROW() UNUSED_LEVEL,

// Sized by its rows, so that a row too many or too few fails to build.
const SLevelInfo g_levelInfo[] = {GAME_LEVEL_TABLE(GAME_LEVEL_ROW, GAME_HEADING_ROW, GAME_UNUSED_ROW)};
static_assert(std::size(g_levelInfo) == LEVEL_TABLE_ROWS);

#undef GAME_LEVEL_ROW
#undef GAME_HEADING_ROW
#undef GAME_UNUSED_ROW

SLevelInfo GetCurrentLevelStructAt(unsigned char row)
{
    return row < LEVEL_TABLE_ROWS ? g_levelInfo[row] : UNUSED_LEVEL;
}
