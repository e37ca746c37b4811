/*
 * Plays animations on a tree by fading nodes in and out under one state node. A play finds its
 * segment, reuses a matching node or attaches a new one, and blends it to full weight while older
 * nodes are marked to go. The state, default and current pointers steer this: the default is
 * spared by the fades, and the current one counts as playing before it gains weight. Load must
 * attach the state node first, and Unload drops the pointers before the engine's unload. A default
 * requested too early waits until the animations arrive.
 */
#include "Framework/Props/CAnimTreeActorResource.h"

#include <cfloat>

#include "Framework/Events/TActorEventData.h"
#include "Framework/Props/CActorResource.h"
#include "bActor/bActorInstance.h"
#include "bActor/bAnimTree.h"
#include "bKernel/bString.h"

int g_PLAYER_FORCE_IDLE = -1;

namespace {

// The value of the face's state node.
constexpr uint32_t kFaceStateValue = 200;

constexpr float kPendingDefaultBlend = 0.2f;
constexpr int kMostChildren = 4;   // more than this and the weakest fading child goes

}   // namespace

// Turns a per-frame blend value into seconds at 60 frames a second: 0.2 gives 1 / 12 s, which is
// five frames.
float AnimTreeBlendTime(float blend) { return blend > 0.0f ? 1.0f / (blend * 60.0f) : 0.0f; }

CAnimTreeActorResource::CAnimTreeActorResource(unsigned int packageCrc, const char* name, int slotCount)
    : CFAnimTreeActorResource(packageCrc, name, slotCount, ACTORRESOURCE_PLAINFLAGS)
{
}

CAnimTreeActorResource::~CAnimTreeActorResource() = default;

int CAnimTreeActorResource::Load(_TBPackageIndex* package)
{
    const int loaded = CFAnimTreeActorResource::Load(package);
    m_pStateNode = AttachStateNode(nullptr, int(bkStringCRC("General", 0)), ANIMTREENODE_DEFAULT);
    m_pDefaultNode = nullptr;
    m_pCurrentNode = nullptr;
    return loaded;
}

void CAnimTreeActorResource::Unload()
{
    // The nodes lived in the instance's storage, which goes now.
    m_pStateNode = m_pDefaultNode = m_pCurrentNode = nullptr;
    // The pending default is not cleared, so AnimationResourceLoaded starts it again after a later
    // load.
    m_defaultAnim = 0;
    CFAnimTreeActorResource::Unload();
}

template <class Operation>
void CAnimTreeActorResource::ForEachChild(Operation operation)
{
    // The children are listed first, since the operation may flush one.
    _TBAnimTreeNode* children[BANIMTREE_MAXCHILDREN];
    int count = 0;
    _TBAnimTreeNode* const first = m_pStateNode ? m_pStateNode->firstChild : nullptr;
    // The siblings form a ring, so the walk ends on coming back to the first child as well as on
    // null. The count check keeps it inside the array.
    for (_TBAnimTreeNode* child = first; child && count < BANIMTREE_MAXCHILDREN;) {
        children[count++] = child;
        child = child->next != first ? child->next : nullptr;
    }
    // Each listed node is tested again just before its turn, as an earlier operation may have
    // flushed it.
    for (int i = 0; i < count; i++)
        if (IsChild(children[i]))
            operation(children[i]);
}

// Guards remembered pointers: a node that has been freed, or now hangs under another parent, no
// longer counts as a child.
bool CAnimTreeActorResource::IsChild(const _TBAnimTreeNode* node) const
{
    return node && m_pStateNode && node->kind != BANIMTREE_FREE && node->parent == m_pStateNode;
}

_TBActorAnimSegment* CAnimTreeActorResource::FindSegment(unsigned int crc) const
{
    return fAnimationResource ? fAnimationResource->FindSegment(crc) : nullptr;
}

_TBAnimTreeNode* CAnimTreeActorResource::IsAnimInTree(unsigned int crc)
{
    _TBAnimTreeNode* found = nullptr;
    ForEachChild([&](_TBAnimTreeNode* child) {
        if (!found && child->kind == BANIMTREE_ANIMATION && child->segment && child->segment->crc == crc)
            found = child;
    });
    return found;
}

int CAnimTreeActorResource::IsAnimPlaying()
{
    int playing = 0;
    ForEachChild([&](_TBAnimTreeNode* child) {
        if (child == m_pDefaultNode)
            return;
        // The current node counts even at weight 0, because a new node starts there; without this
        // an animation would seem idle at the very start of its blend. It stops counting by phase
        // once that passes 1.
        if (child->weight > 0.0f || (child == m_pCurrentNode && child->phase <= 1.0f))
            playing = 1;
    });
    return playing;
}

int CAnimTreeActorResource::IsAnimPlaying(unsigned int crc) { return CFAnimTreeActorResource::IsAnimPlaying(crc); }

void CAnimTreeActorResource::Update(float dt) { CFAnimTreeActorResource::Update(dt); }

void CAnimTreeActorResource::fRenderSolid() { CFAnimTreeActorResource::fRenderSolid(); }

void CAnimTreeActorResource::ClearOldAnims(float blend)
{
    const float time = AnimTreeBlendTime(blend);
    ForEachChild([&](_TBAnimTreeNode* child) {
        if (child == m_pDefaultNode || (child->flags & ANIMTREENODE_KEEP))
            return;
        baAnimTreeSetNodeBlend(child, 0.0f, time, -1.0f);
        // The flag makes the node go once its weight has run out; the blend alone would leave it
        // in the tree at weight 0.
        child->flags |= ANIMTREENODE_REMOVE;
    });
}

void CAnimTreeActorResource::FlushAnims(float blend) { ClearOldAnims(blend); }

// Makes room before a new node is attached, removing at most one node a call. With a default and
// four others at weights 1, 0.5, 0.3 and 0.1, the one at 0.1 goes; nodes at full weight are never
// chosen, so nothing goes if all the others are at 1.
void CAnimTreeActorResource::FlushUnusedAnims()
{
    int count = 0;
    _TBAnimTreeNode* weakest = nullptr;
    ForEachChild([&](_TBAnimTreeNode* child) {
        count++;
        if (child != m_pDefaultNode && child->weight < 1.0f && (!weakest || child->weight < weakest->weight))
            weakest = child;
    });
    if (count > kMostChildren && weakest) {
        // The current pointer is dropped before the flush so that it can't dangle.
        if (weakest == m_pCurrentNode)
            m_pCurrentNode = nullptr;
        baAnimTreeFlush(fInstance, weakest);
    }
}

int CAnimTreeActorResource::PlaySegment(_TBActorAnimSegment* segment, int loop, unsigned int, float blend,
                                        float speed, float clearBlend)
{
    const int plays = loop ? -1 : 1;
    // The fade comes before the new node is attached, so the new node is not marked for removal
    // with the old ones.
    if (m_pStateNode)
        ClearOldAnims(clearBlend);
    _TBAnimTreeNode* node = nullptr;
    ForEachChild([&](_TBAnimTreeNode* child) {
        if (!node && child->kind == BANIMTREE_ANIMATION && child->segment == segment &&
            !(child->flags & ANIMTREENODE_FINISHING))
            node = child;
    });
    const bool reused = node != nullptr;
    if (!reused) {
        FlushUnusedAnims();
        node = AttachAnimationNode(m_pStateNode, segment, 1.0f, 0.0f, 0, -1);
    }
    if (!node)
        return 0;
    fActorFlags |= FACTOR_ANIMATING;
    const float time = AnimTreeBlendTime(blend);
    // A reused node carries on from its present phase and keeps its rate, so the speed argument
    // counts only for a new node. A new one starts its blend from weight 0.
    if (reused) {
        node->plays = int8_t(plays);
        baAnimTreeSetNodeBlend(node, 1.0f, time, -1.0f);
    } else {
        // The layer is given the inverse of the speed: 2 becomes 0.5, and 0 becomes FLT_MAX in
        // place of a division by zero.
        baAnimTreeSetNodeType_Animation(fInstance, node, segment, speed != 0.0f ? 1.0f / speed : FLT_MAX, 0.0f,
                                        ANIMTREENODE_LAYER, plays);
        baAnimTreeSetNodeBlend(node, 1.0f, time, 0.0f);
    }
    m_pCurrentNode = node;
    return 1;
}

int CAnimTreeActorResource::PlayAnim(unsigned int crc, int loop, unsigned int flags, float blend, float speed,
                                     float clearBlend)
{
    if (!fInstance)
        return 0;
    _TBActorAnimSegment* segment = FindSegment(crc);
    return segment ? PlaySegment(segment, loop, flags, blend, speed, clearBlend) : 0;
}

int CAnimTreeActorResource::PlayAnimOfType(unsigned int type, int loop, unsigned int flags, float blend, float speed,
                                           float clearBlend)
{
    if (!fAnimationResource)
        return 0;
    if (_TBActorAnimSegment* segment = fAnimationResource->FindSegmentOfType(type, g_PLAYER_FORCE_IDLE);
        segment && fInstance)
        return PlaySegment(segment, loop, flags, blend, speed, clearBlend);
    // Reached when no variant of the type exists; the type is then tried as a segment's own CRC.
    // Without an instance PlayAnim answers 0.
    return PlayAnim(type, loop, flags, blend, speed, clearBlend);
}

int CAnimTreeActorResource::SetDefaultAnim(unsigned int crc, int flag, float blend)
{
    if (!fInstance) {
        m_pendingDefaultAnim = crc;
        return 0;
    }
    bool reused = false;
    _TBAnimTreeNode* node = nullptr;
    // The same default is already in the tree: without the flag there is nothing to do, with it
    // the node carries on and only the others are faded.
    if (crc == m_defaultAnim && IsChild(m_pDefaultNode)) {
        if (!flag)
            return 1;
        node = m_pDefaultNode;
        reused = true;
    }
    // The segment is looked up before the old default is touched, so an unknown CRC leaves that
    // one playing.
    _TBActorAnimSegment* segment = FindSegment(crc);
    if (!segment)
        return 0;
    if (crc != m_defaultAnim && !flag)
        ClearDefaultAnim(0, blend);
    bool fresh = false;
    if (!reused) {
        node = IsAnimInTree(crc);
        if (!node) {
            FlushUnusedAnims();
            node = AttachAnimationNode(m_pStateNode, segment, 1.0f, 0.0f, 0, -1);
            // A node already playing this segment is adopted. With the flag it keeps its phase and
            // is only made endless; without it, it is set up again below as a default node.
            fresh = true;
        } else if (flag) {
            reused = true;
        }
    }
    if (!node)
        return 0;
    m_defaultAnim = crc;
    // Must be set before ClearOldAnims, which spares only this node and the kept ones; otherwise
    // the new default would be marked for removal too.
    m_pDefaultNode = node;
    if (flag)
        ClearOldAnims(blend);
    if (reused)
        node->plays = -1;
    else
        baAnimTreeSetNodeType_Animation(fInstance, node, segment, 1.0f, 0.0f, ANIMTREENODE_DEFAULT, -1);
    fActorFlags |= FACTOR_ANIMATING;
    baAnimTreeSetNodeBlend(node, 1.0f, AnimTreeBlendTime(blend), flag && fresh ? 0.0f : -1.0f);
    return 1;
}

void CAnimTreeActorResource::ClearDefaultAnim(int, float blend)
{
    m_defaultAnim = 0;
    if (IsChild(m_pDefaultNode)) {
        baAnimTreeSetNodeBlend(m_pDefaultNode, 0.0f, AnimTreeBlendTime(blend), -1.0f);
        // The default bit has to go as well as the remove bit being set, since the layer keeps a
        // node that carries it.
        m_pDefaultNode->flags = uint16_t((m_pDefaultNode->flags & ~ANIMTREENODE_DEFAULT) | ANIMTREENODE_REMOVE);
    }
    m_pDefaultNode = nullptr;
}

void CAnimTreeActorResource::SetAnimSpeed(unsigned int crc, float speed)
{
    _TBAnimTreeNode* node = IsAnimInTree(crc);
    const _TBActorAnimSegment* segment = node ? node->segment : nullptr;
    if (!segment)
        return;
    // Zero is handled before the length test, so even a segment of no length can be frozen.
    if (speed == 0.0f) {
        node->phaseRate = 0.0f;
        return;
    }
    // Frames in 1/1024 and frame time in 1024ths of a sixtieth: the segment's length in sixtieths x 2^20.
    const double length = double(segment->frameTime) * double(int64_t(segment->lastFrame) - segment->firstFrame);
    if (length <= 0.0)
        return;
    // The rate is phase per sixtieth of a second. For 30 frames (30720) of frame time 1024 the
    // length is 31457280, so speed 1 gives 1048576 / 31457280 = 1/30, a full pass in half a
    // second.
    node->phaseRate = float(double(speed) * 1048576.0 / length);
}

int CAnimTreeActorResource::AnimationResourceLoaded()
{
    if (!CFAnimTreeActorResource::AnimationResourceLoaded())
        return 0;
    // Forgetting the old default first keeps SetDefaultAnim from taking its path for an unchanged
    // default.
    m_defaultAnim = 0;
    m_pDefaultNode = nullptr;
    if (m_pendingDefaultAnim)
        SetDefaultAnim(m_pendingDefaultAnim, 1, kPendingDefaultBlend);
    return 1;
}

void CAnimTreeActorResource::HandleEvent(TActorEventData* event)
{
    HandleValidActionEvent(event, &m_validAction, &m_pValidActionNode);
}

_TBAnimTreeNode* CAnimTreeActorResource::PlayOnFace(_TBAnimTreeNode** face, unsigned int crc, const char* const* nodes,
                                                    int count)
{
    _TBActorInstance* instance = fInstance;
    if (!instance)
        return nullptr;
    if (!*face) {
        *face = AttachStateNode(nullptr, 0, 0);
        if (!*face)
            return nullptr;
        baAnimTreeSetNodeType_State(instance, *face, kFaceStateValue, 0);
        baAnimTreeSetDebugName(*face, "Face");
    }
    _TBAnimTreeNode* node = AttachAnimationNode(*face, crc, 1.0f, 0.0f, 0, -1);
    CFAnimationResource* set = GetAnimationResource();
    _TBActorAnimSegment* segment = set ? set->FindSegment(crc) : nullptr;
    if (!node || !segment)
        return nullptr;
    baAnimTreeSetNodeBlend(*face, 1.0f, 0.0f, 0.0f);
    // All weight is taken off from the actor's root node first, then given back to the named parts
    // below; the other order would wipe the parts out again.
    baAnimTreeSetActorNodeBlend(node, instance->nodes, 0.0f);
    // The 4 is the remove-when-blended-out flag, and the 1 a single play.
    baAnimTreeSetNodeType_Animation(instance, node, segment, 1.0f, 0.0f, 4, 1);
    for (int i = 0; i < count; i++)
        if (_TBActorNodeInstance* part = baFindNode(instance->nodes, nodes[i]))
            baAnimTreeSetActorNodeBlend(node, part, 1.0f);
    return node;
}

void CAnimTreeActorResource::StopFace(CFActorResource* actor, _TBAnimTreeNode** face)
{
    if (!*face)
        return;
    baAnimTreeSetNodeBlend(*face, 0.0f, 0.0f, -1.0f);
    // The flush needs an instance, but the caller's pointer is cleared either way, so the next
    // PlayOnFace builds a new face node.
    if (actor && actor->fInstance)
        baAnimTreeFlush(actor->fInstance, *face);
    *face = nullptr;
}
