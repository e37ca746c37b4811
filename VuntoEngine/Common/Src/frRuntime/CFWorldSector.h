// World sectors: the streamed parts of a world. A sector owns a ring of
// top-level nodes (with their hierarchies below) and keeps one ring of its
// nodes per node type for the frame passes.
//
// Only what the nodes use is here so far: the world, the node counts, the
// top-level ring, the type rings with the dirty-type mask and the pass
// cursor, the package-name CRC, and linking a node in as a sibling or child.
#pragma once
#include <cstdint>

#include "frRuntime/CFWorldNode.h"

class CFMode_World;

class CFWorldSector {
public:
    explicit CFWorldSector(CFMode_World* world);

    // Links the node into the sibling's ring right after it (without a
    // sibling, after the last top-level node), or makes it the only
    // top-level node; then the node joins the sector.
    void AttachSiblingNode(CFWorldNode* node, CFWorldNode* sibling);
    // Links the node as the parent's last child; then the node joins the sector.
    void AttachChildNode(CFWorldNode* node, CFWorldNode* parent);

    CFWorldNode* fPassCursor = nullptr;   // the next node of a type-ring walk in progress
    uint32_t fPackageNameCRC = 0;
    int32_t fNodeCount = 0;
    CFWorldNode* fFirstNode = nullptr;   // the ring of top-level nodes
    CFWorldNode* fTypeRings[FWORLDNODETYPE_COUNT] = {};
    int32_t fTypeCounts[FWORLDNODETYPE_COUNT] = {};
    uint32_t fDirtyTypes = 0xFFFFFFFF;   // bit 31 - type: the type's poll flags are stale
    CFMode_World* fWorld;
};
