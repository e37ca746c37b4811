// The game's hooks into the engine's start-up and shutdown, as far as the
// game is built: its name and display flag, the world runtime, the frame
// rate and the pushes of its first modes.
#include "bKernel/bDebug.h"
#include "feCore/CFEnvironmentVars.h"
#include "feCore/CFModeStack.h"
#include "feCore/CFSystem.h"
#include "feCore/feClient.h"
#include "frRuntime/frRuntime.h"

constexpr const char* GAME_TITLE = "Gulpovia";
constexpr uint32_t GAME_DISPLAYFLAGS = 0x8;
constexpr int GAME_ENTITYCLASSES = 366;
constexpr float GAME_FRAMERATE = 60.0f;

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
    feSystem->fTargetFrameRate = GAME_FRAMERATE;
    feModeStack->Push("CMode_Overlays", nullptr);
    feModeStack->Push("CMode_Game", nullptr);
}

void feClientExitMainLoop() {}

void feClientShutdown() {}
