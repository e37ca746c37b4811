// The controller ports: four pads read once a frame, their analog values
// clamped to the ranges the system expects, device probing and the rumble
// motors. Headless, the pads follow a pad script (see the README); in a window
// they follow the keyboard and SDL game controllers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

constexpr int PAD_MAX_CONTROLLERS = 4;

enum : uint16_t {
    PAD_BUTTON_LEFT = 0x0001,
    PAD_BUTTON_RIGHT = 0x0002,
    PAD_BUTTON_DOWN = 0x0004,
    PAD_BUTTON_UP = 0x0008,
    PAD_TRIGGER_Z = 0x0010,
    PAD_TRIGGER_R = 0x0020,
    PAD_TRIGGER_L = 0x0040,
    PAD_BUTTON_A = 0x0100,
    PAD_BUTTON_B = 0x0200,
    PAD_BUTTON_X = 0x0400,
    PAD_BUTTON_Y = 0x0800,
    PAD_BUTTON_START = 0x1000,
};

enum : int8_t {
    PAD_ERR_NONE = 0,
    PAD_ERR_NO_CONTROLLER = -1,
    PAD_ERR_NOT_READY = -2,
    PAD_ERR_TRANSFER = -3,
};

// Port bits of the reset and recalibration masks: port 0 is the top bit.
constexpr uint32_t PAD_CHAN0_BIT = 0x80000000u;
constexpr uint32_t padChannelBit(int port) { return PAD_CHAN0_BIT >> port; }

enum : uint32_t { PAD_MOTOR_STOP = 0, PAD_MOTOR_RUMBLE = 1, PAD_MOTOR_STOP_HARD = 2 };

// One port's state as the controller reports it.
struct PADStatus {
    uint16_t button;
    int8_t stickX;      // right positive
    int8_t stickY;      // up positive
    int8_t substickX;
    int8_t substickY;
    uint8_t triggerLeft;
    uint8_t triggerRight;
    uint8_t analogA;
    uint8_t analogB;
    int8_t err;
};
static_assert(sizeof(PADStatus) == 12);

// Analog ranges after PADClamp: each stick within a circle of this radius,
// triggers and analog buttons from 0 to the trigger range.
constexpr int PAD_STICK_RANGE = 72;
constexpr int PAD_SUBSTICK_RANGE = 59;
constexpr int PAD_TRIGGER_RANGE = 150;

// What answers on a port (SIProbe).
enum : uint32_t {
    SI_ERROR_NO_RESPONSE = 0x00000008,
    SI_ERROR_BUSY = 0x00000040,
    SI_GC_CONTROLLER = 0x09000000,
    SI_GC_WAVEBIRD = 0x8B100000,
    SI_GC_RECEIVER = 0x88000000,
    SI_GBA = 0x00040000,
    SI_N64_CONTROLLER = 0x05000000,
    SI_N64_MIC = 0x00010000,
    SI_N64_KEYBOARD = 0x00020000,
    SI_N64_MOUSE = 0x02000000,
};

// Chooses where the pads come from: a script loaded before, else the --pads
// file, else the keyboard and game controllers in a window (--window), else
// the headless default (a standard controller at rest on port 0, the other
// ports empty).
// A bad --pads file stops the program with its error.
void PADInit();
// Fills the four records. A port without a usable pad reads all zero with its
// error code; a port that has reported no controller reads so until PADReset
// restarts it.
void PADRead(PADStatus status[PAD_MAX_CONTROLLERS]);
// Dead zones and ranges of every port read without error.
void PADClamp(PADStatus status[PAD_MAX_CONTROLLERS]);
void PADReset(uint32_t mask);
void PADRecalibrate(uint32_t mask);
void PADControlMotor(int port, uint32_t command);
uint32_t SIProbe(int port);

// Pad scripts. Loading replaces the current source; false and "line N: ..."
// on an error, with the source unchanged. A script file may hold at most
// PAD_SCRIPT_MAX_BYTES.
constexpr size_t PAD_SCRIPT_MAX_BYTES = 16u << 20;
bool plPadScriptLoad(const std::string& path, std::string& error);
bool plPadScriptLoadText(const std::string& text, std::string& error);
// The last motor command of a port (PAD_MOTOR_STOP before any).
uint32_t plPadMotor(int port);
// Closes the game controllers and forgets the source; the next PADInit
// chooses again.
void plPadShutdown();
