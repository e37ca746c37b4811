/*
 * Builds the front end's world as a mode on the stack and takes its screens down when it is
 * popped. Its static lookups search whichever world the root game mode holds at the time of the
 * call, not the object at hand. They form a chain, texture overlay to name to name CRC, so a
 * missing game mode, world or node comes back as null at each level.
 */
#include "FrontEnd/CGameMode_FrontEndWorld.h"

#include "Framework/Modes/CMode_Game.h"
#include "FrontEnd/CFrontEnd_Manager.h"
#include "bKernel/bString.h"
#include "frRuntime/CFWorldNodeTextureOverlay.h"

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

// The stack flushed at shutdown may take the world before its screens: they
// let go of its nodes first, and the manager forgets the world.
void CGameMode_FrontEndWorld::PostPop(void* parameter)
{
    const CMode_Game* game = CMode_Game::Get();
    // A world the manager no longer uses skips this, so popping it leaves the panels of another
    // world loaded.
    if (CFrontEnd_Manager* manager = game ? game->m_pFrontEndManager : nullptr)
        if (manager->GetResourceWorld() == this) {
            manager->SetShutdownOnAllPanels();
            manager->UnloadPanels();
            manager->SetAssociatedWorld(nullptr);
        }
    CBaseWorld::PostPop(parameter);
}

void CGameMode_FrontEndWorld::SetFrontEndFlags()
{
    SetPollFlags(FRONTENDWORLD_POLL, FRONTENDWORLD_POLL);
    // The mask has the two poll bits and also 0x80000000, the input bit, so all three are cleared.
    SetOpaqueFlags(0, FRONTENDWORLD_OPAQUE);
}

CFWorldNode* CGameMode_FrontEndWorld::GetNodeByCrc(unsigned int crc)
{
    const CMode_Game* game = CMode_Game::Get();
    CGameMode_FrontEndWorld* world = game ? game->m_pFrontEndWorld : nullptr;
    return world && crc ? world->FindNodeByCrc(crc, nullptr, 1) : nullptr;
}

CFWorldNode* CGameMode_FrontEndWorld::GetNodeByName(const char* name) { return GetNodeByCrc(bkStringLwrCRC(name, 0)); }

CFWorldNodeTextureOverlay* CGameMode_FrontEndWorld::GetTextureOverlay(const char* name)
{
    CFWorldNode* node = GetNodeByName(name);
    // Both type and subtype must match, because the static cast checks nothing itself.
    return node && node->fType == FWORLDNODETYPE_OVERLAY && node->fSubType == FWORLDNODESUBTYPE_TEXTUREOVERLAY
               ? static_cast<CFWorldNodeTextureOverlay*>(node)
               : nullptr;
}
