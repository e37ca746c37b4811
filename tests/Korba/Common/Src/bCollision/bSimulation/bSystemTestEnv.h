// System tests: simulation data made with the writer, loaded, and systems
// built from it, deleted in order (systems, then their data) when the test
// ends, with nothing left on the heap.
#pragma once
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "bCollision/bSimulation/bJoint.h"
#include "bCollision/bSimulation/bSimulationData.h"
#include "bCollision/bSimulation/bSystem.h"
#include "bCollision/bCollisionLoaders.h"
#include "bSimulationTestEnv.h"
#include "simd/simd.h"
#include "TestPaths.h"

class SystemTest : public SimTest {
protected:
    void TearDown() override
    {
        for (_TBSimulationSystem* system : systems)
            bcSystemDelete(system);
        for (_TBSimulationData* data : loaded)
            bDeleteSimulationData(&data->info);
        SimTest::TearDown();
    }

    _TBSimulationData* Load(const SimdFile& file)
    {
        const std::vector<uint8_t> bytes = simdBuild(file);
        _TBSimulationData* data = bBuildSimulationData(bytes.data(), uint32_t(bytes.size()), 0x5151);
        EXPECT_NE(data, nullptr);
        if (data)
            loaded.push_back(data);
        return data;
    }

    // A system built from the data, deleted when the test ends.
    _TBSimulationSystem* Make(_TBSimulationData* data, int flags = 0, float massScale = 1.0f, int material = 0,
                              float scale = 1.0f)
    {
        _TBSimulationSystem* system = bcSystemCreate(nullptr, data, flags, massScale, nullptr, material, nullptr, scale);
        if (system)
            systems.push_back(system);
        return system;
    }

    // Deletes a system the test made now.
    void Delete(_TBSimulationSystem* system)
    {
        systems.erase(std::find(systems.begin(), systems.end(), system));
        bcSystemDelete(system);
    }

    // The demo disc's rag doll, as a generic system: its joints pulled by the
    // step, no solver of its own.
    static SimdFile DiscRagdoll()
    {
        const auto path = std::filesystem::path(GULPO_TEST_DATA_DIR) / "../../data/packages/s_generic/SIMD/ragdoll.txt";
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        SimdFile file;
        std::string error;
        EXPECT_TRUE(simdParseSource(text.str(), &file, &error)) << error;
        file.kind = BSIMDATAKIND_GENERIC;
        return file;
    }

    // A chain of count spheres of radius r along x at height 2, one apart,
    // each joined to the one before by a ball joint at the midpoint.
    static SimdFile Chain(int count, float r = 0.3f, int jointKind = BJOINTTYPE_BALLANDSOCKET)
    {
        SimdFile file;
        for (int i = 0; i < count; ++i) {
            file.shapes.push_back(simdSphere(1.0f, r));
            SimdBody body;
            body.shape = i;
            body.position = {float(i), 2.0f, 0.0f, 1.0f};
            body.id = uint32_t(100 + i);
            file.bodies.push_back(body);
            if (i == 0)
                continue;
            SimdJoint joint;
            joint.kind = jointKind;
            joint.body1 = i - 1;
            joint.body2 = i;
            joint.anchor1 = joint.anchor2 = {float(i) - 0.5f, 2.0f, 0.0f, 1.0f};
            joint.order = i;
            file.joints.push_back(joint);
        }
        return file;
    }

    std::vector<_TBSimulationSystem*> systems;
    std::vector<_TBSimulationData*> loaded;
};
