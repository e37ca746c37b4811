// The free index: the free blocks in an AVL tree ordered by address, held in
// their own headers. Each node knows, for each of its two subtrees, its height
// and the largest block in it. That steers the searches: the search for the
// lowest block that fits goes to the lower side whenever a block there is big
// enough, so it finds the block a walk from the bottom would, in O(log n),
// reading only the nodes on its way down.
//
// A change is made at the end of a path of links from the root; the path is
// then walked back up, each parent told its changed child's height and largest
// block and rebalanced, until a parent already knew what it is told: nothing
// above it can change then.
#include <algorithm>

#include "bKernel/heap/bHeapInternal.h"

namespace {

enum : int { BLOWER = 0, BHIGHER = 1 };

// A node's child on a side, as a member, so that a change and its mirror image are one piece of code.
constexpr _TBHeapBlock* _TBHeapBlock::*BCHILD[2] = {&_TBHeapBlock::lower, &_TBHeapBlock::higher};

int bHeight(const _TBHeapBlock* node)
{
    return node ? 1 + std::max(node->heightBelow[BLOWER], node->heightBelow[BHIGHER]) : 0;
}

uint32_t bLargest(const _TBHeapBlock* node)
{
    return node ? std::max({node->size, node->largestBelow[BLOWER], node->largestBelow[BHIGHER]}) : 0;
}

// Hangs a subtree on one side of a node, noting its height and largest block.
void bHang(_TBHeapBlock* node, int side, _TBHeapBlock* child)
{
    node->*BCHILD[side] = child;
    node->heightBelow[side] = uint8_t(bHeight(child));
    node->largestBelow[side] = bLargest(child);
}

// The child on the `rising` side becomes the subtree's root; the node goes
// down on the other side, taking the child's subtree from that side along.
// The new root.
_TBHeapBlock* bRotate(_TBHeapBlock* node, int rising)
{
    int other = 1 - rising;
    _TBHeapBlock* root = node->*BCHILD[rising];
    node->*BCHILD[rising] = root->*BCHILD[other];
    node->heightBelow[rising] = root->heightBelow[other];
    node->largestBelow[rising] = root->largestBelow[other];
    bHang(root, other, node);
    return root;
}

// The node turned where one subtree is two levels taller than the other (twice
// when the taller child leans the other way); the subtree's root.
_TBHeapBlock* bBalance(_TBHeapBlock* node)
{
    int lean = node->heightBelow[BLOWER] - node->heightBelow[BHIGHER];
    if (lean >= -1 && lean <= 1)
        return node;
    int heavy = lean > 0 ? BLOWER : BHIGHER;
    _TBHeapBlock* child = node->*BCHILD[heavy];
    if (child->heightBelow[heavy] < child->heightBelow[1 - heavy])
        bHang(node, heavy, bRotate(child, 1 - heavy));
    return bRotate(node, heavy);
}

// Walks the path up from its deepest link, whose subtree has changed. Stops
// where a parent already knew the height and largest block of the child it is
// told about, unless that is below link `firm`: the node there differs from
// the one its parent knew, so the walk goes on from it.
void bRepair(const TBFreeIndexPath& path, int firm = 0)
{
    for (int i = path.depth - 1; i > 0; i--) {
        _TBHeapBlock* child = *path.links[i];
        _TBHeapBlock* parent = *path.links[i - 1];
        int side = path.links[i] == &parent->higher ? BHIGHER : BLOWER;
        uint8_t height = uint8_t(bHeight(child));
        uint32_t largest = bLargest(child);
        if (parent->heightBelow[side] == height && parent->largestBelow[side] == largest) {
            if (i <= firm)
                return;
            i = firm + 1;
            continue;
        }
        parent->heightBelow[side] = height;
        parent->largestBelow[side] = largest;
        *path.links[i - 1] = bBalance(parent);
    }
}

// `to` takes `from`'s subtrees and place.
void bTakePlace(_TBHeapBlock** link, const _TBHeapBlock* from, _TBHeapBlock* to)
{
    for (int side : {BLOWER, BHIGHER}) {
        to->*BCHILD[side] = from->*BCHILD[side];
        to->heightBelow[side] = from->heightBelow[side];
        to->largestBelow[side] = from->largestBelow[side];
    }
    *link = to;
}

// The link below `node` towards `block`.
_TBHeapBlock** bToward(_TBHeapBlock* node, const _TBHeapBlock* block)
{
    return reinterpret_cast<uintptr_t>(block) < reinterpret_cast<uintptr_t>(node) ? &node->lower : &node->higher;
}

}   // namespace

void bFreeIndexInsert(_TBHeapBlock* block)
{
    TBFreeIndexPath path;
    _TBHeapBlock** link = &bHeap.freeIndex;
    while (*link) {
        path.Push(link);
        link = bToward(*link, block);
    }
    for (int side : {BLOWER, BHIGHER})
        bHang(block, side, nullptr);
    *link = block;
    path.Push(link);
    bRepair(path);
}

TBFreeIndexPath bFreeIndexLocate(const _TBHeapBlock* block)
{
    TBFreeIndexPath path;
    _TBHeapBlock** link = &bHeap.freeIndex;
    while (*link != block) {
        path.Push(link);
        link = bToward(*link, block);
    }
    path.Push(link);
    return path;
}

_TBHeapBlock* bFreeIndexFind(uint64_t need, bool fromTop, TBFreeIndexPath& path)
{
    int nearEnd = fromTop ? BHIGHER : BLOWER;
    _TBHeapBlock** link = &bHeap.freeIndex;
    if (bLargest(*link) < need)
        return nullptr;
    // Towards the wanted end while a block there is big enough.
    for (;;) {
        path.Push(link);
        _TBHeapBlock* node = *link;
        if (node->largestBelow[nearEnd] >= need)
            link = &(node->*BCHILD[nearEnd]);
        else if (node->size >= need)
            return node;
        else
            link = &(node->*BCHILD[1 - nearEnd]);
    }
}

void bFreeIndexRemove(TBFreeIndexPath& path)
{
    int at = path.depth - 1;
    _TBHeapBlock** link = path.links[at];
    _TBHeapBlock* block = *link;
    if (!block->lower || !block->higher) {
        *link = block->lower ? block->lower : block->higher;
        bRepair(path);
        return;
    }
    // Two subtrees: the next block up leaves its place at the bottom of the
    // higher one and takes the block's.
    _TBHeapBlock** nextLink = &block->higher;
    while ((*nextLink)->lower) {
        path.Push(nextLink);
        nextLink = &(*nextLink)->lower;
    }
    path.Push(nextLink);
    _TBHeapBlock* next = *nextLink;
    *nextLink = next->higher;
    bTakePlace(link, block, next);
    if (path.depth > at + 1)
        path.links[at + 1] = &next->higher;   // the path ran through the block's own link
    bRepair(path, at);
}

void bFreeIndexReplace(TBFreeIndexPath& path, _TBHeapBlock* block)
{
    _TBHeapBlock** link = path.links[path.depth - 1];
    bTakePlace(link, *link, block);
    bRepair(path);
}

void bFreeIndexResized(TBFreeIndexPath& path) { bRepair(path); }

uint32_t bFreeIndexLargest() { return bLargest(bHeap.freeIndex); }
