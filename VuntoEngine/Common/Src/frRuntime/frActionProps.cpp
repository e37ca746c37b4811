// The script actions on effects, props and lights: switching effects,
// changing a prop's mesh or animation and a light's colour.
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "bActor/bLight.h"
#include "feCore/CFAnimationResource.h"
#include "feCore/CFLightingContext.h"
#include "frRuntime/CFWorldNodeEffect.h"
#include "frRuntime/CFWorldNodeLight.h"
#include "frRuntime/CFWorldNodeProp.h"
#include "frRuntime/frScriptNodeReference.h"

void FaSwitchOnEffect(CFFaSwitchOnEffect* parms)
{
    if (auto* effect = frScriptNodeAs<CFWorldNodeEffect>(parms->fEffect))
        effect->SwitchOn();
}

void FaSwitchOffEffect(CFFaSwitchOffEffect* parms)
{
    if (auto* effect = frScriptNodeAs<CFWorldNodeEffect>(parms->fEffect))
        effect->SwitchOff();
}

void FaRestartEffect(CFFaRestartEffect* parms)
{
    if (auto* effect = frScriptNodeAs<CFWorldNodeEffect>(parms->fEffect))
        effect->Restart();
}

// The mesh's client is registered with the block, so the mesh is loaded while the world holds it.
void FaSetPropMesh(CFFaSetPropMesh* parms)
{
    auto* prop = frScriptNodeAs<CFWorldNodeProp>(parms->fProp);
    if (prop && prop->fActorResource)
        prop->fActorResource->SetMesh(parms->fMesh.crc, 0);
}

// Only an actor that plays through its animation queue: one bound to an
// animation set and not driven by an animation tree.
void FaPlayAnim(CFFaPlayAnim* parms)
{
    auto* prop = frScriptNodeAs<CFWorldNodeProp>(parms->fProp);
    auto* actor = prop ? dynamic_cast<CFAnimatingActorResource*>(prop->fActorResource) : nullptr;
    if (!actor || !(actor->fActorFlags & FACTOR_HASANIMSET) || (actor->fActorFlags & FACTOR_ANIMTREE))
        return;
    actor->PlayAnimOfType(parms->fSegmentType, parms->fLoop ? FANIMLOOP_VARIANTS : FANIMLOOP_ONCE, FANIMIGNORE_NONE,
                          parms->fFlag ? 0x80000000u : 0u, -1, 0.12f, 1.0f, 0.0f, nullptr);
}

void FaSetLightColour(CFFaSetLightColour* parms)
{
    auto* light = frScriptNodeAs<CFWorldNodeLight>(parms->fLight);
    if (!light)
        return;
    for (int c = 0; c < 3; ++c)
        light->fColour[c] = parms->fColour[c];
    if (light->fLightSource)
        baSetLightColour(&light->fLightSource->fLight, parms->fColour[0], parms->fColour[1], parms->fColour[2]);
}
