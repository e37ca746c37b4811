// The root game mode: lives from the first frame to shutdown, just above the
// overlay mode, and holds what the whole session shares: the manager list,
// the player record, the game's controllers, the rumble option, the aspect
// ratio and the view matrix of the last rendered frame.
#pragma once
#include <cstdint>

#include "Framework/Managers/CManagerBase.h"
#include "Framework/Player/CControllers.h"
#include "Framework/Player/CPlayer.h"
#include "Framework/Util/CNoiseGenerator.h"
#include "bMaths/bMathsTypes.h"
#include "feCore/CFMode.h"

class CAudioManager;
class CCameraManager;
class CCollectiblesManager;
class CComponent_Hud;
class CConversationManager;
class CFrontEnd_Manager;
class CGameCredits;
class CHighscore;
class CMemoryCard;
class CMusicManager;
class CSpeechManager;

enum EAspectRatio : int32_t {
    ASPECTRATIO_4_3 = 0,
    ASPECTRATIO_16_9 = 1,
};

class CMode_Game : public CFMode {
public:
    CMode_Game();
    ~CMode_Game() override;
    // Enables the controllers and starts the music and camera managers.
    void Pushed(void* parameter) override;
    // Disables the controllers, stops the music and camera managers and
    // releases the effects' shared data.
    void PostPop(void* parameter) override;
    // Updates the controllers, the screen states and the front end.
    void Update() override;

    // The root game mode, or null when there is none.
    static CMode_Game* Get() { return m_pModeGame; }
    // Switches the display to 4:3 (0) or 16:9 (1).
    void AspectRatio(int ratio);

    static CMode_Game* m_pModeGame;

    CManagerList m_managerList;
    CControllers m_controllers;
    CPlayer m_player;
    CNoiseGenerator m_noise;
    CComponent_Hud* m_pHud = nullptr;
    CMusicManager* m_pMusicManager = nullptr;
    CCameraManager* m_pCameraManager = nullptr;
    CConversationManager* m_pConversationManager = nullptr;
    CSpeechManager* m_pSpeechManager = nullptr;
    CCollectiblesManager* m_pCollectiblesManager = nullptr;
    CMemoryCard* m_pMemoryCard = nullptr;
    CHighscore* m_pHighscore = nullptr;
    CFrontEnd_Manager* m_pFrontEndManager = nullptr;
    CGameCredits* m_pCredits = nullptr;
    int32_t m_rumbleOn = 1;
    float m_rumbleStrength = 1.0f;
    int32_t m_aspectRatio = ASPECTRATIO_4_3;
    // The transposed view matrix of the last rendered frame.
    TBMatrix m_viewMatrixTransposed;
};

CFFactoryClass* ClassFactory_CMode_Game();
