// Every byte of an actor with meshes of the three kinds changed in turn:
// whatever loads must draw in every pass and slot and delete without
// reading outside what it was given.
#include "bActorDrawTestEnv.h"

namespace {

using MeshFuzz = ActorDrawTest;

TEST_F(MeshFuzz, ChangedBytesNeverReachOutsideTheImage)
{
    ActrSource source;
    source.nodes.push_back(Node("root"));
    const ActrMeshKind kinds[3] = {ACTR_MESH_VERTEXBUFFER, ACTR_MESH_DISPLAYLIST, ACTR_MESH_ASYNC};
    for (int k = 0; k < 3; k++) {
        ActrNode node = Node("mesh" + std::to_string(k), 0);
        node.type = kinds[k] == ACTR_MESH_ASYNC ? BACTORNODE_ASYNCMESH : BACTORNODE_MESH;
        node.mesh.kind = kinds[k];
        node.mesh.vertices = Square(10);
        node.mesh.passes[0] = {Batch({Strip(0, 1), Strip()}, "red", "blue")};
        node.mesh.passes[2] = {Batch({Strip()}, "blue")};
        source.nodes.push_back(node);
    }
    // One vertex type for the three: the display-list one, which the
    // vertex-buffer mesh cannot use; it is written by hand below.
    ActrSource vb = source;
    vb.nodes.resize(2);
    const TextureFiles textures = BuildTextures({Solid("red", 0xFF0000FF), Solid("blue", 0x0000FFFF)});
    source.nodes.erase(source.nodes.begin() + 1);
    source.vertexType = BVERTTYPE_DISPLAYLIST_INDEXED;
    // Changed positions can cover the screen: only a few pixels are drawn.
    GXSetScissor(0, 0, 8, 8);
    for (const ActrSource& actor : {vb, source}) {
        const std::vector<uint8_t> good = Build(actor);
        int loaded = 0;
        for (uint8_t change : {uint8_t(0xFF), uint8_t(0x01), uint8_t(0x80)}) {
            for (size_t at = 0; at < good.size(); at++) {
                std::vector<uint8_t> file = good;
                file[at] ^= change;
                if (_TBActor* loadedActor = LoadBuilt(file, textures)) {
                    loaded++;
                    _TBActorInstance* instance = Placed(loadedActor);
                    baDrawActorInstance(instance, 7);
                    baSetActorTextureFrames(loadedActor, 1);
                    baFreeActorInstance(instance);
                    instances.pop_back();
                }
                bDeletePackageResources(packages.back()->packageId, 0xFFFFFFFF);
                bkClosePackage(packages.back());
                packages.pop_back();
            }
        }
        EXPECT_GT(loaded, int(good.size()));   // most changes only alter values
    }
}

}   // namespace
