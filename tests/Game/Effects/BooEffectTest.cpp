// The boo: the ring's size and the cone's limit, discs leaving, travelling
// and fading, the volume following the oldest disc, the volume's cone test
// and the cone mesh worked by hand, the zero values that emit and hit
// nothing, a stop that lingers until the last disc is out, and copies of a
// boo and a blast wall started and stopped through the effect manager.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Effects/CBlastWallEffect.h"
#include "Effects/CBooEffect.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Util/CLoopArray.h"
#include "Game/Effects/ParticleTestEnv.h"
#include "bDisplay/bVertexBuffer.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/frRegistries.h"

namespace {

// To the right of the camera's line of sight, pointing away from it.
const float kBooAhead[4] = {300.0f, 0.0f, 1000.0f, 1.0f};

struct Boo : ParticleTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ParticleTest::SetUp());
        frRegisterNodeFactory("CBooEffect", NodeFactory_CBooEffect);
    }
    // The record of a running boo of the values, without a time-out unless a duration is given.
    static WsNodeRecord BooRecord(const std::string& name, const WsValues& values, float duration = 0.0f)
    {
        WsNodeRecord record = Record(name, "CBooEffect", "BooEffect", values, kBooAhead);
        if (duration > 0.0f) {
            WsEffect effect = TemplateRecord(duration, kBooAhead);
            effect.node.node.enabled = effect.node.node.shown = true;
            WsTokens data;
            wsEffect(&data, effect);
            record.data = data;
        }
        return record;
    }
    CBooEffect* Load(const WsValues& values) { return LoadNodes<CBooEffect>({BooRecord("Boo", values)}); }
    // Loads one boo a record; the boo of each.
    std::vector<CBooEffect*> LoadAll(const std::vector<WsNodeRecord>& records)
    {
        LoadLevel(records);
        std::vector<CBooEffect*> boos;
        for (const WsNodeRecord& record : records)
            boos.push_back(dynamic_cast<CBooEffect*>(Find(record.name)));
        return boos;
    }
    static void Frame(CFWorldNodeEffect* effect, float seconds)
    {
        CFSystem::deltaT60ths = seconds * 60.0f;
        Step(effect, seconds);
    }
    static SBooDisc& Oldest(CBooEffect* boo) { return *static_cast<SBooDisc*>(boo->m_pDiscs->GetOldest(0)); }
};

TEST_F(Boo, TheRingHoldsTheDiscsInFlightAndTheConeNeedsFewerThan335Vertices)
{
    struct Case {
        double rate;
        float duration;   // 0: no time-out
        int capacity;
        bool cone;
    };
    // 200 units at 500 a second: 0.4 s in flight.
    const Case cases[] = {
        {8.0, 0.0f, 4, true},     // floor(3.2) + 1; 4 x 64 + 14 = 270 vertices
        {10.0, 0.0f, 5, true},    // 334
        {12.5, 0.0f, 6, false},   // 398
        {8.0, 1.0f, 9, false},    // a time-out of 1 s: 8 x 1 discs
    };
    std::vector<WsNodeRecord> records;
    for (const Case& c : cases)
        records.push_back(BooRecord("Boo" + std::to_string(records.size()), {{"fDiscRate", c.rate}, {"fSides", 1}},
                                    c.duration));
    records.push_back(BooRecord("BooWithALongName", {}));
    const std::vector<CBooEffect*> boos = LoadAll(records);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        CBooEffect* boo = boos[&c - cases];
        ASSERT_NE(boo, nullptr);
        EXPECT_EQ(boo->m_pDiscs->m_capacity, c.capacity);
        EXPECT_EQ(boo->m_pConeBuffer != nullptr, c.cone);
        EXPECT_EQ(boo->m_coneBuildPending, c.cone ? 1 : 0);
        EXPECT_FLOAT_EQ(boo->m_travelTime, 0.4f);
        EXPECT_FLOAT_EQ(boo->m_startRatio, 0.5f);
        EXPECT_EQ(boo->m_endAlpha, 19);   // 40 x 127 / 255
        EXPECT_EQ(boo->fTransform->fScale[0], 100.0f);
        EXPECT_EQ(boo->fTransform->fScale[2], 200.0f);
        ASSERT_NE(boo->m_pBoo, nullptr);
        EXPECT_EQ(boo->m_pBoo->m_startRadius[0], 50.0f);
    }
    // The ring's name is cut to its size.
    ASSERT_NE(boos.back(), nullptr);
    EXPECT_EQ(std::string(boos.back()->m_pDiscs->m_name), std::string("CBooEffect \"BooWithALongName\" d"));
}

TEST_F(Boo, DiscsLeaveTravelAndFadeAndTheVolumeFollowsTheOldest)
{
    CBooEffect* boo = Load({});
    ASSERT_NE(boo, nullptr);
    EXPECT_EQ(boo->m_pDiscs->m_count, 0);
    EXPECT_EQ(boo->m_pBoo->m_length, 0.0f) << "nothing is hit before the first disc leaves";

    // The first disc leaves at once, 0.025 s late, and is aged with the
    // rest: 0.05 s of 0.4 in flight, t = 0.125.
    Frame(boo, 0.025f);
    ASSERT_EQ(boo->m_pDiscs->m_count, 1);
    EXPECT_FLOAT_EQ(Oldest(boo).t, 0.125f);
    EXPECT_FLOAT_EQ(boo->m_pBoo->m_length, 25.0f);
    Scribble();
    boo->Render_Foreground(nullptr);
    ASSERT_EQ(Written3D(), 4);
    std::vector<_TBPrimVertex> young = Vertices3D(4);
    // 127 + (19 - 127) x (1 - 0.875^2) = 101.69, halved while fading in: (101 x 128) >> 8 = 50.
    EXPECT_EQ(young[0].colour[3], 50);
    EXPECT_EQ(young[1].colour[3], 50);
    EXPECT_EQ(young[2].colour[3], 19 + (50 - 19) / 2);

    // 0.11 s later the first disc is at age 0.16 (t = 0.4) and a second has left.
    Frame(boo, 0.11f);
    ASSERT_EQ(boo->m_pDiscs->m_count, 2);
    EXPECT_NEAR(Oldest(boo).t, 0.4f, 1e-5f);
    // The volume reaches the oldest disc and widens with it: 0.5 x 0.6 + 0.4 = 0.7 of 100.
    EXPECT_NEAR(boo->m_pBoo->m_length, 80.0f, 1e-3f);
    EXPECT_NEAR(boo->m_pBoo->m_endRadius[0], 70.0f, 1e-3f);
    EXPECT_NEAR(boo->m_pBoo->m_endRadius[1], 70.0f, 1e-3f);

    // At age 0.21, t = 0.525: alpha 127 - 108 x (1 - 0.475^2) = 43.37, the far
    // corners 19 + (43 - 19) / 2 = 31; size 0.5 x 0.475 + 0.525 = 0.7625.
    Frame(boo, 0.05f);
    ASSERT_EQ(boo->m_pDiscs->m_count, 2);
    ASSERT_NEAR(Oldest(boo).t, 0.525f, 1e-5f);
    Scribble();
    boo->Render_Foreground(nullptr);
    ASSERT_EQ(Written3D(), 8);
    std::vector<_TBPrimVertex> quads = Vertices3D(8);
    EXPECT_EQ(quads[0].colour[3], 43);
    EXPECT_EQ(quads[1].colour[3], 43);
    EXPECT_EQ(quads[2].colour[3], 31);
    EXPECT_EQ(quads[3].colour[3], 31);
    // The camera is off to the cone's -x: c = (-1, 0), p = (0, 1), e = (-1, 1), g = (1, 1).
    const float corners[4][2] = {{-1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}};
    const float s = std::sin(Oldest(boo).spin), c = std::cos(Oldest(boo).spin);
    const float k = 0.7071068f;
    const float uv[4][2] = {{0.5f - k * s, 0.5f - k * c},
                            {0.5f + k * c, 0.5f - k * s},
                            {0.5f - k * c, 0.5f + k * s},
                            {0.5f + k * s, 0.5f + k * c}};
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(quads[i].position[0], corners[i][0] * 0.7625f, 1e-5f);
        EXPECT_NEAR(quads[i].position[1], corners[i][1] * 0.7625f, 1e-5f);
        EXPECT_NEAR(quads[i].position[2], 0.525f, 1e-5f);
        EXPECT_FLOAT_EQ(quads[i].u, uv[i][0]);
        EXPECT_FLOAT_EQ(quads[i].v, uv[i][1]);
    }

    // Two more discs leave over the next 0.2 s, and the first, at age 0.41,
    // has travelled out: the oldest left is the second, at age 0.37.
    Frame(boo, 0.09f);
    ASSERT_EQ(boo->m_pDiscs->m_count, 3);
    Frame(boo, 0.11f);
    ASSERT_EQ(boo->m_pDiscs->m_count, 3);
    EXPECT_NEAR(Oldest(boo).t, 0.925f, 1e-5f);
}

TEST_F(Boo, AStopLingersUntilTheLastDiscIsOutAndARestartForgetsTheHits)
{
    CBooEffect* boo = Load({});
    ASSERT_NE(boo, nullptr);
    Frame(boo, 0.1f);
    Frame(boo, 0.1f);
    const int flying = boo->m_pDiscs->m_count;
    ASSERT_GT(flying, 0);
    boo->SwitchOff();
    Frame(boo, 0.1f);
    EXPECT_FALSE(boo->fEffectFlags & FEFFECT_IDLE);
    EXPECT_LE(boo->m_pDiscs->m_count, flying) << "no disc leaves while stopping";
    for (int i = 0; i < 5 && !(boo->fEffectFlags & FEFFECT_IDLE); i++)
        Frame(boo, 0.1f);
    EXPECT_EQ(boo->m_pDiscs->m_count, 0);
    EXPECT_TRUE(boo->fEffectFlags & (FEFFECT_IDLE));
    EXPECT_EQ(boo->m_pBoo->m_length, 0.0f);

    boo->Restart();
    EXPECT_EQ(boo->m_countdown, 0.0f);
    EXPECT_EQ(boo->m_pBoo->m_length, 0.0f);
    EXPECT_FLOAT_EQ(boo->m_pBoo->fPosition[0], kBooAhead[0]);
    Frame(boo, 0.02f);
    EXPECT_EQ(boo->m_pDiscs->m_count, 1) << "a disc leaves at the first update";
}

// A boo in the static world (an auxiliary world), and a copy of it made there, take their discs' spins from the
// program's random sequence but leave it where it was, so that what the static world holds moves no level's
// draws; a level's boo draws its spins from the sequence. Five discs each: 10 a second for 0.4 s, plus one.
TEST_F(Boo, AStaticWorldsBooAndItsCopyLeaveTheRandomSequenceALevelsBooDrawsFromIt)
{
    const auto spins = [](const CBooEffect* boo) {
        std::vector<float> out;
        for (int i = 0; i < boo->m_pDiscs->m_capacity; i++)
            out.push_back(
                reinterpret_cast<const SBooDisc*>(boo->m_pDiscs->m_pBlock + i * boo->m_pDiscs->m_elementSize)->spin);
        return out;
    };
    bHoldRand = 4242;
    for (int i = 0; i < 5; i++)
        bmRand();
    const uint32_t afterFive = bHoldRand;
    bHoldRand = 4242;
    EffectWorldsTest::Load({BooRecord("StaticBoo", {{"fDiscRate", 10.0}})},
                           {BooRecord("LevelBoo", {{"fDiscRate", 10.0}})});
    auto* inStatic = dynamic_cast<CBooEffect*>(staticWorld->FindNode("StaticBoo", nullptr, 1));
    auto* inLevel = dynamic_cast<CBooEffect*>(level->FindNode("LevelBoo", nullptr, 1));
    ASSERT_NE(inStatic, nullptr);
    ASSERT_NE(inLevel, nullptr);
    ASSERT_EQ(inStatic->m_pDiscs->m_capacity, 5);
    EXPECT_EQ(bHoldRand, afterFive) << "the level's boo alone drew";
    const std::vector<float> drawn = spins(inStatic);
    EXPECT_NE(drawn[0], drawn[1]);
    EXPECT_EQ(spins(inLevel), drawn) << "both from the same place in the sequence";
    auto* copy = dynamic_cast<CBooEffect*>(
        inStatic->ReplicateNode(inStatic, inStatic->fSector, FATTACH_SIBLING, "CopyOf%s", 0));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(bHoldRand, afterFive);
    const std::vector<float> copied = spins(copy);
    EXPECT_NE(copied, drawn) << "drawn afresh";
    EXPECT_NE(copied[0], copied[1]);
}

TEST_F(Boo, ZeroValuesEmitAndHitNothingAndBuildNoCone)
{
    struct Case {
        const char* what;
        WsValues values;
    };
    const Case cases[] = {
        {"no rate", {{"fDiscRate", 0.0}}},
        {"no speed", {{"fDiscSpeed", 0.0}}},
        {"no end radius", {{"fWideRadius", 0.0}}},
        {"no length", {{"fLength", 0.0}}},
    };
    std::vector<WsNodeRecord> records;
    for (const Case& c : cases)
        records.push_back(BooRecord(c.what, c.values));
    // A ring of one slot, or a start radius of 0, builds no cone at the first draw.
    records.push_back(BooRecord("one slot", {{"fSides", 1}, {"fDiscRate", 2.0}}));
    records.push_back(BooRecord("no start radius", {{"fSides", 1}, {"fNarrowRadius", 0.0}}));
    const std::vector<CBooEffect*> boos = LoadAll(records);
    for (size_t i = 0; i < boos.size(); i++) {
        CBooEffect* boo = boos[i];
        ASSERT_NE(boo, nullptr);
        SCOPED_TRACE(boo->fName);
        const bool emits = i >= std::size(cases);
        EXPECT_EQ(boo->m_pConeBuffer != nullptr, emits);
        for (int i = 0; i < 10; i++) {
            Frame(boo, 0.05f);
            boo->Render_Foreground(nullptr);
        }
        EXPECT_EQ(boo->m_pDiscs->m_count > 0, emits);
        EXPECT_EQ(boo->m_pBoo->m_length > 0.0f, emits);
        EXPECT_EQ(boo->m_pConeBuffer, nullptr);
        EXPECT_EQ(boo->m_coneBuildPending, 0);
    }
}

TEST_F(Boo, TheVolumeIsAnEllipticalConePaddedByTheBodysRadius)
{
    CBoo volume;
    volume.m_startRadius[0] = volume.m_startRadius[1] = 50.0f;
    volume.m_endRadius[0] = 100.0f;
    volume.m_endRadius[1] = 60.0f;
    volume.m_length = 200.0f;
    volume.RefreshMatrices();
    volume.Update();
    // The bound: centre at 0.75 x 200 = 150 along Z; the apex rim (50, 0, 0)
    // is 50^2 + 150^2 = 25000 from it, farther than 150^2 and the far rim's 12500.
    EXPECT_FLOAT_EQ(volume.m_boundCentre[2], 150.0f);
    EXPECT_FLOAT_EQ(volume.m_boundRadiusSquared, 25000.0f);
    struct Case {
        const char* what;
        float point[3], r;
        bool inside;
    };
    // Halfway (z 100, t 0.5) the ellipse's radii are 75 across and 55 up.
    const Case cases[] = {
        {"apex", {0, 0, 0}, 0, true},
        {"behind the apex", {0, 0, -5}, 0, false},
        {"behind the apex, padded", {0, 0, -5}, 10, true},
        {"past the length", {0, 0, 205}, 0, false},
        {"past the length, padded", {0, 0, 205}, 10, true},
        {"beyond the rim across", {80, 0, 100}, 0, false},
        {"padded rim across: 70^2 / 75^2", {80, 0, 100}, 10, true},
        {"beyond the rim up: 58^2 / 55^2", {0, 58, 100}, 0, false},
        {"inside up: 54^2 / 55^2", {0, 54, 100}, 0, true},
        {"ellipse: 60^2 / 75^2 + 30^2 / 55^2 = 0.94", {60, 30, 100}, 0, true},
        {"ellipse: 66^2 / 75^2 + 30^2 / 55^2 = 1.07", {66, 30, 100}, 0, false},
        {"outside the bound, whatever the padding", {0, 0, 400}, 300, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(volume.IsPointWithinBoo(c.point, c.r), c.inside) << c.what;

    // Reversed, the cone runs down -Z.
    volume.m_reversed = 1;
    volume.Update();
    const float behind[3] = {0.0f, 0.0f, -100.0f}, ahead[3] = {0.0f, 0.0f, 100.0f};
    EXPECT_TRUE(volume.IsPointWithinBoo(behind, 0.0f));
    EXPECT_FALSE(volume.IsPointWithinBoo(ahead, 0.0f));
}

TEST_F(Boo, TheConeMeshHasRippledRingsJoinedStripByStrip)
{
    CBooEffect* boo = Load({{"fSides", 1}});
    ASSERT_NE(boo, nullptr);
    ASSERT_NE(boo->m_pConeBuffer, nullptr);
    Frame(boo, 0.06f);
    boo->Render_Foreground(nullptr);
    ASSERT_EQ(boo->m_coneVertexCount, 270);
    ASSERT_EQ(boo->m_coneRingCount, 16);
    auto* vertices = static_cast<_TBPrimVertex*>(bdVertexBufferLock(boo->m_pConeBuffer, 0));
    ASSERT_NE(vertices, nullptr);
    // Defaults: S = 62.5, C = 4, N = 16; g = 0.5 / 3 + 1, w = 100 (1 - g) + 50 g = 41.667,
    // dr = ((0.25 x 62.5 x 4 + w) / 100 - w / 100) / 15 = 0.041667;
    // r_k = (0.41667 + k dr) x 0.8 - (cos(pi k / 2) + 1) x 0.1; z_k = -0.15625 + k x 0.078125.
    struct Ring {
        int k;
        float radius, z;
    };
    const Ring rings[] = {{0, 0.1333333f, -0.15625f}, {1, 0.2666667f, -0.078125f}, {2, 0.4f, 0.0f},
                          {15, 0.7333333f, 1.015625f}};
    for (const Ring& ring : rings) {
        SCOPED_TRACE(ring.k);
        // Strip 0: the ring's vertex at angle 0, then at pi / 4.
        const _TBPrimVertex& a = vertices[2 * ring.k];
        const _TBPrimVertex& b = vertices[2 * ring.k + 1];
        EXPECT_NEAR(a.position[0], ring.radius, 1e-5f);
        EXPECT_NEAR(a.position[1], 0.0f, 1e-6f);
        EXPECT_NEAR(a.position[2], ring.z, 1e-6f);
        EXPECT_NEAR(b.position[0], ring.radius * 0.7071068f, 1e-5f);
        EXPECT_NEAR(b.position[1], ring.radius * 0.7071068f, 1e-5f);
        EXPECT_FLOAT_EQ(a.u, 0.0f);
        EXPECT_FLOAT_EQ(b.u, 0.375f);
        EXPECT_FLOAT_EQ(a.v, float(ring.k) * 0.25f);
    }
    // Strip 0 ends at 31; 32 repeats it, 33 starts strip 1 (angle pi / 4, u 0.375) and 34 is that again.
    EXPECT_EQ(vertices[32].position[0], vertices[31].position[0]);
    EXPECT_EQ(vertices[32].position[2], vertices[31].position[2]);
    EXPECT_EQ(vertices[33].position[0], vertices[34].position[0]);
    EXPECT_FLOAT_EQ(vertices[33].u, 0.375f);
    EXPECT_NEAR(vertices[33].position[0], 0.1333333f * 0.7071068f, 1e-5f);
    // The last strip ends at the last slot, at angle 2 pi.
    EXPECT_NEAR(vertices[269].position[0], 0.7333333f, 1e-5f);
    EXPECT_FLOAT_EQ(vertices[269].u, 3.0f);
    // Faded around the live disc (age 0.12, t = 0.3): limit = 62.5 / 200 + 0.3 - 0.15625 = 0.45625;
    // ring k at t' = z_k + 0.3 takes 60 x 4 t' below 0.25, 60 up to the limit, 0 beyond.
    const struct {
        int k, alpha;
    } fades[] = {{0, 34}, {1, 53}, {2, 60}, {3, 60}, {5, 0}, {15, 0}};
    for (const auto& fade : fades) {
        EXPECT_EQ(vertices[2 * fade.k].colour[3], fade.alpha) << fade.k;
        EXPECT_EQ(vertices[2 * fade.k + 1].colour[3], fade.alpha) << fade.k;
    }
    bdVertexBufferUnlock(boo->m_pConeBuffer);
}

TEST_F(Boo, CopiesOfABooAndAWallStopInEitherOrderOrGoWithTheWorld)
{
    frRegisterNodeFactory("CBlastWallEffect", NodeFactory_CBlastWallEffect);
    const auto start = [this] {
        LoadLevel({BooRecord("Boo", {{"fSides", 1}}), Record("Wall", "CBlastWallEffect", "Blast Wall Effect", {})});
        std::vector<CFWorldNodeEffect*> copies;
        for (const char* name : {"Boo", "Wall"}) {
            auto* effect = dynamic_cast<CFWorldNodeEffect*>(Find(name));
            CFWorldNodeEffect* copy = effect ? manager->StartEffect(effect, kBooAhead, nullptr, nullptr, LevelSector())
                                             : nullptr;
            EXPECT_NE(copy, nullptr) << name;
            if (copy)
                copies.push_back(copy);
        }
        for (int frame = 0; frame < 5; frame++)
            for (CFWorldNodeEffect* copy : copies) {
                Step(copy, 1.0f / 60.0f);
                copy->Render_Foreground(nullptr);
            }
        return copies;
    };
    std::vector<CFWorldNodeEffect*> copies = start();
    ASSERT_EQ(copies.size(), 2u);
    auto* boo = dynamic_cast<CBooEffect*>(copies[0]);
    ASSERT_NE(boo, nullptr);
    EXPECT_GT(boo->m_pDiscs->m_count, 0) << "the copy runs as its template would";
    EXPECT_NE(boo->m_pDiscs, dynamic_cast<CBooEffect*>(Find("Boo"))->m_pDiscs) << "with a ring of its own";
    EXPECT_NE(boo->m_pBoo, dynamic_cast<CBooEffect*>(Find("Boo"))->m_pBoo);
    for (CFWorldNodeEffect* copy : copies)
        manager->StopEffect(copy);
    level->Free();
    copies = start();
    ASSERT_EQ(copies.size(), 2u);
    manager->StopEffect(copies[1]);
    manager->StopEffect(copies[0]);
    level->Free();
    EXPECT_EQ(start().size(), 2u);
}

}   // namespace
