// Placeholder until the world's rendering is built: a world flips its
// shared buffers and draws nothing; rooms never become current, the camera
// is not followed through portals and no lights are chosen.
#include "frRuntime/CFMode_World.h"

void CFMode_World::Render()
{
    CFMode::Render();
    if (fIsAuxiliary())
        return;
    f2DVertexBuffer.Flip();
    f3DVertexBuffer.Flip();
}

void CFMode_World::TestVisibility() {}

void CFMode_World::RenderNodes() {}

int CFMode_World::SetCurrentRoom(CFWorldNodeRoom*) { return 0; }

void CFMode_World::CameraMovedThroughPortal(CFCamera*, CFWorldNodePortal*, CFWorldNodeRoom*) {}

void CFMode_World::fTrackCameraThroughPortals() {}

int CFMode_World::GetMostInfluentialLights(CFWorldNode*, TFLightingRig* rig, unsigned int, char*)
{
    if (rig)
        rig->count = 0;
    return 0;
}

void CFMode_World::ClearLightingRig(TFLightingRig* rig)
{
    if (!rig)
        return;
    rig->count = 0;
    rig->firstUse = 1;
}

void CFMode_World::SetLightingRig(TFLightingRig*) {}

void CFMode_World::GetAmbientLight(CFWorldNode*, TFColour*, char*) {}
