// Morph targets: a blend worked by hand on a three-vertex mesh of each kind,
// normals as bytes, the list's trimming and restoring, and bad records.
#include "bActor/bMorph.h"
#include "bActorDrawTestEnv.h"
#include "common/bigEndianWriter.h"

namespace {

class Morph : public ActorDrawTest {
protected:
    static const float* Position(const _TBMesh* mesh, int v)
    {
        if (mesh->flags & BMESHFLAG_DISPLAYLIST)
            return mesh->positions + 3 * v;
        return reinterpret_cast<const float*>(static_cast<const uint8_t*>(mesh->vertexBuffer->data) +
                                              size_t(v) * mesh->vertexBuffer->stride);
    }
};

TEST_F(Morph, ABlendWorkedByHand)
{
    for (ActrMeshKind kind : {ACTR_MESH_VERTEXBUFFER, ACTR_MESH_DISPLAYLIST}) {
        _TBActor* actor = LoadWith(MorphTriangleActor(kind), {});
        ASSERT_NE(actor, nullptr);
        _TBActorInstance* instance = Instance(actor);
        _TBActorNodeInstance* node = &instance->nodes[1];
        EXPECT_EQ(baGetNumberOfMorphTargets(instance, node), 2);
        EXPECT_EQ(baGetNumberOfMorphTargets(instance, &instance->nodes[0]), 0);
        const _TBMesh* mesh = MeshOf(actor);
        const float before[3] = {Position(mesh, 1)[0], Position(mesh, 1)[1], Position(mesh, 1)[2]};
        unsigned char targets[3] = {1, 2, 0};
        float weights[3] = {0.5f, 0.25f, 0.7f};
        baSetMorphTargetList(instance, node, 3, targets, weights, 2);
        EXPECT_EQ(weights[2], 0.0f);   // target 0 zeroed in the caller's array
        EXPECT_TRUE(node->flags & BNODEINST_MORPHED);
        // Vertex 1: base + 0.5 x (10, 0, 0) + 0.25 x (0, 4, 0).
        EXPECT_FLOAT_EQ(Position(mesh, 1)[0], before[0] + 5.0f);
        EXPECT_FLOAT_EQ(Position(mesh, 1)[1], before[1] + 1.0f);
        // Vertex 0 has no record.
        EXPECT_FLOAT_EQ(Position(mesh, 0)[0], -5.0f);
        if (kind == ACTR_MESH_DISPLAYLIST) {
            // Normal (0, 0, -1) + 0.5 x (2, 0, 1) = (1, 0, -0.5), unit: (0.894, 0, -0.447) x 64 toward zero.
            EXPECT_EQ(mesh->normals[3 * 1 + 0], 57);
            EXPECT_EQ(mesh->normals[3 * 1 + 2], -28);
        }
        // No weights: the base pose once, then nothing.
        float none[1] = {0.0f};
        baSetMorphTargetList(instance, node, 1, targets, none, 2);
        EXPECT_FLOAT_EQ(Position(mesh, 1)[0], before[0]);
        EXPECT_FALSE(node->flags & BNODEINST_MORPHED);
    }
}

// Without flags bit 1 the normals keep their values; a target past the
// record's count adds nothing; a null node reaches the mesh through the ring
// with flags bit 0.
TEST_F(Morph, NormalsTargetsAndTheRing)
{
    _TBActor* actor = LoadWith(MorphTriangleActor(ACTR_MESH_DISPLAYLIST), {});
    ASSERT_NE(actor, nullptr);
    _TBActorInstance* instance = Instance(actor);
    const _TBMesh* mesh = MeshOf(actor);
    const float x = Position(mesh, 2)[0];
    unsigned char targets[2] = {9, 1};
    float weights[2] = {1.0f, 1.0f};
    baSetMorphTargetList(instance, nullptr, 2, targets, weights, 1);
    EXPECT_FLOAT_EQ(Position(mesh, 2)[0], x + 10.0f);
    EXPECT_EQ(mesh->normals[3 * 2 + 2], -64);
    baSetMorphTarget(instance, nullptr, 0, 0, 0, 0, 0, 0, 1);
    EXPECT_FLOAT_EQ(Position(mesh, 2)[0], x);
}

// A base record naming a vertex outside its mesh, or records past the image,
// refuse the load.
TEST_F(Morph, BadRecordsAreRefused)
{
    ActrSource source = MorphTriangleActor(ACTR_MESH_VERTEXBUFFER);
    source.nodes[1].morph.base[1].vertex = 3;
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(actrBuild(source, &file, &error)) << error;
    EXPECT_EQ(LoadWith(file, {}), nullptr);
    ASSERT_TRUE(actrBuild(MorphTriangleActor(ACTR_MESH_VERTEXBUFFER), &file, &error)) << error;
    const uint32_t morph = plDLReadBig(file.data() + BActrHeader::Size + BActrNode::Size + BActrNode::Morph, 4);
    BigEndianWriter w{file};
    w.patchU32(morph + BActrMorph::TargetCount, 0x10000000);
    EXPECT_EQ(LoadWith(w.bytes, {}), nullptr);
}

}   // namespace
