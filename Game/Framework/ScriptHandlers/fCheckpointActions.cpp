// The checkpoint action: asks the game mode to save a checkpoint at the end
// of the frame, the hero to come back at the named reset point.
#include "Framework/Modes/CMode_Game.h"
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"

void SaveCheckpoint(CFSaveCheckpoint* parms)
{
    CMode_Game* const game = CMode_Game::Get();
    // The robot-rival battle keeps no checkpoints of its own.
    if (!game || game->m_currentLevelInfo.m_levelId == LEVEL_OUTCASTS_MEKKO)
        return;
    game->m_checkpointRequest = CHECKPOINT_SAVE;
    game->m_resetPointCRC = parms->fCheckpoint.crc;
}
