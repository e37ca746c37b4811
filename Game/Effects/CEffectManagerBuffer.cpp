// The effects' drawing into the level world's shared 3D vertex buffer.
#include "Effects/CEffectManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "bDisplay/bPrimitive.h"
#include "feCore/CFSharedVertexBuffer.h"

namespace {

char EFFECTS_BUFFER_TAG[] = "3D Verts";

// The world whose buffer effects draw into; null without a level world.
CGameMode_World* LevelWorld()
{
    const CMode_Game* game = CMode_Game::Get();
    return game ? game->m_pLevelWorld : nullptr;
}

}   // namespace

_TBPrimVertex* CEffectManager::LockEffectsBuffer3D(int* free)
{
    CGameMode_World* const world = LevelWorld();
    return world ? static_cast<_TBPrimVertex*>(world->Lock3DVertexBuffer(free, 0)) : nullptr;
}

void CEffectManager::UnlockAndDrawEffectsBuffer3D(int count, int primitive, int)
{
    if (CGameMode_World* world = LevelWorld())
        world->UnlockAndDraw3DVertexBuffer(count, primitive, EFFECTS_BUFFER_TAG);
}

void CEffectManager::DrawPrimEffectsBuffer3D(int count, int primitive, int advance)
{
    if (CGameMode_World* world = LevelWorld())
        world->Shared3DVertexBuffer().DrawFromCursor(count, primitive, advance);
}
