// Placeholders until the rest of the front end's widgets are built: their
// node factories make no node yet.
#include "Framework/Main/GameNodeFactories.h"

GAME_NODE_FACTORY_PLACEHOLDER(CTextScrollBox)
GAME_NODE_FACTORY_PLACEHOLDER(CBriefingScrollBox)
GAME_NODE_FACTORY_PLACEHOLDER(CItemRing)
GAME_NODE_FACTORY_PLACEHOLDER(CMeshScrollBox)
GAME_NODE_FACTORY_PLACEHOLDER(CShopScrollBox)
