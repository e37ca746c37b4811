// The animation-tree update: weights, fade-and-remove, successors, plays,
// wraps, variants, events and root motion, depth first from the root; then
// the root's pose and root motion go to the instance.
#include <cmath>
#include <cstring>

#include "bActor/bAnimTreeInternal.h"
#include "bKernel/bDebug.h"
#include "bKernel/bKernel.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"

namespace {

// Wraps beyond this many in one update are not played one by one.
constexpr float BANIMTREE_MAXWRAPS = 65536.0f;

// For a unit quaternion the conjugate is the inverse, so multiplying by it takes a turn out again.
void bConjugate(TBQuaternion out, const float* q)
{
    out[0] = -q[0];
    out[1] = -q[1];
    out[2] = -q[2];
    out[3] = q[3];
}

// The motion node's state turned back (or on) by the source's pose at a frame.
void bMoveMotionState(_TBAnimTreeAnimState& state, _TBActorNode* source, int frame, bool back)
{
    TBVector position;
    TBQuaternion rotation, turn, turned;
    bMotionPose(source, frame, position, rotation);
    // Only x, y and z move; the fourth component keeps its value.
    for (int i = 0; i < 3; i++)
        state.position[i] += back ? -position[i] : position[i];
    if (back)
        bConjugate(turn, rotation);
    else
        bmQuatCopy(turn, rotation);
    // The turn is the second operand, as the conjugate of the old state is in
    // bUpdateAnimationNode. The last frame taken out and the first put in therefore cancel into
    // two turns: old frame to last, then first to new.
    bmQuatMultiply(turned, state.rotation, turn);
    bmQuatCopy(state.rotation, turned);
}

struct TBMotion {
    _TBActorNodeInstance* node;   // null: the instance has no motion node
    _TBActorNode* source;         // in the segment's actor, or null
};

// The source needs a segment, so a STATE node without one gets null here even when the instance
// has a motion node.
TBMotion bMotionOf(const _TBActorInstance* instance, const _TBAnimTreeNode* node)
{
    _TBActorNodeInstance* motion = instance->motionNode;
    return {motion, motion && node->segment ? bSourceNode(motion, node->segment->actor) : nullptr};
}

// Phase 0 is the first frame and 1 the last: frames 1024 to 5120 at phase 0.25 give 1024 + 1024 =
// 2048. The difference is taken in 64 bits so that it cannot overflow.
int bFrameAt(const _TBActorAnimSegment* segment, float phase)
{
    return int(segment->firstFrame + int64_t(phase * float(int64_t(segment->lastFrame) - segment->firstFrame)));
}

// Switches to a random variant of the segment, never the one that played
// when asked (as the queue does).
void bPickVariant(_TBAnimTreeNode* node)
{
    // The variants of a group must lie side by side in the array in variantIndex order, as the new
    // segment is reached by an offset from this one. With 3 variants and index 2, drawing 2 again
    // under BANIMTREEFLAG_NOREPEAT wraps to variant 0, which is segment - 2.
    _TBActorAnimSegment* segment = node->segment;
    const int count = segment->variantCount, index = segment->variantIndex;
    if (count < 2)
        return;
    int variant = bmRand() % count;
    if ((node->flags & BANIMTREEFLAG_NOREPEAT) && variant == index)
        variant = (variant + 1) % count;
    node->segment = segment + (variant - index);
}

void bFlush(_TBActorInstance* instance, _TBAnimTreeNode* node) { baAnimTreeFlush(instance, node); }

// Time (sixtieths) left over after a phase passed 1.
float bTimePast(float phase, float rate) { return rate != 0.0f ? (phase - 1.0f) / rate : 0.0f; }

// A finished ANIMATION node fades out as a STATE node, hands over to its
// successor, or goes.
void bFinish(_TBActorInstance* instance, _TBAnimTreeNode* node, const TBMotion& motion)
{
    _TBAnimTreeNode* successor = bTreeSuccessor(instance, node);
    // The phase is still above 1 here, since the wrap loop takes its 1 off only for plays that go
    // on. Phase 1.5 at rate 0.05 leaves 10 sixtieths.
    const float past = bTimePast(node->phase, node->phaseRate);
    if (!successor) {
        // Without a fade time the rate below would divide by zero, and without weight there is
        // nothing to fade, so the node goes at once.
        if (node->fadeOutTime == 0.0f || node->weight == 0.0f) {
            bFlush(instance, node);
            return;
        }
        if (motion.source)
            bMoveMotionState(node->states[motion.node->index], motion.source, node->segment->lastFrame, true);
        // As a STATE node without children it is no longer evaluated: its states hold the last
        // pose while the weight falls, and bUpdateStateNode only clears its root motion.
        node->kind = BANIMTREE_STATE;
        node->segment = nullptr;
        // Raised before the target and rate are set, so anything the callback writes to those two
        // is overwritten.
        bRaise(instance, node, BANIMTREECALLBACK_FADING);
        node->target = 0.0f;
        node->flags |= BANIMTREEFLAG_FADEREMOVE;
        // The fade time is in seconds and the rate per sixtieth: weight 0.6 over 0.5 s gives
        // -0.02, which reaches 0 after 30 sixtieths. bUpdateAnimTreeHierarchy then removes the
        // node.
        node->rate = -node->weight / (node->fadeOutTime * 60.0f);
        return;
    }
    // Blending into a successor that fades in needs a STATE node over both;
    // where none can be attached the successor takes over at once.
    _TBAnimTreeNode* over = successor->rate != 0.0f && node->parent ? baAnimTreeAttachNode(instance, node->parent)
                                                                     : nullptr;
    if (!over) {
        bTreeTakePlace(instance, node, successor);
        bUpdateAnimTreeHierarchy(instance, bTimePast(successor->phase, successor->phaseRate), successor);
        return;
    }
    // BANIMTREEFLAG_FADEREMOVE makes this node temporary: once a single child is left under it,
    // bUpdateAnimTreeHierarchy lets that child take its place.
    baAnimTreeSetNodeType_State(instance, over, 0, BANIMTREEFLAG_FADEREMOVE);
    const float rate = successor->rate;
    bTreeUnlink(node);
    bTreeAppendChild(over, node);
    node->kind = BANIMTREE_STATE;
    node->segment = nullptr;
    node->target = 0.0f;
    node->flags |= BANIMTREEFLAG_FADEREMOVE;
    // The successor's rate with its sign turned, so one falls as the other rises: from weights 1
    // and 0 at rate 0.1, they stand at 0.6 and 0.4 after 4 sixtieths.
    node->rate = -rate;
    if (successor->parent)
        bTreeUnlink(successor);
    bTreeAppendChild(over, successor);
    bRaise(instance, successor, BANIMTREECALLBACK_SUCCEEDED);
    // The time left over from the finished play is spent in the same update, so the successor does
    // not start late.
    bUpdateAnimTreeHierarchy(instance, past, over);
}

// Advances an ANIMATION node; false when it finished (and went or changed).
bool bUpdateAnimationNode(_TBActorInstance* instance, _TBAnimTreeNode* node, float timeStep)
{
    // Looked up while the segment is still set, because bFinish clears it and still needs the
    // source.
    const TBMotion motion = bMotionOf(instance, node);
    int oldFrame = bFrameAt(node->segment, node->phase);
    node->phase += node->phaseRate * timeStep;
    // Minus infinity would keep the loop that adds 1 running for ever, and NaN, for which every
    // comparison is false, would reach the integer conversion in bFrameAt.
    if (!std::isfinite(node->phase))
        node->phase = 0.0f;
    // Leaves at most one wrap: 70000.25 becomes 1.25. Besides the cost of so many rounds, a large
    // enough float no longer changes when 1 is taken off, and the loop would not end.
    if (node->phase > BANIMTREE_MAXWRAPS)
        node->phase = std::fmod(node->phase, 1.0f) + 1.0f;
    node->flags &= ~BANIMTREEFLAG_WRAPPED;
    // A phase of exactly 1 rests on the last frame and does not wrap; 2.5 wraps twice and ends at
    // 0.5.
    while (node->phase > 1.0f) {
        const _TBActorAnimSegment* played = node->segment;
        // Frames are in 1024ths, so the range runs one whole frame past the last.
        if (played->flags & BANIMSEGMENT_HASEVENTS)
            PlayAnimTreeEvents(instance, played->actor, oldFrame, played->lastFrame + 1024);
        // With bit 0x80 set the plays are not counted and the node wraps without end. Otherwise 3
        // plays give two wraps and finish at the third pass.
        if (!(node->plays & 0x80) && --node->plays == 0) {
            // Raised while the node still has its segment, and before bFinish looks up the
            // successor.
            bRaise(instance, node, BANIMTREECALLBACK_FINISHED);
            bFinish(instance, node, motion);
            return false;
        }
        // Moves the old state so that the difference taken after evaluation spans the wrap. With
        // the old position at 9, the last frame at 10 and the first at 0, the state becomes -1; a
        // new position of 2 then gives 3, which is 1 to the end and 2 from the start. The last
        // frame must come out before a variant replaces the segment, and the first go in after.
        if (motion.source)
            bMoveMotionState(node->states[motion.node->index], motion.source, played->lastFrame, true);
        if (node->flags & BANIMTREEFLAG_VARIANTS)
            bPickVariant(node);
        oldFrame = node->segment->firstFrame;
        node->flags |= BANIMTREEFLAG_WRAPPED;
        if (motion.source)
            bMoveMotionState(node->states[motion.node->index], motion.source, node->segment->firstFrame, false);
        bRaise(instance, node, BANIMTREECALLBACK_WRAPPED);
        node->phase -= 1.0f;
    }
    while (node->phase < 0.0f)
        node->phase += 1.0f;
    // Phase and plays have already advanced; a node that hardly shows is spared the remaining
    // events and the evaluation. Its root motion is cleared so that a blend does not apply the
    // previous update's again.
    if (node->weight <= 0.01f) {
        if (motion.node)
            bClearRootMotion(node);
        return true;
    }
    const _TBActorAnimSegment* segment = node->segment;
    const int frame = bFrameAt(segment, node->phase);
    if (segment->flags & BANIMSEGMENT_HASEVENTS)
        PlayAnimTreeEvents(instance, segment->actor, oldFrame, frame);
    // Copied now because evaluation overwrites the states in place.
    _TBAnimTreeAnimState was{};
    if (motion.node)
        was = node->states[motion.node->index];
    // For an invisible instance with this flag only the motion node is evaluated, which keeps root
    // motion going without a full pose.
    if ((instance->flags & BACTORINST_SPAREINVISIBLE) && instance->visibility == 0)
        bEvaluateAnimTreeAnimNodeOffscreen(instance, node, frame);
    else if (instance->flags & BACTORINST_NOSCALE)
        bEvaluateAnimTreeAnimNodeNoScale(instance, node, frame);
    else
        bEvaluateAnimTreeAnimNode(instance, node, frame);
    if (motion.node) {
        const _TBAnimTreeAnimState& now = node->states[motion.node->index];
        TBQuaternion back;
        bmVectorSet(node->rootTranslation, now.position[0] - was.position[0], now.position[1] - was.position[1],
                    now.position[2] - was.position[2], 1.0f);
        // New rotation times the inverse of the old: the turn made during this step.
        bConjugate(back, was.rotation);
        bmQuatMultiply(node->rootRotation, now.rotation, back);
    }
    bAnimTreeDebugInfo.animationNodes++;
    return true;
}

// Children that take part: all but ANIMATION nodes at weight and target 0,
// which only fade-and-remove ones alone or without children do.
int bActiveChildren(_TBAnimTreeNode* node, _TBAnimTreeNode** active)
{
    _TBAnimTreeNode* children[BANIMTREE_MAXCHILDREN];
    const int count = bTreeChildren(node, children, BANIMTREE_MAXCHILDREN);
    int n = 0;
    for (int i = 0; i < count; i++) {
        _TBAnimTreeNode* c = children[i];
        c->updateTime = 0;
        const bool idle = c->kind == BANIMTREE_ANIMATION && !(c->weight > 0.0f || c->target > 0.0f);
        // An idle fade-and-remove node is let through because its own update is what removes it.
        if (!idle || ((c->flags & BANIMTREEFLAG_FADEREMOVE) && (!c->firstChild || count == 1)))
            active[n++] = c;
    }
    return n;
}

void bBlendChildren(_TBActorInstance* instance, _TBAnimTreeNode* node, _TBAnimTreeNode** children, int count)
{
    const uint64_t start = bkTimerRead();
    bAnimTreeDebugInfo.blends++;
    const int actorNodes = bTreeActorNodes(instance);
    if ((instance->flags & BACTORINST_SPAREINVISIBLE) && instance->visibility == 0) {
        bBlendAnimNodeChildrenOffscreen(instance, node, children, count);
    } else if (count == 1) {
        // The weighted mean of one child is that child, so its states are copied whole, whatever
        // its weight.
        std::memcpy(node->states, children[0]->states, sizeof(_TBAnimTreeAnimState) * size_t(actorNodes));
        if (node->flags & BANIMTREEFLAG_BLENDALWAYS)
            std::memcpy(node->blend, children[0]->blend, size_t(actorNodes));
        std::memcpy(node->rootTranslation, children[0]->rootTranslation, sizeof(TBVector));
        bmQuatCopy(node->rootRotation, children[0]->rootRotation);
    } else {
        bBlendAnimNodeChildrenHierarchy(instance, node, children, count);
    }
    bAnimTreeDebugInfo.blendTime += bkTimerDelta(start, bkTimerRead());
}

void bUpdateStateNode(_TBActorInstance* instance, _TBAnimTreeNode* node, float timeStep)
{
    _TBAnimTreeNode* children[BANIMTREE_MAXCHILDREN];
    const int count = bActiveChildren(node, children);
    // The list is a snapshot: updating one child can free, replace or move others, hence the check
    // of kind and parent before each use.
    for (int i = 0; i < count; i++)
        if (children[i]->kind != BANIMTREE_FREE && children[i]->parent == node)
            bUpdateAnimTreeHierarchy(instance, timeStep, children[i]);
    // Those still below the node after their updates blend.
    int taking = 0;
    // Packs the list in place; taking never passes i, so no entry is overwritten before it is
    // read.
    for (int i = 0; i < count; i++)
        if (children[i]->kind != BANIMTREE_FREE && children[i]->parent == node)
            children[taking++] = children[i];
    if (node->firstChild && taking && ((node->flags & BANIMTREEFLAG_BLENDALWAYS) || node->weight > 0.0f))
        bBlendChildren(instance, node, children, taking);
    else
        bClearRootMotion(node);
}

}   // namespace

// The weight moves first, then removal is decided, then the node's kind is updated, which recurses
// through bUpdateStateNode. The node may be freed or replaced on return, so callers must check it
// again before use.
void bUpdateAnimTreeHierarchy(_TBActorInstance* instance, float timeStep, _TBAnimTreeNode* node)
{
    node->debugValue = 0.0f;
    const uint64_t start = bkTimerRead();
    if (node->rate != 0.0f && node->weight != node->target) {
        node->weight += node->rate * timeStep;
        // Overshoot is cut to the target: 0.95 at rate 0.1 toward 1 ends at 1. A rate pointing
        // away from the target jumps there at once. The callback comes once, as weight and target
        // are then equal.
        if ((node->rate > 0.0f && node->weight >= node->target) || (node->rate < 0.0f && node->weight <= node->target)) {
            node->weight = node->target;
            bRaise(instance, node, BANIMTREECALLBACK_REACHED);
        }
    }
    // Comparing with exactly 0 works because the step above stores the target itself. A callback
    // that has just set a new target keeps the node alive.
    if (node->weight == 0.0f && node->target == 0.0f && (node->flags & BANIMTREEFLAG_FADEREMOVE)) {
        _TBAnimTreeNode* successor = bTreeSuccessor(instance, node);
        if (!successor) {
            bFlush(instance, node);
        } else {
            bTreeTakePlace(instance, node, successor);
            // A step of 0 gives the successor a pose for this update without advancing it.
            bUpdateAnimTreeHierarchy(instance, 0.0f, successor);
        }
        return;
    }
    bRaise(instance, node, BANIMTREECALLBACK_UPDATING);
    if (node->kind == BANIMTREE_ANIMATION) {
        if (!bUpdateAnimationNode(instance, node, timeStep))
            return;
    } else if (node->kind == BANIMTREE_STATE) {
        bUpdateStateNode(instance, node, timeStep);
    }
    if (node->flags & BANIMTREEFLAG_FADEREMOVE) {
        _TBAnimTreeNode* children[BANIMTREE_MAXCHILDREN];
        const int count = bTreeChildren(node, children, BANIMTREE_MAXCHILDREN);
        // A childless node that still has weight, such as a finished animation fading out, stays
        // and returns without BANIMTREECALLBACK_UPDATED.
        if (count == 0) {
            if (node->weight <= 0.0f)
                bFlush(instance, node);
            return;
        }
        if (count == 1)
            bTreeTakePlace(instance, node, children[0]);
    }
    bRaise(instance, node, BANIMTREECALLBACK_UPDATED);
    node->updateTime = bkTimerDelta(start, bkTimerRead());
}

void bUpdateAnimTree(_TBActorInstance* instance, float timeStep)
{
    // Cleared on every call, so the figures cover only the instance updated last.
    bAnimTreeDebugInfo = {};
    if (!instance->treeRoot)
        return;
    instance->treeChanges = 0;
    bUpdateAnimTreeHierarchy(instance, timeStep, instance->treeRoot);
    // A callback that changed the tree has it updated again, at time 0; one
    // that always asks would otherwise hold the frame for ever.
    int reruns = 0;
    while (instance->treeChanges) {
        if (reruns++ == BANIMTREE_MAXRERUNS) {
            bkPrintf("bUpdateAnimTree: callbacks still change the tree after %d updates again\n", BANIMTREE_MAXRERUNS);
            break;
        }
        instance->treeChanges = 0;
        bUpdateAnimTreeHierarchy(instance, 0.0f, instance->treeRoot);
    }
    instance->treeChanges = 0;

    // The root's pose to the node instances; hidden nodes collapse.
    _TBAnimTreeNode* root = instance->treeRoot;
    const bool noScale = instance->flags & BACTORINST_NOSCALE;
    const int actorNodes = bTreeActorNodes(instance);
    for (int i = 0; i < actorNodes; i++) {
        _TBActorNodeInstance* node = &instance->nodes[i];
        if (node->flags & BNODEINST_NOTANIMATED) {
            // Skips the whole subtree, which must follow its node in the array. The count includes
            // the node itself: at i = 4 with 3 nodes, i becomes 6 and the loop goes on at 7.
            i += node->subtreeCount - 1;
            continue;
        }
        _TBAnimTreeAnimState& state = root->states[i];
        std::memcpy(node->position, state.position, sizeof(TBVector));
        bmQuatCopy(node->rotation, state.rotation);
        if (!noScale) {
            // The zero scale is written into the root's state as well as the node instance. With
            // BACTORINST_NOSCALE this step is passed over, hidden or not.
            if (node->flags & BNODEINST_HIDE)
                bmVectorSet(state.scale, 0.0f, 0.0f, 0.0f, 1.0f);
            std::memcpy(node->scale, state.scale, sizeof(TBVector));
        }
    }
    std::memcpy(instance->rootTranslation, root->rootTranslation, sizeof(TBVector));
    // Approximate blending need not keep unit length, so the rotation is normalised as it is
    // handed over.
    bmQuatNorm(instance->rootRotation, root->rootRotation);
    // Turned first and scaled after, so the instance's scale acts along the turned axes; with an
    // uneven scale the other order would give a different translation.
    bmMatMultiplyVector(instance->orientationMatrix, instance->rootTranslation);
    for (int i = 0; i < 3; i++)
        instance->rootTranslation[i] *= instance->scale[i];
}
