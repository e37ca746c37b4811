// The checkpoint world with YardRoom moved into the Yard sector (sectors Hall
// and Yard, the rooms HallRoom at z above 100 and YardRoom below it, joined by
// the portal Door), a simulation in each sector, and static boxes placed in
// either. Fixtures of rays, sweeps and ledges derive from it.
#pragma once
#include <deque>
#include <vector>

#include "Framework/Nodes/CRoom.h"
#include "Framework/Nodes/SBodyOwner.h"
#include "Game/Framework/Worlds/GameWorldTestEnv.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "frRuntime/CFWorldSector.h"

struct HallAndYardWorld : GameWorldTest {
    enum { HALL = 0, YARD = 1 };

    void SetUp() override
    {
        GameWorldTest::SetUp();
        WsWorld written = CheckpointWorld();
        auto& hall = written.sectors[1].nodes;
        written.sectors[2].nodes.push_back(hall[1]);
        hall.erase(hall.begin() + 1);
        ASSERT_EQ(Load(written), 1);
        for (const char* name : {"Hall", "Yard"}) {
            auto* node = new ("File", 0, BALLOC_GAME) CFWorldNodeSimulation;
            bcSimulationCreate(&node->fSimulation, 100, 0, nullptr, 0, 8, 20, nullptr, -1, 64);
            node->fCreated = true;
            Sector(name)->AttachSiblingNode(node, nullptr);
            simulations.push_back(&node->fSimulation);
        }
        hallRoom = Get<CRoom>("HallRoom");
    }
    void TearDown() override
    {
        for (_TBBody* body : bodies)
            bcBodyDelete(body, 0);
        world->Free();
        for (_TBCollisionGeometry* geometry : geometries)
            bcCollisionGeometryDelete(geometry, 0);
        GameWorldTest::TearDown();
    }
    // A box of the half sizes centred at the point, in the sector's simulation (HALL or YARD).
    _TBBody* Box(int sector, float x, float y, float z, float hx, float hy, float hz, SBodyOwner* owner = nullptr)
    {
        boxes.push_back({{0, 0, 0, 1}, {0, 0, 0, 1}, {hx, hy, hz, 1}});
        _TBCollisionGeometry* geometry =
            bcCollisionGeometryCreate(nullptr, BBODYTYPE_BOX, &boxes.back(), 0.0f, nullptr, 0);
        geometries.push_back(geometry);
        const TBVector at = {x, y, z, 1.0f};
        _TBBody* body = bcBodyCreate(nullptr, geometry, nullptr, at, nullptr, BBODYFLAG_AABOUNDINGBOX, 0, owner);
        bodies.push_back(body);
        bcSimulationAddBody(simulations[sector], body, nullptr, nullptr);
        return body;
    }

    CRoom* hallRoom = nullptr;
    std::vector<_TBSimulation*> simulations;
    std::vector<_TBCollisionGeometry*> geometries;
    std::vector<_TBBody*> bodies;
    std::deque<_TBCollisionBox> boxes;
    std::deque<_TBCollisionSphere> spheres;
};
