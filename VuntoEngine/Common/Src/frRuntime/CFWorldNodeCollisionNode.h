// Collision nodes: a branch of the node tree with a node of its own in a
// simulation's collision space.
//
// The record makes a grouping node (the root) and adds it to the collision
// space of the nearest simulation node above, or of the global sector's
// first one. Fix-up pass 0 hangs the root under the root of the nearest
// enclosing collision node (a simulation node in between ends the search);
// simulation objects below hang their bodies' nodes under it as they join.
// Pass 1 splits a root with more children than the division size into a
// balanced tree of grouping nodes along the longer horizontal side of its
// box, so that the broad phase descends a few levels instead of testing a
// long child list. The node owns the root and the grouping nodes.
#pragma once
#include <cstdint>

#include "frRuntime/CFWorldNode.h"

struct _TBCollisionNode;
struct TBDataArray;

// Flags of a root before the record's, of the grouping nodes a division
// makes, and the mark of the children present before the division.
enum : uint32_t {
    FCOLLNODE_ROOTFLAGS = 0x400,
    FCOLLNODE_GROUPFLAGS = 0x20000C41,
    FCOLLNODE_UNDIVIDED = 0x40000000,
};

class CFWorldNodeCollisionNode : public CFWorldNode {
public:
    CFWorldNodeCollisionNode();
    // Deletes the grouping nodes, then the root, taking each out of its space.
    ~CFWorldNodeCollisionNode() override;
    // The plain record, then the flags and division size; makes and places the root.
    void ParseNode(CFMode_World* world) override;
    // Pass 0 hangs the root under the enclosing collision node; pass 1 divides its children.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The copy gets a root of the same flags in no space; the division size stays 0.
    void fReplicateNodeData(CFWorldNode* copy) override;

    _TBCollisionNode* fRoot = nullptr;
    _TBCollisionNode** fDivisionNodes = nullptr;
    int32_t fDivisionNodeCount = 0;
    int8_t fDivisionSize = 0;   // most children a node keeps; 0 or 1 never divides

private:
    void fHangUnderEnclosing();
    void fDivide();
};

// Splits the node's children into at most `size` groups of neighbours along
// x or z, and each group in turn, appending the grouping nodes made to `out`
// (`used` counts them; capacity is for the caller's bookkeeping only:
// n children never need more than n - 2). The scratch array holds one entry
// per child.
void MakeCollisionNodeTreeByDivision(_TBCollisionNode* node, int size, _TBCollisionNode** out, int capacity,
                                     int* used, TBDataArray* scratch);
