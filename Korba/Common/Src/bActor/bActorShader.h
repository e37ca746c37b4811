// Actor render modes and their shaders.
//
// Every instance is drawn in up to three render-mode slots, one after the
// other, each with a mode and a parameter block (the caller's, not copied).
// A mode is a set-up and a shut-down from the `shader` table: the set-up
// reprograms the colour-combining stages, colour channels, render states and
// primitive drawers before the slot's geometry is drawn and the shut-down
// undoes it, every push and lock matched. Around them baShaderSelect and
// baShaderDeselect keep the texture-stage count and let the stage builder
// (bDisplay/bShader.h) append its extra stages.
#pragma once
#include <cstdint>

#include "bActor/bActorTypes.h"

struct _TBTexture;
struct _TBLightsource;

// Cartoon (2): the ramp's row at the shade offset, lit along it by the light.
struct _TBActRenderMode_Cartoon {
    _TBTexture* ramp;
    int32_t shadeOffset;   // texels
    _TBLightsource* light;
};
// Outline (4) and shell (6): the thickness and a colour (low bytes).
struct _TBActRenderMode_Outline {
    float thickness;
    int32_t red, green, blue, alpha;
};
// Outline in the vertex colours (5).
struct _TBActRenderMode_OutlineVertexColour {
    float thickness;
    int32_t alpha;
};
// Environment map (7): blend is a stage blend kind 0 to 6 with flag 0x4, else
// a blend mode of render-state key 10; alpha 0 to 128.
enum : int32_t {
    BENVMAP_PREVIOUSALPHA = 0x1,     // blend by the previous alpha, which goes on out
    BENVMAP_ALPHACOMPARE = 0x2,      // blend by the previous alpha, alpha compared with 0
    BENVMAP_TEV = 0x4,               // combined in the stages instead of blended into the frame
    BENVMAP_HARDWARESKINNED = 0x8,   // written by the set-up
};
struct _TBActRenderMode_EnvironmentMap {
    _TBTexture* texture;
    int32_t blend;
    int32_t alpha;
    int32_t stage;
    int32_t flags;
};
// Shadow (9) and line drawing (11): a colour (low bytes).
struct _TBActRenderMode_Colour {
    int32_t red, green, blue, alpha;
};
// Outline texture (10): surfaces whose lit red falls to the threshold go black.
struct _TBActRenderMode_OutlineTexture {
    int32_t threshold;
};
// Normal vectors (12).
struct _TBActRenderMode_NormalVector {
    float length;
};
// Alpha edge (16): the alpha runs from the edge alpha facing away from the
// light to the centre alpha facing it. Light modes: 0 at the eye, 1 from
// behind the eye, 2 from the world direction, 3 at the world point, 4 from
// the instance toward the eye.
struct _TBActRenderMode_AlphaEdge {
    int32_t edgeAlpha, centreAlpha;
    int32_t lightMode;
    float vector[3];
};

using TBShaderFunction = void (*)(_TBActorInstance* instance, int slot);
struct TBShader {
    TBShaderFunction setup;
    TBShaderFunction shutdown;
    bool parameters;   // reads a parameter block: without one the slot is not drawn
};
extern const TBShader shader[BACTRENDERMODE_COUNT];
// Per mode what a soft skin needs: texture 1 allowed, texture 2 allowed,
// marked primitives skipped, normals, CPU skinning.
extern const uint8_t softSkinRenderModeState[BACTRENDERMODE_COUNT][5];

extern float bShaderScale[3];           // outline and shell thickness per axis
extern float bEnvTextureMatrix[4][4];   // view-space normal to environment texture coordinates

// Stores the slot's mode and parameter block; the instance's parameter-block
// array, or null for a slot outside 0 to 2.
void** baSetActorRenderMode(_TBActorInstance* instance, int slot, EBActRenderMode mode, void* parameters);
// Whether the slot draws: a mode of the table other than 0, with the
// parameter block it reads.
bool bSlotDrawn(const _TBActorInstance* instance, int slot);
// Sets the slot's shader up before its geometry; 1.
int baShaderSelect(_TBActorInstance* instance, int slot);
// Shuts the slot's shader down after its geometry; 1.
int baShaderDeselect(_TBActorInstance* instance, int slot);
// The environment texture matrix back to its default: a view-space normal
// (x, y) to (0.5 + x / 2, 0.5 - y / 2).
void baResetEnvTextureMatrix();
// Turns the environment texture matrix so that the map's centre follows the
// specular highlight of a light (direction it shines) seen from the eye (the
// view's forward axis when null).
void baSetEnvTextureMatrixForSpecular(float* lightDirection, float* eye, float power);
// The actors' alpha, 0 to 127 (127 opaque).
void baSetGlobalAlpha(int alpha);
// The outline and shell drawer: the vertices pushed out along their normals
// by bShaderScale; nothing for a range past the buffer's end.
void bDrawPrimitiveVBShaderScaled(unsigned int code, struct _TBVertexBuffer* vertices, int first, int count);
