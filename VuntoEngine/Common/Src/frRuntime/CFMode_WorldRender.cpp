// Drawing a world: the visibility pass, the render passes with the render
// callbacks, viewports, the shared buffers, and the camera's room.
#include <cstring>
#include <new>

#include "bActor/bLight.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bView.h"
#include "bMaths/bDataArray.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFCamera.h"
#include "feCore/CFCameraContext.h"
#include "feCore/CFDisplayContext.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeCamera.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frRuntime/CFWorldSector.h"

namespace {

// The world's poll flag that a node was found visible, and the sector's that
// its nodes take part in visibility tests.
constexpr uint32_t FWORLDPOLL_SEENNODE = FNODEPOLL_VISIBLE;
constexpr uint32_t FSECTORPOLL_TESTED = FNODEPOLL_TESTVISIBILITY;
// Where the frustum sits in the locked cache: past the points the frustum tests write.
constexpr size_t FLOCKEDCACHE_FRUSTUM = 1024;

// Whether the sector's nodes may be drawn: visible, and loaded when its visibility waits for the package.
bool fSectorDrawable(CFWorldSector* sector)
{
    // A sector without FSECTOR_VISIBILITYNEEDSPACKAGE passes on its visible flag alone, even while
    // its package is still on the way.
    return (sector->fSectorFlags & FSECTOR_VISIBLE) &&
           (!(sector->fSectorFlags & FSECTOR_VISIBILITYNEEDSPACKAGE) || sector->IsLoaded());
}

// The room's portals lose this frame's status, the rooms their records.
void fResetRoomState(CFWorldSector* sector)
{
    sector->fWalkType(FWORLDNODETYPE_PORTAL, [](CFWorldNode* node) {
        // The cast is checked, so a node walked under this type but belonging to another class is
        // passed over.
        if (auto* portal = dynamic_cast<CFWorldNodePortal*>(node))
            portal->fPortalFlags &= ~FPORTAL_STATUSDONE;
    });
    sector->fWalkType(FWORLDNODETYPE_ROOM, [](CFWorldNode* node) {
        if (auto* room = dynamic_cast<CFWorldNodeRoom*>(node)) {
            room->fRoomFlags &= ~FROOM_REACHED;
            room->fViewCount = 0;
        }
    });
}

void fSetAmbient(const uint8_t* colour) { baSetAmbientLight(colour[0], colour[1], colour[2]); }

}   // namespace

// Returns storage for one frustum, not a set-up one: TestVisibility must call Setup before using
// it. In the locked cache a new object is constructed at the same address on each call and nobody
// destroys it, so the pointer is good for one pass only. Without a locked cache the world's own
// member serves.
CFFrustum* CFMode_World::fVisibilityFrustum()
{
    if (!bLockedCache)
        return &fOwnFrustum;
    return new (static_cast<char*>(bLockedCache) + FLOCKEDCACHE_FRUSTUM) CFFrustum;
}

// An auxiliary world stops after the base class's part and does not flip. Otherwise one drawing
// routine runs for the current state, and a state not listed draws nothing. The flips come after
// the switch, so they happen in each state and after this frame's drawing.
void CFMode_World::Render()
{
    CFMode::Render();
    if (fIsAuxiliary())
        return;
    switch (GetState()) {
    case FWORLDSTATE_WAITINGFORSCRIPT: Render_WaitingForScript(); break;
    case FWORLDSTATE_WAITINGFORGLOBALPACKAGE: Render_WaitingForGlobalPackage(); break;
    case FWORLDSTATE_SCRIPTPARSEFAILED: Render_ScriptParseFailed(); break;
    case FWORLDSTATE_MAIN:
    case FWORLDSTATE_MAINWITHERRORS: fRenderMain(); break;
    }
    f2DVertexBuffer.Flip();
    f3DVertexBuffer.Flip();
}

// With none of the low eight mask bits set, the world is tested and drawn once as viewport 0.
// Otherwise the enabled viewports go in index order: a mask of 5 draws viewports 0 and 2.
void CFMode_World::fRenderMain()
{
    if (!(fViewportMask & 0xFF)) {
        fViewportCursor = 0;
        TestVisibility();
        RenderNodes();
        return;
    }
    // Each viewport looks from its own camera; the world's own camera, room
    // and sector are put back afterwards.
    CFWorldNodeRoom* const savedRoom = fCurrentRoom;
    CFWorldSector* const savedSector = fCurrentSector;
    CFCamera* const savedCamera = fCurrentCamera;
    for (int i = 0; i < FWORLD_VIEWPORTS; i++) {
        if (!(fViewportMask >> i & 1))
            continue;
        fViewportCursor = i;
        TFWorldViewport& viewport = fViewports[i];
        if (viewport.displayContext)
            viewport.displayContext->fSetupDisplay();
        CFWorldNodeCamera* const node = viewport.camera;
        if (node && node->fCamera) {
            node->fCamera->SetupView(nullptr);
            fCurrentCamera = node->fCamera;
        } else if (fCurrentCamera) {
            fCurrentCamera->SetupView(nullptr);
        }
        // Assigned directly, not through SetCurrentRoom, which would also change which sectors
        // need their packages and might apply the room's fog. A viewport being drawn must not
        // cause either.
        fCurrentRoom = node ? node->fRoom : savedRoom;
        fCurrentSector = node ? node->fSector : savedSector;
        // Both lists are shared by the viewports and cleared by each test, so a viewport has to be
        // drawn before the next one is tested. The test reads the current camera, room and sector,
        // which is why they are set first.
        TestVisibility();
        RenderNodes();
    }
    fCurrentRoom = savedRoom;
    fCurrentSector = savedSector;
    fCurrentCamera = savedCamera;
}

// Fills fVisibleNodes with what the current camera sees, sorted for RenderNodes. With rooms on,
// the search starts in the current room and sectors marked as outside rooms are added afterwards;
// with rooms off, each drawable sector is tested directly. Does nothing until both lists exist.
void CFMode_World::TestVisibility()
{
    if (!fVisibleNodes || !fVisibleSectors)
        return;
    CFFrustum* const frustum = fVisibilityFrustum();
    CFCamera* const camera = fCurrentCamera;
    frustum->Setup(camera);
    TBVector eye = {0.0f, 0.0f, 0.0f, 1.0f};
    if (camera && camera->GetTransform())
        bmVectorCopy(eye, camera->GetTransform()->fPosition);
    // Without a camera there is no place to start a room walk, so the rooms flag is dropped for
    // this pass. Just that one bit is put back at the end; other flags changed meanwhile keep
    // their new values.
    const uint32_t savedFlags = fWorldFlags;
    if (!camera)
        fWorldFlags &= ~FWORLDFLAG_ROOMS;
    bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);
    bdSetIdentityObjectMatrix();
    bmDataArrayClear(fVisibleNodes);
    bmDataArrayClear(fVisibleSectors);
    // Must precede the changes to the seen bit below: validation rebuilds the world's poll flags
    // from zero and would wipe it.
    if (fPollingDirty)
        ValidatePollFlags();
    if (fWorldFlags & FWORLDFLAG_ROOMS) {
        fWorldPollFlags |= FWORLDPOLL_SEENNODE;
        for (int i = 0; i < fSectorCount; i++) {
            CFWorldSector* const sector = fSectors[i];
            sector->fSectorFlags &= ~FSECTOR_SEEN;
            sector->fPollFlags &= ~FWORLDPOLL_SEENNODE;
            if (fSectorDrawable(sector))
                fResetRoomState(sector);
        }
        fRoomViewCount = 0;
        // Without a current room, or when its sector takes no part in visibility tests, no room is
        // walked and only the sectors outside rooms can add nodes, since fVisibleSectors was just
        // emptied.
        if (fCurrentRoom && fCurrentSector && (fCurrentSector->fPollFlags & FSECTORPOLL_TESTED)) {
            // The first view spans the whole viewport, given as half extents; the walk gets
            // FWORLD_ROOMVIEWS as its limit on views.
            frInitRoomView(&fRoomViews[0], bViewInfo.viewportHalfWidth, bViewInfo.viewportHalfHeight);
            fCurrentRoom->TestRoomVisibility(fRoomViews, &fRoomViewCount, fVisibleSectors, frustum,
                                             FWORLD_ROOMVIEWS);
        }
        for (int i = 0; i < fSectorCount; i++) {
            CFWorldSector* const sector = fSectors[i];
            // A sector already marked as seen is skipped here. Those listed in fVisibleSectors add
            // their nodes in the loop after this one.
            if (!(sector->fSectorFlags & FSECTOR_OUTSIDEROOMS) || (sector->fSectorFlags & FSECTOR_SEEN) ||
                !fSectorDrawable(sector))
                continue;
            sector->fSectorFlags |= FSECTOR_SEEN;
            sector->AddVisibleNodesToList(fVisibleNodes, frustum, eye);
        }
        for (int i = 0; i < fVisibleSectors->count; i++)
            static_cast<CFWorldSector*>(fVisibleSectors->elements[i].data)
                ->AddVisibleNodesToList(fVisibleNodes, frustum, eye);
    } else {
        // Here the world's seen bit is the union of the sectors' bits, so it stays clear if no
        // drawable sector reports a visible node. In the rooms branch it is set beforehand.
        fWorldPollFlags &= ~FWORLDPOLL_SEENNODE;
        for (int i = 0; i < fSectorCount; i++) {
            CFWorldSector* const sector = fSectors[i];
            if (!fSectorDrawable(sector))
                continue;
            sector->TestVisibility(fVisibleNodes, frustum, eye);
            if (sector->fPollFlags & FWORLDPOLL_SEENNODE)
                fWorldPollFlags |= FWORLDPOLL_SEENNODE;
        }
    }
    // RenderNodes steps through the callback table once alongside this list, so nodes of one level
    // must lie together and the levels must rise.
    bDataArraySortMerge(fVisibleNodes);
    fWorldFlags = (fWorldFlags & ~FWORLDFLAG_ROOMS) | (savedFlags & FWORLDFLAG_ROOMS);
    // In lights mode 2 rig and ambient are chosen once here for the whole view. RenderNodes leaves
    // the ambient light alone in that mode, so this colour holds for all its nodes.
    if (fLightsMode == 2 && fDefaultLightingRig) {
        fWorldFlags &= ~FWORLDFLAG_DEFAULTRIG;
        GetMostInfluentialLights(nullptr, fDefaultLightingRig, 0xFFF, nullptr);
        // The rig just filled for the camera, even where a world has a default of its own.
        CFMode_World::SetDefaultLightingRig();
        GetAmbientLight(nullptr, &fAmbientColour, nullptr);
        baSetAmbientLight(fAmbientColour.red, fAmbientColour.green, fAmbientColour.blue);
    }
}

// Draws the sorted list and runs the render callbacks at the level changes between nodes. Both
// sequences are ordered by priority, so one cursor into the table is enough; -1 means no callbacks
// remain.
void CFMode_World::RenderNodes()
{
    if (!fVisibleNodes)
        return;
    int cursor = fRenderCallbackCount > 0 ? 0 : -1;
    // Stands for the level before the first node, low enough that a callback with
    // FRENDERCALLBACK_BEFORE and priority -126 or higher still counts as ahead.
    int previous = -127;
    auto call = [this](const TFRenderCallback& entry) {
        if (entry.function)
            entry.function(this, entry.data);
    };
    // A callback may change the table: the cursor never passes its end.
    auto advance = [this, &cursor] {
        if (++cursor >= fRenderCallbackCount)
            cursor = -1;
    };
    const CFWorldSector* lastSector = nullptr;
    const CFWorldNodeRoom* lastRoom = nullptr;
    for (int e = 0; e < fVisibleNodes->count; e++) {
        const TBDataElementWide entry = fVisibleNodes->elements[e];
        const int level = int8_t(entry.group & 0xFF);
        if (level != previous) {
            // Catches up with callbacks whose priority the new level has reached. With nodes at 0
            // and 10, a BEFORE entry of priority 5 waits at level 0, then runs ahead of the first
            // node of level 10. With FRENDERCALLBACK_IFNODES it is skipped, because 10 is not 5
            // and no node has its level.
            while (cursor >= 0 && cursor < fRenderCallbackCount && level >= fRenderCallbacks[cursor].priority) {
                bool advanced = false;
                // Copied, because the called function may add or remove entries and shift the
                // table under a reference.
                const TFRenderCallback before = fRenderCallbacks[cursor];
                if ((before.flags & FRENDERCALLBACK_BEFORE) && previous < before.priority) {
                    if (!((before.flags & FRENDERCALLBACK_IFNODES) && level != before.priority))
                        call(before);
                    if (!(before.flags & FRENDERCALLBACK_AFTER)) {
                        advance();
                        advanced = true;
                    }
                }
                if (cursor >= 0 && cursor < fRenderCallbackCount) {
                    const TFRenderCallback after = fRenderCallbacks[cursor];
                    if ((after.flags & FRENDERCALLBACK_AFTER) && level > after.priority) {
                        if (!((after.flags & FRENDERCALLBACK_IFNODES) && previous != after.priority))
                            call(after);
                        advance();
                        advanced = true;
                    }
                }
                if (!advanced)
                    break;
            }
            previous = level;
        }
        // The void pointer has to be cast back to CFWorldNode first and then down; going straight
        // to the derived type would miss any base offset. The downcast is unchecked, so each
        // listed node must be a CFWorldNodeAdvanced.
        auto* node = static_cast<CFWorldNodeAdvanced*>(static_cast<CFWorldNode*>(entry.data));
        // Ambient light is set again only when the sector or room changes from one node to the
        // next. The room's own colour wins over the sector's, and the global sector's is the
        // fallback.
        if (fLightsMode != 2 && (node->fSector != lastSector || node->fRoom != lastRoom)) {
            lastSector = node->fSector;
            lastRoom = node->fRoom;
            if (lastRoom && (lastRoom->fRoomFlags & FROOM_OWNAMBIENT))
                fSetAmbient(lastRoom->fAmbientColour);
            else if (lastSector && (lastSector->fSectorFlags & FSECTOR_OWNAMBIENT))
                fSetAmbient(lastSector->fAmbientColour);
            else if (fGlobalSector)
                fSetAmbient(fGlobalSector->fAmbientColour);
        }
        const auto tag = uint32_t(reinterpret_cast<uintptr_t>(entry.data2));
        // The top byte is a signed view index and the next byte the pass. A tag of 0xFF020000
        // gives index -1, hence a null view, and pass value 2.
        const int viewIndex = int8_t(tag >> 24);
        TFRoomViewInfo* const view = viewIndex >= 0 && viewIndex < FWORLD_ROOMVIEWS ? &fRoomViews[viewIndex] : nullptr;
        switch (tag >> 16 & 0xFF) {
        case FRENDERPASS_BACKGROUND: node->Render_Background(view); break;
        case FRENDERPASS_MIDGROUND: node->Render_Midground(view); break;
        case FRENDERPASS_FOREGROUND: node->Render_Foreground(view); break;
        case FRENDERPASS_EXTRA: node->Render_Extra(view); break;
        default: break;
        }
    }
    // Callbacks left over after the last node, or the whole table if nothing was visible. An
    // IFNODES entry still runs its AFTER call if the last level drawn equals its priority.
    for (int at = cursor; at >= 0 && at < fRenderCallbackCount; at++) {
        const TFRenderCallback entry = fRenderCallbacks[at];
        if ((entry.flags & FRENDERCALLBACK_IFNODES) && previous != entry.priority)
            continue;
        if ((entry.flags & FRENDERCALLBACK_BEFORE) && previous < entry.priority)
            call(entry);
        if (entry.flags & FRENDERCALLBACK_AFTER)
            call(entry);
    }
}

// Enabling twice is harmless to the context, which is fetched only when the viewport has none.
// Viewport 0 shares the world's own context where there is one and takes a reference, as two
// holders now point at it.
void CFMode_World::EnableViewport(int index)
{
    if (index < 0 || index >= FWORLD_VIEWPORTS)
        return;
    fViewportMask |= 1u << index;
    TFWorldViewport& viewport = fViewports[index];
    if (viewport.displayContext)
        return;
    if (index == 0 && fDisplayContext) {
        fDisplayContext->AddRef();
        viewport.displayContext = fDisplayContext;
    } else {
        viewport.displayContext = GetDisplayContext();
    }
}

// Clears only the mask bit. Camera and display context stay, so enabling the viewport again picks
// them up.
void CFMode_World::DisableViewport(int index)
{
    if (index >= 0 && index < FWORLD_VIEWPORTS)
        fViewportMask &= ~(1u << index);
}

void CFMode_World::SetViewportCamera(CFWorldNodeCamera* camera, int index)
{
    if (index < 0 || index >= FWORLD_VIEWPORTS)
        return;
    TFWorldViewport& viewport = fViewports[index];
    // The old camera is deactivated before the new one is activated, so passing the same camera
    // again leaves it active.
    if (viewport.camera && viewport.camera->fCamera)
        viewport.camera->fCamera->Deactivate();
    viewport.camera = camera;
    // With no viewport enabled the world draws through its camera context, so the camera goes
    // there as well; a null camera clears the active one.
    if (!(fViewportMask & 0xFF)) {
        if (fCameraContext)
            fCameraContext->SetActiveCamera(camera ? camera->fCamera : nullptr, FCHANGE_NONE, 1.0f);
        if (fDefaultLightingRig)
            ClearLightingRig(fDefaultLightingRig);
    }
    if (!camera)
        return;
    if (camera->fCamera)
        camera->fCamera->Activate();
    // Only viewport 0 moves the world's current room or sector. A null camera has already
    // returned, leaving both as they were.
    if (index != 0)
        return;
    if (camera->fRoom)
        SetCurrentRoom(camera->fRoom);
    else
        SetCurrentSector(camera->fSector);
}

// Uses the world's own buffer if it has a vertex count or there is no system, otherwise the
// system's. The unlock repeats the same choice, so neither condition may change between the two
// calls.
void* CFMode_World::Lock2DVertexBuffer(int* room, int count)
{
    return (f2DVertexCount || !feSystem ? f2DVertexBuffer : feSystem->f2DVertexBuffer).Lock(room, count);
}

void CFMode_World::UnlockAndDraw2DVertexBuffer(int count, int primitive, char* name)
{
    (f2DVertexCount || !feSystem ? f2DVertexBuffer : feSystem->f2DVertexBuffer).UnlockAndDraw(count, primitive, name);
}

// The one place that picks the 3D buffer, so that lock and unlock agree.
CFSharedVertexBuffer& CFMode_World::Shared3DVertexBuffer()
{
    return f3DVertexCount || !feSystem ? f3DVertexBuffer : feSystem->f3DVertexBuffer;
}

void* CFMode_World::Lock3DVertexBuffer(int* room, int count) { return Shared3DVertexBuffer().Lock(room, count); }

void CFMode_World::UnlockAndDraw3DVertexBuffer(int count, int primitive, char* name)
{
    Shared3DVertexBuffer().UnlockAndDraw(count, primitive, name);
}

// Returns 1 if the room changed, 0 if rooms are off or the room is already current. A null room
// clears the current one and leaves sector, package needs and fog untouched.
int CFMode_World::SetCurrentRoom(CFWorldNodeRoom* room)
{
    if (!(fWorldFlags & FWORLDFLAG_ROOMS) || room == fCurrentRoom)
        return 0;
    if (room) {
        SetCurrentSector(room->fSector);
        // A room that lists sectors decides the package need of all of them: listed or
        // always-loaded ones are needed, the rest are released. A room with an empty list changes
        // nothing here.
        if (room->fSectorCount > 0)
            for (int i = 0; i < fSectorCount; i++) {
                CFWorldSector* const sector = fSectors[i];
                sector->SetPackageNeeded((sector->fSectorFlags & FSECTOR_ALWAYSLOADED) || room->ListsSector(sector));
            }
    }
    // Set after SetCurrentSector, so this room stands whatever that call did to the current one.
    fCurrentRoom = room;
    if (fDisplayContext && room && (room->fRoomFlags & FROOM_OWNFOG))
        fApplyFog(room->fRoomFlags & FROOM_FOG, room->fFogColour, room->fFogNear, room->fFogFar, room->fFlipColour,
                  room->fFogTime);
    return 1;
}

// The warp applies only to a linked portal and a camera with a transform, but the room is changed
// in any case. The product goes into a second matrix, so the source is not overwritten while it is
// being read.
void CFMode_World::CameraMovedThroughPortal(CFCamera* camera, CFWorldNodePortal* portal, CFWorldNodeRoom* room)
{
    CFTransform* const transform = camera ? camera->GetTransform() : nullptr;
    if (portal && (portal->fPortalFlags & FPORTAL_LINKED) && transform) {
        TBMatrix matrix, warped;
        transform->GetMatrix(matrix);
        bmMatMultiply(warped, portal->fWarpMatrix, matrix);
        transform->SetMatrix(warped);
    }
    SetCurrentRoom(room);
}

void CFMode_World::fTrackCameraThroughPortals()
{
    CFCamera* const camera = fCurrentCamera;
    if (!fCurrentRoom || !(fWorldFlags & FWORLDFLAG_FOLLOWPORTALS) || !camera || !camera->GetTransform())
        return;
    TBVector position;
    bmVectorCopy(position, camera->GetTransform()->fPosition);
    CFWorldNodePortal* portal = nullptr;
    // Tests the movement since the last recorded position, once per call, so at most one portal is
    // crossed per frame.
    if (CFWorldNodeRoom* beyond = fCurrentRoom->TestPortals(fLastCameraPosition, position, &portal)) {
        CameraMovedThroughPortal(camera, portal, beyond);
        // A warp carried the camera elsewhere: its next movement starts where it arrived.
        if (camera->GetTransform())
            bmVectorCopy(position, camera->GetTransform()->fPosition);
    }
    bmVectorCopy(fLastCameraPosition, position);
}
