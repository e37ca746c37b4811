// Sector and hierarchy membership of world nodes: joining and leaving a
// sector, leaving the sibling ring, moving nodes about and teleporting them.
#include "bKernel/bDebug.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFEntityClass.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNode.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frRuntime/CFWorldSector.h"
#include "frRuntime/frNodeRings.h"
#include "frRuntime/frWorldNodeInternal.h"

// The ring head of the world's nodes of the class; null when the id is out of the table.
static CFWorldNode** fClassRingHead(CFMode_World* world, const CFEntityClass* entityClass)
{
    if (!world || !entityClass || entityClass->fId < 0 || entityClass->fId >= FENTITYCLASS_TABLESIZE)
        return nullptr;
    return &world->fNodesByClass[entityClass->fId];
}

CFWorldNodeRoom* CFWorldNode::fRoomUnder(CFWorldNode* parent)
{
    if (!parent)
        return nullptr;
    return parent->fType == FWORLDNODETYPE_ROOM ? static_cast<CFWorldNodeRoom*>(parent) : parent->fRoom;
}

void CFWorldNode::fJoinClassRing()
{
    if (fNextOfClass || !fSector)
        return;
    if (CFWorldNode** head = fClassRingHead(fSector->fWorld, fEntityClass))
        TFClassRing::Append(*head, this);
}

void CFWorldNode::fAttachToSector(CFWorldSector* sector)
{
    if (!sector)
        return;
    // A node belongs to one sector at a time; counting it twice would corrupt the rings.
    if (fSector)
        fDetachFromSector();
    fSector = sector;
    sector->fNodeCount++;
    fMarkTypeDirty();
    fJoinClassRing();
    sector->fTypeCounts[fType]++;
    TFTypeRing::Append(sector->fTypeRings[fType], this);
    fRoom = fRoomUnder(fParent);
}

void CFWorldNode::fDetachFromSector()
{
    CFWorldSector* const sector = fSector;
    if (!sector)
        return;
    if (fNextOfClass) {
        CFWorldNode* noHead = nullptr;
        CFWorldNode** head = fClassRingHead(sector->fWorld, fEntityClass);
        TFClassRing::Remove(head ? *head : noHead, this);
    }
    fRoom = nullptr;
    sector->fNodeCount--;
    fMarkTypeDirty();
    sector->fTypeCounts[fType]--;
    // Walks over the ring under way go on past the node.
    sector->fPassNodeLeaving(this);
    TFTypeRing::Remove(sector->fTypeRings[fType], this);
    if (sector->fFirstNode == this)
        sector->fFirstNode = fNextSibling != this ? fNextSibling : nullptr;
    fSector = nullptr;
}

void CFWorldNode::Detach()
{
    if (fNextSibling) {
        const bool alone = fNextSibling == this;
        if (!alone)
            TFSiblingRing::Bypass(this);
        if (fParent && fParent->fFirstChild == this)
            fParent->fFirstChild = alone ? nullptr : fNextSibling;
    }
    // Still linked to its old next sibling, for the sector's top-level ring.
    fDetachFromSector();
    fNextSibling = fPrevSibling = nullptr;
    // A detached node has no parent that could go away under it.
    fParent = nullptr;
}

void CFWorldNode::ReattachNode(CFWorldNode* parent, CFWorldNode* sibling)
{
    CFWorldSector* const sector = sibling ? sibling->fSector : parent ? parent->fSector : fSector;
    if (!sector)
        return;
    // Under itself or next to itself the node would be its own ancestor.
    if (fIsWithin(parent, this) || fIsWithin(sibling, this)) {
        bkPrintf("CFWorldNode::ReattachNode: '%s' cannot go below itself\n", fName);
        return;
    }
    CFMode_World* const world = sector->fWorld;
    const bool worldChanges = world != (fSector ? fGetWorld() : fTreeWorld);
    const bool relinks = !parent || parent != fParent;
    if (worldChanges)
        fDetachFromBSTree();
    if (relinks)
        Detach();
    else if (fSector && sector != fSector)
        fDetachFromSector();
    if (fType == FWORLDNODETYPE_SIMULATIONOBJECT)
        static_cast<CFWorldNodeSimulationObject*>(this)->fSwitchSimulation(parent ? parent
                                                                           : sibling ? sibling->fParent
                                                                                     : nullptr);
    if (relinks) {
        if (parent)
            sector->AttachChildNode(this, parent);
        else
            sector->AttachSiblingNode(this, sibling);
    } else if (!fSector) {
        fAttachToSector(sector);
    } else {
        fRoom = fRoomUnder(parent);
    }
    if (worldChanges && world)
        world->fAddNodeToTree(this);
    if (fFirstChild)
        fForEachInRing(fFirstChild, [this](CFWorldNode* child) { child->ReattachNode(this, nullptr); });
}

void CFWorldNode::Teleport()
{
    if (!fTransform)
        return;
    if ((fTransform->fFlags & FTRANSFORM_MOVING) && fNextTransform)
        fTransform->CopyValuesFrom(fNextTransform);
    fTransform->fFlags |= FTRANSFORM_TELEPORTED;
    if (fType == FWORLDNODETYPE_SIMULATIONOBJECT)
        static_cast<CFWorldNodeSimulationObject*>(this)->UpdatePositionInSimulation(1, 1);
}

void CFWorldNode::TeleportToNode(CFWorldNode* target, bool orientation, bool scale)
{
    const CFTransform* const destination = target ? target->GetSafeTransform() : nullptr;
    if (!destination || !fNextTransform) {
        bkPrintf("CFWorldNode::TeleportToNode: '%s' cannot be placed on '%s': %s has no transform\n", fName,
                 target ? target->fName : "", fNextTransform ? "the target" : "it");
        return;
    }
    fNextTransform->SetPosition(destination->fPosition);
    if (orientation)
        fNextTransform->SetOrientation(destination->fOrientation);
    if (scale)
        fNextTransform->SetScale(destination->fScale);
    Teleport();
    if (target->fRoom != fRoom || target->fSector != fSector)
        ReattachNode(nullptr, target);
}
