// Placeholders until the rest of the game framework's node classes are
// built: their node factories make no node yet.
#include "Framework/Main/GameNodeFactories.h"

GAME_NODE_FACTORY_PLACEHOLDER(CDirMergeLight)
GAME_NODE_FACTORY_PLACEHOLDER(CChallengeManager)
GAME_NODE_FACTORY_PLACEHOLDER(CPropMekkoTarget)
GAME_NODE_FACTORY_PLACEHOLDER(CMekkoTargetManager)
GAME_NODE_FACTORY_PLACEHOLDER(CWind)
