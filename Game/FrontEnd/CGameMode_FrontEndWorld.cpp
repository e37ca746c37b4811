#include "FrontEnd/CGameMode_FrontEndWorld.h"

namespace {

constexpr uint32_t FRONTENDWORLD_POLL = 0x50000000;     // updated and rendered
constexpr uint32_t FRONTENDWORLD_OPAQUE = 0xD0000000;   // input, update and render

}   // namespace

CGameMode_FrontEndWorld::CGameMode_FrontEndWorld(const char* worldName)
    : CBaseWorld(nullptr, 0, "CFModeStackEntry_World")
{
    SetWorld(worldName, "", nullptr);
    SetFrontEndFlags();
}

void CGameMode_FrontEndWorld::SetFrontEndFlags()
{
    SetPollFlags(FRONTENDWORLD_POLL, FRONTENDWORLD_POLL);
    SetOpaqueFlags(0, FRONTENDWORLD_OPAQUE);
}
