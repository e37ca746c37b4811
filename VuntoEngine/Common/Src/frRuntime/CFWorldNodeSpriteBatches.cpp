// The sprite-batches node: texture clients, bounds and the batches' strips.
#include "frRuntime/CFWorldNodeSpriteBatches.h"

#include <algorithm>
#include <cmath>

#include "bDisplay/bPrimitive.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bSprite.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "feCore/CFResource.h"
#include "feCore/CFResourceHandler.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/frRenderStateBlock.h"
#include "frRuntime/frRuntime.h"

namespace {

// Draws a sector's flat sprites, one triangle strip for each batch that has visible sprites.
// RegisterResourceClients gives the batches their texture clients, and Render_Foreground reads the
// textures from them, builds each strip in the world's sprite pool and draws it before the next
// batch reuses the same memory. CalculateBounds works from the same sprite records. The batches
// lie in the pool as well, so it must outlive the node, whose destructor still goes through them.
constexpr uint32_t FWORLDNODE_KEEPRENDERSTATES = FWORLDNODE_PROPUSER;
constexpr int FBLEND_NONE = 4;   // the blend mode drawn without blending

}   // namespace

CFWorldNodeSpriteBatches::CFWorldNodeSpriteBatches()
    : CFWorldNodeAdvanced(FWORLDNODETYPE_SPRITEBATCHES, FWORLDNODESUBTYPE_DEFAULT)
{
    SetPollingFlags(FNODEPOLL_FOREGROUND | FNODEPOLL_VISIBLE,
                    FNODEPOLL_FOREGROUND | FNODEPOLL_TESTVISIBILITY | FNODEPOLL_VISIBLE);
    fFlags |= FWORLDNODE_SHOWN | FWORLDNODE_ENABLED | FWORLDNODE_STATIC;
}

CFWorldNodeSpriteBatches::~CFWorldNodeSpriteBatches() { fReleaseClients(); }

void CFWorldNodeSpriteBatches::RegisterResourceClients(CFMode_World* world, unsigned int globalPackageCrc,
                                                       unsigned int sectorPackageCrc)
{
    CFWorldNodeAdvanced::RegisterResourceClients(world, globalPackageCrc, sectorPackageCrc);
    // Without a handler the batches keep null clients and are drawn with a null texture.
    if (!feResourceHandler)
        return;
    for (int b = 0; b < fBatchCount; b++) {
        TFSpriteBatch& batch = fBatches[b];
        // A batch that already has its client is passed over, so calling this again adds nothing.
        if (!batch.textureCRC || batch.textureClient)
            continue;
        auto* client = new ("File", 0, FALLOC_RUNTIME) CFTextureResource(0, batch.textureCRC);
        // The pointer kept, and later released, is the one the registration returns, not
        // necessarily the one made above.
        batch.textureClient = static_cast<CFTextureResource*>(fRegisterResourceClientEx(
            client, world, globalPackageCrc, sectorPackageCrc, EFDeployLocation(batch.deployLocation), 1));
    }
}

void CFWorldNodeSpriteBatches::UnregisterResourceClients()
{
    fReleaseClients();
    CFWorldNodeAdvanced::UnregisterResourceClients();
}

void CFWorldNodeSpriteBatches::fReleaseClients()
{
    // Binding a reference lets the null below reach the batch itself. That makes a second call
    // harmless, as when the destructor follows UnregisterResourceClients, and lets a later
    // registration create the client anew.
    for (int b = 0; b < fBatchCount; b++)
        if (CFTextureResource*& client = fBatches[b].textureClient) {
            client->Release();
            client = nullptr;
        }
}

int CFWorldNodeSpriteBatches::CalculateBounds()
{
    // Bounds from the record stand, and the radius is left as it is too.
    if (fFlags & FWORLDNODE_BOUNDSGIVEN)
        return 0;
    bool any = false;
    for (int b = 0; b < fBatchCount; b++)
        for (int s = 0; s < fBatches[b].spriteCount; s++) {
            const TFSprite& sprite = fBatches[b].sprites[s];
            // The width serves for both x and z, the height for y. A sprite at (10, 0, 0) with
            // width 2 and height 1 gives x 8 to 12, y -1 to 1 and z -2 to 2.
            const float half[3] = {sprite.width, sprite.height, sprite.width};
            for (int axis = 0; axis < 3; axis++) {
                const float low = sprite.position[axis] - half[axis], high = sprite.position[axis] + half[axis];
                // The first sprite sets the box instead of widening it, so whatever fBounds held
                // before has no influence.
                fBounds.min[axis] = any ? std::min(fBounds.min[axis], low) : low;
                fBounds.max[axis] = any ? std::max(fBounds.max[axis], high) : high;
            }
            any = true;
        }
    // Without sprites the box shrinks to the origin and the radius becomes 0.
    if (!any)
        for (int axis = 0; axis < 3; axis++)
            fBounds.min[axis] = fBounds.max[axis] = 0.0f;
    float square = 0.0f;
    for (int axis = 0; axis < 3; axis++) {
        // The radius reaches from the origin, not from the box's centre, to the farthest corner.
        // For x 8 to 12, y -1 to 1 and z -2 to 2 it is the root of 144 + 1 + 4, about 12.2.
        const float largest = std::max(std::fabs(fBounds.min[axis]), std::fabs(fBounds.max[axis]));
        square += largest * largest;
    }
    fBoundingRadius = std::sqrt(square);
    return 1;
}

void CFWorldNodeSpriteBatches::Render_Foreground(TFRoomViewInfo*)
{
    CFMode_World* const world = fGetWorld();
    if (fBatchCount < 1 || !world || !world->fSpritePool)
        return;
    const bool keepStates = fFlags & FWORLDNODE_KEEPRENDERSTATES;
    // The node's own state block takes precedence over the defaults. Unless the keep flag is set,
    // the batches' blend modes are still applied on top of it.
    if (fRenderStateClass) {
        frSetRenderStateBlock(reinterpret_cast<CECBaseRenderStateBlock*>(fRenderStateClass));
    } else if (!keepStates) {
        bdSetRenderState(BDRENDERSTATE_TEXTUREWRAP, 12, 0);
        bdSetRenderState(BDRENDERSTATE_BLENDMODE, 0, 0);
        bdSetRenderState(BDRENDERSTATE_ALPHABLEND, 1, 0);
        bdSetRenderState(BDRENDERSTATE_ZWRITE, 0, 0);
        bdSetRenderState(BDRENDERSTATE_ZCOMPARE, 2, 0);
        bdSetRenderState(BDRENDERSTATE_LIGHTING, 0, 0);
    }
    bdSetIdentityObjectMatrix();
    auto* const scratch = static_cast<_TBPrimVertex2D*>(world->fSpritePool);
    const _TBTexture* lastTexture = nullptr;
    // A null texture is a valid first value and equals the initial lastTexture. Without this flag
    // such a batch would be drawn with whatever texture was bound before.
    bool textureSet = false;
    for (int b = 0; b < fBatchCount; b++) {
        const TFSpriteBatch& batch = fBatches[b];
        // Needed for each batch, because drawing the previous one left the sprite projection set
        // while bdDrawFlatSprite is to run under the perspective one.
        bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);
        _TBTexture* const texture = batch.textureClient ? batch.textureClient->fTexture : nullptr;
        if (!textureSet || texture != lastTexture) {
            bdSetTexture(0, texture);
            lastTexture = texture;
            textureSet = true;
        }
        // Comparing with the batch before is enough: even a batch that ends up drawing nothing has
        // passed through here and set its states.
        if ((b == 0 || batch.renderMode != fBatches[b - 1].renderMode) && !keepStates) {
            if (batch.renderMode == FBLEND_NONE) {
                bdSetRenderState(BDRENDERSTATE_ALPHABLEND, 0, 0);
                bdSetRenderState(BDRENDERSTATE_ZWRITE, 1, 0);
            } else {
                bdSetRenderState(BDRENDERSTATE_BLENDMODE, unsigned(batch.renderMode), 0);
                bdSetRenderState(BDRENDERSTATE_ALPHABLEND, 1, 0);
                bdSetRenderState(BDRENDERSTATE_ZWRITE, 0, 0);
            }
        }
        // The scratch holds the draw capacity's sprites; a batch beyond it draws its first ones.
        const int sprites = std::min(batch.spriteCount, int(world->fSpriteDrawCapacity));
        int count = 0;
        for (int s = 0; s < sprites; s++) {
            TFSprite& sprite = batch.sprites[s];
            // Leaves room for the two joining vertices from the second sprite on. The first fills
            // 0 to 3, the second 6 to 9 with 4 and 5 as the join, so n visible sprites take 6n - 2
            // vertices.
            _TBPrimVertex2D* const out = scratch + count + (count ? 2 : 0);
            // A sprite that yields no quad leaves count alone, so the next one reuses its place
            // and no join is made for it.
            if (!bdDrawFlatSprite(sprite.position, sprite.width, sprite.height, sprite.rotation, nullptr,
                                  sprite.bytes[0], sprite.bytes[1], sprite.colour[0], sprite.colour[1],
                                  sprite.colour[2], sprite.colour[3], out, sprite.value2))
                continue;
            if (count) {
                // A degenerate join: the last sprite's last vertex, then this one's first.
                out[-2] = out[-3];
                // Has to follow the sprite's drawing, which fills out[0].
                out[-1] = out[0];
                count += 2;
            }
            count += 4;
        }
        if (!count)
            continue;
        // The vertices in the scratch are already worked out, so the strip is drawn under the
        // sprite projection and not the perspective one.
        bdSetProjectionMode(BDPROJECTION_SPRITE, 0);
        bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, scratch, count, BVERTTYPE_SINGLE2D);
    }
}
