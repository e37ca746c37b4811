// Blending a STATE node's children into its states.
//
// Each child i has a weight w_i = byte / 254 x its blend weight, the byte
// being its blend byte for the actor node (255: the one in force above).
// The non-layer children are normalised: walking them in reverse ring order
// with A the sum of the w already visited, the factor of each is
// w / (W - A); mixed in ring order, the first is copied and each next one
// lerped in by its factor, which gives the weighted mean. Layer children
// then go on top with their own w. Factors are worked out anew only where a
// child's byte changes between an actor node and its parent; levels of the
// stack of weights (in the locked cache) hold them per depth.
#include <cstring>

#include "Platform/plOS.h"
#include "bActor/bAnimTreeInternal.h"
#include "bDisplay/bDisplay.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"

namespace {

struct TBBlendDataWeights {
    uint8_t bytes[BANIMTREE_MAXCHILDREN];
    float factors[BANIMTREE_MAXCHILDREN];
};

constexpr uint32_t BWEIGHTS_AT = 0x200, BLAYERS_AT = 0x180;
constexpr int BWEIGHT_LEVELS = int(BWEIGHTS_AT - BLAYERS_AT);   // the layer marks' room

// The stacks: in the locked cache while it is on, else in memory of the same size.
struct TBWeightStacks {
    TBBlendDataWeights* levels;
    uint8_t* layers;
};
TBWeightStacks bWeightStacks()
{
    static uint8_t spare[LC_SIZE];
    uint8_t* cache = bLockedCache ? static_cast<uint8_t*>(bLockedCache) : spare;
    static_assert(BWEIGHTS_AT + BWEIGHT_LEVELS * sizeof(TBBlendDataWeights) <= LC_SIZE);
    return {reinterpret_cast<TBBlendDataWeights*>(cache + BWEIGHTS_AT), cache + BLAYERS_AT};
}

struct TBBlend {
    _TBActorInstance* instance;
    _TBAnimTreeNode* node;
    _TBAnimTreeNode** children;
    int count;
    TBWeightStacks stacks;
};

// The factors of a level for actor node n from its bytes; marks layers.
void bComputeFactors(const TBBlend& b, TBBlendDataWeights* level, uint8_t* layerMark, int n)
{
    float w[BANIMTREE_MAXCHILDREN];
    float W = 0.0f, C = 0.0f;
    *layerMark = 0;
    for (int i = 0; i < b.count; i++) {
        const _TBAnimTreeNode* child = b.children[i];
        if (child->blend[n] != 255)
            level->bytes[i] = child->blend[n];
        w[i] = float(level->bytes[i]) / 254.0f * child->weight;
        if (child->flags & BANIMTREEFLAG_LAYER) {
            *layerMark = 1;
            level->factors[i] = w[i];
            continue;
        }
        W += w[i];
        C += child->weight;
    }
    if (b.node->flags & BANIMTREEFLAG_BLENDALWAYS)
        b.node->blend[n] = C > 0.0f ? uint8_t(int64_t(W * 254.0f / C)) : 0;
    float A = 0.0f;
    for (int i = b.count; i--;) {
        if (b.children[i]->flags & BANIMTREEFLAG_LAYER)
            continue;
        level->factors[i] = W - A > 0.0f ? w[i] / (W - A) : 0.0f;
        A += w[i];
    }
}

// Mixes a state toward another by a factor: copied at 1 or more, left at 0
// or less.
void bMix(float* position, float* scale, float* rotation, const float* p, const float* s, const float* r, float f)
{
    if (f <= 0.0f)
        return;
    if (f >= 1.0f) {
        std::memcpy(position, p, sizeof(TBVector));
        if (scale)
            std::memcpy(scale, s, sizeof(TBVector));
        bmQuatCopy(rotation, r);
        return;
    }
    bmVectorCombine(position, position, 1.0f - f, p, f);
    if (scale)
        bmVectorCombine(scale, scale, 1.0f - f, s, f);
    TBQuaternion q;
    bmQuatSlerpApprox(q, rotation, r, f);
    bmQuatCopy(rotation, q);
}

// Mixes every child's state for actor node n (and, at the motion node, its
// root motion): the non-layer children, then the layers.
void bMixActorNode(const TBBlend& b, const TBBlendDataWeights& level, int n, bool motion)
{
    _TBAnimTreeAnimState& state = b.node->states[n];
    float* scale = (b.instance->flags & BACTORINST_NOSCALE) ? nullptr : state.scale;
    if (motion)
        bClearRootMotion(b.node);
    for (int pass = 0; pass < 2; pass++) {
        for (int i = 0; i < b.count; i++) {
            const _TBAnimTreeNode* child = b.children[i];
            if (((child->flags & BANIMTREEFLAG_LAYER) != 0) != (pass == 1))
                continue;
            const _TBAnimTreeAnimState& from = child->states[n];
            bMix(state.position, scale, state.rotation, from.position, from.scale, from.rotation, level.factors[i]);
            if (motion)
                bMix(b.node->rootTranslation, nullptr, b.node->rootRotation, child->rootTranslation, nullptr,
                     child->rootRotation, level.factors[i]);
        }
    }
    bAnimTreeDebugInfo.actorNodesBlended++;
}

// Whether some child's byte for n differs from its byte for n's parent.
bool bBytesChange(const TBBlend& b, int n, int parent)
{
    for (int i = 0; i < b.count; i++) {
        const uint8_t byte = b.children[i]->blend[n];
        if (byte != 255 && byte != b.children[i]->blend[parent])
            return true;
    }
    return false;
}

void bBlendRing(const TBBlend& b, _TBActorNodeInstance* first, const TBBlendDataWeights& above, int depth);

void bBlendActorNode(const TBBlend& b, _TBActorNodeInstance* ni, const TBBlendDataWeights& above, int depth)
{
    const int n = ni->index;
    const TBBlendDataWeights* level = &above;
    TBBlendDataWeights local;
    if (!ni->parent || bBytesChange(b, n, ni->parent->index)) {
        // A new level on the stack; past its room, one of this call's own.
        TBBlendDataWeights* pushed = depth + 1 < BWEIGHT_LEVELS ? &b.stacks.levels[depth + 1] : &local;
        uint8_t spareMark;
        uint8_t* mark = depth + 1 < BWEIGHT_LEVELS ? &b.stacks.layers[depth + 1] : &spareMark;
        *pushed = above;
        bComputeFactors(b, pushed, mark, n);
        level = pushed;
        depth++;
    }
    bMixActorNode(b, *level, n, ni == b.instance->motionNode);
    if (ni->firstChild)
        bBlendRing(b, ni->firstChild, *level, depth);
}

void bBlendRing(const TBBlend& b, _TBActorNodeInstance* first, const TBBlendDataWeights& above, int depth)
{
    _TBActorNodeInstance* ni = first;
    do {
        if (!(ni->flags & BNODEINST_NOTANIMATED))
            bBlendActorNode(b, ni, above, depth);
        ni = ni->next;
    } while (ni != first);
}

TBBlend bStartBlend(_TBActorInstance* instance, _TBAnimTreeNode* node, _TBAnimTreeNode** children, int count)
{
    TBBlend b{instance, node, children, count, bWeightStacks()};
    TBBlendDataWeights& top = b.stacks.levels[0];
    std::memset(top.bytes, 254, sizeof top.bytes);
    std::memset(top.factors, 0, sizeof top.factors);
    b.stacks.layers[0] = 0;
    return b;
}

// The fast path: no scales and default bytes everywhere, so one set of
// factors serves every actor node.
bool bFastPath(const TBBlend& b)
{
    if (!(b.instance->flags & BACTORINST_NOSCALE))
        return false;
    for (int i = 0; i < b.count; i++)
        if (!(b.children[i]->flags & BANIMTREEFLAG_DEFAULTBLEND) || (b.children[i]->flags & BANIMTREEFLAG_BLENDALWAYS))
            return false;
    return true;
}

}   // namespace

void bBlendAnimNodeChildrenHierarchy(_TBActorInstance* instance, _TBAnimTreeNode* node, _TBAnimTreeNode** children,
                                     int count)
{
    const TBBlend b = bStartBlend(instance, node, children, count);
    if (!bFastPath(b)) {
        bBlendRing(b, instance->nodes, b.stacks.levels[0], 0);
        return;
    }
    TBBlendDataWeights& level = b.stacks.levels[1];
    level = b.stacks.levels[0];
    bComputeFactors(b, &level, &b.stacks.layers[1], instance->nodes[0].index);
    const int actorNodes = bTreeActorNodes(instance);
    for (int n = 0; n < actorNodes; n++) {
        _TBAnimTreeAnimState& state = node->states[n];
        bmVectorSet(state.position, 0.0f, 0.0f, 0.0f, 1.0f);
        bmQuatCopy(state.rotation, bIdentityQuaternion);
        bMixActorNode(b, level, n, n == 0 && instance->nodes == instance->motionNode);
    }
}

void bBlendAnimNodeChildrenOffscreen(_TBActorInstance* instance, _TBAnimTreeNode* node, _TBAnimTreeNode** children,
                                     int count)
{
    _TBActorNodeInstance* motion = instance->motionNode;
    if (!motion)
        return;
    const int n = motion->index;
    if (count == 1) {
        node->states[n] = children[0]->states[n];
        std::memcpy(node->rootTranslation, children[0]->rootTranslation, sizeof(TBVector));
        bmQuatCopy(node->rootRotation, children[0]->rootRotation);
    } else {
        const TBBlend b = bStartBlend(instance, node, children, count);
        TBBlendDataWeights& level = b.stacks.levels[1];
        level = b.stacks.levels[0];
        bComputeFactors(b, &level, &b.stacks.layers[1], n);
        bMixActorNode(b, level, n, true);
    }
    if (node->flags & BANIMTREEFLAG_BLENDALWAYS) {
        float W = 0.0f;
        for (int i = 0; i < count; i++)
            W += float(children[i]->blend[n] == 255 ? 254 : children[i]->blend[n]) / 254.0f * children[i]->weight;
        node->blend[n] = uint8_t(int64_t(W * 254.0f / float(count)));
    }
}
