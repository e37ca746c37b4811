// Placeholders until the enemies and bosses are built: their node factories
// make no node yet.
#include "Framework/Main/GameNodeFactories.h"

GAME_NODE_FACTORY_PLACEHOLDER(CPropMidGameBoss)
