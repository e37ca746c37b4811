// The world's default node of the overlay-set and overlay types.
#pragma once
#include "frRuntime/CFWorldNode.h"

// A new node of the overlay kind of the type and subtype; null for any other.
CFWorldNode* frNewOverlayNode(EFWorldNodeType type, EFWorldNodeSubType subType);
