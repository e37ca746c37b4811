// The colour channels: which lights light which channel, from the lighting
// render state and the active lights.
#include "bActor/bLight.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bShader.h"

// Gathers the active lights' hardware slots into one light mask per colour channel and programs
// both channels, the ambient colour and the second colour stage from them. It reads the lighting
// render state, the active ring and the switches kept by the light module, so it must run again
// after any of these changes.
int bColourChannels = 1;
GXChannelID bMainColourChannel = GX_COLOR0A0;

void bUpdateColourChannelStatus()
{
    _TBRenderState& rs = bRenderState;
    const bool lighting = rs.current[BDRENDERSTATE_LIGHTING].value != 0;
    uint32_t masks[2] = {0, 0};
    int specularLights = 0;
    if (lighting) {
        // Counted in a pass of its own, because the number of channels depends on the total.
        for (const _TBLightsource* light = bActiveLights.next; light != &bActiveLights; light = light->next)
            specularLights += (light->flags & BLIGHTFLAG_SPECULAR) != 0;
        if (bSpecularEnabled) {
            bColourChannels = specularLights > 0 ? 2 : 1;
            bMainColourChannel = GX_COLOR0A0;
            if (specularLights > 0)
                GXSetChanAmbColor(GX_COLOR1A1, {0, 0, 0, 255});
        }
        // While a shader has switched specular lighting off it takes channel
        // 0 for itself, and ordinary lights light channel 1 instead.
        for (const _TBLightsource* light = bActiveLights.next; light != &bActiveLights; light = light->next) {
            // A light without a slot adds nothing. Ordinary lights in slots 0 and 2 together give
            // GX_LIGHT0 | GX_LIGHT2.
            const uint32_t mask = light->slot >= 0 ? uint32_t(bLightChannelLUT[light->slot]) : 0u;
            if (light->flags & BLIGHTFLAG_SPECULAR)
                masks[1] |= bSpecularEnabled ? mask : 0u;
            else if (light->channel == 1 || light->channel == 2)
                masks[light->channel - 1] |= mask;
            else
                masks[bSpecularEnabled ? 0 : 1] |= mask;
        }
    }
    // With a single channel in use, lights routed to the second are dropped.
    if (bColourChannels < 2)
        masks[1] = 0;
    const bool specularOnly = specularLights == 1;
    GXSetChanCtrl(bLightAlpha ? GX_COLOR0A0 : GX_COLOR0, lighting, GX_SRC_REG, GX_SRC_VTX, masks[0], GX_DF_CLAMP,
                  GX_AF_SPOT);
    GXSetChanCtrl(bLightAlpha ? GX_COLOR1A1 : GX_COLOR1, masks[1] != 0, GX_SRC_REG, GX_SRC_VTX, masks[1],
                  specularOnly ? GX_DF_NONE : GX_DF_CLAMP, specularOnly ? GX_AF_SPEC : GX_AF_SPOT);
    // Colour and alpha were programmed separately in this case, so both alphas are set to pass the
    // vertex alpha through unlit.
    if (!bLightAlpha) {
        GXSetChanCtrl(GX_ALPHA0, false, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
        GXSetChanCtrl(GX_ALPHA1, false, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
    }
    GXSetChanAmbColor(bMainColourChannel, {bAlphaToHardware(bAmbientLight[0]), bAlphaToHardware(bAmbientLight[1]),
                                           bAlphaToHardware(bAmbientLight[2]), 255});
    GXSetNumChans(uint8_t(bColourChannels));
    // With lighting off the count is still zero, which also clears the second colour flag.
    rs.secondColourStage = bSpecularEnabled ? specularLights : 0;
    if (rs.secondColourStage)
        rs.tevFlags |= BDTEVFLAG_SECONDCOLOUR;
    else
        rs.tevFlags &= ~BDTEVFLAG_SECONDCOLOUR;
}
