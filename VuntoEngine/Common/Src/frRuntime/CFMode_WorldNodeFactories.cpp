// The world's default node of each type and subtype.
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeCamera.h"
#include "frRuntime/CFWorldNodeCellArray.h"
#include "frRuntime/CFWorldNodeCollisionNode.h"
#include "frRuntime/CFWorldNodeCondition.h"
#include "frRuntime/CFWorldNodeDecalSystem.h"
#include "frRuntime/CFWorldNodeEffect.h"
#include "frRuntime/CFWorldNodeJoint.h"
#include "frRuntime/CFWorldNodeLight.h"
#include "frRuntime/CFWorldNodeNavMesh.h"
#include "frRuntime/CFWorldNodeProp.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frRuntime/CFWorldNodeSimple.h"
#include "frRuntime/CFWorldNodeSkyBox.h"
#include "frRuntime/CFWorldNodeSoundEmitter.h"
#include "frRuntime/CFWorldNodeSplashScreen.h"
#include "frRuntime/CFWorldNodeSpline.h"
#include "frRuntime/CFWorldNodeSpriteBatches.h"
#include "frRuntime/CFWorldNodeTrigger.h"
#include "frRuntime/frNodeFactories.h"
#include "frRuntime/frOverlayFactories.h"
#include "frRuntime/frRuntime.h"

// Maps a node type and subtype to a function that makes the default node for that pair. The macro
// stamps out a NodeFactory_ function for each class in FR_DEFAULT_NODE_CLASSES, and two written by
// hand cover the plain and advanced nodes. fDefaults lists which function serves which pair,
// fMakeNodeFactoryTable spreads that list into a table indexed by type and then subtype, and
// ReturnParseNode checks its arguments, reads one slot and calls it. The table is const and is not
// changed after it is built.
#define FR_DEFINE_NODE_FACTORY(nodeClass) \
    CFWorldNode* NodeFactory_##nodeClass() { return new ("File", 0, FALLOC_RUNTIME) nodeClass; }
// Adding a class to this list gives it a factory function, but ReturnParseNode reaches that
// function only once fDefaults has a row for it too.
FR_DEFAULT_NODE_CLASSES(FR_DEFINE_NODE_FACTORY)
#undef FR_DEFINE_NODE_FACTORY

// The keyword "node" makes a plain node, "advancednode" an advanced one.
CFWorldNode* NodeFactory_CFWorldNode()
{
    // The type and subtype are passed in because this class does not imply them, while the macro's
    // factories use default constructors.
    return new ("File", 0, FALLOC_RUNTIME) CFWorldNode(FWORLDNODETYPE_NODE, FWORLDNODESUBTYPE_PLAINNODE);
}

// The type is the same as the plain node's; only the subtype leads the table to this factory
// instead of the one above.
CFWorldNode* NodeFactory_CFWorldNodeAdvanced()
{
    return new ("File", 0, FALLOC_RUNTIME) CFWorldNodeAdvanced(FWORLDNODETYPE_NODE, FWORLDNODESUBTYPE_ADVANCEDNODE);
}

namespace {

// One row of the default list: the pair that is looked up and the function that answers it.
struct TFDefaultNodeFactory {
    EFWorldNodeType type;
    EFWorldNodeSubType subType;
    TFNodeFactory factory;
};

// Row order does not matter as long as no pair appears twice, since a later row would overwrite an
// earlier one. Triggers, screens, overlays and plain nodes have no FWORLDNODESUBTYPE_DEFAULT row,
// so a lookup for them has to give one of the listed subtypes. A new type needs a row here or its
// lookup gives null.
constexpr TFDefaultNodeFactory fDefaults[] = {
    {FWORLDNODETYPE_PROP, FWORLDNODESUBTYPE_DEFAULT, NodeFactory_CFWorldNodeProp},
    {FWORLDNODETYPE_SIMULATIONOBJECT, FWORLDNODESUBTYPE_DEFAULT, NodeFactory_CFWorldNodeSimulationObject},
    {FWORLDNODETYPE_SIMULATION, FWORLDNODESUBTYPE_DEFAULT, NodeFactory_CFWorldNodeSimulation},
    {FWORLDNODETYPE_SPLINE, FWORLDNODESUBTYPE_DEFAULT, NodeFactory_CFWorldNodeSpline},
    {FWORLDNODETYPE_CELLARRAY, FWORLDNODESUBTYPE_DEFAULT, NodeFactory_CFWorldNodeCellArray},
    {FWORLDNODETYPE_NAVMESH, FWORLDNODESUBTYPE_DEFAULT, NodeFactory_CFWorldNodeNavMesh},
    {FWORLDNODETYPE_TRIGGER, FWORLDNODESUBTYPE_TRIGGERBOX, NodeFactory_CFWorldNodeTriggerBox},
    {FWORLDNODETYPE_TRIGGER, FWORLDNODESUBTYPE_TRIGGERSPHERE, NodeFactory_CFWorldNodeTriggerSphere},
    {FWORLDNODETYPE_TRIGGER, FWORLDNODESUBTYPE_TRIGGERPLANE, NodeFactory_CFWorldNodeTriggerPlane},
    {FWORLDNODETYPE_TRIGGER, FWORLDNODESUBTYPE_TRIGGERBEAM, NodeFactory_CFWorldNodeTriggerBeam},
    {FWORLDNODETYPE_REFPOINT, FWORLDNODESUBTYPE_DEFAULT, NodeFactory_CFWorldNodeRefPoint},
    {FWORLDNODETYPE_DUMMY, FWORLDNODESUBTYPE_DEFAULT, NodeFactory_CFWorldNodeDummy},
    {FWORLDNODETYPE_CONDITION, FWORLDNODESUBTYPE_DEFAULT, NodeFactory_CFWorldNodeCondition},
    {FWORLDNODETYPE_EFFECT, FWORLDNODESUBTYPE_DEFAULT, NodeFactory_CFWorldNodeEffect},
    {FWORLDNODETYPE_ROOM, FWORLDNODESUBTYPE_DEFAULT, NodeFactory_CFWorldNodeRoom},
    {FWORLDNODETYPE_PORTAL, FWORLDNODESUBTYPE_DEFAULT, NodeFactory_CFWorldNodePortal},
    {FWORLDNODETYPE_CAMERA, FWORLDNODESUBTYPE_DEFAULT, NodeFactory_CFWorldNodeCamera},
    {FWORLDNODETYPE_DYNAMICLIGHT, FWORLDNODESUBTYPE_DEFAULT, NodeFactory_CFWorldNodeLight},
    {FWORLDNODETYPE_LIGHTMATRIX, FWORLDNODESUBTYPE_DEFAULT, NodeFactory_CFWorldNodeLightMatrix},
    {FWORLDNODETYPE_SPRITEBATCHES, FWORLDNODESUBTYPE_DEFAULT, NodeFactory_CFWorldNodeSpriteBatches},
    {FWORLDNODETYPE_SCREEN, FWORLDNODESUBTYPE_SKYBOX, NodeFactory_CFWorldNodeSkyBox},
    {FWORLDNODETYPE_SCREEN, FWORLDNODESUBTYPE_SPLASH, NodeFactory_CFWorldNodeSplashScreen},
    {FWORLDNODETYPE_DECALSYSTEM, FWORLDNODESUBTYPE_DEFAULT, NodeFactory_CFWorldNodeDecalSystem},
    {FWORLDNODETYPE_GROUP, FWORLDNODESUBTYPE_DEFAULT, NodeFactory_CFWorldNodeGroup},
    {FWORLDNODETYPE_DATATABLE, FWORLDNODESUBTYPE_DEFAULT, NodeFactory_CFWorldNodeDataTable},
    {FWORLDNODETYPE_CONTROLLER, FWORLDNODESUBTYPE_DEFAULT, NodeFactory_CFWorldNodeController},
    {FWORLDNODETYPE_COLLISIONNODE, FWORLDNODESUBTYPE_DEFAULT, NodeFactory_CFWorldNodeCollisionNode},
    {FWORLDNODETYPE_JOINT, FWORLDNODESUBTYPE_DEFAULT, NodeFactory_CFWorldNodeJoint},
    {FWORLDNODETYPE_SOUNDEMITTER, FWORLDNODESUBTYPE_DEFAULT, NodeFactory_CFWorldNodeSoundEmitter},
    {FWORLDNODETYPE_AUDIOSTREAMEMITTER, FWORLDNODESUBTYPE_DEFAULT, NodeFactory_CFWorldNodeAudioStreamEmitter},
    {FWORLDNODETYPE_OVERLAYSET, FWORLDNODESUBTYPE_DEFAULT, NodeFactory_CFWorldNodeOverlaySet},
    {FWORLDNODETYPE_OVERLAY, FWORLDNODESUBTYPE_CONTAINEROVERLAY, NodeFactory_CFWorldNodeOverlay},
    {FWORLDNODETYPE_OVERLAY, FWORLDNODESUBTYPE_TEXTUREOVERLAY, NodeFactory_CFWorldNodeTextureOverlay},
    {FWORLDNODETYPE_OVERLAY, FWORLDNODESUBTYPE_STRINGOVERLAY, NodeFactory_CFWorldNodeStringOverlay},
    {FWORLDNODETYPE_OVERLAY, FWORLDNODESUBTYPE_MESHOVERLAY, NodeFactory_CFWorldNodeMeshOverlay},
    {FWORLDNODETYPE_OVERLAY, FWORLDNODESUBTYPE_TEXTUREBOXOVERLAY, NodeFactory_CFWorldNodeTextureBoxOverlay},
    {FWORLDNODETYPE_NODE, FWORLDNODESUBTYPE_PLAINNODE, NodeFactory_CFWorldNode},
    {FWORLDNODETYPE_NODE, FWORLDNODESUBTYPE_ADVANCEDNODE, NodeFactory_CFWorldNodeAdvanced},
};

// Being constexpr, it can be evaluated at compile time, so the table need not wait for run-time
// initialisation before it can be used.
constexpr TFNodeFactoryTable fMakeNodeFactoryTable()
{
    // The empty braces set each slot to null, and null is how ReturnParseNode recognises a pair
    // with no default node.
    TFNodeFactoryTable table{};
    for (const TFDefaultNodeFactory& entry : fDefaults)
        table[size_t(entry.type)][size_t(entry.subType)] = entry.factory;
    return table;
}

}   // namespace

// The first index is the type and the second the subtype; a reader must keep that order and check
// both ranges first.
const TFNodeFactoryTable fNodeFactories = fMakeNodeFactoryTable();

// The fallback of fMakeNode when no registered factory gives a node. The name and class are not
// used here; fParseNodeRecord stores both in the node afterwards.
CFWorldNode* CFMode_World::ReturnParseNode(char type, char subType, const char*, CFEntityClass*)
{
    // Checked before the casts: a negative value such as -1 would become a huge size_t and index
    // far outside the table.
    if (type < 0 || type >= FWORLDNODETYPE_COUNT || subType < 0 || subType >= FWORLDNODESUBTYPE_COUNT)
        return nullptr;
    const TFNodeFactory factory = fNodeFactories[size_t(type)][size_t(subType)];
    // Null covers both a pair without a row and a factory that returned nothing; fParseNodeRecord
    // turns it into a refusal.
    return factory ? factory() : nullptr;
}
