// Placeholder until the credits roll is built: it ends as soon as it starts.
#include "Framework/Modes/CLoadingScreen.h"
#include "Framework/Modes/CMode_Game.h"
#include "FrontEnd/FrontEndPlaceholder.h"

void CGameCredits::Update()
{
    if (m_state != CREDITS_RUNNING)
        return;
    if (CMode_Game* game = CMode_Game::Get())
        game->QuitGame();
    Stop(0);
}

void CGameCredits::Stop(int)
{
    m_state = CREDITS_IDLE;
    if (CMode_Game* game = CMode_Game::Get()) {
        game->m_gameFlags &= ~GAMEFLAG_PLAYCREDITS;
        game->m_pLoadingScreen->Start();
    }
}
