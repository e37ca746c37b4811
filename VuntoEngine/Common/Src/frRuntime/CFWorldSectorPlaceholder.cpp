// Placeholder until world sectors are built: a sector that only links nodes.
#include "frRuntime/CFWorldSector.h"

#include "frRuntime/frNodeRings.h"

// Links a node into a ring of siblings, gives it the matching parent, and only then tells it which
// sector holds it.
CFWorldSector::CFWorldSector(CFMode_World* world) : fWorld(world) {}

void CFWorldSector::AttachSiblingNode(CFWorldNode* node, CFWorldNode* sibling)
{
    if (sibling) {
        TFSiblingRing::InsertAfter(node, sibling);
        node->fParent = sibling->fParent;
    } else {
        // Without a sibling the node goes into the sector's own top-level ring, whose nodes have
        // no parent.
        TFSiblingRing::Append(fFirstNode, node);
        node->fParent = nullptr;
    }
    node->fAttachToSector(this);
}

void CFWorldSector::AttachChildNode(CFWorldNode* node, CFWorldNode* parent)
{
    TFSiblingRing::Append(parent->fFirstChild, node);
    node->fParent = parent;
    node->fAttachToSector(this);
}
