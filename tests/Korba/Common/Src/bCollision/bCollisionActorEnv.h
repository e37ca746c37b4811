// Actor tests with hierarchy meshes: the meshes built from small height
// fields, one per node of the rings the parents give, deleted after the test.
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

#include "../bActor/bActorTestEnv.h"
#include "bCollision/bCollision.h"
#include "bCollisionFixtures.h"

class ActorMeshTest : public ActorTest {
protected:
    void TearDown() override
    {
        for (_TBCollisionMesh* mesh : meshes)
            bDeleteCollisionMesh(&mesh->info);
        ActorTest::TearDown();
    }

    // All trees, or with `mixed` trees and grids in turn.
    _TBCollisionMesh* Mesh(std::initializer_list<int> parents, bool mixed = false)
    {
        std::vector<uint8_t> file;
        std::string error;
        EXPECT_TRUE(cmesBuild(TerrainHierarchy(parents, mixed), &file, &error)) << error;
        _TBCollisionMesh* mesh = bBuildCollisionMesh(file.data(), uint32_t(file.size()), 0);
        if (mesh)
            meshes.push_back(mesh);
        return mesh;
    }

    std::vector<_TBCollisionMesh*> meshes;
};
