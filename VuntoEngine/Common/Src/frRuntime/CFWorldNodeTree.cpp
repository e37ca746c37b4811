// The world's search tree of nodes by name CRC: a binary tree with equal
// keys on the lower side, so that a lookup finds the equal node nearest the
// root. Removing a node re-inserts its two subtrees whole; a world rebuilds
// its tree balanced once its script is read.
#include <initializer_list>

#include "bKernel/heap/bHeap.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNode.h"
#include "frRuntime/CFWorldSector.h"
#include "frRuntime/frRuntime.h"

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

CFWorldNode* CFMode_World::FindNodeByCrc(unsigned int crc, CFWorldSector** sectorOut, int nodesOnly)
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
    // A sector is never handed out as a node: it comes through sectorOut only.
    CFWorldSector* const sector = nodesOnly ? nullptr : FindSectorByCrc(crc);
    if (sectorOut)
        *sectorOut = sector;
    return nullptr;
}

namespace {

CFWorldNode* fLowest(CFWorldNode* node)
{
    while (node->fTreeLower)
        node = node->fTreeLower;
    return node;
}

// Calls the operation on every node of the tree in ascending order, without recursion.
template <class Operation>
void fForEachInOrder(CFWorldNode* root, Operation operation)
{
    for (CFWorldNode* node = root ? fLowest(root) : nullptr; node;) {
        // The links are read before the operation, which may clear them.
        CFWorldNode* const higher = node->fTreeHigher;
        CFWorldNode* climb = node;
        CFWorldNode* parent = node->fTreeParent;
        while (!higher && parent && parent->fTreeHigher == climb) {
            climb = parent;
            parent = parent->fTreeParent;
        }
        operation(node);
        node = higher ? fLowest(higher) : parent;
    }
}

// Inserts nodes[lo..hi] under the parent, middle first, so that the tree is balanced.
void AddNodesToTree(CFWorldNode* parent, CFWorldNode** nodes, int lo, int hi)
{
    if (lo > hi)
        return;
    const int mid = lo + (hi - lo) / 2;
    if (parent)
        parent->fAddBSTreeNode(nodes[mid]);
    AddNodesToTree(nodes[mid], nodes, lo, mid - 1);
    AddNodesToTree(nodes[mid], nodes, mid + 1, hi);
}

}   // namespace

void CFMode_World::BalanceBinarySearchTree()
{
    int count = 0;
    fForEachInOrder(fNodeTreeRoot, [&count](CFWorldNode*) { count++; });
    if (count < 2)
        return;
    // Scratch for every pointer, however many nodes there are; without it the tree stays as it is.
    auto** nodes = static_cast<CFWorldNode**>(
        bkHeapAlloc(unsigned(size_t(count) * sizeof(CFWorldNode*)), "File", 0, FALLOC_RUNTIME_HEAP));
    if (!nodes)
        return;
    int filled = 0;
    fForEachInOrder(fNodeTreeRoot, [&](CFWorldNode* node) { nodes[filled++] = node; });
    for (int i = 0; i < count; i++)
        nodes[i]->fTreeParent = nodes[i]->fTreeLower = nodes[i]->fTreeHigher = nullptr;
    CFWorldNode* const root = nodes[(count - 1) / 2];
    root->fTreeWorld = this;
    fNodeTreeRoot = root;
    AddNodesToTree(nullptr, nodes, 0, count - 1);
    bkHeapFree(nodes);
}

void CFMode_World::fBuildSearchTree()
{
    for (int i = 0; i < fSectorCount; i++)
        for (CFWorldNode* head : fSectors[i]->fTypeRings) {
            if (!head)
                continue;
            CFWorldNode* node = head;
            do {
                if (node->fTreeWorld != this)
                    fAddNodeToTree(node);
                node = node->fNextOfType;
            } while (node != head);
        }
    BalanceBinarySearchTree();
}
