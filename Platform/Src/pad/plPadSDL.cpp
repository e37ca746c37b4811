// Pads in a window: the keyboard and the first SDL game controller on port 0,
// further game controllers on ports 1 to 3, with rumble where they have it.
#include <SDL2/SDL.h>

#include <algorithm>

#include "plPadPorts.h"

namespace {

// Rebuilds the ports from SDL on each read. plPadSDLRead pumps events, has FollowControllers bring
// the gControllers slots in line with what is attached, reads each slot into the port of the same
// index and lays the keyboard over port 0 last. plPadSDLMotor sends rumble through the same slots.
// plPadSDLOpen must succeed before any of this, and plPadSDLClose gives back the controllers and
// the subsystem.
constexpr int8_t KEY_DEFLECTION = 127;
constexpr uint8_t KEY_TRIGGER = 255;
// SDL ends a rumble when its duration runs out; this one lasts about 65.5 seconds unless a new
// command replaces it.
constexpr uint16_t RUMBLE_DURATION_MS = 0xFFFF;

struct KeyButton {
    SDL_Scancode key;
    uint16_t button;
};
constexpr KeyButton kKeyButtons[] = {
    {SDL_SCANCODE_X, PAD_BUTTON_A},         {SDL_SCANCODE_Z, PAD_BUTTON_B},
    {SDL_SCANCODE_C, PAD_BUTTON_X},         {SDL_SCANCODE_V, PAD_BUTTON_Y},
    {SDL_SCANCODE_F, PAD_TRIGGER_Z},        {SDL_SCANCODE_RETURN, PAD_BUTTON_START},
    {SDL_SCANCODE_W, PAD_BUTTON_UP},        {SDL_SCANCODE_S, PAD_BUTTON_DOWN},
    {SDL_SCANCODE_A, PAD_BUTTON_LEFT},      {SDL_SCANCODE_D, PAD_BUTTON_RIGHT},
};

struct PadButton {
    SDL_GameControllerButton sdl;
    uint16_t button;
};
constexpr PadButton kPadButtons[] = {
    {SDL_CONTROLLER_BUTTON_A, PAD_BUTTON_A},
    {SDL_CONTROLLER_BUTTON_B, PAD_BUTTON_B},
    {SDL_CONTROLLER_BUTTON_X, PAD_BUTTON_X},
    {SDL_CONTROLLER_BUTTON_Y, PAD_BUTTON_Y},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, PAD_TRIGGER_Z},
    {SDL_CONTROLLER_BUTTON_START, PAD_BUTTON_START},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, PAD_BUTTON_UP},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PAD_BUTTON_DOWN},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PAD_BUTTON_LEFT},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PAD_BUTTON_RIGHT},
};

// Each slot owns its open handle, and null marks a free port. A controller keeps its slot while
// attached, so unplugging another one does not renumber it.
SDL_GameController* gControllers[PAD_MAX_CONTROLLERS];

bool IsOpen(SDL_JoystickID id)
{
    return std::any_of(std::begin(gControllers), std::end(gControllers), [id](SDL_GameController* pad) {
        // The instance id stays with a device while it is connected, whereas the index used for
        // opening can shift as devices come and go.
        return pad && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) == id;
    });
}

// Drops controllers that went away and gives new ones the first free port.
void FollowControllers()
{
    // Closing comes first so that a slot freed here can be filled in the same pass.
    for (SDL_GameController*& pad : gControllers) {
        if (pad && !SDL_GameControllerGetAttached(pad)) {
            SDL_GameControllerClose(pad);
            pad = nullptr;
        }
    }
    for (int index = 0; index < SDL_NumJoysticks(); index++) {
        if (!SDL_IsGameController(index) || IsOpen(SDL_JoystickGetDeviceInstanceID(index)))
            continue;
        // With all slots taken, further controllers wait for a later read. A failed open stores
        // null, which leaves the slot free for another try.
        auto free = std::find(std::begin(gControllers), std::end(gControllers), nullptr);
        if (free == std::end(gControllers))
            return;
        *free = SDL_GameControllerOpen(index);
    }
}

// SDL axes run -32768..32767 with down positive; the pad's up is positive.
int8_t Axis(SDL_GameController* pad, SDL_GameControllerAxis axis, bool flip)
{
    // Dividing by 256 maps -32768..32767 to -128..127. Flipping -128 gives 128, which no longer
    // fits int8_t, hence the clamp to 127.
    int value = SDL_GameControllerGetAxis(pad, axis) / 256;
    return static_cast<int8_t>(std::clamp(flip ? -value : value, -128, 127));
}

uint8_t Trigger(SDL_GameController* pad, SDL_GameControllerAxis axis)
{
    int value = std::max<int>(SDL_GameControllerGetAxis(pad, axis), 0);
    // Full travel of 32767 gives 255 and 16384 gives 127. Negative readings were raised to 0
    // above, as they would wrap in the unsigned result.
    return static_cast<uint8_t>(value * 255 / 32767);
}

PADStatus ReadController(SDL_GameController* pad)
{
    PADStatus status = {0, 0, 0, 0, 0, 0, 0, 0, 0, PAD_ERR_NONE};
    for (const PadButton& map : kPadButtons) {
        if (SDL_GameControllerGetButton(pad, map.sdl))
            status.button |= map.button;
    }
    status.stickX = Axis(pad, SDL_CONTROLLER_AXIS_LEFTX, false);
    status.stickY = Axis(pad, SDL_CONTROLLER_AXIS_LEFTY, true);
    status.substickX = Axis(pad, SDL_CONTROLLER_AXIS_RIGHTX, false);
    status.substickY = Axis(pad, SDL_CONTROLLER_AXIS_RIGHTY, true);
    status.triggerLeft = Trigger(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    status.triggerRight = Trigger(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    return status;
}

int8_t KeyAxis(const Uint8* keys, SDL_Scancode negative, SDL_Scancode positive)
{
    // Opposite keys held together cancel to 0, which ReadKeyboard takes as no key, so the
    // controller's axis can show through.
    return static_cast<int8_t>((keys[positive] ? KEY_DEFLECTION : 0) - (keys[negative] ? KEY_DEFLECTION : 0));
}

// The keyboard over the first controller: buttons add up, a key-driven stick or
// trigger overrides the controller's.
void ReadKeyboard(PADStatus& status)
{
    // SDL owns this array and updates it while pumping events, so plPadSDLRead has to pump before
    // it calls here.
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    for (const KeyButton& map : kKeyButtons) {
        if (keys[map.key])
            status.button |= map.button;
    }
    auto stick = [](int8_t& x, int8_t& y, int8_t keyX, int8_t keyY) {
        // Both axes are replaced together: holding only the right key gives 127 and 0, with
        // nothing left of the controller's vertical tilt.
        if (keyX || keyY) {
            x = keyX;
            y = keyY;
        }
    };
    stick(status.stickX, status.stickY, KeyAxis(keys, SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT),
          KeyAxis(keys, SDL_SCANCODE_DOWN, SDL_SCANCODE_UP));
    stick(status.substickX, status.substickY, KeyAxis(keys, SDL_SCANCODE_J, SDL_SCANCODE_L),
          KeyAxis(keys, SDL_SCANCODE_K, SDL_SCANCODE_I));
    if (keys[SDL_SCANCODE_Q])
        status.triggerLeft = KEY_TRIGGER;
    if (keys[SDL_SCANCODE_E])
        status.triggerRight = KEY_TRIGGER;
}

}   // namespace

bool plPadSDLOpen(std::string& error)
{
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        error = SDL_GetError();
        return false;
    }
    std::fill(std::begin(gControllers), std::end(gControllers), nullptr);
    return true;
}

void plPadSDLRead(plPadPort ports[PAD_MAX_CONTROLLERS])
{
    // Pumping refreshes the device and keyboard state but leaves the events queued for whoever
    // handles the window. SDL expects it on the thread that set up video.
    SDL_PumpEvents();
    FollowControllers();
    for (int port = 0; port < PAD_MAX_CONTROLLERS; port++) {
        SDL_GameController* pad = gControllers[port];
        // Port 0 counts as plugged in even without a controller because the keyboard drives it.
        // The other ports fall back to no response once their slot is empty.
        ports[port] = pad || port == 0 ? plPadPlugged(SI_GC_CONTROLLER) : plPadPort();
        if (pad)
            ports[port].status = ReadController(pad);
    }
    ReadKeyboard(ports[0].status);
}

void plPadSDLMotor(int port, bool on)
{
    // The caller must pass a valid port, which PADControlMotor checks. A port without a controller
    // ignores the command.
    if (SDL_GameController* pad = gControllers[port]) {
        Uint16 strength = on ? 0xFFFF : 0;
        SDL_GameControllerRumble(pad, strength, strength, on ? RUMBLE_DURATION_MS : 0);
    }
}

void plPadSDLClose()
{
    // Handles are closed before the subsystem quits, and the cleared slots turn a later motor
    // command into a no-op.
    for (SDL_GameController*& pad : gControllers) {
        if (pad)
            SDL_GameControllerClose(pad);
        pad = nullptr;
    }
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}
