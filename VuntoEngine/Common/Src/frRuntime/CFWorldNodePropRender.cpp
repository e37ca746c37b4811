// The prop's frame: its update, its bounds, its lighting and its three render passes.
#include <cmath>
#include <cstring>

#include "bActor/bLight.h"
#include "bActor/bStencilShadow.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bView.h"
#include "bKernel/bDebug.h"
#include "bMaths/bMathsMatrix.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFLightingContext.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeLight.h"
#include "frRuntime/CFWorldNodeProp.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frRuntime/CFWorldSector.h"
#include "frRuntime/frLightingRig.h"
#include "frRuntime/frRenderStateBlock.h"

namespace {

// Lighting mode of a world whose nodes are lit by rigs of their own.
constexpr int FWORLD_LIGHTS_PERNODE = 2;
// A box wholly beyond this on an axis is measured from its centre.
constexpr float FPROP_FARBOUNDS = 500.0f;
// The light map is drawn a little in front of the surface it lies on.
constexpr float FPROP_LIGHTMAP_ZBIAS = -0.02f;
constexpr uint32_t FPROP_QUIET_MODULES = 8;   // the display's messages

}   // namespace

// The callers test fInstance first; there is no null check here. The result is stored as a signed
// 16-bit value in an unsigned field, so -1 is kept as 0xFFFF.
void CFWorldNodeProp::fCopyClippingHint(CFActorResource* resource) const
{
    resource->fInstance->visibility = uint16_t(int16_t(fVisibilityResult));
}

void CFWorldNodeProp::Update()
{
    // Without an action list the base update is skipped altogether, so work added to
    // CFWorldNode::Update does not reach such a prop.
    if (fActionList)
        CFWorldNode::Update();
    if (fActorResource) {
        // The hint goes in before the actor advances, so the instance holds the node's current
        // frustum result during its Update.
        if (fActorResource->fInstance)
            fCopyClippingHint(fActorResource);
        fActorResource->Update(CFSystem::deltaT60ths);
    }
    if (fLightMapResource)
        fLightMapResource->Update(CFSystem::deltaT60ths);
    // CalculateBounds returns 0 until the instance exists, so the pending bit stays set and the
    // next Update tries again. Bounds given with the node are not overwritten here.
    if ((fPropFlags & FPROP_BOUNDSPENDING) && !(fFlags & FWORLDNODE_BOUNDSGIVEN) && CalculateBounds())
        fPropFlags &= ~FPROP_BOUNDSPENDING;
}

// The radius is measured from the node's origin, not from the middle of the box: each axis gives
// its larger absolute end. A box from (-3, 0, 0) to (1, 4, 0) has reach 3, 4, 0 and radius 5, or
// 10 at scale 2.
int CFWorldNodeProp::CalculateBounds()
{
    if (!fActorResource || !fActorResource->fInstance)
        return 0;
    const _TBActorInstance* instance = fActorResource->fInstance;
    float reach[3];
    bool far = false;
    for (int axis = 0; axis < 3; axis++) {
        fBounds.min[axis] = instance->boundsMin[axis];
        fBounds.max[axis] = instance->boundsMax[axis];
        reach[axis] = std::fmax(std::fabs(instance->boundsMin[axis]), std::fabs(instance->boundsMax[axis]));
        // One axis is enough. A box from 600 to 700 on x counts as far, one from -100 to 700 does
        // not.
        far = far || instance->boundsMin[axis] > FPROP_FARBOUNDS || instance->boundsMax[axis] < -FPROP_FARBOUNDS;
    }
    float scale = 1.0f;
    // The largest component is used so that the sphere still encloses an unevenly scaled actor.
    if (fTransform)
        scale = std::fmax(fTransform->fScale[0], std::fmax(fTransform->fScale[1], fTransform->fScale[2]));
    fBoundingRadius = std::sqrt(reach[0] * reach[0] + reach[1] * reach[1] + reach[2] * reach[2]) * scale;
    // The flag is also cleared, so bounds calculated again after an animation set changes do not
    // keep an outdated answer.
    if (fDrawDistance > 0.0f && far)
        fFlags |= FWORLDNODE_PROPBOUNDS;
    else
        fFlags &= ~FWORLDNODE_PROPBOUNDS;
    return 1;
}

// Leaves the current lights and ambient as they are unless the prop is lit and its sector's world
// is in the per-node mode. That mode is read from the sector's world, while the rigs and colours
// come from the current world.
void CFWorldNodeProp::fApplyLighting(bool refillOwnRig)
{
    CFWorldSector* const sector = fSector;
    if (!(fPropFlags & FPROP_LIT) || !sector || !sector->fWorld || sector->fWorld->fLightsMode != FWORLD_LIGHTS_PERNODE)
        return;
    CFMode_World* const world = frCurrentWorld(this);
    if (!world)
        return;
    TFColour colour = world->fAmbientColour;
    if (!fLightingRig) {
        // The rig the render step filled for the camera this frame.
        world->CFMode_World::SetDefaultLightingRig();
    } else {
        if (refillOwnRig)
            world->GetMostInfluentialLights(this, fLightingRig, fLightMask, nullptr);
        // The rig has to be filled before it is set. The colour starts as the world's ambient and
        // is handed to GetAmbientLight by address, so a prop with its own rig can get a different
        // one.
        world->SetLightingRig(fLightingRig);
        world->GetAmbientLight(this, &colour, nullptr);
    }
    baSetAmbientLight(colour.red, colour.green, colour.blue);
}

// When this returns false, saved has not been written, so fLeaveView may be called only after a
// true result.
bool CFWorldNodeProp::fEnterView(CFActorResource* actor, TFRoomViewInfo* view, float saved[4][4])
{
    if (!view || !(view->viewFlags & FROOMVIEW_WARPED))
        return false;
    // The position is marked stale first, so that PreparePosition works it out afresh and does not
    // leave a matrix from an earlier draw. The save comes between that and the multiplication, and
    // so holds the matrix without the view's.
    actor->fActorFlags = (actor->fActorFlags | FACTOR_POSITIONDIRTY) & ~FACTOR_POSITIONPREPARED;
    actor->PreparePosition();
    _TBActorInstance* instance = actor->fInstance;
    std::memcpy(saved, instance->objectMatrix, sizeof instance->objectMatrix);
    // The room is seen through warping portals: carry it back into real space.
    bmMatMultiply(instance->objectMatrix, view->inverseMatrix, instance->objectMatrix);
    return true;
}

// Restores the matrix alone; the position flags that fEnterView changed are not put back.
void CFWorldNodeProp::fLeaveView(CFActorResource* actor, const float saved[4][4])
{
    std::memcpy(actor->fInstance->objectMatrix, saved, sizeof actor->fInstance->objectMatrix);
}

void CFWorldNodeProp::Render_Midground(TFRoomViewInfo* view)
{
    if (!fActorResource || !fActorResource->fInstance)
        return;
    fCopyClippingHint(fActorResource);
    bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);
    TBMatrix saved;
    const bool viewed = fEnterView(view, saved);
    // A state block on the node takes precedence. Without one, a node flagged FWORLDNODE_PROPUSER
    // draws with the states already in force, and the rest get opaque defaults with Z writing on.
    if (fRenderStateClass) {
        frSetRenderStateBlock(reinterpret_cast<CECBaseRenderStateBlock*>(fRenderStateClass));
    } else if (!(fFlags & FWORLDNODE_PROPUSER)) {
        bdSetRenderState(BDRENDERSTATE_ZWRITE, 1, 0);
        bdSetRenderState(BDRENDERSTATE_ZCOMPARE, 2, 0);
        bdSetRenderState(BDRENDERSTATE_ALPHABLEND, 0, 0);
        bdSetRenderState(BDRENDERSTATE_BLENDMODE, 0, 0);
        bdSetRenderState(BDRENDERSTATE_LIGHTING, (fPropFlags & FPROP_LIT) ? 1 : 0, 0);
    }
    // The own rig is refilled here, and Render_Foreground relies on that when the node also polls
    // Midground.
    fApplyLighting(true);
    fActorResource->RenderSolidPass();
    fActorResource->RenderCKeyPass();
    // Anything that reads the instance after this pass must find the real-space matrix again.
    if (viewed)
        fLeaveView(saved);
}

void CFWorldNodeProp::Render_Foreground(TFRoomViewInfo*)
{
    if (!fActorResource || !fActorResource->fInstance)
        return;
    fCopyClippingHint(fActorResource);
    bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);
    if (fRenderStateClass) {
        frSetRenderStateBlock(reinterpret_cast<CECBaseRenderStateBlock*>(fRenderStateClass));
    } else if (!(fFlags & FWORLDNODE_PROPUSER)) {
        // Z writing and the blend mode are not set here, unlike in the solid pass, and keep their
        // current values.
        bdSetRenderState(BDRENDERSTATE_ZCOMPARE, 2, 0);
        bdSetRenderState(BDRENDERSTATE_ALPHABLEND, 1, 0);
        bdSetRenderState(BDRENDERSTATE_LIGHTING, (fPropFlags & FPROP_LIT) ? 1 : 0, 0);
    }
    // The Midground pass filled the own rig this frame when it ran.
    fApplyLighting(!(fPollingFlags & FNODEPOLL_MIDGROUND));
    fActorResource->RenderAlphaPass();
    CFActorResource* const lightMap = fLightMapResource;
    // The light map consists of solid geometry, so without a solid pass there is nothing to lay
    // over the actor.
    if (!lightMap || !lightMap->fInstance || !(lightMap->fActorFlags & FACTOR_SOLIDPASS))
        return;
    fCopyClippingHint(lightMap);
    bdSetZBias(FPROP_LIGHTMAP_ZBIAS);
    bkPushVerboseLevel(BDVERBOSE_ASSERTS, FPROP_QUIET_MODULES, 0);
    // The lock holds alpha blending at its present value while the light map's own solid pass
    // runs.
    bdLockRenderState(BDRENDERSTATE_ALPHABLEND);
    bdSetRenderState(BDRENDERSTATE_ZCOMPARE, 2, 0);
    bdSetRenderState(BDRENDERSTATE_BLENDMODE, 2, 0);
    bdSetRenderState(BDRENDERSTATE_CULL, 1, 0);
    lightMap->RenderSolidPass();
    // Lock, message level and Z bias are undone in the reverse order of their setting. A return
    // added in between would leak them into whatever is drawn next.
    bdUnlockRenderState(BDRENDERSTATE_ALPHABLEND);
    bkPopVerboseLevel();
    bdSetZBias(0.0f);
}

void CFWorldNodeProp::Render_Extra(TFRoomViewInfo* view)
{
    CFActorResource* const shadow = fShadowResource;
    if (!(fPropFlags & FPROP_SHADOW) || !shadow || !shadow->fInstance)
        return;
    fCopyClippingHint(shadow);
    TBMatrix saved;
    // The view is entered on the main actor, even when the shadow is a separate one, and before
    // CopyStateFrom takes that actor's state.
    const bool viewed = fActorResource && fActorResource->fInstance && fEnterView(view, saved);
    // The shadow may be the actor itself, and then there is nothing to copy.
    if (shadow != fActorResource && fActorResource)
        shadow->CopyStateFrom(fActorResource, 0);
    CFMode_World* const world = frCurrentWorld(this);
    TFLightingRig* rig = fLightingRig;
    // The world's default rig may be missing too; the loop below then draws nothing.
    if (!rig) {
        rig = world ? world->fDefaultLightingRig : nullptr;
    } else if (world && (!(fPropFlags & FPROP_LIT) ||
                         !(fPollingFlags & (FNODEPOLL_MIDGROUND | FNODEPOLL_FOREGROUND)))) {
        // Refilled here where fApplyLighting cannot have done it: it returns early for an unlit
        // prop, and a prop that polls neither Midground nor Foreground does not get that far.
        world->GetMostInfluentialLights(this, rig, fLightMask, nullptr);
    }
    // Between the shadow actions the pass counts the actor as a shadow volume;
    // outside them it draws the actor as it is.
    for (int i = 0; rig && i < rig->count; i++) {
        // The actor is rendered once per rig entry, so a rig with three lights costs three passes.
        CFLightsource* const source = rig->lights[i].light ? rig->lights[i].light->fLightSource : nullptr;
        baSetStencilShadowLight(source ? &source->fLight : nullptr);
        shadow->RenderSolidPass();
    }
    // Ends the shadow actions, so that later solid passes draw ordinary geometry again.
    baSetStencilShadowLight(nullptr);
    if (viewed)
        fLeaveView(saved);
}
