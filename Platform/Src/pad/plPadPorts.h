// What the pad sources share with the controller front end.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/plPad.h"

// One port as its source sees it: what answers and what it reports.
struct plPadPort {
    uint32_t device = SI_ERROR_NO_RESPONSE;
    PADStatus status = {0, 0, 0, 0, 0, 0, 0, 0, 0, PAD_ERR_NO_CONTROLLER};
};

// Before a script says otherwise: a standard controller at rest on port 0.
void plPadDefaultPorts(plPadPort ports[PAD_MAX_CONTROLLERS]);
// What a device reports when it is plugged in at rest.
plPadPort plPadPlugged(uint32_t device);

// ------------------------------------------------------------ pad scripts
enum class plPadItem { Plug, Unplug, Buttons, Stick, Substick, Triggers, Analog, Error };
struct plPadScriptEntry {
    plPadItem item;
    uint32_t value;   // device, buttons or error code
    int a, b;         // the pair of Stick, Substick, Triggers and Analog
};
struct plPadScriptLine {
    uint32_t frame;
    int port;
    std::vector<plPadScriptEntry> entries;
};
struct plPadScript {
    std::vector<plPadScriptLine> lines;   // frames never decrease
};
bool plPadScriptParse(const std::string& text, plPadScript& script, std::string& error);
// The ports at a retrace: the defaults changed by every line up to that frame.
struct plPadScriptPlayer {
    plPadScript script;
    plPadPort ports[PAD_MAX_CONTROLLERS];
    size_t next = 0;
    uint32_t frame = 0;
};
void plPadScriptRestart(plPadScriptPlayer& player);
void plPadScriptAdvance(plPadScriptPlayer& player, uint32_t frame);

// ------------------------------------------------ keyboard and game pads
// Opens SDL's game-controller input next to the window's video; false when
// SDL refuses.
bool plPadSDLOpen(std::string& error);
void plPadSDLRead(plPadPort ports[PAD_MAX_CONTROLLERS]);
void plPadSDLMotor(int port, bool on);
void plPadSDLClose();
