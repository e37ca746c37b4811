// The effects' drawing into the level world's shared 3D vertex buffer.
#include "Effects/CEffectManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "bDisplay/bPrimitive.h"
#include "feCore/CFSharedVertexBuffer.h"
#include "frRuntime/CFWorldNodeProp.h"

namespace {

char EFFECTS_BUFFER_TAG[] = "3D Verts";

// The world whose buffer effects draw into: the level world's. Before the
// game has a level world, or when its world is absent from the disc, there
// is no buffer of the level's: the effects drawn then are a start-up world's
// (`world=`), and they draw through the buffer of the world drawing them.
CFMode_World* LevelWorld()
{
    const CMode_Game* game = CMode_Game::Get();
    CGameMode_World* const level = game ? game->m_pLevelWorld : nullptr;
    if (!level || level->GetState() == FWORLDSTATE_SCRIPTPARSEFAILED)
        if (CFMode_World* drawing = frCurrentWorld(nullptr))
            return drawing;
    return level;
}

}   // namespace

_TBPrimVertex* CEffectManager::LockEffectsBuffer3D(int* free)
{
    CFMode_World* const world = LevelWorld();
    return world ? static_cast<_TBPrimVertex*>(world->Lock3DVertexBuffer(free, 0)) : nullptr;
}

void CEffectManager::UnlockAndDrawEffectsBuffer3D(int count, int primitive, int)
{
    if (CFMode_World* world = LevelWorld())
        world->UnlockAndDraw3DVertexBuffer(count, primitive, EFFECTS_BUFFER_TAG);
}

void CEffectManager::DrawPrimEffectsBuffer3D(int count, int primitive, int advance)
{
    if (CFMode_World* world = LevelWorld())
        world->Shared3DVertexBuffer().DrawFromCursor(count, primitive, advance);
}
