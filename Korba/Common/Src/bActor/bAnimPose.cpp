// Posing node instances from the key tracks of an animation actor.
#include <cstring>

#include "bActor/bActorInternal.h"
#include "bMaths/bMathsQuat.h"

namespace {

bool bAnimated(const _TBActorNodeInstance* node, const _TBActorInstance* instance)
{
    return !(node->flags & BNODEINST_NOTANIMATED) || (instance->flags & BACTORINST_ALLNODES);
}

void bPoseMorph(_TBActorNodeInstance* node, _TBActorNode* source, int frame)
{
    baEvalAnimTrackTarget3(node->morphWeights, node->morphTargets, &source->morph->weights, frame);
    node->flags |= BNODEINST_MORPHSET;
}

}   // namespace

void baSetActorInstanceFrame(_TBActorInstance* instance, _TBActor* animationActor, unsigned int frame)
{
    const int at = int(frame);
    instance->currentFrame = at;
    for (int i = 0; i < instance->actor->nodeCount; i++) {
        _TBActorNodeInstance* node = &instance->nodes[i];
        _TBActorNode* source = bSourceNode(node, animationActor);
        if (!source || !bAnimated(node, instance))
            continue;
        node->blendWeight = 0.0f;
        if (source->flags & BNODEFLAG_POSITIONKEYS) {
            baEvalAnimTrack3(node->position, &source->position, at);
            node->flags |= BNODEINST_POSITIONSET;
        }
        if (source->flags & BNODEFLAG_SCALEKEYS) {
            baEvalAnimTrack3(node->scale, &source->scale, at);
            node->flags |= BNODEINST_SCALESET;
        }
        if (source->flags & BNODEFLAG_ROTATIONKEYS) {
            baEvalAnimTrack4(node->rotation, &source->rotation, at);
            node->flags |= BNODEINST_ROTATIONSET;
        }
        if ((node->flags & BNODEINST_MORPHANIMATED) && bHasMorphWeights(source))
            bPoseMorph(node, source, at);
    }
}

void baSetAnimBlendTargetValue(_TBActorInstance* instance, _TBActor* animationActor, unsigned int frame,
                               float weight)
{
    const int at = int(frame);
    instance->currentFrame = at;
    for (int i = 0; i < instance->actor->nodeCount; i++) {
        _TBActorNodeInstance* node = &instance->nodes[i];
        if (node->flags & BNODEINST_NOTANIMATED)
            continue;
        std::memcpy(node->previousPosition, node->position, sizeof(TBVector));
        std::memcpy(node->previousScale, node->scale, sizeof(TBVector));
        bmQuatCopy(node->previousRotation, node->rotation);
        node->blendWeight = weight;
        _TBActorNode* source = bSourceNode(node, animationActor);
        if (!source)
            continue;
        TBVector value;
        if (source->flags & BNODEFLAG_POSITIONKEYS) {
            baEvalAnimTrack3(value, &source->position, at);
            for (int c = 0; c < 3; c++)
                node->position[c] = node->previousPosition[c] + (value[c] - node->previousPosition[c]) * weight;
            node->flags |= BNODEINST_POSITIONSET;
        }
        if (source->flags & BNODEFLAG_SCALEKEYS) {
            baEvalAnimTrack3(value, &source->scale, at);
            for (int c = 0; c < 3; c++)
                node->scale[c] = node->previousScale[c] + (value[c] - node->previousScale[c]) * weight;
            node->flags |= BNODEINST_SCALESET;
        }
        if (source->flags & BNODEFLAG_ROTATIONKEYS) {
            baEvalAnimTrack4(value, &source->rotation, at);
            bmQuatSlerpApprox(node->rotation, node->previousRotation, value, weight);
            node->flags |= BNODEINST_ROTATIONSET;
        }
    }
}

void baSetAnimSegmentFrame(_TBActorInstance* instance, _TBActorAnimSegment* segment, float fraction)
{
    baSetActorInstanceFrame(instance, segment->actor, unsigned(baAnimSegmentDeltaToFrame(segment, fraction)));
}

void baForceNodeInstanceFrame(_TBActorInstance* instance, _TBActor* animationActor, unsigned int frame)
{
    const int at = int(frame);
    instance->currentFrame = at;
    for (int i = 0; i < instance->actor->nodeCount; i++) {
        _TBActorNodeInstance* node = &instance->nodes[i];
        _TBActorNode* source = bSourceNode(node, animationActor);
        if (!source)
            continue;
        node->blendWeight = 0.0f;
        if (source->position.keyCount) {
            baEvalAnimTrack3(node->position, &source->position, at);
            node->flags |= BNODEINST_POSITIONSET;
        }
        if (source->scale.keyCount) {
            baEvalAnimTrack3(node->scale, &source->scale, at);
            node->flags |= BNODEINST_SCALESET;
        }
        if (source->rotation.keyCount) {
            baEvalAnimTrack4(node->rotation, &source->rotation, at);
            node->flags |= BNODEINST_ROTATIONSET;
        }
        if (bHasMorphWeights(source))
            bPoseMorph(node, source, at);
    }
}
