// Advanced world nodes: the nodes that move, follow, cross portals and draw.
//
// On top of the plain node (CFWorldNode.h) an advanced node has:
//
//  - an attachment: it can follow another advanced node, or one actor node
//    of a prop, copying position, orientation and scale (each by a flag)
//    through an optional offset transform in the followed space. Followers
//    hang off their target in a null-terminated chain of dependants, so a
//    target that goes can let them all go first;
//  - the end of update, run once per displayed frame (the stamp holds
//    bFlipCount): a follower first lets its target end its update, so the
//    followed transform is this frame's, then recomputes its next transform;
//    a node moving through a portal of its room changes room; and the next
//    transform is committed. A teleported node skips the portal check and
//    the commit for one frame, its jump being committed already;
//  - the post-update, which moves a moving transform by its velocity;
//  - render priorities per pass, a draw distance, a light mask and a
//    visibility test against the view's frustum (a sphere, then the box),
//    which the world's render preparation uses.
#pragma once
#include <cstdint>

#include "frRuntime/CFWorldNode.h"

class CFFrustum;
class CFWorldNodePortal;
struct TFRoomViewInfo;

// Attachment flags: which parts a follower copies.
enum : uint32_t {
    FATTACHMENT_POSITION = 0x80000000,
    FATTACHMENT_ORIENTATION = 0x40000000,
    FATTACHMENT_SCALE = 0x20000000,
    FATTACHMENT_MATRIX = 0xE0000000,   // all three: the whole matrix is taken
};

enum EFRenderPass : int {
    FRENDERPASS_BACKGROUND = 0,
    FRENDERPASS_MIDGROUND = 1,
    FRENDERPASS_FOREGROUND = 2,
    FRENDERPASS_EXTRA = 3,
    FRENDERPASS_COUNT = 4,
};

class CFWorldNodeAdvanced : public CFWorldNode {
public:
    CFWorldNodeAdvanced(EFWorldNodeType type, EFWorldNodeSubType subType);

    // Lets its followers go, then its own target and offset.
    ~CFWorldNodeAdvanced() override;
    // The common record, then the advanced one.
    void ParseNode(CFMode_World* world) override;
    // The base fix-up; on pass 0 the attachment the record named.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // On pass 0 the node stops following.
    void PreShutdown(int pass) override;
    void fReplicateNodeData(CFWorldNode* copy) override;
    // Enabling a follower also brings its next transform up to date.
    void EnableNode(int enable) override;

    // Warps through a warping portal, then moves into the room beyond.
    virtual void MoveThroughPortal(CFWorldNodePortal* portal, CFWorldNodeRoom* room);
    // Moves a moving transform by its velocity and acceleration.
    virtual void PostUpdate();
    // The four render passes, for the kinds that draw; nothing here.
    virtual void Render_Background(TFRoomViewInfo* view);
    virtual void Render_Midground(TFRoomViewInfo* view);
    virtual void Render_Foreground(TFRoomViewInfo* view);
    virtual void Render_Extra(TFRoomViewInfo* view);
    // The sphere, the portal's own frustum for a view seen through one
    // portal, then the box: the box's result (kept), non-zero when visible.
    virtual int TestVisibility(CFFrustum* frustum, TFRoomViewInfo* view);

    // Follows the target (one of its actor nodes for a prop with a non-zero
    // CRC), copying the parts the flags name; an attachment it had is broken first.
    void MakeAttachment(CFWorldNodeAdvanced* target, unsigned int actorNodeCrc, unsigned int flags);
    // Stops following.
    void BreakAttachment();
    // Holds the offset (a reference; null allowed), letting the old one go.
    void SetAttachmentOffset(CFTransform* offset);
    // Recomputes the next transform from the followed one.
    void UpdateAttachment();
    // Changes room when this frame's movement crosses a portal of the room.
    void CheckPortals();
    // The end of update, at most once per displayed frame.
    void fEndUpdate();
    void fDoEndUpdate();

    uint32_t fAttachmentFlags;
    uint32_t fAttachmentSourceCRC;      // the name the record gave, until the node attaches
    CFTransform* fAttachmentSource;     // what it follows, one reference held
    uint32_t fActorNodeCRC;             // the target's actor node followed; 0 for the target itself
    CFTransform* fAttachmentOffset;     // one reference held
    CFWorldNodeAdvanced* fFirstDependant;
    CFWorldNodeAdvanced* fNextDependant;   // in the target's chain
    CFWorldNodeAdvanced* fAttachedTo;
    int8_t fRenderPriority[FRENDERPASS_COUNT];
    int8_t fVisibilityResult;   // 0 when the last test failed, else the box test's answer
    float fViewerDistance;      // squared, from the view
    float fDrawDistance;        // squared; 0 for no limit
    uint32_t fLightMask;
    uint32_t fEndUpdateStamp;   // bFlipCount of the last end of update
};
