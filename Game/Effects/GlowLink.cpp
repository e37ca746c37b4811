/*
 * Passes a light's brightness and simulation to its linked lens flare; a null or other node fails
 * the cast.
 */
#include "Effects/GlowLink.h"

#include "Effects/CLensFlareEffect.h"

void SetGlowIntensity(CFWorldNode* node, float intensity)
{
    if (auto* flare = dynamic_cast<CLensFlareEffect*>(node))
        flare->m_intensity = intensity;
}

void SetGlowSimulation(CFWorldNode* node, _TBSimulation* simulation)
{
    if (auto* flare = dynamic_cast<CLensFlareEffect*>(node))
        flare->m_pOccluder = simulation;
}
