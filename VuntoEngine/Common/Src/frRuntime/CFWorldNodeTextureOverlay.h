// Overlays that draw a texture in their rectangle: one quad with its own
// texture rectangle and frame animation, a nine-part box whose corners keep
// their size while the edges and centre stretch, and a pie chart that shows
// the texture as a clockwise wedge between two angles (from its entity class,
// angles from straight up).
//
// The frame of an animated texture follows the overlay's time property added
// to its parent's, unless a fixed frame is set; the texture is bound only when
// it differs from the one the set's pass bound last.
#pragma once
#include <cstdint>

#include "bDisplay/bPrimitive.h"
#include "frRuntime/CFWorldNodeOverlay.h"

class CFTextureResource;
struct _TBTexture;

// What the texture overlays share: their texture client, its name and
// location, the blend mode and the frame choice.
class CFWorldNodeTexturedOverlay : public CFWorldNodeOverlay {
public:
    CFWorldNodeTexturedOverlay(EFWorldNodeSubType subType);
    ~CFWorldNodeTexturedOverlay() override;
    // An existing client of the texture shared, or a new one registered.
    void RegisterResourceClients(CFMode_World* world, unsigned int globalPackageCrc,
                                 unsigned int sectorPackageCrc) override;
    void UnregisterResourceClients() override;
    void fReplicateNodeData(CFWorldNode* copy) override;

    // Reads the texture name, its location, the colour and the blend mode.
    void fParseTexture(CFMode_World* world);
    // The render states of a drawing overlay: the render-state block, or the defaults with the wrap given
    // (cull left alone when `cull` is false).
    void fSetRenderStates(unsigned int wrap, bool cull);
    // Picks the frame of the client's texture (when it has more than one, or always) by the fixed frame or the time.
    void fChooseFrame(bool onlyAnimated);
    // Binds the texture unless the set's pass bound it last.
    static void fBind(_TBTexture* texture);
    // The client's texture, or null.
    _TBTexture* fResourceTexture() const;

    CFTextureResource* fTexture;
    uint32_t fTextureName;
    int32_t fTextureDeploy;
    int32_t fBlendMode;
    float fAnimationTime;
    int32_t fFixedFrame;
};

class CFWorldNodeTextureOverlay : public CFWorldNodeTexturedOverlay {
public:
    CFWorldNodeTextureOverlay();
    void ParseNode(CFMode_World* world) override;
    void UnregisterResourceClients() override;
    void fReplicateNodeData(CFWorldNode* copy) override;
    void Render() override;
    // Takes the client (a reference of its own), dropping the direct texture.
    void SetTexture(CFTextureResource* texture);
    // Left u, top v, right u, bottom v.
    void SetUVs(float left, float top, float right, float bottom);

    _TBTexture* fDirectTexture;   // drawn instead of the client's when set
    _TBPrimVertex fVertices[4];   // top-left, bottom-left, top-right, bottom-right
    float fLeftU, fRightU, fTopV, fBottomV;
    uint8_t fRectangleChanged;
};

class CFWorldNodePieChartOverlay : public CFWorldNodeTextureOverlay {
public:
    void Render() override;
    // Writes the wedge's triangles from `start` to `end` degrees (room for 12
    // vertices); the number of vertices.
    int fWedgeVertices(_TBPrimVertex* vertices, float start, float end) const;
};

class CFWorldNodeTextureBoxOverlay : public CFWorldNodeTexturedOverlay {
public:
    CFWorldNodeTextureBoxOverlay();
    void ParseNode(CFMode_World* world) override;
    void fReplicateNodeData(CFWorldNode* copy) override;
    void Render() override;
    // Brings the colours, texture coordinates and positions of the nine cells up to date.
    void fBuildVertices();

    _TBPrimVertex fVertices[36];   // nine cells by columns, each top-left, bottom-left, top-right, bottom-right
    uint8_t fUVsChanged;
    float fBorder;          // overlay units
    float fTextureBorder;   // fraction of the texture
};
