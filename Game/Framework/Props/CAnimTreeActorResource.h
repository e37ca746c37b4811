// The game's animation-tree actor: every animation it plays blends in under
// one state node, "General", attached at the tree's root when the actor
// loads. Playing an animation fades the older ones out (their nodes go once
// blended out) and reuses the node already playing the segment; a default
// animation stays under the others and returns when they have faded; and no
// more than a handful of fading nodes are kept, the weakest flushed first.
//
// Blend values: a blend value b moves a node's weight by (target - start) x b
// a frame, handed to the actor layer as a time of 1 / (b x 60) seconds; 0 (or
// less) blends at once.
//
// Node flags: the actor layer's remove-when-blended-out (0x0004), keep (0x0008,
// which marks the default node) and layer (0x0080), and the game's own keep
// (0x1000) and finishing (0x2000) in bits the layer leaves free.
#pragma once
#include <cstdint>

#include "feCore/CFAnimTreeActorResource.h"

struct TActorEventData;

enum : uint16_t {
    ANIMTREENODE_REMOVE = 0x0004,    // removed once blended out
    ANIMTREENODE_DEFAULT = 0x0008,   // the default node: kept by the layer
    ANIMTREENODE_LAYER = 0x0080,
    ANIMTREENODE_KEEP = 0x1000,      // not faded by later plays
    ANIMTREENODE_FINISHING = 0x2000, // not reused by a play of its segment
};

// The variant a play of a type picks; -1 lets the actor layer pick one at random.
extern int g_PLAYER_FORCE_IDLE;

// The layer's blend time for a blend value: 1 / (b x 60), and 0 for b of 0 or less.
float AnimTreeBlendTime(float blend);

class CAnimTreeActorResource : public CFAnimTreeActorResource {
public:
    // The engine's forms stay callable beside the blended ones below.
    using CFAnimTreeActorResource::FlushAnims;
    using CFAnimTreeActorResource::SetDefaultAnim;

    // The engine's tree client with flags 0x28040020, a pool of that many tree nodes.
    CAnimTreeActorResource(unsigned int packageCrc, const char* name, int slotCount);
    ~CAnimTreeActorResource() override;
    // The engine's load; then the state node "General" under the root, no default node.
    int Load(_TBPackageIndex* package) override;
    // The nodes are forgotten with the instance; then the engine's unload.
    void Unload() override;
    // Whether a node under the state node other than the default has weight, or the current node has not ended.
    int IsAnimPlaying() override;
    // The engine tree's test.
    int IsAnimPlaying(unsigned int crc) override;
    void Update(float dt) override;
    void fRenderSolid() override;
    // The engine's; then a default asked for before the instance existed starts, blended in at 0.2.
    int AnimationResourceLoaded() override;
    // Makes the animation the default (idle) one; with `flag` the node is reused and every other animation
    // fades out. 1 when it plays, 0 without the segment or a node (without an instance it is kept for later).
    virtual int SetDefaultAnim(unsigned int crc, int flag, float blend);

    // Plays the segment of that name (loop non-zero: for ever) at the speed, fading older ones out at
    // clearBlend; 1 when it plays, 0 without an instance, segment or free node.
    int PlayAnim(unsigned int crc, int loop, unsigned int flags, float blend, float speed, float clearBlend);
    // Plays a variant of the type (g_PLAYER_FORCE_IDLE), else the segment named by the type's CRC.
    int PlayAnimOfType(unsigned int type, int loop, unsigned int flags, float blend, float speed, float clearBlend);
    // Plays the segment; the same answers as PlayAnim.
    int PlaySegment(_TBActorAnimSegment* segment, int loop, unsigned int flags, float blend, float speed,
                    float clearBlend);
    // The default node blends out and is forgotten.
    void ClearDefaultAnim(int unused, float blend);
    // The node under the state node playing the segment of that name, or null.
    _TBAnimTreeNode* IsAnimInTree(unsigned int crc);
    // Every node under the state node but the default and kept ones blends out and goes once out.
    void ClearOldAnims(float blend);
    // ClearOldAnims.
    void FlushAnims(float blend);
    // With more than four nodes under the state node, the weakest fading one (not the default) goes at once.
    void FlushUnusedAnims();
    // The node playing the segment plays at the speed (0 freezes it); a segment of one frame or of frame
    // time 0 keeps its rate.
    void SetAnimSpeed(unsigned int crc, float speed);
    // '1' opens the valid-action window at the event's node, '0' closes it.
    void HandleEvent(TActorEventData* event);
    // Plays the segment once under the face's state node ("Face", value 200, hung off the root on first use
    // and kept in *face), weighing only the named actor nodes (those the actor has); the animation node, or
    // null without an instance, face node or segment.
    _TBAnimTreeNode* PlayOnFace(_TBAnimTreeNode** face, unsigned int crc, const char* const* nodes, int count);
    // The face's state node fades out and is flushed from the actor's tree when it has an instance (a later
    // play makes a new one); *face becomes null.
    static void StopFace(CFActorResource* actor, _TBAnimTreeNode** face);

    int32_t m_validAction = 0;
    _TBActorNodeInstance* m_pValidActionNode = nullptr;
    uint32_t m_pendingDefaultAnim = 0;
    _TBAnimTreeNode* m_pStateNode = nullptr;
    _TBAnimTreeNode* m_pDefaultNode = nullptr;
    _TBAnimTreeNode* m_pCurrentNode = nullptr;
    uint32_t m_defaultAnim = 0;
    // 1 when the wearer lights the actor by the level's specular light (the hero sets it).
    int32_t m_specularLighting = 0;

private:
    // Calls the operation on each child of the state node (which it may flush).
    template <class Operation>
    void ForEachChild(Operation operation);
    // Whether the node is a live child of the state node.
    bool IsChild(const _TBAnimTreeNode* node) const;
    // The segment of that name in the bound animations, or null.
    _TBActorAnimSegment* FindSegment(unsigned int crc) const;
};
