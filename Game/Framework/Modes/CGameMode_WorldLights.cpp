// The level's lighting around the playable characters: its one-light rig,
// and the yellow light (no blue) a character and its attachments may be
// drawn in before everything goes back as it was.
#include "Framework/Modes/CGameMode_World.h"

#include "bActor/bLight.h"
#include "feCore/CFLightingContext.h"
#include "frRuntime/CFWorldNodeLight.h"

namespace {

// Sets every light of the rig that has a light source to its own colour,
// with the blue kept or taken out.
void SetRigColours(const TFLightingRig* rig, bool blue)
{
    for (int i = 0; rig && i < rig->count; i++) {
        const CFWorldNodeLight* light = rig->lights[i].light;
        if (light && light->fLightSource)
            baSetLightColour(&light->fLightSource->fLight, light->fColour[0], light->fColour[1],
                             blue ? light->fColour[2] : 0);
    }
}

}   // namespace

void CGameMode_World::SetDefaultLightingRig() { SetLightingRig(m_pLightingRig); }

void CGameMode_World::SetLightsToYellow()
{
    for (int i = 0; i < 3; i++)
        m_savedAmbient[i] = bAmbientLight[i];
    baSetAmbientLight(m_savedAmbient[0], m_savedAmbient[1], 0);
    SetRigColours(m_pLightingRig, false);
}

void CGameMode_World::RestoreLights()
{
    baSetAmbientLight(m_savedAmbient[0], m_savedAmbient[1], m_savedAmbient[2]);
    SetRigColours(m_pLightingRig, true);
}

void CGameMode_World::LightPropWithItsRig(TFLightingRig* rig, bool yellow, bool on)
{
    if (on) {
        SetLightingRig(rig);
        if (yellow)
            SetLightsToYellow();
    } else {
        SetDefaultLightingRig();
        if (yellow)
            RestoreLights();
    }
}
