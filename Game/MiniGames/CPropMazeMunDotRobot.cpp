/*
 * Walks a robot through the maze from tile to tile. Initialise parks it, switched off, at a tunnel
 * end in the last column, and Start switches it on if that tunnel end was found. Each active
 * Update then keeps a fixed order: touch test, phase timer, target, next step, movement. The
 * methods meet in two tiles: UpdateTarget sets m_targetTile, where the route aims, CheckMovement
 * advances m_tile, the tile being walked to, and UpdateMovement moves the robot towards m_tile.
 */
#include "MiniGames/CPropMazeMunDotRobot.h"

#include "MiniGames/CMazeManager.h"
#include "MiniGames/CPropMazeGulpo.h"
#include "MiniGames/MazeActors.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"

namespace {

// The phase times count in 60ths of a second, as deltaT60ths does: 300 is 5 s and 240 is 4 s.
constexpr float kRoamTime = 300.0f;
constexpr float kRestoreTime = 240.0f;
constexpr float kOnTile = 5.0f;
constexpr float kSpeed = 300.0f;
constexpr float kTurnSpeed = 15.0f;
constexpr float kTouch = 50.0f;

// The first tunnel end of the column scanning rows from the first to the last, or -1.
int TunnelEndRow(const CMazeManager* manager, int column, int from, int to)
{
    // Both ends are included: 0 to 3 visits 0, 1, 2, 3 and 3 to 0 visits 3, 2, 1, 0. Equal ends
    // check a single row.
    const int step = from <= to ? 1 : -1;
    for (int z = from; z != to + step; z += step)
        if (manager->GetMazeTileType(column, z) == MAZETILE_TUNNELEND)
            return z;
    return -1;
}

}   // namespace

void CPropMazeMunDotRobot::PostLoadFixup(CFMode_World* world, int pass)
{
    CPropCharacter::PostLoadFixup(world, pass);
    MazeSwitch(this, 0);
}

bool CPropMazeMunDotRobot::NearTileCentre() const
{
    const CMazeManager* manager = MazeManager();
    return manager && fTransform && manager->ReachedDistanceFromTile(fTransform->fPosition, m_tile[0], m_tile[1], kOnTile);
}

void CPropMazeMunDotRobot::Initialise()
{
    MazeIntoGrid(this);
    m_started = m_hasEntry = 0;
    MazeSwitch(this, 0);
    CMazeManager* manager = MazeManager();
    const int width = manager ? manager->GetMazeMaxTilesX() : 0;
    const int height = manager ? manager->GetMazeMaxTilesZ() : 0;
    const int row = manager && height > 0 ? TunnelEndRow(manager, width - 1, 0, height - 1) : -1;
    m_hasEntry = row >= 0 ? 1 : 0;
    m_tile[0] = m_targetTile[0] = width - 1;
    // Without a tunnel end the row lies one past the grid; m_hasEntry is then 0, so Start does
    // nothing.
    m_tile[1] = m_targetTile[1] = row >= 0 ? row : height;
    m_leaving = m_restoring = m_exitFound = 0;
    // The first step cannot go back out to the right, because CheckMovement refuses the opposite
    // of a set direction.
    m_direction = MAZEDIR_NEGX;
    m_phaseTime = kRoamTime;
    if (manager) {
        float position[4];
        manager->GetMazeTilePosition(position, m_tile[0], m_tile[1]);
        MazePlace(this, position);
    }
}

void CPropMazeMunDotRobot::Start()
{
    if (!m_hasEntry)
        return;
    m_started = 1;
    MazeSwitch(this, 1);
}

void CPropMazeMunDotRobot::Update()
{
    CMazeManager* manager = MazeManagerWithGrid();
    if (!manager || manager->m_state != MAZESTATE_ACTIVE || manager->m_pMunDotRobot != this) {
        CPropCharacter::Update();
        return;
    }
    if (CheckForGulpoCollision()) {
        MazeSwitch(this, 0);
        m_soundUser.PlaySound(bkStringCRC("s_ge_gulpo_smoothie.wav", 0), 0, 0);
        return;
    }
    // The timer runs twice, first for roaming and then for restoring. When it runs out the second
    // time m_leaving is set, and this block is skipped until Initialise clears it.
    if (!m_leaving && m_phaseTime > 0.0f) {
        m_phaseTime -= CFSystem::deltaT60ths;
        if (m_phaseTime <= 0.0f) {
            if (!m_restoring) {
                m_restoring = 1;
                m_phaseTime = kRestoreTime;
            } else {
                m_restoring = 0;
                m_leaving = 1;
            }
        }
    }
    // The target must be current before steps are scored against it, and the step chosen before
    // the robot moves towards m_tile.
    UpdateTarget();
    CheckMovement();
    UpdateMovement();
    CPropCharacter::Update();
}

void CPropMazeMunDotRobot::UpdateTarget()
{
    CMazeManager* manager = MazeManager();
    if (!manager)
        return;
    const int width = manager->GetMazeMaxTilesX();
    const int height = manager->GetMazeMaxTilesZ();
    if (width < 1 || height < 1)
        return;
    if (!m_leaving) {
        const bool reached =
            fTransform && manager->ReachedDistanceFromTile(fTransform->fPosition, m_targetTile[0], m_targetTile[1], kOnTile);
        // A target is kept until it is reached or its tile no longer holds a dot. The entry tile
        // set by Initialise is a tunnel end, so the first update draws a new target.
        if (!reached && manager->GetMazeTileType(m_targetTile[0], m_targetTile[1]) == MAZETILE_DOT)
            return;
        // Column -1 to width - 2 and row -1 to height - 2 are drawn; after as
        // many draws as the grid has tiles without a dot tile, the robot leaves.
        for (int draws = 0; draws < width * height; draws++) {
            const int x = MazeRand() % width - 1;
            const int z = MazeRand() % height - 1;
            if (manager->GetMazeTileType(x, z) == MAZETILE_DOT) {
                m_targetTile[0] = x;
                m_targetTile[1] = z;
                return;
            }
        }
        m_restoring = 0;
        m_leaving = 1;
    }
    // A robot that has just given up on dots gets here in the same call, so it heads for an exit
    // at once. If neither edge column has a tunnel end, the old target stays and the search
    // repeats on the next update.
    if (m_exitFound)
        return;
    int column = 0;
    int row = TunnelEndRow(manager, 0, height - 1, 0);
    if (row < 0) {
        column = width - 1;
        row = TunnelEndRow(manager, column, height - 1, 0);
    }
    if (row >= 0) {
        m_targetTile[0] = column;
        m_targetTile[1] = row;
        m_exitFound = 1;
    }
}

void CPropMazeMunDotRobot::CheckMovement()
{
    CMazeManager* manager = MazeManager();
    if (!manager || !NearTileCentre())
        return;
    // Tunnels are closed to a robot that is not leaving, except while it stands in one; otherwise
    // it could not walk in from its entry.
    int avoidTunnels = m_leaving ? 0 : 1;
    const int type = manager->GetMazeTileType(m_tile[0], m_tile[1]);
    if (m_restoring && type == MAZETILE_DOT) {
        manager->ResetMunDot(m_tile[0], m_tile[1], 1);
    } else if (type == MAZETILE_TUNNEL) {
        avoidTunnels = 0;
    } else if (type == MAZETILE_TUNNELEND) {
        // Whichever tunnel end a leaving robot reaches removes it, even if it is not the target.
        if (m_leaving) {
            MazeSwitch(this, 0);
            return;
        }
        avoidTunnels = 0;
    }
    int best = MAZEDIR_NONE;
    int bestScore = 0;
    for (int candidate : kMazeCandidates) {
        // Turning back is refused unless the last decision found no way on and left the direction
        // at none.
        if (m_direction != MAZEDIR_NONE && candidate == MazeOpposite(m_direction))
            continue;
        if (!manager->MovementAllowed(m_tile[0], m_tile[1], candidate, 1, 0, 0, avoidTunnels))
            continue;
        int x = m_tile[0], z = m_tile[1];
        MazeStep(&x, &z, candidate);
        int score = (x - m_targetTile[0]) * (x - m_targetTile[0]) + (z - m_targetTile[1]) * (z - m_targetTile[1]);
        // The score is the squared distance left after the step, and leaving adds 2 to sideways
        // steps. From (5, 5) to (0, 0), a step to (4, 5) scores 41 + 2 = 43 and one to (5, 4)
        // scores 41, so the row changes first.
        if (m_leaving && (candidate == MAZEDIR_POSX || candidate == MAZEDIR_NEGX))
            score += 2;
        // Equal scores go to the later candidate.
        if (best == MAZEDIR_NONE || score <= bestScore) {
            best = candidate;
            bestScore = score;
        }
    }
    m_direction = best;
    MazeStep(&m_tile[0], &m_tile[1], m_direction);
}

void CPropMazeMunDotRobot::UpdateMovement()
{
    CMazeManager* manager = MazeManager();
    if (!manager || !fTransform)
        return;
    float goal[4];
    manager->GetMazeTilePosition(goal, m_tile[0], m_tile[1]);
    // The goal takes the robot's own height, so the walk stays level.
    goal[1] = fTransform->fPosition[1];
    const float dt = CFSystem::deltaTSeconds;
    MazeStepTowards(this, goal, kSpeed * dt, kTurnSpeed * dt);
}

int CPropMazeMunDotRobot::CheckForGulpoCollision()
{
    const CMazeManager* manager = MazeManager();
    const CPropMazeGulpo* hero = manager ? manager->m_pMazeGulpo : nullptr;
    return hero && hero->fTransform && fTransform &&
                   bmVectorDistanceApprox(fTransform->fPosition, hero->fTransform->fPosition) <= kTouch
               ? 1
               : 0;
}

CFWorldNode* NodeFactory_CPropMazeMunDotRobot() { return new ("File", 0, BALLOC_GAME) CPropMazeMunDotRobot; }
