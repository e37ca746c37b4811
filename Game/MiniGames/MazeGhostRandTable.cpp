// The maze ghosts' table of random turns. Its rule: the first four values
// are 1, 3, 3 and 0; each later value is (37 * t[i-4] + 11 * t[i-1] + i)
// mod 256. Any fixed table serves; this one is written down so that the
// fleeing ghosts' walks can be worked out by hand.
#include "MiniGames/CPropMazeGhost.h"

namespace {

constexpr std::array<uint32_t, MAZE_GHOST_RAND_TABLE_SIZE> MakeGhostRandTable()
{
    std::array<uint32_t, MAZE_GHOST_RAND_TABLE_SIZE> table{};
    table[0] = 1;
    table[1] = 3;
    table[2] = 3;
    table[3] = 0;
    for (uint32_t i = 4; i < MAZE_GHOST_RAND_TABLE_SIZE; i++)
        table[i] = (37u * table[i - 4] + 11u * table[i - 1] + i) & 255u;
    return table;
}

}   // namespace

const std::array<uint32_t, MAZE_GHOST_RAND_TABLE_SIZE> s_GhostRandTable = MakeGhostRandTable();
