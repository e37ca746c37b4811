// Controller nodes: an input controller made from the world file.
#include <cstdint>

#include "feCore/CFController.h"
#include "feCore/CFMode.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeSimple.h"

namespace {

// Builds an input controller from the node's record: the controller map first, then each channel
// followed by its bindings, then the sticks. The world that creates the controller is remembered,
// and the destructor gives the controller back to it. If none could be created, the fields are
// still read one by one, so that the parser ends up at the right place for whatever follows.
constexpr unsigned int FCHANNEL_AUTOREPEAT = 0x4;
constexpr unsigned int FBINDING_INVERT = 0x1000;
constexpr int FCHANNEL_NAME_SIZE = 64;

// Seconds as whole milliseconds, truncated toward zero.
int fMilliseconds(float seconds)
{
    const float milliseconds = seconds * 1000.0f;
    // Written as a negated range test so that a NaN also ends up as 0 instead of reaching the
    // integer conversion. A time of 0.25 gives 250.
    if (!(milliseconds > -2147483648.0f && milliseconds < 2147483648.0f))
        return 0;
    return int(int64_t(milliseconds));
}

}   // namespace

CFWorldNodeController::CFWorldNodeController() : CFWorldNode(FWORLDNODETYPE_CONTROLLER, FWORLDNODESUBTYPE_DEFAULT) {}

CFWorldNodeController::~CFWorldNodeController()
{
    if (fController && fControllerMode)
        fControllerMode->ReleaseController(fController);
}

void CFWorldNodeController::ParseNode(CFMode_World* world)
{
    CFWorldNode::ParseNode(world);
    CFWorldFileParser& parser = world->fParser;
    const int pad = parser.fGetNextInt();
    const int channels = parser.fGetNextCount();
    // Nothing has been created yet, so the destructor will find nothing to release.
    if (parser.fFailed)
        return;
    fController = world->CreateController();
    if (fController) {
        fControllerMode = world;
        fController->CreateControllerMap(pad, channels, nullptr, nullptr);
    }
    for (int channel = 0; channel < channels && !parser.fFailed; channel++) {
        char name[FCHANNEL_NAME_SIZE];
        parser.fGetNextToken(name, sizeof name);
        const unsigned int flags = parser.fGetNextInt() ? FCHANNEL_AUTOREPEAT : 0;
        const int delay = fMilliseconds(parser.fGetNextFloat());
        const int rate = fMilliseconds(parser.fGetNextFloat());
        const int kind = parser.fGetNextInt();
        // An index of -1 stands for no channel; its bindings are then read but not bound.
        const int index = fController ? fController->CreateChannel(name, "", flags, kind, delay, rate) : -1;
        const int bindings = parser.fGetNextCount();
        for (int binding = 0; binding < bindings && !parser.fFailed; binding++) {
            const int first = parser.fGetNextInt();
            const int second = parser.fGetNextInt();
            const int third = parser.fGetNextInt();
            const int invert = parser.fGetNextInt();
            // Inverting adds to the first code: 5 becomes 0x1005. The sum is unsigned so that a
            // large code cannot overflow a signed int.
            if (index >= 0)
                fController->BindInput(index, invert ? int(unsigned(first) + FBINDING_INVERT) : first, second, third);
        }
    }
    for (int stick = 0; stick < FINPUTSTICKS; stick++) {
        const int x = parser.fGetNextInt();
        const int y = parser.fGetNextInt();
        const float deadZone = parser.fGetNextFloat();
        // A stick with both axes 0 is left unset. The record's dead zone is turned round: 0.2 is
        // passed as 0.8.
        if (fController && (x || y))
            fController->SetInputStick(EFInputStickID(stick), x, y, 1.0f - deadZone);
    }
}
