// Render-mode slots, the shader table and the selection around each slot's
// geometry.
#include "bActor/bActorShader.h"

#include "bActor/bShaderInternal.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bShader.h"
#include "bDisplay/bVertexBuffer.h"

// Turns the mode stored in an instance's slot into a set-up and shut-down pair, looked up in a
// table by mode number. baShaderSelect saves the texture-stage count and runs the set-up;
// baShaderDeselect runs the shut-down and restores the count. The count sits in one variable
// shared by all instances and slots, so a select must be closed by its deselect before the next
// one starts. The scaled drawer reads its thickness from bShaderScale, which has to be filled
// before drawing.
float bShaderScale[3];

namespace {

int basicStages;

}   // namespace

#define BSHADER(name, parameters) {bSetup##name, bShutdown##name, parameters}
// Indexed by EBActRenderMode, so rows must keep the enum's order. Modes 0, 1 and 8 have no
// functions.
const TBShader shader[BACTRENDERMODE_COUNT] = {
    {nullptr, nullptr, false},
    {nullptr, nullptr, false},
    BSHADER(CartoonShader, true),
    BSHADER(ZOnlyShader, false),
    BSHADER(OutlineShader, true),
    BSHADER(OutlineVertexColourShader, true),
    BSHADER(ShellShader, true),
    BSHADER(EnvironmentShader, true),
    {nullptr, nullptr, false},
    BSHADER(ShadowShader, true),
    BSHADER(OutlineTextureShader, true),
    BSHADER(LineDrawShader, true),
    BSHADER(NormalVectorShader, true),
    BSHADER(SolidTextureShader, false),
    BSHADER(SolidTextureAndVertexShader, false),
    BSHADER(NoVertexColourShader, false),
    BSHADER(AlphaEdgeShader, true),
};
#undef BSHADER

// Row 4, for example, allows neither texture, skips marked primitives and needs normals and CPU
// skinning.
const uint8_t softSkinRenderModeState[BACTRENDERMODE_COUNT][5] = {
    {0, 0, 0, 0, 0}, {1, 1, 0, 0, 0}, {1, 0, 0, 1, 0}, {0, 0, 0, 0, 0}, {0, 0, 1, 1, 1}, {0, 0, 1, 1, 1},
    {0, 0, 0, 1, 1}, {1, 1, 0, 1, 0}, {1, 1, 0, 1, 0}, {0, 0, 0, 1, 0}, {1, 1, 0, 1, 0}, {0, 0, 0, 0, 0},
    {0, 0, 0, 1, 0}, {1, 1, 0, 0, 0}, {1, 1, 0, 0, 0}, {1, 1, 0, 0, 0}, {1, 1, 0, 1, 0},
};

// The mode is stored unchecked. The returned pointer is the start of the three-entry array, not
// the slot's own entry.
void** baSetActorRenderMode(_TBActorInstance* instance, int slot, EBActRenderMode mode, void* parameters)
{
    if (slot < 0 || slot > 2)
        return nullptr;
    instance->renderMode[slot] = mode;
    instance->renderParams[slot] = parameters;
    return instance->renderParams;
}

// Modes outside the table have no set-up or shut-down (and are not drawn).
static const TBShader* bSlotShader(const _TBActorInstance* instance, int slot)
{
    const int mode = instance->renderMode[slot];
    return mode >= 0 && mode < BACTRENDERMODE_COUNT ? &shader[mode] : nullptr;
}

bool bSlotDrawn(const _TBActorInstance* instance, int slot)
{
    // Mode 4 without a parameter block is not drawn, while mode 3, which reads none, is.
    const TBShader* s = bSlotShader(instance, slot);
    return s && instance->renderMode[slot] != BACTRENDERMODE_NONE && (!s->parameters || instance->renderParams[slot]);
}

static void baGenerateShader(_TBActorInstance* instance, int slot)
{
    // Saved before the set-up, which may change the count; the call after it reads the count again
    // for that reason.
    basicStages = bRenderState.textureStages;
    const TBShader* s = bSlotShader(instance, slot);
    if (s && s->setup)
        s->setup(instance, slot);
    bSetNumberOfActiveStages(bRenderState.textureStages, 1);
}

int baShaderSelect(_TBActorInstance* instance, int slot)
{
    baGenerateShader(instance, slot);
    return 1;
}

int baShaderDeselect(_TBActorInstance* instance, int slot)
{
    const TBShader* s = bSlotShader(instance, slot);
    if (s && s->shutdown)
        s->shutdown(instance, slot);
    // Restored after the shut-down, so the saved count wins over whatever that left behind.
    bRenderState.textureStages = basicStages;
    bSetNumberOfActiveStages(basicStages, 2);
    return 1;
}

void bDrawPrimitiveVBShaderScaled(unsigned int code, _TBVertexBuffer* vertices, int first, int count)
{
    // The sum is taken in 64 bits, so a large first plus count cannot wrap round and pass. A range
    // ending exactly at the buffer's count is accepted.
    if (first < 0 || count < 0 || int64_t(first) + count > vertices->count)
        return;
    auto* base = static_cast<uint8_t*>(vertices->data) + size_t(first) * vertices->stride;
    bDrawPrimitiveScaled(code, base, count, vertices->vertexType, bShaderScale);
}

// Points the two actor drawers at the plain vertex-buffer routines, replacing any that were set
// before.
void bDefaultPrimitiveDrawers()
{
    bDrawPrimitiveActor = bdDrawPrimitiveVB;
    bDrawPrimitiveActorIndexed = bDrawPrimitiveVBIndexed;
}
