// The reset button and the console restart.
#include <atomic>

#include "plInternal.h"

namespace {

// Keeps one shared record of the reset button, which the game polls, and of the handler that a
// console restart is passed to. The button is set directly or follows a scripted press, worked out
// afresh at each retrace.
struct ResetButton {
    std::atomic<bool> down{false};
    int pressRetrace = -1;   // scripted: down from this retrace until the release one
    int releaseRetrace = -1;
    plResetHandler handler = nullptr;
};

ResetButton& TheButton()
{
    return plLasting<ResetButton>();
}

}   // namespace

bool OSGetResetButtonState()
{
    return TheButton().down;
}

void plResetButtonSet(bool down)
{
    ResetButton& button = TheButton();
    // Drops any script first, or the next retrace would overwrite the state set here.
    button.pressRetrace = -1;
    button.releaseRetrace = -1;
    button.down = down;
}

void plResetButtonScript(int pressFrame, int releaseFrame)
{
    ResetButton& button = TheButton();
    bool valid = pressFrame >= 0 && releaseFrame > pressFrame;
    // An invalid range stores -1 in both, which turns the script off.
    button.pressRetrace = valid ? pressFrame : -1;
    button.releaseRetrace = valid ? releaseFrame : -1;
    button.down = false;
}

void plResetButtonOnRetrace(uint32_t retrace)
{
    ResetButton& button = TheButton();
    if (button.pressRetrace >= 0) {
        // The release retrace itself counts as up: a script of 10 to 12 holds the button down at
        // retraces 10 and 11.
        button.down = retrace >= static_cast<uint32_t>(button.pressRetrace) &&
                      retrace < static_cast<uint32_t>(button.releaseRetrace);
    }
}

void plSetResetHandler(plResetHandler handler)
{
    TheButton().handler = handler;
}

void OSResetSystem(bool toMenu)
{
    plResetHandler handler = TheButton().handler;
    if (handler == nullptr) {
        plHalt("Console reset", 0);
    }
    handler(toMenu);
}

void plResetButtonReset()
{
    ResetButton& button = TheButton();
    button.down = false;
    button.pressRetrace = -1;
    button.releaseRetrace = -1;
    button.handler = nullptr;
}
