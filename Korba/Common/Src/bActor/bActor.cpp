// The actor module's start-up and shutdown.
#include "bActor/bActor.h"

#include "bActor/bLight.h"
#include "bActor/bMesh.h"
#include "bActor/bSet.h"
#include "bActor/bStencilShadow.h"

TBActorModuleParts bActorModuleParts = {{
    {bInitActorPlatformSpecific, bShutdownActorPlatformSpecific},
    {bInitLights, bShutdownLights},
    {bInitSet, bShutdownSet},
    {bInitCamera, bShutdownCamera},
    {bInitExtras, bShutdownExtras},
}};

int bInitActor()
{
    // Every part but the extras must start; a failure stops the ones before it.
    const int checked = BACTOR_MODULE_PARTS - 1;
    for (int i = 0; i < checked; i++) {
        if (!bActorModuleParts.part[i].init()) {
            while (i--)
                bActorModuleParts.part[i].shutdown();
            return 0;
        }
    }
    bActorModuleParts.part[checked].init();
    bStencilShadowsOn = 0;
    return 1;
}

void bShutdownActor()
{
    for (int i = BACTOR_MODULE_PARTS; i--;)
        bActorModuleParts.part[i].shutdown();
}
