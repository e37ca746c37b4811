// The engine's node factories that are registered by class name at start-up,
// in their order of registration: FR_ENGINE_NODE_CLASSES(X) calls X with
// each class name.
#pragma once

class CFWorldNode;

#define FR_ENGINE_NODE_CLASSES(X)          \
    X(CFWorldNodeFollowCamera)             \
    X(CFWorldNodeTrackingCamera)           \
    X(CFWorldNodeSecurityCamera)           \
    X(CFWorldNodeParticleSystem)           \
    X(CFWorldNodeTrailParticleSystem)      \
    X(CFWorldNodeActorParticleSystem)      \
    X(CFWorldNodeSingleTrailEffect)        \
    X(CFWorldNodeElectricityEffect)        \
    X(CFWorldNodePlayer1stPerson)          \
    X(CFWorldNodePlayer3rdPerson)          \
    X(CFWorldNodeSparkEffect)              \
    X(CFWorldNodeCircularStringOverlay)    \
    X(CFWorldNodeScrollingStringOverlay)   \
    X(CFWorldNodePieChartOverlay)          \
    X(CFWorldNodeRollerBall)

// A new node of the class, with its default constructor.
#define FR_DECLARE_NODE_FACTORY(nodeClass) CFWorldNode* NodeFactory_##nodeClass();
FR_ENGINE_NODE_CLASSES(FR_DECLARE_NODE_FACTORY)
#undef FR_DECLARE_NODE_FACTORY
