// Placeholders until non-player characters and cutscene locators are built:
// their node factories make no node yet.
#include "Framework/Main/GameNodeFactories.h"

GAME_NODE_FACTORY_PLACEHOLDER(CPropNPC)
GAME_NODE_FACTORY_PLACEHOLDER(CNPCTask)
GAME_NODE_FACTORY_PLACEHOLDER(CCutsceneLocator)
