// The game's hooks into the engine's start-up and shutdown, as far as the
// game is built: its name and display flag, the world runtime, the master
// package, the sector-package blocks and search path, the frame rate and the
// pushes of its first modes.
#include "bKernel/bDebug.h"
#include "bKernel/bFile.h"
#include "bKernel/bString.h"
#include "feCore/CFEnvironmentVars.h"
#include "feCore/CFModeStack.h"
#include "feCore/CFPackageHandler.h"
#include "feCore/CFSystem.h"
#include "feCore/feClient.h"
#include "frRuntime/frRuntime.h"

constexpr const char* GAME_TITLE = "Gulpovia";
constexpr uint32_t GAME_DISPLAYFLAGS = 0x8;
constexpr int GAME_ENTITYCLASSES = 366;
constexpr float GAME_FRAMERATE = 60.0f;
constexpr const char* GAME_MASTERPACKAGE = "allpaks";
constexpr const char* GAME_SECTORGROUP = "sectorpackages";
constexpr int GAME_SECTORBLOCKS = 3;
constexpr int GAME_SECTORBLOCKSIZE = 1843200;
constexpr const char* GAME_PACKAGEFOLDER = "Packages";
// The group level worlds give their sector packages.
constexpr const char* GAME_WORLDGROUP = "worldpackages";

void feClientInit(int32_t*, uint32_t*, void**) {}

void feRegisterClientClasses()
{
    bkSetVerboseLevel(BDVERBOSE_NONE, 0xFFFFFFFF, 1);
    feSystem->fAppName = GAME_TITLE;
    feSystem->fDisplayFlags |= GAME_DISPLAYFLAGS;
    frInitRuntimeEx(GAME_ENTITYCLASSES);
}

void feClientEnterMainLoop()
{
    // Packages may load until the heap is full.
    fePackageHandler->fMemoryMargin = 0;
    fePackageHandler->SetMasterPackage(GAME_MASTERPACKAGE);
    fePackageHandler->AddReservedBlockGroup(GAME_SECTORBLOCKS, GAME_SECTORBLOCKSIZE, GAME_SECTORGROUP, true);
    bkSetFileSearchPath(BFILESEARCH_NAMEFIRST, 1, GAME_PACKAGEFOLDER);
    feSystem->fTargetFrameRate = GAME_FRAMERATE;
    feModeStack->Push("CMode_Overlays", nullptr);
    feModeStack->Push("CMode_Game", nullptr);
}

void feClientExitMainLoop() { fePackageHandler->ClearReservedBlocks(bkStringCRC(GAME_WORLDGROUP, 0)); }

void feClientShutdown() {}
