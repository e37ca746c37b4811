// Placeholder until the front end is built: the front-end world places no
// screen markers yet, so its fix-up finds none and only sets the world's flags.
#include "FrontEnd/CGameMode_FrontEndWorld.h"
#include "FrontEnd/FrontEndPlaceholder.h"

void CFrontEnd_Manager::LoadPanels(bool)
{
    m_panelsLoaded = true;
    if (m_pFrontEndWorld)
        m_pFrontEndWorld->SetFrontEndFlags();
}
