// What simulation objects ask of collision nodes.
#pragma once

class CFWorldNode;
struct _TBCollisionNode;

// The root collision-space node of a collision node (node type 15), or null.
_TBCollisionNode* frCollisionNodeRoot(CFWorldNode* node);
