// The overlay kinds' node factories: the world's defaults for the overlay-set
// and overlay keywords, and the named ones of the variants.
#include "GameSchema/fEntityClasses.h"
#include "frRuntime/CFWorldNodeMeshOverlay.h"
#include "frRuntime/CFWorldNodeOverlaySet.h"
#include "frRuntime/CFWorldNodeStringOverlay.h"
#include "frRuntime/CFWorldNodeTextureOverlay.h"
#include "frRuntime/frNodeFactories.h"
#include "frRuntime/frOverlayFactories.h"
#include "frRuntime/frRuntime.h"

CFWorldNode* frNewOverlayNode(EFWorldNodeType type, EFWorldNodeSubType subType)
{
    if (type == FWORLDNODETYPE_OVERLAYSET)
        return NodeFactory_CFWorldNodeOverlaySet();
    if (type != FWORLDNODETYPE_OVERLAY)
        return nullptr;
    switch (subType) {
    case FWORLDNODESUBTYPE_CONTAINEROVERLAY: return new ("File", 0, FALLOC_RUNTIME) CFWorldNodeOverlay;
    case FWORLDNODESUBTYPE_TEXTUREOVERLAY: return new ("File", 0, FALLOC_RUNTIME) CFWorldNodeTextureOverlay;
    case FWORLDNODESUBTYPE_STRINGOVERLAY: return new ("File", 0, FALLOC_RUNTIME) CFWorldNodeStringOverlay;
    case FWORLDNODESUBTYPE_MESHOVERLAY: return new ("File", 0, FALLOC_RUNTIME) CFWorldNodeMeshOverlay;
    case FWORLDNODESUBTYPE_TEXTUREBOXOVERLAY: return new ("File", 0, FALLOC_RUNTIME) CFWorldNodeTextureBoxOverlay;
    default: return nullptr;
    }
}

CFWorldNode* NodeFactory_CFWorldNodeCircularStringOverlay()
{
    return new ("File", 0, FALLOC_RUNTIME) CFWorldNodeCircularStringOverlay;
}

CFWorldNode* NodeFactory_CFWorldNodeScrollingStringOverlay()
{
    return new ("File", 0, FALLOC_RUNTIME) CFWorldNodeScrollingStringOverlay;
}

CFWorldNode* NodeFactory_CFWorldNodePieChartOverlay()
{
    return new ("File", 0, FALLOC_RUNTIME) CFWorldNodePieChartOverlay;
}
