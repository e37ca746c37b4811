// Placeholders until the props, platforms, hazards and other pick-ups are
// built: their node factories make no node yet.
#include "Framework/Main/GameNodeFactories.h"

GAME_NODE_FACTORY_PLACEHOLDER(CProphint)
GAME_NODE_FACTORY_PLACEHOLDER(CPropFungusEmitter)
GAME_NODE_FACTORY_PLACEHOLDER(CPropMunShop)
GAME_NODE_FACTORY_PLACEHOLDER(CPropSavePoint)
GAME_NODE_FACTORY_PLACEHOLDER(CPropSyphonControlPoint)
GAME_NODE_FACTORY_PLACEHOLDER(CPropBlinker)
GAME_NODE_FACTORY_PLACEHOLDER(CPropSimpleRotatingPlatform)
GAME_NODE_FACTORY_PLACEHOLDER(CPropWithHazardPlane)
GAME_NODE_FACTORY_PLACEHOLDER(CPropSimpleRotatingSkybox)
