// The transform code moves a node by: its next one, or the committed one of
// a static node that has no next one.
#pragma once
#include "frRuntime/CFWorldNode.h"

inline CFTransform* MovedTransform(const CFWorldNode* node)
{
    return node->fNextTransform ? node->fNextTransform : node->fTransform;
}
