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

class CComponent_Hud;

enum EAspectRatio : int32_t {
    ASPECTRATIO_4_3 = 0,
    ASPECTRATIO_16_9 = 1,
};

class CMode_Game : public CFMode {
public:
    CMode_Game();
    ~CMode_Game() override;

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
    int32_t m_rumbleOn = 1;
    float m_rumbleStrength = 1.0f;
    int32_t m_aspectRatio = ASPECTRATIO_4_3;
    // The transposed view matrix of the last rendered frame.
    TBMatrix m_viewMatrixTransposed;
};

CFFactoryClass* ClassFactory_CMode_Game();
