// Moving a node into another sector or room, as the reset of a character,
// the script action "MoveToSector", pick-ups, enemies and effects do.
#pragma once

class CFTransform;
class CFWorldNode;
class CFWorldNodeRoom;
class CFWorldSector;
struct _TBBody;

// Moves the node (with its subtree) into the sector, under the room when
// one is given, taking a simulated prop into the room's (or sector's)
// simulation or out of every one; with a transform, places it there and
// teleports it. Its children are told of the move. Nothing for a missing node or sector.
void MoveObjectToSector(CFWorldNode* node, CFWorldSector* sector, CFWorldNodeRoom* room, CFTransform* transform);

// Stops the body and puts it at the position and orientation, its contacts refreshed in its simulation.
void MoveBodyTo(_TBBody* body, const float* position, const float* orientation);
