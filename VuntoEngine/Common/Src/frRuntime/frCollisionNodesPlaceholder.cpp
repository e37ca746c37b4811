// Placeholder until collision nodes are built: none has a root to hang bodies under.
#include "frRuntime/frCollisionNodes.h"

_TBCollisionNode* frCollisionNodeRoot(CFWorldNode*) { return nullptr; }
