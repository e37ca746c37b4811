// Placeholder until the mazes are built.
#include "MiniGames/CMazeManagerPlaceholder.h"

#include "Framework/Modes/CMode_Game.h"

void CMazeManager::EndMunMaze(int)
{
    m_ends++;
    if (CMode_Game* game = CMode_Game::Get())
        game->m_gameFlags &= ~GAMEFLAG_MAZE3D;
}
