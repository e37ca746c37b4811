// A node's children form a ring through their sibling links, the first
// child's predecessor being the last: a walk stops on coming back round.
#pragma once
#include "frRuntime/CFWorldNode.h"

// The child after this one, or null at the end of the ring (or of an open list).
inline CFWorldNode* NextChild(const CFWorldNode* parent, const CFWorldNode* child)
{
    CFWorldNode* next = child->fNextSibling;
    return next == parent->fFirstChild ? nullptr : next;
}
