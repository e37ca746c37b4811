// Light sources: directional, point and spot lights for the graphics
// processor's per-vertex lighting.
//
// A light is created inactive (baCreateLight) and given a type and geometry
// in world space and a colour on the 0 to 128 scale, which is doubled for
// the hardware once the light has a type. Lights live in two rings, active
// and inactive; enabling one moves it to the active ring (at most six) and
// hands it the first free of the first six hardware light slots, slot 7
// being the default light's and the shaders'. Every time a view is set up,
// bUpdateAllLights turns each active light into view space and loads it into
// its slot. bUpdateColourChannelStatus (bDisplay/bShader.h) then programs the
// two colour channels from the lighting render state and the active lights:
// ordinary lights light channel 0 (with its alpha while bLightAlpha is set),
// specular lights channel 1, whose colour an extra colour stage adds.
#pragma once
#include <cstdint>

#include "Platform/plGraphics.h"
#include "bMaths/bMathsTypes.h"

constexpr int bMaxActiveLights = 6;

enum EBLightType : uint32_t {
    BLIGHTTYPE_NONE = 0,
    BLIGHTTYPE_DIRECTIONAL = 1,
    BLIGHTTYPE_POINT = 2,
    BLIGHTTYPE_SPOT = 3,
};

// Light flags; bits 4 and up are the caller's.
enum : uint32_t {
    BLIGHTFLAG_ACTIVE = 0x1,         // in the active ring; kept by the library
    BLIGHTFLAG_ALLOCATED = 0x2,      // made by baCreateLight, freed by baDeleteLight
    BLIGHTFLAG_SPECULAR = 0x4,       // lights the specular channel
    BLIGHTFLAG_DOUBLECOLOUR = 0x8,   // a colour set before the type waits to be doubled
};

struct _TBLightsource {
    uint32_t type;            // EBLightType
    _TBLightsource* next;     // the light's ring; null while not created
    _TBLightsource* prev;
    float specularIntensity;
    uint32_t flags;
    int32_t colour[3];        // doubled once the light has a type
    GXLightObj hardware;
    int32_t slot;             // hardware slot, -1 for none
    int32_t channel;          // 1 colour channel 0, 2 channel 1, else the default
    TBVector position;        // directional: the direction toward the light, w 0
    TBVector vector;          // directional: the direction normalised; point: the range first; spot: target - position
    TBVector direction;       // spot: the direction normalised
    float range;
    float coneAngle;          // radians
    float cosHalfCone;
};
using TBLightsource = _TBLightsource;

extern int bNoofActiveLights;
extern int bLights;                    // lights holding a hardware slot
extern int32_t bAmbientLight[3];       // 0 to 128
extern int bLightAlpha;                // lights also light the alpha channels
extern int bSpecularEnabled;           // specular lights light channel 1
extern const GXLightID bLightChannelLUT[8];
extern _TBLightsource defaultLight;    // white, in hardware slot 7
// The heads of the active and inactive rings (never lights themselves), and
// which of the six hardware slots are taken.
extern _TBLightsource bActiveLights;
extern _TBLightsource bInactiveLights;
extern int bActiveLight[bMaxActiveLights];

// Starts the lights with the actor module: the default light and channels;
// 1. bShutdownLights does nothing.
int bInitLights();
void bShutdownLights();

// Sets up the record (a new one from the heap when null) inactive, white
// (127), without a type; the light, or null when none could be allocated.
_TBLightsource* baCreateLight(_TBLightsource* light, unsigned int flags);
// Disables and unlinks the light, and frees it when the library made it.
void baDeleteLight(_TBLightsource* light);
// Switches the light on (into the active ring, with a hardware slot) or off.
void baEnableLight(_TBLightsource* light, int on);
// A light from far along the direction (toward the light).
void baSetDirectionalLight(_TBLightsource* light, float* direction);
// A light at a point, fading as 1 / (range x distance).
void baSetPointLight(_TBLightsource* light, float* position, float range);
// A light at a point shining at the target within the cone (radians).
void baSetSpotLight(_TBLightsource* light, float* position, float* target, float range, float coneAngle);
// Colour on the 0 to 128 scale.
void baSetLightColour(_TBLightsource* light, int red, int green, int blue);
// How broad a specular light's highlight is: 1 flat, 0 sharpest.
void baSetSpecularIntensity(_TBLightsource* light, float intensity);
// flags = (flags AND NOT clear) OR set, the library's bits kept.
void baSetLightFlags(_TBLightsource* light, unsigned int set, unsigned int clear);
// The ambient colour, 0 to 128 per channel.
void baSetAmbientLight(int red, int green, int blue);

// Rebuilds the light's hardware record from its type, colour and role, and
// loads it.
void bSetSpecLightInfo(_TBLightsource* light);
// Loads the light into its slot in view space; nothing without a slot.
void bUpdateLight(_TBLightsource* light);
