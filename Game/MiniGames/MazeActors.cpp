/*
 * Moves maze characters over the grid by writing their transforms directly and committing each
 * placement with a teleport. MazeMoveGoal turns a tile into a goal point through the maze manager,
 * and MazeStepTowards then shifts and turns the node towards such a point. The manager is looked
 * up through the running game mode on each call, so no pointer to it is kept here.
 */
#include "MiniGames/MazeActors.h"

#include <cmath>
#include <cstring>

#include "Framework/Modes/CMode_Game.h"
#include "Framework/Props/CPropObjectBase.h"
#include "MiniGames/CMazeCellArray.h"
#include "MiniGames/CMazeManager.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frRuntime/CFWorldNodeSimulation.h"

CMazeManager* MazeManager()
{
    CMode_Game* game = CMode_Game::Get();
    return game ? game->m_pMazeManager : nullptr;
}

CMazeManager* MazeManagerWithGrid()
{
    CMazeManager* manager = MazeManager();
    return manager && manager->m_pCells && manager->m_pCells->m_pTiles ? manager : nullptr;
}

// Needs the manager's cell array but not its tiles, so it tests less than MazeManagerWithGrid
// does.
void MazeIntoGrid(CPropObjectBase* node)
{
    CMazeManager* manager = MazeManager();
    if (!manager || !manager->m_pCells || !node)
        return;
    if (CFWorldNodeRoom* room = manager->m_pCells->fRoom; room && node->fRoom != room)
        node->ReattachNode(room, nullptr);
    // A maze simulation that is missing or of another class gives null, and the node is then
    // changed to no simulation.
    auto* simulation = dynamic_cast<CFWorldNodeSimulation*>(manager->m_pMazeSimulation);
    node->ChangeSimulation(simulation ? &simulation->fSimulation : nullptr);
}

bool MazeFlatHeading(const float* direction, float* q)
{
    const float flat[4] = {direction[0], 0.0f, direction[2], 0.0f};
    // The height is dropped first, so a direction of (0, 5, 0) is refused; this keeps a zero
    // vector out of the quaternion.
    if (std::fabs(flat[0]) <= 1e-6f && std::fabs(flat[2]) <= 1e-6f)
        return false;
    bmDirectionToQuat(q, flat, static_cast<const float*>(nullptr));
    return true;
}

void MazeTurnTowards(CFWorldNode* node, const float* direction, float maxAngle)
{
    CFTransform* transform = node ? node->fTransform : nullptr;
    float wanted[4];
    if (transform && MazeFlatHeading(direction, wanted))
        bmQuatSlerpAtFixedSpeed(transform->fOrientation, transform->fOrientation, wanted, maxAngle);
}

void MazeTeleport(CFWorldNode* node)
{
    if (!node || !node->fTransform)
        return;
    if (node->fNextTransform && node->fNextTransform != node->fTransform)
        node->fNextTransform->CopyValuesFrom(node->fTransform);
    node->Teleport();
}

bool MazeStepTowards(CFWorldNode* node, const float* goal, float step, float turnSpeed)
{
    CFTransform* transform = node ? node->fTransform : nullptr;
    if (!transform)
        return false;
    float* position = transform->fPosition;
    const float way[4] = {goal[0] - position[0], 0.0f, goal[2] - position[2], 0.0f};
    const float distance = std::sqrt(way[0] * way[0] + way[2] * way[2]);
    // A distance of 0 counts as arrived, so with a step of 0 or more the division below never
    // meets a zero. From (0, 0) to (3, 4) with step 1 the distance is 5 and the node moves by
    // (0.6, 0.8).
    const bool arrived = distance <= step;
    if (arrived) {
        position[0] = goal[0];
        position[2] = goal[2];
    } else {
        position[0] += way[0] / distance * step;
        position[2] += way[2] / distance * step;
    }
    position[1] = goal[1];
    // The way was measured before the move, so the node still turns along it on the step that
    // lands; a node already on the goal has no way and keeps its heading.
    MazeTurnTowards(node, way, turnSpeed);
    MazeTeleport(node);
    return arrived;
}

void MazeMoveGoal(CFWorldNode* node, const int* tile, const int* previousTile, int turnCompleted, float* fraction,
                  float speed, float dt, float* goal)
{
    CMazeManager* manager = MazeManager();
    if (!manager || !node || !node->fTransform)
        return;
    manager->GetMazeTilePosition(goal, tile[0], tile[1]);
    if (turnCompleted) {
        // Speed 50, dt 0.02 and size 100 add 0.01 to the fraction; a size of 0 completes the slide
        // at once. The caller resets the fraction for a new turn.
        const float size = manager->GetMazeTileSize();
        *fraction = std::fmin(1.0f, *fraction + (size > 0.0f ? speed * dt / size : 1.0f));
        float from[4];
        manager->GetMazeTilePosition(from, previousTile[0], previousTile[1]);
        for (int axis = 0; axis < 3; axis++)
            goal[axis] = from[axis] + (goal[axis] - from[axis]) * *fraction;
    }
    // MazeStepTowards copies the goal's height into the node, so the node's own height here keeps
    // it level.
    goal[1] = node->fTransform->fPosition[1];
}

void MazePlace(CFWorldNode* node, const float* position)
{
    if (!node || !node->fTransform)
        return;
    std::memcpy(node->fTransform->fPosition, position, sizeof(float) * 3);
    node->fTransform->fPosition[3] = 1.0f;
    MazeTeleport(node);
}

void MazeFaceMinusZ(CFWorldNode* node)
{
    if (node && node->fTransform)
        bmQuatYRotation(node->fTransform->fOrientation, 3.14159265f);
}

void MazeSwitch(CFWorldNode* node, int on)
{
    if (!node)
        return;
    node->EnableNode(on);
    node->ShowNode(on);
}

int MazeRand()
{
    return bmRand();
}
