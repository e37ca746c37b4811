// A level for the game's benchmarks: the root game mode and a world of two
// sectors ("World" and "Level") written by the world writer, the level
// sector holding one simulation node that the benchmark fills with static
// boxes and spheres. Benchmarks derive from it; their own teardown runs
// first, then the bodies, the world and the runtime go.
#pragma once
#include <deque>
#include <string>
#include <vector>

#include "Framework/Modes/CMode_Game.h"
#include "Framework/Nodes/GameWorldNodes.h"
#include "Framework/Worlds/CBaseWorld.h"
#include "bBenchPlatform.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bKernel/bKernel.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "frRuntime/CFWorldSector.h"
#include "frRuntime/frRuntime.h"
#include "worldscript/worldscriptWorld.h"

struct BenchLevel {
    using BenchWorld = TGameNodeWorld<CBaseWorld>;

    BenchPlatform platform;
    CMode_Game* game = nullptr;
    BenchWorld* world = nullptr;
    CFWorldSector* sector = nullptr;
    CFWorldNodeSimulation* node = nullptr;
    std::vector<uint8_t> script;
    std::deque<_TBCollisionBox> boxes;
    std::deque<_TBCollisionSphere> spheres;
    std::vector<_TBCollisionGeometry*> geometries;
    std::vector<_TBBody*> bodies;

    BenchLevel()
    {
        bkInit(nullptr, 32 << 20, 0);
        frInitRuntimeEx(FENTITYCLASS_TABLESIZE);
        game = new ("File", 0, BALLOC_GAME) CMode_Game;
        world = new ("File", 0, BALLOC_GAME) BenchWorld(nullptr, 0, "CFMode_World");
        WsWorld written;
        written.sectors.resize(2);
        written.sectors[0].name = "World";
        written.sectors[1].name = "Level";
        WsTokens tokens;
        wsWorldScript(&tokens, written);
        std::string error;
        wsEncode(tokens, WsForm::Binary, &script, &error);
        world->ParseFETData(reinterpret_cast<const char*>(script.data()), script.size());
        world->PostScriptParse();
        sector = world->FindSectorByCrc(bkStringLwrCRC("Level", 0));
        node = new ("File", 0, BALLOC_GAME) CFWorldNodeSimulation;
        bcSimulationCreate(&node->fSimulation, 100, 0, nullptr, 0, 8, 40, nullptr, -1, 64);
        node->fCreated = true;
        sector->AttachSiblingNode(node, nullptr);
        CFSystem::deltaT60ths = 1.0f;
        CFSystem::deltaTSeconds = 1.0f / 60.0f;
    }
    ~BenchLevel()
    {
        for (_TBBody* body : bodies)
            bcBodyDelete(body, 0);
        world->Free();
        delete world;
        for (_TBCollisionGeometry* geometry : geometries)
            bcCollisionGeometryDelete(geometry, 0);
        delete game;
        frShutdownRuntime();
        bkShutdown();
    }
    BenchLevel(const BenchLevel&) = delete;

    // Gives a simulated node's body back to the level (which deletes it) and deletes the node.
    template <class Node>
    static void DeleteNode(Node* node)
    {
        node->fKind = FSIMOBJKIND_UNSET;
        node->fBody = nullptr;
        node->fMainBody = nullptr;
        node->Detach();
        delete node;
    }
    BenchLevel& operator=(const BenchLevel&) = delete;

    // A static box of the half sizes, or a sphere of radius hx, at (x, y, z)
    // in the level's simulation; returns its body.
    _TBBody* Body(EBBodyType kind, float x, float y, float z, float hx, float hy, float hz)
    {
        void* data;
        if (kind == BBODYTYPE_SPHERE) {
            spheres.push_back({{0, 0, 0, 1}, hx});
            data = &spheres.back();
        } else {
            boxes.push_back({{0, 0, 0, 1}, {0, 0, 0, 1}, {hx, hy, hz, 1}});
            data = &boxes.back();
        }
        _TBCollisionGeometry* geometry = bcCollisionGeometryCreate(nullptr, kind, data, 0.0f, nullptr, 0);
        geometries.push_back(geometry);
        const TBVector at = {x, y, z, 1.0f};
        _TBBody* body = bcBodyCreate(nullptr, geometry, nullptr, at, nullptr, BBODYFLAG_AABOUNDINGBOX, 0, nullptr);
        bodies.push_back(body);
        bcSimulationAddBody(&node->fSimulation, body, nullptr, nullptr);
        return body;
    }
};
