// Render parameters: the render modes of an actor instance's three passes,
// shared by every actor resource that should look alike.
//
// Each pass has a mode of the actor layer and that mode's parameter block;
// the leading passes in use are applied to an instance, the rest switched
// off. Changing a mode renews the record's validation handle, and actor
// resources apply the record again before their next draw when their copy
// of the handle is stale. An environment map holds a texture resource,
// whose current texture is written into the block at most once a frame
// (so it follows the texture across reloads). A normal pass followed by a
// lone environment map is folded into fewer passes where the stages can
// combine them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "bActor/bActorShader.h"
#include "feCore/CFResourceClient.h"

class CFTextureResource;

constexpr int FRENDERPARMS_PASSES = 3;

// The alpha-edge record of the actor layer, with the vector's fourth float kept.
struct TFAlphaEdgeBlock {
    int32_t edgeAlpha;
    int32_t centreAlpha;
    int32_t lightMode;   // how the vector is read: 0 none, 1 fixed, 2 a direction, 3 a point, 4 from the camera
    float vector[4];
};
static_assert(offsetof(TFAlphaEdgeBlock, vector) == offsetof(_TBActRenderMode_AlphaEdge, vector));

// A pass's parameter block, as the actor layer reads it for the pass's mode.
union TFRenderModeBlock {
    _TBActRenderMode_EnvironmentMap environmentMap;   // its texture written by UpdateTexturePtrs
    TFAlphaEdgeBlock alphaEdge;
    _TBActRenderMode_Outline outline;
    uint32_t words[8];
};

class CFRenderParms {
public:
    // Pass 0 normal, passes 1 and 2 none; one reference.
    CFRenderParms();
    // Releases the textures held.
    ~CFRenderParms();

    void AddRef();
    // The count left; the last reference deletes the record.
    unsigned int Release();

    // Applies the modes of the passes in use to the instance, and none to the rest.
    void PrepareRenderModes(_TBActorInstance* instance);
    // Writes the textures' current pictures into the environment blocks, once a frame.
    void UpdateTexturePtrs();
    // Lets the pass's texture go.
    void fClearRenderStateInfo(int pass);

    // Each setter refuses a pass outside 0 to 2.
    void SetRenderMode_None(int pass);
    void SetRenderMode_Normal(int pass);
    void SetRenderMode_ZOnly(int pass);
    // Alpha from the edge's to the centre's by the light the mode and vector give.
    void SetRenderMode_AlphaEdge(int pass, int edgeAlpha, int centreAlpha, int lightMode, const float* vector);
    // The back faces pushed out by the thickness, in the colour (low bytes of each).
    void SetRenderMode_Outline(int pass, float thickness, int red, int green, int blue, int alpha);
    // Holds the texture (a reference); folds a normal pass 0 and a lone map on pass 1 where it can.
    void SetRenderMode_EnvironmentMap(int pass, CFTextureResource* texture, int blendMode, int colour, int stage,
                                      int flags);

    uint32_t fRefs;
    TFValidationHandle fValidationHandle;
    uint8_t fPassesInUse;
    uint8_t fTexturesHeld;
    uint32_t fTextureFrame;   // the flip count of the last refresh
    EBActRenderMode fModes[FRENDERPARMS_PASSES];
    TFRenderModeBlock fBlocks[FRENDERPARMS_PASSES];
    CFTextureResource* fTextures[FRENDERPARMS_PASSES];

private:
    // Clears the pass and gives it the mode; false for a pass out of range.
    bool fSetMode(int pass, EBActRenderMode mode, const char* setter);
    void fFold();
};
