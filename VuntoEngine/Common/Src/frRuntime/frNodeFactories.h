// The engine's node factories: those registered by class name at start-up,
// in their order of registration (FR_ENGINE_NODE_CLASSES(X) calls X with
// each class name), and the world's default factory of each node type and
// subtype, which are not registered.
#pragma once
#include <array>

#include "frRuntime/CFWorldNode.h"
#include "frRuntime/frRegistries.h"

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

// The default node classes of the kinds built so far that have a constructor
// of no arguments; the plain and the advanced node ("node", "advancednode")
// have factories of their own.
#define FR_DEFAULT_NODE_CLASSES(X)   \
    X(CFWorldNodeProp)               \
    X(CFWorldNodeSimulationObject)   \
    X(CFWorldNodeSimulation)         \
    X(CFWorldNodeSpline)             \
    X(CFWorldNodeCellArray)          \
    X(CFWorldNodeNavMesh)            \
    X(CFWorldNodeTriggerBox)         \
    X(CFWorldNodeTriggerSphere)      \
    X(CFWorldNodeTriggerPlane)       \
    X(CFWorldNodeTriggerBeam)        \
    X(CFWorldNodeRefPoint)           \
    X(CFWorldNodeDummy)              \
    X(CFWorldNodeCondition)          \
    X(CFWorldNodeEffect)             \
    X(CFWorldNodeRoom)               \
    X(CFWorldNodePortal)             \
    X(CFWorldNodeCamera)             \
    X(CFWorldNodeLight)              \
    X(CFWorldNodeLightMatrix)        \
    X(CFWorldNodeSpriteBatches)      \
    X(CFWorldNodeSkyBox)             \
    X(CFWorldNodeSplashScreen)       \
    X(CFWorldNodeDecalSystem)        \
    X(CFWorldNodeGroup)              \
    X(CFWorldNodeDataTable)          \
    X(CFWorldNodeController)         \
    X(CFWorldNodeCollisionNode)      \
    X(CFWorldNodeJoint)              \
    X(CFWorldNodeSoundEmitter)       \
    X(CFWorldNodeAudioStreamEmitter)

#define FR_DECLARE_NODE_FACTORY(nodeClass) CFWorldNode* NodeFactory_##nodeClass();
FR_DEFAULT_NODE_CLASSES(FR_DECLARE_NODE_FACTORY)
FR_DECLARE_NODE_FACTORY(CFWorldNode)
FR_DECLARE_NODE_FACTORY(CFWorldNodeAdvanced)
#undef FR_DECLARE_NODE_FACTORY

// The world's default factory of each type and subtype; null where no kind is built.
using TFNodeFactoryTable = std::array<std::array<TFNodeFactory, FWORLDNODESUBTYPE_COUNT>, FWORLDNODETYPE_COUNT>;
extern const TFNodeFactoryTable fNodeFactories;
