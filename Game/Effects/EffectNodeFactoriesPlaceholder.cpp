// Placeholders until the rest of the visual effects are built: their node
// factories make no node yet.
#include "Framework/Main/GameNodeFactories.h"

GAME_NODE_FACTORY_PLACEHOLDER(CMoths)
