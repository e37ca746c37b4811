// Light sources of the actor layer: created inactive, at most six active at
// once, and the ambient colour actors are drawn with.
#pragma once
#include <cstdint>

constexpr int bMaxActiveLights = 6;

enum : uint32_t {
    BLIGHTFLAG_ACTIVE = 0x1,
    BLIGHTFLAG_ALLOCATED = 0x2,   // made by baCreateLight, freed by baDeleteLight
    BLIGHTFLAG_CHANNEL1 = 0x4,    // feeds the second lighting channel
};

struct _TBLightsource {
    _TBLightsource* next;   // null until created
    _TBLightsource* prev;
    uint32_t flags;
    int32_t colour[3];
};
using TBLightsource = _TBLightsource;

extern int bActiveLightCount;
extern int32_t bAmbientLight[3];

// Starts and stops the light sources with the actor module; 1 on success.
int bInitLights();
void bShutdownLights();

// Initialises the record (or a new one when null) inactive with the flags.
_TBLightsource* baCreateLight(_TBLightsource* light, unsigned int flags);
void baDeleteLight(_TBLightsource* light);
void baEnableLight(_TBLightsource* light, int on);
void baSetAmbientLight(int red, int green, int blue);
