// The hero's lip sync on a face built by the actor writer: a track built by
// the lip-sync builder moves the face's morph targets.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Audio/CLipSync.h"
#include "Game/Framework/GameTestEnv.h"
#include "actor/actor.h"
#include "bActor/bActor.h"
#include "bActor/bActorInstance.h"
#include "bActor/bMesh.h"
#include "bDisplay/bPrimitive.h"
#include "bKernel/bPackage.h"
#include "bKernel/bResource.h"
#include "bKernel/bString.h"
#include "feCore/CFSystem.h"
#include "gcpack/gcpack.h"
#include "lips/lips.h"

namespace {

// Builds a three-vertex face and a lip track in memory, packs both into one package and loads them
// through the resource system, so the test drives the same lookup by name and controller calls on
// known data. The test starts the lip sync on the instance's face node, steps it by hand and reads
// the moved vertex from the loaded mesh. The lip sync hangs on the instance and the instance on
// the package's actor, so teardown runs in that order.
struct LipSyncFace : KernelTest {
    // A triangle whose vertex 1 moves by one along x for the neutral target,
    // along y for the open one and along z for each of the three shapes.
    static ActrSource Face()
    {
        ActrSource source;
        source.nodes.resize(2);
        source.nodes[0].name = "root";
        source.nodes[1].name = "face";
        source.nodes[1].parent = 0;
        source.nodes[1].type = BACTORNODE_MESH;
        ActrMesh& mesh = source.nodes[1].mesh;
        mesh.kind = ACTR_MESH_DISPLAYLIST;
        mesh.vertices.resize(3);
        mesh.vertices[1].position[0] = 1.0f;
        mesh.vertices[2].position[1] = 1.0f;
        ActrBatch batch;
        ActrPrim triangle;
        triangle.code = BDPRIMTYPE_TRIANGLELIST;
        triangle.vertices = {0, 1, 2};
        batch.prims.push_back(triangle);
        mesh.passes[0].push_back(batch);
        source.vertexType = BVERTTYPE_DISPLAYLIST_INDEXED;
        ActrMorph& morph = source.nodes[1].morph;
        source.nodes[1].hasMorph = true;
        // This vertex and position repeat mesh.vertices[1], the rest pose that the targets'
        // offsets are added to.
        morph.base.push_back({1, {1, 0, 0}, {0, 0, 1}});
        for (int target = 1; target <= 7; target++) {
            const float axis[3] = {target == LIPSYNC_TARGET_NEUTRAL ? 1.0f : 0.0f,
                                   target == LIPSYNC_TARGET_OPEN ? 1.0f : 0.0f,
                                   target >= LIPSYNC_TARGET_SHAPEA && target != LIPSYNC_TARGET_NEUTRAL ? 1.0f : 0.0f};
            // The leading 0 is an index into morph.base, whose first entry stands for vertex 1; it
            // is not vertex 0. Target n lands at index n - 1.
            morph.targets.push_back({{0, {axis[0], axis[1], axis[2]}, {0, 0, 0}}});
        }
        return source;
    }

    void SetUp() override
    {
        KernelTest::SetUp();
        std::vector<uint8_t> actor;
        std::string error;
        ASSERT_TRUE(actrBuild(Face(), &actor, &error)) << error;
        LipsTrack line;
        line.name = "line.lip";
        // Equal levels throughout keep the weights' goals constant, so the first step can be
        // worked out by hand.
        line.amplitudes.assign(30, 66);
        GcpPackage built;
        built.packageId = 0x4600;
        built.blockSize = 32;
        built.entries.push_back({"face.act", {bFourCC("ACTR")}, actor});
        built.entries.push_back({"line.lip", {bFourCC("LIPS")}, lipsBuild(line)});
        std::vector<uint8_t> file;
        ASSERT_TRUE(gcpBuild(built, &file, &error)) << error;
        // The file vector ends with SetUp while the package is used until TearDown, so the image
        // gets a heap block of its own.
        auto* image = static_cast<uint8_t*>(bkHeapAlloc(uint32_t(file.size()), "File", __LINE__, BALLOC_KERNEL));
        std::memcpy(image, file.data(), file.size());
        package = bFixupPackage(image, uint32_t(file.size()), 0, "face.gcp");
        ASSERT_NE(package, nullptr);
        // Two resources: the actor and the lip track.
        ASSERT_EQ(bLoadPackageResources(package, 0xFFFFFFFF, BRESOURCEGROUP_DEFAULT, 0), 2);
        auto* face = reinterpret_cast<_TBActor*>(
            bkFindResourceByCRC(BRESOURCETYPE_ACTOR, bkStringCRC("face.act", 0), 0, BRESOURCEGROUP_ANY, 0));
        instance = bInitActorInstance(nullptr, face, 1, 0, "File", __LINE__);
        ASSERT_NE(instance, nullptr);
        mesh = face->nodeTable[1]->mesh;
    }
    void TearDown() override
    {
        // The controller sits on a node of the instance, so it has to let go before the instance
        // is freed.
        lipSync.StopLipsync();
        if (instance)
            baFreeActorInstance(instance);
        // A failed assertion in SetUp still leads here, so the package and the instance may be
        // null.
        if (package) {
            bDeletePackageResources(package->packageId, 0xFFFFFFFF);
            bkClosePackage(package);
        }
        KernelTest::TearDown();
    }

    _TBPackageIndex* package = nullptr;
    _TBActorInstance* instance = nullptr;
    // Belongs to the loaded actor, so it must not be read once the package's resources are
    // deleted.
    _TBMesh* mesh = nullptr;
    CLipSync lipSync;
};

TEST_F(LipSyncFace, TheHerosMouthMovesTheFacesTargets)
{
    CFSystem::deltaT60ths = 1.0f;
    ASSERT_EQ(lipSync.StartLipsync(instance, &instance->nodes[1], nullptr, bkStringCRC("line.lip", 0), 1, 0, 0), 1);
    EXPECT_EQ(lipSync.m_controller1.useCount, 1) << "the face's target controller is attached";
    // Level 66 gives v = 1 (capped): neutral eases from 1 toward 0, the shape
    // toward 1 (0.5 for shape A), open toward 0; each step halves the distance.
    lipSync.NodeController();
    // Positions are three floats each, so vertex 1 starts at index 3.
    const float* vertex = mesh->positions + 3;
    // Rest x is 1 and the neutral target adds its weight along x: at weight 0.5, x is 1.5.
    EXPECT_NEAR(vertex[0], 1.0f + lipSync.m_neutralWeight, 1e-5f);
    EXPECT_NEAR(lipSync.m_neutralWeight, 0.5f, 1e-5f);
    EXPECT_NEAR(vertex[1], lipSync.m_openWeight, 1e-5f);
    EXPECT_NEAR(vertex[2], lipSync.m_shapeWeight, 1e-5f);
    // One halving step from 0 gives 0.25 for shape A and 0.5 for the others, both above 0.2.
    EXPECT_GT(vertex[2], 0.2f) << "the mouth takes a shape";
    // Past the end the mouth eases open-shut and lets go.
    for (int frame = 0; frame < 100 && lipSync.m_state != LIPSYNC_IDLE; frame++)
        lipSync.NodeController();
    // The loop also stops after 100 frames, so this tells a finished mouth from one that never let
    // go.
    EXPECT_EQ(lipSync.m_state, LIPSYNC_IDLE);
    EXPECT_NEAR(vertex[1], lipSync.m_openWeight, 1e-5f);
    EXPECT_EQ(lipSync.m_controller1.useCount, 0);
    EXPECT_EQ(instance->nodes[1].controller, nullptr);
}

}   // namespace
