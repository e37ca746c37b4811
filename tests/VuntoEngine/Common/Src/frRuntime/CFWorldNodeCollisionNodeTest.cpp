// Collision nodes: the record and the root it places, hanging under an
// enclosing collision node, dividing long child lists, copies and teardown.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "TestSchema/fEntityClasses.h"
#include "bCollision/bCollisionSpace.h"
#include "bKernel/bString.h"
#include "bMaths/bDataArray.h"
#include "frRuntime/CFWorldNodeCollisionNode.h"
#include "frRuntime/frCollisionNodes.h"
#include "frSimulationTestEnv.h"

namespace {

// The children form a ring closed by a head node that is not itself a child, so the walk starts
// after the head and stops on meeting it again. The result keeps the ring's order, which the tests
// index into.
std::vector<_TBCollisionNode*> ChildNodes(const _TBCollisionNode* node)
{
    std::vector<_TBCollisionNode*> found;
    // A node that never had a child has no ring at all, and then the result is empty.
    if (node->children)
        for (_TBCollisionNode* child = node->children->next; child != node->children; child = child->next)
            found.push_back(child);
    return found;
}

// A grouping root in a tree space with leaf children at the given x, in the order given.
class CollisionDivision : public frRuntimeTest {
protected:
    void SetUp() override
    {
        frRuntimeTest::SetUp();
        space = bCollisionSpaceCreate(BCOLLSPACE_TREE);
    }

    void TearDown() override
    {
        // The nodes go before the space they were added to, and the base fixture goes down last,
        // mirroring SetUp.
        Clear();
        bCollisionSpaceDelete(space);
        frRuntimeTest::TearDown();
    }

    // Deletes every node made, for the next case.
    void Clear()
    {
        for (_TBCollisionNode* node : made)
            bcCollisionNodeDelete(node);
        for (_TBCollisionNode* node : leaves)
            bcCollisionNodeDelete(node);
        if (root)
            bcCollisionNodeDelete(root);
        // TearDown calls Clear again after a test's own call. Forgetting the pointers here makes
        // that second call do nothing instead of deleting the same nodes twice.
        root = nullptr;
        leaves.clear();
        made.clear();
        used = 0;
    }

    // The keys are distinct only while count is not a multiple of 7: 10 gives 0, 7, 4, 1, 8, 5, 2,
    // 9, 6, 3, but 14 would give only 0 and 7. With the default box the split runs along x.
    void Build(int count, float boxX = 10, float boxY = 1, float boxZ = 1)
    {
        root = bcCollisionNodeInit(nullptr, FCOLLNODE_ROOTFLAGS, nullptr);
        // The box is set by hand and need not enclose the leaves. Only its sides matter here,
        // since they decide the axis of the split.
        root->box->max[0] = boxX;
        root->box->max[1] = boxY;
        root->box->max[2] = boxZ;
        bcCollisionNodeAdd(space, root, nullptr);
        for (int i = 0; i < count; i++) {
            // Shuffled keys 0..count-1 on both horizontal axes, so the order of the ring is not the sorted one.
            const float key = float((i * 7) % count);
            const TBVector at = {key, 0, key, 1}, still = {0, 0, 0, 1};
            _TBCollisionNode* leaf = bcCollisionNodeInit(nullptr, 0, &leaves);
            bcCollisionNodePosition(leaf, at, still, 0);
            bcCollisionNodeAdd(space, leaf, root);
            // No fix-up runs in this fixture, so the mark it puts on the children of a root with a
            // division size above 1 is set by hand.
            leaf->flags |= FCOLLNODE_UNDIVIDED;
            leaves.push_back(leaf);
        }
    }

    // Needs a Build first. The division writes its new grouping nodes into made and their number
    // into used.
    void Divide(int size)
    {
        // One entry per leaf is room enough, as a division makes fewer grouping nodes than there
        // are leaves.
        made.assign(leaves.size(), nullptr);
        TBDataArray* scratch = bmDataArrayCreate(int(leaves.size()), 1);
        MakeCollisionNodeTreeByDivision(root, size, made.data(), int(made.size()), &used, scratch);
        bmDataArrayDelete(scratch);
        // Drops the unused null entries, so that Clear deletes only nodes that were really made.
        made.resize(size_t(used));
    }

    _TBCollisionSpace* space = nullptr;
    _TBCollisionNode* root = nullptr;
    std::vector<_TBCollisionNode*> leaves, made;
    // Clear sets this back to 0, so a case that divides nothing can expect to find it still 0.
    int used = 0;
};

TEST_F(CollisionDivision, GroupsOfNeighboursAsTheSizeAllows)
{
    struct Case {
        int size, children;
        std::vector<int> groups;   // children of each group; none: the root is left alone
    };
    // The groups follow from cutting the sorted children at i * children / groups, rounded down.
    // For 15 children in 7 groups the cuts are 2, 4, 6, 8, 10 and 12, which leaves 3 for the last
    // group.
    const Case cases[] = {
        {4, 10, {2, 3, 2, 3}},   // boundaries 2, 5, 7
        {4, 3, {}},              // fewer than 4 children
        {4, 4, {}},              // not more than the size
        {1, 10, {}},
        {0, 10, {}},
        {8, 20, {2, 3, 2, 3, 2, 3, 2, 3}},
        {8, 15, {2, 2, 2, 2, 2, 2, 3}},   // 7 groups: 2 x 8 > 15
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " of " + std::to_string(c.children));
        Build(c.children);
        Divide(c.size);
        std::vector<_TBCollisionNode*> top = ChildNodes(root);
        if (c.groups.empty()) {
            EXPECT_EQ(used, 0);
            EXPECT_EQ(top.size(), size_t(c.children));
        } else {
            // Fatal, because the loop below indexes the expected groups by position. Leaving early
            // is fine: TearDown still clears the nodes.
            ASSERT_EQ(top.size(), c.groups.size());
            EXPECT_EQ(used, int(c.groups.size()));
            // Starts below the smallest key, 0, and is not reset between groups, so the ascending
            // order is checked across group borders as well as inside each group.
            float last = -1;
            for (size_t g = 0; g < top.size(); g++) {
                EXPECT_EQ(top[g], made[g]) << "made in order, appended to the root's ring";
                // The no-callback bit is left out of the comparison; every other flag has to match
                // exactly.
                EXPECT_EQ(top[g]->flags & ~uint32_t(BCOLLNODE_NOCALLBACK), FCOLLNODE_GROUPFLAGS);
                EXPECT_EQ(top[g]->space, space);
                std::vector<_TBCollisionNode*> members = ChildNodes(top[g]);
                EXPECT_EQ(members.size(), size_t(c.groups[g])) << g;
                for (_TBCollisionNode* member : members) {
                    EXPECT_EQ(member->children, nullptr) << "no group is divided again";
                    EXPECT_GT(member->position[0], last) << "neighbours, in ascending order";
                    last = member->position[0];
                }
            }
        }
        Clear();
    }
}

TEST_F(CollisionDivision, GroupsAreDividedInTurn)
{
    // 4 groups of 8, 9, 8 and 9 under a size of 4: each is split again into 4.
    Build(34);
    // The second round cuts 8 children into 2, 2, 2, 2 and 9 into 2, 2, 2, 3. Groups that small
    // are not divided again, so the tree stops at two levels.
    Divide(4);
    const std::vector<_TBCollisionNode*> top = ChildNodes(root);
    ASSERT_EQ(top.size(), 4u);
    EXPECT_EQ(used, 4 + 4 * 4);
    for (_TBCollisionNode* group : top) {
        const std::vector<_TBCollisionNode*> inner = ChildNodes(group);
        EXPECT_EQ(inner.size(), 4u);
        for (_TBCollisionNode* node : inner)
            EXPECT_LE(ChildNodes(node).size(), 3u);
    }
    EXPECT_LE(used, 34 - 2) << "never more than n - 2 grouping nodes";
}

TEST_F(CollisionDivision, TheSplitRunsAlongTheLongerHorizontalSide)
{
    struct Case {
        float x, y, z;
        int axis;
    };
    // The height of 100 is the longest side in two cases and must be ignored. In the last case x
    // and z are equal, and z is taken.
    for (const Case& c : {Case{10, 100, 5, 0}, Case{5, 100, 10, 2}, Case{5, 1, 5, 2}}) {
        SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.y) + " " + std::to_string(c.z));
        Build(8, c.x, c.y, c.z);
        // Reverse one axis: sorting on x and on z then gives different groups.
        for (_TBCollisionNode* leaf : leaves)
            leaf->position[2] = -leaf->position[2];
        // Each leaf now has z = -x. Sorting on x puts keys 0 and 1 in the first group, sorting on
        // z puts 7 and 6 there.
        Divide(4);
        const std::vector<_TBCollisionNode*> first = ChildNodes(ChildNodes(root)[0]);
        ASSERT_EQ(first.size(), 2u);
        const float wanted = c.axis == 0 ? 0.0f : 7.0f;   // the two smallest keys on the axis
        // The leaf is recognised by its x, which was not reversed, and may stand at either place
        // in the group.
        EXPECT_TRUE(first[0]->position[0] == wanted || first[1]->position[0] == wanted);
        Clear();
    }
}

// Node and Posts only make nodes and read their records. Hanging roots under each other and
// dividing children happen in FixUp, which each test calls itself once the whole tree exists.
class CollisionNodes : public SimulationObjectTest {
protected:
    CFWorldNodeCollisionNode* Node(const std::string& name, const WsCollisionNode& record, CFWorldNode* parent)
    {
        auto* node = static_cast<CFWorldNodeCollisionNode*>(Make(FWORLDNODETYPE_COLLISIONNODE, name, parent));
        WsTokens tokens;
        wsCollisionNode(&tokens, record);
        // A marker after the record: it is the next value only if the node read exactly its own
        // fields, no fewer and no more.
        tokens.push_back(wsInt(4242));
        Read(node, tokens, form);
        EXPECT_EQ(world->fParser.fGetNextInt(), 4242) << "the record was not read to its end";
        return node;
    }

    // Static posts 30 apart along x under the parent, appended to the nodes (descending x when asked).
    void Posts(CFWorldNode* parent, int count, std::vector<CFWorldNode*>* nodes, bool descending = false)
    {
        for (int i = 0; i < count; i++) {
            // For 10 posts x runs from 0 to 270, or from 270 down to 0 when descending.
            const float x = float(descending ? count - 1 - i : i) * 30;
            nodes->push_back(Box("post" + std::to_string(i), 10, x, 5, 0, parent, {{"fDynamic", 0}}));
        }
    }
};

TEST_F(CollisionNodes, TheRecordMakesARootInTheNearestSimulation)
{
    // Made before the local one on purpose, since a node without a simulation above it takes the
    // first in the global sector.
    CFWorldNodeSimulation* global = Simulation("global");
    CFWorldNodeSimulation* local = Simulation("local");
    WsCollisionNode record;
    record.dynamic = record.noSelfTest = record.noDescent = true;
    record.divisionSize = 260;   // kept in 8 bits
    CFWorldNodeCollisionNode* inside = Node("inside", record, local);
    EXPECT_EQ(inside->fRoot->flags & ~uint32_t(BCOLLNODE_GROUPWORDS | BCOLLNODE_NOCALLBACK), 0x605u);
    // 260 - 256 = 4.
    EXPECT_EQ(inside->fDivisionSize, 4);
    EXPECT_EQ(inside->fRoot->space, local->fSimulation.collisionSpace);
    EXPECT_NE(inside->fRoot->box, nullptr);
    EXPECT_EQ(frCollisionNodeRoot(inside), inside->fRoot);
    EXPECT_EQ(frCollisionNodeRoot(local), nullptr);

    record = WsCollisionNode();
    record.autoBounds = record.neverPaired = record.noSiblings = true;
    CFWorldNodeCollisionNode* outside = Node("outside", record, nullptr);
    // Bit 0x400 is set whatever the record says. The three switches of the first record add 0x205,
    // the other three add 0x1C0.
    EXPECT_EQ(outside->fRoot->flags & ~uint32_t(BCOLLNODE_GROUPWORDS | BCOLLNODE_NOCALLBACK), 0x5C0u);
    EXPECT_EQ(outside->fRoot->space, global->fSimulation.collisionSpace) << "the global sector's first";

    // Cut short: the flags read stop at the end of the data, the rest count as 0.
    auto* cut = static_cast<CFWorldNodeCollisionNode*>(Make(FWORLDNODETYPE_COLLISIONNODE, "cut", local));
    WsTokens tokens;
    wsCollisionNode(&tokens, WsCollisionNode());
    // Six flags and the division size end the record, so dropping five values leaves two flags,
    // and the last value is now the second flag.
    tokens.resize(tokens.size() - 5);
    tokens.back() = wsInt(1);
    // Read directly and not through Node, whose marker would be taken for the missing third flag.
    Read(cut, tokens, form);
    EXPECT_EQ(cut->fRoot->flags & 0x7FFu, 0x440u | BCOLLNODE_NOCALLBACK) << "the second flag, the last read";
    EXPECT_EQ(cut->fDivisionSize, 0);
}

// The shared body class outlives the worlds: the node its reference holds
// counts only while this world holds that very node under the name.
TEST_F(CollisionNodes, ABodyClassNamingANodeThisWorldNoLongerHoldsLeavesTheBodyUnhung)
{
    CFWorldNodeSimulation* simulation = Simulation("simulation");
    CFWorldNodeCollisionNode* posts = Node("posts", WsCollisionNode(), simulation);
    CFWorldNodeCollisionNode* gone = Node("gone", WsCollisionNode(), simulation);
    // Kept now, because the node cannot be asked for it once deleted.
    const uint32_t goneCRC = gone->fNameCRC;
    auto* shared = static_cast<CECSimBody*>(frGetEntityClass(bkStringLwrCRC("SimBodyBox", 0), 0));
    ASSERT_NE(shared, nullptr);
    // The class record overrides no field, so the body uses the shared class with whatever
    // reference the test has just put there.
    auto asItIs = [&](const char* name) {
        WsSimulationObject record = Record(nullptr, {});
        WsEntityClass entityClass;
        std::string error;
        EXPECT_TRUE(wsClassRecord(wsTestSchema, "SimBodyBox", 0, {}, &entityClass, &error)) << error;
        record.entityClass = entityClass;
        return Object(name, record, simulation);
    };

    shared->fCollisionNode = {posts->fNameCRC, posts};   // as this world's fix-up leaves it
    EXPECT_EQ(asItIs("held")->fCollisionParent, posts->fRoot);

    shared->fCollisionNode = {goneCRC, gone};   // as a world since freed left it
    gone->Delete();
    EXPECT_EQ(asItIs("stale")->fCollisionParent, nullptr) << "the freed node is never read";

    shared->fCollisionNode = {goneCRC, posts};   // a live node, but not under the name
    EXPECT_EQ(asItIs("misnamed")->fCollisionParent, nullptr);
    // The class stays shared after this test, so the reference is cleared before letting go of it;
    // otherwise it would keep pointing at a node of this world.
    shared->fCollisionNode = {};
    shared->Release();
}

TEST_F(CollisionNodes, WithoutASimulationTheRootIsInNoSpace)
{
    // Must come before the nodes are read, as reading the record is what places a root in a space.
    world->fGlobalSector = nullptr;
    WsCollisionNode record;
    record.divisionSize = 2;
    CFWorldNodeCollisionNode* outer = Node("outer", record, nullptr);
    CFWorldNodeCollisionNode* inner = Node("inner", record, outer);
    FixUp({outer, inner});
    EXPECT_EQ(outer->fRoot->space, nullptr);
    EXPECT_EQ(inner->fRoot->parent, nullptr) << "the fix-ups do nothing";
}

TEST_F(CollisionNodes, NestedRootsHangUnderTheEnclosingOneUpToASimulation)
{
    CFWorldNodeSimulation* outerSimulation = Simulation("outerSimulation");
    CFWorldNodeCollisionNode* outer = Node("outer", WsCollisionNode(), outerSimulation);
    // A plain node between two collision nodes does not stop the search for the enclosing one.
    CFWorldNode* between = MakeAdvanced("between", outer);
    CFWorldNodeCollisionNode* inner = Node("inner", WsCollisionNode(), between);
    CFWorldNodeSimulation* innerSimulation = Simulation("innerSimulation", outer);
    CFWorldNodeCollisionNode* own = Node("own", WsCollisionNode(), innerSimulation);
    FixUp({outerSimulation, outer, between, inner, innerSimulation, own});
    EXPECT_EQ(inner->fRoot->parent, outer->fRoot);
    EXPECT_EQ(inner->fRoot->space, outerSimulation->fSimulation.collisionSpace);
    EXPECT_EQ(own->fRoot->space, innerSimulation->fSimulation.collisionSpace);
    EXPECT_EQ(own->fRoot->parent, nullptr) << "a simulation node in between ends the search";
}

TEST_F(CollisionNodes, BodiesBelowAreDividedOnTheSecondPass)
{
    CFWorldNodeSimulation* simulation = Simulation("simulation");
    WsCollisionNode record;
    record.divisionSize = 4;
    record.autoBounds = true;
    CFWorldNodeCollisionNode* posts = Node("posts", record, simulation);
    std::vector<CFWorldNode*> nodes = {simulation, posts};
    // Descending, so the order in which the bodies are added is the reverse of the sorted one and
    // the division has to sort.
    Posts(posts, 10, &nodes, true);
    FixUp(nodes);
    ASSERT_EQ(posts->fDivisionNodeCount, 4);
    const std::vector<_TBCollisionNode*> groups = ChildNodes(posts->fRoot);
    ASSERT_EQ(groups.size(), 4u);
    // Ten children in four groups, cut at 2, 5 and 7.
    const size_t sizes[] = {2, 3, 2, 3};
    for (int g = 0; g < 4; g++) {
        EXPECT_EQ(groups[size_t(g)], posts->fDivisionNodes[g]);
        const std::vector<_TBCollisionNode*> members = ChildNodes(groups[size_t(g)]);
        EXPECT_EQ(members.size(), sizes[g]);
        for (_TBCollisionNode* member : members) {
            EXPECT_NE(member->user, nullptr) << "a body's node";
            EXPECT_TRUE(member->flags & FCOLLNODE_UNDIVIDED);
        }
    }
    // Stepping keeps working over the divided tree.
    Frame({simulation}, {});
}

TEST_F(CollisionNodes, AStaticBodyMovedByScriptRefreshesTheBoundsAbove)
{
    CFWorldNodeSimulation* simulation = Simulation("simulation");
    WsCollisionNode record;
    record.autoBounds = true;
    CFWorldNodeCollisionNode* holder = Node("holder", record, simulation);
    CFWorldNodeSimulationObject* post = Box("post", 10, 0, 5, 0, holder, {{"fDynamic", 0}});
    FixUp({simulation, holder, post});
    ASSERT_EQ(Body(post)->collisionNode->parent, holder->fRoot);
    post->fNextTransform->SetPosition(200.0f, 5.0f, 0.0f);
    // Setting the next transform alone does not move the collision node; this call carries the new
    // position into the simulation and up to the root.
    post->UpdatePositionInSimulation(1, 0);
    EXPECT_GE(holder->fRoot->box->max[0], 200.0f) << "the root's box follows the post";
    // With a single post below, the root is centred on it, give or take the post's size.
    EXPECT_NEAR(holder->fRoot->position[0], 200.0f, 10.0f);
}

TEST_F(CollisionNodes, SmallOrNegativeSizesOnlyMarkTheChildren)
{
    CFWorldNodeSimulation* simulation = Simulation("simulation");
    // 12 marks the children but makes no group, as 10 are not more than 12. -4 must count as
    // negative: taken as an unsigned byte it would be 252, and the children would be marked.
    for (int size : {-4, 0, 1, 12}) {
        SCOPED_TRACE(size);
        WsCollisionNode record;
        record.divisionSize = size;
        CFWorldNodeCollisionNode* posts = Node("posts", record, simulation);
        std::vector<CFWorldNode*> nodes = {posts};
        Posts(posts, 10, &nodes);
        FixUp(nodes);
        EXPECT_EQ(posts->fDivisionNodeCount, 0);
        const std::vector<_TBCollisionNode*> children = ChildNodes(posts->fRoot);
        EXPECT_EQ(children.size(), 10u);
        EXPECT_EQ(children[0]->flags & FCOLLNODE_UNDIVIDED, size > 1 ? FCOLLNODE_UNDIVIDED : 0u);
        // Takes its posts along, so the next size starts with no node of the same names.
        posts->Delete();
    }
}

TEST_F(CollisionNodes, CopiesGetARootOfTheirOwnInNoSpace)
{
    CFWorldNodeSimulation* simulation = Simulation("simulation");
    WsCollisionNode record;
    record.divisionSize = 4;
    record.noSiblings = true;
    CFWorldNodeCollisionNode* source = Node("source", record, simulation);
    auto* copy = static_cast<CFWorldNodeCollisionNode*>(
        source->ReplicateNode(source, sector, FATTACH_SIBLING, "%s_copy", 0));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->fRoot, nullptr);
    EXPECT_NE(copy->fRoot, source->fRoot);
    EXPECT_EQ(copy->fRoot->flags, source->fRoot->flags);
    EXPECT_EQ(copy->fRoot->space, nullptr);
    EXPECT_EQ(copy->fRoot->radius, 0.0f);
    // The division size is not copied, unlike the flags.
    EXPECT_EQ(copy->fDivisionSize, 0);
}

TEST_F(CollisionNodes, TakenDownBeforeOrAfterTheirSimulation)
{
    // Either order leaves no node behind and touches nothing freed (run under the sanitizers).
    for (bool simulationFirst : {false, true}) {
        SCOPED_TRACE(simulationFirst);
        CFWorldNodeSimulation* simulation = Simulation("simulation");
        WsCollisionNode record;
        record.divisionSize = 2;
        // The holder is not under the simulation, so either can be deleted while the other
        // remains; the posts still find the simulation through the global sector.
        CFWorldNode* holder = MakeAdvanced("holder");
        CFWorldNodeCollisionNode* posts = Node("posts", record, holder);
        std::vector<CFWorldNode*> nodes = {simulation, holder, posts};
        Posts(posts, 6, &nodes);
        FixUp(nodes);
        // Six children under a size of 2 make two groups of 3, and fewer than 4 children are not
        // divided again.
        ASSERT_EQ(posts->fDivisionNodeCount, 2);
        if (simulationFirst) {
            simulation->Delete();
            holder->Delete();
        } else {
            holder->Delete();
            // The root, its grouping nodes and the bodies' nodes must all have left the space by
            // now.
            EXPECT_EQ(simulation->fSimulation.collisionSpace->nodeCount, 0);
            simulation->Delete();
        }
    }
}

}   // namespace
