// The 2D maze's two layouts and its cell geometry: positions in cell units
// (x right, y down, integers at cell centres) and their screen places.
#include <cmath>

#include "MiniGames/C2DMazeManager.h"
#include "frRuntime/CFWorldNodeTextureOverlay.h"

namespace {

// Rows that appear more than once share their string.
const char kWall[] = "////////////////////////////";
const char kOpen[] = "/............//............/";
const char kPillarsA[] = "/.////./////.//./////.////./";
const char kPills[] = "/+////./////.//./////.////+/";
const char kCross[] = "/........................../";
const char kStems[] = "/.////.//.////////.//.////./";
const char kBends[] = "/......//....//....//....../";
const char kDoorway[] = "//////./////V//V/////.//////";
const char kHouseSide[] = "//////.// /MMMMMM/ //.//////";
const char kUnderHouse[] = "//////.// //////// //.//////";
const char kGhostPillars[] = "/.////./////V//V/////.////./";
const char kLowStems[] = "///.//.//.////////.//.//.///";
const char kBottom[] = "/.//////////.//.//////////./";

}   // namespace

// InitialiseMaze puts a dot on '.' and a pill on '+', and gives 'f' and 'F' the fruit. CanMoveTo
// and CollideWithMaze stop at '/' and '^' only, so the other letters are open floor to them.
const char* const g_munMap[MAZE2D_ROWS] = {
    kWall, kOpen, kPillarsA, kPills, kPillarsA, kCross, kStems, kStems, kBends, kDoorway, kDoorway,
    "//////.//          //.//////", "//////.// ///^^/// //.//////", kHouseSide, "wWWWWW.   /MMMMMM/   .WWWWWw",
    kHouseSide, kUnderHouse, "//////.//    fF    //.//////", kUnderHouse, kUnderHouse, kOpen, kPillarsA, kPillarsA,
    "/+..//.......  .......//..+/", kLowStems, kLowStems, kBends, kBottom, kBottom, kCross, kWall};

// Differs from g_munMap in rows 21 and 22 alone, where columns 12 and 15 hold 'V'. It takes
// entries from that table, so it must stay defined after it.
const char* const s_GhostMunMap[MAZE2D_ROWS] = {
    kWall, kOpen, kPillarsA, kPills, kPillarsA, kCross, kStems, kStems, kBends, kDoorway, kDoorway,
    g_munMap[11], g_munMap[12], kHouseSide, g_munMap[14], kHouseSide, kUnderHouse, g_munMap[17], kUnderHouse,
    kUnderHouse, kOpen, kGhostPillars, kGhostPillars, g_munMap[23], kLowStems, kLowStems, kBends, kBottom, kBottom,
    kCross, kWall};

// Outside the grid counts as wall, so callers may ask about a neighbour without a range check.
char C2DMazeManager::MapAt(int column, int row)
{
    if (column < 0 || column >= MAZE2D_COLUMNS || row < 0 || row >= MAZE2D_ROWS)
        return '/';
    return g_munMap[row][column];
}

char C2DMazeManager::GhostMapAt(int column, int row)
{
    if (column < 0 || column >= MAZE2D_COLUMNS || row < 0 || row >= MAZE2D_ROWS)
        return '/';
    return s_GhostMunMap[row][column];
}

// Direction 1 is left and 3 right, 0 is up and 2 down; any other value, such as -1, gives no step.
int C2DMazeManager::DirX(int direction)
{
    return direction == 1 ? -1 : direction == 3 ? 1 : 0;
}

int C2DMazeManager::DirY(int direction)
{
    return direction == 0 ? -1 : direction == 2 ? 1 : 0;
}

void C2DMazeManager::SetSpriteCell(CFWorldNodeTextureOverlay* overlay, int u, int v)
{
    if (overlay)
        overlay->SetUVs(float(u) / 16.0f, float(v) / 16.0f, float(u + 1) / 16.0f - 1.0f / 256.0f,
                        float(v + 1) / 16.0f - 1.0f / 256.0f);
}

// The origin is the centre of cell (0, 0), not the picture's corner. A picture 512 wide at x 0
// gives cells 16 wide and an origin at -256 + 8 = -248.
void C2DMazeManager::SetCellGeometry(float width, float height, float x, float y)
{
    m_cellWidth = width * 0.03125f;
    m_cellHeight = height * 0.031124f;
    m_originX = x - width / 2.0f + m_cellWidth / 2.0f;
    m_originY = y + height / 2.0f - m_cellHeight / 2.0f;
}

void C2DMazeManager::MazeToScreen(float x, float y, float* sx, float* sy) const
{
    *sx = x * m_cellWidth + m_originX;
    *sy = m_originY - y * m_cellHeight;
}

void C2DMazeManager::SetPosition(CFWorldNodeOverlay* overlay, float x, float y) const
{
    if (!overlay)
        return;
    float sx, sy;
    MazeToScreen(x, y, &sx, &sy);
    overlay->AlterToPosition(sx, sy, 0.0f, 0, 0);
}

// True when either axis crosses the centre of the current cell, or while both coordinates lie less
// than an eighth past a whole number. In cell 5 a move from 4.9 to 5.05 changes the sign and
// counts.
int C2DMazeManager::AtCellCentre(const float* position, const float* previous)
{
    for (int axis = 0; axis < 2; axis++) {
        const float centre = float(CellOf(position[axis]));
        const float a = position[axis] - centre;
        const float b = previous[axis] - centre;
        if ((a >= 0.0f && b < 0.0f) || (a < 0.0f && b >= 0.0f))
            return 1;
    }
    return int(position[0] * 8.0f) % 8 == 0 && int(position[1] * 8.0f) % 8 == 0;
}

// A move is allowed only within a quarter cell of the centre on both axes. Outside columns 1 to 26
// the map is not asked and only sideways moves pass.
int C2DMazeManager::CanMoveTo(float x, float y, int dx, int dy) const
{
    const int cx = CellOf(x), cy = CellOf(y);
    if (std::fabs(float(cx) - x) > 0.25f || std::fabs(float(cy) - y) > 0.25f)
        return 0;
    if (cx >= 1 && cx <= 26) {
        const char c = MapAt(cx + dx, cy + dy);
        return c != '/' && c != '^';
    }
    return dx != 0;
}

int C2DMazeManager::CollideWithMaze(float* x, float* y, int dx, int dy) const
{
    const int cx = CellOf(*x), cy = CellOf(*y);
    if (dx != 0)
        *y = float(cy);
    if (dy != 0)
        *x = float(cx);
    if (m_scene)
        return 0;
    // The landing places 30 and -2 lie inside the opposite limits, so a wrapped mover is not sent
    // straight back.
    if (cx <= -3)
        *x = 30.0f;
    else if (cx >= 31)
        *x = -2.0f;
    if (cx < 1 || cx > 26)
        return 0;
    // The neighbour is looked up only once the mover is past the centre. Heading right at 6.2 with
    // a wall in column 7, x goes back to 6 and the result is 1.
    int nx = cx, ny = cy;
    if (dx > 0 && *x > float(cx))
        nx = cx + 1;
    else if (dx < 0 && *x < float(cx))
        nx = cx - 1;
    else if (dy > 0 && *y > float(cy))
        ny = cy + 1;
    else if (dy < 0 && *y < float(cy))
        ny = cy - 1;
    const char c = MapAt(nx, ny);
    if (c == '/' || c == '^') {
        *x = float(cx);
        *y = float(cy);
        return 1;
    }
    return 0;
}
