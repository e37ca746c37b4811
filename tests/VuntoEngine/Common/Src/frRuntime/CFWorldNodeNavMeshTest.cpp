// Navigation meshes written by the world writer: the topology of a 2 by 2
// grid (zones' edge lists, edges' zones, outline-corner marks), triangle
// orientation codes, links between meshes and the shared route finder,
// damaged records, and copies destroyed before and after their source.
#include <vector>

#include "bKernel/bString.h"
#include "feCore/CFTransform.h"
#include "worldscript/worldscriptNodes.h"
#include "frRuntime/CFWorldNodeNavMesh.h"
#include "frWorldTestEnv.h"
#include "worldscript/worldscriptNodeKinds.h"

namespace {

class NavMeshes : public WorldNodeTest {
protected:
    // The route finder is shared over the world's sectors: the fixture's
    // sector is the world's one sector while a test runs.
    void SetUp() override
    {
        WorldNodeTest::SetUp();
        world->fSectors = sectors;
        world->fSectorCount = 1;
        sectors[0] = sector;
    }
    void TearDown() override
    {
        world->fSectors = nullptr;
        world->fSectorCount = 0;
        WorldNodeTest::TearDown();
    }
    CFWorldSector* sectors[1] = {};

    CFWorldNodeNavMesh* Load(const std::string& name, const WsNavMesh& record, WsForm form = WsForm::Text)
    {
        auto* node = dynamic_cast<CFWorldNodeNavMesh*>(Make(FWORLDNODETYPE_NAVMESH, name));
        EXPECT_NE(node, nullptr);
        WsTokens tokens;
        wsNavMesh(&tokens, record);
        Read(node, tokens, form);
        return node;
    }

    // Points y * 3 + x of a 3 by 3 lattice; quads Q0 (bottom left), Q1, Q2,
    // Q3 (top right) round the centre point 4. Edges 0 to 3 are the inner
    // (connected) ones: 1-4, 3-4, 4-5, 4-7; edges 4 to 11 the outline.
    static WsNavMesh Grid()
    {
        WsNavMesh mesh;
        for (int y = 0; y < 3; y++)
            for (int x = 0; x < 3; x++)
                mesh.points.push_back({float(x), float(y)});
        mesh.connectedEdges = 4;
        const int ends[12][2] = {{1, 4}, {3, 4}, {4, 5}, {4, 7}, {0, 1}, {1, 2},
                                 {2, 5}, {5, 8}, {8, 7}, {7, 6}, {6, 3}, {3, 0}};
        for (const auto& e : ends) {
            WsNavEdge edge;
            edge.points[0] = e[0], edge.points[1] = e[1];
            mesh.edges.push_back(edge);
        }
        mesh.edges[0].type = 0, mesh.edges[1].type = 1, mesh.edges[2].type = 2, mesh.edges[3].type = 5;
        mesh.zones = {{{0, 1, 4, 3}, {1, 2}, {{4}, {0}, {1}, {11}}, {}},
                      {{1, 2, 5, 4}, {3, 4}, {{5}, {6}, {2}, {0}}, {}},
                      {{3, 4, 7, 6}, {5, 6}, {{1}, {3}, {9}, {10}}, {}},
                      {{4, 5, 8, 7}, {7, 8}, {{2}, {7}, {8}, {3}}, {}}};
        return mesh;
    }

    // Four triangles with no edges, one of each orientation code.
    static WsNavMesh Triangles()
    {
        WsNavMesh mesh;
        mesh.points = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        for (std::vector<int32_t> corners : {std::vector<int32_t>{2, 0, 1}, {0, 2, 1}, {0, 2, 3}, {0, 1, 2}})
            mesh.zones.push_back({corners, {0, 0}, {{}, {}, {}}, {}});
        return mesh;
    }
};

TEST_F(NavMeshes, TheGridsTopologyAndOutlineMarks)
{
    WsNavMesh record = Grid();
    record.values[5] = 6.5f;
    CFWorldNodeNavMesh* mesh = Load("Grid", record, WsForm::Binary);
    ASSERT_FALSE(world->fParser.fFailed) << log;
    EXPECT_TRUE(mesh->fPollingFlags & FNODEPOLL_UPDATE);
    ASSERT_EQ(mesh->vertexCount, 9);
    ASSERT_EQ(mesh->edgeCount, 12);
    ASSERT_EQ(mesh->zoneCount, 4);
    EXPECT_EQ(mesh->values[5], 6.5f);
    _TFNavMeshEdge* e = mesh->edges;
    _TFNavMeshZone* q[4];
    for (int i = 0; i < 4; i++)
        q[i] = getZone(mesh->zones, i);
    // The zones lie back to back, each after the previous one's edge pointers.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(q[1]) - reinterpret_cast<uint8_t*>(q[0]),
              ptrdiff_t(sizeof(_TFNavMeshZone) + 4 * sizeof(_TFNavMeshEdge*)));
    EXPECT_EQ(q[3]->points[1], mesh->vertices[5]);
    EXPECT_EQ(q[2]->value1, 5.0f);
    EXPECT_EQ(q[0]->mesh, mesh);
    for (_TFNavMeshZone* zone : q) {
        EXPECT_EQ(zone->edgeCount, 4);
        EXPECT_TRUE(zone->flags & FNAVZONE_HARD);
    }
    EXPECT_EQ(q[1]->Edges()[3], &e[0]);
    EXPECT_EQ(e[0].zones[0], q[0]);
    EXPECT_EQ(e[0].zones[1], q[1]);
    EXPECT_EQ(e[0].GetOtherZone(q[0]), q[1]);
    EXPECT_EQ(e[0].GetOtherZone(q[1]), q[0]);
    EXPECT_EQ(e[4].GetOtherZone(q[0]), nullptr) << "a hard edge has no other side";
    EXPECT_EQ(e[4].zones[1], nullptr);
    EXPECT_EQ(e[0].GetIndexInZone(q[1]), 3);
    EXPECT_EQ(e[0].GetIndexInZone(q[3]), -1);
    EXPECT_EQ(e[0].flags & 0x70000000u, FNAVEDGE_TYPE0);
    EXPECT_EQ(e[1].flags & 0x70000000u, FNAVEDGE_TYPE1);
    EXPECT_EQ(e[2].flags & 0x70000000u, FNAVEDGE_TYPE0 | FNAVEDGE_TYPE1);
    EXPECT_EQ(e[3].flags & 0x70000000u, FNAVEDGE_TYPE5);
    EXPECT_EQ(e[4].flags & 0xF0000000u, 0u) << "type 3: no bit, and not connected";

    // Every hard edge carries both marks. Edge 1-4 turning back meets the
    // outline edge 0-1; turning forward it goes round the inner point 4
    // through four connected edges: no mark for that end. Edge 3-4 the other
    // way round.
    const uint32_t marks = FNAVEDGE_CORNERBACK | FNAVEDGE_CORNERFORWARD;
    for (int i = 4; i < 12; i++)
        EXPECT_EQ(e[i].flags & marks, marks) << i;
    EXPECT_EQ(e[0].flags & marks, FNAVEDGE_CORNERBACK);
    EXPECT_EQ(e[0].GetConnectedHardEdge(0), &e[4]);
    EXPECT_EQ(e[0].GetConnectedHardEdge(1), nullptr);
    EXPECT_EQ(e[1].flags & marks, FNAVEDGE_CORNERFORWARD);
    EXPECT_EQ(e[1].GetConnectedHardEdge(1), &e[11]);
    for (int i = 0; i < 4; i++)
        EXPECT_NE(e[i].flags & marks, marks) << i << ": one end inside the mesh";
}

TEST_F(NavMeshes, TriangleOrientationCodesAndSidesWithoutEdges)
{
    CFWorldNodeNavMesh* mesh = Load("Triangles", Triangles());
    ASSERT_FALSE(world->fParser.fFailed) << log;
    const uint32_t codes[4] = {FNAVZONE_ORIENT30, FNAVZONE_ORIENT29, FNAVZONE_ORIENT30 | FNAVZONE_ORIENT29, 0};
    _TFNavMeshZone* zone = mesh->zones;
    for (int i = 0; i < 4; i++, zone = zone->GetNextZone()) {
        EXPECT_EQ(zone->flags, codes[i]) << i;
        EXPECT_EQ(zone->edgeCount, 0);
        EXPECT_EQ(zone->points[3], nullptr);
    }
}

TEST_F(NavMeshes, LinksAndTheSharedRouteFinder)
{
    WsNavMesh gridRecord = Grid();
    gridRecord.links = {{6, 1, bkStringLwrCRC("Triangles", 0)},    // kept
                        {7, 9, bkStringLwrCRC("Triangles", 0)},    // zone past the count
                        {8, 0, bkStringLwrCRC("Nowhere", 0)},      // no such node
                        {9, 0, bkStringLwrCRC("Plain", 0)},        // not a mesh
                        {40, 0, bkStringLwrCRC("Triangles", 0)}};  // no such edge
    CFWorldNodeNavMesh* grid = Load("Grid", gridRecord);
    CFWorldNodeNavMesh* triangles = Load("Triangles", Triangles());
    CFWorldNodeNavMesh* other = Load("Other", Grid());
    other->fSubType = 1;
    CFWorldNode* plain = Make(FWORLDNODETYPE_REFPOINT, "Plain");
    ASSERT_FALSE(world->fParser.fFailed) << log;
    EXPECT_EQ(grid->linkCount, 4) << "the link from no edge is dropped at once";
    FixUp({grid, triangles, other, plain});
    ASSERT_EQ(grid->linkCount, 1);
    EXPECT_EQ(grid->links[0].target, triangles);
    EXPECT_EQ(grid->links[0].zone, getZone(triangles->zones, 1));
    EXPECT_EQ(grid->links[0].edge, &grid->edges[6]);
    EXPECT_TRUE(grid->edges[6].flags & FNAVEDGE_LINKED);
    EXPECT_FALSE(grid->edges[7].flags & FNAVEDGE_LINKED);

    TFNavRouteFinder* finder = grid->routeFinder;
    ASSERT_NE(finder, nullptr);
    EXPECT_EQ(triangles->routeFinder, finder);
    EXPECT_EQ(other->routeFinder, nullptr) << "another subtype stays out";
    EXPECT_EQ(finder->meshCount, 2);
    EXPECT_EQ(finder->edgeTotal, 12);
    EXPECT_EQ(finder->listCapacity, 4);
    EXPECT_EQ(finder->listCount, 0);
    EXPECT_EQ(finder->one, 1.0f);
    EXPECT_EQ(finder->two, 2.0f);
    EXPECT_EQ(finder->meshes[0], grid);
    EXPECT_EQ(finder->meshes[1], triangles);
}

// Copies share the route finder: destroyed before or after their source,
// nothing is freed under a mesh still using it (the sanitizer build checks
// the memory).
TEST_F(NavMeshes, CopiesDestroyedBeforeAndAfterTheirSource)
{
    CFWorldNodeNavMesh* grid = Load("Grid", Grid());
    CFWorldNodeNavMesh* triangles = Load("Triangles", Triangles());
    FixUp({grid, triangles});
    TFNavRouteFinder* finder = grid->routeFinder;
    ASSERT_NE(finder, nullptr);
    auto* early = static_cast<CFWorldNodeNavMesh*>(Make(FWORLDNODETYPE_NAVMESH, "Early"));
    auto* late = static_cast<CFWorldNodeNavMesh*>(Make(FWORLDNODETYPE_NAVMESH, "Late"));
    grid->fReplicateNodeData(early);
    grid->fReplicateNodeData(late);
    EXPECT_EQ(early->routeFinder, finder);
    EXPECT_EQ(early->zones, nullptr) << "a copy holds no mesh";
    EXPECT_EQ(finder->holders, 4);
    early->Delete();
    EXPECT_EQ(finder->destroyed, 0) << "a copy is no mesh of the list";
    EXPECT_EQ(finder->meshes[0], grid);
    grid->Delete();
    EXPECT_EQ(finder->destroyed, 1);
    EXPECT_EQ(finder->meshes[0], nullptr);
    triangles->Delete();
    EXPECT_EQ(finder->holders, 1) << "the late copy still holds it";
    EXPECT_EQ(late->routeFinder->one, 1.0f);
    late->Delete();
}

// A mesh whose points are in world space stands its node at the origin, unturned.
TEST_F(NavMeshes, AWorldSpaceMeshStandsItsNodeAtTheOrigin)
{
    WsNavMesh record = Grid();
    record.worldSpace = true;
    record.node.transform = WsPlacement{{5.0f, 6.0f, 7.0f}, {1.0f, 1.0f, 1.0f}, {0.0f, 0.6f, 0.0f, 0.8f}};
    CFWorldNodeNavMesh* mesh = Load("Placed", record, WsForm::Binary);
    EXPECT_TRUE(mesh->meshFlags & 0x80000000u);
    ASSERT_NE(mesh->fTransform, nullptr);
    const float* position = mesh->fTransform->fPosition;
    const float* orientation = mesh->fTransform->fOrientation;
    EXPECT_EQ(std::vector<float>(position, position + 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(std::vector<float>(orientation, orientation + 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));
}

TEST_F(NavMeshes, DamagedRecordsStayInsideTheirBlock)
{
    struct Case {
        const char* what;
        void (*damage)(WsNavMesh&);
        bool fails;
    };
    const Case cases[] = {
        {"edge point past the points", [](WsNavMesh& m) { m.edges[4].points[1] = 99; }, false},
        {"zone point past the points", [](WsNavMesh& m) { m.zones[0].points[2] = -1; }, false},
        {"side edge past the edges", [](WsNavMesh& m) { m.zones[1].sides[0] = {12}; }, false},
        {"negative point count", [](WsNavMesh& m) { m.pointCount = -1; }, true},
        {"negative triangle count", [](WsNavMesh& m) { m.triangleCount = -4; }, true},
        {"sides listing more than the room", [](WsNavMesh& m) { m.zones[3].sides[1] = {7, 7, 7, 7, 7, 7}; }, true},
    };
    for (const Case& c : cases) {
        WsNavMesh record = Grid();
        c.damage(record);
        CFWorldNodeNavMesh* mesh = Load("Damaged", record, WsForm::Binary);
        EXPECT_EQ(world->fParser.fFailed != 0, c.fails) << c.what;
        mesh->Delete();
    }
    // What the damage leaves: null references, skipped listings.
    WsNavMesh record = Grid();
    record.edges[4].points[1] = 99;
    record.zones[1].sides[0] = {12};
    CFWorldNodeNavMesh* mesh = Load("Nulls", record);
    EXPECT_EQ(mesh->edges[4].points[1], nullptr);
    EXPECT_EQ(getZone(mesh->zones, 1)->edgeCount, 3);
}

}   // namespace
