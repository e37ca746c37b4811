// Placeholders until the visual effects are built: their node factories make
// no node yet.
#include "Framework/Main/GameNodeFactories.h"

GAME_EFFECT_NODE_CLASSES(GAME_NODE_FACTORY_PLACEHOLDER)
