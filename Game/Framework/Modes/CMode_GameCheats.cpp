// The root game mode's cheat input: six inputs in a row unlock level select;
// and the messages it shows over the main menu.
//
// The inputs are the pad's directions and buttons as small codes; the ring
// keeps the last 16, an empty slot (-1) for every second without input. The
// sequence is left, right, left, right, Y, X, entered while the main menu
// waits for input.
#include <iterator>

#include "Framework/Modes/CMode_Game.h"
#include "Framework/Modes/CMode_Overlays.h"
#include "FrontEnd/CComponent_Confirm.h"
#include "FrontEnd/CComponent_MainMenu.h"
#include "FrontEnd/CFrontEnd_Manager.h"
#include "bInput/bInput.h"
#include "feCore/CFResource.h"
#include "feCore/CFSystem.h"

namespace {

enum ECheatInput : int32_t {
    CHEAT_NONE = -1,
    CHEAT_UP = 0,
    CHEAT_DOWN = 1,
    CHEAT_LEFT = 2,
    CHEAT_RIGHT = 3,
    CHEAT_A = 4,
    CHEAT_B = 5,
    CHEAT_X = 6,
    CHEAT_Y = 7,
    CHEAT_Z = 8,
    CHEAT_L = 9,
    CHEAT_R = 10,
    CHEAT_START = 11,
};

constexpr int32_t CHEAT_UNLOCKLEVELS[] = {CHEAT_LEFT, CHEAT_RIGHT, CHEAT_LEFT, CHEAT_RIGHT, CHEAT_Y, CHEAT_X};
constexpr int CHEAT_LENGTH = int(std::size(CHEAT_UNLOCKLEVELS));
constexpr float CHEAT_IDLE_TIME = 1.0f;      // seconds without input that write an empty slot
constexpr float CHEAT_MESSAGE_TIME = 4.0f;   // seconds the confirmation shows

constexpr const char* CHEAT_MESSAGE_KEY = "CHEAT_UNLOCKLEVELS";

// The buttons by channel, in the order they are looked at.
struct SCheatButton {
    int channel;
    int32_t input;
};
constexpr SCheatButton CHEAT_BUTTONS[] = {
    {CONTROLLERCHANNEL_BUTTONBOTTOM, CHEAT_A}, {CONTROLLERCHANNEL_BUTTONRIGHT, CHEAT_B},
    {CONTROLLERCHANNEL_BUTTONLEFT, CHEAT_X},   {CONTROLLERCHANNEL_BUTTONTOP, CHEAT_Y},
    {CONTROLLERCHANNEL_SELECT, CHEAT_Z},       {CONTROLLERCHANNEL_LEFT1, CHEAT_L},
    {CONTROLLERCHANNEL_RIGHT1, CHEAT_R},       {CONTROLLERCHANNEL_START, CHEAT_START},
};

const _TBIInputChannel* Channel(const CFController& pad, int channel)
{
    return channel < pad.fChannelCount ? pad.fChannels[channel] : nullptr;
}

// The input pressed this frame, or CHEAT_NONE.
int32_t CheatInput(const CFController& pad)
{
    // Up on the stick reads negative.
    if (const _TBIInputChannel* y = Channel(pad, CONTROLLERCHANNEL_STICK1Y); y && y->pressed && y->value != 0)
        return y->value < 0 ? CHEAT_UP : CHEAT_DOWN;
    if (const _TBIInputChannel* x = Channel(pad, CONTROLLERCHANNEL_STICK1X); x && x->pressed && x->value != 0)
        return x->value < 0 ? CHEAT_LEFT : CHEAT_RIGHT;
    for (const SCheatButton& button : CHEAT_BUTTONS)
        if (const _TBIInputChannel* channel = Channel(pad, button.channel); channel && channel->pressed)
            return button.input;
    return CHEAT_NONE;
}

CComponent_MainMenu* MainMenu(const CFrontEnd_Manager* frontEnd)
{
    return frontEnd ? static_cast<CComponent_MainMenu*>(frontEnd->GetComponent(FRONTEND_MAINMENU)) : nullptr;
}

CComponent_Confirm* ConfirmScreen(const CFrontEnd_Manager* frontEnd)
{
    return frontEnd ? static_cast<CComponent_Confirm*>(frontEnd->GetComponent(FRONTEND_CONFIRM)) : nullptr;
}

}   // namespace

void CMode_Game::UpdateCheatBuffer()
{
    const float dt = CFSystem::deltaTSeconds;
    CComponent_MainMenu* mainMenu = MainMenu(m_pFrontEndManager);
    CComponent_Confirm* confirm = ConfirmScreen(m_pFrontEndManager);
    if (m_cheatMessageShown) {
        m_cheatTimer += dt;
        if (m_cheatTimer >= CHEAT_MESSAGE_TIME || !confirm || !m_pFrontEndManager->IsActive(FRONTEND_CONFIRM)) {
            m_cheatMessageShown = 0;
            m_cheatTimer = 0.0f;
            if (mainMenu && !(m_gameFlags & GAMEFLAG_INGAMEMENUS))
                mainMenu->LockComponent(false);
            if (confirm)
                confirm->StopGenericScreen();
        }
        return;
    }
    const int32_t input = CheatInput(m_controllers.m_controller);
    if (input == CHEAT_NONE) {
        m_cheatTimer += dt;
        if (m_cheatTimer < CHEAT_IDLE_TIME)
            return;
    }
    m_cheatTimer = 0.0f;
    m_cheatRing[m_cheatIndex] = input;
    m_cheatIndex = (m_cheatIndex + 1) % CHEAT_RING_SIZE;
    for (int i = 0; i < CHEAT_LENGTH; ++i) {
        const int slot = (m_cheatIndex - CHEAT_LENGTH + i + CHEAT_RING_SIZE) % CHEAT_RING_SIZE;
        if (m_cheatRing[slot] != CHEAT_UNLOCKLEVELS[i])
            return;
    }
    if (!mainMenu || mainMenu->m_state != MAINMENU_MAIN)
        return;
    m_unlockables.SetU32(UNLOCK_LEVELMASK, UNLOCK_EVERYTHING);
    m_gameFlags |= GAMEFLAG_LEVELSELECTCHEAT;
    mainMenu->UnlockLevelSelect();
    ShowMenuMessage(CHEAT_MESSAGE_KEY, false);
}

void CMode_Game::ShowMenuMessage(const char* key, bool choice)
{
    CComponent_Confirm* confirm = ConfirmScreen(m_pFrontEndManager);
    if (confirm && CMode_Overlays::m_pStringTable)
        confirm->StartGenericScreen(CMode_Overlays::m_pStringTable->FindStringTableEntry(key, 0), choice);
    if (CComponent_MainMenu* mainMenu = MainMenu(m_pFrontEndManager))
        mainMenu->LockComponent(true);
    m_cheatMessageShown = 1;
    m_cheatTimer = 0.0f;
}
