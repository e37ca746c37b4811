// Placeholders until the props, platforms, hazards and collectibles are built:
// their node factories make no node yet.
#include "Framework/Main/GameNodeFactories.h"

GAME_PROP_NODE_CLASSES(GAME_NODE_FACTORY_PLACEHOLDER)
