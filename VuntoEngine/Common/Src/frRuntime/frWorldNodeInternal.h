// What the world-node sources share among themselves.
#pragma once
#include "frRuntime/CFWorldNode.h"

class CFTransform;
class CFWorldFileParser;

// Calls the operation on every node of the ring that starts at `first`,
// finding each next node before the operation runs.
template <class Operation>
void fForEachInRing(CFWorldNode* first, Operation operation)
{
    CFWorldNode* node = first;
    do {
        CFWorldNode* next = node->fNextSibling;
        operation(node);
        node = next;
    } while (node && node != first);
}

// Whether the node is `root` or lies below it.
bool fIsWithin(const CFWorldNode* node, const CFWorldNode* root);
// The package-name CRC of the world's global sector; 0 without one.
unsigned int fGlobalPackageCrc(const CFMode_World* world);
// Reads a placement (position x, y, z, scale x, y, z, orientation x, y, z, w)
// into a new oriented transform, scaled when a scale differs from 1; null
// when there is no memory, the values being read all the same.
CFTransform* fReadPlacement(CFWorldFileParser& parser);
// The flag when bit 0 of the next integer is set, else 0.
uint32_t fReadFlag(CFWorldFileParser& parser, uint32_t flag);
