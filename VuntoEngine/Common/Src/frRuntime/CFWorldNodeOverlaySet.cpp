// The overlay set: its record, the ring of its overlays, their update and
// the drawing pass with clip rectangles.
#include "frRuntime/CFWorldNodeOverlaySet.h"

#include <algorithm>
#include <cmath>

#include "bDisplay/bView.h"
#include "feCore/CFDisplayContext.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frRuntime/frRuntime.h"

// One switch for all sets, read only at the top of Render_Foreground. Update does not look at it,
// so overlay properties keep advancing while drawing is off.
int32_t CFWorldNodeOverlaySet::renderOverlays = 1;
_TBTexture* CFWorldNodeOverlaySet::lastTexture = FOVERLAY_NOTEXTURE;

namespace {

// The lowest value an int8_t holds, so no signed 8-bit priority lies below the root's. Neither
// fSortOverlays nor AddOverlay compares the head's priority; both leave it in place.
constexpr int8_t FOVERLAY_ROOT_PRIORITY = -128;

// Links `overlay` into the ring before `before`.
void fLinkBefore(CFWorldNodeOverlay* overlay, CFWorldNodeOverlay* before)
{
    // The old predecessor is read through before->fPrevOverlay twice, so that link must be
    // overwritten last. `before` must already be linked, to itself if it is alone. Given the head,
    // this appends: with ring R, A, linking B before R gives R, A, B.
    overlay->fNextOverlay = before;
    overlay->fPrevOverlay = before->fPrevOverlay;
    before->fPrevOverlay->fNextOverlay = overlay;
    before->fPrevOverlay = overlay;
}

void fUnlink(CFWorldNodeOverlay* overlay)
{
    // Closes the gap first, then links the overlay to itself. A lone overlay comes out unchanged,
    // so unlinking twice does no harm, and an unlinked overlay is a valid ring of one.
    overlay->fPrevOverlay->fNextOverlay = overlay->fNextOverlay;
    overlay->fNextOverlay->fPrevOverlay = overlay->fPrevOverlay;
    overlay->fNextOverlay = overlay->fPrevOverlay = overlay;
}

}   // namespace

void frModeViewport(CFMode* mode, int viewport[4])
{
    // A null mode is accepted and falls through to the whole screen, as does a context that lacks
    // the viewport flag.
    const CFDisplayContext* context = mode ? mode->fDisplayContext : nullptr;
    if (context && (context->fFlags & FDISPLAYFLAG_VIEWPORT)) {
        std::copy(context->fAppliedViewport, context->fAppliedViewport + 4, viewport);
        return;
    }
    viewport[0] = viewport[1] = 0;
    viewport[2] = feSystem->fDisplayWidth;
    viewport[3] = feSystem->fDisplayHeight;
}

CFWorldNodeOverlaySet::CFWorldNodeOverlaySet()
    : CFWorldNodeAdvanced(FWORLDNODETYPE_OVERLAYSET, FWORLDNODESUBTYPE_DEFAULT),
      fRoot(FWORLDNODETYPE_OVERLAY, FWORLDNODESUBTYPE_CONTAINEROVERLAY), fMode(FOVERLAYSET_SCREEN), fHead(nullptr)
{
    // fHead stays null until fAddChildNodes or AddOverlay runs, so the embedded root is in no ring
    // yet and the other methods have to allow for an empty one.
    fRoot.InitNode();
    fRoot.fOwningSet = this;
    // The visibility poll starts switched off, which suits a screen set; ParseNode switches it
    // back on for the two 3D modes.
    fPollingFlags = (fPollingFlags & ~FNODEPOLL_TESTVISIBILITY) | FNODEPOLL_FOREGROUND | FNODEPOLL_UPDATE;
    fRenderPriority[FRENDERPASS_FOREGROUND] = 'P';
}

// The root leaves the ring as it goes; the overlays still in it are the
// nodes' own and leave it as they are destroyed.
CFWorldNodeOverlaySet::~CFWorldNodeOverlaySet()
{
    // Followers go first, so fHead stays put until one overlay is left. fRoot is a member and dies
    // right after this body, so the overlays in the ring must lose their links, owner and parent
    // pointers to it here.
    while (fHead && fHead->fNextOverlay != fHead)
        RemoveOverlay(fHead->fNextOverlay);
    if (fHead)
        RemoveOverlay(fHead);
}

void CFWorldNodeOverlaySet::ParseNode(CFMode_World* world)
{
    CFWorldNodeAdvanced::ParseNode(world);
    CFWorldFileParser& parser = world->fParser;
    // The reads follow the order of the record, each one moving the parser on, so they can be
    // neither reordered nor made before the base class has read its part.
    fRoot.fWidth = parser.fGetNextFloat();
    fRoot.fHeight = parser.fGetNextFloat();
    fRoot.fPivotX = parser.fGetNextFloat();
    fRoot.fPivotY = parser.fGetNextFloat();
    fRoot.fClip = uint8_t(parser.fGetNextInt());
    fMode = parser.fGetNextInt();
    if (fMode != FOVERLAYSET_PANEL && fMode != FOVERLAYSET_FACING)
        return;
    // Only the 3D modes get here. The bounds come from the size, pivot and mode just read, so they
    // are computed last.
    SetPollingFlags(FNODEPOLL_TESTVISIBILITY, FNODEPOLL_TESTVISIBILITY);
    fSetPanelBounds();
}

void CFWorldNodeOverlaySet::fSetPanelBounds()
{
    // Edges measured from the pivot, which is the local origin. Width 4, height 2 and pivot 0.5,
    // 0.5 give x from -2 to 2 and y from -1 to 1, so m, the farthest edge, is 2. With a pivot x of
    // 0 the panel runs from 0 to 4 and m is 4.
    const float minX = -fRoot.fPivotX * fRoot.fWidth, maxX = (1.0f - fRoot.fPivotX) * fRoot.fWidth;
    const float minY = -fRoot.fPivotY * fRoot.fHeight, maxY = (1.0f - fRoot.fPivotY) * fRoot.fHeight;
    const float m = std::max({-minX, maxX, -minY, maxY});
    const CFTransform* t = GetSafeTransform();
    // The largest axis scale is applied to the radius only; the box stays in unscaled local units.
    const float scale = t ? std::max({t->fScale[0], t->fScale[1], t->fScale[2]}) : 1.0f;
    if (fMode == FOVERLAYSET_PANEL) {
        fBounds.min[0] = minX, fBounds.max[0] = maxX;
        fBounds.min[1] = minY, fBounds.max[1] = maxY;
        fBounds.min[2] = -0.001f, fBounds.max[2] = 0.001f;
        // Half the diagonal of a square of half side m: for m = 2 the radius is about 2.83 before
        // scaling. The facing case below uses a cube's corner instead, about 3.46.
        fBoundingRadius = std::sqrt(2.0f * m * m) * scale;
    } else {
        for (int k = 0; k < 3; ++k)
            fBounds.min[k] = -m, fBounds.max[k] = m;
        fBoundingRadius = std::sqrt(3.0f * m * m) * scale;
    }
    fFlags |= FWORLDNODE_BOUNDSGIVEN;
}

void CFWorldNodeOverlaySet::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeAdvanced::PostLoadFixup(world, pass);
    if (pass != 0)
        return;
    CFTransform* t = fTransform;
    if (t) {
        // The sign is flipped once, before the loop, and the same y goes to both transforms;
        // negating each in turn could undo the flip if both pointers were the same. This also
        // precedes the copy into the root, which therefore receives the flipped y and zero z.
        const float y = fNextTransform ? -fNextTransform->fPosition[1] : -t->fPosition[1];
        for (CFTransform* each : {t, fNextTransform})
            if (each) {
                each->fPosition[1] = y;
                each->fPosition[2] = 0.0f;
            }
    }
    std::copy(fName, fName + FWORLDNODE_NAME_SIZE, fRoot.fName);
    fRoot.fNameCRC = fNameCRC;
    fRoot.fPriority = FOVERLAY_ROOT_PRIORITY;
    // Gathering comes before sorting, since it is what sets fHead and builds the ring.
    fAddChildNodes(fFirstChild);
    fSortOverlays();
    // The root takes the set's place and composes with nothing.
    if (t)
        fRoot.fTransform->CopyValuesFrom(t);
    fRoot.fInitProperties(false);
}

void CFWorldNodeOverlaySet::fAddChildNodes(CFWorldNode* first)
{
    // Set again to the same value on each recursive call, which is harmless. Overlays are linked
    // just before the head, at the end of the ring, so before sorting a parent precedes its
    // children and siblings keep their order.
    fHead = &fRoot;
    fRoot.fFlags |= FWORLDNODE_SHOWN;
    if (!first)
        return;
    CFWorldNode* node = first;
    do {
        if (node->fType == FWORLDNODETYPE_OVERLAY) {
            auto* overlay = static_cast<CFWorldNodeOverlay*>(node);
            // An overlay can be in one ring only, so it leaves its old one, possibly this very
            // set's, before its links are overwritten.
            if (overlay->fOwningSet)
                overlay->fOwningSet->RemoveOverlay(overlay);
            overlay->fOwningSet = this;
            fLinkBefore(overlay, fHead);
            // The nearest overlay above, or the root of the nearest set.
            CFWorldNode* above = node->fParent;
            while (above && above->fType != FWORLDNODETYPE_OVERLAY && above->fType != FWORLDNODETYPE_OVERLAYSET)
                above = above->fParent;
            overlay->fParentOverlay = !above                                   ? nullptr
                                      : above->fType == FWORLDNODETYPE_OVERLAY ? static_cast<CFWorldNodeOverlay*>(above)
                                                                               : &static_cast<CFWorldNodeOverlaySet*>(above)->fRoot;
            // With plain nodes in between, the position becomes an offset from the overlay or set
            // above: x 130 below one at 100 becomes 30. The X and Y properties are set to match
            // the new position.
            if (above && above != node->fParent && node->fTransform && above->fTransform) {
                for (int k = 0; k < 3; ++k)
                    node->fTransform->fPosition[k] -= above->fTransform->fPosition[k];
                fePropertyInit(&overlay->fProperties[FOVERLAYPROP_X], node->fTransform->fPosition[0], 0);
                fePropertyInit(&overlay->fProperties[FOVERLAYPROP_Y], node->fTransform->fPosition[1], 0);
            }
        }
        // A nested set is not entered, so its overlays stay its own. The sibling loop ends on null
        // as well as on a return to the first node, so both kinds of list work.
        if (node->fFirstChild && node->fType != FWORLDNODETYPE_OVERLAYSET)
            fAddChildNodes(node->fFirstChild);
        node = node->fNextSibling;
    } while (node && node != first);
}

void CFWorldNodeOverlaySet::fSortOverlays()
{
    if (!fHead)
        return;
    // One place back at a time, restarting after each move: equal priorities
    // keep their order.
    bool moved = true;
    // Each move puts one out-of-order pair right, so the loop must end. Priorities 3, 1, 2 after
    // the head become 1, 3, 2, then 1, 2, 3, and a last scan finds nothing to move.
    while (moved) {
        moved = false;
        for (CFWorldNodeOverlay* o = fHead->fNextOverlay; o != fHead; o = o->fNextOverlay) {
            CFWorldNodeOverlay* before = o->fPrevOverlay;
            if (before != fHead && before->fPriority > o->fPriority) {
                fUnlink(o);
                fLinkBefore(o, before);
                moved = true;
                break;
            }
        }
    }
}

void CFWorldNodeOverlaySet::AddOverlay(CFWorldNodeOverlay* overlay)
{
    if (overlay->fOwningSet)
        overlay->fOwningSet->RemoveOverlay(overlay);
    CFWorldNode* above = overlay->fParent;
    // The walk ends at the nearest overlay or at this set, whichever comes first; reaching the set
    // makes the ring's head the parent.
    while (above && above != this && above->fType != FWORLDNODETYPE_OVERLAY)
        above = above->fParent;
    overlay->fOwningSet = this;
    if (!fHead) {
        // An empty ring (before the first fix-up pass): the overlay is its head.
        overlay->fParentOverlay = above && above != this ? static_cast<CFWorldNodeOverlay*>(above) : nullptr;
        fHead = overlay;
        return;
    }
    overlay->fParentOverlay = !above ? nullptr : above == this ? fHead : static_cast<CFWorldNodeOverlay*>(above);
    CFWorldNodeOverlay* at = fHead->fNextOverlay;
    // Needs a sorted ring. Adding priority 2 to 1, 2, 2, 5 passes both 2s and stops at 5. Coming
    // back round to the head means the overlay goes last.
    while (at != fHead && at->fPriority <= overlay->fPriority)
        at = at->fNextOverlay;
    fLinkBefore(overlay, at);
}

void CFWorldNodeOverlaySet::RemoveOverlay(CFWorldNodeOverlay* overlay)
{
    // The head must move on before fUnlink, which points the overlay's next link at itself. Call
    // this on the set that owns the overlay, because only this set's fHead is corrected.
    if (overlay == fHead)
        fHead = overlay->fNextOverlay != overlay ? overlay->fNextOverlay : nullptr;
    fUnlink(overlay);
    overlay->fOwningSet = nullptr;
    overlay->fParentOverlay = nullptr;
}

void CFWorldNodeOverlaySet::Update()
{
    CFWorldNodeAdvanced::Update();
    if (!fHead)
        return;
    // The head is updated too, so the root's own properties advance with the rest.
    CFWorldNodeOverlay* o = fHead;
    do {
        const uint32_t changed = feUpdateProperties(o->fProperties, FOVERLAYPROP_COUNT, CFSystem::deltaTSeconds);
        o->fChangedProperties = changed;
        // Bits 0 to 6 of the change mask affect the matrix and bits 7 to 10 the colour; one update
        // can mark both.
        if (changed & 0x7F)
            o->DirtyMatrix();
        if (changed & 0x780)
            o->DirtyColour();
        o = o->fNextOverlay;
    } while (o != fHead);
}

void CFWorldNodeOverlaySet::fReplicateNodeData(CFWorldNode* copy)
{
    CFWorldNodeAdvanced::fReplicateNodeData(copy);
    // The cast is unchecked, so `copy` must be an overlay set. Only the values ParseNode reads are
    // handed over; the ring is not, since an overlay can belong to one set only.
    auto* to = static_cast<CFWorldNodeOverlaySet*>(copy);
    to->fMode = fMode;
    to->fRoot.fWidth = fRoot.fWidth;
    to->fRoot.fHeight = fRoot.fHeight;
    to->fRoot.fPivotX = fRoot.fPivotX;
    to->fRoot.fPivotY = fRoot.fPivotY;
    to->fRoot.fClip = fRoot.fClip;
}

int CFWorldNodeOverlaySet::TestVisibility(CFFrustum* frustum, TFRoomViewInfo* view)
{
    if (fMode != FOVERLAYSET_SCREEN)
        return CFWorldNodeAdvanced::TestVisibility(frustum, view);
    // Frustum and view play no part for a screen set. The result is kept as well as returned.
    fVisibilityResult = int8_t(fRoot.TestVisibility());
    return fVisibilityResult;
}

void CFWorldNodeOverlaySet::Render_Foreground(TFRoomViewInfo* view)
{
    if (!fHead || !renderOverlays)
        return;
    // A set without a room is listed once for every view of its sector,
    // those seen through a linked portal too; on the screen every view draws
    // the same pixels, and see-through overlays drawn again would thicken.
    if (fMode == FOVERLAYSET_SCREEN && view && (view->viewFlags & FROOMVIEW_WARPED))
        return;
    lastTexture = FOVERLAY_NOTEXTURE;
    // The set's own address serves as a marker and is never dereferenced. Null would not do: the
    // root's parent is null, so a clipping root records null as its clip owner.
    const CFWorldNodeOverlay* noOwner = reinterpret_cast<const CFWorldNodeOverlay*>(this);
    const CFWorldNodeOverlay* clipOwner = noOwner;
    int viewport[4];
    frModeViewport(fGetWorld(), viewport);
    bdSetProjectionMode(fMode == FOVERLAYSET_SCREEN ? BDPROJECTION_ORTHO : BDPROJECTION_PERSPECTIVE, 0);
    bdSetIdentityObjectMatrix();
    CFWorldNodeOverlay* o = fHead;
    do {
        // Read before drawing, because RemoveOverlay links an overlay to itself; following `o`
        // afterwards would then never leave it.
        CFWorldNodeOverlay* next = o->fNextOverlay;
        if (o->fFlags & FWORLDNODE_SHOWN) {
            CFWorldNodeOverlay* parent = o->fParentOverlay;
            // A pending change in the parent also forces a rebuild. The 3D modes rebuild on every
            // pass, whatever the counters say.
            if (o->fMatrixCounter || (parent && parent->fMatrixCounter) || fMode != FOVERLAYSET_SCREEN)
                o->RecalculateObjectMatrix();
            o->RecalculateColour();
            // An overlay is ruled out when its parent was not drawn, and its own screen test is
            // then skipped. The outcome is stored in FOVERLAY_DRAWN for its children to read.
            bool drawn = parent ? (parent->fPollingFlags & FOVERLAY_DRAWN) != 0 : true;
            if (drawn && (o->fPollingFlags & FOVERLAY_TESTSCREEN))
                drawn = o->TestVisibility() != 0;
            o->fPollingFlags = drawn ? o->fPollingFlags | FOVERLAY_DRAWN : o->fPollingFlags & ~FOVERLAY_DRAWN;
            // Zero alpha stops only this overlay's own drawing. FOVERLAY_DRAWN stays set, so a
            // fully transparent container still shows its children.
            const bool visible = drawn && o->fColour[3] != 0;
            if (o->fClip) {
                if (visible) {
                    o->SetClipArea();
                    clipOwner = parent;
                }
            } else if (clipOwner == parent) {
                // Say A clips, A1 is its child and B, with no clip, is A's sibling. A records
                // their common parent as owner; A1's parent is A, so the rectangle stays; B's
                // parent matches, so the full viewport returns. This happens even if B itself is
                // not visible.
                bdSetClipRectangle(viewport[0], viewport[1], viewport[2], viewport[3]);
                clipOwner = noOwner;
            }
            if (visible)
                o->Render();
        }
        o = next;
    } while (fHead && o != fHead);
    lastTexture = FOVERLAY_NOTEXTURE;
    // A clip set by the last siblings, or by the root, meets no later overlay that would end it,
    // so it is lifted here before other drawing follows.
    if (clipOwner != noOwner)
        bdSetClipRectangle(viewport[0], viewport[1], viewport[2], viewport[3]);
    bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);
}

CFWorldNode* NodeFactory_CFWorldNodeOverlaySet() { return new ("File", 0, FALLOC_RUNTIME) CFWorldNodeOverlaySet; }
