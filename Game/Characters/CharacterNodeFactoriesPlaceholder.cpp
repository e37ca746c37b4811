// Placeholders until the player characters are built: their node factories
// make no node yet.
#include "Framework/Main/GameNodeFactories.h"

GAME_CHARACTER_NODE_CLASSES(GAME_NODE_FACTORY_PLACEHOLDER)
