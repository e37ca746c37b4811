// Simulation objects read from written records under simulation nodes of a
// world with a resource handler, stepped frame by frame as the sector's end
// of update does; collision meshes built by the mesh writer and simulation
// data by the data writer.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "bCollision/bCollisionLoaders.h"
#include "bCollision/bCollisionMesh.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"
#include "bCollision/bSimulation/bSimulationData.h"
#include "bDisplay/bDisplay.h"
#include "cmes/cmes.h"
#include "feCore/CFResource.h"
#include "feCore/CFResourceHandler.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "frSchemaTestSupport.h"
#include "frWorldNodeTestEnv.h"
#include "simd/simd.h"
#include "worldscript/worldscriptProps.h"
#include "worldscript/worldscriptSchema.h"

class SimulationObjectTest : public WorldNodeTest {
protected:
    void SetUp() override
    {
        WorldNodeTest::SetUp();
        feResourceHandler = new ("File", 0, BALLOC_ENGINE) CFResourceHandler;
        world->fGlobalSector = sector;
        CFSystem::deltaTSeconds = 1.0f / 60;
    }

    void TearDown() override
    {
        if (sector->fFirstNode)
            sector->fFirstNode->fDeleteNodeList();
        for (_TBCollisionMesh* mesh : meshes)
            bDeleteCollisionMesh(&mesh->info);
        for (_TBSimulationData* data : simulationData)
            bDeleteSimulationData(&data->info);
        delete feResourceHandler;
        feResourceHandler = nullptr;
        WorldNodeTest::TearDown();
    }

    // A simulation node read from the record (gravity -980 along y by default).
    CFWorldNodeSimulation* Simulation(const std::string& name, CFWorldNode* parent = nullptr,
                                      const WsSimulation& record = WsSimulation())
    {
        auto* node = static_cast<CFWorldNodeSimulation*>(Make(FWORLDNODETYPE_SIMULATION, name, parent));
        WsTokens tokens;
        wsSimulation(&tokens, record);
        Read(node, tokens, form);
        return node;
    }

    // The record of a moving object at the point with a class of the test schema (none when null).
    static WsSimulationObject Record(const char* className, const WsValues& values, float x = 0, float y = 0,
                                     float z = 0)
    {
        WsSimulationObject record;
        record.prop.node.node.transform = WsPlacement{{x, y, z}, {1, 1, 1}, {0, 0, 0, 1}};
        record.prop.node.node.isStatic = false;
        if (className) {
            WsEntityClass entityClass;
            std::string error;
            EXPECT_TRUE(wsClassRecord(wsTestSchema, className, 1, values, &entityClass, &error)) << error;
            record.entityClass = entityClass;
        }
        return record;
    }

    CFWorldNodeSimulationObject* Object(const std::string& name, const WsSimulationObject& record,
                                        CFWorldNode* parent = nullptr)
    {
        auto* node = static_cast<CFWorldNodeSimulationObject*>(Make(FWORLDNODETYPE_SIMULATIONOBJECT, name, parent));
        WsTokens tokens;
        wsSimulationObject(&tokens, record);
        tokens.push_back(wsInt(4242));
        Read(node, tokens, form);
        EXPECT_EQ(world->fParser.fGetNextInt(), 4242) << "the record was not read to its end";
        return node;
    }

    // A box of the edge at the point, dynamic by default.
    CFWorldNodeSimulationObject* Box(const std::string& name, float edge, float x, float y, float z,
                                     CFWorldNode* parent = nullptr, WsValues more = {})
    {
        WsValues values = {{"fSize", {edge, edge, edge}}};
        values.insert(values.end(), more.begin(), more.end());
        return Object(name, Record("SimBodyBox", values, x, y, z), parent);
    }

    // A static plane facing up at the height.
    CFWorldNodeSimulationObject* Floor(const std::string& name, float y, CFWorldNode* parent = nullptr)
    {
        return Object(name, Record("SimBodyPlane", {{"fDynamic", 0}}, 0, y, 0), parent);
    }

    // A floor mesh: a square of two triangles at the height, as a loaded collision mesh.
    _TBCollisionMesh* FloorMesh(float half, float y)
    {
        CmesSource source;
        source.mesh.vertices = {{-half, y, -half}, {half, y, -half}, {half, y, half}, {-half, y, half}};
        source.mesh.triangles = {CmesTriangle{{0, 2, 1}}, CmesTriangle{{0, 3, 2}}};
        std::vector<uint8_t> file;
        std::string error;
        EXPECT_TRUE(cmesBuild(source, &file, &error)) << error;
        _TBCollisionMesh* mesh = bBuildCollisionMesh(file.data(), uint32_t(file.size()), 0);
        EXPECT_NE(mesh, nullptr);
        meshes.push_back(mesh);
        return mesh;
    }

    // Simulation data built by the data writer, as a loaded package holds it until the test ends.
    _TBSimulationData* SimulationData(const SimdFile& file)
    {
        const std::vector<uint8_t> bytes = simdBuild(file);
        _TBSimulationData* data = bBuildSimulationData(bytes.data(), uint32_t(bytes.size()), 0x5151);
        EXPECT_NE(data, nullptr);
        if (data)
            simulationData.push_back(data);
        return data;
    }

    // One displayed frame: the simulations step, then every object pulls its body back.
    void Frame(const std::vector<CFWorldNodeSimulation*>& simulations,
               const std::vector<CFWorldNodeSimulationObject*>& objects)
    {
        bFlipCount++;
        for (CFWorldNodeSimulation* simulation : simulations)
            simulation->SimulationStep();
        for (CFWorldNodeSimulationObject* object : objects)
            object->PostSimulation();
    }

    static _TBBody* Body(CFWorldNodeSimulationObject* object) { return object->fGetBody(); }

    WsForm form = WsForm::Text;
    std::vector<_TBCollisionMesh*> meshes;
    std::vector<_TBSimulationData*> simulationData;
};
