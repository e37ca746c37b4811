// Collision checking: the rules that let two bodies collide, the pair test
// of two bodies and the cleaning of its results (the point cap against
// meshes, normal snapping, the bounds filter, duplicate marks, the user kind
// and composite bodies, on planes and tree meshes), and the test of one pair
// in the collision phase with its callbacks, detection-only and
// callbacks-only bodies and a full record array.
#include <cmath>
#include <cstring>
#include <functional>

#include "bActor/bActorTypes.h"
#include "bCollision/bCollide.h"
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bSystem.h"
#include "bSimulationTestEnv.h"

namespace {

class Checking : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        sim = World(BSIMCREATE_NEVERSLEEP);
    }

    // A dynamic body of spheres of the radius at the positions.
    _TBBody* Cluster(std::initializer_list<std::array<float, 3>> at, float radius, std::initializer_list<float> where)
    {
        _TBCollisionGeometry* combined = nullptr;
        for (const auto& p : at) {
            const TBVector position = {p[0], p[1], p[2], 1};
            combined = bcCollisionGeometryAttach(combined, Sphere(0, 0, 0, radius, 1), position, nullptr, int(at.size()));
        }
        geometries.push_back(combined);
        _TBBody* body = Body(combined, where, nullptr, BBODYFLAG_MOVING);
        bcSimulationAddBody(sim, body, nullptr, nullptr);
        return body;
    }

    // Places the awake bodies as the collision phase does, testing no pair.
    void Place()
    {
        const TBSimCollisionCheckCallback check = sim->collisionCheckCallback;
        sim->collisionCheckCallback = [](_TBBody*, _TBBody*) { return 0; };
        bCheckCollisions(sim);
        sim->collisionCheckCallback = check;
    }

    // Places the awake bodies and tests the pair, first as given.
    int Check(_TBBody* first, _TBBody* second)
    {
        Place();
        return bCheckCollision(sim, first, second);
    }

    _TBSimulation* sim = nullptr;
};

// Two bodies in the states a rule looks at.
struct RulePair {
    _TBBody* a;
    _TBBody* b;
    _TBSimulationSystem* systemA;
    _TBSimulationSystem* systemB;
    _TBBodyActorData* actorA;
    _TBBodyActorData* actorB;
};

TEST_F(Checking, TheTenRulesOfACollision)
{
    _TBBody* a = Ball(sim, {0, 0, 0});
    _TBBody* b = Ball(sim, {5, 0, 0});
    _TBSimulationSystem one{}, two{};
    _TBBodyActorData actorA{}, actorB{};
    _TBActorNodeInstance n1{}, n2{}, n3{}, n4{};
    n2.parent = &n1;
    const RulePair pair = {a, b, &one, &two, &actorA, &actorB};
    // Every case starts from two bodies of one system with actor records on
    // unrelated nodes, the system keeping adjacent nodes apart.
    const auto reset = [&] {
        for (_TBBody* body : {a, b}) {
            body->flags &= ~uint32_t(BBODYFLAG_EXCLUSIONID | BBODYFLAG_NOCOLLISIONWITHSYSTEM |
                                     BBODYFLAG_NOCOLLISIONWITHSYSTEMTYPE);
            body->collisionExclusionId = 0;
            body->systemType = 1;
            body->system = &one;
        }
        one.flags = BSYSTEMFLAG_ADJACENTAPART;
        actorA = {0, nullptr, &n3, &n1};
        actorB = {0, nullptr, &n4, &n4};
        a->actorData = &actorA;
        b->actorData = &actorB;
    };
    struct Case {
        const char* what;
        std::function<void(const RulePair&)> change;
        int expected;
    };
    const Case cases[] = {
        {"unrelated nodes of one system", [](const RulePair&) {}, 1},
        {"one joint group with the flag",
         [](const RulePair& p) {
             p.a->flags |= BBODYFLAG_EXCLUSIONID;
             p.a->collisionExclusionId = p.b->collisionExclusionId = 3;
         },
         0},
        {"one joint group without the flag",
         [](const RulePair& p) { p.a->collisionExclusionId = p.b->collisionExclusionId = 3; }, 1},
        {"joint group 0 with the flag",
         [](const RulePair& p) { p.a->flags |= BBODYFLAG_EXCLUSIONID; }, 1},
        {"different system groups",
         [](const RulePair& p) {
             p.b->systemType = 2;
             p.a->flags |= BBODYFLAG_NOCOLLISIONWITHSYSTEMTYPE | BBODYFLAG_NOCOLLISIONWITHSYSTEM;
             p.actorA->secondNode = p.actorB->secondNode;
         },
         1},
        {"the first body in no system",
         [](const RulePair& p) {
             p.a->system = nullptr;
             p.a->flags |= BBODYFLAG_NOCOLLISIONWITHSYSTEMTYPE;
         },
         1},
        {"one system group with the flag", [](const RulePair& p) { p.b->flags |= BBODYFLAG_NOCOLLISIONWITHSYSTEMTYPE; }, 0},
        {"different systems",
         [](const RulePair& p) {
             p.b->system = p.systemB;
             p.a->flags |= BBODYFLAG_NOCOLLISIONWITHSYSTEM;
         },
         1},
        {"one system with the flag", [](const RulePair& p) { p.a->flags |= BBODYFLAG_NOCOLLISIONWITHSYSTEM; }, 0},
        {"a body without an actor record",
         [](const RulePair& p) {
             p.b->actorData = nullptr;
             p.actorA->flags = BACTORFLAG_FOLLOW;
         },
         1},
        {"both following their nodes",
         [](const RulePair& p) { p.actorA->flags = p.actorB->flags = BACTORFLAG_FOLLOW; }, 0},
        {"one following its node", [](const RulePair& p) { p.actorA->flags = BACTORFLAG_FOLLOW; }, 1},
        {"adjacent nodes, system not keeping them apart",
         [](const RulePair& p) {
             p.systemA->flags = 0;
             p.actorB->secondNode = p.actorA->secondNode;
         },
         1},
        {"the same parent node", [](const RulePair& p) { p.actorB->secondNode = p.actorA->secondNode; }, 0},
        {"both without a parent node",
         [](const RulePair& p) { p.actorA->secondNode = p.actorB->secondNode = nullptr; }, 0},
        {"the first's child is the second's parent",
         [](const RulePair& p) { p.actorB->secondNode = p.actorA->node; }, 0},
        {"the first's parent is the second's child",
         [](const RulePair& p) { p.actorB->node = p.actorA->secondNode; }, 0},
        {"the second's parent hangs below the first's",
         [&](const RulePair& p) { p.actorB->secondNode = &n2; }, 0},
        {"the first's parent hangs below the second's",
         [&](const RulePair& p) {
             p.actorA->secondNode = &n2;
             p.actorB->secondNode = &n1;
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        c.change(pair);
        EXPECT_EQ(bAllowCollision(a, b), c.expected);
    }
    for (_TBBody* body : {a, b}) {
        body->actorData = nullptr;
        body->system = nullptr;
        body->systemType = 0;
    }
}

TEST_F(Checking, NormalsSnapByTheLargerTolerance)
{
    _TBBody* user = UserBody(sim);
    _TBBody* other = Ball(sim, {0, 0, 0});
    struct Case {
        float vertical, horizontal;
        std::array<float, 3> in, out;
    };
    const float s = 1 / std::sqrt(2.0f);
    const Case cases[] = {
        {0.001f, 0, {0.01f, 0.9999f, 0}, {0, 1, 0}},
        {0.001f, 0, {0, -0.9995f, 0.0316f}, {0, -1, 0}},
        {0.001f, 0, {0.1f, 0.995f, 0}, {0.1f, 0.995f, 0}},
        {0, 0.05f, {0.7f, 0.03f, 0.7f}, {s, 0, s}},
        {0, 0.05f, {0.6f, 0.8f, 0}, {0.6f, 0.8f, 0}},
        {0, 0, {0.01f, 0.9999f, 0}, {0.01f, 0.9999f, 0}},
        // A normal with nothing left across becomes zero, never NaN.
        {0, 0.5f, {0, 0.3f, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.vertical << " " << c.horizontal << " " << c.in[1]);
        gUser.normals = {c.in};
        // The larger of the two bodies' tolerances counts.
        user->collisionTolerance = 0;
        other->collisionTolerance = c.vertical;
        user->collisionTolerance2 = c.horizontal;
        other->collisionTolerance2 = c.horizontal / 2;
        _TBCollision out[4];
        ASSERT_EQ(bSimulationCollide(user, other, nullptr, nullptr, nullptr, BCOLLREQ_NORMAL, out, 4, 0), 1);
        ExpectFloats(out[0].normal, {c.out[0], c.out[1], c.out[2]}, 1e-6f);
        EXPECT_FALSE(out[0].startedInside & BSIMCOLL_DUPLICATE);
    }
}

TEST_F(Checking, TheUserKindTestsThePairItself)
{
    _TBBody* user = UserBody(sim);
    _TBBody* ball = Ball(sim, {0, 0, 0});
    gUser.normals = {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}};
    _TBCollision out[8];
    // As first or second body, the function gets the pair in its order and
    // no more room than there is.
    EXPECT_EQ(bSimulationCollide(user, ball, nullptr, nullptr, nullptr, BCOLLREQ_NORMAL, out, 8, 0), 3);
    EXPECT_EQ(gUser.first, user);
    EXPECT_EQ(bSimulationCollide(ball, user, nullptr, nullptr, nullptr, BCOLLREQ_NORMAL, out, 2, 0), 2);
    EXPECT_EQ(gUser.first, ball);
    EXPECT_EQ(gUser.second, user);
    // Without a test function: no collision.
    _TBBody* mute = UserBody(sim, false);
    EXPECT_EQ(bSimulationCollide(mute, ball, nullptr, nullptr, nullptr, BCOLLREQ_NORMAL, out, 8, 0), 0);
    EXPECT_EQ(bSimulationCollide(ball, mute, nullptr, nullptr, nullptr, BCOLLREQ_NORMAL, out, 8, 0), 0);
}

TEST_F(Checking, StaticBoundsDropHitsOutsideThem)
{
    _TBBody* user = UserBody(sim);
    // A static ball at the origin keeps a box of its own: (-1, -1, -1) to (1, 1, 1).
    _TBBody* ball = Ball(sim, {0, 0, 0}, 1, 1, 0);
    ASSERT_TRUE(ball->flags & BBODYFLAG_AABOUNDINGBOX);
    gUser.normals = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
    gUser.points = {{0.5f, 0, 0}, {1.5f, 0, 0}, {0.9f, 0.9f, 0}};   // inside; outside the box; outside the radius
    _TBCollision out[8];
    EXPECT_EQ(bSimulationCollide(user, ball, nullptr, nullptr, nullptr, BCOLLREQ_POINT, out, 8, 0), 3);
    ASSERT_EQ(bSimulationCollide(user, ball, nullptr, nullptr, nullptr, BCOLLREQ_POINT, out, 8, BSIMCOLLIDE_INBOUNDS),
              1);
    ExpectFloats(out[0].point, {0.5f, 0, 0});
    // A dynamic second body is not filtered.
    bcBodySetFlags(ball, BBODYFLAG_MOVING, BBODYFLAG_MOVING);
    EXPECT_EQ(bSimulationCollide(user, ball, nullptr, nullptr, nullptr, BCOLLREQ_POINT, out, 8, BSIMCOLLIDE_INBOUNDS),
              3);
}

TEST_F(Checking, ACompositeBodyTestsEachChild)
{
    _TBBody* floor = Floor(sim);
    // The two lower spheres touch the floor, each 0.1 deep.
    _TBBody* cluster = Cluster({{-1, 0, 0}, {1, 0, 0}, {0, 3, 0}}, 0.5f, {0, 0.4f, 0});
    std::memset(bSimNoofCollisionTests, 0, sizeof bSimNoofCollisionTests);
    ASSERT_EQ(Check(cluster, floor), 2);
    ASSERT_EQ(sim->collisionCount, 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(sim->collisions[i].collision.depth, 0.1f, 1e-5f);
        EXPECT_EQ(sim->collisions[i].body1, cluster);
        EXPECT_EQ(sim->collisions[i].flags, BSIMCOLLFLAG_NEW);
    }
    EXPECT_EQ(bSimNoofCollisionTests[BBODYTYPE_SPHERE][BBODYTYPE_PLANE], 3);
    // Room for one: the tests stop when it is used.
    _TBCollision out[1];
    EXPECT_EQ(bSimulationCollide(cluster, floor, nullptr, nullptr, nullptr, BCOLLREQ_DEPTH, out, 1, 0), 1);
}

TEST_F(Checking, CoplanarFloorPiecesGiveOneUnmarkedCollision)
{
    // Two static triangles of one floor meeting along x = 0; a ball resting
    // on the seam touches both at one point.
    const _TBCollisionTriangle left = {{{0, 0, -4, 1}, {-4, 0, 0, 1}, {0, 0, 4, 1}}, {0, 1, 0, 1}};
    const _TBCollisionTriangle right = {{{0, 0, 4, 1}, {4, 0, 0, 1}, {0, 0, -4, 1}}, {0, 1, 0, 1}};
    for (const _TBCollisionTriangle* t : {&left, &right}) {
        _TBBody* piece = Body(Geometry(BBODYTYPE_TRIANGLE, Keep(*t), 0), {0, 0, 0}, nullptr, 0);
        bcSimulationAddBody(sim, piece, nullptr, nullptr);
    }
    _TBBody* ball = Ball(sim, {0, 0.45f, 0});
    bCheckCollisions(sim);
    ASSERT_EQ(sim->collisionCount, 2);
    const bool first = sim->collisions[0].collision.startedInside & BSIMCOLL_DUPLICATE;
    const bool second = sim->collisions[1].collision.startedInside & BSIMCOLL_DUPLICATE;
    EXPECT_NE(first, second) << "exactly one is a duplicate";
    EXPECT_TRUE(second) << "of equal depths, the later";
    // Turned off, neither is marked.
    bSimIgnoreDuplicateCollisions = 0;
    bCheckCollisions(sim);
    bSimIgnoreDuplicateCollisions = 1;
    ASSERT_EQ(sim->collisionCount, 2);
    EXPECT_FALSE((sim->collisions[0].collision.startedInside | sim->collisions[1].collision.startedInside) &
                 BSIMCOLL_DUPLICATE);
    // A step answers only the unmarked one: the ball rests on one contact's
    // force, as it would on one floor.
    int answered = 0;
    sim->userData = &answered;
    sim->penetrationResponseCallback = [](_TBSimulation* s, _TBSimulationContact* contact, float length) {
        ++*static_cast<int*>(s->userData);
        bSimulationSimplePenetrationResponse(s, contact, length);
    };
    bSimulationSubStep(sim, 1.0f / 240, -1, 8, 0);
    bSimulationSubStep(sim, 1.0f / 240, -1, 8, 0);
    EXPECT_EQ(sim->contactsInUse, 2);
    EXPECT_EQ(answered, 1);
    // Refreshed sub-step after sub-step, never both contacts are answered
    // and one stays unmarked: the ball comes to rest on the seam, 9.8 / 2000
    // deep, as on one floor.
    for (int i = 0; i < 1200; ++i) {
        answered = 0;
        bSimulationSubStep(sim, 1.0f / 240, -1, 8, 0);
        ASSERT_LE(answered, 1) << "sub-step " << i;
    }
    EXPECT_EQ(answered, 1);
    EXPECT_NEAR(ball->position[1], 0.5f - 9.8f / 2000, 1e-3f);
}

// Count the bodies' collision callbacks; reject while gReject is set.
int gCalls = 0;
bool gReject = false;
int CountingCallback(_TBSimulation*, _TBBody*, _TBBody*, _TBSimulationCollision*, int count)
{
    EXPECT_GT(count, 0);
    ++gCalls;
    return gReject ? 0 : 1;
}
int OtherCountingCallback(_TBSimulation* sim, _TBBody* self, _TBBody* other, _TBSimulationCollision* first,
                          int count)
{
    return CountingCallback(sim, self, other, first, count);
}

TEST_F(Checking, CallbacksAndMethodsDecideWhatIsRecorded)
{
    _TBBody* floor = Floor(sim);
    _TBBody* ball = Ball(sim, {0, 0.4f, 0});
    struct Case {
        const char* what;
        uint32_t method;        // set on the ball
        bool callbacks;         // both bodies have one
        bool reject;
        int result, records, calls;
    };
    const Case cases[] = {
        {"plain", 0, false, false, 1, 1, 0},
        {"with callbacks", 0, true, false, 1, 1, 2},
        {"rejected by a callback", 0, true, true, 0, 0, 1},
        {"callbacks only", BBODYMETHOD_CALLBACKSONLY, true, false, 0, 0, 2},
        {"detection only", BBODYMETHOD_DETECTIONONLY, true, false, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gCalls = 0;
        gReject = c.reject;
        bcBodySetMethodFlags(ball, BBODYMETHOD_CALLBACKSONLY | BBODYMETHOD_DETECTIONONLY, c.method);
        ball->collisionCallback = c.callbacks ? CountingCallback : nullptr;
        floor->collisionCallback = c.callbacks ? OtherCountingCallback : nullptr;
        EXPECT_EQ(Check(ball, floor), c.result);
        EXPECT_EQ(sim->collisionCount, c.records);
        EXPECT_EQ(gCalls, c.calls);
    }
    // A shared callback is called once.
    gCalls = 0;
    gReject = false;
    bcBodySetMethodFlags(ball, 0xFFFFFFFF, 0xFFFF);
    floor->collisionCallback = CountingCallback;
    ball->collisionCallback = CountingCallback;
    Check(ball, floor);
    EXPECT_EQ(gCalls, 1);
    // The simulation's check callback vetoes the pair before any test.
    sim->collisionCheckCallback = [](_TBBody*, _TBBody*) { return 0; };
    gCalls = 0;
    std::memset(bSimNoofCollisionTests, 0, sizeof bSimNoofCollisionTests);
    bCheckCollisions(sim);
    EXPECT_EQ(sim->collisionCount, 0);
    EXPECT_EQ(gCalls, 0);
    EXPECT_EQ(bSimNoofCollisionTests[BBODYTYPE_SPHERE][BBODYTYPE_PLANE], 0);
}

TEST_F(Checking, AFullRecordArrayEndsThePass)
{
    sim = World(BSIMCREATE_NEVERSLEEP, 2);
    _TBBody* floor = Floor(sim);
    _TBBody* cluster = Cluster({{-1, 0, 0}, {1, 0, 0}, {3, 0, 0}}, 0.5f, {0, 0.4f, 0});
    EXPECT_EQ(Check(cluster, floor), -1);
    EXPECT_EQ(sim->collisionCount, 2);
    // A full array takes no more pairs.
    EXPECT_EQ(bCheckCollision(sim, cluster, floor), 0);
    EXPECT_EQ(sim->collisionCount, 2);
}

TEST_F(Checking, StaticBodiesAreNeverTestedTogether)
{
    Floor(sim);
    Ball(sim, {0, 0, 0}, 1, 1, 0);
    Ball(sim, {0.5f, 0, 0}, 1, 1, 0);
    std::memset(bSimNoofCollisionTests, 0, sizeof bSimNoofCollisionTests);
    bCheckCollisions(sim);
    EXPECT_EQ(sim->collisionCount, 0);
    for (int a = 0; a < BBODYTYPE_COUNT; ++a)
        for (int b = 0; b < BBODYTYPE_COUNT; ++b)
            EXPECT_EQ(bSimNoofCollisionTests[a][b], 0);
}

TEST_F(Checking, AListSpaceIsWalkedPairByPair)
{
    sim->collisionSpace->kind = BCOLLSPACE_FLATLIST;
    _TBBody* floor = Floor(sim);
    _TBBody* ball = Ball(sim, {0, 0.4f, 0});
    Ball(sim, {10, 10, 10});
    bCheckCollisions(sim);
    ASSERT_EQ(sim->collisionCount, 1);
    EXPECT_EQ(sim->collisions[0].body1, ball);
    EXPECT_EQ(sim->collisions[0].body2, floor);
    sim->collisionSpace->kind = BCOLLSPACE_TREE;
}

TEST_F(Checking, TheSimulationsDispatchKeepsAListsTriangle)
{
    // A test of its own in the sphere against triangle-list cell names the
    // list's triangle 5; bcCollide zeroes that side, the simulation's
    // dispatch keeps the index.
    const auto cell = [](int column) -> TBCollisionFunc& {
        return bColFuncList[size_t(BCOLLUNIQUE_SPHERE * BCOLLTABLE_WIDTH + column)];
    };
    const TBCollisionFunc saved[2] = {cell(BCOLLUNIQUE_TRIANGLELIST), cell(BCOLLUNIQUE_BOUNDEDPLANE)};
    for (int column : {BCOLLUNIQUE_TRIANGLELIST, BCOLLUNIQUE_BOUNDEDPLANE})
        cell(column) = [](const void*, const void*, const float*, const float*, const float*, int, _TBCollision* out,
                          int) {
            out[0] = _TBCollision{};
            out[0].side[1].triangle = 5;
            out[0].side[1].userWord = 9;
            out[0].side[0].triangle = 7;
            return 1;
        };
    _TBCollisionSphere sphere = SphereAt(0, 0, 0, 1);
    _TBCollisionTriangleList list = {};
    _TBCollision out[1];
    for (EBBodyType kind : {BBODYTYPE_TRIANGLELIST, BBODYTYPE_BOUNDEDPLANE}) {
        SCOPED_TRACE(kind);
        ASSERT_EQ(bcCollide(BBODYTYPE_SPHERE, &sphere, kind, &list, nullptr, nullptr, nullptr, 0, out, 1), 1);
        EXPECT_EQ(out[0].side[1].triangle, 0);
        ASSERT_EQ(bCollideDispatch(BBODYTYPE_SPHERE, &sphere, kind, &list, nullptr, nullptr, nullptr, 0, out, 1, 1),
                  1);
        EXPECT_EQ(out[0].side[1].triangle, 5);
        EXPECT_EQ(out[0].side[1].userWord, 0u);
        EXPECT_EQ(out[0].side[0].triangle, 0);   // the sphere's side is no list
    }
    cell(BCOLLUNIQUE_TRIANGLELIST) = saved[0];
    cell(BCOLLUNIQUE_BOUNDEDPLANE) = saved[1];
}

TEST_F(Checking, AMeshKeepsTheDeepestPointsOfSpheresAndCapsules)
{
    // A flat 4 x 4 tree mesh; each solid sinks 0.05 into it above the vertex
    // (2, 0, 2), where six triangles meet.
    _TBBody* mesh = MeshBody(sim, Terrain(4, 1, 0, CmesKind::Tree));
    float flat[4];
    Turn(flat, 0, 0, 1, float(M_PI) / 2);
    _TBBody* sphere = Ball(sim, {2, 0.45f, 2});
    _TBBody* capsule = Body(Geometry(BBODYTYPE_CAPSULE, Keep(_TBCollisionCapsule{{0, -1, 0, 1}, {0, 0, 0, 1}, 0.5f, 2}), 1),
                            {2, 0.45f, 2}, flat, BBODYFLAG_MOVING);
    _TBBody* box = Crate(sim, {2, 0.45f, 2});
    Place();
    struct Case {
        _TBBody* body;
        int maxMeshPoints;
        int cap;   // 0: none
    };
    for (const Case& c : {Case{sphere, 0, 1}, Case{capsule, 0, 2}, Case{box, 0, 0}, Case{sphere, 3, 3}}) {
        SCOPED_TRACE(testing::Message() << "kind " << c.body->geometry->type << " own cap " << c.maxMeshPoints);
        c.body->maxMeshPoints = c.maxMeshPoints;
        _TBCollision all[16], kept[16];
        bcBodySetFlags(mesh, BBODYFLAG_NOMESHPOINTCAP, BBODYFLAG_NOMESHPOINTCAP);
        const int found = bSimulationCollide(c.body, mesh, nullptr, nullptr, nullptr, BCOLLREQ_DEPTH, all, 16, 0);
        bcBodySetFlags(mesh, BBODYFLAG_NOMESHPOINTCAP, 0);
        const int count = bSimulationCollide(c.body, mesh, nullptr, nullptr, nullptr, BCOLLREQ_DEPTH, kept, 16, 0);
        if (c.cap == 0) {
            EXPECT_EQ(count, found);
            EXPECT_GE(count, 4) << "a face on the mesh";
            continue;
        }
        ASSERT_GT(found, c.cap) << "more points than the cap to choose from";
        ASSERT_EQ(count, c.cap);
        // The deepest, deepest first.
        float deepest = 0;
        for (int i = 0; i < found; ++i)
            deepest = std::fmax(deepest, all[i].depth);
        EXPECT_EQ(kept[0].depth, deepest);
        for (int i = 1; i < count; ++i)
            EXPECT_LE(kept[i].depth, kept[i - 1].depth);
    }
}

TEST_F(Checking, ACompositeBodyTestsATreeMeshOnlyNearIt)
{
    // A flat 4 x 4 tree mesh from (10, 0, 10) to (14, 0, 14), away from the
    // origin: a composite body keeps no bounding box of its own, so the
    // nodes lent to its children are those near its bounding sphere.
    CmesMesh away = Terrain(4, 1, 0, CmesKind::Tree);
    for (CmesVertex& v : away.vertices)
        v = {v[0] + 10, v[1], v[2] + 10};
    _TBBody* mesh = MeshBody(sim, away);
    _TBCollisionMesh* world = mesh->worldGeometry.mesh;
    ASSERT_EQ(world->flags & (BCOLLMESHFLAG_FASTLISTS | BCOLLMESHFLAG_ROTATED), uint32_t(BCOLLMESHFLAG_FASTLISTS));
    _TBBody* over = Cluster({{-1, 0, 0}, {1, 0, 0}}, 0.5f, {12, 0.4f, 12});
    _TBBody* beside = Cluster({{-1, 0, 0}, {1, 0, 0}}, 0.5f, {20, 0.4f, 20});
    ASSERT_FALSE(over->flags & BBODYFLAG_AABOUNDINGBOX);
    Place();
    _TBCollision out[16];
    std::memset(bSimNoofCollisionTests, 0, sizeof bSimNoofCollisionTests);
    // Both spheres sink 0.1 into the mesh; the nodes lent for the children's
    // tests go back to the mesh afterwards.
    const int count =
        bSimulationCollide(over, mesh, nullptr, nullptr, nullptr, BCOLLREQ_DEPTH | BCOLLREQ_POINT, out, 16, 0);
    EXPECT_EQ(bSimNoofCollisionTests[BBODYTYPE_SPHERE][BBODYTYPE_MESH], 2);
    ASSERT_GE(count, 2);
    bool left = false, right = false;
    for (int i = 0; i < count; ++i) {
        EXPECT_NEAR(out[i].depth, 0.1f, 1e-4f);
        left = left || out[i].point[0] < 12;
        right = right || out[i].point[0] > 12;
    }
    EXPECT_TRUE(left && right) << "a point under each sphere";
    EXPECT_EQ(world->fastList, nullptr);
    EXPECT_EQ(world->fastListCount, 0);
    // Away from every node no child is tested at all.
    EXPECT_EQ(bSimulationCollide(beside, mesh, nullptr, nullptr, nullptr, BCOLLREQ_DEPTH, out, 16, 0), 0);
    EXPECT_EQ(bSimNoofCollisionTests[BBODYTYPE_SPHERE][BBODYTYPE_MESH], 2);
}

}   // namespace
