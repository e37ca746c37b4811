// Placeholders until the music emitters and the engine's sound emitter node
// are built: their node factories make no node yet.
#include "Framework/Main/GameNodeFactories.h"

GAME_NODE_FACTORY_PLACEHOLDER(CMusicEmitter)
GAME_NODE_FACTORY_PLACEHOLDER(CSoundEmitter)
