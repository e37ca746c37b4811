// The single trail, the electricity bolt and the sparks, read from effect
// records made by their factories with their classes: the trail's samples
// and the curve that fills between them, its ring when more samples fall
// due than it holds; the bolt's shape, widths and bounds and its ends
// outliving their nodes; the sparks' slots, batches and streaks; and the
// bad settings that leave a node drawing nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "../../../../Korba/Common/Src/bDisplay/bPictureCheck.h"
#include "frSchemaTestSupport.h"
#include "bDisplay/bRenderState.h"
#include "bKernel/bString.h"
#include "feCore/CFResource.h"
#include "feCore/CFSystem.h"
#include "frRuntime/frRuntime.h"
#include "feCore/CFTransform.h"
#include "frEffectTestEnv.h"
#include "bCollision/bSimulation/bSystem.h"
#include "bMaths/bMathsVector.h"
#include "frRuntime/CFWorldNodeElectricityEffect.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "frRuntime/CFWorldNodeSingleTrailEffect.h"
#include "frRuntime/CFWorldNodeSparkEffect.h"
#include "worldscript/worldscriptProps.h"
#include "worldscript/worldscriptSchema.h"

namespace {

constexpr uint32_t kClear = 0x102030FF;

class DrawnEffects : public EffectWorldTest {
protected:
    void SetUp() override
    {
        EffectWorldTest::SetUp();
        CFSystem::deltaTSeconds = 0.0f;
    }

    // An effect record of the factory with its class's values, running with no timeout, at the point.
    static WsNodeRecord EffectRecord(const std::string& name, const std::string& factory,
                                     const std::string& className, const WsValues& values, float x = 0.0f,
                                     float y = 0.0f, float z = 0.0f)
    {
        WsEffect effect;
        effect.node.node.transform = At(x, y, z);
        effect.node.node.isStatic = false;
        effect.noTimeout = true;
        WsTokens data;
        wsEffect(&data, effect);
        WsNodeRecord record = Record("effect", name, data);
        record.factory = factory;
        WsEntityClass entityClass;
        std::string error;
        EXPECT_TRUE(wsClassRecord(wsTestSchema, className, 1, values, &entityClass, &error)) << error;
        record.entityClass = entityClass;
        return record;
    }

    CFWorldNodeSingleTrailEffect* Trail(const WsValues& values)
    {
        return dynamic_cast<CFWorldNodeSingleTrailEffect*>(ParseOne(
            EffectRecord("Trail", "CFWorldNodeSingleTrailEffect", "DefaultSingleTrailEffect", values)));
    }

    CFWorldNodeSparkEffect* Sparks(const WsValues& values)
    {
        return dynamic_cast<CFWorldNodeSparkEffect*>(
            ParseOne(EffectRecord("Sparks", "CFWorldNodeSparkEffect", "DefaultSparkEffect", values)));
    }

    // The bolt between Start and End (when named), both refpoints.
    CFWorldNodeElectricityEffect* Bolt(const WsValues& values, bool ends = true)
    {
        std::vector<WsNodeRecord> nodes;
        if (ends) {
            WsAdvancedNode start, end;
            start.node.transform = At(10, 0, 0);
            end.node.transform = At(0, 20, -5);
            WsTokens startData, endData;
            wsAdvancedNode(&startData, start);
            wsAdvancedNode(&endData, end);
            nodes.push_back(Record("refpoint", "Start", startData));
            nodes.push_back(Record("refpoint", "End", endData));
        }
        WsValues all = values;
        if (ends) {
            all.push_back({"fStartNode", WsValue("Start")});
            all.push_back({"fEndNode", WsValue("End")});
        }
        nodes.push_back(EffectRecord("Bolt", "CFWorldNodeElectricityEffect", "DefaultSingleElectricityEffect", all));
        EXPECT_EQ(Parse(OneSectorWorld(nodes)), 1);
        return dynamic_cast<CFWorldNodeElectricityEffect*>(Node("Bolt"));
    }

    // The number of pixels of the frame that are not the clear colour.
    static int Drawn()
    {
        int drawn = 0;
        for (int y = 0; y < 448; y += 2)
            for (int x = 0; x < 512; x += 2)
                drawn += Pixel(x, y) != kClear;
        return drawn;
    }
};

WsValue Number(double value) { return WsValue(value); }

// ------------------------------------------------------------ single trail

TEST_F(DrawnEffects, TrailSamplesDueTogetherFollowACurve)
{
    CFWorldNodeSingleTrailEffect* trail = Trail({});
    ASSERT_NE(trail, nullptr);
    ASSERT_EQ(trail->fPointCount, 31);   // 3 seconds of life at 0.1 seconds a point, and one
    // The last two points: B at the origin, A at (10, 0, 0), both alive; the
    // node now at N = (20, 10, 0) with three samples due in this frame.
    trail->fHead = 2;
    TFTrailPoint& b = trail->fPoints[0];
    TFTrailPoint& a = trail->fPoints[1];
    b = {{0, 0, 0, 1}, {}, 1.0f, 30.0f};
    a = {{10, 0, 0, 1}, {}, 1.0f, 30.0f};
    trail->fTransform->SetPosition(20.0f, 10.0f, 0.0f);
    trail->fSampleTimer = 0.0f;
    CFSystem::deltaTSeconds = 0.25f;
    trail->Update();
    // By hand: a = (1, 0, 0) scaled by (a . b + 1) / 2 = 0.8536 with b the
    // unit (0.7071, 0.7071, 0) and L = 14.142; at f = 1/3 the point is
    // A + (b f + a (1 - f)) L f = (13.794, 1.111, 0), at f = 2/3 (17.127,
    // 4.444, 0), off the straight line's (13.333, 3.333) and (16.667, 6.667).
    const struct {
        int slot;
        float x, y, life;
    } cases[] = {{2, 13.794f, 1.111f, 5.0f / 3.0f - 0.25f},
                 {3, 17.127f, 4.444f, 7.0f / 3.0f - 0.25f},
                 {4, 20.0f, 10.0f, 3.0f - 0.25f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        const TFTrailPoint& point = trail->fPoints[c.slot];
        EXPECT_NEAR(point.position[0], c.x, 0.002f);
        EXPECT_NEAR(point.position[1], c.y, 0.002f);
        EXPECT_NEAR(point.position[2], 0.0f, 0.002f);
        EXPECT_NEAR(point.lifeLeft, c.life, 1e-5f);
    }
    EXPECT_EQ(trail->fHead, 5);
}

TEST_F(DrawnEffects, TrailRingKeepsTheNewestWhenMoreSamplesFallDueThanItHolds)
{
    // A ring of 3 (0.25 / 0.1, and one); a whole second brings ten samples.
    CFWorldNodeSingleTrailEffect* trail = Trail({{"fTrailLife", Number(0.25)}});
    ASSERT_NE(trail, nullptr);
    ASSERT_EQ(trail->fPointCount, 3);
    trail->fHead = 2;
    trail->fPoints[0] = {{0, 0, 0, 1}, {}, 1.0f, 30.0f};
    trail->fPoints[1] = {{10, 0, 0, 1}, {}, 1.0f, 30.0f};
    trail->fTransform->SetPosition(20.0f, 0.0f, 0.0f);
    trail->fSampleTimer = 0.0f;
    CFSystem::deltaTSeconds = 1.0f;
    trail->Update();
    // A and one extra, the newest of the nine (f = 9/10), then N: the ring
    // moved on by two, A kept.
    EXPECT_EQ(trail->fHead, 1);
    EXPECT_NEAR(trail->fPoints[2].position[0], 19.0f, 0.01f);
    EXPECT_NEAR(trail->fPoints[0].position[0], 20.0f, 1e-5f);
    EXPECT_NEAR(trail->fPoints[1].position[0], 10.0f, 1e-5f);
}

TEST_F(DrawnEffects, TrailOfNoIntervalKeepsNoPointsAndSaysSoOnce)
{
    CFWorldNodeSingleTrailEffect* trail = Trail({{"fSampleInterval", Number(0.0)}});
    ASSERT_NE(trail, nullptr);
    EXPECT_EQ(trail->fPointCount, 0);
    EXPECT_EQ(trail->fPoints, nullptr);
    CFSystem::deltaTSeconds = 0.1f;
    trail->Update();
    trail->Update();
    LookFrom(0, 0, -100, 0, 0, 0);
    EXPECT_EQ(Frame([&] { trail->Render_Foreground(nullptr); }), 0u);
    size_t said = 0;
    for (size_t at = log.find("sample interval"); at != std::string::npos; at = log.find("sample interval", at + 1))
        said++;
    EXPECT_EQ(said, 1u);
}

TEST_F(DrawnEffects, StillTrailDrawsNothingVisibleAndAMovingOneARibbon)
{
    CFWorldNodeSingleTrailEffect* trail =
        Trail({{"fColour", WsValue{255, 0, 0, 255}}, {"fStartWidth", Number(20)}});
    ASSERT_NE(trail, nullptr);
    LookFrom(0, 0, -200, 0, 0, 0);
    CFSystem::deltaTSeconds = 0.1f;
    for (int frame = 0; frame < 10; frame++)
        trail->Update();
    Frame([&] { trail->Render_Foreground(nullptr); });
    EXPECT_EQ(Drawn(), 0);
    // Moving from -100 to +100 along x, one sample a frame: a ribbon 20 wide
    // across the middle. At 200 from the camera with a 90-degree view, 200
    // units span 256 pixels: the ribbon is 25.6 pixels high about y = 224
    // and, red at full alpha, covers the clear colour.
    trail->Reset();
    for (int frame = 0; frame <= 20; frame++) {
        trail->fTransform->SetPosition(-100.0f + 10.0f * float(frame), 0.0f, 0.0f);
        trail->Update();
    }
    Frame([&] { trail->Render_Foreground(nullptr); });
    bCheckPicture("effects/trail_ribbon.png", 2);
    EXPECT_EQ(Pixel(256, 224), 0xFF0000FFu);
    EXPECT_EQ(Pixel(256, 224 + 20), kClear);
    EXPECT_EQ(Pixel(20, 224), kClear);   // beyond the trail's end at x = -100 (128 pixels from the middle)
}

TEST_F(DrawnEffects, StoppingTrailGoesIdleOnceNothingLives)
{
    CFWorldNodeSingleTrailEffect* trail = Trail({});
    ASSERT_NE(trail, nullptr);
    CFSystem::deltaTSeconds = 0.1f;
    trail->Update();
    trail->SwitchOff();
    trail->Update();
    EXPECT_FALSE(trail->fEffectFlags & FEFFECT_IDLE);   // its point still lives
    for (int i = 0; i < trail->fPointCount; i++)
        trail->fPoints[i].lifeLeft = 0.0f;
    trail->Update();
    EXPECT_TRUE(trail->fEffectFlags & FEFFECT_IDLE);
}

// -------------------------------------------------------------- electricity

TEST_F(DrawnEffects, StraightBoltRunsEvenlyBetweenItsEndsWithItsWidths)
{
    CFWorldNodeElectricityEffect* bolt = Bolt({{"fWaveAmplitude", Number(0)},
                                               {"fJitter", Number(0)},
                                               {"fStartWidth", Number(10)},
                                               {"fMiddleWidth", Number(20)},
                                               {"fEndWidth", Number(30)}});
    ASSERT_NE(bolt, nullptr);
    bolt->Update();
    // From (10, 0, 0) to (0, 20, -5) in four equal steps; widths 10 to 20 to 30.
    for (int i = 0; i < 5; i++) {
        SCOPED_TRACE(i);
        const float t = float(i) / 4.0f;
        EXPECT_NEAR(bolt->fBoltData[4 * i + 0], 10.0f - 10.0f * t, 1e-4f);
        EXPECT_NEAR(bolt->fBoltData[4 * i + 1], 20.0f * t, 1e-4f);
        EXPECT_NEAR(bolt->fBoltData[4 * i + 2], -5.0f * t, 1e-4f);
        EXPECT_NEAR(bolt->fWidths[i], 10.0f + 20.0f * t, 1e-4f);
    }
    // The bounds in the node's space (it stands at the origin): the ends'
    // box, and the radius of its farthest corner, sqrt(10² + 20² + 5²).
    EXPECT_EQ(bolt->CalculateBounds(), 1);
    EXPECT_EQ(bolt->fBounds.min[0], 0.0f);
    EXPECT_EQ(bolt->fBounds.max[1], 20.0f);
    EXPECT_EQ(bolt->fBounds.min[2], -5.0f);
    EXPECT_NEAR(bolt->fBoundingRadius, std::sqrt(525.0f), 1e-4f);
}

TEST_F(DrawnEffects, BoltWithoutEndsSitsOnItsNodeAndTwoPointsNeverWave)
{
    CFWorldNodeElectricityEffect* bolt = Bolt({{"fSegments", Number(2)}, {"fWaveAmplitude", Number(50)}}, false);
    ASSERT_NE(bolt, nullptr);
    EXPECT_EQ(bolt->fStartTransform, bolt->fTransform);
    EXPECT_EQ(bolt->fEndTransform, bolt->fTransform);
    bolt->Update();
    for (int value = 0; value < 8; value++)
        EXPECT_EQ(bolt->fBoltData[value], value % 4 == 3 ? 1.0f : 0.0f) << value;
}

TEST_F(DrawnEffects, BoltOfNoWavePeriodKeepsItsWavesStill)
{
    // Waves of amplitude 50 that never travel: the points stay where the
    // waves' phases along the bolt put them, never NaN.
    CFWorldNodeElectricityEffect* bolt = Bolt({{"fWavePeriod", Number(0)}, {"fJitter", Number(0)}});
    ASSERT_NE(bolt, nullptr);
    CFSystem::deltaTSeconds = 0.5f;
    bolt->Update();
    bolt->Update();
    for (int value = 0; value < 4 * bolt->fPointCount; value++)
        EXPECT_TRUE(std::isfinite(bolt->fBoltData[value])) << value;
}

TEST_F(DrawnEffects, BoltOfFewerThanTwoPointsDrawsNothing)
{
    CFWorldNodeElectricityEffect* bolt = Bolt({{"fSegments", Number(1)}});
    ASSERT_NE(bolt, nullptr);
    EXPECT_EQ(bolt->fBoltData, nullptr);
    bolt->Update();
    LookFrom(0, 0, -100, 0, 0, 0);
    EXPECT_EQ(Frame([&] { bolt->Render_Foreground(nullptr); }), 0u);
}

TEST_F(DrawnEffects, BoltKeepsItsEndWhereItWasOnceTheEndNodeIsGone)
{
    CFWorldNodeElectricityEffect* bolt = Bolt({{"fWaveAmplitude", Number(0)}, {"fJitter", Number(0)}});
    ASSERT_NE(bolt, nullptr);
    Node("End")->Delete();
    bolt->Update();
    EXPECT_NEAR(bolt->fBoltData[4 * 4 + 1], 20.0f, 1e-4f);
}

TEST_F(DrawnEffects, BoltPicture)
{
    // A white bolt 20 wide from (-100, 0, 0) to (100, 0, 0) seen from 200
    // away: a band 2 x 20 x 1.28 = 51 pixels high across the middle.
    WsValues values = {{"fWaveAmplitude", Number(0)},
                       {"fJitter", Number(0)},
                       {"fColour", WsValue{255, 255, 255, 255}}};
    CFWorldNodeElectricityEffect* bolt = Bolt(values);
    ASSERT_NE(bolt, nullptr);
    bolt->fStartTransform->SetPosition(-100.0f, 0.0f, 0.0f);
    bolt->fEndTransform->SetPosition(100.0f, 0.0f, 0.0f);
    bolt->Update();
    LookFrom(0, 0, -200, 0, 0, 0);
    Frame([&] { bolt->Render_Foreground(nullptr); });
    bCheckPicture("effects/bolt.png", 2);
    EXPECT_EQ(Pixel(256, 224), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(256, 224 + 20), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(256, 224 + 30), kClear);
    EXPECT_EQ(Pixel(150, 224), 0xFFFFFFFFu);   // the ends at 256 -/+ 128
    EXPECT_EQ(Pixel(100, 224), kClear);
    // The class's texture, registered in the classes' shared form (a plain
    // resource of the texture type), tints the band: green on white.
    _TBPackageIndex* package = Textures({{"bolt.tex", 0x00FF00FF}});
    auto* e = static_cast<CECDefaultSingleElectricityEffect*>(bolt->fCurrentClass);
    auto* client = new ("File", 0, FALLOC_RUNTIME) CFResource(0, 0u, FRESOURCECLIENT_TEXTURE);
    client->fResource = Texture(package, "bolt.tex");
    e->fTexture.client = client;
    Frame([&] { bolt->Render_Foreground(nullptr); });
    e->fTexture.client = nullptr;
    client->Release();
    EXPECT_EQ(Pixel(256, 224), 0x00FF00FFu);
}

// ------------------------------------------------------------------ sparks

TEST_F(DrawnEffects, SparksWithoutSpreadLeaveAlongTheEmittersForwardAxis)
{
    CFWorldNodeSparkEffect* sparks = Sparks({{"fSparksPerEmit", Number(4)}, {"fEmitInterval", Number(1)}});
    ASSERT_NE(sparks, nullptr);
    // Turned a quarter about Y: forward is along X.
    const float quarter[4] = {0.0f, std::sin(BM_PI / 4.0f), 0.0f, std::cos(BM_PI / 4.0f)};
    sparks->fTransform->SetOrientation(quarter);
    TBVector forward;
    sparks->fTransform->GetForwardVector(forward);
    ASSERT_NEAR(std::fabs(forward[0]), 1.0f, 1e-5f);
    LookFrom(0, 0, -500, 0, 0, 0);
    CFSystem::deltaTSeconds = 0.0001f;
    sparks->Update();
    int emitted = 0;
    for (int i = 0; i < sparks->fSparkCount; i++) {
        const TFSpark& spark = sparks->fSparks[i];
        if (spark.lifeLeft <= 0.0f)
            continue;
        emitted++;
        const float speed = std::sqrt(spark.velocity[0] * spark.velocity[0] + spark.velocity[1] * spark.velocity[1] +
                                      spark.velocity[2] * spark.velocity[2]);
        EXPECT_NEAR(spark.velocity[0] / speed, forward[0], 1e-3f);
    }
    EXPECT_EQ(emitted, 4);
}

TEST_F(DrawnEffects, SparkScanCarriesOverAndStopsAtTheEndOfTheSlots)
{
    CFWorldNodeSparkEffect* sparks = Sparks({{"fSparks", Number(2)}, {"fEmitInterval", Number(0.1)}});
    ASSERT_NE(sparks, nullptr);
    LookFrom(0, 0, -500, 0, 0, 0);
    // Four batches are due; two fill both slots and the scan ends there, the
    // timer left below 0 for the next frame.
    sparks->fEmissionTimer = 0.0f;
    CFSystem::deltaTSeconds = 0.35f;
    sparks->Update();
    EXPECT_GT(sparks->fSparks[0].lifeLeft, 0.0f);
    EXPECT_GT(sparks->fSparks[1].lifeLeft, 0.0f);
    EXPECT_NEAR(sparks->fEmissionTimer, -0.15f, 1e-5f);
}

TEST_F(DrawnEffects, BadSparkSettingsDrawNothing)
{
    const struct {
        const char* field;
        double value;
    } cases[] = {{"fSparks", 0}, {"fHistory", 1}, {"fEmitInterval", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        CFWorldNodeSparkEffect* sparks = Sparks({{c.field, Number(c.value)}});
        ASSERT_NE(sparks, nullptr);
        LookFrom(0, 0, -500, 0, 0, 0);
        CFSystem::deltaTSeconds = 0.5f;
        sparks->Update();
        sparks->Update();
        EXPECT_EQ(Frame([&] { sparks->Render_Foreground(nullptr); }), 0u);
        world->Free();
    }
}

TEST_F(DrawnEffects, SparkStreakThroughItsHistory)
{
    // One spark of a history of 3 (v steps by 1), moving right at 100 a
    // second without gravity, seen from 200 away, where a unit is 1.28
    // pixels: after two twentieths of a second its points are at x = 0, 5
    // and 10, and the streak is drawn through the newer two, from 6.4 to
    // 12.8 pixels right of the middle, 20 x 1.28 = 25.6 pixels high; sparks
    // add their colour.
    CFWorldNodeSparkEffect* sparks = Sparks({{"fSparks", Number(1)},
                                             {"fHistory", Number(3)},
                                             {"fSpeedRange", Number(0)},
                                             {"fSpeedMin", Number(100)},
                                             {"fAcceleration", WsValue{0, 0, 0}},
                                             {"fColour", WsValue{255, 255, 0, 255}},
                                             {"fLifeRange", Number(0)}});
    ASSERT_NE(sparks, nullptr);
    const float quarter[4] = {0.0f, std::sin(BM_PI / 4.0f), 0.0f, std::cos(BM_PI / 4.0f)};
    sparks->fTransform->SetOrientation(quarter);
    TBVector forward;
    sparks->fTransform->GetForwardVector(forward);
    if (forward[0] < 0.0f) {
        const float back[4] = {0.0f, -quarter[1], 0.0f, quarter[3]};
        sparks->fTransform->SetOrientation(back);
    }
    LookFrom(0, 0, -200, 0, 0, 0);
    sparks->fEmissionTimer = 0.0f;
    CFSystem::deltaTSeconds = 0.05f;
    sparks->Update();
    sparks->Update();
    EXPECT_EQ(Frame([&] { sparks->Render_Foreground(nullptr); }), 2u);
    bCheckPicture("effects/spark.png", 2);
    // Added to the clear colour: red and green full, blue the clear colour's 48.
    const uint32_t streak = Pixel(256 + 9, 224);
    EXPECT_EQ(streak >> 16, 0xFFFFu);
    EXPECT_NEAR(int(streak >> 8 & 0xFF), 48, 4);
    EXPECT_EQ(Pixel(256 + 9, 224 + 18), kClear);
    EXPECT_EQ(Pixel(256 + 3, 224), kClear);
    EXPECT_EQ(Pixel(256 + 16, 224), kClear);
    // The debug pass draws the same streak without blending: the colour itself.
    Frame([&] { sparks->DebugRenderExtended(); });
    EXPECT_EQ(Pixel(256 + 9, 224), 0xFFFF00FFu);
    EXPECT_EQ(bRenderState.lockCount[BDRENDERSTATE_ALPHABLEND], 0);
}

TEST_F(DrawnEffects, SparksShutDownWithoutTheAdvancedNodesPass)
{
    // Following a refpoint; the first shutdown pass leaves the attachment,
    // which the advanced node's own pass would break.
    WsAdvancedNode leader;
    leader.node.transform = At(0, 0, 0);
    WsTokens leaderData;
    wsAdvancedNode(&leaderData, leader);
    WsNodeRecord sparksRecord = EffectRecord("Sparks", "CFWorldNodeSparkEffect", "DefaultSparkEffect", {});
    WsEffect effect;
    effect.node.node.transform = At(0, 0, 0);
    effect.node.node.isStatic = false;
    effect.noTimeout = true;
    effect.node.attachment = WsAttachment{"Leader", "", true, false, false, std::nullopt};
    sparksRecord.data.clear();
    wsEffect(&sparksRecord.data, effect);
    ASSERT_EQ(Parse(OneSectorWorld({Record("refpoint", "Leader", leaderData), sparksRecord})), 1);
    auto* sparks = dynamic_cast<CFWorldNodeSparkEffect*>(Node("Sparks"));
    ASSERT_NE(sparks, nullptr);
    ASSERT_NE(sparks->fAttachedTo, nullptr);
    sparks->PreShutdown(0);
    EXPECT_NE(sparks->fAttachedTo, nullptr);
}

// Colliding sparks under a simulation node ride particles of a system made
// for them in that simulation: each spark emitted takes a particle at its
// own place, and then follows it, ageing and adding screen points as a free
// spark does. The first shutdown pass takes the system away.
TEST_F(DrawnEffects, CollidingSparksRideParticlesOfTheSimulationsSystem)
{
    WsTokens simulationData;
    wsSimulation(&simulationData, WsSimulation{});
    WsNodeRecord simulation = Record("simulation", "Physics", simulationData);
    simulation.children = {EffectRecord("Sparks", "CFWorldNodeSparkEffect", "DefaultSparkEffect",
                                        {{"fColliding", Number(1)},
                                         {"fSparks", Number(3)},
                                         {"fSparksPerEmit", Number(2)},
                                         {"fEmitInterval", Number(1)}},
                                        0, 10, 0)};
    ASSERT_EQ(Parse(OneSectorWorld({simulation})), 1);
    auto* sparks = dynamic_cast<CFWorldNodeSparkEffect*>(Node("Sparks"));
    auto* physics = dynamic_cast<CFWorldNodeSimulation*>(Node("Physics"));
    ASSERT_NE(sparks, nullptr);
    ASSERT_NE(physics, nullptr);
    _TBSimulationSystem* const system = sparks->fSimulatedSystem;
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->simulation, &physics->fSimulation);
    EXPECT_EQ(system->owner, sparks);

    LookFrom(0, 0, -500, 0, 0, 0);
    sparks->fEmissionTimer = 0.0f;
    CFSystem::deltaTSeconds = 0.0001f;
    sparks->Update();
    for (int i = 0; i < 2; i++) {
        const TFSpark& spark = sparks->fSparks[i];
        ASSERT_NE(spark.simulatedParticle, nullptr) << i;
        for (int axis = 0; axis < 3; axis++)
            EXPECT_EQ(spark.simulatedParticle->position[axis], spark.position[axis]) << i;
    }
    EXPECT_EQ(sparks->fSparks[2].lifeLeft, 0.0f);

    // The simulation moves the first; the spark goes where its particle is.
    TFSpark& first = sparks->fSparks[0];
    const float life = first.lifeLeft;
    const uint8_t head = first.historyHead;
    bmVectorSet(first.simulatedParticle->position, 5.0f, 6.0f, 7.0f, 1.0f);
    CFSystem::deltaTSeconds = 0.1f;
    sparks->Update();
    EXPECT_EQ(first.position[0], 5.0f);
    EXPECT_EQ(first.position[1], 6.0f);
    EXPECT_EQ(first.position[2], 7.0f);
    EXPECT_NEAR(first.lifeLeft, life - 0.1f, 1e-6f);
    // Its history follows it, as a free spark's does, so that it streaks.
    EXPECT_EQ(first.historyHead, (head + 1) % sparks->fHistoryLength);
    EXPECT_NE(first.history[first.historyHead].x, first.history[head].x);

    // A step of the simulation moves the particle under its gravity; the
    // spark follows it.
    const float rising = first.simulatedParticle->velocity[1];
    bcSimulationStep(&physics->fSimulation, 1.0f / 60, int(0x80000000), int(physics->fSimulation.solverFlags), 0);
    EXPECT_LT(first.simulatedParticle->velocity[1], rising);
    EXPECT_NE(first.simulatedParticle->position[1], 6.0f);
    CFSystem::deltaTSeconds = 0.01f;
    sparks->Update();
    for (int axis = 0; axis < 3; axis++)
        EXPECT_EQ(first.position[axis], first.simulatedParticle->position[axis]) << axis;

    sparks->PreShutdown(0);
    EXPECT_EQ(sparks->fSimulatedSystem, nullptr);
}

TEST_F(DrawnEffects, StoppingSparksGoIdleOnceNoneLives)
{
    CFWorldNodeSparkEffect* sparks = Sparks({});
    ASSERT_NE(sparks, nullptr);
    LookFrom(0, 0, -500, 0, 0, 0);
    sparks->fEmissionTimer = 0.0f;
    CFSystem::deltaTSeconds = 0.1f;
    sparks->Update();
    sparks->SwitchOff();
    sparks->Update();
    EXPECT_FALSE(sparks->fEffectFlags & FEFFECT_IDLE);
    sparks->Reset();
    sparks->SwitchOff();
    sparks->Update();
    EXPECT_TRUE(sparks->fEffectFlags & FEFFECT_IDLE);
}

}   // namespace
