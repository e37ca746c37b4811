// A sector's part of the world's visibility pass: which of its nodes the
// camera sees, and their entries in the world's list of draw calls.
#include "bMaths/bDataArray.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frRuntime/CFWorldSector.h"

namespace {

// Finds which advanced nodes of a sector are visible, marks them, and adds their draw entries to
// the caller's list. AddVisibleNodesToList looks through the world's room views, while
// TestVisibility tests each node once without a view; both end in fCollectVisible, where byRooms
// tells them apart. Results are left in the poll flags of nodes and types, and for TestVisibility
// in those of the sector as well.
constexpr uint32_t FNODEPOLL_RENDERPASSES = FNODEPOLL_BACKGROUND | FNODEPOLL_MIDGROUND | FNODEPOLL_FOREGROUND |
                                            FNODEPOLL_EXTRA;
// Of the poll flags of a type or a sector: a node was found visible.
constexpr uint32_t FSECTORPOLL_SEENNODE = FNODEPOLL_VISIBLE;
// Fails the index >= 0 check in fCollectVisible, so the node is tested with a null view; in an
// entry's tag it becomes the byte 0xFF.
constexpr int FVIEW_NONE = -1;

// The room through which a node is seen: its own when the walk reached it,
// else its target when that is a reached room, else none.
CFWorldNodeRoom* fViewingRoom(CFWorldNode* node)
{
    if (node->fRoom && (node->fRoom->fRoomFlags & FROOM_REACHED))
        return node->fRoom;
    CFWorldNode* const target = node->fTarget;
    // The type check is what makes the cast to a room valid.
    if (target && target->fType == FWORLDNODETYPE_ROOM) {
        auto* room = static_cast<CFWorldNodeRoom*>(target);
        if (room->fRoomFlags & FROOM_REACHED)
            return room;
    }
    return nullptr;
}

// Adds the node once per render pass it takes part in, seen through the view.
void fAddEntries(TBDataArrayWide* list, CFWorldNodeAdvanced* node, int view)
{
    static constexpr struct {
        uint32_t poll;
        EFRenderPass pass;
        bool nearFirst;
    } passes[] = {{FNODEPOLL_BACKGROUND, FRENDERPASS_BACKGROUND, false},
                  {FNODEPOLL_MIDGROUND, FRENDERPASS_MIDGROUND, true},
                  {FNODEPOLL_FOREGROUND, FRENDERPASS_FOREGROUND, false},
                  {FNODEPOLL_EXTRA, FRENDERPASS_EXTRA, false}};
    const uint32_t viewByte = uint32_t(view) & 0xFF;
    for (const auto& p : passes) {
        if (!(node->fPollingFlags & p.poll))
            continue;
        // The distance is a squared one. At 25 the midground key is 25 and the other passes' key
        // is -25, so the same list order runs opposite ways by depth.
        const float key = p.nearFirst ? node->fViewerDistance : -node->fViewerDistance;
        // Not an address but a number in a pointer's place: view in bits 24 to 31, pass from bit
        // 16. View 2 gives 0x02000000 plus the pass bits.
        const uintptr_t tag = viewByte << 24 | uint32_t(p.pass) << 16;
        bmDataArrayAddElement(list, key, node, node->fRenderPriority[p.pass], reinterpret_cast<void*>(tag));
    }
}

}   // namespace

// Picks the first unwarped view that qualifies, and those warped ones that are last linked or
// cross a sector. Unless the sector has FSECTOR_OUTSIDEROOMS, a view must belong to one of its own
// rooms; this is checked first, so another sector's view does not use up the unwarped place.
void CFWorldSector::AddVisibleNodesToList(TBDataArrayWide* list, CFFrustum* frustum, float* viewPosition)
{
    // The views that nodes without a room are tested against.
    int views[FWORLD_ROOMVIEWS];
    int viewCount = 0;
    bool unwarpedTaken = false;
    const int records = fWorld ? fWorld->fRoomViewCount : 0;
    for (int i = 0; i < records && i < FWORLD_ROOMVIEWS; i++) {
        const TFRoomViewInfo& view = fWorld->fRoomViews[i];
        if (!(fSectorFlags & FSECTOR_OUTSIDEROOMS) && (!view.room || view.room->fSector != this))
            continue;
        if (!(view.viewFlags & FROOMVIEW_WARPED)) {
            if (unwarpedTaken)
                continue;
            unwarpedTaken = true;
        } else if (!(view.viewFlags & (FROOMVIEW_LASTLINKED | FROOMVIEW_CROSSSECTOR))) {
            continue;
        }
        views[viewCount++] = i;
    }
    fCollectVisible(list, frustum, viewPosition, views, viewCount, true);
}

void CFWorldSector::TestVisibility(TBDataArrayWide* list, CFFrustum* frustum, float* viewPosition)
{
    // Cleared here because fCollectVisible clears only the types' bits and sets the sector's bit
    // only when it finds something.
    fPollFlags &= ~FSECTORPOLL_SEENNODE;
    static constexpr int none[1] = {FVIEW_NONE};
    fCollectVisible(list, frustum, viewPosition, none, 1, false);
}

void CFWorldSector::fCollectVisible(TBDataArrayWide* list, CFFrustum* frustum, const float* viewPosition,
                                    const int* views, int viewCount, bool byRooms)
{
    CFMode_World* const world = fWorld;
    const CFWorldNodeRoom* const currentRoom = world ? world->fCurrentRoom : nullptr;
    const uint32_t viewportBit = world ? 1u << (world->fViewportCursor & 31) : 1u;
    for (int type = 0; type <= FWORLDNODETYPE_LASTADVANCED; type++) {
        // Cleared before the skip below, so that a type passed over does not keep an old result.
        fTypePollFlags[type] &= ~FSECTORPOLL_SEENNODE;
        if (!fTypeRings[type] || !(fTypePollFlags[type] & FNODEPOLL_RENDERPASSES))
            continue;
        bool seen = false;
        fWalkType(type, [&](CFWorldNode* plain) {
            if (!(plain->fFlags & FWORLDNODE_ADVANCED) || !(plain->fFlags & FWORLDNODE_SHOWN) ||
                !(plain->fViewMask & viewportBit) || !(plain->fPollingFlags & FNODEPOLL_RENDERPASSES))
                return;
            auto* node = static_cast<CFWorldNodeAdvanced*>(plain);
            // A node that is not tested keeps its visible bit, and that bit is taken as the answer
            // for each view.
            const bool tested = node->fPollingFlags & FNODEPOLL_TESTVISIBILITY;
            if (tested)
                node->fPollingFlags &= ~FNODEPOLL_VISIBLE;
            if ((node->fFlags & FWORLDNODE_CURRENTROOMONLY) && node->fRoom != currentRoom)
                return;
            const int* nodeViews = views;
            int nodeViewCount = viewCount;
            if (byRooms) {
                // A node seen through a reached room uses that room's views. One whose own room
                // was not reached, and whose target gives no reached room, is skipped; one without
                // a room falls back on the sector's views.
                if (CFWorldNodeRoom* room = fViewingRoom(node)) {
                    nodeViews = room->fViews;
                    nodeViewCount = room->fViewCount;
                } else if (node->fRoom) {
                    return;
                }
            }
            bool visible = false;
            for (int v = 0; v < nodeViewCount; v++) {
                const int index = nodeViews[v];
                TFRoomViewInfo* const view =
                    index >= 0 && index < FWORLD_ROOMVIEWS && world ? &world->fRoomViews[index] : nullptr;
                bool seenHere = node->fPollingFlags & FNODEPOLL_VISIBLE;
                if (tested)
                    seenHere = node->TestVisibility(frustum, view) != 0;
                if (!seenHere)
                    continue;
                visible = true;
                if (!byRooms && node->fVisibilityResult == 0)
                    node->fVisibilityResult = 2;
                node->fViewerDistance = 0.0f;
                if (node->fTransform) {
                    TBVector at;
                    if (!byRooms && (node->fFlags & FWORLDNODE_PROPBOUNDS))
                        node->GetBoundingBoxCentre(at);
                    else
                        bmVectorCopy(at, node->fTransform->fPosition);
                    const TBVector eye = {viewPosition[0], viewPosition[1], viewPosition[2], 1.0f};
                    node->fViewerDistance = bmVectorSquaredDistance(eye, at);
                }
                // Compared with the squared distance, so a limit of 900 cuts off at 30 units; 0 or
                // less means no limit. A node beyond it gets no entry and does not count as seen,
                // yet still receives its visible bit.
                if (node->fDrawDistance > 0.0f && node->fViewerDistance > node->fDrawDistance)
                    continue;
                // Runs once per view that sees the node, so one node may get entries for several
                // views. A null list updates the flags alone.
                if (list)
                    fAddEntries(list, node, view ? index : FVIEW_NONE);
                seen = true;
            }
            if (tested && visible)
                node->fPollingFlags |= FNODEPOLL_VISIBLE;
        });
        if (seen) {
            fTypePollFlags[type] |= FSECTORPOLL_SEENNODE;
            if (!byRooms)
                fPollFlags |= FSECTORPOLL_SEENNODE;
        }
    }
}
