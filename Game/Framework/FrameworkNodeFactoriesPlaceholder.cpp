// Placeholders until the game framework's node classes are built: their node
// factories make no node yet.
#include "Framework/Main/GameNodeFactories.h"

GAME_FRAMEWORK_NODE_CLASSES(GAME_NODE_FACTORY_PLACEHOLDER)
