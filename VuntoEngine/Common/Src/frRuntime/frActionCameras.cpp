// The script action that makes a camera node the one a viewport looks through.
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "feCore/CFModeStack.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeCamera.h"

void FaSetActiveCamera(CFFaSetActiveCamera* parms)
{
    auto* world = feModeStack ? dynamic_cast<CFMode_World*>(feModeStack->fCurrentMode) : nullptr;
    if (!world)
        return;
    // A camera node made after the fix-up is found on a later run.
    if (!parms->fCamera.node && parms->fCamera.crc)
        parms->fCamera.node = world->FindNodeByCrc(parms->fCamera.crc, nullptr, 1);
    auto* camera = dynamic_cast<CFWorldNodeCamera*>(parms->fCamera.node);
    if (camera)
        world->SetViewportCamera(camera, parms->fViewport);
}
