// The world's search tree of nodes by name CRC: a binary tree with equal
// keys on the lower side, so that a lookup finds the equal node nearest the
// root. Removing a node re-inserts its two subtrees whole.
#include <initializer_list>

#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNode.h"

void CFWorldNode::fAddBSTreeNode(CFWorldNode* node)
{
    CFWorldNode* at = this;
    for (;;) {
        CFWorldNode*& link = node->fNameCRC > at->fNameCRC ? at->fTreeHigher : at->fTreeLower;
        if (!link) {
            link = node;
            node->fTreeParent = at;
            node->fTreeWorld = at->fTreeWorld;
            return;
        }
        at = link;
    }
}

void CFWorldNode::fDetachFromBSTree()
{
    CFWorldNode* const lower = fTreeLower;
    CFWorldNode* const higher = fTreeHigher;
    if (fTreeParent) {
        (fTreeParent->fTreeLower == this ? fTreeParent->fTreeLower : fTreeParent->fTreeHigher) = nullptr;
        CFWorldNode* root = fTreeParent;
        while (root->fTreeParent)
            root = root->fTreeParent;
        fTreeParent = fTreeLower = fTreeHigher = nullptr;
        for (CFWorldNode* subtree : {lower, higher})
            if (subtree)
                root->fAddBSTreeNode(subtree);
    } else {
        CFMode_World* const world = fTreeWorld ? fTreeWorld : fGetWorld();
        if (!world || world->fNodeTreeRoot != this)
            return;   // in no tree
        fTreeLower = fTreeHigher = nullptr;
        CFWorldNode* const root = lower ? lower : higher;
        if (root)
            root->fTreeParent = nullptr;
        if (lower && higher)
            lower->fAddBSTreeNode(higher);
        world->fNodeTreeRoot = root;
    }
    fTreeWorld = nullptr;
}

void CFMode_World::fAddNodeToTree(CFWorldNode* node)
{
    if (fNodeTreeRoot) {
        fNodeTreeRoot->fAddBSTreeNode(node);
    } else {
        fNodeTreeRoot = node;
        node->fTreeParent = nullptr;
    }
    node->fTreeWorld = this;
}

// Nodes only, for now: with nodesOnly 0 a sector of the name would be the answer.
CFWorldNode* CFMode_World::FindNodeByCrc(unsigned int crc, CFWorldSector** sectorOut, int)
{
    for (CFWorldNode* node = fNodeTreeRoot; node;) {
        if (crc < node->fNameCRC) {
            node = node->fTreeLower;
        } else if (crc > node->fNameCRC) {
            node = node->fTreeHigher;
        } else {
            if (sectorOut)
                *sectorOut = node->fSector;
            return node;
        }
    }
    return nullptr;
}
