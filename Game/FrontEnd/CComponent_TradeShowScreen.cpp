// The trade-show end screen and the test screen.
#include "FrontEnd/CComponent_TradeShowScreen.h"

#include "Framework/Modes/CMode_Game.h"
#include "FrontEnd/CFrontEnd_Manager.h"
#include "FrontEnd/CPanel.h"
#include "FrontEnd/FrontEndWidgets.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFWorldNodeOverlay.h"

namespace {

// Runs a fixed closing sequence as a small timed state machine and also holds a minimal test
// screen. Pushed looks up the two pictures, Start resets the step and the timer, and Update then
// walks steps 0 to 6, drawing through the shown pictures and the root mode's fades. The manager is
// looked up afresh at each use, because it hangs off the root mode and may be absent. Pushed has
// to come before Update, since the steps use the pictures it stored.
constexpr int TRADESHOW_PANEL = 35;
// The poll-flag bits a shown picture takes: update, foreground and draw.
constexpr uint32_t TRADESHOW_POLL = 0x88800000;
constexpr float TRADESHOW_FADE = 1.0f;
constexpr float TRADESHOW_HOLD = 10.0f;

CFrontEnd_Manager* TradeShowManager()
{
    CMode_Game* game = CMode_Game::Get();
    return game ? game->m_pFrontEndManager : nullptr;
}

}   // namespace

CComponent_TradeShowScreen::CComponent_TradeShowScreen(CFWorldNode* rootNode)
    : CFrontEnd_Component("TradeShowScreen", rootNode, 2000)
{
    m_componentId = FRONTEND_TRADESHOW;
}

CComponent_TradeShowScreen::~CComponent_TradeShowScreen()
{
    if (CFrontEnd_Manager* manager = TradeShowManager())
        manager->RemoveComponent(FRONTEND_TRADESHOW);
}

void CComponent_TradeShowScreen::ShowPicture(CFWorldNode* picture, bool on)
{
    if (!picture)
        return;
    FrontEndSetShownAndEnabled(picture, on);
    if (on)
        picture->SetPollingFlags(TRADESHOW_POLL, TRADESHOW_POLL);
}

void CComponent_TradeShowScreen::Pushed(void* parameter)
{
    CFrontEnd_Component::Pushed(parameter);
    CPanel* panel = GetPanel(TRADESHOW_PANEL);
    m_pPicture1 = panel ? panel->GetNodeByName("TradeShow_Picture1") : nullptr;
    m_pPicture2 = panel ? panel->GetNodeByName("TradeShow_Picture2") : nullptr;
    if (panel) {
        FrontEndSetShownAndEnabled(panel, true);
        panel->SetPollingFlags(TRADESHOW_POLL, TRADESHOW_POLL);
    }
    // A picture that was not found is null, and dynamic_cast of null gives null, so it is skipped
    // here just like a node that is not an overlay.
    for (CFWorldNode* picture : {m_pPicture1, m_pPicture2})
        if (auto* overlay = dynamic_cast<CFWorldNodeOverlay*>(picture))
            overlay->DirtyMatrix();
}

void CComponent_TradeShowScreen::Start()
{
    CFrontEnd_Manager* manager = TradeShowManager();
    if (manager) {
        manager->LoadSettings(FRONTEND_TRADESHOW);
        manager->SetToTop(FRONTEND_TRADESHOW);
    }
    SetPollFlags(0x50000000, 0x50000000);
    SetOpaqueFlags(0xc0000000, 0xd0000000);
    // Faded down in no time, so that step 0 has a dark screen to fade up from.
    if (CMode_Game* game = CMode_Game::Get())
        game->FadeDown(0.0f, 0, 0, 0);
    m_showState = 0;
    // With the timer at zero, the first Update takes it to zero or below and runs step 0 at once.
    m_showTimer = 0.0f;
}

void CComponent_TradeShowScreen::Update()
{
    CFrontEnd_Component::Update();
    CheckPanels();
    // Each step sets the wait before the next one: 1 second up, 10 held and 1 down for each
    // picture, so step 6 comes after about 24 seconds.
    m_showTimer -= CFSystem::deltaTSeconds;
    if (m_showTimer > 0.0f)
        return;
    CMode_Game* game = CMode_Game::Get();
    switch (m_showState) {
    case 0:
    case 3:
        // Picture 1 is taken away only now, after step 2 has faded the screen down, so the swap is
        // not seen.
        if (m_showState == 3)
            ShowPicture(m_pPicture1, false);
        ShowPicture(m_showState == 0 ? m_pPicture1 : m_pPicture2, true);
        if (game)
            game->FadeUp(TRADESHOW_FADE, 0);
        m_showTimer = TRADESHOW_FADE;
        break;
    case 1:
    case 4:
        m_showTimer = TRADESHOW_HOLD;
        break;
    case 2:
    case 5:
        if (game)
            game->FadeDown(TRADESHOW_FADE, 0, 0, 0);
        m_showTimer = TRADESHOW_FADE;
        break;
    case 6:
        ShowPicture(m_pPicture2, false);
        if (CFrontEnd_Manager* manager = TradeShowManager()) {
            manager->SaveSettings(FRONTEND_TRADESHOW);
            manager->ClosePanel(FRONTEND_TRADESHOW);
            if (feSystem)
                feSystem->fQuit = 1;
            manager->UnloadPanels();
        }
        // Returns before the increment, so the step stays at 6.
        return;
    default:
        return;
    }
    m_showState++;
}

CComponent_Test::CComponent_Test(CFWorldNode* rootNode) : CFrontEnd_Component("ComponentTest", rootNode, 1000)
{
    if (CMode_Game* game = CMode_Game::Get())
        SetDisplayContext(game->fDisplayContext);
}

CComponent_Test::~CComponent_Test() { SetDisplayContext(nullptr); }

void CComponent_Test::Pushed(void* parameter)
{
    m_componentId = FRONTEND_TEST;
    CFrontEnd_Component::Pushed(parameter);
}

void CComponent_Test::Update() { CFrontEnd_Component::Update(); }

void CComponent_Test::Render() { CFMode::Render(); }

void CComponent_Test::Start()
{
    if (m_panelCount > 1)
        m_panels[1]->SetActive(false, m_pSelectionSet);
    // The count is tested before each index, so a screen with one panel or none is handled as
    // well.
    if (m_panelCount > 0)
        m_panels[0]->SetActive(true, m_pSelectionSet);
    SetPollFlags(0x50000000, 0x50000000);
}
