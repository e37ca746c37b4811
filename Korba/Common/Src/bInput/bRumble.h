// Rumble: timed effects per pad, evaluated at most 15 times a second into one
// power level, which drives the pad's on/off motor as a pulse train each frame.
#pragma once
#include <cstdint>

enum EBRumbleStyle : int32_t {
    BRUMBLESTYLE_STEADY = 0,
    BRUMBLESTYLE_PULSE = 1,
    BRUMBLESTYLE_SQUARE = 2,
    BRUMBLESTYLE_TRIANGLE = 3,
    BRUMBLESTYLE_NOISE = 4,
};

constexpr int BRUMBLE_MAX_EFFECTS = 8;
constexpr int BRUMBLE_MAX_STRENGTH = 32767;
constexpr int BFFPARM_POWER = 5;
constexpr int BFF_MAX_POWER = 65535;

struct _TBRumbleEffect {
    uint64_t length;       // ticks
    uint64_t startDelay;   // ticks; 0 once started
    int32_t strength;      // 0: free slot
    int32_t attack;        // per mille of the length
    int32_t release;       // per mille of the length
    EBRumbleStyle style;
    uint64_t startTime;    // rumble-clock ticks
};

struct _TBRumbleController {
    _TBRumbleEffect effects[BRUMBLE_MAX_EFFECTS];
    int32_t effectCount;
};
using TBRumbleController = _TBRumbleController;

extern _TBRumbleController bRumbleControllers[4];
extern uint64_t rumbleTimer;   // ticks, advanced only by bProcessRumble

// Clears every effect and the rumble clock (input start-up).
void bInitRumble();
int biAddRumbleEffect(int pad, int device, int strength, int lengthMilliseconds, int attackPercent,
                      int sustainPercent, int delayMilliseconds, EBRumbleStyle style);
void biStopRumble(int pad);
int biFFSetParm(int pad, int parameter, ...);
void bProcessRumble();
void bUpdateRumble(uint64_t frameTicks);
