// Placeholder until the root game mode is built: it sets up what the session
// shares (the manager list and the global managers, controllers, player,
// power tables and noise, rumble on at full strength, 4:3, an identity view
// matrix, the once-per-session data of the characters, props and effects),
// keeps the controllers read, and takes it all down again.
#include "Framework/Modes/CMode_Game.h"

#include <cstring>

#include "Audio/AudioManagersPlaceholder.h"
#include "Cameras/CCameraManagerPlaceholder.h"
#include "Characters/CharacterGlobalsPlaceholder.h"
#include "Dialogue/DialogueManagersPlaceholder.h"
#include "Effects/EffectGlobalsPlaceholder.h"
#include "Framework/SavesPlaceholder.h"
#include "Framework/ScriptHandlers/BloomAndDoFPlaceholder.h"
#include "Framework/Util/Homers.h"
#include "FrontEnd/FrontEndPlaceholder.h"
#include "Props/PropGlobalsPlaceholder.h"
#include "bDisplay/bView.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsMatrix.h"

// Builds the managers and the session-wide data when the root mode is constructed, and deletes the
// managers when it is destroyed. Pushed and PostPop bracket its time on the mode stack: they
// switch the controllers on and off and start and stop the music and camera managers made by the
// constructor. Update runs the base mode first, then reads the controllers and steps the two
// screen effects.
CMode_Game* CMode_Game::m_pModeGame;

namespace {

template <class T>
T* Make()
{
    // There are no parentheses after T, so this expression does not zero the members of a class
    // that leaves them uninitialised.
    return new ("File", 0, BALLOC_GAME) T;
}

// Takes the pointer by reference so that the member itself is cleared; a null pointer is fine, as
// delete does nothing with it.
template <class T>
void Delete(T*& object)
{
    delete object;
    object = nullptr;
}

}   // namespace

CMode_Game::CMode_Game() : CFMode("CMode_Game")
{
    InitPowLookUpTables();
    // Set before the managers are made, so m_pModeGame already points here while their
    // constructors run.
    m_pModeGame = this;
    m_pMusicManager = Make<CMusicManager>();
    m_pCameraManager = Make<CCameraManager>();
    m_pConversationManager = Make<CConversationManager>();
    m_pSpeechManager = Make<CSpeechManager>();
    m_pCollectiblesManager = Make<CCollectiblesManager>();
    // The returned pointer is not kept; the destructor deletes the object through the static
    // CAudioManager::m_audioManager.
    if (!CAudioManager::m_audioManager)
        Make<CAudioManager>();
    m_pMemoryCard = Make<CMemoryCard>();
    m_pHighscore = Make<CHighscore>();
    if (m_pHighscore)
        m_pHighscore->InitHighScores();
    m_pFrontEndManager = Make<CFrontEnd_Manager>();
    AspectRatio(ASPECTRATIO_4_3);
    std::memcpy(m_viewMatrixTransposed, bIdentityMatrix, sizeof m_viewMatrixTransposed);
    InitBloomEffect();
    InitDoFEffect();
    m_noise.Init();
    GlobalInitEffects();
    GlobalInitProps();
    GlobalInitCharacters();
    m_pCredits = Make<CGameCredits>();
}

CMode_Game::~CMode_Game()
{
    Delete(m_pCollectiblesManager);
    delete CAudioManager::m_audioManager;
    Delete(m_pMusicManager);
    Delete(m_pCameraManager);
    Delete(m_pConversationManager);
    Delete(m_pSpeechManager);
    Delete(m_pMemoryCard);
    Delete(m_pHighscore);
    Delete(m_pFrontEndManager);
    Delete(m_pCredits);
    m_pModeGame = nullptr;
}

void CMode_Game::Pushed(void*)
{
    m_controllers.Enable(true);
    if (m_pMusicManager)
        m_pMusicManager->Init();
    if (m_pCameraManager)
        m_pCameraManager->Init();
}

void CMode_Game::PostPop(void*)
{
    m_controllers.Enable(false);
    if (m_pMusicManager)
        m_pMusicManager->Shutdown();
    if (m_pCameraManager)
        m_pCameraManager->Shutdown();
    GlobalShutdownEffects();
}

void CMode_Game::Update()
{
    CFMode::Update();
    m_controllers.Update();
    UpdateBloomEffect();
    UpdateDoFEffect();
}

void CMode_Game::AspectRatio(int ratio)
{
    m_aspectRatio = ratio;
    // Any ratio but ASPECTRATIO_16_9 sets 4:3, while m_aspectRatio keeps the value passed in.
    if (ratio == ASPECTRATIO_16_9)
        bdSetAspectRatio(16, 9);
    else
        bdSetAspectRatio(4, 3);
}

CFFactoryClass* ClassFactory_CMode_Game() { return new ("File", 0, BALLOC_GAME) CMode_Game; }
