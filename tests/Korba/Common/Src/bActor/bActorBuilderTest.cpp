// The actor builder: a glTF file's nodes, rest poses and sampled animation
// with a segment list become an actor that loads through a package, plays
// its segment with its events, and leaves nothing behind when deleted.
#include <fstream>

#include "bActorTestEnv.h"

namespace {

// Writes the floats raw in the host's byte order. glTF buffers are little-endian, so the bytes
// match on a little-endian host. The temporary stream closes at the end of the statement, so the
// file is complete before a reader opens it.
void WriteFloats(const std::string& path, const std::vector<float>& values)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(values.data()), std::streamsize(values.size() * sizeof(float)));
}

// hip at (0, 1, 0) moving to (6, 1, 0) over a second; foot below it at
// (0, -1, 0) turned a quarter about z; toe at (1, 0, 0) from the foot.
const char* const gltf = R"({
  "asset": {"version": "2.0"},
  "scene": 0,
  "scenes": [{"nodes": [0]}],
  "nodes": [
    {"name": "hip", "translation": [0, 1, 0], "children": [1]},
    {"name": "foot", "translation": [0, -1, 0], "rotation": [0, 0, 0.70710677, 0.70710677], "children": [2]},
    {"name": "toe", "translation": [1, 0, 0]}
  ],
  "buffers": [{"uri": "walk.bin", "byteLength": 32}],
  "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 8}, {"buffer": 0, "byteOffset": 8, "byteLength": 24}],
  "accessors": [
    {"bufferView": 0, "componentType": 5126, "count": 2, "type": "SCALAR", "min": [0], "max": [1]},
    {"bufferView": 1, "componentType": 5126, "count": 2, "type": "VEC3"}
  ],
  "animations": [{
    "channels": [{"sampler": 0, "target": {"node": 0, "path": "translation"}}],
    "samplers": [{"input": 0, "output": 1, "interpolation": "LINEAR"}]
  }]
})";

class ActorBuilder : public ActorTest {
protected:
    std::string Model()
    {
        // Eight floats make the 32 bytes the glTF declares: key times 0 and 1 fill the first
        // view's 8 bytes, then (0, 1, 0) and (6, 1, 0) fill the second's 24. The glTF names
        // walk.bin relatively, so both files go in one folder.
        WriteFloats(folder.path() + "/walk.bin", {0, 1, 0, 1, 0, 6, 1, 0});
        return folder.write("walk.gltf", gltf);
    }

    // Static because the callbacks are plain functions with no test object to reach. The values
    // outlive a test, so a test that counts with them resets them first.
    static std::vector<std::string> raised;
    static int scripted;
    // Keeps what follows the first 18 characters, here the event's own text. A shorter string
    // would make substr throw.
    static void Raised(char*, char* text, void*, void*) { raised.push_back(std::string(text).substr(18)); }
    static void Script(_TBActorInstance*, _TBActorNodeInstance*, _TBActorAnimEvent*) { scripted++; }

    plTestFolder folder;
};
std::vector<std::string> ActorBuilder::raised;
int ActorBuilder::scripted;

TEST_F(ActorBuilder, AGltfModelPlaysItsSegmentWithEvents)
{
    ActrSegmentList list;
    std::string error;
    // At 6 frames a second the one-second animation spans frames 0 to 6, and the hip moves one
    // unit in x per frame. The events sit on frame 3 and on the last frame, so they can be told
    // apart by time.
    ASSERT_TRUE(actrParseSegmentList("fps 6  # six frames a second\n"
                                     "segment walk 0 6 type move\n"
                                     "segment stand 0 0\n"
                                     "event foot 3 step left foot\n"
                                     "script hip 6 land\n",
                                     &list, &error))
        << error;
    ActrSource source;
    ASSERT_TRUE(actrFromGltf(Model(), list, &source, &error)) << error;
    ASSERT_EQ(source.nodes.size(), 3u);
    EXPECT_EQ(source.nodes[0].position.size(), 7u);   // frames 0 to 6
    EXPECT_EQ(source.nodes[1].rotation.size(), 1u);   // the rest pose
    _TBActor* actor = Load(Build(source));
    ASSERT_NE(actor, nullptr);
    _TBActorAnimSegment* walk = baFindAnimSegmentByCRC(actor, Crc("walk"));
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->frameTime, 10240);
    // Frames are held in 1024ths, so frame 6 is 6144.
    EXPECT_EQ(walk->lastFrame, 6 * 1024);
    EXPECT_STREQ(walk->name, "walk");
    EXPECT_EQ(walk->flags & BANIMSEGMENT_HASEVENTS, BANIMSEGMENT_HASEVENTS);
    EXPECT_EQ(baFindAnimSegmentOfTypeByCRC(actor, Crc("move"), 0), walk);

    raised.clear();
    scripted = 0;
    bkCreateEvent("step");
    bkTrapEventCallback("step", Raised, nullptr);
    bSetAnimEventCallbacks(nullptr, nullptr, Script);
    _TBActorInstance* instance = Instance(actor);
    ASSERT_NE(instance, nullptr);
    ASSERT_EQ(baQueueAnimNormal(instance, walk, 1024, -1, 0, nullptr, nullptr, 1), 1);
    for (int frame = 0; frame < 3; frame++)
        baUpdateNodes(instance, 1.0f, nullptr, nullptr);
    // The updates only pose the nodes; the world queries below read matrices, which this call
    // builds from that pose.
    baPrepActorInstance(instance, 1);
    float hip[4], toe[4];
    baGetNodesWorldPosition(instance, &instance->nodes[0], hip, nullptr);
    baGetNodesWorldPosition(instance, &instance->nodes[2], toe, nullptr);
    // Three updates of 1.0 reach frame 3, halfway from x 0 to x 6.
    EXPECT_NEAR(hip[0], 3, 1e-3f);
    EXPECT_NEAR(hip[1], 1, 1e-3f);
    // The foot's quarter turn takes the toe's x to y, as glTF turns it.
    EXPECT_NEAR(toe[0], 3, 1e-3f);
    // Hip (3, 1, 0) plus foot (0, -1, 0) is (3, 0, 0), and the turned toe adds (0, 1, 0). The
    // actor's own quaternions turn the other way (the same numbers take x to -y), so a rotation
    // copied unchanged would put the toe at y -1.
    EXPECT_NEAR(toe[1], 1, 1e-3f);
    EXPECT_EQ(raised, std::vector<std::string>{"left foot"});
    EXPECT_EQ(scripted, 0);
    // Seven updates in all carry the walk past frame 6, and the script there must have run exactly
    // once.
    for (int frame = 0; frame < 4; frame++)
        baUpdateNodes(instance, 1.0f, nullptr, nullptr);
    EXPECT_EQ(scripted, 1);
    bkDeleteEventTraps("step");
    bkDeleteEvent("step");
}

TEST_F(ActorBuilder, BadSourcesAreReportedWithTheirLine)
{
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"segment walk 5 2\n", "line 1: segment NAME FIRST LAST"},
        {"segment walk 0 2 speed 3\n", "line 1: after the frames"},
        {"\nfps 0\n", "line 2: fps N"},
        {"segment a 0 1\nfps 30\n", "line 2: fps comes before"},
        {"event hip x step\n", "line 1: event NODE FRAME NAME"},
        {"script hip -1 land\n", "line 1: script NODE FRAME NAME [SCRIPT]"},
        {"jump\n", "line 1: unknown item 'jump'"},
    };
    for (const auto& c : cases) {
        ActrSegmentList list;
        std::string error;
        EXPECT_FALSE(actrParseSegmentList(c.text, &list, &error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    ActrSegmentList list;
    std::string error;
    // The parser has no model to check against, so an unknown node name passes here and is refused
    // only when the list meets the glTF's nodes.
    ASSERT_TRUE(actrParseSegmentList("event nobody 1 step\n", &list, &error));
    ActrSource source;
    EXPECT_FALSE(actrFromGltf(Model(), list, &source, &error));
    EXPECT_NE(error.find("no node named nobody"), std::string::npos) << error;
    EXPECT_FALSE(actrFromGltf(folder.path() + "/missing.gltf", {}, &source, &error));

    ActrSource orphan;
    // Node a names index 1 as its parent, which exists but comes after it. The build must refuse a
    // parent that does not precede its child.
    orphan.nodes = {Node("a", 1), Node("b")};
    std::vector<uint8_t> file;
    EXPECT_FALSE(actrBuild(orphan, &file, &error));
}

}   // namespace
