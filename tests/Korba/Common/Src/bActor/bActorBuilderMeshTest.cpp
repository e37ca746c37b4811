// The actor builder's meshes: a glTF node's mesh with its material and
// texture becomes a mesh node whose batch names the texture the builder
// makes, in its material's pass, with its sampler's wraps; it loads and draws.
#include <fstream>

#include "bActorDrawTestEnv.h"

namespace {

// Opened in binary so that no byte is changed as a line end; the unnamed stream closes at the end
// of the statement, so the file is complete before a test reads it.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Appends each value's bytes as they lie in memory; glTF buffers are little-endian, so the host
// must be too. Every call names T, as it sets the width: a 1 takes four bytes as float, two as
// uint16_t.
template <typename T>
void Append(std::vector<uint8_t>* bytes, std::initializer_list<T> values)
{
    for (T v : values) {
        const auto* p = reinterpret_cast<const uint8_t*>(&v);
        bytes->insert(bytes->end(), p, p + sizeof v);
    }
}

// A square of side 20 facing -z in node "face", two triangles by 16-bit
// indices, a masked material of half green over a 2 x 2 texture repeating in
// S and clamped in T.
const char* const gltf = R"({
  "asset": {"version": "2.0"},
  "scenes": [{"nodes": [0]}],
  "nodes": [{"name": "face", "mesh": 0}],
  "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "NORMAL": 1, "TEXCOORD_0": 2}, "indices": 3, "material": 0}]}],
  "materials": [{"pbrMetallicRoughness": {"baseColorTexture": {"index": 0}, "baseColorFactor": [1, 0.5, 1, 1]},
                 "alphaMode": "MASK"}],
  "textures": [{"source": 0, "sampler": 0}],
  "samplers": [{"wrapS": 10497, "wrapT": 33071}],
  "images": [{"uri": "Skin.png"}],
  "buffers": [{"uri": "face.bin", "byteLength": 140}],
  "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 48}, {"buffer": 0, "byteOffset": 48, "byteLength": 48},
                  {"buffer": 0, "byteOffset": 96, "byteLength": 32}, {"buffer": 0, "byteOffset": 128, "byteLength": 12}],
  "accessors": [
    {"bufferView": 0, "componentType": 5126, "count": 4, "type": "VEC3", "min": [-10, -10, 0], "max": [10, 10, 0]},
    {"bufferView": 1, "componentType": 5126, "count": 4, "type": "VEC3"},
    {"bufferView": 2, "componentType": 5126, "count": 4, "type": "VEC2"},
    {"bufferView": 3, "componentType": 5123, "count": 6, "type": "SCALAR"}
  ]
})";

struct ActorBuilderMeshes : ActorDrawTest {
    // Buffer, picture and model go into one folder because the model names the other two by
    // relative URI. The appends must keep the order and lengths of the bufferViews: positions 4 x
    // 3 x 4 = 48 bytes at 0, normals 48 at 48, texture coordinates 4 x 2 x 4 = 32 at 96, indices 6
    // x 2 = 12 at 128, 140 in all.
    std::string Model()
    {
        std::vector<uint8_t> bin;
        Append<float>(&bin, {-10, 10, 0, -10, -10, 0, 10, 10, 0, 10, -10, 0});
        Append<float>(&bin, {0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1});
        Append<float>(&bin, {0, 0, 0, 1, 1, 0, 1, 1});
        Append<uint16_t>(&bin, {0, 1, 2, 2, 1, 3});
        WriteBytes(folder.path() + "/face.bin", bin);
        TexImage skin{2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}};
        std::string error;
        // An ASSERT would not compile here, since it returns no value and Model() returns a
        // string.
        EXPECT_TRUE(texWritePNG(folder.path() + "/Skin.png", skin, &error)) << error;
        return folder.write("face.gltf", gltf);
    }
    plTestFolder folder;
};

TEST_F(ActorBuilderMeshes, AGltfMeshBecomesAMeshNodeWithItsTexture)
{
    ActrSource source;
    std::vector<ActrTexture> textures;
    std::string error;
    ASSERT_TRUE(actrFromGltf(Model(), {}, &source, &error, &textures)) << error;
    ASSERT_EQ(source.nodes.size(), 1u);
    const ActrNode& face = source.nodes[0];
    EXPECT_EQ(face.type, BACTORNODE_MESH);
    ASSERT_EQ(face.mesh.vertices.size(), 4u);
    EXPECT_EQ(face.mesh.vertices[3].position[0], 10.0f);
    EXPECT_EQ(face.mesh.vertices[2].uv[0], 1.0f);
    // Colour 1.0 reads 128: (1, 0.5, 1, 1) as (128, 64, 128, 128).
    const uint8_t colour[4] = {128, 64, 128, 128};
    // The model has no vertex colours, so this one comes from the material's baseColorFactor
    // alone.
    EXPECT_TRUE(std::equal(colour, colour + 4, face.mesh.vertices[0].colour));
    EXPECT_TRUE(face.mesh.passes[0].empty());
    ASSERT_EQ(face.mesh.passes[1].size(), 1u);   // the mask: colour key
    const ActrBatch& batch = face.mesh.passes[1][0];
    // Skin.png becomes skin.tex, in lower case; the texture entry below must carry the same name
    // for the batch to find it.
    EXPECT_EQ(batch.texture[0], "skin.tex");
    ASSERT_EQ(batch.prims.size(), 1u);
    EXPECT_EQ(batch.prims[0].wrap, 1);   // repeating in S only
    EXPECT_EQ(batch.prims[0].vertices, (std::vector<uint16_t>{0, 1, 2, 2, 1, 3}));
    ASSERT_EQ(textures.size(), 1u);
    EXPECT_EQ(textures[0].entry, "skin.tex");
    EXPECT_EQ(textures[0].picture.width, 2);
    EXPECT_EQ(textures[0].picture.rgba[5], 255);   // the second texel's green

    // Built with its texture, the actor loads, finds it and draws its square.
    Texture skin{"skin.tex", {}};
    texFormatFromName("RGBA8", &skin.source.format);
    // The picture the builder handed back is used, so the drawing rests on its output and not on a
    // second copy made here.
    skin.source.frames = {textures[0].picture};
    _TBActor* actor = LoadWith(source, {skin});
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(actor->nodeTable[0]->mesh->batches[0].texture[0], FindTexture("skin.tex"));
    EXPECT_EQ(actor->flags & BACTORFLAG_PASSES, 0x40u);
    _TBActorInstance* instance = Placed(actor, 0, 0, 100);
    // The counter runs on across draws, so only the difference tells: six indices in threes are 2
    // triangles.
    const uint64_t triangles = plGXGetCounters().triangles;
    baDrawActorInstance(instance, 2);
    EXPECT_EQ(plGXGetCounters().triangles - triangles, 2u);
}

TEST_F(ActorBuilderMeshes, MeshesThatCannotBeReadAreReported)
{
    // Each row gives a piece of the model's text, its damaged form and words of the expected
    // error. The pieces must match the JSON above to the space. Accessor 9 and image 4 do not
    // exist, and accessor 2 holds two floats, not three.
    ExpectDamagedModelsRefused(folder, Model(), {
        {"\"indices\": 3", "\"indices\": 9", "indices"},   // tinygltf or the builder
        {"\"POSITION\": 0", "\"POSITION\": 2", "no positions of three floats"},
        {"\"textures\": [{\"source\": 0", "\"textures\": [{\"source\": 4", "has no image"},
    });
}

// A patch source beside the model: a 4 by 4 Bezier patch on the mesh node
// makes it a mesh-and-patches node; the loaded actor draws both.
TEST_F(ActorBuilderMeshes, APatchSourceBesideTheModelAddsItsPatches)
{
    const std::string model = Model();
    std::string patch = "# a dome over the face\npatch face bezier 4 4 3 15 texture Skin.png\n";
    // u runs fastest, so control 5 is u 1, v 1 and control 7 is u 3, v 1. The inner four points
    // get -4 twice, z = -8, the other edge points -4 and the corners 0.
    for (int v = 0; v < 4; v++)
        for (int u = 0; u < 4; u++)
            patch += std::to_string(u * 5 - 7) + " " + std::to_string(v * 5 - 7) + " " +
                     std::to_string((u % 3 ? -4 : 0) + (v % 3 ? -4 : 0)) + " " + std::to_string(u) +
                     " 0 200 40 40 128 0 0 -1\n";
    // No argument names this file: it is found by the model's own name, so it must be written
    // before the model is read.
    folder.write("face.patch", patch);
    ActrSource source;
    std::string error;
    ASSERT_TRUE(actrFromGltf(model, {}, &source, &error)) << error;
    ASSERT_EQ(source.nodes[0].patches.size(), 1u);
    const ActrPatch& read = source.nodes[0].patches[0];
    EXPECT_EQ(source.nodes[0].type, BACTORNODE_MESH6);
    EXPECT_EQ(read.type, 0u);
    // The patch keeps the name as its source spells it, unlike the mesh's batch.
    EXPECT_EQ(read.texture, "Skin.png");
    EXPECT_EQ(read.controls[5].position[2], -8.0f);
    EXPECT_EQ(read.controls[7].uv[0], 3.0f);
    EXPECT_EQ(read.controls[7].colour[0], 200);
    EXPECT_EQ(read.controls[7].normal[2], -1.0f);
    // The least x is 0 x 5 - 7 = -7 and the least z -8, each less one; the square's own -10 does
    // not enter.
    EXPECT_EQ(source.bounds[0], -8.0f) << "the box holds the patch's control points, a unit wider";
    EXPECT_EQ(source.bounds[4], -9.0f);
    _TBActor* actor = LoadWith(source, {});
    ASSERT_NE(actor, nullptr);
    ASSERT_NE(actor->nodeTable[0]->patches, nullptr);
    EXPECT_EQ(actor->nodeTable[0]->patches->count, 1u);
    _TBActorInstance* instance = Placed(actor, 0, 0, 100);
    const uint64_t triangles = plGXGetCounters().triangles;
    baDrawActorInstance(instance, 2);
    // The square alone gives 2 triangles, so anything above that comes from the patch.
    EXPECT_GT(plGXGetCounters().triangles - triangles, 2u) << "the patch is drawn beside the mesh";

    // The first row has its full four points, so that only the node's name is wrong; the cone and
    // the degree 7 are refused from the header, with no points given.
    const struct {
        const char* text;
        const char* error;
    } bad[] = {
        {"patch nobody bezier 2 2\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n", "no node nobody"},
        {"patch face bezier 2 2\n0 0 0\n", "not COUNTU x COUNTV"},
        {"patch face cone 2 2\n", "bezier|bspline"},
        {"0 0 0\n", "before any patch"},
        {"patch face bspline 2 2 3 15 7\n", "not a degree"},
    };
    for (const auto& c : bad) {
        // Each source takes the place of the one before, beside the same good model, so a refusal
        // can only come from the patch text.
        folder.write("face.patch", c.text);
        EXPECT_FALSE(actrFromGltf(model, {}, &source, &error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

}   // namespace
