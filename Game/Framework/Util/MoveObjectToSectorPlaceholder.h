// Placeholder until the playable-character work builds the move of a node
// into another sector or room, with its simulation and room rules: the
// stand-in moves the node (and its subtree) to the top level of the sector
// through the engine's re-attachment, which takes a simulated body into the
// sector's simulation, and places it at the transform.
#pragma once

class CFTransform;
class CFWorldNode;
class CFWorldNodeRoom;
class CFWorldSector;

// Moves the node into the sector (the room is not used yet) and, when a transform is given, teleports it there.
void MoveObjectToSector(CFWorldNode* node, CFWorldSector* sector, CFWorldNodeRoom* room, CFTransform* transform);
