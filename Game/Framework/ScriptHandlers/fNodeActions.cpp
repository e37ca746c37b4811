// The actions that show, enable, activate and attach nodes, and the retired and debug actions.
#include "Framework/ScriptHandlers/fNodeActions.h"

#include "Framework/Player/DebugMessage.h"
#include "Framework/ScriptHandlers/fScriptNodes.h"
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFModeStack.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeSimulation.h"

namespace {

void Show(CFWorldNode* node, int show)
{
    node->ShowNode(show);
    DebugMessage("%s visible %d", node->fName, show);
}

// Every descendant, each child's descendants before the child.
void ShowDescendantsChildrenFirst(CFWorldNode* node, int show)
{
    // The recursion ends at a node without children, where the walk calls nothing. The handler
    // deals with the top node itself, before this walk.
    ScriptForEachChild(node, [show](CFWorldNode* child) {
        ShowDescendantsChildrenFirst(child, show);
        Show(child, show);
    });
}

// Every descendant, each child before its descendants.
void ShowDescendantsParentFirst(CFWorldNode* node, int show)
{
    ScriptForEachChild(node, [show](CFWorldNode* child) {
        // Calls the node's ShowNode directly, so this walk sends no debug message, unlike the one
        // above.
        child->ShowNode(show);
        ShowDescendantsParentFirst(child, show);
    });
}

// Body flag 2 of a simulation object holding a single body: cleared to collide, set not to.
void SetCollision(CFWorldNode* node, int collide)
{
    auto* object = dynamic_cast<CFWorldNodeSimulationObject*>(node);
    _TBBody* body = object ? object->fGetBody() : nullptr;
    if (!body)
        return;
    // The sense is turned round: a nonzero collide passes 0 and clears the flag, and 0 passes 2
    // and sets it. The mask of 2 keeps the change to that flag.
    bcBodySetFlags(body, 2, collide ? 0 : 2);
    DebugMessage(collide ? "%s collideable" : "%s non-collideable", node->fName);
}

// Looks a reference that did not resolve up in the world, keeping what it finds.
void Resolve(TFNodeReference& reference, CFMode_World* world)
{
    // A CRC of 0 leaves nothing to look up. The result goes into the caller's own block, so the
    // next run with that block finds the node already there and skips the search.
    if (!reference.node && reference.crc)
        reference.node = world->FindNodeByCrc(reference.crc, nullptr, 0);
}

}   // namespace

void ShowNode(CFShowNode* parms)
{
    CFWorldNode* node = ScriptNodeOrLookup(parms->fNode);
    if (!node)
        return;
    Show(node, parms->fShow);
    if (parms->fAllDescendants)
        ShowDescendantsChildrenFirst(node, parms->fShow);
}

void EnableNode(CFEnableNode* parms)
{
    CFWorldNode* node = ScriptNodeOrLookup(parms->fNode);
    if (!node)
        return;
    const int enable = parms->fEnable;
    node->EnableNode(enable);
    DebugMessage("%s enabled %d", node->fName, enable);
    if (!parms->fChildren)
        return;
    ScriptForEachChild(node, [enable](CFWorldNode* child) {
        // Only bit 0 of the value counts for a child: 1 sets the flag, while 0 or 2 clears it. The
        // node itself was given the whole value through its EnableNode.
        child->fFlags = enable & 1 ? child->fFlags | FWORLDNODE_ENABLED : child->fFlags & ~FWORLDNODE_ENABLED;
        DebugMessage("%s enabled %d", child->fName, enable);
    });
}

void EnableCollision(CFEnableCollision* parms)
{
    // Takes the pointer as it stands, without the lookup ShowNode and EnableNode make, so a
    // reference not yet resolved does nothing here.
    CFWorldNode* node = parms->fNode.node;
    if (!node)
        return;
    const int collide = parms->fCollide;
    // A node without a single body is passed over, but its children are still tried below.
    SetCollision(node, collide);
    if (parms->fChildren)
        ScriptForEachChild(node, [collide](CFWorldNode* child) { SetCollision(child, collide); });
}

void ActivateNode(CFActivateNode* parms)
{
    CFEnableCollision collision;
    collision.fNode = parms->fNode;
    // Narrowed to 8 bits for this block; the other two blocks take fActivate without this cast.
    collision.fCollide = uint8_t(parms->fActivate);
    collision.fChildren = parms->fChildren;
    CFEnableNode enable;
    enable.fNode = parms->fNode;
    enable.fEnable = parms->fActivate;
    enable.fChildren = parms->fChildren;
    CFShowNode show;
    show.fNode = parms->fNode;
    show.fShow = parms->fActivate;
    // The one fChildren setting reaches to different depths: collision and enabling stop at the
    // direct children, while showing goes down to every descendant.
    show.fAllDescendants = parms->fChildren;
    EnableCollision(&collision);
    EnableNode(&enable);
    ShowNode(&show);
}

void ShowNodeChildren(CFShowNodeChildren* parms)
{
    // The parent's own visibility stays as it was; only the nodes below it change.
    if (CFWorldNode* node = parms->fParent.node)
        ShowDescendantsParentFirst(node, parms->fShow);
}

void SetEnableOnChildNodes(CFSetEnableOnChildNodes*)
{
    DebugMessage("SetEnableOnChildNodes should be replaced with EnableNode");
}

void SetEnableOnAllDescendents(CFSetEnableOnAllDescendents*)
{
    DebugMessage("SetEnableOnAllDescendents should be replaced with EnableNode");
}

void AttachNodeAtCurrentPosition(CFAttachNodeAtCurrentPosition* parms)
{
    // Without a mode stack, or with a current mode that is no world, the lookup is skipped, and
    // references that are already resolved still work.
    if (auto* world = feModeStack ? dynamic_cast<CFMode_World*>(feModeStack->fCurrentMode) : nullptr) {
        Resolve(parms->fChild, world);
        Resolve(parms->fParent, world);
    }
    auto* child = ScriptNode<CFWorldNodeAdvanced>(parms->fChild);
    auto* parent = ScriptNode<CFWorldNodeAdvanced>(parms->fParent);
    // These point at the nodes' own transforms and are no copies: the positions and the
    // orientation are read further down, after the attachment is made.
    const CFTransform* childPlace = child ? child->GetSafeTransform() : nullptr;
    const CFTransform* parentPlace = parent ? parent->GetSafeTransform() : nullptr;
    // Both places are needed for the offset, so the check stands before MakeAttachment and a
    // failure leaves the child unattached.
    if (!childPlace || !parentPlace)
        return;
    child->MakeAttachment(parent, 0, FATTACHMENT_MATRIX);
    // An offset the child already has is used again and overwritten below; a new one is made only
    // when there is none.
    if (!child->fAttachmentOffset) {
        auto* offset = new ("File", 0, BALLOC_GAME) CFTransform(FTRANSFORM_ORIENTED);
        child->SetAttachmentOffset(offset);
        // Gives up this function's own reference; the child must hold one of its own from
        // SetAttachmentOffset, since the offset is used again below.
        offset->Release();
    }
    // The offset lies along the world axes, so the child keeps its place under an unturned parent.
    CFTransform* offset = child->fAttachmentOffset;
    // Child minus parent on each axis: a child at x 12 under a parent at x 10 gets an offset of 2.
    offset->SetPosition(childPlace->fPosition[0] - parentPlace->fPosition[0],
                        childPlace->fPosition[1] - parentPlace->fPosition[1],
                        childPlace->fPosition[2] - parentPlace->fPosition[2]);
    // The child's orientation is taken over as it is, not worked out relative to the parent's, so
    // it too is kept only under an unturned parent.
    offset->SetOrientation(childPlace->fOrientation);
}

void OutputDebugMessage(CFOutputDebugMessage*) {}

void OutputNodeDebugString(CFOutputNodeDebugString*) {}
