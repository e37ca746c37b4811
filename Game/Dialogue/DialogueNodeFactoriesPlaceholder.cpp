// Placeholders until non-player characters are built: their node factories
// make no node yet.
#include "Framework/Main/GameNodeFactories.h"

GAME_NODE_FACTORY_PLACEHOLDER(CPropNPC)
GAME_NODE_FACTORY_PLACEHOLDER(CNPCTask)
