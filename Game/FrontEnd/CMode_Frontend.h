// The level-select mode, pushed by name ("mode=CMode_Frontend" among the
// start-up commands), never by the game itself.
//
// For now a stand-in without its list: once the root mode's fade has
// finished it is ready and marks the game's in-game-menus flag; in the soak
// test, when the soak timer passes 5 seconds, it takes the next selectable
// soak row (rows that cannot be selected are passed over, one a frame), then
// fades to black, starts the loading screen, marks the in-game-menus flag
// again, requests the row from the root mode and leaves the stack.
#pragma once
#include <cstdint>

#include "feCore/CFMode.h"

// How far the choice has come.
enum EFrontendSelectState : int32_t {
    FRONTEND_CHOOSING = 0,
    FRONTEND_CHOSEN = 1,
    FRONTEND_STARTING = 2,
    FRONTEND_FADINGOUT = 4,
};

class CMode_Frontend : public CFMode {
public:
    // Polled in the update and render phases; nothing chosen.
    CMode_Frontend();
    // The base update, then one step of the choice (see above).
    void Update() override;

    int32_t m_cursorRow = 0;   // the level-table row chosen
    int32_t m_ready = 0;
    int32_t m_selectState = FRONTEND_CHOOSING;

private:
    // The soak test's next row, when it is time for one and it can be selected.
    bool ChooseSoakRow();
};

CFFactoryClass* ClassFactory_CMode_Frontend();
