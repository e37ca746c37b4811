// The words the 3D maze's classes share: the kind of maze, the tile types of
// its grid, the four directions of travel, the ghost types and the power-ups.
#pragma once
#include <cstdint>

// The kind of a maze level.
enum EPSEMazeType : int32_t {
    MAZETYPE_HIGHSCORE = 0,   // a test maze: replay offered, high scores, leaving quits the game
    MAZETYPE_LEVEL = 1,       // a level ("syphon") maze: won and running flags, the won-maze mask
    MAZETYPE_BONUS = 2,       // started by the arcade token: score always added, a life if won
};

// A tile of the grid; the designer's value in the cell's maze-cell class.
enum EMazeTileType : int32_t {
    MAZETILE_NONE = -1,
    MAZETILE_RESTRICTED = 0,   // entered only by movers allowed restricted floor (the ghosts' house door)
    MAZETILE_PATH = 1,
    MAZETILE_DOT = 2,
    MAZETILE_PILL = 3,
    MAZETILE_FRUIT = 4,        // fruit spawn marker
    MAZETILE_TUNNELEND = 5,
    MAZETILE_TUNNEL = 6,
    MAZETILE_HEROSTART = 7,
    MAZETILE_HOUSE = 8,
    MAZETILE_ONEWAY_POSZ = 9,    // no entry moving +Z
    MAZETILE_ONEWAY_NEGZ = 10,   // no entry moving -Z
    MAZETILE_ONEWAY_NEGX = 11,   // no entry moving -X
    MAZETILE_ONEWAY_POSX = 12,   // no entry moving +X
    MAZETILE_DASH_POSZ = 13,     // a dash strip for travel in +Z
    MAZETILE_DASH_NEGZ = 14,
    MAZETILE_DASH_NEGX = 15,
    MAZETILE_DASH_POSX = 16,
};

// A direction of travel on the grid.
enum EMazeDirection : int32_t {
    MAZEDIR_NONE = -1,
    MAZEDIR_POSZ = 0,   // the next row
    MAZEDIR_NEGX = 1,   // the previous column
    MAZEDIR_NEGZ = 2,   // the previous row
    MAZEDIR_POSX = 3,   // the next column
};

// The four ghosts: start tile, colour, corner, attack target and release turn.
enum EPSEMazeGhostType : int32_t {
    MAZEGHOST_0 = 0,
    MAZEGHOST_1 = 1,
    MAZEGHOST_2 = 2,
    MAZEGHOST_3 = 3,
    MAZEGHOST_COUNT = 4,
};

// The maze power-ups.
enum EPSEMazePowerUpTypes : int32_t {
    MAZEPOWERUP_NONE = -1,
    MAZEPOWERUP_SPEED = 0,
    MAZEPOWERUP_MIRROR = 1,   // a mirrored twin eats on the other side
    MAZEPOWERUP_HOME = 2,     // the home portal sends the ghosts home
    MAZEPOWERUP_FREEZE = 3,
};

// The camera of a maze; 1 is the only one used.
enum EMazeCameraType : int32_t {
    MAZECAMERA_OVERHEAD = 1,
};

// A timer that is not running.
constexpr float MAZE_TIMER_NONE = -232323.23f;

// The order in which the computer movers try their directions: +X, -Z, -X, +Z.
constexpr int kMazeCandidates[4] = {MAZEDIR_POSX, MAZEDIR_NEGZ, MAZEDIR_NEGX, MAZEDIR_POSZ};

// The direction back the way of the one given (none for none).
inline int MazeOpposite(int dir)
{
    return dir == MAZEDIR_NONE ? MAZEDIR_NONE : (dir + 2) & 3;
}

// The tile one step from (x, z) in the direction.
inline void MazeStep(int32_t* x, int32_t* z, int dir)
{
    switch (dir) {
    case MAZEDIR_POSZ: (*z)++; break;
    case MAZEDIR_NEGX: (*x)--; break;
    case MAZEDIR_NEGZ: (*z)--; break;
    case MAZEDIR_POSX: (*x)++; break;
    default: break;
    }
}
