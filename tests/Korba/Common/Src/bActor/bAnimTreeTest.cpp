// Animation trees: blend set-ups and weights that reach their targets, plays,
// wraps, finishing and fading out, successors, the blends with per-actor-node
// weights and layers, callbacks and their re-runs, attaching and flushing,
// off-screen evaluation and root motion, worked out by hand on a small actor.
#include <cmath>

#include "bActorTestEnv.h"
#include "bActor/bAnimTree.h"

namespace {

// Keys hold 16 bits between their lowest and highest value.
constexpr float kKeys = 0.001f;

// motion (x = frame over frames 0 to 10) > body (y = frame) > arm (z = 2 x frame).
// Segments: walk 0 to 10 and still 5 to 5, one frame a sixtieth; jog 0 to
// 10 twice as slow; hop and skip, two variants of one type.
class AnimTrees : public ActorTest {
protected:
    void SetUp() override
    {
        ActorTest::SetUp();
        ActrSource source;
        ActrNode motion = Node("motion");
        motion.position = Line(10, 0, 10);
        ActrNode body = Node("body", 0);
        body.position = Line(10, 0, 0, 0, 0);
        for (ActrKey3& k : body.position)
            k.value[1] = float(k.frame);
        ActrNode arm = Node("arm", 1);
        arm.position = Line(10, 0, 0, 0, 0);
        for (ActrKey3& k : arm.position)
            k.value[2] = 2.0f * float(k.frame);
        source.nodes = {motion, body, arm};
        source.segments = {Segment("walk", 0, 10), Segment("still", 5, 5), Segment("jog", 0, 10, "", 2048),
                           Segment("hop", 0, 10, "leap"), Segment("skip", 0, 10, "leap")};
        actor = Load(Build(source));
        ASSERT_NE(actor, nullptr);
        instance = Instance(actor, 12, BACTORINST_TREEMODE);
        ASSERT_NE(instance, nullptr);
        root = instance->treeRoot;
        calls.clear();
    }

    _TBActorAnimSegment* Seg(const char* name) { return baFindAnimSegmentByCRC(actor, Crc(name)); }

    _TBAnimTreeNode* Play(const char* name, _TBAnimTreeNode* parent = nullptr, int plays = -1, float phase = 0.0f,
                          unsigned char flags = 0)
    {
        _TBAnimTreeNode* node = baAnimTreeAttachNode(instance, parent);
        EXPECT_NE(node, nullptr);
        if (node)
            baAnimTreeSetNodeType_Animation(instance, node, Seg(name), 1.0f, phase, flags, plays);
        return node;
    }

    void Update(float t) { baUpdateNodes(instance, t, nullptr, nullptr); }

    float At(int node, int axis) const { return instance->nodes[node].position[axis]; }

    struct Call {
        EBAnimTreeCallbackReason reason;
        _TBAnimTreeNode* node;
    };
    static std::vector<Call> calls;
    static int answer;
    static int Listen(EBAnimTreeCallbackReason reason, _TBActorInstance*, _TBAnimTreeNode* node, void*)
    {
        calls.push_back({reason, node});
        return answer;
    }
    static int Count(EBAnimTreeCallbackReason reason)
    {
        int n = 0;
        for (const Call& c : calls)
            n += c.reason == reason;
        return n;
    }

    _TBActor* actor = nullptr;
    _TBActorInstance* instance = nullptr;
    _TBAnimTreeNode* root = nullptr;
};
std::vector<AnimTrees::Call> AnimTrees::calls;
int AnimTrees::answer;

TEST_F(AnimTrees, TheRootIsAStateNodeThatStays)
{
    EXPECT_EQ(root, instance->treePool);
    EXPECT_EQ(root->kind, BANIMTREE_STATE);
    EXPECT_EQ(root->flags, BANIMTREEFLAG_KEEP);
    for (int i = 1; i < instance->count; i++)
        EXPECT_EQ(instance->treePool[i].kind, BANIMTREE_FREE);
    EXPECT_EQ(root->blend[2], 255);
    _TBActorInstance* queued = Instance(actor, 4, 0);
    EXPECT_EQ(baAnimTreeAttachNode(queued, nullptr), nullptr);   // no tree
}

TEST_F(AnimTrees, BlendSetUps)
{
    _TBAnimTreeNode* node = Play("walk");
    baAnimTreeSetNodeCallback(node, Listen, nullptr, 1 << BANIMTREECALLBACK_REACHED);
    baAnimTreeSetNodeBlend(node, 1.0f, 0.5f, 0.0f);
    EXPECT_FLOAT_EQ(node->rate, 1.0f / 30.0f);
    Update(60.0f);
    EXPECT_EQ(node->weight, 1.0f);
    EXPECT_EQ(Count(BANIMTREECALLBACK_REACHED), 1);
    Update(1.0f);
    EXPECT_EQ(node->weight, 1.0f);
    EXPECT_EQ(Count(BANIMTREECALLBACK_REACHED), 1);
    // Slower than 0.005 a sixtieth is raised to it; a negative current keeps the weight.
    baAnimTreeSetNodeBlend(node, 1.0f, 1000.0f, 0.9999f);
    EXPECT_EQ(node->rate, 0.005f);
    baAnimTreeSetNodeBlend(node, 0.0f, 1000.0f, -1.0f);
    EXPECT_EQ(node->weight, 0.9999f);
    EXPECT_EQ(node->rate, -0.005f);
    baAnimTreeSetNodeBlend(node, 0.25f, 0.0f, 0.7f);
    EXPECT_EQ(node->weight, 0.25f);
    EXPECT_EQ(node->rate, 0.0f);
    baAnimTreeSetActorNodeBlend(node, &instance->nodes[2], 0.5f);
    EXPECT_EQ(node->blend[2], 127);
    EXPECT_FALSE(node->flags & BANIMTREEFLAG_DEFAULTBLEND);
    baAnimTreeSetActorNodeBlend(node, &instance->nodes[2], 3.0f);
    EXPECT_EQ(node->blend[2], 254);   // not wrapped round
    baAnimTreeSetActorNodeBlend(node, &instance->nodes[2], -1.0f);
    EXPECT_EQ(node->blend[2], 255);
}

TEST_F(AnimTrees, AnimationSetUps)
{
    _TBAnimTreeNode* node = Play("walk");
    EXPECT_EQ(node->kind, BANIMTREE_ANIMATION);
    EXPECT_FLOAT_EQ(node->phaseRate, 0.1f);   // ten frames, one a sixtieth
    EXPECT_EQ(node->flags, BANIMTREEFLAG_WRAPPED | BANIMTREEFLAG_DEFAULTBLEND);
    EXPECT_STREQ(node->debugName, "walk");
    // Two seconds of play, starting a twelfth of a second (half) in.
    baAnimTreeSetNodeType_Animation(instance, node, Seg("walk"), 2.0f, 1.0f / 12.0f,
                                    BANIMTREEFLAG_PLAYTIME | BANIMTREEFLAG_STARTSECONDS, 1);
    EXPECT_FLOAT_EQ(node->phaseRate, 1.0f / 120.0f);
    EXPECT_FLOAT_EQ(node->phase, 0.5f);
    // The motion node's state starts at the phase's frame.
    EXPECT_NEAR(node->states[0].position[0], 5.0f, kKeys);
    // A start in seconds into a segment of no length is its beginning.
    baAnimTreeSetNodeType_Animation(instance, node, Seg("still"), 1.0f, 0.5f, BANIMTREEFLAG_STARTSECONDS, 1);
    EXPECT_EQ(node->phase, 0.0f);
    EXPECT_EQ(node->phaseRate, 0.0f);
    // A frame time of 0 plays at 1024, one frame a sixtieth.
    Seg("jog")->frameTime = 0;
    baAnimTreeSetNodeType_Animation(instance, node, Seg("jog"), 1.0f, 0.0f, 0, 1);
    EXPECT_FLOAT_EQ(node->phaseRate, 0.1f);
    baAnimTreeSetNodeAnimSpeed(node, 6.0f);
    EXPECT_FLOAT_EQ(node->phaseRate, 6.0f / 6.0f / 60.0f);
    baAnimTreeSetNodeType_State(instance, node, 77, BANIMTREEFLAG_LAYER);
    EXPECT_EQ(node->kind, BANIMTREE_STATE);
    EXPECT_EQ(node->flags, BANIMTREEFLAG_LAYER | BANIMTREEFLAG_DEFAULTBLEND);
    EXPECT_STREQ(node->debugName, "STATE");
    baAnimTreeSetDebugName(node, "a name longer than the nineteen characters kept");
    EXPECT_STREQ(node->debugName, "a name longer than ");
}

TEST_F(AnimTrees, PlaysPoseTheNodesAndWrapForEver)
{
    _TBAnimTreeNode* node = Play("walk");
    baAnimTreeSetNodeCallback(node, Listen, nullptr, 1 << BANIMTREECALLBACK_WRAPPED);
    Update(3.0f);
    EXPECT_NEAR(At(0, 0), 3.0f, kKeys);
    EXPECT_NEAR(At(1, 1), 3.0f, kKeys);
    EXPECT_NEAR(At(2, 2), 6.0f, kKeys);
    for (int i = 0; i < 5; i++)
        Update(4.0f);
    EXPECT_EQ(Count(BANIMTREECALLBACK_WRAPPED), 2);   // 23 frames: through 10 and 20
    EXPECT_EQ(node->kind, BANIMTREE_ANIMATION);
    EXPECT_NEAR(node->phase, 0.3f, 1e-5f);
    Update(1.0f);
    EXPECT_FALSE(node->flags & BANIMTREEFLAG_WRAPPED);
    Update(7.0f);
    EXPECT_TRUE(node->flags & BANIMTREEFLAG_WRAPPED);
}

TEST_F(AnimTrees, AFinishedNodeFadesOutAndGoes)
{
    _TBAnimTreeNode* node = Play("walk", nullptr, 1);
    node->flags |= BANIMTREEFLAG_FADEREMOVE;
    node->fadeOutTime = 0.25f;
    baAnimTreeSetNodeCallback(node, Listen, nullptr, 0xFF);
    Update(10.5f);
    EXPECT_EQ(Count(BANIMTREECALLBACK_FINISHED), 1);
    EXPECT_EQ(Count(BANIMTREECALLBACK_FADING), 1);
    EXPECT_EQ(node->kind, BANIMTREE_STATE);
    EXPECT_EQ(node->target, 0.0f);
    EXPECT_FLOAT_EQ(node->rate, -1.0f / 15.0f);
    Update(14.5f);
    EXPECT_NE(node->kind, BANIMTREE_FREE);
    EXPECT_NEAR(node->weight, 1.0f / 30.0f, 1e-5f);
    Update(1.0f);
    EXPECT_EQ(node->kind, BANIMTREE_FREE);
    EXPECT_EQ(root->firstChild, nullptr);
    // Without a fade-out time a finished node goes at once.
    _TBAnimTreeNode* quick = Play("walk", nullptr, 1);
    Update(11.0f);
    EXPECT_EQ(quick->kind, BANIMTREE_FREE);
}

TEST_F(AnimTrees, SuccessorsTakeOver)
{
    // At rate 0 the successor takes the finished node's place at once.
    _TBAnimTreeNode* first = Play("walk", nullptr, 1);
    _TBAnimTreeNode* next = baAnimTreeAttachNode(instance, nullptr);
    baAnimTreeSetNodeType_Animation(instance, next, Seg("jog"), 1.0f, 0.0f, 0, -1);
    baAnimTreeFlush(instance, next);   // free, but set up, like a node kept ready
    next->kind = BANIMTREE_ANIMATION;
    first->successor = int8_t(next - first);
    Update(10.5f);
    EXPECT_EQ(first->kind, BANIMTREE_FREE);
    EXPECT_EQ(root->firstChild, next);
    EXPECT_EQ(next->parent, root);
    // Fading in, it shares a new STATE node with the fading one.
    _TBAnimTreeNode* again = Play("walk", nullptr, 1);
    _TBAnimTreeNode* later = baAnimTreeAttachNode(instance, nullptr);
    baAnimTreeSetNodeType_Animation(instance, later, Seg("walk"), 1.0f, 0.0f, 0, -1);
    baAnimTreeFlush(instance, later);
    later->kind = BANIMTREE_ANIMATION;
    baAnimTreeSetNodeBlend(later, 1.0f, 0.25f, 0.0f);
    baAnimTreeSetNodeCallback(later, Listen, nullptr, 1 << BANIMTREECALLBACK_SUCCEEDED);
    again->successor = int8_t(later - again);
    Update(10.5f);
    EXPECT_EQ(Count(BANIMTREECALLBACK_SUCCEEDED), 1);
    _TBAnimTreeNode* over = later->parent;
    ASSERT_NE(over, nullptr);
    EXPECT_EQ(over->kind, BANIMTREE_STATE);
    EXPECT_EQ(over->parent, root);
    EXPECT_EQ(again->parent, over);
    EXPECT_EQ(again->kind, BANIMTREE_STATE);
    EXPECT_FLOAT_EQ(again->rate, -later->rate);
    // Once the old one has faded, the successor stands in the STATE node's place.
    for (int i = 0; i < 20; i++)
        Update(1.0f);
    EXPECT_EQ(later->parent, root);
    EXPECT_EQ(over->kind, BANIMTREE_FREE);
    EXPECT_EQ(again->kind, BANIMTREE_FREE);
}

// A successor naming the node itself, or a rate that would wrap without end,
// do no harm: the one finishes as without a successor, the other plays on.
TEST_F(AnimTrees, SelfSuccessorsAndRunawayRatesAreHarmless)
{
    _TBAnimTreeNode* self = Play("walk", nullptr, 1);
    self->successor = self->index;
    Update(10.5f);
    EXPECT_EQ(self->kind, BANIMTREE_FREE);
    _TBAnimTreeNode* runaway = Play("walk");
    runaway->phaseRate = 1.0e30f;
    Update(1.0f);
    EXPECT_GE(runaway->phase, 0.0f);
    EXPECT_LE(runaway->phase, 1.0f);
    runaway->phaseRate = std::nanf("");
    Update(1.0f);
    EXPECT_EQ(runaway->phase, 0.0f);
}

// A successor fading in under a parent of eight children would need a ninth
// for the STATE node over the two: it takes the finished node's place at once.
TEST_F(AnimTrees, ASuccessorWithoutRoomTakesOverAtOnce)
{
    std::vector<_TBAnimTreeNode*> children;
    for (int i = 0; i < BANIMTREE_MAXCHILDREN; i++)
        children.push_back(Play("walk", nullptr, i == 0 ? 1 : -1));
    _TBAnimTreeNode* next = baAnimTreeAttachNode(instance, children[1]);   // kept ready below a sibling
    baAnimTreeSetNodeType_Animation(instance, next, Seg("jog"), 1.0f, 0.0f, 0, -1);
    baAnimTreeFlush(instance, next);
    next->kind = BANIMTREE_ANIMATION;
    baAnimTreeSetNodeBlend(next, 1.0f, 0.25f, 0.0f);
    children[0]->successor = int8_t(next - children[0]);
    Update(10.5f);
    EXPECT_EQ(children[0]->kind, BANIMTREE_FREE);
    EXPECT_EQ(next->parent, root);
    EXPECT_EQ(root->firstChild, next);   // in the finished node's place
    int count = 1;
    for (_TBAnimTreeNode* c = root->firstChild->next; c != root->firstChild && count <= 9; c = c->next)
        count++;
    EXPECT_EQ(count, BANIMTREE_MAXCHILDREN);
}

TEST_F(AnimTrees, ChildrenBlendByWeightBytesAndLayers)
{
    // walk at frame 2 and jog at frame 6 (phase 0.6).
    _TBAnimTreeNode* a = Play("walk", nullptr, -1, 0.2f);
    _TBAnimTreeNode* b = Play("jog", nullptr, -1, 0.6f);
    Update(0.0f);
    EXPECT_NEAR(At(1, 1), 4.0f, kKeys);   // 50 : 50
    baAnimTreeSetNodeBlend(b, 3.0f, 0.0f, -1.0f);
    Update(0.0f);
    EXPECT_NEAR(At(1, 1), 5.0f, kKeys);   // 1 : 3
    // The arm from b only; body and motion still 1 : 3.
    baAnimTreeSetActorNodeBlend(a, &instance->nodes[2], 0.0f);
    Update(0.0f);
    EXPECT_NEAR(At(2, 2), 12.0f, kKeys);
    EXPECT_NEAR(At(1, 1), 5.0f, kKeys);
    // A layer at weight 1 overrides whatever its siblings gave.
    _TBAnimTreeNode* layer = Play("walk", nullptr, -1, 0.9f);
    layer->flags |= BANIMTREEFLAG_LAYER;
    Update(0.0f);
    EXPECT_NEAR(At(1, 1), 9.0f, kKeys);
    baAnimTreeSetNodeBlend(layer, 0.5f, 0.0f, -1.0f);
    Update(0.0f);
    EXPECT_NEAR(At(1, 1), 7.0f, kKeys);   // halfway from 5 to 9
    // With flag 0x40 the STATE node keeps the children's weight per actor node.
    // Where the weights are worked out anew: the motion node, and the arm,
    // where a's byte differs from the body's; the body inherits.
    root->flags |= BANIMTREEFLAG_BLENDALWAYS;
    Update(0.0f);
    EXPECT_EQ(root->blend[0], 254);
    EXPECT_EQ(root->blend[1], 255);
    EXPECT_EQ(root->blend[2], int(3.0f * 254.0f / 4.0f));   // b's weight of the 4 for the arm
}

TEST_F(AnimTrees, AttachingFlushingAndFinding)
{
    _TBAnimTreeNode* state = baAnimTreeAttachNode(instance, nullptr);
    baAnimTreeSetNodeType_State(instance, state, 0xBEEF, 0);
    std::vector<_TBAnimTreeNode*> children;
    for (int i = 0; i < BANIMTREE_MAXCHILDREN; i++)
        children.push_back(Play(i == 5 ? "jog" : "walk", state));
    EXPECT_EQ(baAnimTreeAttachNode(instance, state), nullptr) << "a ninth child";
    EXPECT_EQ(baAnimTreeFindNode(instance, 0xBEEF, nullptr), state);
    EXPECT_EQ(baAnimTreeFindNode(instance, Crc("jog"), nullptr), children[5]);
    EXPECT_EQ(baAnimTreeFindNode(instance, Crc("walk"), children[3]), children[3]);
    EXPECT_EQ(baAnimTreeFindNode(instance, Crc("hop"), nullptr), nullptr);
    // Ten of twelve taken: two left, then none.
    EXPECT_NE(baAnimTreeAttachNode(instance, nullptr), nullptr);
    EXPECT_NE(baAnimTreeAttachNode(instance, nullptr), nullptr);
    EXPECT_EQ(baAnimTreeAttachNode(instance, nullptr), nullptr) << "an exhausted pool";
    EXPECT_EQ(baAnimTreeFlush(instance, state), 1);
    EXPECT_EQ(state->kind, BANIMTREE_FREE);
    for (_TBAnimTreeNode* c : children)
        EXPECT_EQ(c->kind, BANIMTREE_FREE);
    EXPECT_EQ(baAnimTreeFlush(instance, nullptr), 0);   // the root stays
    EXPECT_EQ(root->kind, BANIMTREE_STATE);
    EXPECT_EQ(root->firstChild, nullptr);
    // A re-used node keeps its callback until its owner changes it.
    baAnimTreeSetNodeCallback(state, Listen, this, 0x30);
    _TBAnimTreeNode* reused = baAnimTreeAttachNode(instance, nullptr);
    EXPECT_EQ(reused->callback, Listen);
    EXPECT_EQ(reused->weight, 1.0f);
    EXPECT_EQ(reused->flags, BANIMTREEFLAG_DEFAULTBLEND);
}

TEST_F(AnimTrees, CallbacksThatChangeTheTreeRunItAgain)
{
    _TBAnimTreeNode* node = Play("walk");
    baAnimTreeSetNodeCallback(node, Listen, nullptr, 1 << BANIMTREECALLBACK_UPDATING);
    answer = 0;
    Update(1.0f);
    EXPECT_EQ(Count(BANIMTREECALLBACK_UPDATING), 1);
    calls.clear();
    // One that changed something once: one re-run at time 0.
    answer = 1;
    baAnimTreeSetNodeCallback(node, [](EBAnimTreeCallbackReason r, _TBActorInstance*, _TBAnimTreeNode* n, void*) {
        calls.push_back({r, n});
        return calls.size() == 1 ? 1 : 0;
    }, nullptr, 1 << BANIMTREECALLBACK_UPDATING);
    Update(1.0f);
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_FLOAT_EQ(node->phase, 0.2f);
    // One that always does: capped, and logged.
    calls.clear();
    baAnimTreeSetNodeCallback(node, Listen, nullptr, 1 << BANIMTREECALLBACK_UPDATING);
    Update(1.0f);
    EXPECT_EQ(calls.size(), size_t(BANIMTREE_MAXRERUNS + 1));
    EXPECT_TRUE(Logged("bUpdateAnimTree: callbacks still change the tree")) << log;
    answer = 0;
}

TEST_F(AnimTrees, HiddenNodesCollapseAndVariantsWrap)
{
    Play("walk");
    baHideNode(&instance->nodes[1], 0, 0x1000);
    Update(1.0f);
    EXPECT_EQ(instance->nodes[1].scale[0], 0.0f);
    EXPECT_EQ(instance->nodes[2].scale[0], 1.0f);
    baShowNode(&instance->nodes[1], 0, 0x1000);
    // Every wrap picks a variant, never the one that just played.
    _TBAnimTreeNode* leap = Play("hop", nullptr, -1, 0.05f, BANIMTREEFLAG_VARIANTS | BANIMTREEFLAG_NOREPEAT);
    const _TBActorAnimSegment* was = leap->segment;
    for (int i = 0; i < 4; i++) {
        Update(10.0f);
        EXPECT_NE(leap->segment, was) << i;
        was = leap->segment;
    }
}

TEST_F(AnimTrees, RootMotionOnAndOffScreen)
{
    Play("walk", nullptr, -1, 0.8f);
    float move[4], turn[4];
    baUpdateNodes(instance, 1.0f, move, turn);
    EXPECT_NEAR(move[0], 1.0f, kKeys);
    // Across the wrap the way to the end and on from the start: 2 frames, 2 along x.
    baUpdateNodes(instance, 2.0f, move, turn);
    EXPECT_NEAR(move[0], 2.0f, kKeys);
    EXPECT_FLOAT_EQ(turn[3], 1.0f);
    // Off screen, only the motion node is evaluated, and root motion goes on.
    instance->flags |= BACTORINST_SPAREINVISIBLE;
    instance->visibility = 0;
    const float body = At(1, 1);
    baUpdateNodes(instance, 3.0f, move, turn);
    EXPECT_NEAR(move[0], 3.0f, kKeys);
    EXPECT_EQ(At(1, 1), body);
    instance->visibility = 1;
    baUpdateNodes(instance, 1.0f, move, turn);
    EXPECT_NE(At(1, 1), body);
}

TEST_F(AnimTrees, NodesOnOneSegmentKeepTheirOwnKeySearch)
{
    _TBAnimTreeNode* early = Play("walk", nullptr, -1, 0.1f);
    _TBAnimTreeNode* late = Play("walk", nullptr, -1, 0.9f);
    for (int i = 0; i < 3; i++)
        Update(1.0f);
    // At frames 4 and 2 (wrapped): each node's hint is its own last key.
    EXPECT_NEAR(early->states[2].position[2], 8.0f, kKeys);
    EXPECT_NEAR(late->states[2].position[2], 4.0f, kKeys);
    EXPECT_EQ(early->hints[2 * 2], 4);
    EXPECT_EQ(late->hints[2 * 2], 2);
    EXPECT_NEAR(At(2, 2), 6.0f, kKeys);
}

// 200 nodes nested, their bytes in one child changing at every level: the
// stacks of weights run out of room and every node still gets its weights.
TEST_F(AnimTrees, AHierarchyDeeperThanTheStacksStillBlends)
{
    ActrSource source;
    for (int i = 0; i < 200; i++) {
        ActrNode node = Node("n" + std::to_string(i), i - 1);
        node.position = Line(10, 0, 10);
        source.nodes.push_back(node);
    }
    source.segments = {Segment("walk", 0, 10)};
    _TBActor* deep = Load(Build(source));
    ASSERT_NE(deep, nullptr);
    _TBActorInstance* tree = Instance(deep, 4, BACTORINST_TREEMODE);
    _TBActorAnimSegment* walk = baFindAnimSegmentByCRC(deep, Crc("walk"));
    _TBAnimTreeNode* a = baAnimTreeAttachNode(tree, nullptr);
    _TBAnimTreeNode* b = baAnimTreeAttachNode(tree, nullptr);
    baAnimTreeSetNodeType_Animation(tree, a, walk, 1.0f, 0.2f, 0, -1);
    baAnimTreeSetNodeType_Animation(tree, b, walk, 1.0f, 0.6f, 0, -1);
    for (int i = 0; i < 200; i++)
        baAnimTreeSetActorNodeBlend(a, &tree->nodes[i], i % 2 ? 1.0f : 0.0f);
    baUpdateNodes(tree, 0.0f, nullptr, nullptr);
    // Where a counts, 50 : 50 of frames 2 and 6; where not, b's 6.
    for (int i : {0, 1, 150, 151, 198, 199})
        EXPECT_FLOAT_EQ(tree->nodes[i].position[0], i % 2 ? 4.0f : 6.0f) << i;
}

}   // namespace
