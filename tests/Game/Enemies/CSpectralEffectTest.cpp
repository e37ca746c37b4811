// The spectral particle body: its load (a preset of 65 and one of 40), the
// layout along a creature's bones checked particle by particle at several
// sizes on screen, the first frame's sizes, the fade, alpha 0, and a picture
// of one body with pixels worked by hand.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "Enemies/CSpectralEffect.h"
#include "Enemies/CSpectralHunter.h"
#include "Game/Effects/ParticleTestEnv.h"
#include "Korba/Common/Src/bDisplay/bPictureCheck.h"
#include "Korba/Common/Src/bKernel/bMemoryPackage.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFResource.h"
#include "frRuntime/CFWorldSector.h"
#include "frRuntime/frRegistries.h"
#include "texture/texture.h"
#include "TestPaths.h"

CFWorldNode* NodeFactory_CSpectralEffect();

namespace {

// A creature as the body sees it: the hunter, posed by hand.
using CSpecBodyCreature = CSpectralHunter;

// Node positions of a creature standing 300 ahead of the camera, facing it:
// the spine upright, the arms out to the sides with the fingers spread.
void SpecBodyPose(CSpectralHunter* creature, float depth)
{
    const float pose[SPECTRALEFFECT_NODE_COUNT][2] = {
        {0, -20},   {0, -84},   {0, -110},  {0, 0},     {0, 63},                    // root, tails, spine1, head
        {-45, 8},   {-76, 8},   {-101, 2},  {-112, 22},                             // left arm, thumb
        {-124, -8}, {-140, -12}, {-126, 10}, {-142, 14}, {-124, 0}, {-141, 0},      // left fingers
        {45, 8},    {76, 8},    {101, 2},                                           // right arm
        {124, -8},  {140, -12}, {124, 0},   {141, 0},   {126, 10},  {142, 14},      // right fingers
        {112, 22},                                                                  // right thumb
    };
    for (int i = 0; i < SPECTRALEFFECT_NODE_COUNT; i++)
        bmVectorSet(creature->m_nodePositions[i], pose[i][0], pose[i][1], depth, 1.0f);
}

// Particles used by each section at the projected size, from the rule: none
// below the minimum on-screen length, all from the maximum, else the
// fraction's share of them but at least one.
std::vector<int> SpecExpectedUse(float projectedSize)
{
    std::vector<int> used;
    const float range = SPECTRALEFFECT_SECTION_MAX_SIZE_ON_SCREEN - SPECTRALEFFECT_SECTION_MIN_SIZE_ON_SCREEN;
    for (const TSpectralEffectSectionData& section : g_spectralEffectSectionDataArray) {
        const float l = section.length * projectedSize - SPECTRALEFFECT_SECTION_MIN_SIZE_ON_SCREEN;
        const int n = int(section.particleCount);
        used.push_back(l < 0.0f ? 0 : l >= range ? n : std::max(1, int(l / range * float(n))));
    }
    return used;
}

// The particles the draw reaches, following the skip counts as it does.
std::vector<int> SpecDrawnParticles(const CSpectralEffect* body)
{
    std::vector<int> drawn;
    for (int i = 0; i < SPECTRALEFFECT_PARTICLE_COUNT;) {
        const int skip = body->m_skip[i];
        if (skip < 0)
            break;
        if (skip > 0) {
            i += skip;
            continue;
        }
        drawn.push_back(i++);
    }
    return drawn;
}

struct SpectralBody : ParticleTest {
    CSpectralEffect* body = nullptr;
    CSpectralEffect* small = nullptr;
    CSpecBodyCreature* creature = nullptr;
    _TBPackageIndex* package = nullptr;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ParticleTest::SetUp());
        frRegisterNodeFactory("CSpectralEffect", NodeFactory_CSpectralEffect);
        const float at[4] = {0.0f, 0.0f, 300.0f, 1.0f};
        const WsValues still = {{"fLifeMin", 5.0}, {"fLifeRange", 0.0}, {"fGravityOn", 0}};
        WsValues sixtyFive = still;
        sixtyFive.push_back({"fMaxParticles", 65});
        WsValues forty = still;
        forty.push_back({"fMaxParticles", 40});
        LoadLevel({Record("Body", "CSpectralEffect", "SpectralHunterParticles", sixtyFive, at),
                   Record("Small", "CSpectralEffect", "SpectralHunterParticles", forty, at),
                   Record("SpectralCreatureColours", "CFWorldNodeParticleSystem", "Spectral Creature Colours", {}, at)});
        body = dynamic_cast<CSpectralEffect*>(Find("Body"));
        small = dynamic_cast<CSpectralEffect*>(Find("Small"));
        ASSERT_NE(body, nullptr);
        ASSERT_NE(small, nullptr);
        // The level's global sector deletes the creature with the world.
        creature = new ("File", 0, BALLOC_GAME) CSpecBodyCreature;
        creature->fFlags |= FWORLDNODE_STATIC | FWORLDNODE_SHOWN;
        creature->InitNode();
        creature->GetSafeTransform()->SetPosition(0.0f, 0.0f, 300.0f);
        LevelSector()->AttachSiblingNode(creature, nullptr);
        creature->fPollingFlags |= FNODEPOLL_VISIBLE;
        SpecBodyPose(creature, 300.0f);
        const uint8_t hunter[SPECTRALEFFECT_COLOUR_BYTES] = {0, 0, 120, 128, 0, 16, 32};
        for (CSpectralEffect* effect : {body, small}) {
            std::memcpy(effect->m_currentColours, hunter, sizeof hunter);
            effect->SetParent(creature);
        }
    }

    void TearDown() override
    {
        if (CSpectralEffect::s_pAddTexture)
            CSpectralEffect::s_pAddTexture->fTexture = nullptr;
        if (package)
            bkClosePackage(package);
        ParticleTest::TearDown();
    }

    // The additive texture from the disc's PNG, held by the body's texture client.
    void LoadAddTexture()
    {
        TexImage image;
        std::string error;
        ASSERT_TRUE(texReadPNG(std::string(GULPO_TEST_DATA_DIR) + "/../../data/worlds/t_spectraleffect_texture_64.png",
                               &image, &error, 64, 64))
            << error;
        TexSource source;
        ASSERT_TRUE(texFormatFromName("RGBA8", &source.format));
        source.frames.push_back(image);
        std::vector<uint8_t> file;
        ASSERT_TRUE(texBuild(source, &file, &error)) << error;
        package = OpenMemoryPackage({{"t_spectraleffect_texture_64", "TEXR", file}}, 0x7E10, "s1_world.gcp");
        ASSERT_NE(package, nullptr);
        CSpectralEffect::GlobalInitAtLevelStart(level);
        ASSERT_NE(CSpectralEffect::s_pAddTexture, nullptr);
        CSpectralEffect::s_pAddTexture->fTexture = bkFindTextureByCRC(
            bkStringCRC("t_spectraleffect_texture_64", 0), package->packageId, BRESOURCEGROUP_ANY, 0);
        ASSERT_NE(CSpectralEffect::s_pAddTexture->fTexture, nullptr);
    }

    // One frame: updated, laid out and drawn over black.
    void Frame(CSpectralEffect* effect)
    {
        effect->Update();
        bdClear(0, 0, 0, 0, 1.0f, 0, 0x1F);
        effect->Render_Foreground(nullptr);
    }

    static std::array<int, 3> Pixel(int x, int y)
    {
        uint8_t rgba[4];
        plGXReadEFB(x, y, 1, 1, rgba);
        return {rgba[0], rgba[1], rgba[2]};
    }
};

// The tables: 23 sections of 65 particles over the 25 nodes; and the rule
// that keeps the draw's walk on used particles: the longest section is
// shorter than the shortest one times the ratio of the two thresholds, so no
// section is whole while another is hidden.
TEST(SpectralBodyTables, SectionsAddUpAndTheirLengthsKeepTheLayoutSound)
{
    uint32_t total = 0;
    float shortest = 1e9f, longest = 0.0f;
    for (const TSpectralEffectSectionData& section : g_spectralEffectSectionDataArray) {
        total += section.particleCount;
        EXPECT_LT(section.startNode, uint32_t(SPECTRALEFFECT_NODE_COUNT));
        EXPECT_LT(section.endNode, uint32_t(SPECTRALEFFECT_NODE_COUNT));
        shortest = std::min(shortest, section.length);
        longest = std::max(longest, section.length);
    }
    EXPECT_EQ(total, uint32_t(SPECTRALEFFECT_PARTICLE_COUNT));
    EXPECT_LT(longest / shortest,
              SPECTRALEFFECT_SECTION_MAX_SIZE_ON_SCREEN / SPECTRALEFFECT_SECTION_MIN_SIZE_ON_SCREEN);
}

// After the load every particle is parked (life 0, skip unset, size unset),
// the bounds are the body's and the creature took them; the rotation speeds
// went into a class of the node's own, the preset's class keeps its values.
TEST_F(SpectralBody, LoadParksTheParticlesAndWritesOnlyItsOwnClass)
{
    ASSERT_EQ(body->fParticleCount, 65);
    for (int i = 0; i < body->fParticleCount; i++) {
        EXPECT_EQ(body->fParticles[i].lifeLeft, 0.0f) << i;
        EXPECT_EQ(body->fParticles[i].size, -1.0f) << i;
        EXPECT_EQ(body->m_skip[i], -1) << i;
    }
    EXPECT_EQ(body->fBounds.max[0], 71.25f);
    EXPECT_EQ(body->fBounds.min[2], -71.25f);
    EXPECT_EQ(body->fBoundingRadius, 95.0f);
    EXPECT_EQ(creature->fBoundingRadius, 95.0f);
    EXPECT_EQ(creature->fBounds.max[1], 71.25f);
    EXPECT_EQ(body->fAttachedTo, creature);

    auto* own = dynamic_cast<CECDefaultParticleSystem*>(body->fCurrentClass);
    auto* preset = dynamic_cast<CECDefaultParticleSystem*>(body->fEntityClass);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(preset, nullptr);
    EXPECT_NE(own, preset);
    EXPECT_EQ(own->fSpin, 0.0f);
    EXPECT_EQ(own->fSpinRange, 0.6f);
    EXPECT_EQ(own->fMinSpin, 0.5f);
    EXPECT_EQ(preset->fSpinRange, 1.0f) << "the preset's default";
    EXPECT_EQ(preset->fMinSpin, 0.0f);
    // |(random - 0.5) x 0.6| is below the minimum: every rate is 0.5 turns a life (5 s).
    for (int i = 0; i < body->fParticleCount; i++)
        EXPECT_NEAR(std::fabs(body->fParticles[i].spinRate), 0.5f * 2.0f * 3.14159265f / 5.0f, 1e-5f) << i;
}

// Each creature's body is a copy of the template: the copy parks its own
// 65 particles and writes its rotation speeds into a class of its own, so
// neither the template's class nor the preset's changes under it.
TEST_F(SpectralBody, ACopyOfTheTemplateHasAClassOfItsOwn)
{
    auto* copy = dynamic_cast<CSpectralEffect*>(
        body->ReplicateNode(nullptr, body->fSector, FATTACH_SIBLING, "%s_SpecEffect", 0));
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->fName, "Body_SpecEffect");
    ASSERT_TRUE(copy->CanLayOut());
    EXPECT_NE(copy->fCurrentClass, body->fCurrentClass);
    EXPECT_NE(copy->fCurrentClass, copy->fEntityClass);
    EXPECT_EQ(static_cast<CECDefaultParticleSystem*>(copy->fCurrentClass)->fSpinRange, 0.6f);
    EXPECT_EQ(static_cast<CECDefaultParticleSystem*>(copy->fEntityClass)->fSpinRange, 1.0f);
    for (int i = 0; i < copy->fParticleCount; i++) {
        EXPECT_EQ(copy->fParticles[i].size, -1.0f) << i;
        EXPECT_EQ(copy->m_skip[i], -1) << i;
    }
    EXPECT_EQ(copy->fBoundingRadius, 95.0f);
}

// A preset of 40 loads (reported) but is never laid out or drawn: its
// particles stay parked and the frame stays black, while the 65 one draws.
TEST_F(SpectralBody, APresetOfFortyIsNeverLaidOutOrDrawn)
{
    ASSERT_EQ(small->fParticleCount, 40);
    EXPECT_FALSE(small->CanLayOut());
    small->m_projectedSize = body->m_projectedSize = 0.01f;
    Frame(small);
    for (int i = 0; i < small->fParticleCount; i++) {
        EXPECT_EQ(small->fParticles[i].lifeLeft, 0.0f) << i;
        EXPECT_EQ(small->fParticles[i].size, -1.0f) << i;
    }
    EXPECT_EQ(Pixel(256, 224), (std::array<int, 3>{0, 0, 0}));
    Frame(body);
    EXPECT_GT(Pixel(256, 224)[2], 100) << "the spine of the 65 one";
}

// The layout at sizes on screen from whole to hidden, particle by
// particle: each section's used particles run from its start node towards
// its end node with the node sizes between, the first unused one holds the
// skip of the rest, and the draw's walk reaches exactly the used particles.
TEST_F(SpectralBody, LayoutFollowsTheBonesParticleByParticle)
{
    const struct {
        float projectedSize;
        int section0, section10;   // worked by hand below
        int drawn;
    } cases[] = {
        // 16.42 x 0.01 = 0.164 >= 0.04: every section whole.
        {0.01f, 2, 2, 65},
        // Section 0: 64.31 x 0.001 - 0.008 = 0.0563 >= 0.032, whole; section
        // 10: (0.01642 - 0.008) / 0.032 x 2 = 0.53, at least 1.
        {0.001f, 2, 1, -1},
        // Section 0: (0.02573 - 0.008) / 0.032 x 2 = 1.1, 1 used; section
        // 10: 0.00657 < 0.008, hidden.
        {0.0004f, 1, 0, -1},
        // 64.31 x 0.0001 = 0.0064 < 0.008: every section hidden, nothing drawn.
        {0.0001f, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.projectedSize);
        body->m_projectedSize = c.projectedSize;
        body->UpdateParticles();
        const std::vector<int> used = SpecExpectedUse(c.projectedSize);
        EXPECT_EQ(used[0], c.section0);
        EXPECT_EQ(used[10], c.section10);
        std::vector<int> expected;
        int p = 0;
        for (int s = 0; s < SPECTRALEFFECT_SECTION_COUNT; s++) {
            const TSpectralEffectSectionData& section = g_spectralEffectSectionDataArray[s];
            const float* a = creature->m_nodePositions[section.startNode];
            const float* b = creature->m_nodePositions[section.endNode];
            for (int k = 0; k < used[size_t(s)]; k++) {
                const TFParticle& particle = body->fParticles[p + k];
                expected.push_back(p + k);
                EXPECT_EQ(body->m_skip[p + k], 0) << "section " << s << " particle " << k;
                for (int axis = 0; axis < 3; axis++)
                    EXPECT_NEAR(particle.position[axis], a[axis] + (b[axis] - a[axis]) * float(k) / float(used[size_t(s)]),
                                1e-3f)
                        << "section " << s << " particle " << k;
                EXPECT_EQ(particle.lifeLeft, 2.0f);
            }
            // The holder skips the rest of its section and the hidden sections after it.
            int skip = int(section.particleCount) - used[size_t(s)];
            for (int t = s + 1; t < SPECTRALEFFECT_SECTION_COUNT && !used[size_t(t)]; t++)
                skip += int(g_spectralEffectSectionDataArray[t].particleCount);
            if (used[size_t(s)] > 0 && used[size_t(s)] < int(section.particleCount)) {
                EXPECT_EQ(body->m_skip[p + used[size_t(s)]], skip) << "the holder of section " << s;
            }
            p += int(section.particleCount);
        }
        EXPECT_EQ(SpecDrawnParticles(body), expected);
        if (c.drawn >= 0) {
            EXPECT_EQ(int(expected.size()), c.drawn);
        }
    }
    // The all-hidden layout: particle 0 skips the whole array.
    EXPECT_EQ(body->m_skip[0], 65);
}

// Sizes: on the first frame a used particle has its node size exactly (the
// left elbow 8 to the shoulder 15 in four steps: 8, 9.75, 11.5, 13.25);
// from the second 1.2 times that, 0.8 times while blue and calm, 1.2 again
// when blue and angry; a scaled creature scales them all.
TEST_F(SpectralBody, FirstFrameSizesThenGrownOrShrunk)
{
    body->m_projectedSize = 0.01f;
    const int elbow = 2 + 3 + 2 + 2;   // the first particle of section 4
    const float first[4] = {8.0f, 9.75f, 11.5f, 13.25f};
    const struct {
        int chompable, angry;
        float scale;
    } frames[] = {{0, 0, 1.0f}, {0, 0, 1.2f}, {1, 0, 0.8f}, {1, 1, 1.2f}};
    for (const auto& f : frames) {
        creature->m_chompable = f.chompable;
        creature->m_angry = f.angry;
        body->UpdateParticles();
        for (int k = 0; k < 4; k++)
            EXPECT_FLOAT_EQ(body->fParticles[elbow + k].size, first[k] * f.scale) << k;
        EXPECT_FLOAT_EQ(body->fParticles[0].size, 40.0f * f.scale) << "spine1";
    }
    body->LayOutParticles(creature->m_nodePositions, 2.0f, false);
    EXPECT_FLOAT_EQ(body->fParticles[elbow + 1].size, 9.75f * 2.0f * 1.2f);
}

// The rotation advances by the frame time times the particle's rate only on
// frames the effect was updated, and the flag clears after the draw.
TEST_F(SpectralBody, RotationAdvancesOnlyOnUpdatedFrames)
{
    body->m_projectedSize = 0.01f;
    const float start = body->fParticles[0].angle;
    const float rate = body->fParticles[0].spinRate;
    body->UpdateParticles();
    EXPECT_EQ(body->fParticles[0].angle, start) << "not updated";
    Frame(body);
    EXPECT_FLOAT_EQ(body->fParticles[0].angle, start + rate / 60.0f);
    EXPECT_EQ(body->m_updated, 0);
}

// A creature deleted while its body lives on: the body lets go of it and
// neither updates nor draws, rather than reading the freed creature.
TEST_F(SpectralBody, ABodyLetsGoOfADeletedCreature)
{
    auto* passing = new ("File", 0, BALLOC_GAME) CSpecBodyCreature;
    passing->fFlags |= FWORLDNODE_STATIC | FWORLDNODE_SHOWN;
    passing->InitNode();
    body->SetParent(passing);
    ASSERT_EQ(body->fAttachedTo, passing);
    delete passing;
    body->m_projectedSize = 0.01f;
    Frame(body);
    EXPECT_EQ(body->m_pParent, nullptr);
    EXPECT_EQ(body->m_updated, 0);
    EXPECT_EQ(body->m_skip[0], -1) << "nothing laid out";
    EXPECT_EQ(Pixel(256, 224), (std::array<int, 3>{0, 0, 0}));
}

// The fade: whole from 0.0004 on screen, proportional between 0.0002 and
// 0.0004 (alpha 128: at 0.0003 half, 64, and the second pass
// (128 x 70) >> 7 = 70, halved to 35), nothing below; and the visibility
// test's own cut below 0.0002.
TEST_F(SpectralBody, AlphaFadesBetweenTheTwoSizes)
{
    const struct {
        float size;
        int first, second;
    } cases[] = {{0.0005f, 128, 70}, {0.0003f, 64, 35}, {0.00025f, 32, 17}, {0.0001f, 0, 0}};
    for (const auto& c : cases) {
        int first = -1, second = -1;
        CSpectralEffect::PassAlphas(c.size, 128, &first, &second);
        EXPECT_NEAR(first, c.first, 1) << c.size;
        EXPECT_NEAR(second, c.second, 1) << c.size;
    }
    // 300 ahead: 1 / (300 x the view's tan of half its height angle)
    // = 1.904 / 300 = 0.00635, within the approximate distance's 2 %;
    // 12000 ahead: 0.000159, culled.
    CFFrustum* frustum = nullptr;
    body->TestVisibility(frustum, nullptr);
    EXPECT_NEAR(body->m_projectedSize, bViewInfo.invTanHalfFovY / 300.0f, 0.02f * bViewInfo.invTanHalfFovY / 300.0f);
    body->GetSafeTransform()->SetPosition(0.0f, 0.0f, 12000.0f);
    EXPECT_EQ(body->TestVisibility(frustum, nullptr), 0);
    EXPECT_LT(body->m_projectedSize, SPECTRALEFFECT_MIN_UNIT_SIZE_ON_SCREEN);
}

// With colour 1's alpha 0 (an eaten creature) nothing is laid out or drawn.
TEST_F(SpectralBody, AlphaZeroLaysOutAndDrawsNothing)
{
    body->m_currentColours[3] = 0;
    body->m_projectedSize = 0.01f;
    Frame(body);
    for (int i = 0; i < body->fParticleCount; i++) {
        EXPECT_EQ(body->m_skip[i], -1) << i;
        EXPECT_EQ(body->fParticles[i].lifeLeft, 0.0f) << i;
    }
    EXPECT_EQ(Pixel(256, 224), (std::array<int, 3>{0, 0, 0}));
}

// The level-start colours: each record's additive colour is converted once
// (0, 32, 64, 255 becomes 0 x 255 >> 9, 32 x 255 >> 9, 64 x 255 >> 9, 127:
// 0, 15, 31, 127), however many levels start over the same world; the
// texture is made once for it.
TEST_F(SpectralBody, AdditiveColoursAreConvertedOncePerColoursNode)
{
    CFWorldNode* const node = Find("SpectralCreatureColours");
    ASSERT_NE(node, nullptr);
    auto* colours = dynamic_cast<CECSpectralCreatureColours*>(node->fEntityClass);
    ASSERT_NE(colours, nullptr);
    CSpectralEffect::GlobalInitAtLevelStart(level);
    CFTextureResource* const texture = CSpectralEffect::s_pAddTexture;
    for (int start = 0; start < 2; start++)
        CSpectralEffect::GlobalInitAtLevelStart(level);
    EXPECT_EQ(CSpectralEffect::s_pColours, node);
    EXPECT_EQ(CSpectralEffect::s_pAddTexture, texture);
    EXPECT_EQ((std::array<int, 4>{colours->fAdditive1[0], colours->fAdditive1[1], colours->fAdditive1[2],
                                  colours->fAdditive1[3]}),
              (std::array<int, 4>{0, 15, 31, 127}));
    EXPECT_EQ(colours->fAdditive4[0], 32 * 255 >> 9) << "the blue record";
    EXPECT_EQ(colours->fBase1[2], 127) << "the base colours stay";
}

// One hunter 300 ahead, hunter blue with its dark additive glow, through
// both passes with the disc's additive texture; within 2 of the stored
// picture. By hand: a unit 300 ahead is 365.6 / 300 = 1.22 pixels across
// and 7/6 of that, 1.42, down. Pass 1 alone (colour 2 black) is untextured
// colour (0, 0, 120) at alpha 128, drawn as 255 over black: 120 wherever a
// particle lies, at the centre (the spine's first particle, a square 80
// units across) and at the left wrist, 101 units left and 2 up (pixel 133,
// 221); 60 units left and 42 down, between the arm and the tail, and the
// corner stay black. Pass 2 only adds its glow: the centre is brighter.
TEST_F(SpectralBody, PictureOfOneBody)
{
    ASSERT_NO_FATAL_FAILURE(LoadAddTexture());
    // Rotations of their own, not the shared generator's.
    for (int i = 0; i < body->fParticleCount; i++) {
        body->fParticles[i].angle = 0.37f * float(i);
        body->fParticles[i].spinRate = 0.0f;
    }
    body->m_projectedSize = bViewInfo.invTanHalfFovY / 300.0f;
    Frame(body);
    bCheckPicture("enemies/spectral_body.png", 2);
    const std::array<int, 3> glowing = Pixel(256, 224);
    EXPECT_EQ(glowing[0], 0);
    EXPECT_GT(glowing[2], 125) << "the additive glow over pass 1";

    body->m_currentColours[4] = body->m_currentColours[5] = body->m_currentColours[6] = 0;
    Frame(body);
    for (const auto& at : {std::array<int, 2>{256, 224}, {133, 221}}) {
        const std::array<int, 3> blue = Pixel(at[0], at[1]);
        EXPECT_EQ(blue[0], 0) << at[0] << ", " << at[1];
        EXPECT_EQ(blue[1], 0) << at[0] << ", " << at[1];
        EXPECT_NEAR(blue[2], 120, 1) << at[0] << ", " << at[1];
    }
    EXPECT_EQ(Pixel(256 - 73, 224 + 60), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(Pixel(10, 10), (std::array<int, 3>{0, 0, 0}));
}

}   // namespace
