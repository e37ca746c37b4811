/*
 * Runs three static set-up calls in turn and keeps no state itself.
 */
#include "Props/PropGlobals.h"

#include "Props/CFruitCollectible.h"
#include "Props/CPropPowerPellet.h"

void GlobalInitProps()
{
    CCollectible::InitRenderStateBlocks();
    CFruitCollectible::InitRenderStateBlock();
    CPropPowerPellet::GlobalInit();
}
