// The engine's script actions on nodes: showing and enabling nodes and the
// members of groups, creating, copying and deleting nodes, attaching and
// detaching them, and placing, moving and turning them. Each works through
// the nodes' virtual operations, so that each kind of node takes part in its
// own way, and does nothing without the current world or a node it needs.
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeSimple.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "frRuntime/frScriptNodeReference.h"

namespace {

constexpr float FDEGREES_TO_RADIANS = 0.017453292f;
// What a created node's flags start with, and how an attached node follows its target.
constexpr unsigned int FCREATENODE_FLAGS = 0x80000000;
constexpr unsigned int FATTACHNODE_FLAGS = 0xE0000000;

// The reference's sector when it is one of the world's, else the relative
// node's (null without one): where a created or copied node goes.
CFWorldSector* fSectorOr(const TFSectorReference& reference, const CFMode_World* world, const CFWorldNode* relative)
{
    for (int i = 0; reference.sector && i < world->fSectorCount; i++)
        if (world->fSectors[i] == reference.sector)
            return reference.sector;
    return relative ? relative->fSector : nullptr;
}

// The operation on every member of the reference's group that exists, in member order.
template <class Operation>
void fForEachGroupMember(const TFNodeReference& reference, Operation operation)
{
    if (auto* group = frScriptNodeAs<CFWorldNodeGroup>(reference))
        group->ForEachMember(operation);
}

}   // namespace

void FaEnableNode(CFFaEnableNode* parms)
{
    if (CFWorldNode* node = frScriptNode(parms->fNode))
        node->EnableNode(parms->fEnable);
}

void FaShowNode(CFFaShowNode* parms)
{
    if (CFWorldNode* node = frScriptNode(parms->fNode))
        node->ShowNode(parms->fShow);
}

void FaEnableGroup(CFFaEnableGroup* parms)
{
    fForEachGroupMember(parms->fGroup, [parms](CFWorldNode* member) { member->EnableNode(parms->fEnable); });
}

void FaShowGroup(CFFaShowGroup* parms)
{
    fForEachGroupMember(parms->fGroup, [parms](CFWorldNode* member) { member->ShowNode(parms->fShow); });
}

void FaCreateNode(CFFaCreateNode* parms)
{
    CFMode_World* world = frCurrentWorld();
    if (!world)
        return;
    CFWorldNode* parent = frScriptNode(parms->fParent);
    if (CFWorldSector* sector = fSectorOr(parms->fSector, world, parent))
        world->CreateNode(sector, parent, parms->fClassKey, parms->fFactory, FCREATENODE_FLAGS);
}

void FaDeleteNode(CFFaDeleteNode* parms)
{
    CFWorldNode* node = frScriptNodeLookUp(parms->fNode);
    // Cleared first: a later run looks the name up again.
    parms->fNode.node = nullptr;
    if (node)
        node->Delete();
}

void FaReplicateNode(CFFaReplicateNode* parms)
{
    CFMode_World* world = frCurrentWorld();
    CFWorldNode* source = frScriptNode(parms->fNode);
    if (!world || !source)
        return;
    CFWorldNode* relative = frScriptNode(parms->fParent);
    if (CFWorldSector* sector = fSectorOr(parms->fSector, world, relative))
        source->ReplicateNode(relative, sector, relative ? FATTACH_CHILD : FATTACH_SIBLING, "CopyOf%s", 0);
}

void FaAttachNode(CFFaAttachNode* parms)
{
    auto* target = frScriptNodeLookUpAs<CFWorldNodeAdvanced>(parms->fTarget);
    auto* node = frScriptNodeLookUpAs<CFWorldNodeAdvanced>(parms->fNode);
    if (node && target)
        node->MakeAttachment(target, parms->fActorNode, FATTACHNODE_FLAGS);
}

void FaDetachNode(CFFaDetachNode* parms)
{
    if (auto* node = frScriptNodeLookUpAs<CFWorldNodeAdvanced>(parms->fNode))
        node->BreakAttachment();
}

void FaPlaceNode(CFFaPlaceNode* parms)
{
    CFWorldNode* node = frScriptNode(parms->fNode);
    CFWorldNode* target = frScriptNode(parms->fTarget);
    if (node && target)
        node->TeleportToNode(target, parms->fOrientation, parms->fScale);
}

void FaMoveNode(CFFaMoveNode* parms)
{
    CFWorldNode* node = frScriptNode(parms->fNode);
    if (!node || !node->GetSafeTransform() || !node->fNextTransform)
        return;
    const CFTransform* committed = node->GetSafeTransform();
    TBVector offset;
    if (parms->fLocal)
        bmQuatRotateVector2(offset, committed->fOrientation, parms->fOffset);
    else
        bmVectorCopy(offset, parms->fOffset);
    node->fNextTransform->SetPosition(committed->fPosition[0] + offset[0], committed->fPosition[1] + offset[1],
                                      committed->fPosition[2] + offset[2]);
    if (auto* object = dynamic_cast<CFWorldNodeSimulationObject*>(node))
        object->UpdatePositionInSimulation(1, 0);
}

void FaRotateNode(CFFaRotateNode* parms)
{
    CFWorldNode* node = frScriptNodeLookUp(parms->fNode);
    if (!node || !node->GetSafeTransform() || !node->fNextTransform)
        return;
    TBQuaternion rotation, orientation;
    bmEulerToQuatYXZ(rotation, parms->fAngles[0] * FDEGREES_TO_RADIANS, parms->fAngles[1] * FDEGREES_TO_RADIANS,
                     parms->fAngles[2] * FDEGREES_TO_RADIANS);
    bmQuatMultiply(orientation, node->GetSafeTransform()->fOrientation, rotation);
    node->fNextTransform->SetOrientation(orientation);
}
