// Animation-tree actor resources: attaching by segment, name and type, state
// nodes and lookups, the default animation, parked nodes while the set is
// away, nodes of a departed additional set, and tree copies node for node
// and through the name map.
#include "feActorTestEnv.h"

namespace {

// Tests in which the order of loading matters build the actor with TreeHero() or by hand; the
// others call Loaded(). The hero stays null until one of these has run.
struct TreeActor : feActorTestEnv {
    CFAnimTreeActorResource* hero = nullptr;

    // The set is named before any package is loaded, so the actor is already bound to it when
    // "anims" arrives. The actor name is a parameter so that a second actor with another layout
    // can use the same set.
    CFAnimTreeActorResource* TreeHero(const char* actor = "hero.act")
    {
        auto* made = Register(Make<CFAnimTreeActorResource>(actor, 8, FACTOR_OWNTRANSFORM));
        made->SetAnimationResource(Crc("anims"), "hero_anims.act", 1);
        return made;
    }

    void Loaded()
    {
        // The packages must exist before Load() can bring them in. The frame at the end means that
        // a test begins with an actor that has already been prepared once.
        StandardPackages();
        hero = TreeHero();
        Load("actors");
        Load("anims");
        Frame(hero);
    }

    // Reads through fInstance, so it can be called once "actors" is loaded and not before.
    static _TBAnimTreeNode* Root(CFActorResource* actor) { return actor->fInstance->treeRoot; }

    // The tree below the root as text: kind, id and children, depth first.
    static std::string Shape(const _TBAnimTreeNode* node)
    {
        std::string text;
        // Siblings form a ring in which the last child's next is the first child again. The walk
        // therefore ends on meeting firstChild; the null test covers a node without children.
        for (const _TBAnimTreeNode* child = node->firstChild; child;) {
            const bool animation = child->kind == BANIMTREE_ANIMATION;
            // An animation node is named by its segment and a state node by its own number, so the
            // text of a node changes when it is turned from one kind into the other.
            const uint32_t id = animation ? child->segment->crc : child->stateId;
            // The id is cut to its last three digits to keep the text short, so two different ids
            // can look alike. A state 77 with a state 78 below it reads "S77(S78())".
            text += (animation ? "A" : "S") + std::to_string(id % 1000) + "(" + Shape(child) + ")";
            child = child->next != node->firstChild ? child->next : nullptr;
        }
        return text;
    }

    // Counts everything below the node and leaves out the node itself: a root with one state that
    // holds two animations gives 3.
    static int Count(const _TBAnimTreeNode* node)
    {
        int count = 0;
        for (const _TBAnimTreeNode* child = node->firstChild; child;) {
            count += 1 + Count(child);
            child = child->next != node->firstChild ? child->next : nullptr;
        }
        return count;
    }
};

TEST_F(TreeActor, CallsWithoutAnInstanceOrSetGiveNothing)
{
    StandardPackages();
    // Made by hand instead of with TreeHero(), so no set is bound in this test. Until "actors" is
    // loaded there is no instance either, and the calls have to come back with null or 0 rather
    // than read through it.
    hero = Register(Make<CFAnimTreeActorResource>("hero.act", 8, FACTOR_OWNTRANSFORM));
    EXPECT_TRUE(hero->fActorFlags & FACTOR_ANIMTREE);
    EXPECT_EQ(hero->AttachStateNode(nullptr, 5, 0), nullptr);
    EXPECT_EQ(hero->AttachAnimationNode(nullptr, SegmentCrc("wave"), 1.0f, 0.0f, 0, 1), nullptr);
    EXPECT_EQ(hero->FindAnimNode(5, nullptr), nullptr);
    EXPECT_EQ(hero->IsAnimPlaying(), 0);
    EXPECT_EQ(hero->IsAnimPlaying(5u), 0);
    EXPECT_EQ(hero->SetDefaultAnim(SegmentCrc("idle"), 1), 0);
    hero->FlushAnims();
    Load("actors");
    EXPECT_TRUE(hero->fInstance->flags & BACTORINST_TREEMODE);
    EXPECT_EQ(hero->AttachAnimationNode(nullptr, SegmentCrc("wave"), 1.0f, 0.0f, 0, 1), nullptr) << "no set bound";
    EXPECT_EQ(hero->AttachAnimationNode(nullptr, static_cast<_TBActorAnimSegment*>(nullptr), 1.0f, 0.0f, 0, 1),
              nullptr);
    // A state node needs the instance but no set, and it is enough on its own for IsAnimPlaying()
    // to say yes.
    EXPECT_NE(hero->AttachStateNode(nullptr, 5, 0), nullptr);
    EXPECT_TRUE(hero->IsAnimPlaying());
}

TEST_F(TreeActor, NodesAttachByNameTypeAndStateAndAreFoundById)
{
    Loaded();
    _TBAnimTreeNode* state = hero->AttachStateNode(nullptr, 77, 0);
    ASSERT_NE(state, nullptr);
    _TBAnimTreeNode* wave = hero->AttachAnimationNode(state, SegmentCrc("wave"), 1.0f, 0.0f, 0, -1);
    // Asked for by type, so the check further down looks at the segment's type and not at its
    // name.
    _TBAnimTreeNode* idle = hero->AttachAnimationNodeOfType(state, SegmentCrc("idle"), 1.0f, 0.0f, 0, -1);
    ASSERT_NE(wave, nullptr);
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(idle->segment->typeCrc, SegmentCrc("idle"));
    EXPECT_EQ(hero->AttachAnimationNode(state, SegmentCrc("nosuch"), 1.0f, 0.0f, 0, -1), nullptr);
    EXPECT_TRUE(hero->fActorFlags & FACTOR_ANIMATING);
    EXPECT_EQ(hero->FindAnimNode(77, nullptr), state);
    // FindAnimNode() takes either sort of id: the number of a state node or the segment name of an
    // animation node.
    EXPECT_EQ(hero->FindAnimNode(SegmentCrc("wave"), nullptr), wave);
    EXPECT_TRUE(hero->IsAnimPlaying(SegmentCrc("wave")));
    EXPECT_FALSE(hero->IsAnimPlaying(SegmentCrc("walk")));
    for (int f = 0; f < 5; f++)
        Frame(hero);
    EXPECT_GT(wave->phase, 0.0f);
    // The flush takes the state node and both animations below it, so the three pointers are not
    // read again after this.
    hero->FlushAnims();
    EXPECT_FALSE(hero->IsAnimPlaying());
    EXPECT_FALSE(hero->fActorFlags & FACTOR_ANIMATING);
    EXPECT_EQ(Root(hero)->kind, BANIMTREE_STATE) << "the root stays";
}

TEST_F(TreeActor, TheDefaultAnimationIsOneNode)
{
    Loaded();
    // Three nodes below the root: 0 with 12 under it, and 13 beside it. Removing node 0 takes its
    // child along, which is why the count falls from 3 to 1 and not to 2.
    _TBAnimTreeNode* zero = hero->AttachStateNode(nullptr, 0, 0);
    hero->AttachStateNode(zero, 12, 0);
    hero->AttachStateNode(nullptr, 13, 0);
    EXPECT_EQ(hero->SetDefaultAnim(0, 1), 0);
    EXPECT_EQ(Count(Root(hero)), 1) << "a state node of value 0 is removed, the root and the rest are not";
    for (const char* type : {"wave", "idle"}) {
        EXPECT_EQ(hero->SetDefaultAnim(SegmentCrc(type), 1), 1);
        // Setting the same type twice must not pile up nodes: node 13 and one default make 2.
        EXPECT_EQ(hero->SetDefaultAnim(SegmentCrc(type), 1), 1);
        EXPECT_EQ(Count(Root(hero)), 2) << type << ": the first default is removed before the second is attached";
        // With 0 as the second argument the old default node goes and no new one is attached. Node
        // 13 is left, so the next type starts from the same count.
        hero->SetDefaultAnim(SegmentCrc(type), 0);
        EXPECT_EQ(Count(Root(hero)), 1) << type;
    }
}

TEST_F(TreeActor, TheTreeKeepsItsShapeWhileTheSetIsAway)
{
    Loaded();
    _TBAnimTreeNode* state = hero->AttachStateNode(nullptr, 77, 0);
    _TBAnimTreeNode* wave = hero->AttachAnimationNode(state, SegmentCrc("wave"), 1.0f, 0.0f, 0, -1);
    hero->AttachAnimationNode(state, SegmentCrc("walk"), 1.0f, 0.0f, 0, -1);
    // Written straight into the field, so there is no default node yet. The tree has three nodes
    // until the set comes back, and the reload adds the fourth.
    hero->fDefaultType = SegmentCrc("idle");
    for (int f = 0; f < 3; f++)
        Frame(hero);
    const std::string before = Shape(Root(hero));
    const float phase = wave->phase;
    Unload("anims");
    // The node is changed in place, which keeps the pointer good across the unload and the reload.
    // Its segment leaves with the set, so the name is kept in stateId to find the segment again.
    EXPECT_EQ(wave->kind, BANIMTREE_STATE) << "parked";
    EXPECT_TRUE(wave->flags & FANIMTREE_PARKED);
    EXPECT_EQ(wave->stateId, SegmentCrc("wave"));
    EXPECT_EQ(hero->FindAnimNode(SegmentCrc("wave"), nullptr), wave) << "found by the parked name";
    for (int f = 0; f < 3; f++)
        Frame(hero);   // nothing is played from the departed set
    EXPECT_EQ(wave->phase, phase);
    Load("anims");
    EXPECT_EQ(wave->kind, BANIMTREE_ANIMATION);
    EXPECT_EQ(wave->segment->crc, SegmentCrc("wave"));
    EXPECT_FALSE(wave->flags & FANIMTREE_PARKED);
    // The default node added by the reload stands behind the old ones in the text, so the old
    // shape has to be the beginning of the new one and not equal to it.
    EXPECT_EQ(Shape(Root(hero)).substr(0, before.size()), before);
    EXPECT_EQ(Count(Root(hero)), 4) << "and one more default node";
    Frame(hero);
    EXPECT_GT(wave->phase, phase) << "playing again";
}

TEST_F(TreeActor, NodesOfADepartedAdditionalSetBecomeStateNodes)
{
    ActrSource extra = AnimationSet();
    // One segment of nine frames at 1024 units a frame. The hero's own set has no "dance", so
    // finding it shows that the search reaches the additional set.
    extra.segments = {{"dance", 0, 9 * 1024, 1024, ""}};
    AddPackage("extras", {Actor("extra_anims.act", extra)});
    StandardPackages();
    hero = TreeHero();
    auto* more = new ("File", 0, BALLOC_ENGINE) CFAnimationResource(Crc("extras"), "extra_anims.act");
    Register(more);
    // The additional set hangs on the hero's set and not on the hero. The dependency holds a
    // reference of its own, so the creator's can be dropped right after it is made.
    ASSERT_EQ(feResourceHandler->CreateDependency(hero->GetAnimationResource(), more), 1);
    more->Release();
    Load("actors");
    Load("anims");
    Load("extras");
    _TBAnimTreeNode* dance = hero->AttachAnimationNode(nullptr, SegmentCrc("dance"), 1.0f, 0.0f, 0, -1);
    _TBAnimTreeNode* wave = hero->AttachAnimationNode(nullptr, SegmentCrc("wave"), 1.0f, 0.0f, 0, -1);
    ASSERT_NE(dance, nullptr);
    Frame(hero);
    Unload("extras");
    // The main set is still loaded, so this node is marked SETGONE and not PARKED, and the wave
    // beside it stays an animation. The node keeps its name as a state, which is how
    // IsAnimPlaying() still finds it.
    EXPECT_EQ(dance->kind, BANIMTREE_STATE);
    EXPECT_TRUE(dance->flags & FANIMTREE_SETGONE);
    EXPECT_FALSE(dance->flags & FANIMTREE_PARKED);
    EXPECT_EQ(wave->kind, BANIMTREE_ANIMATION);
    EXPECT_TRUE(hero->IsAnimPlaying(SegmentCrc("dance")));
    Frame(hero);
}

TEST_F(TreeActor, AReplicaOfTheSameLayoutGetsAnIdenticalTree)
{
    Loaded();
    _TBAnimTreeNode* state = hero->AttachStateNode(nullptr, 77, 0);
    // Given values unlike those of the walk, so that the equal fields below do not come from plain
    // defaults.
    hero->AttachAnimationNode(state, SegmentCrc("wave"), 2.0f, 0.25f, 0, 3);
    hero->AttachAnimationNode(state, SegmentCrc("walk"), 1.0f, 0.0f, 0, -1);
    hero->AttachStateNode(nullptr, 78, 0);
    Frame(hero);
    auto* copy = static_cast<CFAnimTreeActorResource*>(hero->ReplicateResourceClient(nullptr, mode));
    ASSERT_NE(copy->fInstance, nullptr);
    // Bound before the copy, because the copied animation nodes need the segments of this set.
    copy->SetAnimationResource(hero->GetAnimationResource());
    // With 0 the trees are copied node for node, which relies on both instances having the same
    // layout. The next test passes 1 for two actors whose layouts differ.
    copy->CopyStateFrom(hero, 0);
    EXPECT_EQ(Shape(Root(copy)), Shape(Root(hero)));
    const _TBAnimTreeNode* from = hero->FindAnimNode(SegmentCrc("wave"), nullptr);
    const _TBAnimTreeNode* to = copy->FindAnimNode(SegmentCrc("wave"), nullptr);
    EXPECT_EQ(to->phase, from->phase);
    EXPECT_EQ(to->phaseRate, from->phaseRate);
    EXPECT_EQ(to->plays, from->plays);
    EXPECT_EQ(to->states[2].position[0], from->states[2].position[0]);
    EXPECT_EQ(to->successor, -1);
    EXPECT_TRUE(copy->fActorFlags & FACTOR_ANIMATING);
    EXPECT_EQ(copy->fDefaultType, 0u) << "the default is not carried over";
}

TEST_F(TreeActor, ACopyThroughTheNameMapMovesEachActorNodesState)
{
    StandardPackages();
    hero = TreeHero();
    CFAnimTreeActorResource* other = TreeHero("other.act");   // extra nodes after the hero's three
    Load("actors");
    Load("anims");
    Frame(hero);
    Frame(other);
    _TBAnimTreeNode* state = hero->AttachStateNode(nullptr, 77, 0);
    state->states[2].position[0] = 42.0f;   // the hand
    other->CopyStateFrom(hero, 1);
    const _TBAnimTreeNode* copied = other->FindAnimNode(77, nullptr);
    ASSERT_NE(copied, nullptr);
    // The hand is node 2 in the hero, but its place in the other actor is looked up by name and
    // not taken to be the same.
    const int hand = baFindNodeByCRC(other->fInstance->nodes, bkStringCRC("hand", 0))->index;
    EXPECT_EQ(copied->states[hand].position[0], 42.0f);
    // A copy of a parked node stays parked under its name.
    hero->AttachAnimationNode(nullptr, SegmentCrc("wave"), 1.0f, 0.0f, 0, -1);
    Unload("anims");
    // The wave was attached after the first copy, so a node of that name in the other actor must
    // come from this second one.
    other->CopyStateFrom(hero, 1);
    const _TBAnimTreeNode* parked = other->FindAnimNode(SegmentCrc("wave"), nullptr);
    ASSERT_NE(parked, nullptr);
    EXPECT_TRUE(parked->flags & FANIMTREE_PARKED);
    Load("anims");
    EXPECT_EQ(parked->kind, BANIMTREE_ANIMATION);
}

}   // namespace
