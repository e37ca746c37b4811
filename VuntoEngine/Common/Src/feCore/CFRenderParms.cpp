// Render parameters: the mode setters, folding an environment map into the
// normal pass, applying the modes and following the textures.
#include "feCore/CFRenderParms.h"

#include <cstring>

#include "bDisplay/bDisplay.h"
#include "bKernel/bDebug.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFResource.h"

CFRenderParms::CFRenderParms()
    : fRefs(1), fPassesInUse(1), fTexturesHeld(0), fTextureFrame(0),
      fModes{BACTRENDERMODE_NORMAL, BACTRENDERMODE_NONE, BACTRENDERMODE_NONE}, fBlocks(), fTextures()
{
}

CFRenderParms::~CFRenderParms()
{
    for (int pass = 0; pass < FRENDERPARMS_PASSES; pass++)
        fClearRenderStateInfo(pass);
}

void CFRenderParms::AddRef() { fRefs++; }

unsigned int CFRenderParms::Release()
{
    if (--fRefs)
        return fRefs;
    delete this;
    return 0;
}

void CFRenderParms::PrepareRenderModes(_TBActorInstance* instance)
{
    for (int pass = 0; pass < FRENDERPARMS_PASSES; pass++) {
        if (pass < fPassesInUse)
            baSetActorRenderMode(instance, pass, fModes[pass], &fBlocks[pass]);
        else
            baSetActorRenderMode(instance, pass, BACTRENDERMODE_NONE, nullptr);
    }
}

void CFRenderParms::UpdateTexturePtrs()
{
    if (!fTexturesHeld || fTextureFrame == bFlipCount)
        return;
    fTextureFrame = bFlipCount;
    for (int pass = 0; pass < fPassesInUse; pass++)
        if (fTextures[pass])
            fBlocks[pass].environmentMap.texture = fTextures[pass]->fTexture;
}

void CFRenderParms::fClearRenderStateInfo(int pass)
{
    if (CFTextureResource* texture = fTextures[pass]) {
        fTextures[pass] = nullptr;
        fTexturesHeld--;
        texture->Release();
    }
}

bool CFRenderParms::fSetMode(int pass, EBActRenderMode mode, const char* setter)
{
    if (pass < 0 || pass >= FRENDERPARMS_PASSES) {
        bkPrintf("CFRenderParms::%s: pass %d refused (0 to 2)\n", setter, pass);
        return false;
    }
    fClearRenderStateInfo(pass);
    std::memset(&fBlocks[pass], 0, sizeof fBlocks[pass]);
    fModes[pass] = mode;
    if (mode != BACTRENDERMODE_NONE && fPassesInUse < pass + 1)
        fPassesInUse = uint8_t(pass + 1);
    return true;
}

void CFRenderParms::SetRenderMode_None(int pass)
{
    if (!fSetMode(pass, BACTRENDERMODE_NONE, "SetRenderMode_None"))
        return;
    fPassesInUse = 0;
    for (int p = 0; p < FRENDERPARMS_PASSES; p++)
        if (fModes[p] != BACTRENDERMODE_NONE)
            fPassesInUse = uint8_t(p + 1);
    fValidationHandle.Invalidate();
}

void CFRenderParms::SetRenderMode_Normal(int pass)
{
    if (fSetMode(pass, BACTRENDERMODE_NORMAL, "SetRenderMode_Normal"))
        fValidationHandle.Invalidate();
}

void CFRenderParms::SetRenderMode_ZOnly(int pass)
{
    // Renewed like every other change, so that actors that applied the record take it up.
    if (fSetMode(pass, BACTRENDERMODE_ZONLY, "SetRenderMode_ZOnly"))
        fValidationHandle.Invalidate();
}

void CFRenderParms::SetRenderMode_AlphaEdge(int pass, int edgeAlpha, int centreAlpha, int lightMode,
                                            const float* vector)
{
    if (!fSetMode(pass, BACTRENDERMODE_ALPHAEDGE, "SetRenderMode_AlphaEdge"))
        return;
    TFAlphaEdgeBlock& block = fBlocks[pass].alphaEdge;
    block.edgeAlpha = edgeAlpha;
    block.centreAlpha = centreAlpha;
    block.lightMode = lightMode;
    std::memcpy(block.vector, vector, sizeof block.vector);
    fValidationHandle.Invalidate();
}

void CFRenderParms::SetRenderMode_Outline(int pass, float thickness, int red, int green, int blue, int alpha)
{
    if (!fSetMode(pass, BACTRENDERMODE_OUTLINE, "SetRenderMode_Outline"))
        return;
    fBlocks[pass].outline = {thickness, red, green, blue, alpha};
    fValidationHandle.Invalidate();
}

void CFRenderParms::SetRenderMode_EnvironmentMap(int pass, CFTextureResource* texture, int blendMode, int colour,
                                                 int stage, int flags)
{
    if (!fSetMode(pass, BACTRENDERMODE_ENVIRONMENT, "SetRenderMode_EnvironmentMap"))
        return;
    if (texture) {
        texture->AddRef();
        fTextures[pass] = texture;
        fTexturesHeld++;
        // The new texture's picture is written at the next refresh, whatever
        // this frame's refresh has done already.
        fTextureFrame = bFlipCount - 1;
    }
    _TBActRenderMode_EnvironmentMap& block = fBlocks[pass].environmentMap;
    block.blend = blendMode;
    block.alpha = colour;
    block.stage = stage;
    block.flags = flags;
    fValidationHandle.Invalidate();
    fFold();
}

void CFRenderParms::fFold()
{
    if (fModes[0] != BACTRENDERMODE_NORMAL || fModes[1] != BACTRENDERMODE_ENVIRONMENT ||
        fModes[2] != BACTRENDERMODE_NONE)
        return;
    _TBActRenderMode_EnvironmentMap& map = fBlocks[1].environmentMap;
    if (map.blend != 2) {
        // Combined in the stages on top of the normal drawing: one pass.
        map.stage = 1;
        map.flags |= BENVMAP_TEV;
        fModes[0] = BACTRENDERMODE_ENVIRONMENT;
        fBlocks[0] = fBlocks[1];
        fTextures[0] = fTextures[1];   // the reference moves with it
        fTextures[1] = nullptr;
        fModes[1] = BACTRENDERMODE_NONE;
        std::memset(&fBlocks[1], 0, sizeof fBlocks[1]);
        fPassesInUse = 1;
    } else if (map.flags & BENVMAP_PREVIOUSALPHA) {
        fModes[0] = BACTRENDERMODE_SOLIDTEXTUREANDVERTEX;
        map.stage = 1;
    } else if (map.flags & BENVMAP_ALPHACOMPARE) {
        fModes[0] = BACTRENDERMODE_SOLIDTEXTURE;
        map.stage = 1;
    }
}
