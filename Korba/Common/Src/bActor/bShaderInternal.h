// What the shader files share: the set-ups and shut-downs of the modes and
// the small stage and channel settings they are made of.
#pragma once
#include "Platform/plGraphics.h"
#include "bActor/bActorShader.h"

#define BSHADER(name)                                   \
    void bSetup##name(_TBActorInstance* instance, int slot); \
    void bShutdown##name(_TBActorInstance* instance, int slot);
BSHADER(CartoonShader)
BSHADER(ZOnlyShader)
BSHADER(OutlineShader)
BSHADER(OutlineVertexColourShader)
BSHADER(ShellShader)
BSHADER(EnvironmentShader)
BSHADER(ShadowShader)
BSHADER(OutlineTextureShader)
BSHADER(LineDrawShader)
BSHADER(NormalVectorShader)
BSHADER(SolidTextureShader)
BSHADER(SolidTextureAndVertexShader)
BSHADER(NoVertexColourShader)
BSHADER(AlphaEdgeShader)
#undef BSHADER

// The slot's parameter block as the mode's record.
template <typename Block>
const Block* bShaderParams(const _TBActorInstance* instance, int slot)
{
    return static_cast<const Block*>(instance->renderParams[slot]);
}

// A stage's colour or alpha taken from one input, scaled.
void bStageColour(int stage, GXTevColorArg input, GXTevScale scale = GX_CS_SCALE_1);
void bStageAlpha(int stage, GXTevAlphaArg input, GXTevScale scale = GX_CS_SCALE_1);
// Stage 0 unbound without calling its texture back: the next binding sets
// the stage up again.
void bForgetStage0Texture();
// Stage 0 back to the rasterised colour and alpha (doubled as an unbinding
// doubles it) and to texturing, its texture forgotten.
void bRestoreStage0();
// Texturing of a stage on or off (render-state key 13).
void bStageTexturing(int stage, int on);
// TEV register from the low bytes of four ints.
void bRegisterColour(GXTevRegID reg, int red, int green, int blue, int alpha);
// Both primitive drawers back to the ordinary ones.
void bDefaultPrimitiveDrawers();
// A light in hardware slot 7 at the eye, shining from the eye toward the
// instance, with linear angular fall-off.
void bViewerLight(const _TBActorInstance* instance, GXColor colour);
// A direction in world space turned into the hardware's eye space.
void bToEyeSpace(TBVector out, const float* direction);
