// The free index: the free blocks in an AVL tree ordered by address, held in
// their own headers (the list links of a used block are the children of a
// free one). Each node also keeps the largest free size in its subtree, which
// steers the searches: the lowest block that fits goes left whenever the left
// subtree holds one big enough, so it finds the block a walk from the bottom
// would, in O(log n).
//
// Changes are made at the bottom of a recorded path of links from the root;
// the path is then repaired upwards (sizes and heights recomputed, rotations
// where a subtree leans), stopping at the first subtree that comes out as it
// was, since nothing above it can change then.
#include <algorithm>

#include "bKernel/heap/bHeapInternal.h"

namespace {

// An AVL tree of 2^26 nodes (a 4 GB heap of 64-byte blocks) is at most 38 high.
constexpr int BINDEX_MAX_DEPTH = 48;

// The links from the root's down to one node's, each the place a subtree hangs.
struct TBIndexPath {
    _TBHeapBlock** links[BINDEX_MAX_DEPTH];
    int depth = 0;

    void Push(_TBHeapBlock** link) { links[depth++] = link; }
};

int bHeight(const _TBHeapBlock* node) { return node ? node->height : 0; }
uint32_t bLargest(const _TBHeapBlock* node) { return node ? node->largestBelow : 0; }

void bRecompute(_TBHeapBlock* node)
{
    node->height = uint8_t(1 + std::max(bHeight(node->lower), bHeight(node->higher)));
    node->largestBelow = std::max({node->size, bLargest(node->lower), bLargest(node->higher)});
}

// The two sides of a node, as members, so that each change and its mirror
// image are one piece of code.
using TBSide = _TBHeapBlock* _TBHeapBlock::*;
constexpr TBSide BLOWER = &_TBHeapBlock::lower;
constexpr TBSide BHIGHER = &_TBHeapBlock::higher;

// The child on the `rising` side becomes the subtree's root; the node goes
// down on the other side. The new root.
_TBHeapBlock* bRotate(_TBHeapBlock* node, TBSide rising, TBSide other)
{
    _TBHeapBlock* root = node->*rising;
    node->*rising = root->*other;
    root->*other = node;
    bRecompute(node);
    bRecompute(root);
    return root;
}

// A node two levels deeper on its `heavy` side, turned once, or twice when its
// heavy child leans the other way. The new root.
_TBHeapBlock* bStraighten(_TBHeapBlock* node, TBSide heavy, TBSide light)
{
    _TBHeapBlock* child = node->*heavy;
    if (bHeight(child->*heavy) < bHeight(child->*light))
        node->*heavy = bRotate(child, light, heavy);
    return bRotate(node, heavy, light);
}

// The node with its sums recomputed and straightened where its children's
// heights differ by two; the subtree's new root.
_TBHeapBlock* bBalance(_TBHeapBlock* node)
{
    bRecompute(node);
    int lean = bHeight(node->lower) - bHeight(node->higher);
    if (lean > 1)
        return bStraighten(node, BLOWER, BHIGHER);
    if (lean < -1)
        return bStraighten(node, BHIGHER, BLOWER);
    return node;
}

// Rebalances the path from its deepest link up. A node's stored height and
// largest size are still those from before the change, which tells where the
// change stops mattering.
void bRepair(TBIndexPath& path)
{
    while (path.depth > 0) {
        _TBHeapBlock** link = path.links[--path.depth];
        uint8_t height = (*link)->height;
        uint32_t largest = (*link)->largestBelow;
        *link = bBalance(*link);
        if ((*link)->height == height && (*link)->largestBelow == largest)
            return;
    }
}

// The path to a block in the index, ending with the link that holds it.
TBIndexPath bPathTo(const _TBHeapBlock* block)
{
    TBIndexPath path;
    _TBHeapBlock** link = &bHeap.freeIndex;
    while (*link != block) {
        path.Push(link);
        link = block->offset < (*link)->offset ? &(*link)->lower : &(*link)->higher;
    }
    path.Push(link);
    return path;
}

// `to` takes `from`'s children and place; its sums are `from`'s until repaired.
void bTakePlace(_TBHeapBlock** link, const _TBHeapBlock* from, _TBHeapBlock* to)
{
    to->lower = from->lower;
    to->higher = from->higher;
    to->height = from->height;
    to->largestBelow = from->largestBelow;
    *link = to;
}

}   // namespace

void bFreeIndexInsert(_TBHeapBlock* block)
{
    TBIndexPath path;
    _TBHeapBlock** link = &bHeap.freeIndex;
    while (*link) {
        path.Push(link);
        link = block->offset < (*link)->offset ? &(*link)->lower : &(*link)->higher;
    }
    block->lower = block->higher = nullptr;
    bRecompute(block);
    *link = block;
    bRepair(path);
}

void bFreeIndexRemove(_TBHeapBlock* block)
{
    TBIndexPath path = bPathTo(block);
    _TBHeapBlock** link = path.links[path.depth - 1];
    if (!block->lower || !block->higher) {
        *link = block->lower ? block->lower : block->higher;
        path.depth--;
        bRepair(path);
        return;
    }
    // Two children: the next block up leaves its place in the higher subtree,
    // which is repaired first, and then takes the block's.
    TBIndexPath below;
    _TBHeapBlock** nextLink = &block->higher;
    while ((*nextLink)->lower) {
        below.Push(nextLink);
        nextLink = &(*nextLink)->lower;
    }
    _TBHeapBlock* next = *nextLink;
    *nextLink = next->higher;
    bRepair(below);
    bTakePlace(link, block, next);
    bRepair(path);
}

void bFreeIndexReplace(_TBHeapBlock* old, _TBHeapBlock* block)
{
    TBIndexPath path = bPathTo(old);
    bTakePlace(path.links[path.depth - 1], old, block);
    bRepair(path);
}

void bFreeIndexResized(_TBHeapBlock* block)
{
    TBIndexPath path = bPathTo(block);
    bRepair(path);
}

_TBHeapBlock* bFreeIndexFind(uint64_t need, bool fromTop)
{
    TBSide nearEnd = fromTop ? BHIGHER : BLOWER;
    TBSide farEnd = fromTop ? BLOWER : BHIGHER;
    _TBHeapBlock* node = bHeap.freeIndex;
    if (bLargest(node) < need)
        return nullptr;
    // Towards the wanted end while a subtree there holds a block big enough.
    for (;;) {
        if (bLargest(node->*nearEnd) >= need)
            node = node->*nearEnd;
        else if (node->size >= need)
            return node;
        else
            node = node->*farEnd;
    }
}
