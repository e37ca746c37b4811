// What the game's script handlers share: how a handler reaches the nodes its
// block names. A reference that did not resolve, and a node of another kind
// than the handler works on, both count as a missing node, so that no
// handler reads a node as a class it is not.
#pragma once
#include "frRuntime/CFWorldNode.h"
#include "frRuntime/frSchemaFields.h"

// World-file distances are in hundreds of world units.
constexpr float SCRIPT_DISTANCE_SCALE = 100.0f;

class CCharacterManager;
class CFMode_World;
class CPropGulpo;

// The node of the reference as the class, or null when it is missing or of another class.
template <class Node>
Node* ScriptNode(const TFNodeReference& reference)
{
    return dynamic_cast<Node*>(reference.node);
}

// Calls the operation on each child of the node, round the sibling ring
// from the first child, taking the next child before the operation runs.
template <class Operation>
void ScriptForEachChild(CFWorldNode* node, Operation operation)
{
    CFWorldNode* const first = node->fFirstChild;
    for (CFWorldNode* child = first; child;) {
        CFWorldNode* next = child->fNextSibling;
        operation(child);
        child = next == first ? nullptr : next;
    }
}

// The node's committed position (w 1), or null for a missing node or one without a transform.
const float* ScriptNodePosition(const CFWorldNode* node);

// The current camera's eye position, or null when no camera is rendered.
const float* ScriptCameraPosition();

// The root game mode's level world, or null.
CFMode_World* ScriptLevelWorld();

// The reference's node; when it did not resolve, the node of its name in the
// level world at call time (not kept), or null.
CFWorldNode* ScriptNodeOrLookup(const TFNodeReference& reference);

// The level world's character manager, or null without a level world or manager.
CCharacterManager* ScriptCharacterManager();

// The level's hero: the manager's main character when that is the hero, else null.
CPropGulpo* ScriptHero();
