// The advanced node's frame: post-update, end of update with portal
// crossing, and the visibility test.
#include "bDisplay/bDisplay.h"
#include "bMaths/bMathsMatrix.h"
#include "feCore/CFFrustum.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeAdvanced.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "frRuntime/CFWorldNodeRoom.h"

void CFWorldNodeAdvanced::PostUpdate()
{
    if ((fFlags & FWORLDNODE_STATIC) || !fTransform)
        return;
    // Placed by a simulation, or a moving transform there was no memory for: nothing moves it.
    if (!(fTransform->fFlags & FTRANSFORM_MOVING) || (fTransform->fFlags & FTRANSFORM_EXTERNAL))
        return;
    static_cast<CFMovingTransform*>(fTransform)->fDoMovement(CFSystem::deltaT60ths, fNextTransform);
}

void CFWorldNodeAdvanced::fEndUpdate()
{
    if ((fFlags & FWORLDNODE_STATIC) || !(fFlags & FWORLDNODE_ENABLED) || fEndUpdateStamp == bFlipCount)
        return;
    fEndUpdateStamp = bFlipCount;
    fDoEndUpdate();
}

void CFWorldNodeAdvanced::fDoEndUpdate()
{
    if (fAttachedTo) {
        // The followed node commits this frame's transform first.
        fAttachedTo->fEndUpdate();
        UpdateAttachment();
    }
    if (!fTransform || !fNextTransform)
        return;
    if (fTransform->fFlags & FTRANSFORM_TELEPORTED) {
        fTransform->fFlags &= ~FTRANSFORM_TELEPORTED;
        return;
    }
    const CFMode_World* world = fGetWorld();
    if (fRoom && world && (world->fWorldFlags & FWORLDFLAG_FOLLOWPORTALS) && (fFlags & FWORLDNODE_CHECKPORTALS))
        CheckPortals();
    fTransform->CopyValuesFrom(fNextTransform);
}

void CFWorldNodeAdvanced::CheckPortals()
{
    if (!fRoom || !fTransform || !fNextTransform)
        return;
    CFWorldNodePortal* portal = nullptr;
    if (CFWorldNodeRoom* beyond = fRoom->TestPortals(fTransform->fPosition, fNextTransform->fPosition, &portal))
        MoveThroughPortal(portal, beyond);
}

void CFWorldNodeAdvanced::MoveThroughPortal(CFWorldNodePortal* portal, CFWorldNodeRoom* room)
{
    if (portal && (portal->fPortalFlags & FPORTAL_LINKED) && fNextTransform) {
        // The node's own placement first, then the portal's warp.
        TBMatrix placed, warped;
        fNextTransform->GetMatrix(placed);
        bmMatMultiply(warped, portal->fWarpMatrix, placed);
        fNextTransform->SetMatrix(warped);
        Teleport();
    }
    if (!room)
        return;
    CFWorldNode* parent = room;
    if (fType == FWORLDNODETYPE_SIMULATIONOBJECT && static_cast<CFWorldNodeSimulationObject*>(this)->fCurrentSimulationNode &&
        room->fReattachNode)
        parent = room->fReattachNode;
    ReattachNode(parent, nullptr);
}

int CFWorldNodeAdvanced::TestVisibility(CFFrustum* frustum, TFRoomViewInfo* view)
{
    if (fFlags & FWORLDNODE_BOUNDSCHANGE)
        CalculateBounds();
    fVisibilityResult = 0;
    // Nothing places a node without a transform: it is nowhere to be seen.
    if (!fTransform || !frustum->TestSphere(fTransform->fPosition, fBoundingRadius))
        return 0;
    if (view && view->viaPortal && view->mergeCount == 1 &&
        !view->viaPortal->fClipFrustum.TestSphere(fTransform->fPosition, fBoundingRadius))
        return 0;
    fVisibilityResult = int8_t(frustum->TestBoundingBox(&fBounds, fTransform));
    return fVisibilityResult;
}
