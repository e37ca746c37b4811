// The start-up commands, each reading the values of its setting in the order given.
#include "feCore/fStartupCommands.h"

#include <cstring>

#include "bKernel/bFile.h"
#include "bKernel/bString.h"
#include "feCore/CFEnvironmentVars.h"
#include "feCore/CFModeStack.h"
#include "feCore/CFPackageHandler.h"
#include "feCore/CFStreamHandler.h"
#include "feCore/fSystemVars.h"
#include "frRuntime/CFMode_World.h"

constexpr EFPackagePriority FSTARTUP_PACKAGE_PRIORITY = FPACKAGEPRIORITY_TOP;

// The search path outlives the settings list, which is freed before the
// kernel stops: its entries point at copies. A value fits, as the argument it
// came from did.
static char fSearchPaths[BFILE_MAX_SEARCH_PATHS][FENVVAR_ARGUMENT_SIZE];

void ProcessEnvCommands()
{
    int cursor = 0;
    for (int entry = 0; entry < BFILE_MAX_SEARCH_PATHS; entry++) {
        const char* path = feEnvVars->FindVarVal(FSYSCMD_ADDSEARCHPATH_STR, &cursor);
        if (!path)
            break;
        bkStringNPrintf(fSearchPaths[entry], sizeof fSearchPaths[entry], "%s", path);
        bFileSearchPath[entry] = fSearchPaths[entry];
        if (bFileSearchPaths < entry + 1)
            bFileSearchPaths = entry + 1;
    }
}

const char* fSplitWorldPath(char* value, char (&directory)[FWORLD_DIRECTORY_SIZE])
{
    for (char* c = value; *c; c++)
        if (*c == '/')
            *c = '\\';
    const char* path = value[0] == '\\' ? value + 1 : value;
    directory[0] = 0;
    const char* last = std::strrchr(path, '\\');
    if (!last)
        return path;
    size_t length = size_t(last - path);
    if (length > FWORLD_DIRECTORY_SIZE - 1)
        length = FWORLD_DIRECTORY_SIZE - 1;
    std::memcpy(directory, path, length);
    directory[length] = 0;
    return last + 1;
}

// Hands a world mode made at start-up its world.
static void fSetWorld(CFMode* mode, const char* worldName, const char* directory)
{
    if (CFMode_World* world = dynamic_cast<CFMode_World*>(mode))
        world->SetWorld(worldName, directory, nullptr);
}

void ProcessModeEnvCommands()
{
    int cursor = 0;
    while (const char* name = feEnvVars->FindVarVal(FSYSCMD_MODE_STR, &cursor))
        feModeStack->Push(name, nullptr);

    bool worldMade = false;
    cursor = 0;
    while (char* value = feEnvVars->FindVarVal(FSYSCMD_WORLD_STR, &cursor)) {
        CFMode* mode = feModeStack->Push(FWORLD_MODE_CLASS, nullptr);
        if (!mode)
            continue;
        char directory[FWORLD_DIRECTORY_SIZE];
        const char* worldName = fSplitWorldPath(value, directory);
        fSetWorld(mode, worldName, directory);
        worldMade = true;
    }
    if (!worldMade) {
        // The default world is used whole, without the directory split.
        const char* world =
            feEnvVarString(FSYSSTR_DEFAULTWORLD_STR, FSYSSTR_DEFAULTWORLD_SHORTSTR, FSYSSTR_DEFAULTWORLD_VAL);
        if (*world) {
            if (CFMode* mode = feModeStack->Push(FWORLD_MODE_CLASS, nullptr))
                fSetWorld(mode, world, "");
        }
    }

    cursor = 0;
    while (const char* package = feEnvVars->FindVarVal(FSYSCMD_PACKAGE_STR, &cursor))
        fePackageHandler->SetPackagePriority(package, FSTARTUP_PACKAGE_PRIORITY, nullptr, 0);
    cursor = 0;
    while (const char* package = feEnvVars->FindVarVal(FSYSCMD_STREAMPAK_STR, &cursor))
        feStreamHandler->LoadStreamPackage(package);
}
