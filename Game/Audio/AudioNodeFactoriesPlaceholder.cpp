// Placeholders until the ambient manager and the music and sound emitters are
// built: their node factories make no node yet.
#include "Framework/Main/GameNodeFactories.h"

GAME_NODE_FACTORY_PLACEHOLDER(CAmbientManager)
GAME_NODE_FACTORY_PLACEHOLDER(CMusicEmitter)
GAME_NODE_FACTORY_PLACEHOLDER(CSoundEmitter)
