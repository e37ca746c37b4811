// Light records, their rings and hardware slots, their geometry and colour,
// and loading them in view space.
#include "bActor/bLight.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "bActor/bActorInternal.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bShader.h"
#include "bDisplay/bView.h"
#include "bKernel/bDebug.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsVector.h"

// Manages light records from creation to the hardware. Lights sit in an active or inactive ring;
// enabling one moves it across, claims a hardware slot and reprograms the colour channels. The
// geometry and colour setters store world-space values and pass through bSetSpecLightInfo, which
// builds colour and attenuation, then bUpdateLight, which adds the view-space position or
// direction and loads the slot. As the loaded records are in view space, bUpdateAllLights has to
// run again when the view changes.
int bNoofActiveLights;
int bLights;
int32_t bAmbientLight[3];
int bLightAlpha = 1;
int bSpecularEnabled = 1;
const GXLightID bLightChannelLUT[8] = {GX_LIGHT0, GX_LIGHT1, GX_LIGHT2, GX_LIGHT3,
                                       GX_LIGHT4, GX_LIGHT5, GX_LIGHT6, GX_LIGHT7};
_TBLightsource defaultLight;
// Each head starts linked to itself, which is what an empty ring looks like.
_TBLightsource bActiveLights = {0, &bActiveLights, &bActiveLights, 0.0f, 0, {}, {}, -1, 0, {}, {}, {}, 0, 0, 0};
_TBLightsource bInactiveLights = {0, &bInactiveLights, &bInactiveLights, 0.0f, 0, {}, {}, -1, 0, {}, {}, {}, 0, 0, 0};
int bActiveLight[bMaxActiveLights];

namespace {

// A light standing for a direction is placed this far along it.
constexpr float BLIGHT_FAR = 1048576.0f;

void bUnlink(_TBLightsource* light)
{
    // The heads stay in their rings, so no end needs special handling. The light's own links are
    // left stale: the caller must append it again or null them.
    light->prev->next = light->next;
    light->next->prev = light->prev;
}

void bAppend(_TBLightsource* ring, _TBLightsource* light)
{
    light->prev = ring->prev;
    light->next = ring;
    ring->prev->next = light;
    ring->prev = light;
}

// A doubled colour as a hardware byte. Full intensity (128) doubles to 256,
// whose low byte would be black.
uint8_t bHardwareByte(int32_t value) { return value > 255 ? 255 : value < 0 ? 0 : uint8_t(value); }

// Takes or gives back a hardware slot as the light is switched on or off.
void bEnableSpecLight(_TBLightsource* light)
{
    // baEnableLight has already changed the flag, which here tells switching on from switching
    // off.
    if (light->flags & BLIGHTFLAG_ACTIVE) {
        // The first free slot is taken: with 0 and 2 in use the light gets 1.
        int slot = 0;
        while (slot < bMaxActiveLights && bActiveLight[slot])
            slot++;
        if (slot < bMaxActiveLights) {
            bActiveLight[slot] = 1;
            light->slot = slot;
            bLights++;
            // Loads the light at once rather than at the next view setup; a light without a type
            // is skipped by bUpdateLight.
            bUpdateLight(light);
        } else {
            bkPrintf("Ran out of lights\n");
        }
    } else if (light->slot >= 0) {
        bActiveLight[light->slot] = 0;
        light->slot = -1;
        bLights--;
    }
    bUpdateColourChannelStatus();
}

// Ends every geometry setter: a colour set before the type is doubled now.
void bLightGeometryChanged(_TBLightsource* light, EBLightType type)
{
    light->type = type;
    // Clearing the flag makes the doubling happen once: a colour of 100 set before the type
    // becomes 200 here and stays 200 when the geometry is set again.
    if (light->flags & BLIGHTFLAG_DOUBLECOLOUR) {
        for (int32_t& c : light->colour)
            c *= 2;
        light->flags &= ~BLIGHTFLAG_DOUBLECOLOUR;
    }
    bSetSpecLightInfo(light);
}

void bCopyPoint(TBVector to, const float* from, float w)
{
    // The source needs only three floats. A w of 0 marks a direction, 1 a point that translation
    // should move.
    bmVectorSet(to, from[0], from[1], from[2], w);
}

}   // namespace

int bInitLights()
{
    // The default light, in the slot the shaders share, and both channels
    // unlit from the vertex colours.
    bColourChannels = 1;
    bMainColourChannel = GX_COLOR0A0;
    defaultLight = {};
    GXInitLightColor(&defaultLight.hardware, {255, 255, 255, 255});
    GXInitLightPos(&defaultLight.hardware, 0.0f, 0.0f, 0.0f);
    GXInitLightDir(&defaultLight.hardware, 0.0f, 0.0f, -1.0f);
    // Slot 7 lies outside the six that bEnableSpecLight hands out, so no enabled light overwrites
    // it.
    GXLoadLightObjImm(&defaultLight.hardware, GX_LIGHT7);
    for (GXChannelID channel : {GX_COLOR0A0, GX_COLOR1A1}) {
        GXSetChanAmbColor(channel, {255, 255, 255, 255});
        GXSetChanMatColor(channel, {0, 0, 0, 0});
        GXSetChanCtrl(channel, false, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    }
    GXSetNumChans(1);
    bLights = 0;
    std::memset(bActiveLight, 0, sizeof bActiveLight);
    bSpecularEnabled = 1;
    bNoofActiveLights = 0;
    bActiveLights.next = bActiveLights.prev = &bActiveLights;
    bInactiveLights.next = bInactiveLights.prev = &bInactiveLights;
    return 1;
}

void bShutdownLights() {}

_TBLightsource* baCreateLight(_TBLightsource* light, unsigned int flags)
{
    // baDeleteLight frees on this bit, so it may come only from the allocation below, never from
    // the caller.
    flags &= ~BLIGHTFLAG_ALLOCATED;
    if (!light) {
        light = static_cast<_TBLightsource*>(bkHeapAlloc(sizeof(_TBLightsource), "File", __LINE__, BALLOC_ACTOR));
        if (!light)
            return nullptr;
        flags |= BLIGHTFLAG_ALLOCATED;
    }
    *light = {};
    // The active bit must agree with the ring, and a new light joins the inactive one.
    light->flags = flags & ~BLIGHTFLAG_ACTIVE;
    light->colour[0] = light->colour[1] = light->colour[2] = 127;
    light->slot = -1;
    light->specularIntensity = 0.5f;
    bAppend(&bInactiveLights, light);
    return light;
}

void baDeleteLight(_TBLightsource* light)
{
    // Switching off first gives back the slot and the count. It also leaves the light in the
    // inactive ring, from which it is then unlinked.
    baEnableLight(light, 0);
    bUnlink(light);
    light->next = light->prev = nullptr;
    if (light->flags & BLIGHTFLAG_ALLOCATED)
        bkHeapFree(light);
}

void baEnableLight(_TBLightsource* light, int on)
{
    const bool active = light->flags & BLIGHTFLAG_ACTIVE;
    // Repeated calls change nothing, which keeps the count and the rings in step.
    if (active == (on != 0))
        return;
    if (on) {
        // At the limit the light simply stays inactive; the caller can tell only from its flags.
        if (bNoofActiveLights == bMaxActiveLights) {
            if (bVerbose(BDVERBOSEMODULE_ACTOR))
                bPrintError("baEnableLight: max of %d lights already active\n", bNoofActiveLights);
            return;
        }
        bUnlink(light);
        bAppend(&bActiveLights, light);
        light->flags |= BLIGHTFLAG_ACTIVE;
        bNoofActiveLights++;
    } else {
        bUnlink(light);
        bNoofActiveLights--;
        light->flags &= ~BLIGHTFLAG_ACTIVE;
        bAppend(&bInactiveLights, light);
    }
    // Comes after the ring and flag changes, because it reads the flag and ends by walking the
    // active ring for the channel masks.
    bEnableSpecLight(light);
}

void baSetDirectionalLight(_TBLightsource* light, float* direction)
{
    bCopyPoint(light->position, direction, 0.0f);
    // The position keeps the direction as given; the normalised copy in vector is what
    // bUpdateLight uses.
    bmVectorNorm(light->vector, light->position);
    light->vector[3] = 0.0f;
    bLightGeometryChanged(light, BLIGHTTYPE_DIRECTIONAL);
}

void baSetPointLight(_TBLightsource* light, float* position, float range)
{
    // Copies a whole TBVector, so the caller must supply its w as well, unlike the direction of a
    // directional light.
    std::memcpy(light->position, position, sizeof(TBVector));
    light->vector[0] = range;
    light->range = range;
    bLightGeometryChanged(light, BLIGHTTYPE_POINT);
}

void baSetSpotLight(_TBLightsource* light, float* position, float* target, float range, float coneAngle)
{
    std::memcpy(light->position, position, sizeof(TBVector));
    bmVectorSet(light->vector, target[0] - position[0], target[1] - position[1], target[2] - position[2], 0.0f);
    bmVectorNorm(light->direction, light->vector);
    light->direction[3] = 0.0f;
    light->range = range;
    light->coneAngle = coneAngle;
    light->cosHalfCone = std::cos(coneAngle / 2.0f);
    bLightGeometryChanged(light, BLIGHTTYPE_SPOT);
}

void baSetLightColour(_TBLightsource* light, int red, int green, int blue)
{
    // With a type, 100 is stored as 200 straight away. Without one it is stored as 100 and flagged
    // for bLightGeometryChanged to double.
    const int32_t scale = light->type != BLIGHTTYPE_NONE ? 2 : 1;
    light->colour[0] = red * scale;
    light->colour[1] = green * scale;
    light->colour[2] = blue * scale;
    if (light->type != BLIGHTTYPE_NONE)
        bSetSpecLightInfo(light);
    else
        light->flags |= BLIGHTFLAG_DOUBLECOLOUR;
}

void baSetSpecularIntensity(_TBLightsource* light, float intensity)
{
    light->specularIntensity = intensity;
    if (light->type != BLIGHTTYPE_NONE)
        bSetSpecLightInfo(light);
}

void baSetLightFlags(_TBLightsource* light, unsigned int set, unsigned int clear)
{
    // The ring and allocation bits follow what the library did, whatever the
    // caller asks: changed here they would unbalance the rings and the heap.
    const uint32_t kept = light->flags & (BLIGHTFLAG_ACTIVE | BLIGHTFLAG_ALLOCATED);
    // A bit named in both arguments ends up set. Only the flag word changes here: a new specular
    // bit reaches the attenuation at the next bSetSpecLightInfo.
    const uint32_t changed = ((light->flags & ~clear) | set) & ~(BLIGHTFLAG_ACTIVE | BLIGHTFLAG_ALLOCATED);
    light->flags = changed | kept;
}

void baSetAmbientLight(int red, int green, int blue)
{
    bAmbientLight[0] = red;
    bAmbientLight[1] = green;
    bAmbientLight[2] = blue;
    // Takes effect at once on the main channel; the stored values let bUpdateColourChannelStatus
    // program it again later.
    GXSetChanAmbColor(bMainColourChannel, {bAlphaToHardware(red), bAlphaToHardware(green), bAlphaToHardware(blue), 255});
}

void bSetSpecLightInfo(_TBLightsource* light)
{
    if (light->type < BLIGHTTYPE_DIRECTIONAL || light->type > BLIGHTTYPE_SPOT) {
        if (bVerbose(BDVERBOSEMODULE_ACTOR))
            bPrintError("bSetSpecLightInfo: Unknown light type %d\n", int(light->type));
        return;
    }
    GXLightObj& hw = light->hardware;
    GXInitLightColor(&hw, {bHardwareByte(light->colour[0]), bHardwareByte(light->colour[1]),
                           bHardwareByte(light->colour[2]), 255});
    // Zero leaves the choice of channel to the default routing in bUpdateColourChannelStatus.
    light->channel = 0;
    if (light->flags & BLIGHTFLAG_SPECULAR) {
        // An intensity of 0.5 gives 128, so the distance terms are 64, 0 and -63. They sum to 1,
        // which leaves full brightness where the highlight peaks and a steep fall away from it. An
        // intensity of 1 gives 0, 0 and 1, which cancels the squared angle term and makes the
        // highlight flat.
        const float shininess = float(int64_t((1.0f - light->specularIntensity) * 256.0f));
        GXInitLightAttn(&hw, 0.0f, 0.0f, 1.0f, shininess / 2.0f, 0.0f, 1.0f - shininess / 2.0f);
    } else if (light->type == BLIGHTTYPE_DIRECTIONAL) {
        // Constant terms of 1 alone: the light fades with neither angle nor distance.
        GXInitLightAttn(&hw, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
    } else if (light->type == BLIGHTTYPE_POINT) {
        // The range multiplies the distance in the divisor, so a larger range is dimmer: with 0.1
        // the factor is 1 at distance 10 and 0.5 at 20.
        GXInitLightAttn(&hw, 1.0f, 0.0f, 0.0f, 0.0f, light->range, 0.0f);
    } else {
        // Linear in the cosine from 1 on the axis to 0 at the cone's edge.
        const float c = light->cosHalfCone;
        // A cone of zero width would divide by zero below, so its angle terms are all zero and the
        // light gives nothing.
        if (c == 1.0f)
            GXInitLightAttn(&hw, 0.0f, 0.0f, 0.0f, 0.0f, light->range, 0.0f);
        else
            GXInitLightAttn(&hw, -c / (1.0f - c), 1.0f / (1.0f - c), 0.0f, 0.0f, light->range, 0.0f);
    }
    bUpdateLight(light);
}

void bUpdateLight(_TBLightsource* light)
{
    if (light->slot < 0)
        return;
    const float(*view)[4] = bViewInfo.viewMatrix;
    GXLightObj& hw = light->hardware;
    const bool specular = light->flags & BLIGHTFLAG_SPECULAR;
    TBVector direction, position;
    switch (light->type) {
    case BLIGHTTYPE_DIRECTIONAL:
        // Only the rotation part applies, since moving the camera must not change a direction.
        bmMatMultiply33Vector2(direction, view, light->vector);
        if (specular) {
            // Negated because vector points toward the light, while a spot's direction, passed
            // unnegated below, points away from it.
            GXInitSpecularDir(&hw, -direction[0], -direction[1], -direction[2]);
        } else {
            // The unit direction is stretched to a very distant point, so the rays arrive almost
            // parallel.
            GXInitLightPos(&hw, direction[0] * BLIGHT_FAR, direction[1] * BLIGHT_FAR, direction[2] * BLIGHT_FAR);
            GXInitLightDir(&hw, direction[0], direction[1], direction[2]);
        }
        break;
    case BLIGHTTYPE_POINT:
        if (specular) {
            GXInitSpecularDir(&hw, 0.0f, -1.0f, 0.0f);
        } else {
            bCopyPoint(position, light->position, 1.0f);
            bmMatMultiplyVector(view, position);
            GXInitLightPos(&hw, position[0], position[1], position[2]);
            GXInitLightDir(&hw, 0.0f, -1.0f, 0.0f);
        }
        break;
    case BLIGHTTYPE_SPOT:
        bmMatMultiply33Vector2(direction, view, light->direction);
        bmVectorNorm(direction, direction);
        // A specular spot uses its direction alone; position, range and cone play no part.
        if (specular) {
            GXInitSpecularDir(&hw, direction[0], direction[1], direction[2]);
        } else {
            bCopyPoint(position, light->position, 1.0f);
            bmMatMultiplyVector(view, position);
            GXInitLightPos(&hw, position[0], position[1], position[2]);
            GXInitLightDir(&hw, direction[0], direction[1], direction[2]);
        }
        break;
    // A light without a type returns before the load, leaving its slot's hardware contents as they
    // were.
    default: return;
    }
    GXLoadLightObjImm(&hw, bLightChannelLUT[light->slot]);
}

void bUpdateAllLights()
{
    for (_TBLightsource* light = bActiveLights.next; light != &bActiveLights; light = light->next)
        bUpdateLight(light);
}
