// Evaluating an ANIMATION node's segment into its states, for every actor
// node of effective weight above 0, each with the node's own key hints so
// that several nodes can play the same tracks at different frames.
#include "bActor/bAnimTreeInternal.h"
#include "bKernel/bKernel.h"

namespace {

enum TBEvaluation { BEVAL_FULL, BEVAL_NOSCALE, BEVAL_MOTION };

// A track evaluated with the node's hint for it in place of the track's own.
template <typename Track>
void bWithHint(Track* track, uint16_t* hint, void (*eval)(float*, Track*, int), float* out, int frame)
{
    track->lastKey = *hint;
    eval(out, track, frame);
    *hint = track->lastKey;
}

void bEvaluateActorNode(_TBAnimTreeNode* node, _TBActorNode* source, int index, int frame, TBEvaluation how)
{
    _TBAnimTreeAnimState& state = node->states[index];
    uint16_t* hints = &node->hints[2 * index];
    bWithHint(&source->position, &hints[0], baEvalAnimTrack3, state.position,
              source->flags & BNODEFLAG_POSITIONKEYS ? frame : 0);
    bWithHint(&source->rotation, &hints[1], baEvalAnimTrack4, state.rotation,
              source->flags & BNODEFLAG_ROTATIONKEYS ? frame : 0);
    if (how == BEVAL_FULL)
        baEvalAnimTrack3(state.scale, &source->scale, source->flags & BNODEFLAG_SCALEKEYS ? frame : 0);
}

void bEvaluate(_TBActorInstance* instance, _TBAnimTreeNode* node, int frame, TBEvaluation how)
{
    const uint64_t start = bkTimerRead();
    _TBActor* actor = node->segment->actor;
    if (how == BEVAL_MOTION) {
        _TBActorNodeInstance* motion = instance->motionNode;
        if (_TBActorNode* source = motion ? bSourceNode(motion, actor) : nullptr) {
            bEvaluateActorNode(node, source, motion->index, frame, how);
            bAnimTreeDebugInfo.actorNodesEvaluated++;
        }
        bAnimTreeDebugInfo.evaluateTime += bkTimerDelta(start, bkTimerRead());
        return;
    }
    // Effective weights in array order: a byte of 255 takes the parent's.
    uint8_t effective[256];
    const int actorNodes = bTreeActorNodes(instance);
    for (int i = 0; i < actorNodes; i++) {
        _TBActorNodeInstance* ni = &instance->nodes[i];
        const uint8_t inherited = ni->parent ? effective[ni->parent->index] : 255;
        effective[i] = node->blend[i] == 255 ? inherited : node->blend[i];
        if (effective[i] == 0)
            continue;
        if (ni->flags & BNODEINST_NOTANIMATED) {
            for (int k = 1; k < ni->subtreeCount; k++)
                effective[i + k] = 0;
            i += ni->subtreeCount - 1;
            continue;
        }
        if (_TBActorNode* source = bSourceNode(ni, actor)) {
            bEvaluateActorNode(node, source, i, frame, how);
            bAnimTreeDebugInfo.actorNodesEvaluated++;
        }
    }
    bAnimTreeDebugInfo.evaluateTime += bkTimerDelta(start, bkTimerRead());
}

}   // namespace

void bEvaluateAnimTreeAnimNode(_TBActorInstance* instance, _TBAnimTreeNode* node, int frame)
{
    bEvaluate(instance, node, frame, BEVAL_FULL);
}

void bEvaluateAnimTreeAnimNodeNoScale(_TBActorInstance* instance, _TBAnimTreeNode* node, int frame)
{
    bEvaluate(instance, node, frame, BEVAL_NOSCALE);
}

void bEvaluateAnimTreeAnimNodeOffscreen(_TBActorInstance* instance, _TBAnimTreeNode* node, int frame)
{
    bEvaluate(instance, node, frame, BEVAL_MOTION);
}
