// The actor builder's skins and morph targets: a glTF strip skinned to two
// joints, with a morph target and a weight channel, becomes the actor's soft
// skin with its bones, weights, morph record and morph-weight track; it
// loads, and the track moves the morphed vertex.
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

#include "bActor/bAnimation.h"
#include "bActor/bSoftSkin.h"
#include "bActorDrawTestEnv.h"

namespace {

template <typename T>
void Put(std::vector<uint8_t>* bytes, std::initializer_list<T> values)
{
    for (T v : values) {
        const auto* p = reinterpret_cast<const uint8_t*>(&v);
        bytes->insert(bytes->end(), p, p + sizeof v);
    }
}

// A strip 10 wide and 10 high: the bottom on joint "lower", the top on
// "upper" (10 above, its inverse bind 10 down), the bottom right vertex
// weighted 0.25 lower and 0.75 upper. Target 1 moves the top right vertex by
// (2, 0, 0); its weight runs from 0 to 1 over a second.
const char* const stripGltf = R"({
  "asset": {"version": "2.0"},
  "scenes": [{"nodes": [0]}],
  "nodes": [{"name": "root", "children": [1, 3]}, {"name": "lower", "children": [2]},
            {"name": "upper", "translation": [0, 10, 0]}, {"name": "strip", "mesh": 0, "skin": 0}],
  "skins": [{"joints": [1, 2], "inverseBindMatrices": 4}],
  "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "NORMAL": 1, "JOINTS_0": 2, "WEIGHTS_0": 3},
                              "indices": 5, "targets": [{"POSITION": 6}]}], "weights": [0]}],
  "animations": [{"channels": [{"sampler": 0, "target": {"node": 3, "path": "weights"}}],
                  "samplers": [{"input": 7, "output": 8}]}],
  "buffers": [{"uri": "strip.bin", "byteLength": 380}],
  "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 48}, {"buffer": 0, "byteOffset": 48, "byteLength": 48},
                  {"buffer": 0, "byteOffset": 96, "byteLength": 16}, {"buffer": 0, "byteOffset": 112, "byteLength": 64},
                  {"buffer": 0, "byteOffset": 176, "byteLength": 128}, {"buffer": 0, "byteOffset": 304, "byteLength": 12},
                  {"buffer": 0, "byteOffset": 316, "byteLength": 48}, {"buffer": 0, "byteOffset": 364, "byteLength": 8},
                  {"buffer": 0, "byteOffset": 372, "byteLength": 8}],
  "accessors": [
    {"bufferView": 0, "componentType": 5126, "count": 4, "type": "VEC3", "min": [-5, 0, 0], "max": [5, 10, 0]},
    {"bufferView": 1, "componentType": 5126, "count": 4, "type": "VEC3"},
    {"bufferView": 2, "componentType": 5121, "count": 4, "type": "VEC4"},
    {"bufferView": 3, "componentType": 5126, "count": 4, "type": "VEC4"},
    {"bufferView": 4, "componentType": 5126, "count": 2, "type": "MAT4"},
    {"bufferView": 5, "componentType": 5123, "count": 6, "type": "SCALAR"},
    {"bufferView": 6, "componentType": 5126, "count": 4, "type": "VEC3"},
    {"bufferView": 7, "componentType": 5126, "count": 2, "type": "SCALAR", "min": [0], "max": [1]},
    {"bufferView": 8, "componentType": 5126, "count": 2, "type": "SCALAR"}
  ]
})";

struct ActorBuilderSkins : ActorDrawTest {
    std::string Model()
    {
        std::vector<uint8_t> bin;
        Put<float>(&bin, {-5, 0, 0, 5, 0, 0, -5, 10, 0, 5, 10, 0});
        Put<float>(&bin, {0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1});
        Put<uint8_t>(&bin, {0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
        Put<float>(&bin, {1, 0, 0, 0, 0.25f, 0.75f, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
        Put<float>(&bin, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
        Put<float>(&bin, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -10, 0, 1});
        Put<uint16_t>(&bin, {0, 1, 2, 2, 1, 3});
        Put<float>(&bin, {0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0});
        Put<float>(&bin, {0, 1});
        Put<float>(&bin, {0, 1});
        std::ofstream(folder.path() + "/strip.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(bin.data()), std::streamsize(bin.size()));
        return folder.write("strip.gltf", stripGltf);
    }
    plTestFolder folder;
};

TEST_F(ActorBuilderSkins, ASkinnedMeshBecomesTheSoftSkin)
{
    ActrSource source;
    std::string error;
    ASSERT_TRUE(actrFromGltf(Model(), {}, &source, &error)) << error;
    ASSERT_EQ(source.nodes.size(), 4u);
    EXPECT_EQ(source.nodes[1].type, BACTORNODE_BONE);
    EXPECT_EQ(source.nodes[2].paletteIndex, 1);
    EXPECT_EQ(source.nodes[2].bind[3][1], -10.0f);   // the inverse bind's translation, row-vector order
    EXPECT_EQ(source.nodes[3].type, 0);               // the skinned node holds no mesh of its own
    EXPECT_EQ(source.boneCount, 2);
    ASSERT_TRUE(source.hasSkin);
    const ActrSkin& skin = source.skin;
    EXPECT_EQ(skin.weights, 2);
    EXPECT_TRUE(skin.displayList);
    ASSERT_EQ(skin.vertices.size(), 4u);
    // The heavier joint first.
    EXPECT_EQ(skin.vertices[1].bones[0], 1);
    EXPECT_FLOAT_EQ(skin.vertices[1].weights[0], 0.75f);
    EXPECT_EQ(skin.vertices[1].bones[1], 0);
    EXPECT_FLOAT_EQ(skin.vertices[1].weights[1], 0.25f);
    ASSERT_EQ(skin.passes[0].size(), 1u);
    ASSERT_EQ(skin.passes[0][0].prims.size(), 1u);
    EXPECT_EQ(skin.passes[0][0].prims[0].vertices, (std::vector<uint16_t>{0, 1, 2, 2, 1, 3}));
    // Only the moved vertex has a base record.
    ASSERT_TRUE(skin.hasMorph);
    ASSERT_EQ(skin.morph.base.size(), 1u);
    EXPECT_EQ(skin.morph.base[0].vertex, 3u);
    EXPECT_EQ(skin.morph.targets[0][0].position[0], 2.0f);
    // 60 frames a second: weight 0.5 of target 1 at frame 30; none at frame 0.
    ASSERT_EQ(skin.morph.weights.size(), 61u);
    EXPECT_FLOAT_EQ(skin.morph.weights[30].weight[0], 0.5f);
    EXPECT_EQ(skin.morph.weights[30].target[0], 1);
    EXPECT_EQ(skin.morph.weights[0].target[0], 0);
    EXPECT_TRUE(source.flags & BACTORFLAG_MORPHLISTS);

    // Built, the weight track moves the CPU's source record halfway: 5 + 0.5 x 2.
    _TBActor* actor = LoadWith(source, {});
    ASSERT_NE(actor, nullptr);
    ASSERT_NE(actor->softSkin, nullptr);
    _TBActorInstance* instance = Placed(actor, 0, 0, 60);
    baSetActorInstanceFrame(instance, actor, 30 * 1024);
    baPrepActorInstance(instance, 1);
    EXPECT_NEAR(actor->softSkin->positionSources[3].value[0], 6.0f, 1e-4);
    const uint64_t triangles = plGXGetCounters().triangles;
    baDrawActorInstance(instance, 1);
    EXPECT_EQ(plGXGetCounters().triangles - triangles, 2u);
}

// Morph weights are read as glTF keeps them, scalars a key's targets one
// after another: the strip's vertex moved by two targets, their weights keyed
// (1, 0) at 0 s and (0, 0) at 1 s (the first four of the skin's weights).
TEST_F(ActorBuilderSkins, MorphWeightsOfSeveralTargetsAreReadKeyByKey)
{
    std::ifstream in(Model());
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (const auto& [from, to] : std::initializer_list<std::pair<const char*, const char*>>{
             {R"("targets": [{"POSITION": 6}])", R"("targets": [{"POSITION": 6}, {"POSITION": 6}])"},
             {R"("weights": [0])", R"("weights": [0, 0])"},
             {R"("output": 8)", R"("output": 9)"},
             {R"("count": 2, "type": "SCALAR"}
  ])", R"("count": 2, "type": "SCALAR"},
    {"bufferView": 3, "componentType": 5126, "count": 4, "type": "SCALAR"}
  ])"}})
        text.replace(text.find(from), std::strlen(from), to);
    ActrSource source;
    std::string error;
    ASSERT_TRUE(actrFromGltf(folder.write("two.gltf", text), {}, &source, &error)) << error;
    const ActrMorph& morph = source.skin.morph;
    ASSERT_EQ(morph.targets.size(), 2u);
    ASSERT_EQ(morph.weights.size(), 61u);
    EXPECT_EQ(morph.weights[0].target[0], 1);
    EXPECT_FLOAT_EQ(morph.weights[0].weight[0], 1.0f);
    EXPECT_EQ(morph.weights[0].target[1], 0) << "the second target weighs nothing";
    EXPECT_FLOAT_EQ(morph.weights[30].weight[0], 0.5f);
    EXPECT_EQ(morph.weights[60].target[0], 0);
}

TEST_F(ActorBuilderSkins, SkinsThatCannotBeReadAreReported)
{
    ExpectDamagedModelsRefused(folder, Model(), {
        {"\"joints\": [1, 2]", "\"joints\": [1, 1]", "joint of the skin twice"},
        {"\"inverseBindMatrices\": 4", "\"inverseBindMatrices\": 3", "inverse bind matrices"},
        {"\"JOINTS_0\": 2, ", "", "four joints and weights"},
        {"\"targets\": [{\"POSITION\": 6}]", "\"targets\": [{\"POSITION\": 3}]", "three floats per vertex"},
    });
}

// Twelve joints, four triangles of three joints each: the first three
// triangles fill nine bones, the fourth would make twelve and starts a new
// primitive. One weight a vertex makes a vertex-buffer skin.
TEST_F(ActorBuilderSkins, PrimitivesAreCutAtTenBones)
{
    std::vector<uint8_t> bin;
    for (int v = 0; v < 12; v++)
        Put<float>(&bin, {float(v % 3), float(v / 3), 0});
    for (int v = 0; v < 12; v++)
        Put<uint8_t>(&bin, {uint8_t(v), 0, 0, 0});
    for (int v = 0; v < 12; v++)
        Put<float>(&bin, {1, 0, 0, 0});
    std::ofstream(folder.path() + "/fan.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(bin.data()), std::streamsize(bin.size()));
    std::string nodes = R"({"name": "root", "children": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13]})";
    std::string joints;
    for (int j = 1; j <= 12; j++) {
        nodes += R"(, {"name": "j)" + std::to_string(j) + R"("})";
        joints += (j > 1 ? ", " : "") + std::to_string(j);
    }
    nodes += R"(, {"name": "fan", "mesh": 0, "skin": 0})";
    const std::string text = R"({"asset": {"version": "2.0"}, "scenes": [{"nodes": [0]}], "nodes": [)" + nodes +
                             R"(], "skins": [{"joints": [)" + joints + R"(]}],
      "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "JOINTS_0": 1, "WEIGHTS_0": 2}}]}],
      "buffers": [{"uri": "fan.bin", "byteLength": 384}],
      "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 144}, {"buffer": 0, "byteOffset": 144, "byteLength": 48},
                      {"buffer": 0, "byteOffset": 192, "byteLength": 192}],
      "accessors": [
        {"bufferView": 0, "componentType": 5126, "count": 12, "type": "VEC3", "min": [0, 0, 0], "max": [2, 3, 0]},
        {"bufferView": 1, "componentType": 5121, "count": 12, "type": "VEC4"},
        {"bufferView": 2, "componentType": 5126, "count": 12, "type": "VEC4"}]})";
    ActrSource source;
    std::string error;
    ASSERT_TRUE(actrFromGltf(folder.write("fan.gltf", text), {}, &source, &error)) << error;
    EXPECT_EQ(source.boneCount, 12);
    EXPECT_FALSE(source.skin.displayList);
    ASSERT_EQ(source.skin.passes[0].size(), 1u);
    const auto& prims = source.skin.passes[0][0].prims;
    ASSERT_EQ(prims.size(), 2u);
    EXPECT_EQ(prims[0].vertices.size(), 9u);
    EXPECT_EQ(prims[1].vertices, (std::vector<uint16_t>{9, 10, 11}));
    _TBActor* actor = LoadWith(source, {});
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(actor->softSkin->prims[1].boneCount, 3);
}

}   // namespace
