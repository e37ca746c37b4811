// The game's start-up hooks.
#include "Framework/Main/feClient.h"

#include "FrontEnd/CMode_Frontend.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Modes/CDiskError.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Modes/CMode_Overlays.h"
#include "Framework/Util/UtilDraw.h"
#include "bInput/bRumble.h"
#include "bKernel/bDebug.h"
#include "bKernel/bEvent.h"
#include "bKernel/bFile.h"
#include "bKernel/bString.h"
#include "feCore/CFEnvironmentVars.h"
#include "feCore/CFModeStack.h"
#include "feCore/CFPackageHandler.h"
#include "feCore/CFSystem.h"
#include "feCore/fSettingsCheck.h"
#include "frRuntime/CFEntityClass.h"
#include "frRuntime/frRegistries.h"
#include "frRuntime/frRuntime.h"

_TBEventClient* g_pDiskErrorClient;
_TBEventClient* g_pResetClient;
_TBEventClient* g_pPadChangeClient;

namespace {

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
constexpr const char* GAME_WIDESCREEN = "widescreen";
constexpr const char* GAME_GUIMODE = "CFMode_GUI";
constexpr uint32_t VERBOSE_PRINTERRORS = 1;   // bit 0 of the verbose flags

struct SGameNodeFactory {
    const char* className;
    TFNodeFactory factory;
};

#define GAME_NODE_FACTORY(nodeClass) {#nodeClass, NodeFactory_##nodeClass},
constexpr SGameNodeFactory g_gameNodeFactories[] = {GAME_NODE_CLASSES(GAME_NODE_FACTORY)};
#undef GAME_NODE_FACTORY
static_assert(std::size(g_gameNodeFactories) == GAME_NODE_CLASS_COUNT);

// Error printing off: level 0, every module, flags 0, as three settings in a row.
void QuietenTheLog()
{
    bkSetVerboseLevel(EBVerboseLevel(bVerboseLevel), bVerboseModule, bVerboseFlags & ~VERBOSE_PRINTERRORS);
    bkSetVerboseLevel(BDVERBOSE_NONE, 0xFFFFFFFF, VERBOSE_PRINTERRORS);
    bkSetVerboseLevel(BDVERBOSE_NONE, bVerboseModule, bVerboseFlags & ~VERBOSE_PRINTERRORS);
}

void RegisterModeClasses()
{
    // The engine's world mode class name now makes game worlds.
    feRegisterClass("CFModeStackEntry_World", ClassFactory_CGameMode_World);
    feRegisterClass("CGameMode_World", ClassFactory_CGameMode_World);
    feRegisterClass("CMode_Overlays", ClassFactory_CMode_Overlays);
    feRegisterClass("CMode_Game", ClassFactory_CMode_Game);
    feRegisterClass("CMode_Frontend", ClassFactory_CMode_Frontend);
}

// What a run before this one left in the class table goes, as it was made.
void ReleaseLeftoverEntityClasses()
{
    for (int id = 0; id < fNoofEntityClasses; id++) {
        if (fGlobalEntityClasses[id]) {
            fGlobalEntityClasses[id]->Release();
            fGlobalEntityClasses[id] = nullptr;
        }
    }
}

}   // namespace

void feClientInit(int32_t*, uint32_t*, void**) {}

void feRegisterClientClasses()
{
    QuietenTheLog();
    feSystem->fDisplayFlags |= GAME_DISPLAYFLAGS;
    feSystem->fAppName = GAME_TITLE;
    bkSetVerboseLevel(BDVERBOSE_NONE, bVerboseModule, bVerboseFlags & ~VERBOSE_PRINTERRORS);
    // Acted on when the main loop starts.
    if (feEnvVars)
        feEnvVars->FindVarVal(GAME_WIDESCREEN, nullptr);
    g_pDiskErrorClient = bkTrapEventCallback("_DiskError", CDiskError::DiskErrorCallback, nullptr);
    g_pResetClient = bkTrapEventCallback("_Reset", CDiskError::ResetButtonCallback, nullptr);
    g_pPadChangeClient = bkTrapEventCallback("_PadChange", PadRemovedCallback, nullptr);
    RegisterModeClasses();
    for (const SGameNodeFactory& node : g_gameNodeFactories)
        frRegisterNodeFactory(node.className, node.factory);
    ReleaseLeftoverEntityClasses();
    frInitRuntimeEx(GAME_ENTITYCLASSES);
    // A setting nothing reads, or a number that is not one, is said once.
    const char* const gameSettings[] = {GAME_WIDESCREEN, GAME_SOAK, nullptr};
    feCheckSettings(gameSettings);
}

void feClientEnterMainLoop()
{
    if (CFMode* gui = feModeStack->FindEntry(GAME_GUIMODE))
        gui->SetPollFlags(0, 0xFFFFFFFF);
    // Packages may load until the heap is full.
    fePackageHandler->fMemoryMargin = 0;
    fePackageHandler->SetMasterPackage(GAME_MASTERPACKAGE);
    fePackageHandler->AddReservedBlockGroup(GAME_SECTORBLOCKS, GAME_SECTORBLOCKSIZE, GAME_SECTORGROUP, true);
    bkSetFileSearchPath(BFILESEARCH_NAMEFIRST, 1, GAME_PACKAGEFOLDER);
    InitUtilDrawShapes();
    feSystem->fTargetFrameRate = GAME_FRAMERATE;
    // A push by name makes the mode at once: the root game mode exists from here on.
    feModeStack->Push("CMode_Overlays", nullptr);
    feModeStack->Push("CMode_Game", nullptr);
    if (feEnvVars && feEnvVars->FindVarVal(GAME_WIDESCREEN, nullptr) && CMode_Game::m_pModeGame)
        CMode_Game::m_pModeGame->AspectRatio(ASPECTRATIO_16_9);
}

void feClientExitMainLoop() { fePackageHandler->ClearReservedBlocks(bkStringCRC(GAME_WORLDGROUP, 0)); }

void feClientShutdown()
{
    if (g_pResetClient)
        bkDeleteEventClient(g_pResetClient);
    g_pResetClient = nullptr;
    if (g_pDiskErrorClient)
        bkDeleteEventClient(g_pDiskErrorClient);
    g_pDiskErrorClient = nullptr;
}

void PadRemovedCallback(char*, char* parameter, void*, void*)
{
    if (parameter && parameter[0] >= '0' && parameter[0] <= '3')
        biStopRumble(parameter[0] - '0');
}
