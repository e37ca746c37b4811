// Actors driven by the actor layer's animation tree instead of its queue.
//
// Animation nodes play segments found by name or type in the bound set,
// state nodes blend their children; the game builds and prunes the tree.
// While the set is away an animation node is parked: it becomes a state node
// marked FANIMTREE_PARKED whose state value is its segment's name CRC, so
// that it is neither played from a departed set nor lost, and lookups by id
// and tree copies still read it by that name. When the set returns, parked
// nodes whose segment it has play again, and the default animation is
// attached once more.
#pragma once
#include "bActor/bAnimTree.h"
#include "feCore/CFAnimationResource.h"

// Node flag of a parked animation node, beyond the actor layer's own.
constexpr uint16_t FANIMTREE_PARKED = 0x8000;
// The node flag the engine sets on nodes whose additional set went away.
constexpr uint16_t FANIMTREE_SETGONE = 0x0004;

class CFAnimTreeActorResource : public CFBaseAnimActorResource {
public:
    // An instance in tree mode with a pool of that many tree nodes.
    CFAnimTreeActorResource(unsigned int packageCrc, const char* name, int nodeCount, int flags);
    CFAnimTreeActorResource(unsigned int packageCrc, unsigned int nameCrc, int nodeCount, int flags);
    ~CFAnimTreeActorResource() override;
    // A copy with this tree; the default animation is not carried over.
    CFResourceClient* ReplicateResourceClient(CFResourceClient* target, CFMode* mode) override;
    // Whether the root has a child.
    int IsAnimPlaying() override;
    // Whether a node has that id (a segment's name CRC or a state value).
    int IsAnimPlaying(unsigned int id) override;
    void CopyStateFrom(CFActorResource* source, int matchByName) override;
    int AnimationResourceLoaded() override;
    void AnimationResourceUnloaded() override;
    // Removes the old default node; attaches the type below the root when asked and the set is there.
    int SetDefaultAnim(unsigned int type, int attach) override;
    void AdditionalAnimsUnloaded(CFAnimationResource* set) override;

    // Removes every node below the root.
    virtual void FlushAnims();

    // A node under the parent (the root when null) playing the segment; null
    // without an instance, segment or free node.
    _TBAnimTreeNode* AttachAnimationNode(_TBAnimTreeNode* parent, _TBActorAnimSegment* segment, float speed,
                                         float start, unsigned char flags, int loop);
    // The same with the segment of that name in the bound set.
    _TBAnimTreeNode* AttachAnimationNode(_TBAnimTreeNode* parent, unsigned int nameCrc, float speed, float start,
                                         unsigned char flags, int loop);
    // The same with a random variant of the type.
    _TBAnimTreeNode* AttachAnimationNodeOfType(_TBAnimTreeNode* parent, unsigned int type, float speed, float start,
                                               unsigned char flags, int loop);
    // A state node under the parent; null without an instance or free node.
    _TBAnimTreeNode* AttachStateNode(_TBAnimTreeNode* parent, int state, unsigned char flags);
    // The first node from start (the whole tree when null) with that id; null without an instance.
    _TBAnimTreeNode* FindAnimNode(unsigned int id, _TBAnimTreeNode* start);

private:
    // A parked node plays its segment again when the bound set has it.
    void fUnpark(_TBAnimTreeNode* node);
    // Copies a source node and its children under the parent, actor-node arrays through the map (null: whole).
    void fCopyNode(const _TBAnimTreeNode* from, _TBAnimTreeNode* parent, const uint8_t* map, int actorNodes);
};
