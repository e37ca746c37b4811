#include "Enemies/AIStateHelpers.h"

#include "Framework/Modes/CMode_Game.h"

CEffectManager* AIEffects()
{
    CMode_Game* game = CMode_Game::Get();
    return game ? game->m_pEffectManager : nullptr;
}
