// The drawn effects' shared helpers.
#include "frRuntime/frEffectDraw.h"

#include "bDisplay/bRenderState.h"
#include "feCore/CFResource.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNode.h"
#include "frRuntime/frRenderStateBlock.h"
#include "frRuntime/frSchemaFields.h"

namespace {

// Works out what one effect draw needs: its texture, its render states and the motion its points
// start with. The three helpers never call one another and keep no data between calls, so they
// need no set order. Render states set here are not restored afterwards.
constexpr uint32_t FWORLDNODE_KEEPRENDERSTATES = FWORLDNODE_PROPUSER;

}   // namespace

_TBTexture* frEffectTexture(const TFResourceReference& reference)
{
    // The classes' shared form registers a plain resource of the texture
    // type; a texture client serves as well.
    if (const auto* texture = dynamic_cast<const CFTextureResource*>(reference.client))
        return texture->fTexture;
    // A null client fails both casts and gives null. The type is tested first because the cast of
    // fResource checks nothing.
    const auto* resource = dynamic_cast<const CFResource*>(reference.client);
    return resource && resource->fType == FRESOURCECLIENT_TEXTURE ? static_cast<_TBTexture*>(resource->fResource)
                                                                  : nullptr;
}

void frApplyEffectStates(CFWorldNode* node, int blendMode)
{
    // The node's own block wins, and blendMode is then ignored.
    if (node->fRenderStateClass) {
        frSetRenderStateBlock(reinterpret_cast<CECBaseRenderStateBlock*>(node->fRenderStateClass));
        return;
    }
    if (node->fFlags & FWORLDNODE_KEEPRENDERSTATES)
        return;
    bdSetRenderState(BDRENDERSTATE_LIGHTING, 0, 0);
    bdSetRenderState(BDRENDERSTATE_ZWRITE, 0, 0);
    bdSetRenderState(BDRENDERSTATE_ALPHABLEND, blendMode == FEFFECT_BLEND_NONE ? 0 : 1, 0);
    bdSetRenderState(BDRENDERSTATE_BLENDMODE, unsigned(blendMode), 0);
}

bool frInheritedVelocity(const CFTransform* transform, bool inherit, float out[4])
{
    // Cleared before any return, so out holds a usable zero even when the result is false.
    out[0] = out[1] = out[2] = out[3] = 0.0f;
    if (!inherit || !transform || !(transform->fFlags & FTRANSFORM_MOVING))
        return false;
    // This unchecked downcast relies on the FTRANSFORM_MOVING test above. A stored 0.5 comes out
    // as 30 per second.
    const auto* moving = static_cast<const CFMovingTransform*>(transform);
    // Moving transforms keep their velocity per sixtieth of a second.
    for (int axis = 0; axis < 3; axis++)
        out[axis] = moving->fVelocity[axis] * 60.0f;
    return true;
}
