// The animation-tree actor resource: attaching nodes, lookups, the default
// animation, parking nodes while the set is away, and copying trees.
#include "feCore/CFAnimTreeActorResource.h"

#include <cstring>

#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"

// Plays animations as a tree of nodes held in the actor instance's pool: callers attach animation
// or state nodes under a parent, and the flag set on attaching makes the base class's update
// advance them. Animation nodes point at segments owned by an animation set. When that set unloads
// they are parked as state nodes that remember the segment's crc, and loading a set turns them
// back. Copying another resource's tree uses the same parking step to find each segment again in
// this resource's own set.
constexpr uint8_t FANIMTREE_UNMAPPED = 255;

CFAnimTreeActorResource::CFAnimTreeActorResource(unsigned int packageCrc, const char* name, int nodeCount, int flags)
    : CFBaseAnimActorResource(packageCrc, name, nodeCount, int(uint32_t(flags) | FACTOR_ANIMTREE))
{
    // Type 0 means no default: AnimationResourceLoaded then attaches nothing of its own.
    fDefaultType = 0;
}

CFAnimTreeActorResource::CFAnimTreeActorResource(unsigned int packageCrc, unsigned int nameCrc, int nodeCount,
                                                 int flags)
    : CFBaseAnimActorResource(packageCrc, nameCrc, nodeCount, int(uint32_t(flags) | FACTOR_ANIMTREE))
{
    fDefaultType = 0;
}

CFAnimTreeActorResource::~CFAnimTreeActorResource() = default;

CFResourceClient* CFAnimTreeActorResource::ReplicateResourceClient(CFResourceClient* target, CFMode* mode)
{
    // A target passed in must already be an animation-tree resource, since the cast does not check
    // it. Without one, a resource with the same queue length and flags is created.
    auto* copy = static_cast<CFAnimTreeActorResource*>(
        target ? target
               : new ("File", 0, BALLOC_ENGINE) CFAnimTreeActorResource(0, 0u, fQueueLength, int(fActorFlags)));
    CFBaseAnimActorResource::ReplicateResourceClient(copy, mode);
    // Comes after the base class has set the copy up, because CopyStateFrom does nothing while the
    // copy has no instance. Nodes are matched by crc even if both actors have equally many.
    copy->CopyStateFrom(this, 1);
    return copy;
}

static _TBAnimTreeNode* fRoot(const _TBActorInstance* instance)
{
    return instance ? instance->treeRoot : nullptr;
}

_TBAnimTreeNode* CFAnimTreeActorResource::AttachAnimationNode(_TBAnimTreeNode* parent, _TBActorAnimSegment* segment,
                                                              float speed, float start, unsigned char flags, int loop)
{
    // Tested before a pool node is taken, so a segment lookup that fails can be passed straight in
    // from the overloads below without leaving an empty node behind.
    if (!fInstance || !segment)
        return nullptr;
    _TBAnimTreeNode* node = baAnimTreeAttachNode(fInstance, parent);
    if (!node)
        return nullptr;
    // Without this flag Update never calls baUpdateNodes, and the attached node would stand still.
    fActorFlags |= FACTOR_ANIMATING;
    baAnimTreeSetNodeType_Animation(fInstance, node, segment, speed, start, flags, loop);
    return node;
}

_TBAnimTreeNode* CFAnimTreeActorResource::AttachAnimationNode(_TBAnimTreeNode* parent, unsigned int nameCrc,
                                                              float speed, float start, unsigned char flags, int loop)
{
    if (!fAnimationResource)
        return nullptr;
    return AttachAnimationNode(parent, fAnimationResource->FindSegment(nameCrc), speed, start, flags, loop);
}

_TBAnimTreeNode* CFAnimTreeActorResource::AttachAnimationNodeOfType(_TBAnimTreeNode* parent, unsigned int type,
                                                                    float speed, float start, unsigned char flags,
                                                                    int loop)
{
    if (!fAnimationResource)
        return nullptr;
    return AttachAnimationNode(parent, fAnimationResource->FindSegmentOfType(type, -1), speed, start, flags, loop);
}

_TBAnimTreeNode* CFAnimTreeActorResource::AttachStateNode(_TBAnimTreeNode* parent, int state, unsigned char flags)
{
    if (!fInstance)
        return nullptr;
    _TBAnimTreeNode* node = baAnimTreeAttachNode(fInstance, parent);
    if (!node)
        return nullptr;
    fActorFlags |= FACTOR_ANIMATING;
    baAnimTreeSetNodeType_State(fInstance, node, unsigned(state), flags);
    return node;
}

_TBAnimTreeNode* CFAnimTreeActorResource::FindAnimNode(unsigned int id, _TBAnimTreeNode* start)
{
    return fInstance ? baAnimTreeFindNode(fInstance, id, start) : nullptr;
}

int CFAnimTreeActorResource::IsAnimPlaying()
{
    const _TBAnimTreeNode* root = fRoot(fInstance);
    // Any child of the root counts, so state nodes and parked animations also make this true.
    return root && root->firstChild;
}

int CFAnimTreeActorResource::IsAnimPlaying(unsigned int id) { return FindAnimNode(id, nullptr) != nullptr; }

void CFAnimTreeActorResource::FlushAnims()
{
    if (fInstance)
        baAnimTreeFlush(fInstance, fRoot(fInstance));
    // With the flag cleared Update stops advancing the instance until the next attach sets it
    // again.
    fActorFlags &= ~FACTOR_ANIMATING;
}

// The first node below `node` (depth first, in ring order) whose id is the
// type or that plays a segment of the type.
static _TBAnimTreeNode* fFindOfType(_TBAnimTreeNode* node, unsigned int type)
{
    for (_TBAnimTreeNode* child = node->firstChild; child;) {
        // The segment is read only for animation nodes. A parked node is a state node holding its
        // segment's crc, so it is found by that crc but not by its type crc.
        const _TBActorAnimSegment* segment = child->kind == BANIMTREE_ANIMATION ? child->segment : nullptr;
        if ((segment && (segment->crc == type || segment->typeCrc == type)) ||
            (child->kind == BANIMTREE_STATE && child->stateId == type))
            return child;
        if (_TBAnimTreeNode* found = fFindOfType(child, type))
            return found;
        // Siblings form a ring whose last node leads back to the first, so the walk ends when next
        // is the first child again.
        child = child->next != node->firstChild ? child->next : nullptr;
    }
    return nullptr;
}

// Returns 1 only if a new node was attached; removing one, or just storing the type, gives 0.
int CFAnimTreeActorResource::SetDefaultAnim(unsigned int type, int attach)
{
    // Stored before the root is tested, so a type set while there is no instance is still attached
    // once AnimationResourceLoaded runs.
    fDefaultType = type;
    _TBAnimTreeNode* root = fRoot(fInstance);
    if (!root)
        return 0;
    // The default node goes, found by its type whichever variant it plays;
    // the root (a state node of value 0) is never taken for it.
    if (_TBAnimTreeNode* old = fFindOfType(root, type))
        baAnimTreeFlush(fInstance, old);
    if (type && attach && fAnimationsLoaded())
        return AttachAnimationNodeOfType(root, type, 1.0f, 0.0f, 0, -1) ? 1 : 0;
    return 0;
}

// The reverse of fPark: finds the segment by the crc kept in stateId. Weight, rate and phase are
// not touched, so the node goes on from the values it has.
void CFAnimTreeActorResource::fUnpark(_TBAnimTreeNode* node)
{
    _TBActorAnimSegment* segment = fAnimationResource ? fAnimationResource->FindSegment(node->stateId) : nullptr;
    if (!segment)
        return;   // the set no longer has it: the node keeps waiting
    node->kind = BANIMTREE_ANIMATION;
    node->segment = segment;
    node->stateId = 0;
    node->flags &= ~FANIMTREE_PARKED;
}

int CFAnimTreeActorResource::AnimationResourceLoaded()
{
    // A nonzero result from the base class is taken to mean that the instance exists, as the loop
    // below reads it untested.
    if (!CFBaseAnimActorResource::AnimationResourceLoaded())
        return 0;
    // Walks the pool instead of the tree, which reaches parked nodes at any depth without
    // recursion.
    for (int i = 0; i < fInstance->count; i++) {
        _TBAnimTreeNode* node = &fInstance->treePool[i];
        if (node->kind == BANIMTREE_STATE && (node->flags & FANIMTREE_PARKED))
            fUnpark(node);
    }
    // A null parent is passed on to the attach call as it is.
    if (fDefaultType)
        AttachAnimationNodeOfType(nullptr, fDefaultType, 1.0f, 0.0f, 0, -1);
    return 1;
}

// Turns an animation node into a state node named by its segment, keeping its place.
static void fPark(_TBAnimTreeNode* node, uint16_t mark)
{
    // The crc has to be saved before the segment pointer is cleared, as it is the only way back to
    // the segment.
    node->stateId = node->segment->crc;
    node->segment = nullptr;
    node->kind = BANIMTREE_STATE;
    node->flags |= mark;
}

void CFAnimTreeActorResource::AnimationResourceUnloaded()
{
    if (fInstance) {
        for (int i = 0; i < fInstance->count; i++) {
            _TBAnimTreeNode* node = &fInstance->treePool[i];
            if (node->kind == BANIMTREE_ANIMATION && node->segment)
                fPark(node, FANIMTREE_PARKED);
        }
    }
    // Comes last because parking reads the crc out of each segment, which must still be there at
    // that point.
    CFBaseAnimActorResource::AnimationResourceUnloaded();
}

// Parks only the nodes that play a segment of the given set. They get a different mark from
// FANIMTREE_PARKED, so the loop in AnimationResourceLoaded passes them over.
void CFAnimTreeActorResource::AdditionalAnimsUnloaded(CFAnimationResource* set)
{
    if (!fInstance)
        return;
    for (int i = 0; i < fInstance->count; i++) {
        _TBAnimTreeNode* node = &fInstance->treePool[i];
        if (node->kind == BANIMTREE_ANIMATION && fSegmentOf(node->segment, set))
            fPark(node, FANIMTREE_SETGONE);
    }
}

// Copies one node and then, recursively, its children. The map gives the source's node index for
// each of this actor's nodes; a null map means the indices are the same.
void CFAnimTreeActorResource::fCopyNode(const _TBAnimTreeNode* from, _TBAnimTreeNode* parent, const uint8_t* map,
                                        int actorNodes)
{
    _TBAnimTreeNode* node = parent;
    // The source's root has no parent and is not copied: this tree's own root stands in for it,
    // and the children are attached there.
    if (from->parent) {
        node = baAnimTreeAttachNode(fInstance, parent);
        if (!node)
            return;   // the pool is full: the rest of this branch is left out
        if (!map) {
            std::memcpy(node->states, from->states, sizeof(_TBAnimTreeAnimState) * size_t(actorNodes));
            std::memcpy(node->blend, from->blend, size_t(actorNodes));
        } else {
            for (int i = 0; i < actorNodes; i++) {
                // A node without a counterpart keeps the state and blend the attach call left in
                // it; 255 must not be used as an index.
                if (map[i] == FANIMTREE_UNMAPPED)
                    continue;
                node->states[i] = from->states[map[i]];
                node->blend[i] = from->blend[map[i]];
            }
        }
        node->index = 0;
        node->successor = -1;   // successors are pool positions of the other tree
        node->kind = from->kind;
        node->segment = nullptr;
        node->stateId = from->stateId;
        node->target = from->target;
        node->weight = from->weight;
        node->rate = from->rate;
        node->phase = from->phase;
        node->phaseRate = from->phaseRate;
        node->fadeOutTime = from->fadeOutTime;
        node->plays = from->plays;
        node->callbackFlags = from->callbackFlags;
        node->flags = from->flags;
        node->callback = nullptr;   // the source's callbacks belong to its owner
        node->context = nullptr;
        bmVectorCopy(node->rootTranslation, from->rootTranslation);
        bmQuatCopy(node->rootRotation, from->rootRotation);
        if (from->kind == BANIMTREE_ANIMATION) {
            // A segment this set lacks leaves the node parked under its name.
            node->kind = BANIMTREE_STATE;
            // The source's segment pointer is not carried over, as it belongs to the source's set.
            // Its crc is, and fUnpark below looks it up in this resource's set.
            node->stateId = from->segment->crc;
            node->flags |= FANIMTREE_PARKED;
        }
        // Also gives nodes that were already parked in the source a chance, since this resource's
        // set may have their segment.
        if (node->flags & FANIMTREE_PARKED)
            fUnpark(node);
    }
    const _TBAnimTreeNode* first = from->firstChild;
    for (const _TBAnimTreeNode* child = first; child;) {
        fCopyNode(child, node, map, actorNodes);
        child = child->next != first ? child->next : nullptr;
    }
}

void CFAnimTreeActorResource::CopyStateFrom(CFActorResource* source, int matchByName)
{
    if (!fInstance)
        return;
    // The base class copies the pose for any kind of actor resource. If the source has no
    // animation tree, this is all that is taken over and the present tree stays.
    CFActorResource::CopyStateFrom(source, matchByName);
    auto* from = dynamic_cast<CFAnimTreeActorResource*>(source);
    if (!from)
        return;
    _TBAnimTreeNode* root = fRoot(fInstance);
    // The old branches go first, so the copied ones do not play on top of them. If the source has
    // no instance, the tree is left flushed.
    baAnimTreeFlush(fInstance, root);
    const _TBActorInstance* other = from->fInstance;
    if (other && root && fRoot(other)) {
        const int actorNodes = fInstance->actor->nodeCount;
        if (!matchByName && actorNodes == other->actor->nodeCount) {
            fCopyNode(fRoot(other), root, nullptr, actorNodes);
        } else {
            // Holds indices 0 to 254, with 255 kept as the marker. If this actor's node 0 has the
            // crc of the source's node 7, map[0] is 7.
            uint8_t map[FANIMTREE_UNMAPPED];
            for (int i = 0; i < actorNodes && i < FANIMTREE_UNMAPPED; i++) {
                const _TBActorNodeInstance* same = baFindNodeByCRC(other->nodes, fInstance->nodes[i].crc);
                map[i] = same ? uint8_t(same->index) : FANIMTREE_UNMAPPED;
            }
            // The count is capped at the map's size, so fCopyNode never reads past its end.
            fCopyNode(fRoot(other), root, map, actorNodes < FANIMTREE_UNMAPPED ? actorNodes : FANIMTREE_UNMAPPED);
        }
    }
    // These two flags take the source's values whether set or clear, so that Update advances the
    // copied tree just when it advanced the source's; the other flags stay this resource's own.
    const uint32_t carried = FACTOR_ANIMATING | FACTOR_NODESDIRTYALWAYS;
    fActorFlags = (fActorFlags & ~carried) | (from->fActorFlags & carried);
}
