// Placeholders until the other player characters are built: their node
// factories make no node yet.
#include "Framework/Main/GameNodeFactories.h"

GAME_NODE_FACTORY_PLACEHOLDER(CPropGhost)
GAME_NODE_FACTORY_PLACEHOLDER(CPropDorran)
GAME_NODE_FACTORY_PLACEHOLDER(CPropMoxa)
GAME_NODE_FACTORY_PLACEHOLDER(CPropHenchMan)
GAME_NODE_FACTORY_PLACEHOLDER(CPropMekko)
