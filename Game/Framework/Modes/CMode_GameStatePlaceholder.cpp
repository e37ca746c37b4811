// Placeholder until the game-state machine and the level worlds are built:
// the game stays in state 0 with no level,
// quitting and the front-end world do nothing. The soak timer counts in
// every state.
#include "Framework/Modes/CMode_Game.h"
#include "feCore/CFSystem.h"

void CMode_Game::UpdateGameState()
{
    if (m_soak)
        m_soakTimer += CFSystem::deltaTSeconds;
}

void CMode_Game::QuitGame() {}

void CMode_Game::SetPendingLevel(int row) { m_pendingLevel = row; }

void CMode_Game::LoadFrontEndWorld() {}
