// Placeholders until the screens are built: the plain screens.
#include "FrontEnd/FrontEndScreensPlaceholder.h"

#include "Framework/Modes/CMode_Game.h"
#include "FrontEnd/CFrontEnd_Manager.h"
#include "FrontEnd/CPanel.h"

namespace {

CFrontEnd_Manager* Manager()
{
    CMode_Game* game = CMode_Game::Get();
    return game ? game->m_pFrontEndManager : nullptr;
}

}   // namespace

CComponent_PlainScreen::CComponent_PlainScreen(int number, const char* modeName, CFWorldNode* rootNode,
                                               unsigned int vertexBufferSize)
    : CFrontEnd_Component(modeName, rootNode, vertexBufferSize), m_number(number)
{
}

void CComponent_PlainScreen::Pushed(void* parameter)
{
    // Set before the base's Pushed so that the base already sees the screen's number. Start and
    // Stop use the same id, which keeps the settings loaded and saved under one number.
    m_componentId = m_number;
    CFrontEnd_Component::Pushed(parameter);
}

void CComponent_PlainScreen::Update()
{
    CFrontEnd_Component::Update();
    CheckPanels();
}

void CComponent_PlainScreen::Start()
{
    // Settings are restored before the panel is shown, so it comes up in its saved state.
    if (CFrontEnd_Manager* manager = Manager())
        manager->LoadSettings(m_componentId);
    // A screen may have no panels; the first is read just when there is one.
    if (m_panelCount > 0) {
        m_panels[0]->SetVisible(true);
        m_panels[0]->SetActive(true, m_pSelectionSet);
    }
}

void CComponent_PlainScreen::Stop()
{
    if (CFrontEnd_Manager* manager = Manager())
        manager->SaveSettings(m_componentId);
}

CComponent_Museum::CComponent_Museum(CFWorldNode* rootNode)
    : CComponent_PlainScreen(FRONTEND_MUSEUM, "Museum", rootNode, 1000)
{
}

void CComponent_Museum::Start()
{
    // Cleared on every start, so a question set earlier doesn't carry over into the next showing.
    m_saveQuestion = 0;
    CComponent_PlainScreen::Start();
}

CComponent_CollectorsCards::CComponent_CollectorsCards(CFWorldNode* rootNode)
    : CComponent_PlainScreen(FRONTEND_COLLECTORCARDS, "Cards", rootNode, 2000)
{
}
