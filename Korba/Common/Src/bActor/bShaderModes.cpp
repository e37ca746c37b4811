// The render modes that recolour the first stage or change the primitive
// drawer: Z only, outline, outline in vertex colours, shadow, line drawing,
// normal vectors and the three texture-only modes.
#include "bActor/bShaderInternal.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bShader.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bVertexBuffer.h"
#include "bDisplay/bView.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsVector.h"

// Draws an actor in special ways by changing stage 0, the primitive drawers, the colour channel or
// colour writes in a set-up, and undoing that in the matching shut-down once the drawing is done.
// Much of this goes straight to GX, past the values recorded in bRenderState, so the shut-downs
// reissue or clear recorded values to bring the two together again. Both outline modes share one
// shut-down, as do lines and normal vectors.
void bStageColour(int stage, GXTevColorArg input, GXTevScale scale)
{
    // With the first three inputs zero, the stage yields the fourth times the scale, clamped to a
    // byte: at GX_CS_SCALE_2, 100 gives 200 and 200 gives 255.
    GXSetTevColorIn(GXTevStageID(stage), GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, input);
    GXSetTevColorOp(GXTevStageID(stage), GX_TEV_ADD, GX_TB_ZERO, scale, true, GX_TEVPREV);
}

void bStageAlpha(int stage, GXTevAlphaArg input, GXTevScale scale)
{
    GXSetTevAlphaIn(GXTevStageID(stage), GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, input);
    GXSetTevAlphaOp(GXTevStageID(stage), GX_TEV_ADD, GX_TB_ZERO, scale, true, GX_TEVPREV);
}

void bForgetStage0Texture() { bRenderState.textures[0] = nullptr; }

void bStageTexturing(int stage, int on)
{
    // The stage number travels as the state's value and the switch as its parameter.
    bdSetRenderState(BDRENDERSTATE_TEXTUREENABLE, uint32_t(stage), uint32_t(on));
}

void bRegisterColour(GXTevRegID reg, int red, int green, int blue, int alpha)
{
    // Only the low byte of each int survives: 256 becomes 0 and -1 becomes 255.
    GXSetTevColor(reg, {uint8_t(red), uint8_t(green), uint8_t(blue), uint8_t(alpha)});
}

void bToEyeSpace(TBVector out, const float* direction)
{
    // Copying the input first means three floats are enough and that out may be the same array.
    const TBVector in = {direction[0], direction[1], direction[2], 0.0f};
    bmMatMultiply33Vector2(out, bViewInfo.viewMatrix, in);
}

void bViewerLight(const _TBActorInstance* instance, GXColor colour)
{
    TBVector toInstance, direction;
    bmVectorSub(toInstance, instance->position, bViewInfo.position);
    bmVectorNorm(toInstance, toInstance);
    bToEyeSpace(direction, toInstance);
    GXLightObj light{};
    // Eye space has the eye at its origin, so only the direction has to go through the view
    // matrix.
    GXInitLightPos(&light, 0.0f, 0.0f, 0.0f);
    GXInitLightDir(&light, direction[0], direction[1], direction[2]);
    GXInitLightColor(&light, colour);
    // The angular terms 0, 1, 0 make the strength the cosine of the angle off the axis, so a point
    // 60 degrees off gets half the light. The distance terms 1, 0, 0 give no fall-off with
    // distance.
    GXInitLightAttn(&light, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f);
    GXLoadLightObjImm(&light, GX_LIGHT7);
}

// ------------------------------------------------------------------ Z only
void bSetupZOnlyShader(_TBActorInstance*, int) { GXSetColorUpdate(false); }

void bShutdownZOnlyShader(_TBActorInstance*, int)
{
    // The set-up switched colour writes off without touching the record, so the record still holds
    // the earlier mask and reissuing it brings the hardware back in line.
    const _TBRenderStatePair& mask = bRenderState.current[BDRENDERSTATE_WRITEMASK];
    bSetRenderState(BDRENDERSTATE_WRITEMASK, mask.value, mask.param);
}

// ---------------------------------------------------------------- outlines
// The geometry pushed out along its normals with its front faces culled, so
// that only the enlarged back faces show around it, in one unlit colour.
static void bSetupOutline(float thickness)
{
    bShaderScale[0] = bShaderScale[1] = bShaderScale[2] = thickness;
    // Both pointers change together, so indexed and non-indexed geometry are enlarged alike.
    bDrawPrimitiveActor = bDrawPrimitiveActorIndexed = bDrawPrimitiveVBShaderScaled;
    bdSetRenderState(BDRENDERSTATE_CULL, 2, 0);
    bStageTexturing(0, 0);
}

// Lighting is off and the material comes from the vertices, so the raster colour is the plain
// vertex colour. bColourChannels has to agree with the count given to GX.
static void bUnlitChannel()
{
    bColourChannels = 1;
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, false, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
}

// Nothing was saved by the set-ups that end here, so stage 0 goes to a fixed state and not to
// whatever it held before.
void bRestoreStage0()
{
    // As an unbinding leaves it, vertex alpha doubled while the stage's alpha
    // flag is set: drawing untextured next gives the alpha it gives at start-up.
    bStageAlpha(0, GX_CA_RASA);
    bSetStage0Untextured();
    bForgetStage0Texture();
    bStageTexturing(0, 1);
}

void bSetupOutlineShader(_TBActorInstance* instance, int slot)
{
    const auto* p = bShaderParams<_TBActRenderMode_Outline>(instance, slot);
    bSetupOutline(p->thickness);
    // Colour and alpha both come from this register, so the mesh's vertex colours do not show.
    bRegisterColour(GX_TEVREG0, p->red, p->green, p->blue, p->alpha);
    bStageColour(0, GX_CC_C0);
    bStageAlpha(0, GX_CA_A0);
    bUnlitChannel();
}

void bSetupOutlineVertexColourShader(_TBActorInstance* instance, int slot)
{
    const auto* p = bShaderParams<_TBActRenderMode_OutlineVertexColour>(instance, slot);
    bSetupOutline(p->thickness);
    bRegisterColour(GX_TEVREG0, 0, 0, 0, p->alpha);
    // The doubling brightens the vertex colour: 64 becomes 128, and values from 128 up saturate at
    // 255. Only the alpha of the register is read in this mode.
    bStageColour(0, GX_CC_RASC, GX_CS_SCALE_2);
    bStageAlpha(0, GX_CA_A0);
    bUnlitChannel();
}

void bShutdownOutlineShader(_TBActorInstance*, int)
{
    // Undoes bSetupOutline and bUnlitChannel piece by piece; the last call is needed because the
    // channel was set up behind the usual channel state.
    bDefaultPrimitiveDrawers();
    bdSetRenderState(BDRENDERSTATE_CULL, 0, 0);
    bRestoreStage0();
    bUpdateColourChannelStatus();
}

void bShutdownOutlineVertexColourShader(_TBActorInstance* instance, int slot) { bShutdownOutlineShader(instance, slot); }

// ------------------------------------------------------------------ shadow
void bSetupShadowShader(_TBActorInstance* instance, int slot)
{
    const auto* p = bShaderParams<_TBActRenderMode_Colour>(instance, slot);
    bRegisterColour(GX_TEVREG0, p->red, p->green, p->blue, p->alpha);
    bStageTexturing(0, 0);
    bStageColour(0, GX_CC_C0);
    bStageAlpha(0, GX_CA_A0);
}

// The shadow set-up leaves drawers, culling and channels alone, so restoring stage 0 is enough.
void bShutdownShadowShader(_TBActorInstance*, int) { bRestoreStage0(); }

// -------------------------------------------------- lines and normal vectors
static void bSetupDrawer(TBDrawPrimitiveVB drawer)
{
    bDrawPrimitiveActor = bDrawPrimitiveActorIndexed = drawer;
    // The texture is unbound before the stage is closed, so the shut-down only has to open the
    // stage again and has no texture to forget.
    bdSetTexture(0, nullptr);
    bStageTexturing(0, 0);
}

void bSetupLineDrawShader(_TBActorInstance* instance, int slot)
{
    const auto* p = bShaderParams<_TBActRenderMode_Colour>(instance, slot);
    const int colour[4] = {p->red, p->green, p->blue, p->alpha};
    // The colour goes to a global of bytes and not to a TEV register; as in bRegisterColour, only
    // low bytes are kept.
    for (int k = 0; k < 4; k++)
        bLineColour[k] = uint8_t(colour[k]);
    bSetupDrawer(bDrawPrimitiveVBLineDraw);
}

void bShutdownLineDrawShader(_TBActorInstance*, int)
{
    bDefaultPrimitiveDrawers();
    bStageTexturing(0, 1);
}

void bSetupNormalVectorShader(_TBActorInstance* instance, int slot)
{
    bNormalLength = bShaderParams<_TBActRenderMode_NormalVector>(instance, slot)->length;
    bSetupDrawer(bDrawPrimitiveVBNormalVector);
}

// Both modes are set up through bSetupDrawer, so one shut-down serves them; bNormalLength keeps
// its last value.
void bShutdownNormalVectorShader(_TBActorInstance* instance, int slot) { bShutdownLineDrawShader(instance, slot); }

// ---------------------------------------------------- texture-only modes
// Each leaves stage 0's alpha alone when textures are bound.
void bSetupSolidTextureShader(_TBActorInstance*, int)
{
    // Alpha comes from the rasterised channel alone, so the texture's own alpha has no effect.
    bStageAlpha(0, GX_CA_RASA);
    bRenderState.stageAlphaModulate[0] = 0;
}

void bSetupSolidTextureAndVertexShader(_TBActorInstance*, int)
{
    // Alpha comes from the stage's constant, so neither texture nor vertex alpha counts.
    bStageAlpha(0, GX_CA_KONST);
    bRenderState.stageAlphaModulate[0] = 0;
}

void bSetupNoVertexColourShader(_TBActorInstance*, int)
{
    // Colour is the bare texel, with vertex colour and lighting left out; the alpha input is not
    // changed here.
    bStageColour(0, GX_CC_TEXC);
    bRenderState.stageAlphaModulate[0] = 0;
}

// These three shut-downs give back only the alpha flag; they do not rewrite the stage inputs.
void bShutdownSolidTextureShader(_TBActorInstance*, int) { bRenderState.stageAlphaModulate[0] = 1; }
void bShutdownSolidTextureAndVertexShader(_TBActorInstance*, int) { bRenderState.stageAlphaModulate[0] = 1; }
void bShutdownNoVertexColourShader(_TBActorInstance*, int) { bRenderState.stageAlphaModulate[0] = 1; }
