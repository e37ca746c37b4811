// Animation-tree storage and building: the pool, attaching, the node types,
// blends, speeds, callbacks, finding, flushing and debug names.
#include <cstring>

#include "bActor/bAnimTreeInternal.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"

// Keeps an instance's animation tree in one block of storage and changes its shape and settings.
// InitActorAnimTree cuts the block into node records, pose states and per-actor-node bytes, with
// the first record as the root. Attaching takes a free record, resets it and links it as its
// parent's last child; the type setters then make it play a segment or blend its children.
// Siblings form a ring, so appending, unlinking and replacing need no search. A record's kind
// alone says whether it is free, so flushing unlinks it and sets the kind. The type setters
// overwrite the flags, so per-actor-node weights come after them.
TBAnimTreeDebugInfo bAnimTreeDebugInfo;

namespace {

// Rounds up to a multiple of 16: 40 gives 48, and 48 stays 48.
uint32_t bAlign16(uint64_t bytes) { return uint32_t((bytes + 15) & ~uint64_t(15)); }

// Blend bytes then (at an even offset) two hints per actor node.
uint32_t bByteArea(int actorNodes) { return uint32_t((actorNodes + 1) & ~1) + 4 * uint32_t(actorNodes); }

void bResetNodeBytes(_TBAnimTreeNode* node, int actorNodes)
{
    // 255 defers to the parent actor node's weight; zeroed hints make the next key search try the
    // first key first.
    std::memset(node->blend, 255, size_t(actorNodes));
    std::memset(node->hints, 0, 4 * size_t(actorNodes));
}

_TBAnimTreeNode* bGetNextFreeTreeNode(_TBActorInstance* instance)
{
    // The record found is not marked as taken. The caller must change its kind before the next
    // search, or it would get the same one again.
    for (int i = 0; i < instance->count; i++)
        if (instance->treePool[i].kind == BANIMTREE_FREE)
            return &instance->treePool[i];
    return nullptr;
}

// Frees a node and its subtree, the last child first; whether all went.
int bFlushTree(_TBAnimTreeNode* node)
{
    // The children are copied out first, because each recursive call unlinks its node and so
    // changes the ring being walked.
    _TBAnimTreeNode* children[BANIMTREE_MAXCHILDREN];
    const int count = bTreeChildren(node, children, BANIMTREE_MAXCHILDREN);
    int all = 1;
    for (int i = count; i--;)
        all &= bFlushTree(children[i]);
    // A kept node anywhere below also keeps its ancestors, which would otherwise leave it hanging
    // from a freed record. Its other siblings' subtrees are still freed, as &= does not stop
    // early.
    if (!all || (node->flags & BANIMTREEFLAG_KEEP))
        return 0;
    bTreeUnlink(node);
    node->kind = BANIMTREE_FREE;
    return 1;
}

_TBAnimTreeNode* bFind(_TBAnimTreeNode* node, unsigned int id)
{
    // Tests the node before its children and goes through siblings in order, so with duplicate
    // identifiers the first in depth-first order wins. Segment CRCs and state identifiers share
    // one search.
    if ((node->kind == BANIMTREE_ANIMATION && node->segment && node->segment->crc == id) ||
        (node->kind == BANIMTREE_STATE && node->stateId == id))
        return node;
    _TBAnimTreeNode* children[BANIMTREE_MAXCHILDREN];
    const int count = bTreeChildren(node, children, BANIMTREE_MAXCHILDREN);
    for (int i = 0; i < count; i++)
        if (_TBAnimTreeNode* found = bFind(children[i], id))
            return found;
    return nullptr;
}

}   // namespace

// ------------------------------------------------------------------ helpers
float bSegmentSeconds(const _TBActorAnimSegment* segment)
{
    // The subtraction and the product are done in 64 bits so that neither overflows. With a rate
    // of 1024, a span of 61440 gives 61440 / (1024 * 60) = 1 second.
    return float(int64_t(segment->lastFrame) - segment->firstFrame) / float(int64_t(bSegmentRate(segment)) * 60);
}

void bResetTreeStates(_TBAnimTreeNode* node, int actorNodes)
{
    for (int i = 0; i < actorNodes; i++) {
        _TBAnimTreeAnimState& s = node->states[i];
        bmVectorSet(s.position, 0.0f, 0.0f, 0.0f, 1.0f);
        bmVectorSet(s.scale, 1.0f, 1.0f, 1.0f, 1.0f);
        bmQuatCopy(s.rotation, bIdentityQuaternion);
    }
}

void bClearRootMotion(_TBAnimTreeNode* node)
{
    bmVectorSet(node->rootTranslation, 0.0f, 0.0f, 0.0f, 1.0f);
    bmQuatCopy(node->rootRotation, bIdentityQuaternion);
}

void bTreeAppendChild(_TBAnimTreeNode* parent, _TBAnimTreeNode* node)
{
    // The node's old links are overwritten unread, so it must not be in another ring.
    node->parent = parent;
    if (!parent->firstChild) {
        parent->firstChild = node->next = node->prev = node;
        return;
    }
    _TBAnimTreeNode* first = parent->firstChild;
    // The first child's prev is the last child, so going in before the first means going in at the
    // end. Adding C to A, B sets B's next and A's prev to C.
    node->next = first;
    node->prev = first->prev;
    first->prev->next = node;
    first->prev = node;
}

void bTreeUnlink(_TBAnimTreeNode* node)
{
    _TBAnimTreeNode* parent = node->parent;
    // Must come before the ring is closed, while node->next still names the sibling that becomes
    // first. An only child points to itself and leaves the parent with none.
    if (parent && parent->firstChild == node)
        parent->firstChild = node->next != node ? node->next : nullptr;
    node->prev->next = node->next;
    node->next->prev = node->prev;
    node->next = node->prev = node;
    node->parent = nullptr;
}

void bTreeTakePlace(_TBActorInstance* instance, _TBAnimTreeNode* node, _TBAnimTreeNode* replacement)
{
    // Done before the node's own links are read: the replacement may be its neighbour or its
    // child, and unlinking changes those links.
    if (replacement->parent)
        bTreeUnlink(replacement);
    // Into the node's place among its siblings.
    _TBAnimTreeNode* parent = node->parent;
    replacement->parent = parent;
    if (node->next == node) {
        replacement->next = replacement->prev = replacement;
    } else {
        replacement->next = node->next;
        replacement->prev = node->prev;
        node->prev->next = replacement;
        node->next->prev = replacement;
    }
    if (parent && parent->firstChild == node)
        parent->firstChild = replacement;
    if (instance->treeRoot == node)
        instance->treeRoot = replacement;
    // The node's children become the replacement's (after its own).
    _TBAnimTreeNode* children[BANIMTREE_MAXCHILDREN];
    // Collected before any is moved, since appending a child rewrites the next pointer this walk
    // follows.
    const int count = bTreeChildren(node, children, BANIMTREE_MAXCHILDREN);
    for (int i = 0; i < count; i++) {
        if (children[i] == replacement)
            continue;
        children[i]->next = children[i]->prev = children[i];
        bTreeAppendChild(replacement, children[i]);
    }
    node->firstChild = nullptr;
    node->next = node->prev = node;
    node->parent = nullptr;
    node->kind = BANIMTREE_FREE;
    node->flags = 0;
}

int bTreeChildren(const _TBAnimTreeNode* node, _TBAnimTreeNode** children, int capacity)
{
    int count = 0;
    _TBAnimTreeNode* child = node->firstChild;
    if (!child)
        return 0;
    // Stops at the capacity, so a full count means that many children or more.
    do {
        children[count++] = child;
        child = child->next;
    } while (child != node->firstChild && count < capacity);
    return count;
}

_TBAnimTreeNode* bTreeSuccessor(_TBActorInstance* instance, _TBAnimTreeNode* node)
{
    if (node->successor < 0)
        return nullptr;
    // The offset is relative to the record's place in the pool. At place 5 with index 0, successor
    // 2 means record 7; with index 5 it takes successor 7 to reach the same record.
    const int64_t at = (node - instance->treePool) + (node->successor - node->index);
    // One that is the node itself, or lies outside the pool, cannot take over.
    if (at < 0 || at >= instance->count || &instance->treePool[at] == node)
        return nullptr;
    return &instance->treePool[at];
}

void bMotionPose(_TBActorNode* source, int frame, float* position, float* rotation)
{
    // A track without its keys flag is evaluated at frame 0. The search hint used is the one in
    // the source track, not the tree node's. Position writes three floats and leaves the fourth as
    // it was.
    baEvalAnimTrack3(position, &source->position, source->flags & BNODEFLAG_POSITIONKEYS ? frame : 0);
    baEvalAnimTrack4(rotation, &source->rotation, source->flags & BNODEFLAG_ROTATIONKEYS ? frame : 0);
}

// ------------------------------------------------------------------ storage
uint32_t bAnimTreeStorageSize(int count, int nodeCount, int)
{
    // States are kept whole in no-scale mode too; the scale is not read.
    const uint64_t nodes = bAlign16(uint64_t(count) * sizeof(_TBAnimTreeNode));
    // The order is nodes padded to 16 bytes, then states, then bytes; InitActorAnimTree places its
    // pointers by the same sums, so the two must change together.
    const uint64_t states = uint64_t(count) * uint64_t(nodeCount) * sizeof(_TBAnimTreeAnimState);
    return uint32_t(nodes + states + uint64_t(count) * bByteArea(nodeCount));
}

void InitActorAnimTree(_TBActorInstance* instance, uint8_t* storage)
{
    const int count = instance->count, actorNodes = bTreeActorNodes(instance);
    auto* pool = reinterpret_cast<_TBAnimTreeNode*>(storage);
    auto* states = reinterpret_cast<_TBAnimTreeAnimState*>(storage + bAlign16(uint64_t(count) * sizeof(_TBAnimTreeNode)));
    // The byte areas come last. Each has an even size (5 actor nodes take 6 + 20 = 26 bytes),
    // which keeps every node's 16-bit hints at an even offset.
    uint8_t* bytes = reinterpret_cast<uint8_t*>(states + count * actorNodes);
    instance->treePool = pool;
    instance->treeRoot = count ? pool : nullptr;
    for (int i = 0; i < count; i++) {
        _TBAnimTreeNode* node = &pool[i];
        *node = {};
        node->successor = -1;
        node->next = node->prev = node;
        node->weight = 1.0f;
        node->states = states + i * actorNodes;
        node->blend = bytes + uint64_t(i) * bByteArea(actorNodes);
        node->hints = reinterpret_cast<uint16_t*>(node->blend + ((actorNodes + 1) & ~1));
        bResetNodeBytes(node, actorNodes);
        bResetTreeStates(node, actorNodes);
    }
    if (count) {
        // The root is never handed out as free, and the keep flag makes a flush of the whole tree
        // stop short of it.
        pool[0].kind = BANIMTREE_STATE;
        pool[0].flags = BANIMTREEFLAG_KEEP;
    }
}

// ----------------------------------------------------------------- building
_TBAnimTreeNode* baAnimTreeAttachNode(_TBActorInstance* instance, _TBAnimTreeNode* parent)
{
    if (!(instance->flags & BACTORINST_TREEMODE) || !instance->treeRoot)
        return nullptr;
    if (!parent)
        parent = instance->treeRoot;
    // A STATE node blends eight children at most: a ninth would have no
    // weight to blend with.
    _TBAnimTreeNode* children[BANIMTREE_MAXCHILDREN];
    if (bTreeChildren(parent, children, BANIMTREE_MAXCHILDREN) == BANIMTREE_MAXCHILDREN)
        return nullptr;
    _TBAnimTreeNode* node = bGetNextFreeTreeNode(instance);
    if (!node)
        return nullptr;
    // The callback, its context and flags stay from the node's last use.
    const int actorNodes = bTreeActorNodes(instance);
    // Takes the record out of the free search. From here on nothing fails, so no record is lost on
    // an early return.
    node->kind = BANIMTREE_ATTACHED;
    node->successor = -1;
    node->parent = nullptr;
    node->target = node->weight = 1.0f;
    node->rate = 0.0f;
    node->flags = BANIMTREEFLAG_DEFAULTBLEND;
    node->fadeOutTime = 0.0f;
    node->firstChild = nullptr;
    node->next = node->prev = node;
    node->segment = nullptr;
    node->stateId = 0;
    bResetNodeBytes(node, actorNodes);
    bResetTreeStates(node, actorNodes);
    bClearRootMotion(node);
    bTreeAppendChild(parent, node);
    return node;
}

void baAnimTreeSetNodeType_Animation(_TBActorInstance* instance, _TBAnimTreeNode* node, _TBActorAnimSegment* segment,
                                     float speed, float start, unsigned char flags, int plays)
{
    const float length = bSegmentSeconds(segment);
    node->kind = BANIMTREE_ANIMATION;
    // Speed scales the duration, so a larger value plays slower: a 2 second segment at 0.5 lasts 1
    // second, a phase rate of 1/60. A duration of 0 gives rate 0, and the phase stands still.
    const float time = flags & BANIMTREEFLAG_PLAYTIME ? speed : speed * length;
    node->phaseRate = time != 0.0f ? 1.0f / (time * 60.0f) : 0.0f;
    // Seconds into a segment of no length start it at its beginning.
    if (flags & BANIMTREEFLAG_STARTSECONDS)
        node->phase = length != 0.0f ? start / length : 0.0f;
    else
        node->phase = start;
    node->plays = int8_t(plays);
    // Replaces all earlier flags, including a keep flag that is not passed in again.
    node->flags = uint16_t(flags | BANIMTREEFLAG_WRAPPED | BANIMTREEFLAG_DEFAULTBLEND);
    node->segment = segment;
    bClearRootMotion(node);
    _TBActorNodeInstance* motion = instance->motionNode;
    if (_TBActorNode* source = motion ? bSourceNode(motion, segment->actor) : nullptr) {
        // Turns the phase into a frame: from 1024 to 11264, phase 0.5 gives 1024 + 5120 = 6144.
        // The motion node's state thus holds the starting pose.
        const int64_t frame = segment->firstFrame + int64_t(node->phase * float(segment->lastFrame - segment->firstFrame));
        _TBAnimTreeAnimState& state = node->states[motion->index];
        bMotionPose(source, int(frame), state.position, state.rotation);
    }
    baAnimTreeSetDebugName(node, segment->name ? segment->name : "ANIMATION");
}

void baAnimTreeSetNodeType_State(_TBActorInstance*, _TBAnimTreeNode* node, unsigned int stateId, unsigned char flags)
{
    node->kind = BANIMTREE_STATE;
    node->stateId = stateId;
    // The flags are replaced here too, so a kept node such as the root stays kept only if the
    // caller passes the keep flag. Existing children remain attached.
    node->flags = uint16_t(flags | BANIMTREEFLAG_DEFAULTBLEND);
    node->segment = nullptr;
    baAnimTreeSetDebugName(node, "STATE");
    bClearRootMotion(node);
}

void baAnimTreeSetNodeBlend(_TBAnimTreeNode* node, float target, float seconds, float current)
{
    // Also keeps the division below away from zero; `current` plays no part in this case.
    if (seconds <= 0.0f) {
        node->target = node->weight = target;
        node->rate = 0.0f;
        return;
    }
    node->target = target;
    if (current >= 0.0f)
        node->weight = current;
    float rate = (target - node->weight) / (seconds * 60.0f);
    // Sets a least speed for the move. From 0 to 1 over 10 seconds would be 1/600 per sixtieth; it
    // becomes 0.005 and arrives after 200 sixtieths. A weight already at its target keeps rate 0.
    if (rate != 0.0f && bmFAbs(rate) < 0.005f)
        rate = rate > 0.0f ? 0.005f : -0.005f;
    node->rate = rate;
}

void baAnimTreeSetActorNodeBlend(_TBAnimTreeNode* node, _TBActorNodeInstance* actorNode, float weight)
{
    node->flags &= ~BANIMTREEFLAG_DEFAULTBLEND;
    // A weight above 1 would wrap the byte round.
    node->blend[actorNode->index] = weight < 0.0f ? 255 : uint8_t(int64_t((weight > 1.0f ? 1.0f : weight) * 254.0f));
}

void baAnimTreeSetNodeAnimSpeed(_TBAnimTreeNode* node, float speed)
{
    if (node->segment)
        node->phaseRate = speed * bSegmentSeconds(node->segment) / 60.0f;
}

void baAnimTreeSetNodeCallback(_TBAnimTreeNode* node, TBAnimTreeCallback callback, void* context,
                               unsigned char callbackFlags)
{
    // All three are replaced together. Flags of 9, bits 0 and 3, select the finished and wrapped
    // reasons.
    node->callback = callback;
    node->context = context;
    node->callbackFlags = callbackFlags;
}

_TBAnimTreeNode* baAnimTreeFindNode(_TBActorInstance* instance, unsigned int id, _TBAnimTreeNode* start)
{
    if (!start)
        start = instance->treeRoot;
    return start ? bFind(start, id) : nullptr;
}

int baAnimTreeFlush(_TBActorInstance* instance, _TBAnimTreeNode* node)
{
    if (!node)
        node = instance->treeRoot;
    // Flushing from the root returns 0 even when everything below it went, because the root itself
    // is kept.
    return node ? bFlushTree(node) : 0;
}

void baAnimTreeSetDebugName(_TBAnimTreeNode* node, const char* name)
{
    // Copies at most 19 characters; strncpy adds no terminator to a longer name, so the last byte
    // is set by hand. The name must not be null.
    std::strncpy(node->debugName, name, sizeof node->debugName - 1);
    node->debugName[sizeof node->debugName - 1] = '\0';
}
