// Soft skins: loading, the path choice, hardware and CPU skinning of one pose,
// the outline slot's extrusion, the restore of the shared arrays for the
// hardware path, skipped primitives and bad skin records.
#include <cstring>

#include "bActor/bAnimation.h"
#include "bActor/bMorph.h"
#include "bActor/bSoftSkin.h"
#include "bActorDrawTestEnv.h"
#include "common/bigEndianWriter.h"

namespace {

class SoftSkin : public ActorDrawTest {
protected:
    void SetUp() override
    {
        ActorDrawTest::SetUp();
        bForceCPUSkinning = bForceHardSkinning = 0;
    }
    void BeforeHeapCheck() override
    {
        bForceCPUSkinning = bForceHardSkinning = 0;
        ActorDrawTest::BeforeHeapCheck();
    }

    _TBActorInstance* Skinned(bool displayList, uint8_t weights)
    {
        _TBActor* actor = LoadWith(SkinActor(displayList, weights), {});
        EXPECT_NE(actor, nullptr);
        return actor ? Placed(actor, 0, 0, 60) : nullptr;
    }

    static _TBSoftSkin* SkinOf(const _TBActorInstance* instance) { return instance->actor->softSkin; }

    // The area about the ribbon after drawing the instance.
    static std::vector<uint8_t> Drawn(_TBActorInstance* instance)
    {
        Clear();
        baDrawActorInstance(instance, 7);
        std::vector<uint8_t> rgba(size_t(160) * 200 * 4);
        plGXReadEFB(176, 124, 160, 200, rgba.data());
        return rgba;
    }
    static int Worst(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
    {
        int worst = 0;
        for (size_t i = 0; i < a.size(); i++)
            worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
        return worst;
    }
    static int Lit(const std::vector<uint8_t>& rgba)
    {
        int count = 0;
        for (size_t i = 0; i < rgba.size(); i += 4)
            count += rgba[i] > 100;
        return count;
    }
};

TEST_F(SoftSkin, LoadsTheRecordByFields)
{
    _TBActorInstance* instance = Skinned(true, 2);
    ASSERT_NE(instance, nullptr);
    const _TBSoftSkin* skin = SkinOf(instance);
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->flags & ~uint32_t(BSKINFLAG_CLAMPED), uint32_t(BSKINFLAG_DISPLAYLIST));
    EXPECT_EQ(skin->weights, 2);
    EXPECT_EQ(skin->positionCount, 6u);
    EXPECT_EQ(skin->segmentCount, 2u);
    EXPECT_EQ(skin->prims[1].boneCount, 2);
    EXPECT_FLOAT_EQ(skin->positionSources[2].weight[1], 0.5f);
    EXPECT_EQ(skin->positionSources[4].bone[0], 1);
    EXPECT_FLOAT_EQ(skin->positions[3 * 5 + 1], 10.0f);
    EXPECT_EQ(skin->normals[2], -64);
    const uint32_t flags = instance->actor->flags;
    EXPECT_TRUE(flags & BACTORFLAG_NOTEXTURE);
    EXPECT_TRUE(flags & 0x20);
    EXPECT_FALSE(flags & BACTORFLAG_COMPLEX);
}

// Which path a display-list skin takes for a render mode's state.
TEST_F(SoftSkin, PathChoices)
{
    struct Case {
        uint8_t weights;
        int forceCPU, forceHard;
        EBActRenderMode mode;
        int cpu;
    } cases[] = {
        {1, 0, 0, BACTRENDERMODE_NORMAL, 0},  {1, 1, 0, BACTRENDERMODE_NORMAL, 1},
        {1, 0, 0, BACTRENDERMODE_OUTLINE, 1}, {2, 0, 0, BACTRENDERMODE_NORMAL, 1},
        {2, 0, 1, BACTRENDERMODE_NORMAL, 0},  {3, 0, 1, BACTRENDERMODE_SHELL, 1},
        {3, 1, 1, BACTRENDERMODE_NORMAL, 1},
    };
    _TBActorInstance* instances[4] = {nullptr, Skinned(true, 1), Skinned(true, 2), Skinned(true, 3)};
    for (const Case& c : cases) {
        bForceCPUSkinning = c.forceCPU;
        bForceHardSkinning = c.forceHard;
        const uint8_t* s = softSkinRenderModeState[c.mode];
        _TSoftSkinRenderModeState state{s[0], s[1], s[2], s[3], s[4]};
        int cpu = -1, normals = -1;
        const TBSkinPrimLoader loader = DLIndexed_PickSkinningFunc(instances[c.weights], &state, &cpu, &normals);
        EXPECT_EQ(cpu, c.cpu) << int(c.weights) << " weights, mode " << c.mode;
        EXPECT_EQ(loader != nullptr, !c.cpu);
        EXPECT_EQ(normals, c.mode == BACTRENDERMODE_NORMAL ? 0 : 1);
    }
}

// The CPU blends the pose into the arrays: the top row rises with its bone,
// the middle row by half as much with two weights.
TEST_F(SoftSkin, CPUSkinningBlendsThePalette)
{
    _TBActorInstance* instance = Skinned(true, 2);
    baDrawActorInstance(instance, 7);
    const _TBSoftSkin* skin = SkinOf(instance);
    EXPECT_FLOAT_EQ(skin->positions[3 * 0 + 1], -10.0f);
    EXPECT_FLOAT_EQ(skin->positions[3 * 2 + 1], 2.5f);
    EXPECT_FLOAT_EQ(skin->positions[3 * 4 + 1], 15.0f);
    EXPECT_TRUE(skin->flags & BSKINFLAG_CPUWRITTEN);
}

// Hardware and CPU skinning of one pose give the same picture, for both
// kinds of skin.
TEST_F(SoftSkin, HardwareAndCPUGiveThePicture)
{
    for (bool displayList : {true, false}) {
        _TBActorInstance* instance = Skinned(displayList, 1);
        const std::vector<uint8_t> hardware = Drawn(instance);
        bForceCPUSkinning = 1;
        const std::vector<uint8_t> cpu = Drawn(instance);
        bForceCPUSkinning = 0;
        EXPECT_GT(Lit(hardware), 1000) << displayList;
        EXPECT_LE(Worst(hardware, cpu), 2) << displayList;
    }
}

// After a CPU draw the next hardware draw first puts the bind pose back.
TEST_F(SoftSkin, HardwareDrawAfterCPURestoresTheArrays)
{
    _TBActorInstance* instance = Skinned(true, 1);
    const std::vector<uint8_t> hardware = Drawn(instance);
    bForceCPUSkinning = 1;
    Drawn(instance);
    EXPECT_FLOAT_EQ(SkinOf(instance)->positions[3 * 4 + 1], 15.0f);
    bForceCPUSkinning = 0;
    EXPECT_LE(Worst(hardware, Drawn(instance)), 2);
    EXPECT_FLOAT_EQ(SkinOf(instance)->positions[3 * 4 + 1], 10.0f);
    EXPECT_FALSE(SkinOf(instance)->flags & BSKINFLAG_CPUWRITTEN);
}

// An outline slot then a plain one: the plain slot skins the positions again
// so that the extrusion does not show.
TEST_F(SoftSkin, OutlineThenPlainUndoesTheExtrusion)
{
    _TBActorInstance* instance = Skinned(true, 2);
    const std::vector<uint8_t> plain = Drawn(instance);
    _TBActRenderMode_Outline outline{1.5f, 0, 0, 0, 255};
    baSetActorRenderMode(instance, 0, BACTRENDERMODE_OUTLINE, &outline);
    baSetActorRenderMode(instance, 1, BACTRENDERMODE_NORMAL, nullptr);
    const std::vector<uint8_t> both = Drawn(instance);
    EXPECT_FLOAT_EQ(SkinOf(instance)->positions[3 * 4 + 1], 15.0f);
    EXPECT_FALSE(SkinOf(instance)->flags & BSKINFLAG_EXTRUDED);
    EXPECT_NE(Worst(plain, both), 0);   // the outline's rim
}

// A two-weight skin forced onto the hardware path after an outline slot: the
// outline's CPU output is not taken for the bind pose.
TEST_F(SoftSkin, ForcedHardwareAfterAnOutlineSlotRestoresTheBindPose)
{
    bForceHardSkinning = 1;
    _TBActorInstance* instance = Skinned(true, 2);
    const std::vector<uint8_t> plain = Drawn(instance);
    _TBActRenderMode_Outline outline{1.5f, 0, 0, 0, 255};
    baSetActorRenderMode(instance, 0, BACTRENDERMODE_OUTLINE, &outline);
    baSetActorRenderMode(instance, 1, BACTRENDERMODE_NORMAL, nullptr);
    Drawn(instance);
    const _TBSoftSkin* skin = SkinOf(instance);
    EXPECT_FLOAT_EQ(skin->positions[3 * 4 + 1], 10.0f);
    EXPECT_FLOAT_EQ(skin->positions[3 * 4 + 2], 0.0f);
    baSetActorRenderMode(instance, 0, BACTRENDERMODE_NORMAL, nullptr);
    baSetActorRenderMode(instance, 1, BACTRENDERMODE_NONE, nullptr);
    EXPECT_LE(Worst(plain, Drawn(instance)), 2);
}

// A primitive the skin cannot draw (a bone past the bone count) is skipped
// but still counted in the vertex starts.
TEST_F(SoftSkin, SkippedPrimitivesStillCount)
{
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(actrBuild(SkinActor(false, 1), &file, &error)) << error;
    const uint32_t prims = plDLReadBig(file.data() + BActrSkin::Prims, 4);
    file[prims + BActrSkinPrim::Bones] = 9;   // the first primitive's first bone
    _TBActor* actor = LoadWith(file, {});
    ASSERT_NE(actor, nullptr);
    EXPECT_TRUE(actor->softSkin->prims[0].flags & BSKINPRIM_NOTDRAWN);
    const auto& steps = Traced(Placed(actor, 0, 0, 60));
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].first, 4);
    EXPECT_EQ(steps[0].count, 4);
}

// Offsets and counts outside the image refuse the load.
TEST_F(SoftSkin, RecordsOutsideTheImageAreRefused)
{
    std::vector<uint8_t> good;
    std::string error;
    ASSERT_TRUE(actrBuild(SkinActor(true, 2), &good, &error)) << error;
    const uint32_t size = uint32_t(good.size());
    const uint32_t fields[] = {BActrSkin::Batches,  BActrSkin::Prims,         BActrSkin::Positions,
                               BActrSkin::Normals,  BActrSkin::Segments,      BActrSkin::Vertices,
                               BActrSkin::NormalSources, BActrSkin::PositionCount, BActrSkin::BatchCount};
    for (uint32_t field : fields) {
        std::vector<uint8_t> bad = good;
        BigEndianWriter w{std::move(bad)};
        w.patchU32(field, field == BActrSkin::BatchCount ? 0x7FFFFFFF : size - 2);
        EXPECT_EQ(LoadWith(w.bytes, {}), nullptr) << std::hex << field;
    }
    // A source record naming a bone past the bone count.
    std::vector<uint8_t> bad = good;
    bad[plDLReadBig(good.data() + BActrSkin::Vertices, 4) + BActrSkinSource::Bones] = 2;
    EXPECT_EQ(LoadWith(bad, {}), nullptr);
}

// The skin's morph record: the top right vertex (5) moves by (4, 0, 0) in
// target 1, its normal turned toward +x, into the destination of each skin
// kind (a vertex-buffer skin lays vertex 5 out once, at 6).
class SkinMorph : public SoftSkin {
protected:
    static ActrSource MorphedSkin(bool displayList, uint8_t weights)
    {
        ActrSource source = SkinActor(displayList, weights);
        ActrSkin& skin = source.skin;
        skin.hasMorph = true;
        ActrMorphVertex base{5, {8, 10, 0}, {0, 0, -1}};
        skin.morph.base = {base};
        skin.morph.targets = {{ActrMorphVertex{0, {4, 0, 0}, {1, 0, 1}}}};
        return source;
    }
    // Position x and normal x of vertex 5 where the kind's hardware or CPU reads them.
    static std::pair<float, float> Vertex5(const _TBSoftSkin* skin)
    {
        if (!(skin->flags & BSKINFLAG_DISPLAYLIST))
            return {skin->vertices[6].position[0], skin->vertices[6].normal[0]};
        if (skin->weights == 1)
            return {skin->positions[3 * 5], skin->normals[3 * 5] / 64.0f};
        return {skin->positionSources[5].value[0], skin->normalSources[5].value[0]};
    }
};

TEST_F(SkinMorph, BlendsIntoEachKindsDestination)
{
    const struct {
        bool displayList;
        uint8_t weights;
    } kinds[] = {{false, 1}, {true, 1}, {true, 2}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(testing::Message() << kind.displayList << " " << int(kind.weights));
        _TBActor* actor = LoadWith(MorphedSkin(kind.displayList, kind.weights), {});
        ASSERT_NE(actor, nullptr);
        _TBActorInstance* instance = Placed(actor, 0, 0, 60);
        const _TBSoftSkin* skin = SkinOf(instance);
        ASSERT_NE(skin->morph, nullptr);
        EXPECT_EQ(baGetNumberOfMorphTargets(instance, nullptr), 1);
        unsigned char targets[2] = {1, 0};
        float weights[2] = {0.5f, 1.0f};
        baSetMorphTargetList(instance, nullptr, 2, targets, weights, 2);
        EXPECT_EQ(weights[1], 0.0f);
        EXPECT_TRUE(instance->nodes[0].flags & BNODEINST_MORPHED);
        // x: 8 + 0.5 x 4; normal (0, 0, -1) + 0.5 x (1, 0, 1) = (0.5, 0, -0.5), unit x 0.707
        // (bytes: 45 / 64 toward zero).
        const auto [x, nx] = Vertex5(skin);
        EXPECT_FLOAT_EQ(x, 10.0f);
        EXPECT_NEAR(nx, skin->flags & BSKINFLAG_DISPLAYLIST && skin->weights == 1 ? 45 / 64.0f : 0.70710678f, 1e-6);
        // No weights restore the base pose once.
        float none[1] = {0.0f};
        baSetMorphTargetList(instance, nullptr, 1, targets, none, 0);
        EXPECT_FLOAT_EQ(Vertex5(skin).first, 8.0f);
        EXPECT_FALSE(instance->nodes[0].flags & BNODEINST_MORPHED);
    }
}

// A record with a weight track is animated through the first root node:
// posing at frame 5 of a track from 0 to 1 over ten frames and preparing
// the instance moves the vertex halfway.
TEST_F(SkinMorph, WeightTrackReachesTheVertices)
{
    ActrSource source = MorphedSkin(true, 1);
    source.flags |= BACTORFLAG_MORPHLISTS;
    source.skin.morph.weights = {{0, {0, 0, 0}, {1, 0, 0}}, {10, {1, 0, 0}, {1, 0, 0}}};
    _TBActor* actor = LoadWith(source, {});
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(actor->rootNode->morph, actor->softSkin->morph);
    _TBActorInstance* instance = Placed(actor, 0, 0, 60);
    baSetActorInstanceFrame(instance, actor, 5 * 1024);
    baPrepActorInstance(instance, 1);
    EXPECT_NEAR(Vertex5(actor->softSkin).first, 10.0f, 1e-3);
}

// A base record naming a vertex outside the skin refuses the load.
TEST_F(SkinMorph, VertexOutsideTheSkinIsRefused)
{
    for (bool displayList : {false, true}) {
        std::vector<uint8_t> file;
        std::string error;
        ASSERT_TRUE(actrBuild(MorphedSkin(displayList, 1), &file, &error)) << error;
        const uint32_t morph = plDLReadBig(file.data() + BActrSkin::Morph, 4);
        BigEndianWriter w{std::move(file)};
        w.patchU32(morph + BActrMorph::Records + BActrMorph::RecordVertex, displayList ? 6 : 8);
        EXPECT_EQ(LoadWith(w.bytes, {}), nullptr) << displayList;
    }
}

}   // namespace
