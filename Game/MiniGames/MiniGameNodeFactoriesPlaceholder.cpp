// Placeholders until the race's node classes are built:
// their node factories make no node yet.
#include "Framework/Main/GameNodeFactories.h"

GAME_MINIGAME_NODE_CLASSES_TO_BUILD(GAME_NODE_FACTORY_PLACEHOLDER)
