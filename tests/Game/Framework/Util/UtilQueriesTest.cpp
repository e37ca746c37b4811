// The geometry queries: keeping ray hits, rays through a room's
// simulations, the room reached through a portal, the ground below a point
// and the outline test, on worlds and simulations built for each test.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>

#include "Framework/Nodes/CRoom.h"
#include "Framework/Nodes/SBodyOwner.h"
#include "Framework/Util/UtilQueries.h"
#include "Game/Framework/Worlds/GameWorldTestEnv.h"
#include "bCollision/bCollisionMesh.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bKernel/bString.h"
#include "cmes/cmes.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "frRuntime/CFWorldNodeSpline.h"
#include "frRuntime/CFWorldSector.h"

namespace {

// Everything but the time is zero, so the order of the kept hits can come from the time alone.
_TBCollision Hit(float time)
{
    _TBCollision hit{};
    hit.time = time;
    return hit;
}

TEST(RayHits, ModeOneKeepsTheNearestAndModeNTheNNearestInOrder)
{
    const float times[] = {0.7f, 0.2f, 0.5f};
    SIntersectInfo info[3] = {};
    int count = 0;
    // With room for one, 0.7 goes in, 0.2 replaces it and 0.5 is turned away. Each hit is a local
    // of its pass, so what info keeps must be its own copy.
    for (float t : times) {
        _TBCollision hit = Hit(t);
        IntersectRayAddInfo(nullptr, nullptr, info, &count, 1, &hit);
    }
    EXPECT_EQ(count, 1);
    EXPECT_FLOAT_EQ(info[0].hit.time, 0.2f);
    // Resetting the count is enough to start again: the entries left in info are not cleared, and
    // the new hits must not be ordered against them.
    count = 0;
    // With room for two the list goes from 0.7 to 0.2, 0.7 and then to 0.2, 0.5: the later hit
    // pushes out the farthest one. The third slot of info stays beyond the limit.
    for (float t : times) {
        _TBCollision hit = Hit(t);
        IntersectRayAddInfo(nullptr, nullptr, info, &count, 2, &hit);
    }
    EXPECT_EQ(count, 2);
    EXPECT_FLOAT_EQ(info[0].hit.time, 0.2f);
    EXPECT_FLOAT_EQ(info[1].hit.time, 0.5f);
    // Equal times: the newer hit first.
    auto* newer = reinterpret_cast<_TBBody*>(uintptr_t(0x10));
    _TBCollision same = Hit(0.2f);
    // The body pointer is only a tag to tell the two hits at 0.2 apart. The newer one goes in
    // front, the older moves to the second slot and 0.5 drops out.
    IntersectRayAddInfo(nullptr, newer, info, &count, 2, &same);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(info[0].body, newer);
    EXPECT_FLOAT_EQ(info[1].hit.time, 0.2f);
}

TEST(Segments, CrossingsAreFractionsAlongTheFirstSegmentInTheGroundPlane)
{
    // The second segment meets the first at x = 5 of 10, hence 0.5. A miss is -1, which no
    // fraction along the segment can be.
    const float a[2] = {0, 0}, b[2] = {10, 0}, p[2] = {5, -5}, q[2] = {5, 5};
    EXPECT_FLOAT_EQ(utilLineIntersect2D(a, b, p, q), 0.5f);
    const float r[2] = {0, 3}, s[2] = {10, 3};
    EXPECT_EQ(utilLineIntersect2D(a, b, r, s), -1.0f) << "parallel";
    // The line through these points would cross at x = 5, but the segment starts at 1 on the other
    // axis, so the crossing must be checked against both segments.
    const float far[2] = {5, 1}, farther[2] = {5, 9};
    EXPECT_EQ(utilLineIntersect2D(a, b, far, farther), -1.0f) << "beyond the second segment";
    // In 3D the height plays no part.
    const float a3[3] = {0, 7, 0}, b3[3] = {10, -7, 0};
    // Knots carry x, y and z, and the test uses x and z: the same numbers as the 2D case above, so
    // the same 0.5.
    const TFSplineKnot k1 = {{5, 100, -5}, nullptr}, k2 = {{5, -100, 5}, nullptr};
    EXPECT_FLOAT_EQ(utilLineIntersect3D(a3, b3, &k1, &k2), 0.5f);
}

TEST(Outline, APointIsInsideWhenARayFromItCrossesTheOutlineAnOddNumberOfTimes)
{
    TFSplineKnot knots[4] = {{{0, 0, 0}, nullptr}, {{10, 0, 0}, nullptr}, {{10, 0, 10}, nullptr}, {{0, 0, 10}, nullptr}};
    CFWorldNodeSpline spline;
    EXPECT_EQ(IsPointWithinSpline2D_Fast(knots[0].position, &spline), 0) << "no knots";
    EXPECT_EQ(IsPointWithinSpline2D_Fast(knots[0].position, nullptr), 0);
    // The spline points at an array on the test's stack. It is detached again at the end, before
    // the spline's destructor runs.
    spline.knots = knots;
    spline.knotCount = 4;
    for (float y : {-50.0f, 0.0f, 80.0f}) {
        // The outline is a square from 0 to 10 in x and z, so (5, 5) is in and (15, 5) is out, at
        // heights below, on and above the knots alike.
        const float inside[3] = {5, y, 5}, outside[3] = {15, y, 5};
        EXPECT_EQ(IsPointWithinSpline2D_Fast(inside, &spline), 1);
        EXPECT_EQ(IsPointWithinSpline2D_Fast(outside, &spline), 0);
    }
    spline.knots = nullptr;
    spline.knotCount = 0;
}

// A loaded world with a simulation in the sector Hall, and helpers that add bodies to it. The
// lists record what each helper creates, because bodies, geometries and meshes are deleted by the
// fixture one by one, while the simulation node belongs to the world.
struct Queries : GameWorldTest {
    std::vector<_TBCollisionGeometry*> geometries;
    std::vector<_TBBody*> bodies;
    std::vector<_TBCollisionMesh*> meshes;
    _TBSimulation* sim = nullptr;
    CFWorldNodeSimulation* node = nullptr;
    // Bodies are given the address of an entry, not a copy, so a test can change an owner after
    // its body was added and the next query sees it.
    SBodyOwner owners[4] = {};

    void SetUp() override
    {
        GameWorldTest::SetUp();
        ASSERT_EQ(Load(CheckpointWorld()), 1);
        // The simulation lives inside the node, so it is created in place and the node is marked
        // as created by hand. The world must be loaded first, since the node needs a sector to
        // hang from.
        node = new ("File", 0, BALLOC_GAME) CFWorldNodeSimulation;
        sim = bcSimulationCreate(&node->fSimulation, 100, 0, nullptr, 0, 8, 20, nullptr, -1, 64);
        node->fCreated = true;
        // Only Hall gets a simulation; Yard stays without one, which the ground test relies on.
        Sector("Hall")->AttachSiblingNode(node, nullptr);
    }
    void TearDown() override
    {
        // The bodies leave the simulation, which goes with its node and the world.
        for (_TBBody* body : bodies)
            bcBodyDelete(body, 0);
        world->Free();
        // Geometries go after the bodies made from them, and meshes after the geometries made from
        // them, so nothing is deleted while something still refers to it.
        for (_TBCollisionGeometry* geometry : geometries)
            bcCollisionGeometryDelete(geometry, 0);
        for (_TBCollisionMesh* mesh : meshes)
            bDeleteCollisionMesh(&mesh->info);
        GameWorldTest::TearDown();
    }
    _TBBody* Add(EBBodyType type, void* primitive, float x, float y, float z, SBodyOwner* owner)
    {
        _TBCollisionGeometry* geometry = bcCollisionGeometryCreate(nullptr, type, primitive, 0.0f, nullptr, 0);
        geometries.push_back(geometry);
        const TBVector at = {x, y, z, 1.0f};
        _TBBody* body = bcBodyCreate(nullptr, geometry, nullptr, at, nullptr, 0, 0, owner);
        bodies.push_back(body);
        bcSimulationAddBody(sim, body, nullptr, nullptr);
        return body;
    }
    // A box of the half sizes, its centre at the point.
    _TBBody* Crate(float x, float y, float z, float hx, float hy, float hz, SBodyOwner* owner)
    {
        // The geometry is handed the address of this entry, so the box must stay where it is for
        // as long as the body exists.
        boxes.push_back({{0, 0, 0, 1}, {0, 0, 0, 1}, {hx, hy, hz, 1}});
        return Add(BBODYTYPE_BOX, &boxes.back(), x, y, z, owner);
    }
    // A square floor mesh of the half size at the height.
    _TBBody* Floor(float y, float half, SBodyOwner* owner)
    {
        CmesSource source;
        // The height is in the vertices and the body sits at the origin. Both triangles are wound
        // so that their normals point up: for the first, (v2 - v0) x (v1 - v0) lies along +y.
        source.mesh.vertices = {{-half, y, -half}, {half, y, -half}, {half, y, half}, {-half, y, half}};
        source.mesh.triangles = {{{0, 2, 1}}, {{0, 3, 2}}};
        std::vector<uint8_t> file;
        std::string error;
        EXPECT_TRUE(cmesBuild(source, &file, &error)) << error;
        _TBCollisionMesh* mesh = bBuildCollisionMesh(file.data(), uint32_t(file.size()), 0x77);
        EXPECT_NE(mesh, nullptr);
        meshes.push_back(mesh);
        return Add(BBODYTYPE_MESH, mesh, 0, 0, 0, owner);
    }
    // A deque, because adding at the end leaves earlier elements in place; a vector could move
    // them and leave geometries with dangling addresses.
    std::deque<_TBCollisionBox> boxes;
};

TEST_F(Queries, ARayThroughTheRoomKeepsItsHitsByTimeAndATinyRayFindsNothing)
{
    // The crates are 1 deep to each side of their centres, so their near faces stand at z = 29 and
    // 59. Along a ray 100 long these are the times 0.29 and 0.59.
    Crate(0, 0, 30, 5, 5, 1, nullptr);
    Crate(0, 0, 60, 5, 5, 1, nullptr);
    auto* room = Get<CRoom>("HallRoom");
    SIntersectInfo info[2] = {};
    // The 42 is a marker that shows whether a query which finds nothing has written to info.
    info[0].hit.time = 42.0f;
    SRay tiny = {{0, 0, 0, 0}, {0.0001f, 0, -0.0001f, 0}};
    EXPECT_EQ(IntersectRayRoom(&tiny, room, 0, 0, info, 1, 1), 0);
    EXPECT_EQ(info[0].hit.time, 42.0f) << "info untouched";
    EXPECT_EQ(IntersectRayRoom(&tiny, nullptr, 0, 0, info, 1, 1), 0);
    SRay ray = {{0, 0, 0, 0}, {0, 0, 100, 0}};
    EXPECT_EQ(IntersectRayRoom(&ray, room, 0, 0, info, 2, 8), 2);
    // The ray was given with w = 0; the query sets the start's w to 1 in the caller's own ray.
    EXPECT_EQ(ray.start[3], 1.0f);
    EXPECT_NEAR(info[0].hit.time, 0.29f, 1e-4f);
    EXPECT_NEAR(info[1].hit.time, 0.59f, 1e-4f);
    EXPECT_EQ(info[0].simulation, sim);
    // A null info is allowed: the answer is then 1 for a hit, though two crates lie on the ray.
    EXPECT_EQ(IntersectRayRoom(&ray, room, 0, 0, nullptr, 1, 8), 1) << "without info: any hit";
    SRay away = {{0, 0, 0, 0}, {0, 0, -100, 0}};
    EXPECT_EQ(IntersectRayRoom(&away, room, 0, 0, info, 2, 8), 0);
}

TEST_F(Queries, TheGroundIsTheTopOfAPropBodyOverTheMeshFloor)
{
    CFWorldSector* hall = Sector("Hall");
    float point[4], normal[4];
    float from[4] = {0, 10, 0, 1};
    EXPECT_EQ(UtilFindGround(point, normal, from, Sector("Yard")), 0) << "a sector without a simulation";
    EXPECT_EQ(UtilFindGround(point, normal, from, hall), 0) << "nothing below";
    // A miss still writes the point, with a height far below any floor, so callers must look at
    // the result before using it.
    EXPECT_EQ(point[1], -999999.0f);
    owners[0] = {BODYOWNER_BODY, Get<CFWorldNode>("Marker")};   // no prop class: a mesh counts anyway
    Floor(3.0f, 100.0f, &owners[0]);
    ASSERT_EQ(UtilFindGround(point, normal, from, hall), 1);
    EXPECT_NEAR(point[1], 3.0f, 1e-4f);
    EXPECT_NEAR(normal[1], 1.0f, 1e-4f);
    EXPECT_EQ(point[3], 1.0f);
    // A crate of a class derived from the prop body base, its top at 5.
    CFWorldNode* crateNode = Get<CFWorldNode>("Pit");
    CFEntityClass* const kept = crateNode->fEntityClass;
    crateNode->fEntityClass = frGetEntityClass(bkStringLwrCRC("gulpo", 0), 1);
    owners[1] = {BODYOWNER_BODY, crateNode};
    // Centre 4 plus half height 1 puts the top at 5, above the floor at 3, so from a height of 10
    // the crate is met first.
    Crate(0, 4, 0, 2, 1, 2, &owners[1]);
    ASSERT_EQ(UtilFindGround(point, normal, from, hall), 1);
    EXPECT_NEAR(point[1], 5.0f, 1e-4f);
    // The same crate as a system's body, or of no prop class, is no ground: the nearest body is skipped.
    owners[1].kind = BODYOWNER_SYSTEM;
    // The floor at 3 is still there below the crate, yet the answer is 0: the search does not go
    // on to the next body when the nearest one does not qualify.
    EXPECT_EQ(UtilFindGround(point, normal, from, hall), 0);
    // The class fetched above is released and the node's own one restored before the world is
    // freed, so the node goes away with the class it was loaded with.
    crateNode->fEntityClass->Release();
    crateNode->fEntityClass = kept;
}

TEST_F(Queries, AMoveFindsTheRoomBeyondOnePortal)
{
    auto* hall = Get<CRoom>("HallRoom");
    auto* yard = Get<CRoom>("YardRoom");
    CFWorldNodeRoom* out = nullptr;
    float pos[4] = {0, 0, 150, 0};
    // From z = 150 the long move ends at 50, past the portal, and the short one at 140, still in
    // the hall.
    const float through[3] = {0, 0, -100}, short_[3] = {0, 0, -10};
    FindRoomFromPosRoomAndOffset(pos, through, hall, &out);
    EXPECT_EQ(out, yard);
    EXPECT_EQ(pos[3], 1.0f);
    FindRoomFromPosRoomAndOffset(pos, short_, hall, &out);
    EXPECT_EQ(out, hall);
    // The output is overwritten even without a starting room: it held the hall from the call
    // before.
    FindRoomFromPosRoomAndOffset(pos, through, nullptr, &out);
    EXPECT_EQ(out, nullptr);
    FindRoomFromPosRoomAndOffset(pos, through, hall, nullptr);   // nothing to fill
    // Without rooms in the world, the room itself.
    world->fWorldFlags &= ~FWORLDFLAG_ROOMS;
    FindRoomFromPosRoomAndOffset(pos, through, hall, &out);
    EXPECT_EQ(out, hall);
}

}   // namespace
