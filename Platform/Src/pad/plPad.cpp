// The controller front end: picks the source of the four ports, hands their
// state out as the controller library does and keeps the motor commands.
#include <algorithm>
#include <cmath>

#include "Platform/plFile.h"
#include "Platform/plOS.h"
#include "Platform/plOptions.h"
#include "plPadPorts.h"

namespace {

// Keeps one process-wide state that says where controller data comes from. PADInit picks a script
// or the SDL devices; PADRead refreshes the device ports or advances the script to the current
// retrace, passes each port through its reset latch and copies the result out. PADClamp then works
// only on the caller's copy. Loading a script goes through plPadShutdown, so it also drops the
// motor commands and latches of the source before it.
constexpr int PAD_STICK_DEADZONE = 15;
constexpr int PAD_TRIGGER_DEADZONE = 30;

enum class Source { None, Script, Devices };

struct PadState {
    Source source = Source::None;
    plPadScriptPlayer player;
    plPadPort devicePorts[PAD_MAX_CONTROLLERS];
    // A port that reported no controller stays silent until it is reset.
    bool needsReset[PAD_MAX_CONTROLLERS] = {};
    uint32_t motor[PAD_MAX_CONTROLLERS] = {};
};

PadState& ThePads()
{
    static PadState state;
    return state;
}

const plPadPort* CurrentPorts()
{
    PadState& pads = ThePads();
    if (pads.source == Source::Devices)
        return pads.devicePorts;
    // Advancing twice to the same retrace changes nothing, so PADRead and SIProbe agree within one
    // retrace.
    plPadScriptAdvance(pads.player, plRetraceCount());
    return pads.player.ports;
}

void UseScript(plPadScript&& script)
{
    // The shutdown has to come first: it closes SDL where that was the source and resets the whole
    // state, which would wipe a script stored before it.
    plPadShutdown();
    PadState& pads = ThePads();
    pads.source = Source::Script;
    pads.player.script = std::move(script);
    plPadScriptRestart(pads.player);
}

// The dead zone is subtracted, not just cut out, so values grow smoothly from its edge: 15 gives
// 0, 16 gives 1 and -40 gives -25.
int StickDeadZone(int value)
{
    if (value > PAD_STICK_DEADZONE)
        return value - PAD_STICK_DEADZONE;
    if (value < -PAD_STICK_DEADZONE)
        return value + PAD_STICK_DEADZONE;
    return 0;
}

// A dead zone around the centre, then the stick's circle.
void ClampStick(int8_t& x, int8_t& y, int range)
{
    int cx = StickDeadZone(x), cy = StickDeadZone(y);
    // Scaling both axes by range / length keeps the direction. With a range of 50, inputs 75 and
    // 95 leave the dead zone as 60 and 80, length 100, and end as 30 and 40.
    if (cx * cx + cy * cy > range * range) {
        float length = std::sqrt(static_cast<float>(cx * cx + cy * cy));
        cx = static_cast<int>(static_cast<int64_t>(static_cast<float>(cx * range) / length));
        cy = static_cast<int>(static_cast<int64_t>(static_cast<float>(cy * range) / length));
    }
    x = static_cast<int8_t>(cx);
    y = static_cast<int8_t>(cy);
}

uint8_t ClampTrigger(uint8_t value)
{
    if (value <= PAD_TRIGGER_DEADZONE)
        return 0;
    return static_cast<uint8_t>(std::min(value - PAD_TRIGGER_DEADZONE, PAD_TRIGGER_RANGE));
}

}   // namespace

void plPadDefaultPorts(plPadPort ports[PAD_MAX_CONTROLLERS])
{
    ports[0] = plPadPlugged(SI_GC_CONTROLLER);
    for (int port = 1; port < PAD_MAX_CONTROLLERS; port++)
        ports[port] = plPadPort();
}

plPadPort plPadPlugged(uint32_t device)
{
    // A device not named below keeps the default PAD_ERR_NO_CONTROLLER, so SIProbe shows its type
    // while PADRead finds no usable pad.
    plPadPort port;
    port.device = device;
    if (device == SI_GC_CONTROLLER || device == SI_GC_WAVEBIRD)
        port.status.err = PAD_ERR_NONE;
    else if (device == SI_ERROR_BUSY)
        port.status.err = PAD_ERR_NOT_READY;
    return port;
}

void PADInit()
{
    PadState& pads = ThePads();
    // A source already chosen stays, including a script loaded before this call; only
    // plPadShutdown makes a new choice possible.
    if (pads.source != Source::None)
        return;
    const plOptions& options = plCurrentOptions();
    std::string error;
    // A script wins over the window's devices. Loading it also sets the source, through UseScript.
    if (!options.padScript.empty()) {
        if (!plPadScriptLoad(options.padScript, error))
            plHalt(("Pad script " + options.padScript + ": " + error).c_str(), 1);
        return;
    }
    if (options.window) {
        if (plPadSDLOpen(error)) {
            pads.source = Source::Devices;
            for (plPadPort& port : pads.devicePorts)
                port = plPadPort();
            return;
        }
        OSReport("Game controllers unavailable (%s): keyboard only\n", error.c_str());
    }
    UseScript(plPadScript());
}

void PADRead(PADStatus status[PAD_MAX_CONTROLLERS])
{
    PadState& pads = ThePads();
    if (pads.source == Source::Devices)
        plPadSDLRead(pads.devicePorts);
    const plPadPort* ports = CurrentPorts();
    for (int port = 0; port < PAD_MAX_CONTROLLERS; port++) {
        PADStatus read = ports[port].status;
        // The first read without a controller sets the latch. After that the port reports no
        // controller even when one is plugged in again, until PADReset clears its bit.
        if (pads.needsReset[port])
            read.err = PAD_ERR_NO_CONTROLLER;
        else if (read.err == PAD_ERR_NO_CONTROLLER)
            pads.needsReset[port] = true;
        // A script can hold buttons and an error at the same time; the caller then gets the error
        // with all values at zero.
        if (read.err != PAD_ERR_NONE)
            read = {0, 0, 0, 0, 0, 0, 0, 0, 0, read.err};
        status[port] = read;
    }
}

void PADClamp(PADStatus status[PAD_MAX_CONTROLLERS])
{
    for (int port = 0; port < PAD_MAX_CONTROLLERS; port++) {
        PADStatus& pad = status[port];
        if (pad.err != PAD_ERR_NONE)
            continue;
        // The dead zones come off again on every call, so a status should be clamped once per
        // read.
        ClampStick(pad.stickX, pad.stickY, PAD_STICK_RANGE);
        ClampStick(pad.substickX, pad.substickY, PAD_SUBSTICK_RANGE);
        pad.triggerLeft = ClampTrigger(pad.triggerLeft);
        pad.triggerRight = ClampTrigger(pad.triggerRight);
        pad.analogA = ClampTrigger(pad.analogA);
        pad.analogB = ClampTrigger(pad.analogB);
    }
}

void PADReset(uint32_t mask)
{
    for (int port = 0; port < PAD_MAX_CONTROLLERS; port++) {
        if (mask & padChannelBit(port))
            ThePads().needsReset[port] = false;
    }
}

// The sources report sticks already centred, so recalibrating is a restart.
void PADRecalibrate(uint32_t mask) { PADReset(mask); }

void PADControlMotor(int port, uint32_t command)
{
    if (port < 0 || port >= PAD_MAX_CONTROLLERS)
        return;
    PadState& pads = ThePads();
    // The command is kept for every source, so plPadMotor can report it under a script too.
    pads.motor[port] = command;
    if (pads.source == Source::Devices)
        plPadSDLMotor(port, command == PAD_MOTOR_RUMBLE);
}

uint32_t SIProbe(int port)
{
    if (port < 0 || port >= PAD_MAX_CONTROLLERS)
        return SI_ERROR_NO_RESPONSE;
    // With devices as the source this is what the last PADRead stored; SIProbe does not poll SDL
    // itself.
    return CurrentPorts()[port].device;
}

bool plPadScriptLoadText(const std::string& text, std::string& error)
{
    plPadScript script;
    if (!plPadScriptParse(text, script, error))
        return false;
    // Only text that parsed gets here, so a bad script leaves the current source running.
    UseScript(std::move(script));
    return true;
}

bool plPadScriptLoad(const std::string& path, std::string& error)
{
    std::vector<uint8_t> bytes;
    if (!plReadWholeFile(path, PAD_SCRIPT_MAX_BYTES, bytes, error))
        return false;
    return plPadScriptLoadText(std::string(bytes.begin(), bytes.end()), error);
}

uint32_t plPadMotor(int port)
{
    if (port < 0 || port >= PAD_MAX_CONTROLLERS)
        return PAD_MOTOR_STOP;
    return ThePads().motor[port];
}

void plPadShutdown()
{
    PadState& pads = ThePads();
    if (pads.source == Source::Devices)
        plPadSDLClose();
    pads = PadState();
}
