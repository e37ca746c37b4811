// Overlay sets: the world node that owns a screen of overlays.
//
// At the first fix-up pass a set gathers every overlay below it (through
// plain nodes, but not into nested sets, which keep their own) into one ring,
// sorted by draw priority with its embedded root container first; the root
// carries the set's size, pivot, clip flag, position, scale and colour and is
// the parent of the overlays with no overlay between them and the set. Each
// frame Update advances the properties of every overlay of the ring and
// marks their matrices and colours, and the foreground pass draws them in
// ring order: a clipping overlay restricts drawing for itself and the
// overlays after it up to the first one with the same parent and no clip of
// its own. A set draws on the screen (mode 0) or as a flat panel in the
// world (1) or one facing the camera (2).
#pragma once
#include <cstdint>

#include "frRuntime/CFWorldNodeAdvanced.h"
#include "frRuntime/CFWorldNodeOverlay.h"

struct _TBTexture;

enum EFOverlaySetMode : int32_t {
    FOVERLAYSET_SCREEN = 0,
    FOVERLAYSET_PANEL = 1,    // placed in the world by the set's transform
    FOVERLAYSET_FACING = 2,   // at the set's position, facing the current camera
};

class CFWorldNodeOverlaySet : public CFWorldNodeAdvanced {
public:
    CFWorldNodeOverlaySet();
    ~CFWorldNodeOverlaySet() override;
    // The advanced record, then the root's size, pivot and clip flag, and the mode.
    void ParseNode(CFMode_World* world) override;
    // On pass 0: the ring gathered, sorted, and the root's properties set.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // Advances every overlay's properties and marks what they change.
    void Update() override;
    void fReplicateNodeData(CFWorldNode* copy) override;
    // Draws the ring; a screen set only in the frame's view not seen through a linked portal.
    void Render_Foreground(TFRoomViewInfo* view) override;
    // 3D sets as any advanced node; a screen set by its root's on-screen test.
    int TestVisibility(CFFrustum* frustum, TFRoomViewInfo* view) override;

    // Makes the root the ring's head and appends the overlays below `first`'s ring.
    void fAddChildNodes(CFWorldNode* first);
    // A stable sort of the ring by priority (signed); the head stays first.
    void fSortOverlays();
    // Joins an overlay after those of its priority; the head of an empty ring.
    void AddOverlay(CFWorldNodeOverlay* overlay);
    // Takes an overlay out of the ring.
    void RemoveOverlay(CFWorldNodeOverlay* overlay);
    // The bounds a 3D set is tested with: of the flat panel, or a cube for a facing one.
    void fSetPanelBounds();

    CFWorldNodeOverlay fRoot;
    int32_t fMode;
    CFWorldNodeOverlay* fHead;

    // While 0 no set draws.
    static int32_t renderOverlays;
    // The texture last bound in the current set's pass; FOVERLAY_NOTEXTURE
    // at its start and end.
    static _TBTexture* lastTexture;
};

// lastTexture's value outside a pass: no texture can equal it.
#define FOVERLAY_NOTEXTURE (reinterpret_cast<_TBTexture*>(intptr_t(-1)))

CFWorldNode* NodeFactory_CFWorldNodeOverlaySet();

class CFMode;
// The viewport (x, y, width, height in pixels) of the mode's display context,
// or the whole screen when it sets none.
void frModeViewport(CFMode* mode, int viewport[4]);
