// Posing node instances from the key tracks of an animation actor.
#include <cstring>

#include "bActor/bActorInternal.h"
#include "bMaths/bMathsQuat.h"

namespace {

// Poses an instance's nodes from the key tracks of their source nodes in an animation actor.
// baSetActorInstanceFrame takes the tracks over as they are, baSetAnimBlendTargetValue moves the
// current pose towards them by a weight, and baForceNodeInstanceFrame poses even nodes marked as
// not animated. All three store the frame in the instance, and flag bits on each node record which
// parts were set.
bool bAnimated(const _TBActorNodeInstance* node, const _TBActorInstance* instance)
{
    return !(node->flags & BNODEINST_NOTANIMATED) || (instance->flags & BACTORINST_ALLNODES);
}

// Poses a node from the source node's tracks that are asked for.
void bPose(_TBActorNodeInstance* node, _TBActorNode* source, int frame, bool position, bool scale, bool rotation,
           bool morph)
{
    // A direct pose ends a blend, so the weight is cleared even when no track is asked for.
    node->blendWeight = 0.0f;
    if (position) {
        baEvalAnimTrack3(node->position, &source->position, frame);
        node->flags |= BNODEINST_POSITIONSET;
    }
    if (scale) {
        baEvalAnimTrack3(node->scale, &source->scale, frame);
        node->flags |= BNODEINST_SCALESET;
    }
    if (rotation) {
        baEvalAnimTrack4(node->rotation, &source->rotation, frame);
        node->flags |= BNODEINST_ROTATIONSET;
    }
    // The source's morph data is read without a null test, so callers may ask for it only after
    // bHasMorphWeights.
    if (morph) {
        baEvalAnimTrackTarget3(node->morphWeights, node->morphTargets, &source->morph->weights, frame);
        node->flags |= BNODEINST_MORPHSET;
    }
}

// value = previous + (the track's value - previous) x weight.
void bBlend3(float* value, const float* previous, _TBAnimTrack3* track, int frame, float weight)
{
    // With previous 2, a track value of 6 and weight 0.25 the result is 3. The fourth component is
    // left as it was.
    TBVector target;
    baEvalAnimTrack3(target, track, frame);
    for (int c = 0; c < 3; c++)
        value[c] = previous[c] + (target[c] - previous[c]) * weight;
}

}   // namespace

void baSetActorInstanceFrame(_TBActorInstance* instance, _TBActor* animationActor, unsigned int frame)
{
    // Callers pass signed frames through the unsigned parameter; the cast brings a negative frame
    // back.
    const int at = int(frame);
    instance->currentFrame = at;
    for (int i = 0; i < instance->actor->nodeCount; i++) {
        _TBActorNodeInstance* node = &instance->nodes[i];
        _TBActorNode* source = bSourceNode(node, animationActor);
        // A node without a source, or one that is not animated, keeps its last pose.
        if (source && bAnimated(node, instance))
            bPose(node, source, at, source->flags & BNODEFLAG_POSITIONKEYS, source->flags & BNODEFLAG_SCALEKEYS,
                  source->flags & BNODEFLAG_ROTATIONKEYS,
                  (node->flags & BNODEINST_MORPHANIMATED) && bHasMorphWeights(source));
    }
}

void baSetAnimBlendTargetValue(_TBActorInstance* instance, _TBActor* animationActor, unsigned int frame,
                               float weight)
{
    const int at = int(frame);
    instance->currentFrame = at;
    for (int i = 0; i < instance->actor->nodeCount; i++) {
        _TBActorNodeInstance* node = &instance->nodes[i];
        // Only the node's own flag counts here; BACTORINST_ALLNODES does not override it as it
        // does in bAnimated.
        if (node->flags & BNODEINST_NOTANIMATED)
            continue;
        // Saved before anything is overwritten, as the blends below start from these copies. Each
        // call therefore starts from the pose the last one left: from 0 towards 8 at weight 0.5
        // gives 4, then 6.
        std::memcpy(node->previousPosition, node->position, sizeof(TBVector));
        std::memcpy(node->previousScale, node->scale, sizeof(TBVector));
        bmQuatCopy(node->previousRotation, node->rotation);
        node->blendWeight = weight;
        _TBActorNode* source = bSourceNode(node, animationActor);
        if (!source)
            continue;
        if (source->flags & BNODEFLAG_POSITIONKEYS) {
            bBlend3(node->position, node->previousPosition, &source->position, at, weight);
            node->flags |= BNODEINST_POSITIONSET;
        }
        if (source->flags & BNODEFLAG_SCALEKEYS) {
            bBlend3(node->scale, node->previousScale, &source->scale, at, weight);
            node->flags |= BNODEINST_SCALESET;
        }
        if (source->flags & BNODEFLAG_ROTATIONKEYS) {
            TBQuaternion target;
            baEvalAnimTrack4(target, &source->rotation, at);
            bmQuatSlerpApprox(node->rotation, node->previousRotation, target, weight);
            node->flags |= BNODEINST_ROTATIONSET;
        }
    }
}

void baSetAnimSegmentFrame(_TBActorInstance* instance, _TBActorAnimSegment* segment, float fraction)
{
    // Fraction 0 gives the segment's first frame and 1 its last; values outside that range are not
    // clamped.
    baSetActorInstanceFrame(instance, segment->actor, unsigned(baAnimSegmentDeltaToFrame(segment, fraction)));
}

void baForceNodeInstanceFrame(_TBActorInstance* instance, _TBActor* animationActor, unsigned int frame)
{
    const int at = int(frame);
    instance->currentFrame = at;
    for (int i = 0; i < instance->actor->nodeCount; i++) {
        _TBActorNodeInstance* node = &instance->nodes[i];
        // The key counts decide here, not the source's flags: any count but zero asks for that
        // track.
        if (_TBActorNode* source = bSourceNode(node, animationActor))
            bPose(node, source, at, source->position.keyCount, source->scale.keyCount, source->rotation.keyCount,
                  bHasMorphWeights(source));
    }
}
