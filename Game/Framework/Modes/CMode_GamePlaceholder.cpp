// Placeholder until the root game mode is built: it sets up what the session
// shares (the manager list, controllers, player, power tables and noise,
// rumble on at full strength, 4:3, an identity view matrix) and does nothing
// each frame.
#include "Framework/Modes/CMode_Game.h"

#include <cstring>

#include "Framework/Util/Homers.h"
#include "bDisplay/bView.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsMatrix.h"

CMode_Game* CMode_Game::m_pModeGame;

CMode_Game::CMode_Game() : CFMode("CMode_Game")
{
    m_pModeGame = this;
    InitPowLookUpTables();
    m_noise.Init();
    std::memcpy(m_viewMatrixTransposed, bIdentityMatrix, sizeof m_viewMatrixTransposed);
    AspectRatio(ASPECTRATIO_4_3);
}

CMode_Game::~CMode_Game() { m_pModeGame = nullptr; }

void CMode_Game::AspectRatio(int ratio)
{
    m_aspectRatio = ratio;
    if (ratio == ASPECTRATIO_16_9)
        bdSetAspectRatio(16, 9);
    else
        bdSetAspectRatio(4, 3);
}

CFFactoryClass* ClassFactory_CMode_Game() { return new ("File", 0, BALLOC_GAME) CMode_Game; }
