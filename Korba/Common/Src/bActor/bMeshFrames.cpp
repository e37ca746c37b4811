// Animated textures of an actor's meshes: one frame, or the frame at a time,
// for every batch texture with more than one frame.
#include "bActor/bMesh.h"
#include "bActor/bSoftSkin.h"
#include "bDisplay/bTexture.h"

namespace {

int bSetMeshFrames(_TBActorNode* first, int value, bool byTime)
{
    int set = 0;
    _TBActorNode* node = first;
    do {
        // Textures are set only for this one node type, but the children of every node are walked.
        if (node->type == BACTORNODE_MESH && node->mesh) {
            for (int32_t b = 0; b < node->mesh->batchCount; b++)
                for (_TBTexture* texture : node->mesh->batches[b].texture)
                    set |= bSetAnimatedTextureFrame(texture, value, byTime);
        }
        if (node->firstChild)
            set |= bSetMeshFrames(node->firstChild, value, byTime);
        node = node->next;
    } while (node != first);
    return set;
}

int bSetActorFrames(_TBActor* actor, int value, bool byTime)
{
    int set = bSetMeshFrames(actor->rootNode, value, byTime);
    // A soft-skinned actor also has textures outside the node meshes, so both results are joined.
    if (actor->flags & BACTORFLAG_SOFTSKIN)
        set |= bSetSoftSkinTextureFrames(actor, value, byTime);
    return set;
}

}   // namespace

int bSetAnimatedTextureFrame(_TBTexture* texture, int value, bool byTime)
{
    // Null batch textures arrive here as a matter of course, so callers need no test of their own.
    if (!texture || texture->frames <= 1)
        return 0;
    if (byTime)
        bdSetTextureFrameByTime(texture, value);
    else
        bdSetTextureFrame(texture, value);
    return 1;
}

int baSetActorTextureFrames(_TBActor* actor, int frame) { return bSetActorFrames(actor, frame, false); }

int baSetActorTextureFramesByTime(_TBActor* actor, int time) { return bSetActorFrames(actor, time, true); }
