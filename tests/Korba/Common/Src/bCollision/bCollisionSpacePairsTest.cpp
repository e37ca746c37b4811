// The collision space's pair search against the walk it replaced, which
// tried every later sibling of every node. On seeded random spaces (flat
// lists and trees, rings shorter and longer than the grid's threshold,
// planes, unbounded and broken bounds, every pair flag, callbacks that stop
// the walk or keep it from descending) both report the same pairs in the same
// order, with the same swept flags at each report. Piles of mixed bodies and
// rag dolls stepped a hundred frames with the search and with the walk end
// bit-identical. The bounds test's own distance decides as the maths
// library's does, to the last bit.
#include <climits>
#include <cstring>

#include "bCollision/bCollisionSpaceGrid.h"
#include "bSimulation/bSystemTestEnv.h"

namespace {

// The walk the search replaced: every later sibling of every node.
int WalkEverySibling(_TBCollisionSpace* space, _TBCollisionNode* first, _TBCollisionNode* end,
                     TBCollisionPairCallback callback, void* context)
{
    const uint32_t notPaired = BCOLLNODE_NEVERPAIRED | BCOLLNODE_NOSIBLINGS;
    for (_TBCollisionNode* x = first; x != end; x = x->next) {
        if (!x->count)
            continue;
        if (x->count > 1 && !(x->flags & BCOLLNODE_NOSELFTEST) && !(x->group & x->exclusion) && x->children &&
            WalkEverySibling(space, x->children->next, x->children, callback, context) == -1)
            return -1;
        if (x->flags & notPaired)
            continue;
        for (_TBCollisionNode* y = x->next; y != end; y = y->next)
            if (y->count && !(y->flags & notPaired) && !(x->group & y->exclusion) && !(y->group & x->exclusion) &&
                bCollSpaceCheckNodePair(space, x, y, callback, context, nullptr) == -1)
                return -1;
    }
    return 0;
}

// One report: the pair, and the swept flags of both nodes as the callback
// sees them (4 for a pair that skips the bounds test, whose flags are what
// earlier tests left).
struct Report {
    const _TBCollisionNode* a;
    const _TBCollisionNode* b;
    uint32_t swept;
    bool operator==(const Report& o) const { return a == o.a && b == o.b && swept == o.swept; }
};

struct Reports {
    std::vector<Report> list;
    size_t stopAt = 0;   // the report that returns -1; 0 for none
};

uintptr_t Id(const _TBCollisionNode* node) { return reinterpret_cast<uintptr_t>(node->user); }

int Record(_TBCollisionSpace*, _TBCollisionNode* a, _TBCollisionNode* b, void* context)
{
    auto* reports = static_cast<Reports*>(context);
    uint32_t swept = 4;
    if (!((a->flags | b->flags) & BCOLLNODE_NOBOUNDSTEST))
        swept = (a->flags & BCOLLNODE_SWEPT ? 1 : 0) | (b->flags & BCOLLNODE_SWEPT ? 2 : 0);
    reports->list.push_back({a, b, swept});
    if (reports->list.size() == reports->stopAt)
        return -1;
    // Some pairs keep the walk from descending into their children.
    return (Id(a) * 31 + Id(b)) % 7 == 0 ? 0 : 1;
}

// Where two report lists part, for the failure message.
std::string FirstDifference(const std::vector<Report>& expected, const std::vector<Report>& found)
{
    const auto describe = [](const std::vector<Report>& list, size_t i) {
        if (i >= list.size())
            return std::string("nothing");
        return "bodies " + std::to_string(Id(list[i].a)) + " and " + std::to_string(Id(list[i].b)) + ", swept " +
               std::to_string(list[i].swept);
    };
    size_t i = 0;
    while (i < expected.size() && i < found.size() && expected[i] == found[i])
        ++i;
    return "report " + std::to_string(i) + " of " + std::to_string(expected.size()) + ": " + describe(expected, i) +
           " expected, " + describe(found, i) + " found";
}

// Runs the walk with the grid's threshold given and restores it.
int CheckWithThreshold(_TBCollisionSpace* space, int threshold, Reports* reports)
{
    const int kept = bCollSpaceGridRing;
    bCollSpaceGridRing = threshold;
    const int result = bCollisionSpaceCheckTree(space, Record, reports);
    bCollSpaceGridRing = kept;
    return result;
}

class PairSearch : public CollisionTest {
protected:
    void TearDown() override
    {
        Clear();
        EXPECT_EQ(HeapGrowth(), 0u);
        CollisionTest::TearDown();
    }

    void Clear()
    {
        if (space)
            bCollisionSpaceDelete(space);
        space = nullptr;
        for (_TBCollisionNode* node : nodes)
            bcCollisionNodeDelete(node);
        nodes.clear();
        boxes.clear();
        planes.clear();
    }

    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); }
    bool OneIn(unsigned n) { return random() % n == 0; }

    // The bounds of a body node: mostly plain spheres; some moving, some
    // with boxes, planes, unbounded, and a few with bounds no box can hold.
    void Bound(_TBCollisionNode* node, float side, float height)
    {
        const TBVector at = {Uniform(-side, side), Uniform(-height, height), Uniform(-side, side), 1};
        TBVector motion = {0, 0, 0, 1};
        float length = -1;
        if (node->flags & BCOLLNODE_MOVING) {
            const float reach = OneIn(5) ? 1e-4f : Uniform(0, 3);
            bmVectorSet(motion, Uniform(-reach, reach), Uniform(-reach, reach), Uniform(-reach, reach), 1);
            if (OneIn(4))
                length = OneIn(3) ? 0.0f : Uniform(0, 5);
        }
        bcCollisionNodePosition(node, at, motion, length);
        node->radius = Uniform(0.2f, 2.0f);
        if (OneIn(4)) {
            auto& box = *boxes.emplace_back(std::make_unique<_TBCollisionAABox>());
            const float half = node->radius * Uniform(0.5f, 1.2f);
            for (int a = 0; a < 3; ++a) {
                box.min[a] = node->endPosition[a] - half;
                box.max[a] = node->endPosition[a] + half;
            }
            node->box = &box;
        }
        if (OneIn(60)) {
            auto& plane = *planes.emplace_back(std::make_unique<_TBCollisionPlane>());
            bmVectorSet(plane.normal, 0, 1, 0, 0);
            plane.distance = Uniform(-height, 0);
            node->plane = &plane;
            node->radius = BCOLLNODE_UNBOUNDED;
        }
        switch (random() % 100) {
        case 0:
            node->radius = BCOLLNODE_UNBOUNDED;
            break;
        case 1:
            node->endPosition[1] = std::nanf("");
            break;
        case 2:
            node->radius = -1.0f;
            break;
        case 3:
            node->endPosition[0] = INFINITY;
            break;
        case 4:
            node->position[2] = node->endPosition[2] = 1e30f;
            break;
        case 5:
            node->radius = 0.0f;   // touching counts: a point on another's sphere
            break;
        default:
            break;
        }
    }

    // A seeded space of `bodies` body nodes, a flat list or a tree with
    // grouping nodes (one of which holds a long ring) and bodies under
    // bodies.
    void Populate(int bodies, bool tree, bool piled)
    {
        space = bCollisionSpaceCreate(tree ? BCOLLSPACE_TREE : BCOLLSPACE_FLATLIST);
        if (OneIn(3))
            space->flags |= BCOLLSPACEFLAG_NOSWEEP;
        const float side = 2.0f * std::cbrt(float(bodies)) + 1, height = piled ? 1.0f : side;
        std::vector<_TBCollisionNode*> parents;
        if (tree)
            for (int g = 0; g < bodies / 6 + 1; ++g) {
                const int flags = BCOLLNODE_AUTOBOUNDS | (OneIn(4) ? int(BCOLLNODE_NOSELFTEST) : 0) |
                                  (OneIn(6) ? int(BCOLLNODE_LEAFINPAIRS) : 0);
                _TBCollisionNode* group = bcCollisionNodeInit(nullptr, flags, nullptr);
                nodes.push_back(group);
                bcCollisionNodeAdd(space, group, g && OneIn(2) ? parents[random() % parents.size()] : nullptr);
                parents.push_back(group);
            }
        for (int i = 0; i < bodies; ++i) {
            static constexpr uint32_t kRare[] = {BCOLLNODE_NOBOUNDSTEST, BCOLLNODE_NOSIBLINGS, BCOLLNODE_NEVERPAIRED,
                                                 BCOLLNODE_NODESCENT, BCOLLNODE_LEAFINPAIRS};
            int flags = (OneIn(3) ? 0 : int(BCOLLNODE_DYNAMIC)) | (OneIn(2) ? int(BCOLLNODE_MOVING) : 0);
            for (uint32_t rare : kRare)
                if (OneIn(25))
                    flags |= int(rare);
            _TBCollisionNode* node = bcCollisionNodeInit(nullptr, flags, reinterpret_cast<void*>(uintptr_t(i + 1)));
            nodes.push_back(node);
            Bound(node, side, height);
            // Extra group and exclusion bits, and some asleep (group bit 16).
            bcCollisionNodeSetCollisionGroups(node, 0x1F10, int(random() & 0x1F10), 0xF00, int(random() & 0x300), 0, 0);
            _TBCollisionNode* parent = nullptr;
            if (tree && !OneIn(2))
                parent = OneIn(3) ? parents[0] : parents[random() % parents.size()];
            if (tree && OneIn(12) && i > 0)
                parent = nodes[nodes.size() - 2];   // the body made before: a body with children
            bcCollisionNodeAdd(space, node, parent);
        }
        bCollisionSpaceAutoUpdate(space);
    }

    // The reports of the walk every way: the walk over every later sibling,
    // the search where long rings go through the grid and the search where
    // every ring does; then the grid with a callback that stops the walk part
    // way.
    void CompareEveryWay(const std::string& round)
    {
        std::vector<uint32_t> flags;
        for (_TBCollisionNode* node : nodes)
            flags.push_back(node->flags);
        const auto restore = [&] {
            for (size_t i = 0; i < nodes.size(); ++i)
                nodes[i]->flags = flags[i];
        };
        Reports expected;
        const int expectedResult = CheckWithThreshold(space, INT_MAX, &expected);
        ASSERT_EQ(expectedResult, 0) << round;
        for (int threshold : {bCollSpaceGridRing, 2}) {
            restore();
            Reports found;
            EXPECT_EQ(CheckWithThreshold(space, threshold, &found), 0) << round;
            ASSERT_TRUE(found.list == expected.list)
                << round << ", threshold " << threshold << ": " << FirstDifference(expected.list, found.list);
        }
        // The reference walk itself, a copy of the old code, agrees.
        restore();
        Reports walked;
        EXPECT_EQ(WalkEverySibling(space, space->root->next, space->root, Record, &walked), 0);
        ASSERT_TRUE(walked.list == expected.list) << round << ": " << FirstDifference(expected.list, walked.list);
        reported += expected.list.size();
        if (expected.list.empty())
            return;
        // Stopped at a report part way: the same reports up to it, and -1.
        Reports stopped;
        stopped.stopAt = random() % expected.list.size() + 1;
        restore();
        ASSERT_EQ(CheckWithThreshold(space, 2, &stopped), -1) << round;
        std::vector<Report> prefix(expected.list.begin(), expected.list.begin() + long(stopped.stopAt));
        ASSERT_TRUE(stopped.list == prefix) << round << ": " << FirstDifference(prefix, stopped.list);
    }

    std::mt19937 random{44};
    _TBCollisionSpace* space = nullptr;
    std::vector<_TBCollisionNode*> nodes;
    std::vector<std::unique_ptr<_TBCollisionAABox>> boxes;
    std::vector<std::unique_ptr<_TBCollisionPlane>> planes;
    size_t reported = 0;
};

TEST_F(PairSearch, ReportsTheWalksPairsInItsOrderOnRandomSpaces)
{
    int round = 0;
    const int ring = bCollSpaceGridRing;
    for (int bodies : {3, 20, ring - 1, ring, ring + 1, 100, 400})
        for (int variant = 0; variant < 6; ++variant) {
            const bool tree = variant % 2, piled = variant / 2 == 1;
            Populate(bodies, tree, piled);
            CompareEveryWay("round " + std::to_string(round++) + " (" + std::to_string(bodies) + " bodies)");
            Clear();
            if (HasFatalFailure())
                return;
        }
    EXPECT_GT(reported, 5000u);
}

// A ring of spheres along the x axis, each touching the next; a node whose
// sphere, too large for the grid, reaches them all; and two nodes whose
// bounds test passes only by rounding: the sum of their radii rounds up to
// their distance, while the ends of their exact boxes miss by a unit in the
// last place.
TEST_F(PairSearch, FindsPairsAtTouchingDistanceAndOnesThatMeetByRounding)
{
    space = bCollisionSpaceCreate(BCOLLSPACE_TREE);
    const auto add = [this](float x, float y, float radius) {
        _TBCollisionNode* node =
            bcCollisionNodeInit(nullptr, BCOLLNODE_DYNAMIC, reinterpret_cast<void*>(uintptr_t(nodes.size() + 1)));
        nodes.push_back(node);
        const TBVector at = {x, y, 0, 1}, still = {0, 0, 0, 1};
        bcCollisionNodePosition(node, at, still, 0);
        node->radius = radius;
        bcCollisionNodeAdd(space, node, nullptr);
    };
    for (int i = 0; i < 40; ++i)
        add(float(i) * 2.0f, 0, 1.0f);
    add(39, 30, 60);
    add(0, 10, 6e-8f);                        // 1 + 6e-8 rounds to 1 + 2^-23
    add(std::nextafter(1.0f, 2.0f), 10, 1);   // 1 + 2^-23 away
    CompareEveryWay("a line");
    // 39 touching neighbours, the reaching node with all 42 others, and the
    // pair that meets by rounding.
    EXPECT_EQ(reported, 39u + 42u + 1u);
}

// The bounds test's distance against bmVectorDistance, on pairs whose
// distance is within a few units in the last place of the sum of the radii:
// the static and the swept tests pass exactly when the library's distance
// is no more than the reach.
TEST_F(PairSearch, TheBoundsTestsDistanceDecidesAsTheMathsLibrary)
{
    space = bCollisionSpaceCreate(BCOLLSPACE_TREE);
    _TBCollisionNode* a = bcCollisionNodeInit(nullptr, BCOLLNODE_DYNAMIC, this);
    _TBCollisionNode* b = bcCollisionNodeInit(nullptr, BCOLLNODE_DYNAMIC, this);
    nodes = {a, b};
    int passed = 0, failed = 0;
    for (int i = 0; i < 4000; ++i) {
        const bool swept = i % 2;
        const TBVector at = {Uniform(-50, 50), Uniform(-50, 50), Uniform(-50, 50), 1};
        const TBVector there = {Uniform(-50, 50), Uniform(-50, 50), Uniform(-50, 50), 1};
        const TBVector motion = {Uniform(-2, 2), Uniform(-2, 2), Uniform(-2, 2), 1};
        const TBVector still = {0, 0, 0, 1};
        bcCollisionNodeSetFlags(a, BCOLLNODE_MOVING, swept ? int(BCOLLNODE_MOVING) : 0);
        bcCollisionNodePosition(a, at, swept ? motion : still, -1);
        bcCollisionNodePosition(b, there, still, 0);
        TBVector centre;
        for (int k = 0; k < 3; ++k)
            centre[k] = swept ? a->position[k] + a->motion[k] * 0.5f : a->endPosition[k];
        const float distance = bmVectorDistance(centre, b->endPosition);
        a->radius = Uniform(0, distance);
        // b's radius a few units in the last place either side of touching.
        const float extra = swept ? a->motionLength * 0.5f : 0.0f;
        b->radius = distance - (a->radius + extra);
        for (int step = int(random() % 7) - 3; step != 0; step += step > 0 ? -1 : 1)
            b->radius = std::nextafter(b->radius, step > 0 ? INFINITY : 0.0f);
        const bool expected = !(distance > a->radius + extra + b->radius);
        ASSERT_EQ(bCollisionSpaceBoundsCheck(space, a, b), expected ? 1 : 0) << "pair " << i;
        (expected ? passed : failed)++;
    }
    EXPECT_GT(passed, 1000);
    EXPECT_GT(failed, 1000);
}

// Piles of mixed bodies and rag dolls on a floor in a pit of static boxes.
class PairSearchReplay : public SystemTest {
protected:
    // The poses of every body after a hundred frames of a seeded pit.
    std::vector<_TBBody> Run(uint32_t seed)
    {
        _TBSimulation* sim = World(0, 6000, 400);
        bcSimulationSetMethod(sim, BSIMMETHOD_SOLVED, 1, 0, 0, 1.0f / 240);
        Floor(sim);
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        std::vector<_TBBody*> made;
        const _TBCollisionBox wall = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0.5f, 2, 6, 1}};
        for (float x : {-6.5f, 6.5f}) {
            _TBBody* body = Body(Geometry(BBODYTYPE_BOX, Keep(wall), 0), {x, 2, 0}, nullptr, 0);
            bcSimulationAddBody(sim, body, nullptr, nullptr);
        }
        for (int i = 0; i < 300; ++i) {
            const float size = 0.25f + 0.1f * (unit(random) + 1);
            TBQuaternion q;
            Turn(q, 0.6f, 0.8f, 0.0f, 3 * unit(random));
            _TBCollisionGeometry* geom = nullptr;
            if (i % 3 == 0) {
                geom = Sphere(0, 0, 0, size, 1);
            } else if (i % 3 == 1) {
                _TBCollisionBox box = {{0, 0, 0, 1}, {0, 0, 0, 1}, {size, size, size, 1}};
                bmQuatCopy(box.orientation, q);
                geom = Geometry(BBODYTYPE_BOX, Keep(box), 1);
            } else {
                _TBCollisionCapsule capsule = {{0, 0, 0, 1}, {0, 0, 0, 1}, size * 0.6f, size * 2};
                bmQuatCopy(capsule.orientation, q);
                geom = Geometry(BBODYTYPE_CAPSULE, Keep(capsule), 1);
            }
            _TBBody* body =
                Body(geom, {5 * unit(random), 1 + 0.2f * float(i % 60), 5 * unit(random)}, q, BBODYFLAG_MOVING);
            bcSimulationAddBody(sim, body, nullptr, nullptr);
            const TBVector velocity = {2 * unit(random), 0, 2 * unit(random), 1};
            bcBodySetVelocity(body, velocity, BBODYSPACE_WORLD);
            made.push_back(body);
        }
        std::vector<_TBSimulationSystem*> dolls;
        for (int d = 0; d < 2; ++d) {
            _TBSimulationSystem* doll = Make(Load(DiscRagdoll()));
            const TBVector at = {float(d) * 3 - 1.5f, 14, 0, 1};
            bcSystemSetPosition(doll, at, BSYSTEMPOS_ORIGIN, 1, 0);
            bcSimulationAddSystem(sim, doll, nullptr, nullptr);
            dolls.push_back(doll);
            made.insert(made.end(), doll->bodies, doll->bodies + doll->bodyCount);
        }
        for (int frame = 0; frame < 100; ++frame)
            bcSimulationStep(sim, 1.0f / 60, -1, 8, 0);
        std::vector<_TBBody> poses;
        for (_TBBody* body : made)
            poses.push_back(*body);
        for (_TBSimulationSystem* doll : dolls)
            bcSimulationRemoveSystem(sim, doll);
        return poses;
    }
};

TEST_F(PairSearchReplay, APitOfPilesEndsBitIdenticalWithTheSearchAndTheWalk)
{
    const int kept = bCollSpaceGridRing;
    bCollSpaceGridRing = INT_MAX;
    const std::vector<_TBBody> walked = Run(44);
    bCollSpaceGridRing = 2;
    const std::vector<_TBBody> searched = Run(44);
    bCollSpaceGridRing = kept;
    ASSERT_EQ(walked.size(), searched.size());
    int asleep = 0, settled = 0;
    for (size_t i = 0; i < walked.size(); ++i) {
        SCOPED_TRACE(i);
        const _TBBody& a = walked[i];
        const _TBBody& b = searched[i];
        for (auto field : {&_TBBody::position, &_TBBody::orientation, &_TBBody::velocity, &_TBBody::angularVelocity})
            ASSERT_EQ(std::memcmp(a.*field, b.*field, sizeof(TBVector)), 0);
        ASSERT_EQ(a.state, b.state);
        asleep += (a.state & BBODYSTATE_DISABLED) != 0;
        settled += a.position[1] < 1.5f;
    }
    // The scene does what it is for: bodies land in piles and some sleep.
    EXPECT_GT(settled, 150);
    EXPECT_GT(asleep, 0);
}

}   // namespace
