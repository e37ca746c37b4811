// Rays and swept volumes through a simulation: the nearest hit whatever
// order the space walks the bodies in, its time as a fraction of the query
// as cast, a start inside a body, queries that only count, per-body
// callbacks that end the walk, and the bound on the hits one body gives;
// spheres, boxes and capsules swept, rays onto boxes and meshes.
#include <functional>

#include "bSimulationTestEnv.h"

namespace {

constexpr int kNearest = BSIMQUERY_NEAREST | BCOLLREQ_TIME | BCOLLREQ_POINT | BCOLLREQ_NORMAL;

struct Seen {
    std::vector<_TBBody*> bodies;
    int stopAfter = 0;   // the callback ends the walk after this many (0: never)
};

int RecordRay(_TBSimulation*, _TBBody* body, const float*, const float*, _TBCollision*, int count, void* user)
{
    EXPECT_GT(count, 0);
    auto* seen = static_cast<Seen*>(user);
    seen->bodies.push_back(body);
    return seen->stopAfter && int(seen->bodies.size()) >= seen->stopAfter;
}

int RecordSweep(_TBSimulation* sim, _TBBody* body, EBBodyType, _UBGeometryType, float*, _TBCollision* hits, int count,
                void* user)
{
    return RecordRay(sim, body, nullptr, nullptr, hits, count, user);
}

class Queries : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        sim = World(0);
    }

    // Static balls of radius 0.5 at the x positions, added in that order.
    std::vector<_TBBody*> Balls(std::initializer_list<float> xs)
    {
        std::vector<_TBBody*> made;
        for (float x : xs)
            made.push_back(Ball(sim, {x, 0, 0}, 0.5f, 1, 0));
        return made;
    }

    int Cast(float x0, float length, int flags, _TBCollision* results, int max, _TBBody** hit,
             TBSimRayCallback callback = nullptr)
    {
        TBVector start = {x0, 0, 0, 1}, vector = {length, 0, 0, 1};
        return bcSimulationCheckRayCollisions(sim, start, vector, flags, callback, &seen, max, 0, 0, results, hit);
    }

    _TBSimulation* sim = nullptr;
    Seen seen;
};

TEST_F(Queries, ARayFindsTheNearestBodyWhateverTheOrder)
{
    // Three balls along +x; the nearest surface is at 2.5 of a ray of 10.
    for (auto order : {std::initializer_list<float>{3, 6, 9}, {9, 6, 3}, {6, 9, 3}}) {
        SCOPED_TRACE(testing::Message() << order.begin()[0]);
        sim = World(0);
        const std::vector<_TBBody*> balls = Balls(order);
        _TBBody* nearest = nullptr;
        for (size_t i = 0; i < balls.size(); ++i)
            if (balls[i]->position[0] == 3)
                nearest = balls[i];
        _TBCollision hits[4];
        _TBBody* hit = nullptr;
        seen = {};
        ASSERT_EQ(Cast(0, 10, kNearest, hits, 4, &hit, RecordRay), 1);
        EXPECT_EQ(hit, nearest);
        EXPECT_NEAR(hits[0].time, 0.25f, 1e-5f);   // a fraction of the ray as cast
        ExpectFloats(hits[0].point, {2.5f, 0, 0}, 1e-5f);
        ExpectFloats(hits[0].normal, {-1, 0, 0}, 1e-5f);
        // The callback hears of the nearest body alone, once.
        ASSERT_EQ(seen.bodies.size(), 1u);
        EXPECT_EQ(seen.bodies[0], nearest);
    }
}

TEST_F(Queries, NearestTimesAreFractionsOfTheRayAsCast)
{
    // (start, length, time): the ball of radius 0.5 at x = 6.
    struct Case {
        float start, length, time;
    };
    const Case cases[] = {{0, 10, 0.55f}, {0, 22, 0.25f}, {5, 1, 0.5f}, {1, 4.5f, 1.0f}};
    Balls({6, 20});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.length);
        _TBCollision hits[2];
        _TBBody* hit = nullptr;
        ASSERT_EQ(Cast(c.start, c.length, kNearest, hits, 2, &hit), 1);
        EXPECT_NEAR(hits[0].time, c.time, 1e-5f);
        EXPECT_EQ(hit->position[0], 6);
    }
}

TEST_F(Queries, ARayStartingInsideABodyEndsAtOnce)
{
    Balls({0, 3});
    _TBCollision hits[2];
    _TBBody* hit = nullptr;
    ASSERT_EQ(Cast(0.2f, 10, kNearest, hits, 2, &hit), 1);
    EXPECT_EQ(hit->position[0], 0);
    EXPECT_EQ(hits[0].time, 0.0f);
}

TEST_F(Queries, ARayThatMeetsNothingCallsNothing)
{
    Balls({-5});
    _TBCollision hits[2];
    _TBBody* untouched = reinterpret_cast<_TBBody*>(&seen);
    _TBBody* hit = untouched;
    for (int flags : {kNearest, int(BCOLLREQ_TIME)}) {
        EXPECT_EQ(Cast(0, 4, flags, hits, 2, &hit, RecordRay), 0);
        EXPECT_EQ(hit, untouched);
        EXPECT_TRUE(seen.bodies.empty());
    }
    // A max of 0 or less hits nothing, though a body is in the way.
    Balls({2});
    for (int max : {0, -1}) {
        EXPECT_EQ(Cast(0, 4, kNearest, hits, max, &hit, RecordRay), 0);
        EXPECT_EQ(hit, untouched);
        EXPECT_TRUE(seen.bodies.empty());
    }
}

TEST_F(Queries, EveryBodyHitIsToldUntilTheCallbackEndsTheWalk)
{
    Balls({3, 6, 9});
    _TBCollision hits[2];
    EXPECT_EQ(Cast(0, 10, BCOLLREQ_TIME, hits, 2, nullptr, RecordRay), 1);
    EXPECT_EQ(seen.bodies.size(), 3u);
    seen = {};
    seen.stopAfter = 2;
    Cast(0, 10, BCOLLREQ_TIME, hits, 2, nullptr, RecordRay);
    EXPECT_EQ(seen.bodies.size(), 2u);
    // Without a callback or an array the ray only counts: the last body's hits.
    EXPECT_EQ(Cast(0, 10, BCOLLREQ_TIME, nullptr, 2, nullptr), 1);
    EXPECT_EQ(Cast(0, 10, kNearest, nullptr, 2, nullptr), 1);
}

TEST_F(Queries, NoBodyGivesARayMoreThanEightHits)
{
    // Ten balls of one composite body along the ray: each child gives a hit
    // while there is room, and there is room for eight whatever max says.
    _TBCollisionGeometry* combined = nullptr;
    for (int i = 0; i < 10; ++i) {
        const TBVector at = {float(2 * i), 0, 0, 1};
        combined = bcCollisionGeometryAttach(combined, Sphere(0, 0, 0, 0.5f, 1), at, nullptr, 10);
    }
    geometries.push_back(combined);
    _TBBody* row = Body(combined, {2, 0, 0}, nullptr, 0);
    bcSimulationAddBody(sim, row, nullptr, nullptr);
    _TBCollision hits[20];
    for (_TBCollision& h : hits)
        h.depth = -7;   // untouched records keep it
    EXPECT_EQ(Cast(0, 40, BCOLLREQ_TIME | BCOLLREQ_POINT, hits, 20, nullptr, RecordRay), BSIMQUERY_MAXHITS);
    for (int i = BSIMQUERY_MAXHITS; i < 20; ++i)
        EXPECT_EQ(hits[i].depth, -7) << i;
    // And a query keeping its own eight records takes no more either.
    EXPECT_EQ(Cast(0, 40, BCOLLREQ_TIME, nullptr, 20, nullptr, RecordRay), BSIMQUERY_MAXHITS);
}

TEST_F(Queries, ASweptSphereFindsTheNearestBody)
{
    Balls({4, 8});
    _TBCollisionSphere probe = SphereAt(0, 0, 0, 0.5f);
    _UBGeometryType primitive;
    primitive.sphere = &probe;
    TBVector motion = {10, 0, 0, 1};
    _TBCollision hits[4];
    _TBBody* hit = nullptr;
    // A moving sphere meets a sphere twice, going in and coming out; the
    // nearest comes first.
    ASSERT_EQ(bcSimulationCheckSweptVolumeCollisions(sim, BBODYTYPE_SPHERE, primitive, motion, kNearest, RecordSweep,
                                                     &seen, 4, 0, 0, hits, &hit),
              2);
    EXPECT_EQ(hit->position[0], 4);
    EXPECT_NEAR(hits[0].time, 0.3f, 1e-5f);
    ASSERT_EQ(seen.bodies.size(), 1u);
    // Every body the sweep meets, without nearest mode.
    seen = {};
    bcSimulationCheckSweptVolumeCollisions(sim, BBODYTYPE_SPHERE, primitive, motion, BCOLLREQ_TIME, RecordSweep, &seen,
                                           4, 0, 0, hits, nullptr);
    EXPECT_EQ(seen.bodies.size(), 2u);
    // At rest it meets what it overlaps.
    probe.centre[0] = 7.5f;
    EXPECT_EQ(bcSimulationCheckSweptVolumeCollisions(sim, BBODYTYPE_SPHERE, primitive, nullptr, BCOLLREQ_DEPTH, nullptr,
                                                     nullptr, 4, 0, 0, hits, &hit),
              1);
    EXPECT_NEAR(hits[0].depth, 0.5f, 1e-5f);
    // A kind without a bounding rule sweeps nothing; nor does a max of 0.
    _TBCollisionPoint point = {{0, 0, 0, 1}};
    primitive.point = &point;
    EXPECT_EQ(bcSimulationCheckSweptVolumeCollisions(sim, BBODYTYPE_POINT, primitive, motion, kNearest, nullptr,
                                                     nullptr, 4, 0, 0, hits, nullptr),
              0);
    primitive.sphere = &probe;
    EXPECT_EQ(bcSimulationCheckSweptVolumeCollisions(sim, BBODYTYPE_SPHERE, primitive, motion, kNearest, nullptr,
                                                     nullptr, 0, 0, 0, hits, nullptr),
              0);
}

TEST_F(Queries, SweptBoxesAndCapsulesFindTheNearestBodyToo)
{
    // A box and an upright capsule, each reaching 0.5 ahead of its centre,
    // moved 10 along x: they meet the ball at 4 (radius 0.5) at 3 / 10.
    Balls({8, 4});
    _TBCollisionBox box = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0.5f, 0.5f, 0.5f, 1}};
    _TBCollisionCapsule capsule = {{0, -0.5f, 0, 1}, {0, 0, 0, 1}, 0.5f, 1};
    struct Case {
        EBBodyType kind;
        void* primitive;
    };
    for (const Case& c : {Case{BBODYTYPE_BOX, &box}, Case{BBODYTYPE_CAPSULE, &capsule}}) {
        SCOPED_TRACE(c.kind);
        _UBGeometryType primitive;
        primitive.data = c.primitive;
        TBVector motion = {10, 0, 0, 1};
        _TBCollision hits[4];
        _TBBody* hit = nullptr;
        seen = {};
        ASSERT_GE(bcSimulationCheckSweptVolumeCollisions(sim, c.kind, primitive, motion, kNearest, RecordSweep, &seen,
                                                         4, 0, 0, hits, &hit),
                  1);
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(hit->position[0], 4);
        EXPECT_NEAR(hits[0].time, 0.3f, 1e-4f);
        EXPECT_EQ(seen.bodies.size(), 1u);
    }
}

TEST_F(Queries, ARayFindsABoxAndAMesh)
{
    // Cast down from (1.5, 10, 1.5): the top of a box at height 3 is met
    // after 6.5 of 20, the flat mesh at height 0 (under the box) after 10.
    MeshBody(sim, Terrain(4, 1, 0, CmesKind::Tree));
    const _TBCollisionBox shape = {{0, 0, 0, 1}, {0, 0, 0, 1}, {1, 0.5f, 1, 1}};
    _TBBody* box = Body(Geometry(BBODYTYPE_BOX, Keep(shape), 1), {1.5f, 3, 1.5f}, nullptr, 0);
    bcSimulationAddBody(sim, box, nullptr, nullptr);
    TBVector start = {1.5f, 10, 1.5f, 1}, down = {0, -20, 0, 1};
    _TBCollision hits[8];
    _TBBody* hit = nullptr;
    ASSERT_GE(bcSimulationCheckRayCollisions(sim, start, down, kNearest, nullptr, nullptr, 8, 0, 0, hits, &hit), 1);
    EXPECT_EQ(hit, box);
    EXPECT_NEAR(hits[0].time, 6.5f / 20, 1e-5f);
    ExpectFloats(hits[0].normal, {0, 1, 0}, 1e-5f);
    // Without the box, the mesh.
    bcSimulationRemoveBody(sim, box);
    hit = nullptr;
    ASSERT_GE(bcSimulationCheckRayCollisions(sim, start, down, kNearest, nullptr, nullptr, 8, 0, 0, hits, &hit), 1);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->geometry->type, BBODYTYPE_MESH);
    EXPECT_NEAR(hits[0].time, 0.5f, 1e-5f);
    ExpectFloats(hits[0].point, {1.5f, 0, 1.5f}, 1e-5f);
}

TEST_F(Queries, GroupsKeepARayFromWhatItExcludes)
{
    Balls({3});
    _TBCollision hits[2];
    TBVector start = {0, 0, 0, 1}, vector = {10, 0, 0, 1};
    // A static node carries group 1.
    EXPECT_EQ(bcSimulationCheckRayCollisions(sim, start, vector, kNearest, nullptr, nullptr, 2, 0, 1, hits, nullptr), 0);
    EXPECT_EQ(bcSimulationCheckRayCollisions(sim, start, vector, kNearest, nullptr, nullptr, 2, 0, 2, hits, nullptr), 1);
}

}   // namespace
