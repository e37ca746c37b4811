/*
 * Builds the maze's tile grid from the engine's cell table and lays the maze out from it.
 * PostLoadFixup leads to BuildTiles on the last pass, which allocates the grid and has
 * SetupTileArray copy the left half's types into both halves before the cells are freed, so the
 * types can be read just once. SetTilesAndPopulate then walks the tiles and hands dots, pills,
 * strips and start points to the maze manager, and works only while that manager's m_pCells is
 * this grid. m_mirrorPending links the two steps: it is set when the types are read and cleared
 * once the right half's directions are turned.
 */
#include "MiniGames/CMazeCellArray.h"

#include <cstring>

#include "Framework/Modes/CMode_Game.h"
#include "Framework/Nodes/CRoom.h"
#include "GameSchema/fEntityClasses.h"
#include "MiniGames/CMazeManager.h"
#include "MiniGames/CMazeProps.h"
#include "MiniGames/MazeActors.h"
#include "Props/CCollectiblesManager.h"
#include "Props/CMunDotManager.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeEffect.h"
#include "frRuntime/frRuntime.h"

namespace {

// Both raises are added to a freshly computed tile centre, so populating again does not stack
// them.
constexpr float kDotRaise = 25.0f;
constexpr float kPillRaise = 50.0f;
constexpr float kPi = 3.14159265f;

// The yaw of a dash strip by its (possibly mirrored) type.
float StripYaw(int type)
{
    // Yaw in radians: NEGX is a quarter turn, POSX three quarters (4.712389), and POSZ falls to
    // the default of 0. The type must already be mirrored when it comes here.
    switch (type) {
    case MAZETILE_DASH_NEGZ: return kPi;
    case MAZETILE_DASH_NEGX: return kPi / 2.0f;
    case MAZETILE_DASH_POSX: return 4.712389f;
    default: return 0.0f;
    }
}

// Moves the point halfway towards the target.
void HalfwayTowards(float* point, const float* target)
{
    // Two markers give their midpoint: 100 then 300 ends at 200. A later marker weighs as much as
    // all before it, so 0, 2, 4 ends at 2.5. The w component is left alone.
    for (int axis = 0; axis < 3; axis++)
        point[axis] += (target[axis] - point[axis]) * 0.5f;
}

}   // namespace

CMazeCellArray::CMazeCellArray() = default;

CMazeCellArray::~CMazeCellArray()
{
    // The manager's references go before the tiles they were laid from. ForgetMaze is called only
    // while the manager still points here, so destroying another grid leaves the current maze set.
    if (CMazeManager* manager = MazeManager()) {
        manager->NullPowerPills();
        manager->NullDashStrips();
        if (manager->m_pCells == this)
            manager->ForgetMaze();
    }
    bkHeapFree(m_pTiles);
}

CECMazeCellArray* CMazeCellArray::MazeClass() const
{
    return dynamic_cast<CECMazeCellArray*>(fEntityClass);
}

int CMazeCellArray::GetMazeName() const
{
    const CECMazeCellArray* ec = MazeClass();
    return ec ? ec->fMazeNumber : -1;
}

void CMazeCellArray::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeCellArray::PostLoadFixup(world, pass);
    CMode_Game* game = CMode_Game::Get();
    CECMazeCellArray* ec = MazeClass();
    if (pass == fFirstFixupPassNumber) {
        CCollectiblesManager* collectibles = game ? game->m_pCollectiblesManager : nullptr;
        if (collectibles && ec) {
            // The same template is registered once for each pick-up the class asks for; a count of
            // 0 registers none.
            if (auto* pill = dynamic_cast<CCollectible*>(ec->fPillTemplate.node))
                for (int i = 0; i < ec->fPillRegistrations; i++)
                    collectibles->AddCollectible(pass, pill);
            if (auto* fruit = dynamic_cast<CCollectible*>(ec->fFruit3.node))
                for (int i = 0; i < ec->fFruitRegistrations; i++)
                    collectibles->AddCollectible(pass, fruit);
        }
        if (const auto* room = fRoom ? dynamic_cast<const CECMazeRoom*>(fRoom->fEntityClass) : nullptr)
            CMunDotManager::RegisterDotCountFromMaze(room->fDotCount);
    }
    if (pass == fLastFixupPassNumber)
        BuildTiles();
}

void CMazeCellArray::BuildTiles()
{
    // A second call must keep the grid: the engine's cells are gone after the first, so the types
    // could not be read again.
    if (m_pTiles)
        return;
    // The engine's counts per axis, whatever its first indices.
    const int columns = cellCount ? lastColumn - firstColumn + 1 : 0;
    const int rows = cellCount ? lastRow - firstRow + 1 : 0;
    // Written as a negated comparison so that a NaN cell size is turned away along with zero and
    // negative ones.
    if (columns < 1 || rows < 1 || !(cellSize > 0.0f))
        return;
    // Only the columns double: 14 authored columns and 31 rows give a grid of 28 by 31.
    m_width = columns * 2;
    m_height = rows;
    m_tileSize = cellSize;
    m_pTiles = static_cast<SMazeTile*>(bkHeapCalloc(unsigned(size_t(m_width) * size_t(m_height) * sizeof(SMazeTile)), 0,
                                                    "File", 0, BHEAP_KIND_MALLOC | BMODULE_USER));
    if (!m_pTiles) {
        // With both sizes at 0, Tile() answers null for every coordinate and the loops over the
        // grid do nothing.
        m_width = m_height = 0;
        return;
    }
    const CECMazeCellArray* ec = MazeClass();
    if (CMazeManager* manager = MazeManager(); manager && ec)
        if (auto* effect = dynamic_cast<CFWorldNodeEffect*>(ec->fHomePortalEffect.node))
            manager->m_pHomePortalEffect = effect;
    SetupTileArray();
}

void CMazeCellArray::SetupTileArray()
{
    if (!m_pTiles)
        return;
    const int half = m_width / 2;
    for (int z = 0; z < m_height; z++)
        for (int x = 0; x < m_width; x++) {
            SMazeTile& tile = m_pTiles[z * m_width + x];
            // Reflects the right half onto the left: in a grid 28 wide, x 13 and x 14 both read
            // column 13, and x 27 reads column 0.
            const int column = x < half ? x : m_width - 1 - x;
            const TFCell* cell = GetCell(firstColumn + column, firstRow + z);
            GetTileWorldPosition(tile.position, x, z);
            tile.type = MAZETILE_NONE;
            tile.itemIndex = -1;
            tile.state = 0;
            if (!cell || !(cell->flags & FCELL_FLAG_FIRST) || !cell->entityClass ||
                !cell->entityClass->HasClass(FENTITYCLASSID_MAZECELL))
                continue;
            if (const auto* mazeCell = dynamic_cast<const CECMazeCell*>(cell->entityClass))
                tile.type = mazeCell->fTileType;
        }
    // The cells are read: their classes go, and the engine's table is left empty.
    fFreeCells();
    // The right half still holds the left half's directions. SetTilesAndPopulate swaps them while
    // this is set.
    m_mirrorPending = 1;
}

void CMazeCellArray::GetTileWorldPosition(float* out, int x, int z)
{
    // The half tile moves from corner to centre: x 3 with tiles of 100 gives 350. The grid's own
    // turn is applied first, then the node's transform.
    float local[4] = {(float(x) + 0.5f) * m_tileSize, 0.0f, (float(z) + 0.5f) * m_tileSize, 1.0f};
    // The angles are 0 unless something turns the grid: no rotation to work out then.
    if (m_orientation[0] != 0.0f || m_orientation[1] != 0.0f || m_orientation[2] != 0.0f)
        bmVectorRotateXYZ(local, m_orientation[0], m_orientation[1], m_orientation[2]);
    if (fTransform) {
        TBMatrix matrix;
        fTransform->GetMatrix(matrix);
        bmMatMultiplyVector2(out, matrix, local);
    } else {
        std::memcpy(out, local, sizeof local);
    }
    // Set again at the end so that w is 1 whichever branch wrote the point.
    out[3] = 1.0f;
}

void CMazeCellArray::SetTilesAndPopulate()
{
    CMazeManager* manager = MazeManager();
    if (!m_pTiles || !manager || manager->m_pCells != this)
        return;
    CECMazeCellArray* ec = MazeClass();
    const int half = m_width / 2;
    int fruitMarkers = 0;
    int startMarkers = 0;
    float start[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    int startTile[2] = {0, 0};
    // The bounds start outside the grid on the wrong side, so the first house tile replaces all
    // four; maxX still at -1 afterwards means the maze has no house.
    int minX = m_width + 1, maxX = -1, minZ = m_height + 1, maxZ = -1;
    for (int z = 0; z < m_height; z++)
        for (int x = 0; x < m_width; x++) {
            SMazeTile& tile = m_pTiles[z * m_width + x];
            if (tile.type == MAZETILE_NONE)
                continue;
            // Starting again from the plain centre undoes the raise or the house shift of an
            // earlier run.
            GetTileWorldPosition(tile.position, x, z);
            // True only on the first run after the types were read. Swapping on a later run would
            // turn the directions back.
            const bool mirrored = m_mirrorPending && x >= half;
            switch (tile.type) {
            case MAZETILE_DOT:
                tile.itemIndex = -1;
                tile.state = 0;
                tile.position[1] += kDotRaise;
                tile.itemIndex = manager->AddMunDot(tile.position);
                break;
            case MAZETILE_PILL:
                tile.itemIndex = -1;
                tile.state = 0;
                tile.position[1] += kPillRaise;
                manager->AddPowerPill(tile.position);
                break;
            case MAZETILE_FRUIT:
                tile.itemIndex = -1;
                tile.state = 0;
                tile.position[1] += kPillRaise;
                if (fruitMarkers++ == 0)
                    std::memcpy(m_fruitSpawnPoint, tile.position, sizeof m_fruitSpawnPoint);
                else
                    HalfwayTowards(m_fruitSpawnPoint, tile.position);
                break;
            case MAZETILE_HEROSTART:
                tile.itemIndex = -1;
                tile.state = 0;
                // The start point becomes the middle of the markers, but the start tile stays the
                // first one met, scanning by row and then by x.
                if (startMarkers++ == 0) {
                    std::memcpy(start, tile.position, sizeof start);
                    startTile[0] = x;
                    startTile[1] = z;
                } else {
                    HalfwayTowards(start, tile.position);
                }
                break;
            case MAZETILE_HOUSE:
                tile.itemIndex = -1;
                tile.state = 0;
                minX = x < minX ? x : minX;
                maxX = x > maxX ? x : maxX;
                minZ = z < minZ ? z : minZ;
                maxZ = z > maxZ ? z : maxZ;
                break;
            case MAZETILE_ONEWAY_NEGX:
            case MAZETILE_ONEWAY_POSX:
                tile.itemIndex = -1;
                tile.state = 0;
                if (mirrored)
                    tile.type = tile.type == MAZETILE_ONEWAY_NEGX ? MAZETILE_ONEWAY_POSX : MAZETILE_ONEWAY_NEGX;
                break;
            case MAZETILE_DASH_POSZ:
            case MAZETILE_DASH_NEGZ:
            case MAZETILE_DASH_NEGX:
            case MAZETILE_DASH_POSX: {
                tile.itemIndex = -1;
                tile.state = 0;
                CFWorldNode* stripTemplate = ec ? ec->fDashStripTemplate.node : nullptr;
                // Without a template or a free slot the tile keeps item index -1 and gets no
                // strip.
                if (!stripTemplate || manager->m_dashStripCount >= MAZE_MAX_DASHSTRIPS)
                    break;
                CPropMazeDashStrip* strip = CPropMazeDashStrip::Replicate(stripTemplate, fSector, 1);
                if (!strip)
                    break;
                // Mirroring reverses X directions only, so the Z strips keep their type. The swap
                // comes before the strip is placed, because its yaw is taken from the tile's type.
                if (mirrored && (tile.type == MAZETILE_DASH_NEGX || tile.type == MAZETILE_DASH_POSX))
                    tile.type = tile.type == MAZETILE_DASH_NEGX ? MAZETILE_DASH_POSX : MAZETILE_DASH_NEGX;
                strip->PlaceOnTile(tile.position, StripYaw(tile.type));
                // Read before the strip is added, so it is the slot the strip is about to take.
                tile.itemIndex = manager->m_dashStripCount;
                manager->AddDashStrip(strip);
                break;
            }
            default:
                break;
            }
        }
    if (startMarkers)
        manager->SetMazeStartPoint(start, startTile[0], startTile[1]);
    // A house over x 11 to 16 and z 12 to 14 puts ghost 2 at (11, 12), ghost 3 at (16, 12), ghost
    // 0 at (12, 14) and ghost 1 at (12, 12).
    if (maxX >= 0) {
        manager->SetGhostStartTile(MAZEGHOST_2, minX, minZ);
        manager->SetGhostStartTile(MAZEGHOST_3, maxX, minZ);
        manager->SetGhostStartTile(MAZEGHOST_0, minX + 1, maxZ);
        manager->SetGhostStartTile(MAZEGHOST_1, minX + 1, minZ);
        // The two middle columns of the house share its centre line.
        for (int z = maxZ; z >= minZ; z--) {
            // With half at 14 and an unturned grid, the centres 13.5 and 14.5 tiles both move to
            // 14.
            if (SMazeTile* left = Tile(half - 1, z))
                left->position[0] += m_tileSize * 0.5f;
            if (SMazeTile* right = Tile(half, z))
                right->position[0] -= m_tileSize * 0.5f;
        }
    }
    m_mirrorPending = 0;
}

void CMazeCellArray::DebugRenderExtended()
{
    if (!m_pTiles)
        return;
    // The tile positions are world positions already, so no object matrix may be applied to them.
    bdSetIdentityObjectMatrix();
    bdSetTexture(0, nullptr);
    // A quarter tile to each side: a tile of 100 shows a quad 50 wide, leaving gaps between
    // neighbours.
    const float half = m_tileSize * 0.25f;
    for (int i = 0; i < m_width * m_height; i++) {
        const SMazeTile& tile = m_pTiles[i];
        if (tile.type < MAZETILE_PATH || tile.type > MAZETILE_DASH_POSX)
            continue;
        _TBPrimVertex quad[4] = {};
        const float corners[4][2] = {{-half, -half}, {half, -half}, {-half, half}, {half, half}};
        for (int k = 0; k < 4; k++) {
            quad[k].position[0] = tile.position[0] + corners[k][0];
            quad[k].position[1] = tile.position[1];
            quad[k].position[2] = tile.position[2] + corners[k][1];
            quad[k].normal[1] = 1.0f;
            quad[k].colour[0] = 255;
            quad[k].colour[3] = 255;
        }
        bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, quad, 4);
    }
}

CFWorldNode* NodeFactory_CMazeCellArray() { return new ("File", 0, BALLOC_GAME) CMazeCellArray; }
