// The boot splash: the licence line, the legal pages and the logo movies.
#include "FrontEnd/CComponent_SplashScreen.h"

#include "Framework/Modes/CMode_Game.h"
#include "Framework/Modes/CMode_Overlays.h"
#include "Framework/Movies.h"
#include "Framework/Overlays/COverlaySet.h"
#include "Framework/Overlays/CStringOverlay.h"
#include "FrontEnd/CFrontEnd_Manager.h"
#include "FrontEnd/CGameMode_FrontEndWorld.h"
#include "FrontEnd/CPanel.h"
#include "FrontEnd/FrontEndWidgets.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFResource.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFWorldNodeStringOverlay.h"

// Runs the boot screens as a state machine that Update advances by at most one state per call.
// Start puts up the licence line and sets the machine going; Update then times each screen, waits
// for the game mode's fade before changing what is shown, plays two videos and closes the screen
// through the front-end manager. Clearing `g_completed` freezes the machine in its current state.
// Pushed fetches the pages that Update shows and clears the flag that makes Start return early.
bool g_completed = false;

namespace {

constexpr int SPLASH_LEGALPANEL = 15;
constexpr float SPLASH_LICENCE_SECONDS = 2.0f;
constexpr float SPLASH_LEGAL_SECONDS = 4.0f;
constexpr float SPLASH_LICENCE_Y = -150.0f;
// The poll-flag bits a shown page takes: update, foreground and draw.
constexpr uint32_t SPLASH_PAGE_POLL = 0x88800000;
const char* const SPLASH_PAGES[3] = {"VexloLegal1", "VexloLegal2", "VexloLegal3"};

CMode_Game* SplashGame() { return CMode_Game::Get(); }

// The licence line's text from the front-end string table, or "NO STRING".
const char16_t* LicenceText()
{
    // The cast gives null both for a missing node and for one of another type, so either ends in
    // the fallback string.
    auto* stock = dynamic_cast<CFWorldNodeStringOverlay*>(CGameMode_FrontEndWorld::GetNodeByName("StockOverlay"));
    return stock && stock->fStringTable ? stock->fStringTable->FindString(SPLASH_LICENCE_KEY, 0)
                                        : CFStringTableResource::badString;
}

}   // namespace

CComponent_SplashScreen::CComponent_SplashScreen(CFWorldNode* rootNode)
    : CFrontEnd_Component("SplashScreen", rootNode, 1000)
{
}

CComponent_SplashScreen::~CComponent_SplashScreen() { DeleteLicence(); }

void CComponent_SplashScreen::Render() { CFMode::Render(); }

void CComponent_SplashScreen::Pushed(void* parameter)
{
    m_componentId = FRONTEND_SPLASH;
    m_licenceShown = 0;
    CFrontEnd_Component::Pushed(parameter);
    m_pLegalPanel = GetPanel(SPLASH_LEGALPANEL);
    // Without the panel the page pointers are null, and Update skips null pages.
    for (int i = 0; i < 3; i++)
        m_pLegalPages[i] = m_pLegalPanel ? m_pLegalPanel->GetNodeByName(SPLASH_PAGES[i]) : nullptr;
}

void CComponent_SplashScreen::Start()
{
    // Update sets the flag when the licence's time is up, so a start before that replaces the line
    // and begins its two seconds again.
    if (m_licenceShown)
        return;
    DeleteLicence();
    m_pLicenceSet = new ("File", 0, BALLOC_GAME) COverlaySet(0.0f, "Licence", OVERLAYSET_SHOWN);
    m_pLicenceText = new ("File", 0, BALLOC_GAME) CStringOverlay(
        0.0f, SPLASH_LICENCE_Y, LicenceText(), CMode_Overlays::m_pMainFont, 1.0f, 1.0f, 1.0f, 1.0f, OVERLAYFLAG_ALPHABLEND, 0);
    m_pLicenceSet->AddOverlay(m_pLicenceText, 1);
    if (CMode_Overlays::m_pOverlayManager)
        CMode_Overlays::m_pOverlayManager->AddOverlaySet(m_pLicenceSet, 1);
    m_splashState = SPLASH_LICENCE;
    m_splashTimer = 0.0f;
    g_completed = true;
}

void CComponent_SplashScreen::DeleteLicence()
{
    if (!m_pLicenceSet)
        return;
    // The manager has to drop the set before the delete, or it would keep a pointer to freed
    // memory.
    if (CMode_Overlays::m_pOverlayManager)
        CMode_Overlays::m_pOverlayManager->RemoveOverlaySet(m_pLicenceSet);
    delete m_pLicenceSet;   // with the text still in it
    // Null marks the set as gone, so a later call from Start, Update or the destructor returns at
    // once.
    m_pLicenceSet = nullptr;
    m_pLicenceText = nullptr;
}

void CComponent_SplashScreen::Update()
{
    CFrontEnd_Component::Update();
    CheckPanels();
    if (!g_completed)
        return;
    CMode_Game* game = SplashGame();
    // Without a game mode there is no fade to wait for, so the steps still advance.
    const bool fadeDone = !game || game->FadeFinished();
    switch (m_splashState) {
    case SPLASH_LICENCE:
        m_splashTimer += CFSystem::deltaTSeconds;
        if (m_splashTimer >= SPLASH_LICENCE_SECONDS) {
            if (game)
                game->FadeDown(0.5f, 0, 0, 0);
            DeleteLicence();
            m_splashState = SPLASH_LICENCEFADE;
            m_licenceShown = 1;
        }
        break;
    case SPLASH_LICENCEFADE:
        if (!fadeDone)
            break;
        if (game)
            game->FadeUp(0.25f, 0);
        m_splashState = SPLASH_LEGALPAGES;
        EnablePanel(SPLASH_LEGALPANEL, true);
        // The first two pages; the third, shown with its panel, is never meant to be.
        for (int i = 0; i < 3; i++)
            if (m_pLegalPages[i]) {
                FrontEndSetShownAndEnabled(m_pLegalPages[i], i < 2);
                m_pLegalPages[i]->SetPollingFlags(i < 2 ? SPLASH_PAGE_POLL : 0, SPLASH_PAGE_POLL);
            }
        // The timer still holds at least the licence's two seconds; without the reset the pages
        // would get at most two of their four.
        m_splashTimer = 0.0f;
        g_completed = true;
        break;
    case SPLASH_LEGALPAGES:
        m_splashTimer += CFSystem::deltaTSeconds;
        if (m_splashTimer >= SPLASH_LEGAL_SECONDS) {
            if (game)
                game->FadeDown(0.25f, 0, 0, 0);
            m_splashState = SPLASH_LEGALFADE;
        }
        break;
    case SPLASH_LEGALFADE:
        if (!fadeDone)
            break;
        EnablePanel(SPLASH_LEGALPANEL, false);
        PlayVideo("Media\\Vexlo", false, false, 0, 1);
        g_completed = true;
        m_splashState = SPLASH_SECONDMOVIE;
        break;
    case SPLASH_SECONDMOVIE:
        // An Update that ran during the video would return before the switch and could not start
        // this movie again.
        g_completed = false;
        PlayVideo("Media\\Zarvo", false, false, 0, 1);
        g_completed = true;
        m_splashState = SPLASH_CLOSE;
        break;
    case SPLASH_SKIP:
        m_splashState = SPLASH_CLOSE;
        g_completed = true;
        break;
    case SPLASH_CLOSE:
        if (CFrontEnd_Manager* manager = game ? game->m_pFrontEndManager : nullptr) {
            manager->SaveSettings(FRONTEND_SPLASH);
            manager->ClosePanel(FRONTEND_SPLASH);
        }
        // The state stays at SPLASH_CLOSE, so clearing the flag is what keeps the save and close
        // from running again on the next Update.
        g_completed = false;
        break;
    default:
        break;
    }
}
