// Managers join the root game mode's list for their lifetime.
#include "Framework/Managers/CManagerBase.h"

#include "Framework/Modes/CMode_Game.h"

CManagerBase::CManagerBase(EManagerType type) : m_type(type), m_id(0)
{
    if (CMode_Game::m_pModeGame)
        CMode_Game::m_pModeGame->m_managerList.RegisterManager(this, type);
}

CManagerBase::~CManagerBase()
{
    if (CMode_Game::m_pModeGame)
        CMode_Game::m_pModeGame->m_managerList.UnRegisterManager(this);
}

void CManagerBase::LoadNode(char**) {}

int CManagerBase::SaveNode(char**) { return 0; }
