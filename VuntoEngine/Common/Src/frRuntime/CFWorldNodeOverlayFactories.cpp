// The overlay kinds' node factories: the world's defaults for the overlay-set
// and overlay keywords, and the named ones of the variants.
#include "frRuntime/CFWorldNodeMeshOverlay.h"
#include "frRuntime/CFWorldNodeOverlaySet.h"
#include "frRuntime/CFWorldNodeStringOverlay.h"
#include "frRuntime/CFWorldNodeTextureOverlay.h"
#include "frRuntime/frNodeFactories.h"
#include "frRuntime/frOverlayFactories.h"
#include "frRuntime/frRuntime.h"

#define FR_DEFINE_OVERLAY_FACTORY(nodeClass) \
    CFWorldNode* NodeFactory_##nodeClass() { return new ("File", 0, FALLOC_RUNTIME) nodeClass; }
FR_DEFINE_OVERLAY_FACTORY(CFWorldNodeOverlay)
FR_DEFINE_OVERLAY_FACTORY(CFWorldNodeTextureOverlay)
FR_DEFINE_OVERLAY_FACTORY(CFWorldNodeStringOverlay)
FR_DEFINE_OVERLAY_FACTORY(CFWorldNodeMeshOverlay)
FR_DEFINE_OVERLAY_FACTORY(CFWorldNodeTextureBoxOverlay)
FR_DEFINE_OVERLAY_FACTORY(CFWorldNodeCircularStringOverlay)
FR_DEFINE_OVERLAY_FACTORY(CFWorldNodeScrollingStringOverlay)
FR_DEFINE_OVERLAY_FACTORY(CFWorldNodePieChartOverlay)
#undef FR_DEFINE_OVERLAY_FACTORY
