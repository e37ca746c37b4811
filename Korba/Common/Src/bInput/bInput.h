// Pad input: the four controller ports read once a frame into twenty control
// values on one scale, plug and unplug detection ("_PadChange"), the pad reset
// combination, and input maps of named channels bound to pad controls.
#pragma once
#include <cstdint>

#include "Platform/plPad.h"
#include "bInput/bRumble.h"

constexpr int BINPUT_MAX_PADS = PAD_MAX_CONTROLLERS;
constexpr int32_t BINPUT_FULL_SCALE = 32760;
// An analog control read as a button is down from here on.
constexpr int32_t BINPUT_DIGITAL_THRESHOLD = 8191;

// Control numbers.
constexpr uint32_t BICONTROL_DPADLEFT = 223;
constexpr uint32_t BICONTROL_DPADRIGHT = 224;
constexpr uint32_t BICONTROL_DPADUP = 225;
constexpr uint32_t BICONTROL_DPADDOWN = 226;
constexpr uint32_t BICONTROL_STICKX = 227;
constexpr uint32_t BICONTROL_STICKY = 228;
constexpr uint32_t BICONTROL_CSTICKX = 229;
constexpr uint32_t BICONTROL_CSTICKY = 230;
constexpr uint32_t BICONTROL_ANALOGA = 231;
constexpr uint32_t BICONTROL_ANALOGB = 232;
constexpr uint32_t BICONTROL_A = 233;
constexpr uint32_t BICONTROL_B = 234;
constexpr uint32_t BICONTROL_ANALOGL = 235;
constexpr uint32_t BICONTROL_ANALOGR = 236;
constexpr uint32_t BICONTROL_L = 237;
constexpr uint32_t BICONTROL_R = 238;
constexpr uint32_t BICONTROL_X = 239;
constexpr uint32_t BICONTROL_Y = 240;
constexpr uint32_t BICONTROL_Z = 241;
constexpr uint32_t BICONTROL_START = 242;
constexpr uint32_t BICONTROL_FIRST = BICONTROL_DPADLEFT;
constexpr uint32_t BICONTROL_COUNT = 20;

// Control codes: the control number, flags, the pad and a percentage.
constexpr uint32_t BICODE_CONTROLMASK = 0x00000FFF;
constexpr uint32_t BICODE_INVERT = 0x00001000;
constexpr uint32_t BICODE_SQUARESTICK = 0x00002000;
constexpr uint32_t BICODE_PADSHIFT = 16;
constexpr uint32_t BICODE_PADMASK = 0x000F0000;
constexpr uint32_t BICODE_PAD01 = 0x000E0000;   // pads 0 and 1, expanded when bound
constexpr uint32_t BICODE_NOPAD = 0x000F0000;   // reads 0
constexpr uint32_t BICODE_PERCENTSHIFT = 21;
constexpr uint32_t BICODE_PERCENTMASK = 0x7FE00000;   // 0 means 100
constexpr uint32_t biPadCode(int pad) { return static_cast<uint32_t>(pad) << BICODE_PADSHIFT; }
constexpr uint32_t biPercentCode(int percent) { return static_cast<uint32_t>(percent) << BICODE_PERCENTSHIFT; }

// Read modes of bReadInput.
enum : int { BIREAD_DIGITAL = 1, BIREAD_MAGNITUDE = 2, BIREAD_SIGNED = 3 };

// Device types of a port.
enum : int32_t {
    BIDEVICE_NONE = 0,
    BIDEVICE_UNKNOWN = 1,
    BIDEVICE_CONTROLLER = 9,
    BIDEVICE_WIRELESS = 10,
    BIDEVICE_RECEIVER = 11,
    BIDEVICE_HANDHELDLINK = 12,
    BIDEVICE_OLDCONTROLLER = 13,
    BIDEVICE_OLDMICROPHONE = 14,
    BIDEVICE_OLDKEYBOARD = 15,
    BIDEVICE_OLDMOUSE = 16,
};

// Reset states of a pad.
enum : int32_t {
    BIRESET_IDLE = 0,
    BIRESET_TIMING = 1,
    BIRESET_TAKEN = 2,
    BIRESET_HELD = 32760,
};

struct _TBIPadRecord {
    int32_t values[BICONTROL_COUNT];   // by control number - BICONTROL_FIRST
    int32_t resetState;
    int32_t deviceType;
    int32_t connected;
    int32_t motorOn;
    uint64_t offPeriod;   // ticks; 0 motor off, 1 motor on all the time
    uint64_t phaseTime;   // ticks in the current motor phase
    uint64_t resetStartTime;
    uint64_t adapterTime;   // when a handheld link last answered
};
using TBIPadRecord = _TBIPadRecord;
extern _TBIPadRecord bPadRecords[BINPUT_MAX_PADS];
extern PADStatus bPadStatus[BINPUT_MAX_PADS];   // the last raw read, clamped

// Channel types and flags.
enum : int32_t {
    BICHANNELTYPE_FREE = 0,
    BICHANNELTYPE_DIGITAL = 1,
    BICHANNELTYPE_ANALOG = 2,
    BICHANNELTYPE_AXIS = 3,
    BICHANNELTYPE_AXISHOLD = 4,   // keeps its value between auto-repeats
};
enum : uint32_t {
    BICHANNELFLAG_DEBOUNCE = 1,
    BICHANNELFLAG_AUTOREPEAT = 4,
    BICHANNELFLAG_AXISSNAP = 8,   // a two-control axis passes 0 before reversing
    BICHANNELFLAG_RANDOM1 = 16,   // reserved for random test input
    BICHANNELFLAG_RANDOM2 = 32,
};
constexpr int BICHANNEL_NAMELEN = 16;
constexpr int BICHANNEL_MAXBINDINGS = 6;
constexpr int BIBINDING_MAXCODES = 6;

struct _TBIInputBinding {
    uint32_t codes[BIBINDING_MAXCODES];
    int32_t codeCount;
};

struct _TBIChannelMap;
struct _TBIInputChannel {
    char name[BICHANNEL_NAMELEN];
    int32_t type;
    int32_t value;
    int32_t pressed;   // 1 on the frame it becomes active and on each repeat (2 on an auto-repeat's press)
    uint32_t flags;
    int32_t fullScale;
    int32_t pressCount;     // auto-repeat: the repeat state
    int32_t releaseCount;
    float heldTime;
    float lastHeldTime;
    float releasedTime;
    int32_t debounceFrames;
    _TBIInputBinding bindings[BICHANNEL_MAXBINDINGS];
    int32_t bindingCount;
    _TBIChannelMap* map;
    uint32_t repeatDelay;   // ticks
    uint64_t repeatTime;
    uint32_t repeatInterval;
    int32_t rampSpeed;
    int32_t decaySpeed;
};
using TBIInputChannel = _TBIInputChannel;

enum : uint32_t { BIMAPFLAG_DISABLED = 1 };

struct _TBIChannelMap {
    _TBIInputChannel* channels;   // in the same heap block, after the header
    int32_t capacity;
    int32_t created;
    uint32_t flags;
    float idleTime;   // seconds since any live channel was last active
    _TBIChannelMap* next;
    _TBIChannelMap* prev;
};
using TBIChannelMap = _TBIChannelMap;

extern _TBIChannelMap* bInputMapList;
extern _TBIChannelMap* bExclusiveMap;
extern int bInputState;
extern uint32_t bInputLastFlipCount;
extern int bSoftwareResetEnabled;

int bInitInput(unsigned int flags);
int bShutdownInput();
// Reads the four ports; with wait set at most once per flipped frame.
void bReadPhysicalInputDevices(int wait);
// Reads the pads and updates every enabled map; 1 when a port's device type
// changed since the last call.
int biReadDevices(float frameSeconds);
int bReadInput(uint32_t code, int mode, int* value);

_TBIChannelMap* biCreateMap(int capacity);
void biDeleteMap(_TBIChannelMap* map);
void biDeleteAllMaps();
void biEnableMap(_TBIChannelMap* map, int enable);
_TBIInputChannel* biCreateChannel(_TBIChannelMap* map, const char* name, int type, uint32_t flags, int fullScale,
                                  int rampSpeed, int decaySpeed);
int biBindInput(_TBIInputChannel* channel, uint32_t code, uint32_t secondCode);
void biForceDebounce(_TBIInputChannel* channel);
void biSetAutoRepeatMS(_TBIInputChannel* channel, int delayMilliseconds, int intervalMilliseconds);

int bResetPressed();
void bResetDebounce();
void bRecalibratePads();
