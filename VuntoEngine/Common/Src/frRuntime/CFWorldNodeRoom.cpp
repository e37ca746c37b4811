// Rooms: their record, portal crossings and the visibility walk.
#include "frRuntime/CFWorldNodeRoom.h"

#include <cstring>
#include <functional>

#include "bKernel/bDebug.h"
#include "bMaths/bDataArray.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsVector.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldSector.h"

namespace {

// Loads rooms and works out which of them the camera sees through portals. ParseNode reads
// portals, sectors and the reattach node as CRCs, and PostLoadFixup turns them into pointers,
// which the other methods need. TestRoomVisibility starts fWalk, which recurses from room to room
// with a screen rectangle per view and fills one view array and one list of visible sectors for
// the whole walk. TestPortals finds the room that a movement leads into. PreShutdown removes
// references to a room before it goes.
void fReadColour(CFWorldFileParser& parser, uint8_t* colour)
{
    // Values are cut to eight bits, so 300 would be stored as 44.
    for (int i = 0; i < 3; i++)
        colour[i] = uint8_t(parser.fGetNextInt());
}

// Reads a count and that many hex CRCs; false (the stream failed) past the limit.
bool fReadCrcList(CFWorldFileParser& parser, const char* room, const char* what, int limit, int32_t* count,
                  uint32_t* crcs)
{
    const int n = parser.fGetNextInt();
    if (n < 0 || n > limit) {
        bkPrintf("Room '%s' lists %d %s; at most %d are allowed\n", room, n, what, limit);
        parser.fFail();
        *count = 0;
        return false;
    }
    *count = n;
    // The count has been checked against the limit by now, which keeps the writes inside the
    // room's fixed arrays.
    for (int i = 0; i < n; i++)
        crcs[i] = parser.fGetNextHex8(0);
    return true;
}

// Whether the sector may be drawn this frame: switched visible, and loaded when its visibility needs the package.
bool fSectorShows(CFWorldSector* sector)
{
    return sector && (sector->fSectorFlags & FSECTOR_VISIBLE) &&
           (!(sector->fSectorFlags & FSECTOR_VISIBILITYNEEDSPACKAGE) || sector->IsLoaded());
}

}   // namespace

void frForEachNodeOfType(CFMode_World* world, int type, const std::function<void(CFWorldNode*)>& operation)
{
    if (!world)
        return;
    // Empty sector slots are allowed and skipped.
    for (int i = 0; i < world->fSectorCount; i++)
        if (CFWorldSector* sector = world->fSectors[i])
            sector->fWalkType(type, operation);
}

// Sets up the camera's own view, with a rectangle centred on 0: a half width of 320 spans -320 to
// 320. The null viaPortal marks the start of a walk, where fWalk does not ask for chain flags.
void frInitRoomView(TFRoomViewInfo* view, float halfWidth, float halfHeight)
{
    std::memcpy(view->cameraMatrix, bIdentityMatrix, sizeof view->cameraMatrix);
    std::memcpy(view->inverseMatrix, bIdentityMatrix, sizeof view->inverseMatrix);
    bmVectorSet(view->rectMin, -halfWidth, -halfHeight, 0.0f, 0.0f);
    bmVectorSet(view->rectMax, halfWidth, halfHeight, 1.0f, 0.0f);
    view->viewFlags = 0;
    view->viaPortal = nullptr;
    view->room = nullptr;
    view->mergeCount = 0;
}

CFWorldNodeRoom::CFWorldNodeRoom() : CFWorldNodeAdvanced(FWORLDNODETYPE_ROOM, FWORLDNODESUBTYPE_DEFAULT) {}

// The record has no field names, so the reads must keep exactly this order.
void CFWorldNodeRoom::ParseNode(CFMode_World* world)
{
    CFWorldNodeAdvanced::ParseNode(world);
    CFWorldFileParser& parser = world->fParser;
    fReadColour(parser, fAmbientColour);
    if (parser.fGetNextInt())
        fRoomFlags |= FROOM_OWNAMBIENT;
    if (parser.fGetNextInt())
        fRoomFlags |= FROOM_FOG;
    fReadColour(parser, fFogColour);
    fFogNear = parser.fGetNextFloat();
    fFogFar = parser.fGetNextFloat();
    fFogTime = parser.fGetNextFloat();
    if (parser.fGetNextInt())
        fRoomFlags |= FROOM_OWNFOG;
    fReadColour(parser, fFlipColour);
    // This value is not kept, but it has to be consumed or the portal count would be read from the
    // wrong place.
    parser.fGetNextInt();
    // After a failed list the stream is no longer usable, so the rest of the record is not read.
    if (!fReadCrcList(parser, fName, "portals", FROOM_MAX_PORTALS, &fPortalCount, fPortalCRCs))
        return;
    fReattachNodeCRC = parser.fGetNextHex8(0);
    fReadCrcList(parser, fName, "sectors", FROOM_MAX_SECTORS, &fSectorCount, fSectorCRCs);
    fViewCount = 0;
}

void CFWorldNodeRoom::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeAdvanced::PostLoadFixup(world, pass);
    // The lookups run once, in the first fixup pass. They wait for it because a portal or sector
    // may be loaded after the room that names it.
    if (pass != fFirstFixupPassNumber || !world)
        return;
    // A CRC of 0, or one that names a node of another class, leaves a null entry; TestPortals and
    // fWalk skip those.
    for (int i = 0; i < fPortalCount; i++)
        fPortals[i] = dynamic_cast<CFWorldNodePortal*>(
            fPortalCRCs[i] ? world->FindNodeByCrc(fPortalCRCs[i], nullptr, 1) : nullptr);
    fReattachNode = fReattachNodeCRC ? world->FindNodeByCrc(fReattachNodeCRC, nullptr, 1) : nullptr;
    for (int i = 0; i < fSectorCount; i++)
        fSectors[i] = world->FindSectorByCrc(fSectorCRCs[i]);
}

void CFWorldNodeRoom::PreShutdown(int pass)
{
    if (pass == 0) {
        // Nothing may keep a room that is going: the portals that join it
        // lead nowhere, and a camera in it is in no room.
        CFMode_World* const world = fGetWorld();
        if (world && world->fCurrentRoom == this)
            world->fCurrentRoom = nullptr;
        // Searches the whole world and not just fPortals, since a portal can refer to this room
        // without being in its list.
        frForEachNodeOfType(world, FWORLDNODETYPE_PORTAL, [this](CFWorldNode* node) {
            if (auto* portal = dynamic_cast<CFWorldNodePortal*>(node)) {
                if (portal->fFrontRoom == this)
                    portal->fFrontRoom = nullptr;
                if (portal->fBackRoom == this)
                    portal->fBackRoom = nullptr;
            }
        });
    }
    CFWorldNodeAdvanced::PreShutdown(pass);
}

// Returns the room behind the first crossed portal in list order, which need not be the one
// nearest to the start. The portal output is optional and is written only on a hit.
CFWorldNodeRoom* CFWorldNodeRoom::TestPortals(const float* from, const float* to, CFWorldNodePortal** portal)
{
    for (int i = 0; i < fPortalCount; i++) {
        CFWorldNodePortal* const p = fPortals[i];
        if (!p)
            continue;
        // The pass flag depends on the side the line starts from: a room at the portal's back
        // needs FPORTAL_BACKPASS.
        const uint32_t passable = p->fBackRoom == this ? FPORTAL_BACKPASS : FPORTAL_FRONTPASS;
        if (!(p->fPortalFlags & passable))
            continue;
        if (CFWorldNodeRoom* beyond = p->TestLine(from, to, this)) {
            if (portal)
                *portal = p;
            return beyond;
        }
    }
    return nullptr;
}

bool CFWorldNodeRoom::ListsSector(const CFWorldSector* sector) const
{
    // Compares the pointers found by PostLoadFixup, so before that pass the answer means nothing.
    for (int i = 0; i < fSectorCount; i++)
        if (fSectors[i] == sector)
            return true;
    return false;
}

// The caller must have filled views[*count] with the starting view. The walk adds to each room's
// view list and to the seen flags without resetting them, so they have to be clear before a new
// frame's walk.
void CFWorldNodeRoom::TestRoomVisibility(TFRoomViewInfo* views, int* count, TBDataArrayWide* visibleSectors,
                                         CFFrustum* cameraFrustum, int limit)
{
    if (*count < 0 || *count >= limit)
        return;
    fWalk(views, count, *count, visibleSectors, cameraFrustum, limit, 0);
}

// On entry, at equals *count: the record is written but not yet counted. It is counted only if
// this room keeps it as a separate view.
void CFWorldNodeRoom::fWalk(TFRoomViewInfo* views, int* count, int at, TBDataArrayWide* visibleSectors,
                            CFFrustum* cameraFrustum, int limit, int depth)
{
    // The incoming record as it came: when it merges into one the room has,
    // its slot is free again and the records of the room's portals reuse it.
    TFRoomViewInfo incoming = views[at];
    incoming.room = this;
    incoming.mergeCount = 1;
    const bool warped = incoming.viewFlags & FROOMVIEW_WARPED;
    TFRoomViewInfo* merged = nullptr;
    // Plain views of one room share the camera's matrix and can become one. A warped view has a
    // matrix of its own and always takes a separate record.
    if (fViewCount > 0 && !warped)
        for (int i = 0; i < fViewCount && !merged; i++)
            if (!(views[fViews[i]].viewFlags & FROOMVIEW_WARPED))
                merged = &views[fViews[i]];
    if (merged) {
        // The merged rectangle encloses both: x from 0 to 50 joined with -10 to 20 gives -10 to
        // 50. The walk below still goes on with the incoming rectangle, not the enlarged one.
        for (int c = 0; c < 4; c++) {
            if (incoming.rectMin[c] < merged->rectMin[c])
                merged->rectMin[c] = incoming.rectMin[c];
            if (incoming.rectMax[c] > merged->rectMax[c])
                merged->rectMax[c] = incoming.rectMax[c];
        }
        merged->mergeCount++;
    } else {
        // Leaves before the count is raised, so the caller's next portal reuses the slot.
        if (fViewCount >= FROOM_MAX_VIEWS)
            return;
        fRoomFlags |= FROOM_REACHED;
        // Holds an index into views, so it is valid only with the array of this walk.
        fViews[fViewCount++] = at;
        views[at].room = this;
        views[at].mergeCount = 1;
        (*count)++;
    }
    // Several rooms can share a sector, and the flag keeps it to one entry. It is set only when
    // the add succeeded, so a later view can try again.
    if (fSector && !(fSector->fSectorFlags & FSECTOR_SEEN) &&
        bmDataArrayAddElement(visibleSectors, 0.0f, fSector, 0, nullptr))
        fSector->fSectorFlags |= FSECTOR_SEEN;
    // The room itself has been recorded by now; these limits stop only the look through its
    // portals. The depth limit also ends walks round a loop of rooms.
    if ((incoming.viewFlags & FROOMVIEW_STOP) || depth >= FROOM_MAX_WALKDEPTH)
        return;
    CFWorldNodePortal* const p0 = incoming.viaPortal;
    // The portal that led here must allow chaining on the side where the view came out, or the
    // view ends in this room.
    if (p0 && ((this == p0->fBackRoom && !(p0->fPortalFlags & FPORTAL_BACKCHAIN)) ||
               (this == p0->fFrontRoom && !(p0->fPortalFlags & FPORTAL_FRONTCHAIN))))
        return;
    for (int i = 0; i < fPortalCount; i++) {
        CFWorldNodePortal* const p = fPortals[i];
        // Besides the portal just used, its linked partner is skipped, since it would lead
        // straight back.
        if (!p || p == p0 || (p0 && p == p0->fLinkedPortal) || (p->fPortalFlags & FPORTAL_CLOSED))
            continue;
        const bool fromFront = p->fFrontRoom == this;
        const uint32_t look = fromFront ? FPORTAL_FRONTLOOK : FPORTAL_BACKLOOK;
        const uint32_t chain = fromFront ? FPORTAL_FRONTCHAIN : FPORTAL_BACKCHAIN;
        // From the camera's room the look flag is enough; farther on, the portal must also allow
        // chaining on this side.
        if (!(p->fPortalFlags & look) || (p0 && !(p->fPortalFlags & chain)))
            continue;
        // Checked for each portal because the recursion below raises the count, and the next
        // record needs a free slot.
        if (*count >= limit)
            return;
        TBVector rectMin, rectMax;
        // UpdateStatus works on copies, so what it does to the rectangle for one portal does not
        // affect the next.
        bmVectorCopy(rectMin, incoming.rectMin);
        bmVectorCopy(rectMax, incoming.rectMax);
        if (p->UpdateStatus(rectMin, rectMax, &incoming, cameraFrustum) || (p->fPortalFlags & FPORTAL_FACINGAWAY))
            continue;
        const bool eyeFront = p->fPortalFlags & FPORTAL_EYEFRONT;
        // The eye must be on this room's side of the portal; from the other side the opening looks
        // into this room, not out of it.
        if (eyeFront != fromFront)
            continue;
        CFWorldNodeRoom* const beyond = fromFront ? p->fBackRoom : p->fFrontRoom;
        if (!beyond || !fSectorShows(beyond->fSector))
            continue;
        TFRoomViewInfo& next = views[*count];
        next = incoming;
        bmVectorCopy(next.rectMin, rectMin);
        bmVectorCopy(next.rectMax, rectMax);
        next.viaPortal = p;
        if ((p->fPortalFlags & FPORTAL_LINKED) && p->fLinkedPortal) {
            // The warp is applied on top of the matrices so far, so a path through two linked
            // portals carries both. FROOMVIEW_WARPED then stays set for the rest of the path,
            // while FROOMVIEW_LASTLINKED describes just the latest portal.
            bmMatMultiply(next.cameraMatrix, incoming.cameraMatrix, p->fWarpMatrix);
            bmMatMultiply(next.inverseMatrix, incoming.inverseMatrix, p->fWarpInverse);
            next.viewFlags |= FROOMVIEW_WARPED | FROOMVIEW_LASTLINKED;
        } else {
            next.viewFlags &= ~FROOMVIEW_LASTLINKED;
        }
        const bool crossSector = p->fFrontRoom && p->fBackRoom && p->fFrontRoom->fSector != p->fBackRoom->fSector;
        // Set or cleared for each portal, because next began as a copy of incoming and would
        // otherwise inherit the previous crossing's answer.
        next.viewFlags = crossSector ? next.viewFlags | FROOMVIEW_CROSSSECTOR : next.viewFlags & ~FROOMVIEW_CROSSSECTOR;
        // Has no effect on a portal of the starting room. Farther on, the room behind is still
        // recorded but not looked through.
        if (p0 && (p->fPortalFlags & FPORTAL_ENDCHAIN))
            next.viewFlags |= FROOMVIEW_STOP;
        // The recursion copies its record on entry, so the slot may be overwritten if that view
        // merges.
        beyond->fWalk(views, count, *count, visibleSectors, cameraFrustum, limit, depth + 1);
    }
}
