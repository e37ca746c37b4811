// The circular rings world nodes are linked in, each through its own pair of
// link members: siblings, nodes of a type, nodes of a class. A ring is known
// by its head; a node alone is a ring of itself.
#pragma once
#include "frRuntime/CFWorldNode.h"

template <CFWorldNode* CFWorldNode::*Next, CFWorldNode* CFWorldNode::*Prev>
struct TFNodeRing {
    // Links the node, which is in no ring, in right after `after`.
    static void InsertAfter(CFWorldNode* node, CFWorldNode* after)
    {
        node->*Prev = after;
        node->*Next = after->*Next;
        (after->*Next)->*Prev = node;
        after->*Next = node;
    }

    // Links the node, which is in no ring, in at the tail of the ring (just
    // before its head), or makes it the head of a ring of one.
    static void Append(CFWorldNode*& head, CFWorldNode* node)
    {
        if (head) {
            InsertAfter(node, head->*Prev);
        } else {
            node->*Next = node->*Prev = node;
            head = node;
        }
    }

    // Joins the node's neighbours to each other; the node keeps its links.
    static void Bypass(CFWorldNode* node)
    {
        (node->*Prev)->*Next = node->*Next;
        (node->*Next)->*Prev = node->*Prev;
    }

    // Takes the node out of the ring: the head moves on when it was the node
    // (to null when the node was alone) and the node's links become null.
    static void Remove(CFWorldNode*& head, CFWorldNode* node)
    {
        CFWorldNode* next = node->*Next;
        const bool alone = next == node;
        if (!alone)
            Bypass(node);
        if (head == node)
            head = alone ? nullptr : next;
        node->*Next = node->*Prev = nullptr;
    }
};

using TFSiblingRing = TFNodeRing<&CFWorldNode::fNextSibling, &CFWorldNode::fPrevSibling>;
using TFTypeRing = TFNodeRing<&CFWorldNode::fNextOfType, &CFWorldNode::fPrevOfType>;
using TFClassRing = TFNodeRing<&CFWorldNode::fNextOfClass, &CFWorldNode::fPrevOfClass>;
