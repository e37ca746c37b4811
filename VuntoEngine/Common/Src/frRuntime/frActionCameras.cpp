// The script actions on the current world's views: which camera a viewport
// looks through, the camera's wobble, the viewports themselves and the
// portals between rooms.
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "feCore/CFCameraContext.h"
#include "feCore/CFDisplayContext.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeCamera.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frRuntime/frScriptNodeReference.h"

void FaSetActiveCamera(CFFaSetActiveCamera* parms)
{
    CFMode_World* world = frCurrentWorld();
    auto* camera = frScriptNodeLookUpAs<CFWorldNodeCamera>(parms->fCamera);
    if (world && camera)
        world->SetViewportCamera(camera, parms->fViewport);
}

void FaCameraWobble(CFFaCameraWobble* parms)
{
    CFMode_World* world = frCurrentWorld();
    if (world && world->fCameraContext)
        world->fCameraContext->Wobble(parms->fAmplitude, parms->fDuration, int(parms->fType), parms->fFrequency);
}

void FaEnableViewport(CFFaEnableViewport* parms)
{
    CFMode_World* world = frCurrentWorld();
    if (!world)
        return;
    if (parms->fEnable)
        world->EnableViewport(parms->fViewport);
    else
        world->DisableViewport(parms->fViewport);
}

// The rectangle is given in a 640 x 480 screen centred on (0, 0) and scaled to the display.
void FaSetViewportArea(CFFaSetViewportArea* parms)
{
    CFMode_World* world = frCurrentWorld();
    // The world has eight viewports; a higher number names none.
    if (!world || !feSystem || parms->fViewport >= FWORLD_VIEWPORTS)
        return;
    const float width = float(feSystem->fDisplayWidth);
    const float height = float(feSystem->fDisplayHeight);
    world->EnableViewport(parms->fViewport);
    CFDisplayContext* display = world->fViewports[parms->fViewport].displayContext;
    if (!display)
        return;
    display->SetViewport(int(width * (parms->fLeft + 320.0f) / 640.0f), int(height * (parms->fTop + 240.0f) / 480.0f),
                         int(width * parms->fWidth / 640.0f), int(height * parms->fHeight / 480.0f), FCHANGE_ATONCE,
                         60.0f);
    display->SetFlags(FDISPLAYFLAG_VIEWPORT, FDISPLAYFLAG_VIEWPORT);
}

void FaMakePortalPassable(CFFaMakePortalPassable* parms)
{
    if (auto* portal = frScriptNodeLookUpAs<CFWorldNodePortal>(parms->fPortal))
        portal->MakePassable(parms->fPassable);
}

void FaMakePortalTransparent(CFFaMakePortalTransparent* parms)
{
    if (auto* portal = frScriptNodeLookUpAs<CFWorldNodePortal>(parms->fPortal))
        portal->MakeTransparent(parms->fTransparent);
}
