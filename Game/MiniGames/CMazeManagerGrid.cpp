// The maze manager's tile questions and the grid's calls while it populates.
// Every question outside the grid answers "no tile" (type -1, index -1,
// state 0) and every write there does nothing.
#include <cstring>

#include "Framework/Modes/CMode_Game.h"
#include "Framework/Nodes/CRoom.h"
#include "GameSchema/fEntityClasses.h"
#include "MiniGames/CMazeCellArray.h"
#include "MiniGames/CMazeManager.h"
#include "MiniGames/CMazeProps.h"
#include "Props/CCollectiblesManager.h"
#include "Props/CMunDotManager.h"
#include "bMaths/bMathsVector.h"

namespace {

// Null without a cell array too, so the questions below need one test for both a missing grid and
// a missing tile.
const SMazeTile* TileOf(CMazeCellArray* cells, int x, int z)
{
    return cells ? cells->Tile(x, z) : nullptr;
}

// The middle of the standard maze's ghost house is walled off.
bool HouseWall(int x, int z, int dir)
{
    return (dir == MAZEDIR_NEGX && x == 14 && (z == 17 || z == 18)) || (dir == MAZEDIR_POSX && x == 13 && z == 18);
}

// The one-way tile that refuses entry in the direction.
int OneWayAgainst(int dir)
{
    switch (dir) {
    case MAZEDIR_POSZ: return MAZETILE_ONEWAY_POSZ;
    case MAZEDIR_NEGZ: return MAZETILE_ONEWAY_NEGZ;
    case MAZEDIR_NEGX: return MAZETILE_ONEWAY_NEGX;
    // Serves MAZEDIR_POSX; MovementAllowed has already turned away directions out of range before
    // it asks.
    default: return MAZETILE_ONEWAY_POSX;
    }
}

}   // namespace

// The caller's out must hold four floats. It is filled on every path: from the tile, by
// extrapolation, or with a fixed point when there is no tile (0, 0) to measure from.
void CMazeManager::GetMazeTilePosition(float* out, int x, int z) const
{
    if (const SMazeTile* tile = TileOf(m_pCells, x, z)) {
        std::memcpy(out, tile->position, sizeof tile->position);
        return;
    }
    const SMazeTile* origin = TileOf(m_pCells, 0, 0);
    if (!origin) {
        out[0] = out[1] = out[2] = 0.0f;
        out[3] = 1.0f;
        return;
    }
    // Outside the grid (the tunnels' far side), extrapolated from tile (0, 0).
    const float size = m_pCells->m_tileSize;
    // Height and the fourth value come from tile (0, 0); only x and z move. With that tile at x 50
    // and a tile size of 100, column -1 gives 50 - 100 = -50.
    std::memcpy(out, origin->position, sizeof origin->position);
    out[0] += float(x) * size;
    out[2] += float(z) * size;
}

int CMazeManager::GetMazeTileType(int x, int z) const
{
    const SMazeTile* tile = TileOf(m_pCells, x, z);
    return tile ? tile->type : MAZETILE_NONE;
}

int CMazeManager::GetMazeTileMunDotIdx(int x, int z) const
{
    const SMazeTile* tile = TileOf(m_pCells, x, z);
    // The index means what the tile's type makes it: ResetMunDot hands it to the dot manager,
    // SetMazeTileDashStripDisabled uses it as a slot of m_pDashStrips.
    return tile ? tile->itemIndex : -1;
}

int CMazeManager::GetMazeTileMunDotCollected(int x, int z) const
{
    const SMazeTile* tile = TileOf(m_pCells, x, z);
    return tile ? tile->state : 0;
}

int CMazeManager::GetMazeTileDashStripDisabled(int x, int z) const
{
    // Dots and dash strips share the tile's one state word, so a strip that is disabled reads like
    // a dot that is collected. Check the tile's type before trusting the meaning.
    return GetMazeTileMunDotCollected(x, z);
}

// Marks the tile only; the dot itself is not touched. ResetMunDot is what puts a collected dot
// back on the active list.
void CMazeManager::SetMazeTileMunDotCollected(int x, int z, int value)
{
    if (SMazeTile* tile = m_pCells ? m_pCells->Tile(x, z) : nullptr)
        tile->state = value;
}

void CMazeManager::SetMazeTileDashStripDisabled(int x, int z, int value)
{
    SMazeTile* tile = m_pCells ? m_pCells->Tile(x, z) : nullptr;
    if (!tile)
        return;
    // The tile is marked even when no strip is found for it below.
    tile->state = value;
    if (tile->itemIndex >= 0 && tile->itemIndex < MAZE_MAX_DASHSTRIPS)
        if (CPropMazeDashStrip* strip = m_pDashStrips[tile->itemIndex]) {
            // The strip is switched off and hidden whatever the value, 0 included. ResetDashStrips
            // therefore clears the tiles first and shows the strips afterwards.
            strip->EnableNode(0);
            strip->ShowNode(0);
        }
}

float CMazeManager::GetMazeTileSize() const
{
    // Zero stands for no grid, so test it before dividing by it, as EatMunDot does.
    return m_pCells ? m_pCells->m_tileSize : 0.0f;
}

int CMazeManager::GetMazeMaxTilesX() const
{
    // Zero without a grid, which makes the tile loops of ResetMunDots and ResetDashStrips run no
    // steps.
    return m_pCells ? m_pCells->m_width : 0;
}

int CMazeManager::GetMazeMaxTilesZ() const
{
    return m_pCells ? m_pCells->m_height : 0;
}

const float* CMazeManager::GetMazeFruitGenPos() const
{
    static const float none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // With a grid the pointer leads into the cell array, so it must not be kept once the maze is
    // gone.
    return m_pCells ? m_pCells->m_fruitSpawnPoint : none;
}

int CMazeManager::ReachedDistanceFromTile(const float* position, int x, int z, float distance) const
{
    // Measured in the floor's plane: the movers keep to the floor while dot, pill and fruit tiles have their
    // centres raised to where their items float, which a distance in space never comes within reach of.
    const SMazeTile* tile = TileOf(m_pCells, x, z);
    if (!tile)
        return 0;
    const float dx = position[0] - tile->position[0];
    const float dz = position[2] - tile->position[2];
    // Compares squares to spare a root, and the limit itself is out of reach: offsets of 30 and 40
    // give 2500, which fails a distance of 50 and passes one of 51. A distance of 0 is never
    // reached.
    return dx * dx + dz * dz < distance * distance ? 1 : 0;
}

// (x, z) is the tile being left; the type tests look at the one a single step away in dir. Each
// test can only refuse, so a step is allowed when none of them objects.
int CMazeManager::MovementAllowed(int x, int z, int dir, int gateBound, int gatePass, int restrictedAllowed,
                                  int avoidTunnels) const
{
    if (dir < MAZEDIR_POSZ || dir > MAZEDIR_POSX)
        return 0;
    int tx = x, tz = z;
    MazeStep(&tx, &tz, dir);
    const SMazeTile* target = TileOf(m_pCells, tx, tz);
    if (!target || target->type == MAZETILE_NONE)
        return 0;
    if (target->type == MAZETILE_RESTRICTED && !restrictedAllowed)
        return 0;
    // A one-way tile stops only a mover that is bound by gates and has no pass at the moment, and
    // only in the direction that tile refuses.
    if (target->type == OneWayAgainst(dir) && gateBound && !gatePass)
        return 0;
    if ((target->type == MAZETILE_TUNNELEND || target->type == MAZETILE_TUNNEL) && avoidTunnels)
        return 0;
    // The wall lies between two tiles, so it is tested with the tile being left and the direction,
    // not with the target's type.
    return HouseWall(x, z, dir) ? 0 : 1;
}

int CMazeManager::DirectionsParallel(int a, int b)
{
    // Equal and opposite directions both count as parallel. Two equal values pass even if neither
    // is a direction.
    return a == b || ((a == MAZEDIR_NEGX || a == MAZEDIR_POSX) && (b == MAZEDIR_NEGX || b == MAZEDIR_POSX)) ||
                   ((a == MAZEDIR_POSZ || a == MAZEDIR_NEGZ) && (b == MAZEDIR_POSZ || b == MAZEDIR_NEGZ))
               ? 1
               : 0;
}

int CMazeManager::DirectionsOpposite(int a, int b)
{
    return (a == MAZEDIR_POSZ && b == MAZEDIR_NEGZ) || (a == MAZEDIR_NEGZ && b == MAZEDIR_POSZ) ||
                   (a == MAZEDIR_NEGX && b == MAZEDIR_POSX) || (a == MAZEDIR_POSX && b == MAZEDIR_NEGX)
               ? 1
               : 0;
}

int CMazeManager::AddMunDot(float* position)
{
    auto* room = m_pCells ? dynamic_cast<CRoom*>(m_pCells->fRoom) : nullptr;
    CMunDotManager* dots = room ? room->m_pDotManager : nullptr;
    // The last argument is 1 until some dot has received a valid index, so when the first attempt
    // yields -1 the next dot is again treated as the first.
    const int index = dots ? dots->AddMunDot(position, 0, 0, 0, nullptr, m_firstDotIndex < 0 ? 1 : 0) : -1;
    if (m_firstDotIndex < 0)
        m_firstDotIndex = index;
    // Counted even when no dot was made and -1 is returned.
    m_dotsTotal++;
    return index;
}

void CMazeManager::AddPowerPill(float* position)
{
    // A pill without a template still counts: the remaining-dots sum reads the count.
    const int slot = m_powerPillCount;
    // A pill beyond the array is neither made nor counted, so the remaining-dots sum never waits
    // for it.
    if (slot >= MAZE_MAX_POWERPILLS)
        return;
    m_powerPillCount++;
    const CECMazeCellArray* ec = m_pCells ? m_pCells->MazeClass() : nullptr;
    CPropMazeClassicPowerPellet* pill = ec ? CPropMazeClassicPowerPellet::Replicate(
                                                 ec->fPillTemplate.node, m_pMazeSector, position, 1)
                                           : nullptr;
    // May store null, which keeps slot and count in step; loops over m_pPowerPills must skip empty
    // slots.
    m_pPowerPills[slot] = pill;
    CMode_Game* game = CMode_Game::Get();
    if (pill && game && game->m_pCollectiblesManager)
        game->m_pCollectiblesManager->AddCollectible(fLastFixupPassNumber, pill);
}

void CMazeManager::AddDashStrip(CPropMazeDashStrip* strip)
{
    // Strips past the limit are dropped without notice. The slot taken here is the number a tile's
    // itemIndex has to carry to find its strip.
    if (m_dashStripCount < MAZE_MAX_DASHSTRIPS)
        m_pDashStrips[m_dashStripCount++] = strip;
}

void CMazeManager::SetMazeStartPoint(const float* position, int x, int z)
{
    std::memcpy(m_startPoint, position, sizeof m_startPoint);
    m_startTile[0] = x;
    m_startTile[1] = z;
}

void CMazeManager::SetGhostStartTile(int ghost, int x, int z)
{
    if (ghost < 0 || ghost >= MAZEGHOST_COUNT)
        return;
    m_ghostStartTiles[ghost][0] = x;
    m_ghostStartTiles[ghost][1] = z;
}

void CMazeManager::NullPowerPills()
{
    // Clears the pointers only: m_powerPillCount stays as it was and no pill is destroyed.
    std::memset(m_pPowerPills, 0, sizeof m_pPowerPills);
}

void CMazeManager::NullDashStrips()
{
    std::memset(m_pDashStrips, 0, sizeof m_pDashStrips);
}

// Lets go of the maze's nodes without destroying them; from here on the tile questions answer as
// they do without a grid. Pills and strips are left to NullPowerPills and NullDashStrips, and the
// score and counts are not touched.
void CMazeManager::ForgetMaze()
{
    m_pCells = nullptr;
    m_pMazeSector = nullptr;
    m_pMazeSimulation = nullptr;
    m_pMazeGulpo = nullptr;
    m_pMunDotRobot = nullptr;
    m_pHomePortalEffect = nullptr;
    m_pMazeCamera = nullptr;
    std::memset(m_pGhosts, 0, sizeof m_pGhosts);
    std::memset(m_pFruit, 0, sizeof m_pFruit);
    std::memset(m_pPowerUps, 0, sizeof m_pPowerUps);
    // GenerateFruit and GeneratePowerUp use these as indices of the slot to hide, and -1 tells
    // them there is none.
    m_currentFruit = m_currentPowerUp = -1;
}
