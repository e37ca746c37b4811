// CPU skinning of display-list skins: positions and normals blended through
// the instance's palette into the shared arrays, the shell extrusion, and the
// restore of the bind pose for the hardware path. The console streamed the
// source records through its locked cache and the results through its
// write-gather pipe; here they are plain reads and writes of the arrays.
#include "Platform/plGraphics.h"
#include "bActor/bActorShader.h"
#include "bActor/bSoftSkin.h"
#include "bDisplay/bView.h"

namespace {

const float (*bPaletteEntry(const _TBActorInstance* instance, uint8_t bone))[4]
{
    return reinterpret_cast<const float(*)[4]>(instance->skinWork + 48u * bone);
}

int8_t bNormalByte(float value) { return int8_t(int64_t(value * 64.0f)); }

// Source records through `weights` palette matrices: with the translation for
// positions, the 3 x 3 part for normals.
void bBlendSource(const TBSoftSkinSource& s, const _TBActorInstance* instance, int weights, bool position, float out[3])
{
    out[0] = out[1] = out[2] = 0.0f;
    for (int k = 0; k < weights; k++) {
        const float(*m)[4] = bPaletteEntry(instance, s.bone[k]);
        const float w = weights == 1 ? 1.0f : s.weight[k];
        for (int r = 0; r < 3; r++) {
            float v = m[r][0] * s.value[0] + m[r][1] * s.value[1] + m[r][2] * s.value[2];
            if (position)
                v += m[r][3];
            out[r] += w * v;
        }
    }
}

void bSkinPositions(_TBActorInstance* instance, int weights)
{
    _TBSoftSkin* skin = instance->actor->softSkin;
    for (uint32_t i = 0; i < skin->positionCount; i++)
        bBlendSource(skin->positionSources[i], instance, weights, true, &skin->positions[3 * i]);
}

void bSkinNormals(_TBActorInstance* instance, int weights)
{
    _TBSoftSkin* skin = instance->actor->softSkin;
    for (uint32_t i = 0; i < skin->normalCount; i++) {
        float n[3];
        bBlendSource(skin->normalSources[i], instance, weights, false, n);
        for (int k = 0; k < 3; k++)
            skin->normals[3 * i + k] = bNormalByte(n[k]);
    }
}

// The positions pushed out along their normals by the shader scale.
void bExtrude(_TBSoftSkin* skin)
{
    const uint32_t count = skin->positionCount < skin->normalCount ? skin->positionCount : skin->normalCount;
    for (uint32_t i = 0; i < count; i++)
        for (int k = 0; k < 3; k++)
            skin->positions[3 * i + k] += float(skin->normals[3 * i + k]) / 64.0f * bShaderScale[k];
}

// The CPU skinning of one draw: positions once (again only to undo an
// extrusion), normals once, the extrusion when asked; then every matrix slot
// the lists name holds the view.
void bSkinCPU(_TBActorInstance* instance, int normals, int extrude, void (*verts)(_TBActorInstance*),
              void (*norms)(_TBActorInstance*))
{
    _TBSoftSkin* skin = instance->actor->softSkin;
    GXReadDrawSync();   // drawing is synchronous: the last draw's token has passed
    uint32_t& f = skin->flags;
    if (!(f & BSKINFLAG_CPUPOSITIONS) || (!extrude && (f & BSKINFLAG_EXTRUDED))) {
        verts(instance);
        f |= BSKINFLAG_CPUPOSITIONS;
        f &= ~uint32_t(BSKINFLAG_EXTRUDED);
    }
    if ((normals || extrude) && !(f & BSKINFLAG_CPUNORMALS)) {
        norms(instance);
        f |= BSKINFLAG_CPUNORMALS;
    }
    if (extrude && !(f & BSKINFLAG_EXTRUDED)) {
        bExtrude(skin);
        f |= BSKINFLAG_EXTRUDED;
    }
    // Whatever the weights, the arrays now hold the CPU's output.
    f |= BSKINFLAG_CPUWRITTEN;
    GXInvalidateVtxCache();
    for (uint32_t slot = 3; slot < 3u * BSOFTSKIN_MAXBONES; slot += 3) {
        GXLoadPosMtxImm(bViewInfo.hardwarePosition, slot);
        GXLoadNrmMtxImm(bViewInfo.hardwareNormal, slot);
    }
}

}   // namespace

void skinDLIndexed1CPUVerts(_TBActorInstance* instance) { bSkinPositions(instance, 1); }
void skinDLIndexed1CPUNormals(_TBActorInstance* instance) { bSkinNormals(instance, 1); }
void skinDLIndexed2CPUVerts(_TBActorInstance* instance) { bSkinPositions(instance, 2); }
void skinDLIndexed2CPUNormals(_TBActorInstance* instance) { bSkinNormals(instance, 2); }
void skinDLIndexed3CPUVerts(_TBActorInstance* instance) { bSkinPositions(instance, 3); }
void skinDLIndexed3CPUNormals(_TBActorInstance* instance) { bSkinNormals(instance, 3); }

void skinDLIndexed1CPU(_TBActorInstance* instance, int normals, int extrude)
{
    bSkinCPU(instance, normals, extrude, skinDLIndexed1CPUVerts, skinDLIndexed1CPUNormals);
}

void skinDLIndexed2CPU(_TBActorInstance* instance, int normals, int extrude)
{
    bSkinCPU(instance, normals, extrude, skinDLIndexed2CPUVerts, skinDLIndexed2CPUNormals);
}

void skinDLIndexed3CPU(_TBActorInstance* instance, int normals, int extrude)
{
    bSkinCPU(instance, normals, extrude, skinDLIndexed3CPUVerts, skinDLIndexed3CPUNormals);
}

void DLCopyIndexedVerts(_TBActorInstance* instance)
{
    _TBSoftSkin* skin = instance->actor->softSkin;
    GXReadDrawSync();
    for (uint32_t i = 0; i < skin->positionCount; i++)
        for (int k = 0; k < 3; k++)
            skin->positions[3 * i + k] = skin->positionSources[i].value[k];
    for (uint32_t i = 0; i < skin->normalCount; i++)
        for (int k = 0; k < 3; k++)
            skin->normals[3 * i + k] = bNormalByte(skin->normalSources[i].value[k]);
    GXInvalidateVtxCache();
}
