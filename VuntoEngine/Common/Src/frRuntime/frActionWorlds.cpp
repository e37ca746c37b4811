// The script actions that open and close whole worlds and switch the
// actors' stencil shadows.
#include <strings.h>

#include <cstring>

#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "bActor/bStencilShadow.h"
#include "feCore/CFModeStack.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/frScriptNodeReference.h"

// The world's data client is registered with the block; the push takes effect
// when the mode stack next runs its queue.
void FaLoadWorld(CFFaLoadWorld* parms)
{
    if (!frCurrentWorld())
        return;
    auto* world = dynamic_cast<CFMode_World*>(feModeStack->Push("CFMode_World", nullptr));
    if (!world)
        return;
    // "directory\name", or a name alone in the empty directory.
    char directory[sizeof(parms->fWorldName)] = "";
    const char* name = parms->fWorldName;
    if (const char* slash = strrchr(parms->fWorldName, '\\')) {
        memcpy(directory, parms->fWorldName, size_t(slash - parms->fWorldName));
        directory[slash - parms->fWorldName] = '\0';
        name = slash + 1;
    }
    world->SetWorld(name, directory, nullptr);
}

void FaCloseWorld(CFFaCloseWorld* parms)
{
    CFMode_World* current = frCurrentWorld();
    if (!current)
        return;
    if (!parms->fWorldName[0]) {
        feModeStack->ExtractMode(current, nullptr);
        return;
    }
    for (int i = 0; i < feModeStack->fModeCount; ++i) {
        CFMode* mode = feModeStack->fModes[i];
        if (!(mode->fModeFlags & FMODEFLAG_WORLD))
            continue;
        if (!strcasecmp(static_cast<CFMode_World*>(mode)->fWorldName, parms->fWorldName)) {
            feModeStack->ExtractMode(mode, nullptr);
            return;
        }
    }
}

void FaEnableStencilShadows(CFFaEnableStencilShadows* parms)
{
    baSetStencilShadowLength(parms->fLength);
    baSetStencilShadowBias(parms->fBias);
    baEnableStencilShadows();
    baBeginStencilShadow();
}

void FaDisableStencilShadows(CFFaDisableStencilShadows* parms)
{
    baEndStencilShadow(parms->fEndValue);
    baDisableStencilShadows();
}
