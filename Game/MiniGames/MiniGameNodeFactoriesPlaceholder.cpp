// Placeholders until the mini-games' node classes are built: their node
// factories make no node yet.
#include "Framework/Main/GameNodeFactories.h"

GAME_MINIGAME_NODE_CLASSES(GAME_NODE_FACTORY_PLACEHOLDER)
