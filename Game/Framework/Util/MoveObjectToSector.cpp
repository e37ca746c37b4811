/*
 * Moves a world node with its subtree to a new place in the world and keeps its physics body in
 * step with the tree. The target simulation is worked out first; then the node is detached, its
 * body leaves the old simulation, and the node is attached again before the body joins the new
 * one. A given transform is then written to the node and to the body, and last the children are
 * re-attached so that they learn of the move. A node that is already in place skips the detaching
 * and attaching but still takes the other steps.
 */
#include "Framework/Util/MoveObjectToSector.h"

#include "Framework/Util/UtilQueries.h"
#include "Framework/Nodes/CSimulationBody.h"
#include "GameSchema/fEntityClasses.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frRuntime/CFWorldSector.h"

namespace {

// Attached objects and simple animated objects keep the simulation they are in while they move.
bool KeepsSimulation(const CFWorldNode* node)
{
    const CFEntityClass* entityClass = node->fEntityClass;
    return entityClass &&
           (entityClass->fId == FENTITYCLASSID_SIMPLEANIMOBJECT || entityClass->fId == FENTITYCLASSID_PROPATTACHMENT);
}

// Whether the node is the ancestor or the node itself.
bool IsWithin(const CFWorldNode* node, const CFWorldNode* ancestor)
{
    // A null node gives false, so a missing parent never counts as lying within the moved node.
    for (; node; node = node->fParent)
        if (node == ancestor)
            return true;
    return false;
}

}   // namespace

void MoveBodyTo(_TBBody* body, const float* position, const float* orientation)
{
    bcBodyEnable(body, 0);
    bBodyStop(body);
    bBodySetPosition(body, position, BBODYPOSREF_ROTATION, 0);
    // Contacts belong to a simulation, so a body that is in none has nothing to refresh.
    if (body->simulation)
        bSimUpdateBodyContacts(body->simulation, body);
    bBodySetOrientation(body, orientation, BBODYPOSREF_ROTATION);
}

void MoveObjectToSector(CFWorldNode* node, CFWorldSector* sector, CFWorldNodeRoom* room, CFTransform* transform)
{
    if (!node || !sector)
        return;
    // 1. and 2.
    CFWorldNodeSimulation* target = UtilSectorSimulation(room ? room->fSector : sector);
    // With a room, the room's own sector picks the simulation, even where the sector argument is
    // another one.
    _TBSimulation* targetSimulation = target ? &target->fSimulation : nullptr;
    auto* object = dynamic_cast<CFWorldNodeSimulationObject*>(node);
    // From here on a null object means "no body to handle": other kinds of simulation object move
    // as plain nodes.
    if (object && object->fKind != FSIMOBJKIND_BODY)
        object = nullptr;
    // 3. to 5.
    // A node is never put below itself (the sector's simulation node moved into its own sector).
    CFWorldNode* parent = room ? static_cast<CFWorldNode*>(room) : target;
    // Attaching a node below itself or its own descendant would close a loop in the tree, so that
    // case counts as in place too.
    const bool inPlace =
        (object && object->fGetSimulation() == targetSimulation && node->fRoom == room) || IsWithin(parent, node);
    if (!inPlace) {
        node->Detach();
        auto* body = dynamic_cast<CSimulationBody*>(object);
        // Classes that keep their simulation skip only this step; with a target they are still
        // handed its simulation after the attach.
        if (body && !KeepsSimulation(node))
            body->ChangeSimulation(nullptr);
        // Without a simulation node there is no parent to use, so the node goes in through the
        // sector itself, even when a room was given.
        if (!target) {
            sector->AttachSiblingNode(node, nullptr);
        } else {
            parent->fSector->AttachChildNode(node, parent);
            if (body)
                body->ChangeSimulation(targetSimulation);
        }
    }
    // 6.
    if (transform && node->fTransform) {
        // The placement too: the teleport commits it.
        for (CFTransform* own : {node->fTransform, node->fNextTransform})
            if (own) {
                bmVectorCopy(own->fPosition, transform->fPosition);
                bmVectorCopy(own->fOrientation, transform->fOrientation);
            }
        // The body has a position and orientation of its own, so changing the node's transforms
        // alone would leave it behind.
        if (_TBBody* body = object ? object->GetMainBody() : nullptr)
            MoveBodyTo(body, transform->fPosition, transform->fOrientation);
        node->Teleport();
    }
    // 7.
    if (CFWorldNode* first = node->fFirstChild) {
        CFWorldNode* child = first;
        do {
            // The next sibling is read before the re-attachment, which may relink the child. The
            // siblings can form a ring, hence the stop at the first child as well as at null.
            CFWorldNode* next = child->fNextSibling;
            child->ReattachNode(node, nullptr);
            child = next;
        } while (child && child != first);
    }
}
