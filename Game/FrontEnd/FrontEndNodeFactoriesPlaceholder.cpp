// Placeholders until the front end's widgets are built: their node factories
// make no node yet.
#include "Framework/Main/GameNodeFactories.h"

GAME_FRONTEND_NODE_CLASSES(GAME_NODE_FACTORY_PLACEHOLDER)
