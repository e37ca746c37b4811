// What the maze's characters share: the game's maze manager and whether it
// drives a character, putting a character into the grid's sector and room,
// and stepping it towards a tile centre while it turns to face its way.
#pragma once

class CFWorldNode;
class CMazeManager;
class CPropObjectBase;

// The game's maze manager, or null.
CMazeManager* MazeManager();
// The manager when it is bound to a grid, else null.
CMazeManager* MazeManagerWithGrid();
// The node moved into the grid's room (when it is elsewhere) and given the maze simulation.
void MazeIntoGrid(CPropObjectBase* node);
// Commits the placement written into the node's transform: a moving node's next transform takes it
// first, so that the teleport (which starts from the next transform) keeps it.
void MazeTeleport(CFWorldNode* node);
// Moves the node horizontally by step towards the goal (exactly onto it
// within the step), turning towards its way at turnSpeed radians; true when it arrived.
bool MazeStepTowards(CFWorldNode* node, const float* goal, float step, float turnSpeed);
// The heading along the horizontal part of the direction into q; false (q untouched) for none.
bool MazeFlatHeading(const float* direction, float* q);
// Turns the node towards the horizontal direction by at most the angle.
void MazeTurnTowards(CFWorldNode* node, const float* direction, float maxAngle);
// The centre of the tile a mover heads for; right after a turn it slides
// from the previous tile's centre as the fraction grows by speed * dt / size
// (at most 1). The goal's height is the node's own.
void MazeMoveGoal(CFWorldNode* node, const int* tile, const int* previousTile, int turnCompleted, float* fraction,
                  float speed, float dt, float* goal);
// The node's position set and teleported.
void MazePlace(CFWorldNode* node, const float* position);
// The node faces -Z at once.
void MazeFaceMinusZ(CFWorldNode* node);
// Enabled and shown, or disabled and hidden.
void MazeSwitch(CFWorldNode* node, int on);
// A draw of the kernel generator (bits 16 to 30 of the new state).
int MazeRand();
