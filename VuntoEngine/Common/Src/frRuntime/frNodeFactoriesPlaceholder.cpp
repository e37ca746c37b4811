// Placeholders until their node kinds are built: the engine's node factories
// registered by class name, each making no node yet.
#include "frRuntime/frNodeFactories.h"

#define FR_NODE_FACTORY_PLACEHOLDER(nodeClass) \
    CFWorldNode* NodeFactory_##nodeClass() { return nullptr; }
FR_NODE_FACTORY_PLACEHOLDER(CFWorldNodeFollowCamera)
FR_NODE_FACTORY_PLACEHOLDER(CFWorldNodeTrackingCamera)
FR_NODE_FACTORY_PLACEHOLDER(CFWorldNodeSecurityCamera)
FR_NODE_FACTORY_PLACEHOLDER(CFWorldNodeParticleSystem)
FR_NODE_FACTORY_PLACEHOLDER(CFWorldNodeTrailParticleSystem)
FR_NODE_FACTORY_PLACEHOLDER(CFWorldNodeActorParticleSystem)
FR_NODE_FACTORY_PLACEHOLDER(CFWorldNodeSingleTrailEffect)
FR_NODE_FACTORY_PLACEHOLDER(CFWorldNodeElectricityEffect)
FR_NODE_FACTORY_PLACEHOLDER(CFWorldNodePlayer1stPerson)
FR_NODE_FACTORY_PLACEHOLDER(CFWorldNodePlayer3rdPerson)
FR_NODE_FACTORY_PLACEHOLDER(CFWorldNodeSparkEffect)
FR_NODE_FACTORY_PLACEHOLDER(CFWorldNodeRollerBall)
