// Actors built apart that share a node layout: an animation set made from
// a model plays on the model's instance; levels of detail of the demo hero
// keep its nodes; the layout check names the first difference; and the
// radius an actor file gives.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "bActor/bActorFile.h"
#include "bActor/bAnimation.h"
#include "bActorTestEnv.h"
#include "hero/hero.h"

namespace {

struct ActorLayout : ActorTest {
    // The actors from one package held in memory, as "a0.act", "a1.act" and so on.
    std::vector<_TBActor*> LoadAll(const std::vector<ActrSource>& sources)
    {
        GcpPackage built;
        built.packageId = 0x7D00;
        built.blockSize = 32;
        for (size_t i = 0; i < sources.size(); i++)
            built.entries.push_back({"a" + std::to_string(i) + ".act", {bFourCC("ACTR")}, Build(sources[i])});
        std::vector<uint8_t> file;
        std::string error;
        EXPECT_TRUE(gcpBuild(built, &file, &error)) << error;
        auto* image = static_cast<uint8_t*>(bkHeapAlloc(uint32_t(file.size()), "File", __LINE__, BALLOC_KERNEL));
        std::memcpy(image, file.data(), file.size());
        _TBPackageIndex* package = bFixupPackage(image, uint32_t(file.size()), 0, "layout.gcp");
        EXPECT_NE(package, nullptr);
        std::vector<_TBActor*> actors;
        if (!package)
            return actors;
        packages.push_back(package);
        bLoadPackageResources(package, 0xFFFFFFFF, BRESOURCEGROUP_DEFAULT, 0);
        for (size_t i = 0; i < sources.size(); i++)
            actors.push_back(bkFindActorByCRC(Crc(("a" + std::to_string(i) + ".act").c_str()), package->packageId,
                                              BRESOURCEGROUP_ANY, 0));
        return actors;
    }
};

ActrSource Walker()
{
    ActrSource source;
    ActrNode root, arm;
    root.name = "root";
    arm.name = "arm";
    arm.parent = 0;
    arm.type = BACTORNODE_MESH;
    ActrVertex corner;
    arm.mesh.vertices = {corner, corner, corner, corner};
    ActrPrim prim;
    prim.code = 4;
    prim.vertices = {0, 1, 2, 3};
    ActrBatch batch;
    batch.prims = {prim};
    arm.mesh.passes[0] = {batch};
    for (int f = 0; f <= 10; f++)
        arm.position.push_back({uint16_t(f), {float(f), 0.0f, 0.0f}});
    source.nodes = {root, arm};
    source.segments = {{"swing", 0, 10 * 1024, 1024, ""}};
    source.flags = 0x4000;
    return source;
}

TEST_F(ActorLayout, ASetMadeFromAModelPlaysOnTheModelsInstance)
{
    const ActrSource model = Walker();
    const ActrSource set = actrAnimationSet(model);
    std::string error;
    EXPECT_TRUE(actrSameLayout(model, set, &error)) << error;
    EXPECT_EQ(set.flags, 0u);
    EXPECT_TRUE(set.nodes[1].mesh.vertices.empty());
    EXPECT_EQ(set.nodes[1].type, 0);
    EXPECT_EQ(set.segments.size(), 1u);
    EXPECT_EQ(set.nodes[1].position.size(), 11u) << "the keys stay";

    ActrSource still = model;
    still.segments.clear();
    for (ActrNode& node : still.nodes)
        node.position.resize(node.position.empty() ? 0 : 1);
    const std::vector<_TBActor*> actors = LoadAll({still, set});
    _TBActor* body = actors[0];
    _TBActor* clips = actors[1];
    ASSERT_NE(body, nullptr);
    ASSERT_NE(clips, nullptr);
    EXPECT_EQ(clips->flags & 0xE0, 0u) << "no geometry in the set";
    EXPECT_NE(body->flags & 0x4000, 0u);
    _TBActorInstance* instance = Instance(body);
    baRetargetActorAnimation(clips, instance);
    ASSERT_EQ(baQueueAnimNormal(instance, baFindAnimSegmentByCRC(clips, Crc("swing")), 0, -1, 0, nullptr, nullptr, 1),
              1);
    for (int f = 0; f < 4; f++)
        baUpdateNodes(instance, 1.0f, nullptr, nullptr);
    EXPECT_NEAR(instance->nodes[1].position[0], 4.0f, 1e-3f);
}

TEST_F(ActorLayout, TheCheckNamesTheFirstDifference)
{
    const ActrSource model = Walker();
    ActrSource renamed = model, moved = model, grown = model;
    renamed.nodes[1].name = "leg";
    moved.nodes[1].parent = -1;
    grown.nodes.push_back(model.nodes[1]);
    const struct {
        const ActrSource* other;
        const char* error;
    } cases[] = {{&renamed, "node 1 is 'leg' under 0 where the model has 'arm' under 0"},
                 {&moved, "node 1 is 'arm' under -1"},
                 {&grown, "3 nodes where the model has 2"}};
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(actrSameLayout(model, *c.other, &error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST_F(ActorLayout, TheHerosLevelsOfDetailAndClipsShareItsNodes)
{
    ActrSource hero, distant;
    std::vector<HeroTexture> textures;
    heroMake(&hero, &textures, 0);
    heroMake(&distant, &textures, 1);
    std::string error;
    EXPECT_TRUE(actrSameLayout(hero, distant, &error)) << error;
    EXPECT_TRUE(actrSameLayout(hero, actrAnimationSet(hero), &error)) << error;
    const auto vertices = [](const ActrSource& source) {
        size_t count = 0;
        for (const ActrNode& node : source.nodes)
            count += node.mesh.vertices.size();
        return count;
    };
    EXPECT_LT(vertices(distant) * 2, vertices(hero)) << "coarser spheres";
    _TBActor* loaded = LoadAll({distant})[0];
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->nodeCount, hero.nodes.size());
}

// The hero's places the game follows and hangs things on, standing at the
// first frame of "breathe", facing -z (his left at +x): the hip at 50, the
// body's centre 30 above it (the head and the spine), the arms 37 to each
// side and 2 up, 28 long and hanging straight, the eyes 12 to each side, 12
// up and 28 forward of the centre, the mouth 12 down and 30 forward.
// The face attachments' head has its mouth, open or shut (then the mouth
// node draws nothing).
TEST_F(ActorLayout, TheHerosAttachmentPlacesStandWhereTheGameHangsThings)
{
    ActrSource hero, head, closed;
    std::vector<HeroTexture> textures;
    heroMake(&hero, &textures, 0);
    heroMakeHead(&head);
    heroMakeHead(&closed, false);
    const std::vector<_TBActor*> loaded = LoadAll({hero, head, closed});
    ASSERT_EQ(loaded.size(), 3u);
    ASSERT_NE(loaded[0], nullptr);
    ASSERT_NE(loaded[1], nullptr);
    ASSERT_NE(loaded[2], nullptr);
    _TBActorInstance* instance = Instance(loaded[0]);
    ASSERT_NE(instance, nullptr);
    ASSERT_EQ(baQueueAnimNormal(instance, baFindAnimSegmentByCRC(loaded[0], Crc("breathe")), 1024, -1, 0, nullptr,
                                nullptr, 1),
              1);
    baUpdateNodes(instance, 0.0f, nullptr, nullptr);
    baPrepActorInstance(instance, 1);
    const struct {
        const char* name;
        float x, y, z;
    } places[] = {{"spine", 0, 80, 0},      {"head", 0, 80, 0},        {"mouth", 0, 68, -30},
                  {"attach1", 0, 68, -42},  {"left_eye", 12, 92, -28}, {"right_eye", -12, 92, -28},
                  {"lfingers1", 37, 54, 0}, {"rfingers1", -37, 54, 0}};
    for (const auto& place : places) {
        _TBActorNodeInstance* node = baFindNode(instance->nodes, place.name);
        ASSERT_NE(node, nullptr) << place.name;
        float at[4];
        baGetNodesWorldPosition(instance, node, at, nullptr);
        const float want[3] = {place.x, place.y, place.z};
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(at[i], want[i], 1e-3f) << place.name << " axis " << i;
    }
    for (int i : {1, 2}) {
        _TBActorInstance* face = Instance(loaded[size_t(i)]);
        ASSERT_NE(face, nullptr);
        for (const char* name : {"head", "mouth"})
            ASSERT_NE(baFindNode(face->nodes, name), nullptr) << name;
        EXPECT_EQ(baFindNode(face->nodes, "mouth")->node->mesh != nullptr, i == 1) << "open: a mouth to draw";
        // The clips the hero's states play on it.
        for (const char* clip : {"chomp", "munchain", "chompghost", "celebrate"})
            EXPECT_NE(baFindAnimSegmentByCRC(loaded[size_t(i)], Crc(clip)), nullptr) << clip;
    }
}

// The moves of a character in the air and on ledges: each segment found by
// its name in the built hero, and the motion node's travel from its first
// frame to its last (the root motion), along his facing (-z): only the
// pull-up (up 60, over 91), the side steps (35 either way, left at +x) and
// the climbs (40 up or down, 35 to either side) travel among them; the walk's
// 40 frames travel 2 a frame, 78 in all.
TEST_F(ActorLayout, TheHerosLedgeAndAirSegmentsAndTheirRootMotion)
{
    ActrSource hero;
    std::vector<HeroTexture> textures;
    heroMake(&hero, &textures, 0);
    _TBActor* loaded = LoadAll({hero})[0];
    ASSERT_NE(loaded, nullptr);
    const ActrNode& motion = hero.nodes[0];
    ASSERT_EQ(motion.name, "motion");
    struct Travel {
        const char* name;
        float x, y, z;
    };
    const Travel cases[] = {{"walk", 0, 0, -78},           {"jumplaunch", 0, 0, 0},  {"jumpfall", 0, 0, 0},
                            {"jumpland", 0, 0, 0},        {"hardlanding", 0, 0, 0}, {"deathfall", 0, 0, 0},
                            {"jumphover", 0, 0, 0},       {"ledgewobble", 0, 0, 0}, {"ledgestepback", 0, 0, 0},
                            {"ledgegrab", 0, 0, 0},       {"ledgegrabbreathe", 0, 0, 0},
                            {"ledgeonehandgrab", 0, 0, 0}, {"ledgeonehandbreathe", 0, 0, 0},
                            {"idle", 0, 0, 0},            {"ledgepullup", 0, 60, -91},
                            {"ledgegrableft", 35, 0, 0}, {"ledgegrabright", -35, 0, 0},
                            {"revrollstart", 0, 0, 0},   {"revroll", 0, 0, 0},     {"revrollslide", 0, 0, 0},
                            {"revrollcancel", 0, 0, 0},  {"buttbouncestart", 0, 0, 0},
                            {"buttbounceend", 0, 0, 0},  {"stompstart", 0, 0, 0},  {"stompfall", 0, 0, 0},
                            {"stompland", 0, 0, 0},      {"walljumpstart", 0, 0, 0},
                            {"walljumpscramble", 0, 0, 0}, {"walljumpend", 0, 0, 0},
                            {"punch1", 0, 0, 0},         {"punch1end", 0, 0, 0},   {"punch2", 0, 0, 0},
                            {"punch2end", 0, 0, 0},      {"punch3", 0, 0, -60},
                            {"bargrab", 0, 0, 0},        {"bargrabbreathe", 0, 0, 0},
                            {"firemanspole", 0, 0, 0},   {"firemanspolebreathe", 0, 0, 0},
                            {"climbbreathe", 0, 0, 0},   {"climbgrab", 0, 0, 0},   {"climbup", 0, 40, 0},
                            {"climbdown", 0, -40, 0},    {"climbleft", 35, 0, 0},  {"climbright", -35, 0, 0},
                            {"munchain", 0, 0, 0}};
    // The dot-chain ride plays the hover's frames.
    EXPECT_EQ(baFindAnimSegmentByCRC(loaded, Crc("munchain"))->firstFrame,
              baFindAnimSegmentByCRC(loaded, Crc("jumphover"))->firstFrame);
    for (const Travel& c : cases) {
        _TBActorAnimSegment* segment = baFindAnimSegmentByCRC(loaded, Crc(c.name));
        ASSERT_NE(segment, nullptr) << c.name;
        const int first = segment->firstFrame / 1024, last = segment->lastFrame / 1024;
        ASSERT_LT(first, last) << c.name;
        ASSERT_LT(size_t(last), motion.position.size()) << c.name;
        const float travel[3] = {c.x, c.y, c.z};
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(motion.position[last].value[i] - motion.position[first].value[i], travel[i], 1e-3f)
                << c.name << " axis " << i;
    }
}

// Each punch strikes between an attack start and end on the fist that
// throws it (the right, the left, then the right again for the lunge),
// both inside the punch's own frames. Each carries the one word its event
// row reads: an event short of it is dropped, and the punch never strikes.
TEST_F(ActorLayout, EachPunchStartsAndEndsItsAttackOnItsFist)
{
    ActrSource hero;
    std::vector<HeroTexture> textures;
    heroMake(&hero, &textures, 0);
    const std::pair<const char*, const char*> punches[] = {
        {"punch1", "rfingers1"}, {"punch2", "lfingers1"}, {"punch3", "rfingers1"}};
    for (const auto& punch : punches) {
        const std::string name = punch.first, fist = punch.second;
        const auto segment = std::find_if(hero.segments.begin(), hero.segments.end(),
                                          [&](const ActrSegment& s) { return s.name == name; });
        const auto node = std::find_if(hero.nodes.begin(), hero.nodes.end(),
                                       [&](const ActrNode& n) { return n.name == fist; });
        ASSERT_NE(segment, hero.segments.end()) << name;
        ASSERT_NE(node, hero.nodes.end()) << fist;
        std::vector<std::string> within;
        for (const ActrEvent& event : node->events)
            if (event.frame * 1024 >= segment->firstFrame && event.frame * 1024 <= segment->lastFrame) {
                within.push_back(event.name);
                EXPECT_FALSE(event.data.empty()) << name << " " << event.name;
            }
        EXPECT_EQ(within, (std::vector<std::string>{"animevent_playerattackstart", "animevent_playerattackend"}))
            << name;
    }
}

// The writer measures a radius from the origin when given none; a file that
// carries 0 (made by another writer) is measured by the loader from the
// bounds' centre (0.5, 5.5, 0), half extents 3.5, 6.5 and 2.
TEST_F(ActorLayout, TheRadiusIsTheFilesOrMeasuredFromTheBounds)
{
    ActrSource source = Walker();
    const float bounds[6] = {-3, 4, -1, 12, -2, 2};
    std::copy(bounds, bounds + 6, source.bounds);
    ActrSource told = source;
    told.radius = 7.5f;
    ActrSource none = source;
    none.radius = 0.0f;
    const std::vector<uint8_t> bare = Build(none);
    for (size_t at = BActrHeader::Radius; at < BActrHeader::Radius + 4; at++)
        ASSERT_EQ(bare[at], 0) << "the file carries no radius";
    const std::vector<_TBActor*> actors = LoadAll({source, told, none});
    _TBActor* measured = actors[0];
    _TBActor* given = actors[1];
    _TBActor* unsized = actors[2];
    ASSERT_NE(measured, nullptr);
    EXPECT_NEAR(measured->radius, std::sqrt(4.0f * 4.0f + 12.0f * 12.0f + 2.0f * 2.0f), 1e-5f);
    ASSERT_NE(given, nullptr);
    EXPECT_EQ(given->radius, 7.5f);
    EXPECT_EQ(given->bounds[3], 12.0f) << "the bounds still follow it";
    ASSERT_NE(unsized, nullptr);
    EXPECT_NEAR(unsized->radius, std::sqrt(3.5f * 3.5f + 6.5f * 6.5f + 2.0f * 2.0f), 1e-5f);
    EXPECT_EQ(unsized->bounds[0], -3.0f);
}

}   // namespace
