// Collision spaces: making and placing nodes, the rings and counts of a tree
// as nodes are added, removed and moved, the upkeep of bounds and group
// words, the bounds tests, the pair, node and ray queries with their edge
// cases, fast node lists during a pair check, deletion; and seeded random
// spaces whose queries must report every pair and ray hit that a scan of all
// nodes accepts.
#include <map>
#include <set>

#include "bCollision/bSimulation/bBody.h"
#include "bCollisionTestEnv.h"

namespace {

using TBPair = std::pair<void*, void*>;

// Context handed to the callbacks below through their void pointer. The set folds repeated reports
// of a pair into one, while the vector keeps each call's nodes in order. With stopAfter at -1 no
// size can equal it, so the query runs to its end; answer is what the callback returns otherwise.
struct Reports {
    std::set<TBPair> pairs;
    std::vector<_TBCollisionNode*> nodes;
    int answer = 1;
    int stopAfter = -1;
};

// Puts the smaller address first, so a pair has one key whichever way round a query reports it:
// Ordered(User(3), User(1)) and Ordered(User(1), User(3)) are equal.
TBPair Ordered(void* a, void* b) { return a < b ? TBPair{a, b} : TBPair{b, a}; }

// Records the user pointers rather than the nodes, so two nodes with null user pointers show up as
// the pair {null, null}.
int RecordPair(_TBCollisionSpace*, _TBCollisionNode* a, _TBCollisionNode* b, void* context)
{
    auto* reports = static_cast<Reports*>(context);
    reports->pairs.insert(Ordered(a->user, b->user));
    reports->nodes.push_back(a);
    reports->nodes.push_back(b);
    // Compares the number of distinct pairs, not of calls: with stopAfter = 1 the first report
    // already returns -1.
    if (int(reports->pairs.size()) == reports->stopAfter)
        return -1;
    return reports->answer;
}

// Keeps the nodes in the order of the calls, repeats included, so here stopAfter counts calls,
// unlike in RecordPair.
int RecordRay(_TBCollisionSpace*, _TBCollisionNode* node, _TBCollRay*, void* context)
{
    auto* reports = static_cast<Reports*>(context);
    reports->nodes.push_back(node);
    if (int(reports->nodes.size()) == reports->stopAfter)
        return -1;
    return reports->answer;
}

// The ray from start along vector.
_TBCollRay Ray(std::array<float, 3> start, std::array<float, 3> vector)
{
    // The braces give the fields not set here a defined start, among them the group and exclusion
    // words that some tests fill in later.
    _TBCollRay ray{};
    bmVectorSet(ray.start, start[0], start[1], start[2], 1);
    bmVectorSet(ray.direction, vector[0], vector[1], vector[2], 0);
    // Normalises in place and keeps the length in the fourth component, so the ray is a finite
    // segment. The inverses come from the full vector, not from the unit direction: {10, 0, 0}
    // gives 0.1 on x, and an axis without movement gets 0 instead of a division by zero.
    ray.direction[3] = bmVectorNorm(ray.direction, ray.direction);
    for (int a = 0; a < 3; ++a)
        ray.inverse[a] = vector[size_t(a)] != 0.0f ? 1.0f / vector[size_t(a)] : 0.0f;
    return ray;
}

// Small integers serve as user pointers. They are only compared, never dereferenced; 0 would be
// null, which is what the nodes made by Group carry.
void* User(int i) { return reinterpret_cast<void*>(intptr_t(i)); }

// Fixture that owns what a test makes. Its helpers enter each object in one of the lists at the
// end of the class, and TearDown releases them from there, so a test that deletes something itself
// has to take it out of its list or null the pointer.
class Spaces : public CollisionTest {
protected:
    void TearDown() override
    {
        // Users go before what they use: bodies before their geometries, nodes before the space
        // they may still be in, and the source meshes last, since geometries were made from them.
        for (_TBBody* body : bodies)
            bcBodyDelete(body, 0);
        for (_TBCollisionGeometry* geom : geometries)
            bcCollisionGeometryDelete(geom, 0);
        for (_TBCollisionNode* node : made)
            bcCollisionNodeDelete(node);
        if (space)
            bCollisionSpaceDelete(space);
        for (_TBCollisionMesh* mesh : built)
            bDeleteCollisionMesh(&mesh->info);
        built.clear();
        // Runs after all releases above and before the base class's own teardown, so a node, body,
        // space or mesh left behind by a test shows up here as heap growth.
        EXPECT_EQ(HeapGrowth(), 0u);
        CollisionTest::TearDown();
    }

    // A body node (user pointer `user`), placed with a radius.
    _TBCollisionNode* Body(int user, int flags, std::initializer_list<float> at, float radius)
    {
        // A null first argument makes the library allocate the node; MakingNodes shows the other
        // case, where the caller passes its own memory.
        _TBCollisionNode* node = bcCollisionNodeInit(nullptr, flags, reinterpret_cast<void*>(intptr_t(user)));
        made.push_back(node);
        Place(node, at, radius);
        return node;
    }

    // The node of a moving body carrying the tree mesh, placed with a radius;
    // the body's world copy of the mesh into *world.
    _TBCollisionNode* TreeBody(_TBCollisionMesh* mesh, std::initializer_list<float> at, float radius,
                               _TBCollisionMesh** world)
    {
        // Builds geometry, then body, and uses the collision node that came with the body. That
        // node is not entered in made, because the body is deleted in TearDown; indices into made
        // therefore skip it.
        _TBCollisionGeometry* geom = bcCollisionGeometryCreate(nullptr, BBODYTYPE_MESH, mesh, 1.0f, nullptr, 0);
        _TBBody* body = bcBodyCreate(nullptr, geom, nullptr, nullptr, nullptr, BBODYFLAG_MOVING, 0, nullptr);
        geometries.push_back(geom);
        bodies.push_back(body);
        Place(body->collisionNode, at, radius);
        *world = bBodyTreeMesh(body);
        return body->collisionNode;
    }

    // Makes a grouping node: no user pointer and, by default, bounds kept by the library.
    // MakingNodes shows that such a node also gets BCOLLNODE_NOCALLBACK and starts with a count of
    // 0.
    _TBCollisionNode* Group(int flags = BCOLLNODE_AUTOBOUNDS)
    {
        _TBCollisionNode* node = bcCollisionNodeInit(nullptr, flags, nullptr);
        made.push_back(node);
        return node;
    }

    // Both lists are read through raw pointers, so each must hold three values. The radius is
    // written straight to the node after positioning, which means that placing an unbounded node
    // again must pass BCOLLNODE_UNBOUNDED as its radius once more.
    static void Place(_TBCollisionNode* node, std::initializer_list<float> at, float radius,
                      std::initializer_list<float> motion = {0, 0, 0})
    {
        const float* p = at.begin();
        const float* m = motion.begin();
        const TBVector position = {p[0], p[1], p[2], 1}, move = {m[0], m[1], m[2], 1};
        bcCollisionNodePosition(node, position, move, -1);
        node->radius = radius;
    }

    // Runs the pair query over the whole space with RecordPair. The query's own return value is
    // dropped, so a test that needs it, as for the -1 of a stopped query, calls
    // bCollisionSpaceCheckTree directly.
    Reports CheckTree(int answer = 1)
    {
        Reports reports;
        reports.answer = answer;
        bCollisionSpaceCheckTree(space, RecordPair, &reports);
        return reports;
    }

    // The ring below a sentinel, in order.
    static std::vector<_TBCollisionNode*> Ring(_TBCollisionNode* sentinel)
    {
        // The ring is circular and the sentinel is no member of it, so the walk ends on coming
        // back to the sentinel. A null sentinel, as left when a node has no children, gives an
        // empty vector.
        std::vector<_TBCollisionNode*> ring;
        if (sentinel)
            for (_TBCollisionNode* n = sentinel->next; n != sentinel; n = n->next)
                ring.push_back(n);
        return ring;
    }

    // Null whenever no space is alive. Tests that delete their space set it back to null, or
    // TearDown would delete it a second time.
    _TBCollisionSpace* space = nullptr;
    // In order of creation, grouping nodes included, and tests index it that way: after two Group
    // calls the first body is made[2].
    std::vector<_TBCollisionNode*> made;
    std::vector<_TBBody*> bodies;
    std::vector<_TBCollisionGeometry*> geometries;
};

TEST_F(Spaces, MakingNodes)
{
    _TBCollisionNode* body = Body(1, BCOLLNODE_DYNAMIC, {0, 0, 0}, 1);
    // The library adds BCOLLNODE_GROUPWORDS to the flags asked for when the group words are its
    // own defaults.
    EXPECT_EQ(body->flags, uint32_t(BCOLLNODE_DYNAMIC | BCOLLNODE_GROUPWORDS));
    // Two nodes may meet only if neither one's group shares a bit with the other's exclusion. A
    // dynamic node has group 2 and excludes nothing by itself.
    EXPECT_EQ(body->group, 2u);
    EXPECT_EQ(body->exclusion, 0u);
    // The count is the number of bodies at or below a node: a body counts itself, while a grouping
    // node starts at 0.
    EXPECT_EQ(body->count, 1);
    EXPECT_EQ(body->box, nullptr);
    _TBCollisionNode* still = Body(2, 0, {0, 0, 0}, 1);
    EXPECT_EQ(still->group, 1u);
    // 17 is 16 + 1: a static node excludes group 1, which is its own, and group bit 16.
    EXPECT_EQ(still->exclusion, 17u);
    _TBCollisionNode* group = Group();
    EXPECT_EQ(group->flags, uint32_t(BCOLLNODE_AUTOBOUNDS | BCOLLNODE_NOCALLBACK | BCOLLNODE_GROUPWORDS));
    EXPECT_EQ(group->count, 0);
    ASSERT_NE(group->box, nullptr);
    // The box of an automatically bounded node lies directly behind the node in the same
    // allocation, so it has no lifetime of its own.
    EXPECT_EQ(group->box, reinterpret_cast<_TBCollisionAABox*>(group + 1));
    // A caller's node: never freed, no box of its own.
    _TBCollisionNode mine;
    // The field starts with a non-null pointer, so the null found after the call must have been
    // written by the initialisation.
    mine.box = reinterpret_cast<_TBCollisionAABox*>(&mine);
    EXPECT_EQ(bcCollisionNodeInit(&mine, BCOLLNODE_AUTOBOUNDS, User(3)), &mine);
    EXPECT_EQ(mine.box, nullptr);
    EXPECT_TRUE(mine.flags & BCOLLNODE_CALLERMEMORY);
    bcCollisionNodeDelete(&mine);
    // Making a node dynamic gives it the dynamic groups.
    bcCollisionNodeSetFlags(still, BCOLLNODE_DYNAMIC | BCOLLNODE_MOVING, BCOLLNODE_DYNAMIC);
    EXPECT_EQ(still->group, 2u);
    EXPECT_EQ(still->exclusion, 0u);
    // The second argument is the mask of flags to change and the third their new values.
    // BCOLLNODE_MOVING is in the mask but not in the values, so it ends up cleared.
    EXPECT_EQ(still->flags & (BCOLLNODE_DYNAMIC | BCOLLNODE_MOVING), uint32_t(BCOLLNODE_DYNAMIC));
    // Positions: the end position and the motion's length.
    Place(body, {1, 2, 3}, 1, {3, 4, 0});
    ExpectFloats(body->endPosition, {4, 6, 3});
    // The motion (3, 4, 0) has length 5, and added to (1, 2, 3) it ends at (4, 6, 3).
    EXPECT_EQ(body->motionLength, 5.0f);
}

// Three spheres at the same spot, the first two static and the third dynamic, so only the group
// words decide which pairs are reported.
TEST_F(Spaces, StaticNodesNeverPair)
{
    space = bCollisionSpaceCreate(BCOLLSPACE_TREE);
    for (int i = 0; i < 3; ++i)
        bcCollisionNodeAdd(space, Body(i + 1, i == 2 ? int(BCOLLNODE_DYNAMIC) : 0, {0, 0, 0}, 1), nullptr);
    EXPECT_EQ(space->nodeCount, 3);
    // Static against static fails because 1 & 17 is 1. Dynamic against static passes, since 2 & 17
    // and 1 & 0 are both 0.
    EXPECT_EQ(CheckTree().pairs, (std::set<TBPair>{Ordered(User(1), User(3)), Ordered(User(2), User(3))}));
    // A sleeping body (group bit 16) meets no static one.
    bcCollisionNodeSetCollisionGroups(made[2], 16, 16, 0, 0, 1, 1);
    // With group 16 the third body now hits the static exclusion, as 16 & 17 is 16, and no pair is
    // left.
    EXPECT_TRUE(CheckTree().pairs.empty());
}

TEST_F(Spaces, TheRingsAndCountsOfATree)
{
    space = bCollisionSpaceCreate(BCOLLSPACE_TREE);
    _TBCollisionNode* top = Group();
    _TBCollisionNode* middle = Group();
    bcCollisionNodeAdd(space, top, nullptr);
    bcCollisionNodeAdd(space, middle, top);
    _TBCollisionNode* a = Body(1, BCOLLNODE_DYNAMIC, {0, 0, 0}, 1);
    _TBCollisionNode* b = Body(2, BCOLLNODE_DYNAMIC, {3, 0, 0}, 1);
    _TBCollisionNode* c = Body(3, BCOLLNODE_DYNAMIC, {6, 0, 0}, 1);
    for (_TBCollisionNode* n : {a, b, c})
        bcCollisionNodeAdd(space, n, middle);
    // Adding a body raises the count of each grouping node above it, not just that of its direct
    // parent.
    EXPECT_EQ(top->count, 3);
    EXPECT_EQ(middle->count, 3);
    EXPECT_EQ(Ring(middle->children), (std::vector<_TBCollisionNode*>{a, b, c}));
    EXPECT_EQ(a->parent, middle);
    // The upkeep of the add: the middle's box holds its children's spheres.
    ExpectFloats(middle->box->min, {-1, -1, -1});
    ExpectFloats(middle->box->max, {7, 1, 1});
    // The centre of the box: on x it is (-1 + 7) / 2 = 3.
    ExpectFloats(middle->position, {3, 0, 0});
    // The radius is the largest half extent times the square root of 3, here 4 * 1.732 = 6.93.
    // That is wider than the box's own half diagonal of about 4.24, so the sphere still holds the
    // whole box.
    EXPECT_NEAR(middle->radius, 4 * 1.7320508f, 1e-5f);
    // The grouping node's group word follows from its children, which are all dynamic with group
    // 2.
    EXPECT_EQ(middle->group, 2u);

    // Removing the middle puts its children in its place, in order; only its
    // own body (none) leaves the counts.
    bcCollisionNodeRemove(space, middle);
    EXPECT_EQ(Ring(top->children), (std::vector<_TBCollisionNode*>{a, b, c}));
    EXPECT_EQ(b->parent, top);
    // The three bodies moved up one level but stayed below top, so its count must not change.
    EXPECT_EQ(top->count, 3);
    EXPECT_EQ(middle->children, nullptr);
    EXPECT_EQ(middle->parent, top);   // kept
    // The space counts grouping nodes too: top, a, b and c remain.
    EXPECT_EQ(space->nodeCount, 4);
    // Removing the last child releases the parent's child ring.
    for (_TBCollisionNode* n : {a, b, c})
        bcCollisionNodeRemove(space, n);
    // A null child ring, not an empty one, is the sign of a node without children.
    EXPECT_EQ(top->children, nullptr);
    EXPECT_EQ(top->count, 0);
    // An empty grouping node's words after the upkeep pair it with nothing.
    bCollisionSpaceAutoUpdate(space);
    EXPECT_EQ(top->group, 17u);
    // With all bits excluded, any node whose group word is not zero is turned away before its
    // bounds matter.
    EXPECT_EQ(top->exclusion, 0xFFFFFFFFu);
    EXPECT_EQ(top->radius, 0.0f);
    bcCollisionNodeAdd(space, a, nullptr);
    EXPECT_TRUE(CheckTree().pairs.empty());
    // Removing what is not there does nothing.
    bcCollisionNodeRemove(space, b);
    bcCollisionNodeRemove(space, a);
    bcCollisionNodeRemove(space, a);
    // Only top is left. The calls for b, already out, and the second one for a must not lower the
    // count again.
    EXPECT_EQ(space->nodeCount, 1);
    EXPECT_EQ(Ring(space->root), (std::vector<_TBCollisionNode*>{top}));
}

// A body may itself have children. Taking it out must lower the counts above it by its own 1 and
// not by its whole count of 2, or top would read 0 with a body still below it.
TEST_F(Spaces, RemovingABodyWithChildrenKeepsTheirCounts)
{
    space = bCollisionSpaceCreate(BCOLLSPACE_TREE);
    _TBCollisionNode* top = Group();
    bcCollisionNodeAdd(space, top, nullptr);
    _TBCollisionNode* parentBody = Body(1, BCOLLNODE_DYNAMIC, {0, 0, 0}, 1);
    bcCollisionNodeAdd(space, parentBody, top);
    _TBCollisionNode* child = Body(2, BCOLLNODE_DYNAMIC, {1, 0, 0}, 1);
    bcCollisionNodeAdd(space, child, parentBody);
    EXPECT_EQ(top->count, 2);
    bcCollisionNodeRemove(space, parentBody);
    EXPECT_EQ(top->count, 1);   // the child is still below it
    EXPECT_EQ(parentBody->count, 1);
    EXPECT_EQ(Ring(top->children), (std::vector<_TBCollisionNode*>{child}));
    // So a node added next to it still meets it.
    _TBCollisionNode* other = Body(3, BCOLLNODE_DYNAMIC, {1.5f, 0, 0}, 1);
    bcCollisionNodeAdd(space, other, top);
    // The spheres at x = 1 and x = 1.5 overlap. The removed body 1 would overlap both as well, so
    // its absence from the set shows that it is gone.
    EXPECT_EQ(CheckTree().pairs, (std::set<TBPair>{Ordered(User(2), User(3))}));
}

// Moves a grouping node with two bodies between parents and checks that counts, rings and bounds
// follow on both sides, and that a move which would close a cycle is refused.
TEST_F(Spaces, MovingNodesKeepTheirSubtrees)
{
    space = bCollisionSpaceCreate(BCOLLSPACE_TREE);
    _TBCollisionNode* left = Group();
    _TBCollisionNode* right = Group();
    bcCollisionNodeAdd(space, left, nullptr);
    bcCollisionNodeAdd(space, right, nullptr);
    _TBCollisionNode* carrier = Group();
    bcCollisionNodeAdd(space, carrier, left);
    _TBCollisionNode* a = Body(1, BCOLLNODE_DYNAMIC, {0, 0, 0}, 1);
    _TBCollisionNode* b = Body(2, BCOLLNODE_DYNAMIC, {10, 0, 0}, 1);
    bcCollisionNodeAdd(space, a, carrier);
    bcCollisionNodeAdd(space, b, carrier);
    // The count of 2 comes from two levels down: left holds only the carrier, which has no body of
    // its own.
    EXPECT_EQ(left->count, 2);
    bcCollisionNodeMove(carrier, right);
    EXPECT_EQ(left->count, 0);
    EXPECT_EQ(left->children, nullptr);
    EXPECT_EQ(right->count, 2);
    EXPECT_EQ(Ring(carrier->children), (std::vector<_TBCollisionNode*>{a, b}));
    // The new parent's bounds are brought up to date by the move itself, without a call to
    // bCollisionSpaceAutoUpdate: body b at x = 10 with radius 1 gives 11.
    ExpectFloats(right->box->max, {11, 1, 1});
    // Under itself or its own subtree: nothing happens.
    bcCollisionNodeMove(carrier, a);
    bcCollisionNodeMove(carrier, carrier);
    // Carrying out either move would cut the carrier off from the root and leave a loop of
    // parents, so the tree must look exactly as before.
    EXPECT_EQ(carrier->parent, right);
    EXPECT_EQ(a->parent, carrier);
    EXPECT_EQ(right->count, 2);
    // To the top.
    bcCollisionNodeMove(carrier, nullptr);
    EXPECT_EQ(carrier->parent, nullptr);
    // A node moved to the top joins the end of the root ring.
    EXPECT_EQ(Ring(space->root), (std::vector<_TBCollisionNode*>{left, right, carrier}));
    EXPECT_EQ(right->count, 0);
    // The default parent takes nodes that are not dynamic.
    space->flags |= BCOLLSPACEFLAG_DEFAULTPARENT;
    // Used when a node is added with a null parent. The flag above and this pointer are set
    // together.
    space->defaultParent = left;
    _TBCollisionNode* still = Body(3, 0, {0, 0, 0}, 1);
    bcCollisionNodeAdd(space, still, nullptr);
    EXPECT_EQ(still->parent, left);
    _TBCollisionNode* moving = Body(4, BCOLLNODE_DYNAMIC, {0, 0, 0}, 1);
    bcCollisionNodeAdd(space, moving, nullptr);
    // A dynamic node ignores the default parent and goes to the top level.
    EXPECT_EQ(moving->parent, nullptr);
}

// The three spheres sit at x = 0, 1 and 0.5 with radius 1, so they all overlap and any missing
// pair is due to words, flags or callback answers. Bodies 1 and 2 share the parent g1; body 3 is
// below g2.
TEST_F(Spaces, GroupsAndDescents)
{
    space = bCollisionSpaceCreate(BCOLLSPACE_TREE);
    _TBCollisionNode* g1 = Group();
    _TBCollisionNode* g2 = Group();
    bcCollisionNodeAdd(space, g1, nullptr);
    bcCollisionNodeAdd(space, g2, nullptr);
    bcCollisionNodeAdd(space, Body(1, BCOLLNODE_DYNAMIC, {0, 0, 0}, 1), g1);
    bcCollisionNodeAdd(space, Body(2, BCOLLNODE_DYNAMIC, {1, 0, 0}, 1), g1);
    bcCollisionNodeAdd(space, Body(3, BCOLLNODE_DYNAMIC, {0.5f, 0, 0}, 1), g2);
    bCollisionSpaceAutoUpdate(space);
    const std::set<TBPair> all = {Ordered(User(1), User(2)), Ordered(User(1), User(3)), Ordered(User(2), User(3))};
    EXPECT_EQ(CheckTree().pairs, all);
    // A grouping node whose group meets its own exclusion keeps its children
    // apart, but still meets its siblings.
    bcCollisionNodeSetCollisionGroups(g1, 4, 4, 4, 4, 0, 0);
    // Only the pair inside g1 is lost, because g1's group 4 meets its exclusion 4; both bodies
    // still meet body 3 in the other group.
    EXPECT_EQ(CheckTree().pairs, (std::set<TBPair>{Ordered(User(1), User(3)), Ordered(User(2), User(3))}));
    // Clears the exclusion again, so that the children of g1 may meet in the checks that follow.
    bcCollisionNodeSetCollisionGroups(g1, 4, 0, 4, 0, 0, 0);
    // A pair callback returning 0 on two grouping nodes stops the descent; on
    // bodies it answers as they are.
    g1->flags &= ~BCOLLNODE_NOCALLBACK;
    g2->flags &= ~BCOLLNODE_NOCALLBACK;
    // User pointers are set so that a report of the two grouping nodes can be told from {null,
    // null}.
    g1->user = User(10);
    g2->user = User(20);
    Reports stopped = CheckTree(0);
    // The pair 1 and 2 is found inside g1. The pair of groups is reported as 10 and 20, and the
    // answer 0 there keeps the query from reaching body 3 against bodies 1 and 2.
    EXPECT_EQ(stopped.pairs, (std::set<TBPair>{Ordered(User(1), User(2)), Ordered(User(10), User(20))}));
    g1->user = g2->user = nullptr;
    g1->flags |= BCOLLNODE_NOCALLBACK;
    g2->flags |= BCOLLNODE_NOCALLBACK;
    // A leaf-in-pairs node is met as itself.
    g2->flags |= BCOLLNODE_LEAFINPAIRS;
    Reports leaf = CheckTree();
    // Body 3 is not found below g2, because g2 is no longer descended into when it meets another
    // node.
    EXPECT_EQ(leaf.pairs.count(Ordered(User(1), User(3))), 0u);
    g2->flags &= ~BCOLLNODE_LEAFINPAIRS;
    // A callback's -1 stops the whole query.
    Reports first;
    first.stopAfter = 1;
    // The -1 returned by the callback becomes the result of the query.
    EXPECT_EQ(bCollisionSpaceCheckTree(space, RecordPair, &first), -1);
    EXPECT_EQ(first.pairs.size(), 1u);
    // Never-paired and no-sibling nodes.
    made[2]->flags |= BCOLLNODE_NOSIBLINGS;   // body 1
    // Body 1 loses its sibling 2 but still meets body 3, which has a different parent.
    EXPECT_EQ(CheckTree().pairs, (std::set<TBPair>{Ordered(User(1), User(3)), Ordered(User(2), User(3))}));
    // Swaps one flag for the other. Now body 1 meets nobody, sibling or not, and only 2 and 3
    // remain.
    made[2]->flags = (made[2]->flags & ~BCOLLNODE_NOSIBLINGS) | BCOLLNODE_NEVERPAIRED;
    EXPECT_EQ(CheckTree().pairs, (std::set<TBPair>{Ordered(User(2), User(3))}));
}

TEST_F(Spaces, BoundsTests)
{
    space = bCollisionSpaceCreate(BCOLLSPACE_FLATLIST);
    _TBCollisionNode* a = Body(1, BCOLLNODE_DYNAMIC | BCOLLNODE_MOVING, {0, 0, 0}, 1);
    _TBCollisionNode* b = Body(2, BCOLLNODE_DYNAMIC, {5, 0, 0}, 1);
    // The centres are 5 apart and the radii add up to 2.
    EXPECT_EQ(bCollisionSpaceBoundsCheck(space, a, b), 0);
    // Swept: a's path reaches b.
    Place(a, {0, 0, 0}, 1, {4, 0, 0});
    // The start positions are too far apart, but the path ends at x = 4, only 1 away from b. Both
    // nodes are then marked as swept, even though b does not move.
    EXPECT_EQ(bCollisionSpaceBoundsCheck(space, a, b), 1);
    EXPECT_TRUE(a->flags & BCOLLNODE_SWEPT);
    EXPECT_TRUE(b->flags & BCOLLNODE_SWEPT);
    // Motion below 0.0002 on every axis: the static test, which clears the flag.
    Place(a, {3.1f, 0, 0}, 1, {0.00019f, -0.00019f, 0});
    // The centres are 1.9 apart, so this hits with or without a sweep; only the cleared flag below
    // tells which test ran.
    EXPECT_EQ(bCollisionSpaceBoundsCheck(space, a, b), 1);
    EXPECT_FALSE(a->flags & BCOLLNODE_SWEPT);
    Place(a, {0, 0, 0}, 1, {4, 0, 0});
    space->flags |= BCOLLSPACEFLAG_NOSWEEP;   // the end positions: (4, 0, 0) and (5, 0, 0)
    EXPECT_EQ(bCollisionSpaceBoundsCheck(space, a, b), 1);
    EXPECT_FALSE(b->flags & BCOLLNODE_SWEPT);
    space->flags = 0;
    // Boxes refine the spheres.
    _TBCollisionAABox boxA = {{2.5f, -1, -1, 1}, {4.2f, 1, 1, 1}}, boxB = {{4.5f, -1, -1, 1}, {5.5f, 1, 1, 1}};
    // The spheres now just touch, with a distance of 2 and radii of 1 + 1, which still counts as a
    // hit. What follows therefore depends on the boxes: a's spans x from 2.5 to 4.2, and the box
    // around b's sphere from 4 to 6, so they overlap.
    Place(a, {3, 0, 0}, 1);
    bcCollisionNodeSetBounds(a, 1, &boxA, nullptr);
    EXPECT_EQ(bCollisionSpaceBoundsCheck(space, a, b), 1);   // a's box meets b's sphere's box
    bcCollisionNodeSetBounds(b, 1, &boxB, nullptr);
    // b's own box starts at 4.5, past the end of a's at 4.2.
    EXPECT_EQ(bCollisionSpaceBoundsCheck(space, a, b), 0);
    // An unbounded node meets every node whatever its box.
    bcCollisionNodeSetBounds(b, BCOLLNODE_UNBOUNDED, nullptr, nullptr);
    // Place overwrites the radius, so the unbounded marker has to be given again. At x = 1000 no
    // sphere or box of b could reach a.
    Place(b, {1000, 0, 0}, BCOLLNODE_UNBOUNDED);
    EXPECT_EQ(bCollisionSpaceBoundsCheck(space, a, b), 1);
    // Planes: below the ground at y = 5 and above it.
    _TBCollisionPlane ground = {{0, 1, 0}, 5};
    _TBCollisionNode* plane = Body(3, 0, {0, 0, 0}, BCOLLNODE_UNBOUNDED);
    bcCollisionNodeSetBounds(plane, BCOLLNODE_UNBOUNDED, nullptr, &ground);
    _TBCollisionNode* c = Body(4, BCOLLNODE_DYNAMIC | BCOLLNODE_MOVING, {0, 7, 0}, 1);
    // The sphere at y = 7 with radius 1 reaches down to 6, still above the plane at 5.
    EXPECT_EQ(bCollisionSpacePlaneBoundsCheck(space, c, plane), 0);
    // The general check accepts the plane as either argument; the calls to the plane check here
    // pass it second.
    EXPECT_EQ(bCollisionSpaceBoundsCheck(space, plane, c), 0);
    Place(c, {0, 5.5f, 0}, 1);
    // At y = 5.5 the sphere reaches down to 4.5, below the plane.
    EXPECT_EQ(bCollisionSpaceBoundsCheck(space, c, plane), 1);
    Place(c, {0, 7, 0}, 1, {0, -1.5f, 0});   // swept: it ends within its radius
    // The motion ends at y = 5.5, which is 0.5 above the plane and less than the radius of 1.
    EXPECT_EQ(bCollisionSpacePlaneBoundsCheck(space, c, plane), 1);
    EXPECT_TRUE(plane->flags & BCOLLNODE_SWEPT);
}

TEST_F(Spaces, RayTests)
{
    space = bCollisionSpaceCreate(BCOLLSPACE_FLATLIST);
    _TBCollisionNode* ball = Body(1, BCOLLNODE_DYNAMIC, {5, 0, 0}, 1);
    // The ball covers x from 4 to 6. A ray of length 3.9 from the origin stops just before it and
    // one of 4.5 ends inside, so the length matters as well as the direction; at y = 1.5 the ray
    // passes outside the radius of 1.
    const struct {
        const char* name;
        std::array<float, 3> start, vector;
        int hit;
    } cases[] = {
        {"through", {0, 0, 0}, {10, 0, 0}, 1},         {"starting inside", {5.5f, 0, 0}, {0, 10, 0}, 1},
        {"pointing away", {0, 0, 0}, {-10, 0, 0}, 0},  {"stopping short", {0, 0, 0}, {3.9f, 0, 0}, 0},
        {"ending inside", {0, 0, 0}, {4.5f, 0, 0}, 1}, {"passing beside", {0, 1.5f, 0}, {10, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        _TBCollRay ray = Ray(c.start, c.vector);
        EXPECT_EQ(bCollisionSpaceRayBoundsCheck(ball, &ray), c.hit) << c.name;
    }
    // Unbounded: every ray, once past its box.
    bcCollisionNodeSetBounds(ball, BCOLLNODE_UNBOUNDED, nullptr, nullptr);
    const _TBCollRay away = Ray({0, 0, 0}, {-10, 0, 0});
    EXPECT_EQ(bCollisionSpaceRayBoundsCheck(ball, &away), 1);
    // The box lies at x from 4 to 6 while the ray runs from 0 towards -10, so an unbounded node
    // can still be ruled out by its box.
    _TBCollisionAABox box = {{4, -1, -1, 1}, {6, 1, 1, 1}};
    bcCollisionNodeSetBounds(ball, BCOLLNODE_UNBOUNDED, &box, nullptr);
    EXPECT_EQ(bCollisionSpaceRayBoundsCheck(ball, &away), 0);
    // A plane at y = 5: a ray starting under it is behind it; one above it
    // must reach it.
    _TBCollisionPlane ground = {{0, 1, 0}, 5};
    _TBCollisionNode* plane = Body(2, 0, {3, 9, 4}, BCOLLNODE_UNBOUNDED);
    // The plane must be set before the node is placed: positioning moves a node with a plane onto
    // it, turning (3, 9, 4) into (3, 5, 4).
    plane->plane = &ground;
    Place(plane, {3, 9, 4}, BCOLLNODE_UNBOUNDED);
    ExpectFloats(plane->position, {3, 5, 4});   // on the plane itself
    const _TBCollRay under = Ray({0, 3, 0}, {0, 1, 0});
    // A hit although the ray ends at y = 4 without reaching the plane, because starting behind it
    // is enough.
    EXPECT_EQ(bCollisionSpaceRayBoundsCheck(plane, &under), 1);
    const _TBCollRay shortDrop = Ray({0, 8, 0}, {0, -2, 0});
    // The drop ends at y = 6, still above the plane; the longer one below ends at y = 4 and
    // crosses it.
    EXPECT_EQ(bCollisionSpaceRayBoundsCheck(plane, &shortDrop), 0);
    const _TBCollRay longDrop = Ray({0, 8, 0}, {0, -4, 0});
    EXPECT_EQ(bCollisionSpaceRayBoundsCheck(plane, &longDrop), 1);
}

// Four balls at x = 0, 2, 4 and 6 lie on a ray from x = -1 to 9, so a full query returns 4 in both
// kinds of space.
TEST_F(Spaces, RayQueriesOfListsAndTrees)
{
    for (int kind : {BCOLLSPACE_FLATLIST, BCOLLSPACE_TREE}) {
        space = bCollisionSpaceCreate(kind);
        for (int i = 0; i < 4; ++i)
            bcCollisionNodeAdd(space, Body(i + 1, BCOLLNODE_DYNAMIC, {float(2 * i), 0, 0}, 0.5f), nullptr);
        _TBCollRay ray = Ray({-1, 0, 0}, {10, 0, 0});
        Reports all;
        EXPECT_EQ(bCollisionSpaceCheckRay(space, &ray, RecordRay, &all), 4);
        Reports stopped;
        stopped.stopAfter = 2;
        // The kinds differ when a callback stops them at the second hit: a flat list returns the
        // hits counted before the stop, here 1, while a tree passes on the -1.
        EXPECT_EQ(bCollisionSpaceCheckRay(space, &ray, RecordRay, &stopped), kind == BCOLLSPACE_FLATLIST ? 1 : -1);
        // The ray's own words.
        _TBCollRay excluded = ray;
        // Bit 2 is the group of dynamic nodes, so all four balls are turned away whatever their
        // bounds.
        excluded.exclusion = 2;
        Reports none;
        EXPECT_EQ(bCollisionSpaceCheckRay(space, &excluded, RecordRay, &none), 0);
        for (_TBCollisionNode* n : made)
            bcCollisionNodeRemove(space, n);
        // The nodes are taken out but stay in made until TearDown. In the second round the loop
        // above also meets those of the first, for which removal does nothing.
        bCollisionSpaceDelete(space);
        space = nullptr;
    }
    // A space built by hand with a kind that is neither list nor tree. Its root has to point at
    // its own sentinel, linked to itself, to form a valid empty ring; both queries must then
    // return 0.
    _TBCollisionSpace other{};
    other.kind = 5;
    other.root = &other.sentinel;
    other.sentinel.prev = other.sentinel.next = &other.sentinel;
    _TBCollRay ray = Ray({0, 0, 0}, {1, 0, 0});
    Reports none;
    EXPECT_EQ(bCollisionSpaceCheckRay(&other, &ray, RecordRay, &none), 0);
    EXPECT_EQ(bCollisionSpaceCheckNode(&other, made[0], RecordPair, &none), 0);
}

TEST_F(Spaces, OneNodeAgainstTheSpace)
{
    for (int kind : {BCOLLSPACE_FLATLIST, BCOLLSPACE_TREE}) {
        space = bCollisionSpaceCreate(kind);
        _TBCollisionNode* a = Body(1, BCOLLNODE_DYNAMIC, {0, 0, 0}, 1);
        _TBCollisionNode* b = Body(2, 0, {1, 0, 0}, 1);
        _TBCollisionNode* c = Body(3, 0, {9, 0, 0}, 1);
        for (_TBCollisionNode* n : {a, b, c})
            bcCollisionNodeAdd(space, n, nullptr);
        Reports found;
        EXPECT_EQ(bCollisionSpaceCheckNode(space, a, RecordPair, &found), 0);
        // Itself included, as it is in the space.
        EXPECT_EQ(found.pairs, (std::set<TBPair>{Ordered(User(1), User(2)), Ordered(User(1), User(1))}));
        Reports fromStatic;
        bCollisionSpaceCheckNode(space, b, RecordPair, &fromStatic);
        // A static node excludes its own group, so unlike a it does not report itself.
        EXPECT_EQ(fromStatic.pairs, (std::set<TBPair>{Ordered(User(1), User(2))}));
        for (_TBCollisionNode* n : {a, b, c})
            bcCollisionNodeDelete(n);   // out of the space first
        // The nodes are gone, so keeping their pointers would make TearDown delete them twice. The
        // count of 0 below shows that deleting a node also takes it out of its space.
        made.clear();
        EXPECT_EQ(space->nodeCount, 0);
        bCollisionSpaceDelete(space);
        space = nullptr;
    }
}

// Context for WatchMesh, which notes the length of the mesh's fast list at each callback; that is
// the only time a test can see a list that is removed again before the query returns.
struct MeshWatch {
    _TBCollisionMesh* mesh;
    std::vector<int> counts;
};

int WatchMesh(_TBCollisionSpace*, _TBCollisionNode*, _TBCollisionNode*, void* context)
{
    auto* watch = static_cast<MeshWatch*>(context);
    watch->counts.push_back(watch->mesh->fastListCount);
    return 1;
}

TEST_F(Spaces, APairCheckPrimesATreeMeshForItsDescent)
{
    _TBCollisionMesh* source = FromBytes(Build(Terrain(16, 0.5f, 3, CmesKind::Tree)));
    ASSERT_NE(source, nullptr);
    _TBCollisionMesh* mesh;
    space = bCollisionSpaceCreate(BCOLLSPACE_TREE);
    // The variable mesh receives the body's world copy, not the source. The fast lists are
    // installed on that copy, so it is the one to watch.
    _TBCollisionNode* body = TreeBody(source, {4, 0, 4}, 6, &mesh);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(body->flags & (BCOLLNODE_DYNAMIC | BCOLLNODE_TREEMESH), uint32_t(BCOLLNODE_DYNAMIC | BCOLLNODE_TREEMESH));
    EXPECT_TRUE(mesh->flags & BCOLLMESHFLAG_FASTLISTS);
    bcCollisionNodeAdd(space, body, nullptr);
    // A grouping node with a box holds two small bodies near one corner.
    _TBCollisionNode* group = Group();
    bcCollisionNodeAdd(space, group, nullptr);
    bcCollisionNodeAdd(space, Body(2, BCOLLNODE_DYNAMIC, {0.5f, 0, 0.5f}, 0.3f), group);
    bcCollisionNodeAdd(space, Body(3, BCOLLNODE_DYNAMIC, {1.0f, 0, 0.5f}, 0.3f), group);
    MeshWatch watch{mesh, {}};
    // Storage handed in by the caller for the pair check; the second check below passes null
    // instead.
    _TBCollMeshQuickStartInfo quick{};
    EXPECT_EQ(bCollSpaceCheckNodePair(space, body, group, WatchMesh, &watch, &quick), 0);
    // The body met each small one with the group's list installed, and the
    // list is gone afterwards.
    ASSERT_EQ(watch.counts.size(), 2u);
    // At least one entry shows that a list was in place during the callback.
    EXPECT_GE(watch.counts[0], 1);
    EXPECT_LE(watch.counts[0], 4);
    // The list serves one descent only, so the pointer, the count and the validity data must all
    // be reset when the pair check returns.
    EXPECT_EQ(mesh->fastList, nullptr);
    EXPECT_EQ(mesh->fastListCount, 0);
    EXPECT_EQ(mesh->fastListValidity, nullptr);
    // Far from the mesh: nothing of it is near, and the pair ends there.
    Place(made[1], {100, 100, 100}, 0.3f);
    // made[1] and made[2] are bodies 2 and 3: made[0] is the group, and the tree body's node is
    // not in the list.
    Place(made[2], {100, 100, 100}, 0.3f);
    bCollisionSpaceAutoUpdate(space);
    // Without a bounds test the distance alone does not end the pair, so the lack of callbacks
    // comes from the mesh having nothing near the group.
    body->flags |= BCOLLNODE_NOBOUNDSTEST;
    watch.counts.clear();
    EXPECT_EQ(bCollSpaceCheckNodePair(space, body, group, WatchMesh, &watch, nullptr), 0);
    EXPECT_TRUE(watch.counts.empty());
    EXPECT_EQ(mesh->fastList, nullptr);
}

// Every node entry of a mesh's installed list lies in that mesh's node array.
struct ListWatch {
    _TBCollisionMesh* mesh;
    // Upper limit for the node entries: valid pointers lie from nodes up to, but not including,
    // nodes + nodeCount.
    int nodeCount;
    // Counts entries of both sorts. Tests require it to be above 0, because a callback that saw no
    // list would pass its checks without testing anything.
    int checked;
};

int WatchList(_TBCollisionSpace*, _TBCollisionNode*, _TBCollisionNode*, void* context)
{
    auto* watch = static_cast<ListWatch*>(context);
    const _TBCollisionMesh* mesh = watch->mesh;
    for (int i = 0; i < mesh->fastListCount; ++i) {
        const _TBCollMeshNodeInfo& entry = mesh->fastList[i];
        // Entries flagged as triangles are skipped, since the range check applies only to those
        // that refer to a node.
        if (!(entry.flags & BCOLLNODEINFO_TRIANGLE)) {
            EXPECT_GE(entry.node, mesh->nodes);
            EXPECT_LT(entry.node, mesh->nodes + watch->nodeCount);
        }
        ++watch->checked;
    }
    return 1;
}

// A list made from one mesh holds pointers into that mesh's nodes, so installing it on another
// would send the descent into the wrong array. The test watches the small mesh while the query
// starts from the large one.
TEST_F(Spaces, AQuickStartListPrimesOnlyTheMeshItWasMadeFor)
{
    // Body 1 carries a large tree, its child body 4 a small one; the descent
    // from body 1 against a group reaches body 4 against a group below it.
    _TBCollisionMesh* largeSource = FromBytes(Build(Terrain(16, 0.5f, 3, CmesKind::Tree)));
    _TBCollisionMesh* smallSource = FromBytes(Build(Terrain(2, 4.0f, 4, CmesKind::Tree)));
    ASSERT_TRUE(largeSource && smallSource);
    _TBCollisionMesh *large, *small;
    space = bCollisionSpaceCreate(BCOLLSPACE_TREE);
    _TBCollisionNode* one = TreeBody(largeSource, {4, 0, 4}, 8, &large);
    bcCollisionNodeAdd(space, one, nullptr);
    _TBCollisionNode* four = TreeBody(smallSource, {4, 0, 4}, 8, &small);
    bcCollisionNodeAdd(space, four, one);
    _TBCollisionNode* outer = Group();
    bcCollisionNodeAdd(space, outer, nullptr);
    _TBCollisionNode* inner = Group();
    bcCollisionNodeAdd(space, inner, outer);
    bcCollisionNodeAdd(space, Body(2, BCOLLNODE_DYNAMIC, {2, 0, 2}, 0.5f), inner);
    ListWatch watch{small, 8, 0};
    // First the direct case: body 4 meets the inner group with no list from elsewhere, which shows
    // that the small mesh does get a list of its own.
    EXPECT_EQ(bCollSpaceCheckNodePair(space, four, inner, WatchList, &watch, nullptr), 0);
    EXPECT_GT(watch.checked, 0);
    // From the top: body 4 meets the inner group with body 1's list in hand.
    watch.checked = 0;
    // Keeps body 1 from reaching the callback, leaving the reports to what is found below it.
    one->flags |= BCOLLNODE_NOCALLBACK;
    EXPECT_EQ(bCollSpaceCheckNodePair(space, one, outer, WatchList, &watch, nullptr), 0);
    EXPECT_GT(watch.checked, 0);
    // Both meshes took part in the descent, so both must be left without a list.
    EXPECT_EQ(small->fastList, nullptr);
    EXPECT_EQ(large->fastList, nullptr);
}

TEST_F(Spaces, DeletingASpaceLetsItsNodesGo)
{
    space = bCollisionSpaceCreate(BCOLLSPACE_TREE);
    _TBCollisionNode* empty = Group();
    _TBCollisionNode* inner = Group();
    bcCollisionNodeAdd(space, empty, nullptr);
    bcCollisionNodeAdd(space, inner, empty);   // a child ring below a node without bodies
    _TBCollisionNode* full = Group();
    bcCollisionNodeAdd(space, full, nullptr);
    _TBCollisionNode* body = Body(1, BCOLLNODE_DYNAMIC, {0, 0, 0}, 1);
    bcCollisionNodeAdd(space, body, full);
    // The selection is a global that points at a node. It is set here to show at the end that
    // deleting that node resets it.
    bcGUISelectedCollisionNode = body;
    bCollisionSpaceDelete(space);
    space = nullptr;
    for (_TBCollisionNode* n : made) {
        // The nodes outlive the space and are still readable. Their links are cleared at all
        // levels, including the child ring of a node whose count is 0.
        EXPECT_EQ(n->space, nullptr);
        EXPECT_EQ(n->children, nullptr);
    }
    // Deleting a selected node clears the selection.
    bcCollisionNodeDelete(body);
    // The node has been deleted, so TearDown must not find it in the list; only the pointer value
    // is compared here.
    made.erase(std::find(made.begin(), made.end(), body));
    EXPECT_EQ(bcGUISelectedCollisionNode, nullptr);
}

// Random spaces: every pair (and ray hit) that a scan of all body nodes with
// the group rule and the bounds test accepts is reported, and nothing else.
class RandomSpaces : public Spaces {
protected:
    // The fixed seed repeats the same sequence of numbers, so a failing round can be run again
    // with the same build.
    std::mt19937 random{31};
    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); }
    // Sized once, so the addresses handed out as node bounds do not change. It is indexed by body,
    // which limits Populate to 200 bodies; the test uses 120.
    std::vector<_TBCollisionAABox> boxes = std::vector<_TBCollisionAABox>(200);

    // Fills the current space with random bodies and returns just those, without the grouping
    // nodes. With a tree it needs at least 8 bodies, since there is one group for every 8 and
    // bodies pick a random one: 120 bodies give 15 groups.
    std::vector<_TBCollisionNode*> Populate(int bodies, bool tree, bool moving)
    {
        std::vector<_TBCollisionNode*> groups, all;
        if (tree)
            for (int g = 0; g < bodies / 8; ++g) {
                _TBCollisionNode* group = Group();
                // For the first group g is 0, which skips the modulo by the size of the still
                // empty vector. Later groups go below an earlier one about half the time, giving
                // trees of uneven depth.
                bcCollisionNodeAdd(space, group, g && random() % 2 ? groups[random() % groups.size()] : nullptr);
                groups.push_back(group);
            }
        for (int i = 0; i < bodies; ++i) {
            // About two thirds of the bodies are dynamic; the rest are static and never pair among
            // themselves.
            const int flags =
                (random() % 3 ? int(BCOLLNODE_DYNAMIC) : 0) | (moving && random() % 2 ? int(BCOLLNODE_MOVING) : 0);
            _TBCollisionNode* node =
                Body(i + 1, flags, {Uniform(-20, 20), Uniform(-5, 5), Uniform(-20, 20)}, Uniform(0.5f, 3));
            if (moving)
                Place(node, {node->position[0], node->position[1], node->position[2]}, node->radius,
                      {Uniform(-3, 3), Uniform(-1, 1), Uniform(-3, 3)});
            // About a third get a box smaller than the one around their sphere, so the box can
            // reject what the sphere accepts: a radius of 2 gives 1.6 to each side. It is centred
            // on the end position, where a moving body finishes.
            if (random() % 3 == 0) {
                _TBCollisionAABox& box = boxes[size_t(i)];
                for (int a = 0; a < 3; ++a) {
                    box.min[a] = node->endPosition[a] - node->radius * 0.8f;
                    box.max[a] = node->endPosition[a] + node->radius * 0.8f;
                }
                bcCollisionNodeSetBounds(node, node->radius, &box, nullptr);
            }
            // In a tree about a quarter of the bodies go to the top level, next to the groups.
            bcCollisionNodeAdd(space, node, tree && random() % 4 ? groups[random() % groups.size()] : nullptr);
            all.push_back(node);
        }
        // Brings the bounds and group words of the grouping nodes up to date, on which the descent
        // of the queries relies.
        bCollisionSpaceAutoUpdate(space);
        return all;
    }

    // The reference answer: tests each pair once, with no use of the tree. The group rule is
    // applied both ways round, and since j starts after i no node is compared with itself.
    std::set<TBPair> Scan(const std::vector<_TBCollisionNode*>& bodies)
    {
        std::set<TBPair> pairs;
        for (size_t i = 0; i < bodies.size(); ++i)
            for (size_t j = i + 1; j < bodies.size(); ++j) {
                _TBCollisionNode *a = bodies[i], *b = bodies[j];
                if (!(a->group & b->exclusion) && !(b->group & a->exclusion) && bCollisionSpaceBoundsCheck(space, a, b))
                    pairs.insert(Ordered(a->user, b->user));
            }
        return pairs;
    }
};

TEST_F(RandomSpaces, PairQueriesReportWhatAScanAccepts)
{
    size_t pairs = 0, hits = 0;
    for (int round = 0; round < 12; ++round) {
        // Odd rounds use a tree without motion. Of the even ones, rounds 0, 4 and 8 use a list
        // with moving bodies, and 2, 6 and 10 a list at rest.
        const bool tree = round % 2, moving = !tree && round % 4 == 0;
        space = bCollisionSpaceCreate(tree ? BCOLLSPACE_TREE : BCOLLSPACE_FLATLIST);
        const std::vector<_TBCollisionNode*> bodies = Populate(120, tree, moving);
        Reports reports = CheckTree();
        // Drops a possible report of two grouping nodes, whose user pointers are null; erasing a
        // key that is not there does nothing.
        reports.pairs.erase(TBPair{nullptr, nullptr});
        ASSERT_EQ(reports.pairs, Scan(bodies)) << "round " << round;
        pairs += reports.pairs.size();
        // One node's candidates.
        for (int probe = 0; probe < 10; ++probe) {
            _TBCollisionNode* node = bodies[random() % bodies.size()];
            Reports found;
            bCollisionSpaceCheckNode(space, node, RecordPair, &found);
            // Unlike Scan, this goes over all bodies with the node itself included, because the
            // query reports a dynamic node against itself.
            std::set<TBPair> expected;
            for (_TBCollisionNode* other : bodies)
                if (!(node->group & other->exclusion) && !(other->group & node->exclusion) &&
                    bCollisionSpaceBoundsCheck(space, node, other))
                    expected.insert(Ordered(node->user, other->user));
            ASSERT_EQ(found.pairs, expected) << "round " << round;
        }
        // Rays.
        for (int probe = 0; probe < 20; ++probe) {
            _TBCollRay ray = Ray({Uniform(-25, 25), Uniform(-6, 6), Uniform(-25, 25)},
                                 {Uniform(-30, 30), Uniform(-3, 3), Uniform(-30, 30)});
            // Odd probes act as dynamic with group 2. Even ones have group 1, which static nodes
            // exclude, so those can only hit dynamic bodies.
            ray.group = probe % 2 ? 2 : 1;
            // Each third probe, starting with the first, excludes group 1 and so passes by static
            // bodies whatever its own group is.
            ray.exclusion = probe % 3 ? 0 : 1;
            Reports found;
            const int count = bCollisionSpaceCheckRay(space, &ray, RecordRay, &found);
            std::set<_TBCollisionNode*> reported(found.nodes.begin(), found.nodes.end()), expected;
            for (_TBCollisionNode* node : bodies)
                if (!(node->group & ray.exclusion) && !(ray.group & node->exclusion) &&
                    bCollisionSpaceRayBoundsCheck(node, &ray))
                    expected.insert(node);
            ASSERT_EQ(reported, expected) << "round " << round;
            // Compared with the raw list and not the set, so the returned number has to match the
            // calls made, repeats included.
            EXPECT_EQ(count, int(found.nodes.size()));
            hits += reported.size();
        }
        for (_TBCollisionNode* n : made)
            bcCollisionNodeDelete(n);
        // Each round starts with an empty list; the deleted nodes must not be deleted again by the
        // next round or by TearDown.
        made.clear();
        bCollisionSpaceDelete(space);
        space = nullptr;
    }
    // Two empty sets are equal too, so these lower limits make sure that the comparisons above had
    // real pairs and hits to work on.
    EXPECT_GT(pairs, 200u);
    EXPECT_GT(hits, 50u);
}

}   // namespace
