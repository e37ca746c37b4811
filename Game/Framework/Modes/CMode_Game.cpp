// The root game mode: its life, its frame and its aspect ratio.
#include "Framework/Modes/CMode_Game.h"

#include <cstring>

#include "Audio/CAudioManager.h"
#include "Audio/CMusicManager.h"
#include "Cameras/CCameraManager.h"
#include "Characters/CPropGulpo.h"
#include "Dialogue/CCutsceneManager.h"
#include "Dialogue/CConversationManager.h"
#include "Dialogue/CSpeechManager.h"
#include "Effects/CEffectManager.h"
#include "Effects/CHeatHazeParticleEffect.h"
#include "Effects/EffectGlobals.h"
#include "Effects/FP_CWibbleEffect.h"
#include "Framework/Props/CGhostObject.h"
#include "Framework/Saves/CHighscore.h"
#include "Framework/Saves/CLoadSave.h"
#include "FrontEnd/CComponent_Hud.h"
#include "Framework/Modes/CDiskError.h"
#include "Framework/Modes/CLoadingScreen.h"
#include "Framework/Modes/CMode_Overlays.h"
#include "Framework/Overlays/COverlaySet.h"
#include "Framework/Overlays/CStringOverlay.h"
#include "Framework/Saves/CMemoryCard.h"
#include "Framework/ScriptHandlers/fScreenEffects.h"
#include "FrontEnd/CFrontEnd_Manager.h"
#include "FrontEnd/CGameCredits.h"
#include "MiniGames/C2DMazeManager.h"
#include "MiniGames/CMazeManager.h"
#include "Props/CCollectiblesManager.h"
#include "Props/PropGlobals.h"
#include "bActor/bLight.h"
#include "bDisplay/bView.h"
#include "bInput/bInput.h"
#include "bKernel/bEvent.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsMatrix.h"
#include "bSound/bSound.h"
#include "feCore/CFCamera.h"
#include "feCore/CFEnvironmentVars.h"
#include "feCore/CFPackage.h"
#include "feCore/CFPackageHandler.h"
#include "feCore/CFResource.h"
#include "feCore/CFSystem.h"

// Runs the session from its root: builds the long-lived managers, steps them in a fixed order on
// each Update and takes them down again. The constructor makes the managers and starts the effect,
// ghost and prop globals; Pushed then initialises music and cameras and loads the front end, and
// PostPop shuts those managers down before the destructor deletes them. Update leaves the loading
// screen to the end, and Render draws the mode first and the cutscenes after it. This static
// pointer leads to the live mode from early in the constructor to the end of the destructor.
CMode_Game* CMode_Game::m_pModeGame;

namespace {

constexpr const char* GAME_GENERICPACKAGE = "s_generic";
constexpr const char* GAME_SCREENFADE = "ScreenFade";
constexpr const char* GAME_LOADINGKEY = "LOADING";
constexpr int8_t GAME_UPDATE_ORDER = 0;
constexpr int8_t GAME_RENDER_ORDER = 70;
constexpr float GAME_FOV = 70.0f;
constexpr float GAME_3DDISTANCEFACTOR = 0.01f;
// Focus type 7, requested beside the update and render phases.
constexpr int GAME_FOCUS_EXTRA = 7;
constexpr float LOADINGTEXT_X = 0.0f;
constexpr float LOADINGTEXT_Y = 50.0f;
constexpr float LOADINGTEXT_SCALE = 1.5f;
constexpr float LOADINGTEXT_PULSE = 60.0f;   // sixtieths of a second, white to red and back
constexpr uint32_t LOADINGTEXT_SHOWN = OVERLAYFLAG_ALPHABLEND;
constexpr uint32_t LOADINGTEXT_HIDDEN = OVERLAYFLAG_HIDDEN | OVERLAYFLAG_FROZEN;

template <class T>
T* Make()
{
    return new ("File", 0, BALLOC_GAME) T;
}

// Nulls the pointer too, so that null tests made later in the teardown do not pass on a freed
// object.
template <class T>
void Delete(T*& object)
{
    delete object;
    object = nullptr;
}

}   // namespace

CMode_Game::CMode_Game() : CFMode("CMode_Game")
{
    bsSet3DDistanceFactor(GAME_3DDISTANCEFACTOR);
    InitPowLookUpTables();
    // Set before the managers are made, so that their constructors can already find this mode
    // through it. Managers made further down do not exist yet at that point.
    m_pModeGame = this;
    // The variable's presence decides, not its value; without a variable table the result is 0.
    m_soak = feEnvVars && feEnvVars->FindVarVal(GAME_SOAK, nullptr) ? 1 : 0;
    fPhaseOrder[FMODEFOCUS_UPDATE] = GAME_UPDATE_ORDER;
    fPhaseOrder[FMODEFOCUS_RENDER] = GAME_RENDER_ORDER;
    fBehaviour[FMODEFOCUS_UPDATE] = fBehaviour[FMODEFOCUS_RENDER] = FMODEBEHAVIOUR_ALWAYS;
    SetPollFlags(fFocusBit(FMODEFOCUS_UPDATE) | fFocusBit(FMODEFOCUS_RENDER) | fFocusBit(GAME_FOCUS_EXTRA),
                 0xFFFFFFFF);
    m_pMusicManager = Make<CMusicManager>();
    m_pCameraManager = Make<CCameraManager>();
    m_pCutsceneManager = Make<CCutsceneManager>();
    m_pConversationManager = Make<CConversationManager>();
    m_pSpeechManager = Make<CSpeechManager>();
    m_pCollectiblesManager = Make<CCollectiblesManager>();
    // The new pointer is not kept here: the destructor deletes the manager through its class's
    // static pointer. One that already exists is left in place and is deleted there too.
    if (!CAudioManager::m_audioManager)
        Make<CAudioManager>();
    m_pLoadSave = Make<CLoadSave>();
    m_pMemoryCard = Make<CMemoryCard>();
    m_pMazeManager = Make<CMazeManager>();
    m_pHighscore = Make<CHighscore>();
    m_pHighscore->InitHighScores();
    m_pFrontEndManager = Make<CFrontEnd_Manager>();
    m_pLoadingScreen = Make<CLoadingScreen>();
    m_pLoadingScreen->Reset();
    m_pFiringLight = baCreateLight(nullptr, 0);
    m_pScreenFade = new ("File", 0, BALLOC_GAME) COverlaySet(0.0f, GAME_SCREENFADE, 0);
    if (CMode_Overlays::m_pOverlayManager)
        CMode_Overlays::m_pOverlayManager->AddOverlaySet(m_pScreenFade, 1);
    // 4:3 on the display only: the cameras of worlds already made keep their view.
    SetDisplayAspect(ASPECTRATIO_4_3);
    std::memcpy(m_viewMatrixTransposed, bIdentityMatrix, sizeof m_viewMatrixTransposed);
    InitBloomEffect();
    InitDoFEffect();
    m_noise.Init();
    GlobalInitEffects();
    CGhostObject::GlobalInit();
    GlobalInitProps();
    CPropGulpo::GlobalInit();
    for (int32_t& slot : m_cheatRing)
        slot = -1;
    m_pCredits = Make<CGameCredits>();
}

// Order matters. The overlay manager lets go of the sets before the fade set and the cutscene
// manager are deleted, and m_pModeGame is cleared last, so destructors run from here can still
// reach the mode. After a normal pop GlobalShutdownEffects runs here for the second time, so it
// must bear a repeated call.
CMode_Game::~CMode_Game()
{
    // A root mode deleted without being popped still lets the effects' globals go.
    GlobalShutdownEffects();
    if (m_pFiringLight)
        baDeleteLight(m_pFiringLight);
    m_pFiringLight = nullptr;
    // The fade set, with the loading text in it, and the cutscenes' set are
    // this mode's to delete, whichever of the two modes goes first.
    OverlayManagerClosing();
    Delete(m_pScreenFade);
    m_pLoadingText = nullptr;
    Delete(m_pCollectiblesManager);
    delete CAudioManager::m_audioManager;
    Delete(m_pMusicManager);
    Delete(m_pCameraManager);
    Delete(m_pEffectManager);
    if (m_pWibble)
        Delete(m_pWibble);
    Delete(m_pLoadSave);
    Delete(m_pMazeManager);
    // What the rest of the session owned; the managers go before the registry.
    Delete(m_pCutsceneManager);
    Delete(m_pConversationManager);
    Delete(m_pSpeechManager);
    Delete(m_pMemoryCard);
    Delete(m_pHighscore);
    Delete(m_pFrontEndManager);
    Delete(m_pLoadingScreen);
    Delete(m_pCredits);
    m_pModeGame = nullptr;
}

// Takes the sets out of the overlay manager without deleting them. The destructor must call it
// while the cutscene manager and the credits still exist, because it goes through both; either may
// also be null.
void CMode_Game::OverlayManagerClosing()
{
    if (!CMode_Overlays::m_pOverlayManager)
        return;
    CMode_Overlays::m_pOverlayManager->RemoveOverlaySet(m_pScreenFade);
    if (m_pCutsceneManager)
        CMode_Overlays::m_pOverlayManager->RemoveOverlaySet(m_pCutsceneManager->m_pOverlaySet);
    if (m_pCredits)
        m_pCredits->OverlayManagerClosing();
}

void CMode_Game::Pushed(void*)
{
    m_controllers.Enable(true);
    m_pMusicManager->Initialise();
    m_pCameraManager->Initialise();
    if (fePackageHandler) {
        if (CFPackage* generic = fePackageHandler->SetPackagePriority(GAME_GENERICPACKAGE, FPACKAGEPRIORITY_TOP,
                                                                       this, 0))
            generic->fSetFlag(FPACKAGE_PERSISTENT, 1);
    }
    LoadFrontEndWorld();
    InitGameOptions();
}

// Gives back what Pushed took, and also closes the effect and ghost globals, which the constructor
// opened and Pushed does not itself reopen.
void CMode_Game::PostPop(void*)
{
    m_controllers.Enable(false);
    m_pMusicManager->Shutdown();
    m_pCameraManager->Shutdown();
    if (fePackageHandler)
        fePackageHandler->SetPackagePriority(GAME_GENERICPACKAGE, FPACKAGEPRIORITY_NONE, this, 0);
    GlobalShutdownEffects();
    CGhostObject::GlobalShutdown();
}

// With the loading screen idle, the game quits and the request is cleared. With it busy and the
// in-game-menus flag set, the request waits for a later frame; busy without that flag, it is
// dropped.
void CMode_Game::ServeResetToMenu()
{
    if (g_diskError.m_resetToMenuRequested != 1)
        return;
    if (m_pLoadingScreen->IsIdle()) {
        m_levelLoadRequested = 0;
        QuitGame();
        if (m_pCredits->m_creditsState != CREDITS_IDLE)
            m_pCredits->Stop(1);
        m_gameFlags &= ~GAMEFLAG_FINALLEVELENDED;
        g_diskError.m_resetToMenuRequested = 0;
    } else if (!(m_gameFlags & GAMEFLAG_INGAMEMENUS)) {
        g_diskError.m_resetToMenuRequested = 0;
    }
}

// Update calls this each frame; it does nothing until the resident package is loaded, then builds
// the text once. The last line hides it, so a loading screen started before this point runs
// without its text until the next Start.
void CMode_Game::CreateLoadingText()
{
    if (m_pLoadingText || !fePackageHandler || !fePackageHandler->IsPackageLoaded(CMode_Overlays::s_pResidentPackageName, 0))
        return;
    const char16_t* text = CMode_Overlays::m_pStringTable ? CMode_Overlays::m_pStringTable->FindString(GAME_LOADINGKEY, 0)
                                                          : CFStringTableResource::badString;
    auto* loading = new ("File", 0, BALLOC_GAME) CStringOverlay(LOADINGTEXT_X, LOADINGTEXT_Y, text,
                                                                 CMode_Overlays::m_pMainFont, 1.0f, 1.0f, 1.0f, 1.0f,
                                                                 LOADINGTEXT_SHOWN, 0);
    loading->AlterTo(OVERLAYINFO_COLOUR, 1.0f, 0.0f, 0.0f, 1.0f, LOADINGTEXT_PULSE, 0.0f, 0,
                     OVERLAYTASK_PINGPONG | OVERLAYTASK_SIN2_3HALFPI);
    loading->SetInfo(OVERLAYINFO_SCALE, LOADINGTEXT_SCALE, LOADINGTEXT_SCALE, 0.0f, 0.0f);
    m_pLoadingText = loading;
    m_pScreenFade->AddOverlay(loading, 1);
    SetLoadingTextVisible(0);
}

// The flags are assigned whole, not merged, so any other bit set on the text or the fade set is
// lost. The set is put on show in both cases; the text's own flags decide whether it appears.
void CMode_Game::SetLoadingTextVisible(int visible)
{
    if (!m_pLoadingText)
        return;
    m_pScreenFade->m_flags = OVERLAYSET_SHOWN;
    m_pLoadingText->m_flags = visible ? LOADINGTEXT_SHOWN : LOADINGTEXT_HIDDEN;
}

// The reset is served before the game state moves on. The loading screen comes last, so a Start or
// Stop issued by an earlier step already shapes this frame's quads.
void CMode_Game::Update()
{
    ServeResetToMenu();
    CreateLoadingText();
    g_diskError.m_timer += CFSystem::deltaTSeconds;
    CFMode::Update();
    UpdateCheatBuffer();
    UpdateGameState();
    UpdateManagers();
    if (m_pWibble)
        m_pWibble->Update();
    UpdateFade();
    UpdateCheckpoints();
    m_pLoadingScreen->Update();
}

void CMode_Game::UpdateManagers()
{
    m_pCollectiblesManager->Update();
    m_controllers.Update();
    if (m_gameFlags & GAMEFLAG_MAZE3D)
        m_pMazeManager->Update();
    if (CAudioManager::m_audioManager)
        CAudioManager::m_audioManager->Update();
    m_pMusicManager->Update();
    m_pCutsceneManager->Update(CFSystem::deltaT60ths);
    m_pConversationManager->Update();
    m_pSpeechManager->Update();
    m_pCameraManager->Update();
    UpdateBloomEffect();
    UpdateDoFEffect();
    if (m_pFrontEndManager)
        m_pFrontEndManager->Update();
}

void CMode_Game::UpdateMenus()
{
    const CFController& pad = m_controllers.m_controller;
    // A channel the pad lacks, or one with a null slot, counts as not pressed.
    const auto pressed = [&pad](int channel) {
        return channel < pad.fChannelCount && pad.fChannels[channel] && pad.fChannels[channel]->pressed;
    };
    CFrontEnd_Manager* frontEnd = m_pFrontEndManager;
    if (frontEnd && pressed(CONTROLLERCHANNEL_START)) {
        // Outside the museum the status panel opens only if neither it nor the shop or confirm
        // panel is up, no fade is running and no cutscene plays. In the museum only the museum
        // panel and ShouldAllowZovudezorez are asked.
        if (!(m_gameFlags & GAMEFLAG_MUSEUM)) {
            if (!frontEnd->IsActive(FRONTEND_STATUS) && !frontEnd->IsActive(FRONTEND_SHOP) &&
                !frontEnd->IsActive(FRONTEND_CONFIRM) && m_fadeState == 0 && !m_pCutsceneManager->IsRunning())
                frontEnd->StartPanel(FRONTEND_STATUS);
        } else if (!frontEnd->IsActive(FRONTEND_MUSEUM) && C2DMazeManager::ShouldAllowZovudezorez()) {
            frontEnd->StartPanel(FRONTEND_MUSEUM);
        }
    }
    if (pressed(CONTROLLERCHANNEL_SELECT) && m_pHud && m_pCutsceneManager && !m_pCutsceneManager->IsRunning())
        m_pHud->Activate(false);
    if (frontEnd)
        frontEnd->Update();
}

void CMode_Game::Render()
{
    // The heat haze captures the screen once a frame, before its first square.
    CHeatHazeParticleEffect::g_boFirstHeatHazeParticleThisFrame = true;
    CFMode::Render();
    m_pCutsceneManager->Render();
    // Raised again after the drawing, so a value cleared during the frame lasts no further than
    // this call.
    CGhostObject::ms_allowDorranObjectEffectRender = 1;
}

// Picking the ratio already in force does nothing. Otherwise the display changes first, then the
// current camera's field of view goes to 70 whatever it was, and the event goes out last, so its
// handlers find the new ratio in place.
void CMode_Game::AspectRatio(int ratio)
{
    if (ratio == m_aspectRatio)
        return;
    SetDisplayAspect(ratio);
    if (CFCamera* camera = GetCurrentCamera())
        camera->SetFov(GAME_FOV, -1.0f, FCHANGE_ATONCE, 1.0f);
    bkGenerateEvent("SetAspectRatio", nullptr, nullptr, 1);
}

// Anything other than ASPECTRATIO_16_9 gives 4:3, though the value is stored as passed. No camera
// is touched and no event raised, which is why the constructor calls this and not AspectRatio.
void CMode_Game::SetDisplayAspect(int ratio)
{
    m_aspectRatio = ratio;
    if (ratio == ASPECTRATIO_16_9)
        bdSetAspectRatio(16, 9);
    else
        bdSetAspectRatio(4, 3);
}

CFFactoryClass* ClassFactory_CMode_Game() { return new ("File", 0, BALLOC_GAME) CMode_Game; }
