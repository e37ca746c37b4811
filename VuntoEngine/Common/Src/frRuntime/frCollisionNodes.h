// What simulation objects ask of collision nodes.
#pragma once

#include "frRuntime/frSchemaFields.h"

class CFMode_World;
class CFWorldNode;
struct _TBCollisionNode;

// The root collision-space node of a collision node (node type 15), or null.
_TBCollisionNode* frCollisionNodeRoot(CFWorldNode* node);
// The root of the collision node a class names, when the world's name tree
// holds that very node under the reference's CRC; else null. A shared class
// outlives the worlds, so its reference may still hold the node an earlier
// world's fix-up found.
_TBCollisionNode* frClassCollisionNodeRoot(const CFMode_World* world, const TFNodeReference& reference);
