// The gas cloud: its particle records shared out over its trigger boxes,
// soft bounces off a zone's faces, fed particles raising a zone's target,
// the damage a character takes once per zone, its sprites' fades, and the
// clouds that have no zone or zones of no size.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Effects/CGasCloud.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Player/SDamage.h"
#include "Framework/Props/CPropCharacter.h"
#include "Game/Effects/ParticleTestEnv.h"
#include "Game/Framework/Worlds/GameWorldTestEnv.h"
#include "Game/Generated/fGameClassesTestSupport.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/frRegistries.h"
#include "worldscript/worldscriptNodeKinds.h"

namespace {

// A character that records the damage it is dealt.
class CGasVictim : public CPropCharacter {
public:
    int Damage(SDamage* damage) override
    {
        taken.push_back(*damage);
        return 1;
    }
    std::vector<SDamage> taken;
};

struct GasBox {
    float min[3];
    float max[3];
};

struct GasCloud : ParticleTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ParticleTest::SetUp());
        frRegisterNodeFactory("CGasCloud", NodeFactory_CGasCloud);
        bHoldRand = 1234;
    }
    // A running cloud over trigger boxes at the origin with the local extents.
    CGasCloud* LoadCloud(const std::vector<GasBox>& boxes, const WsValues& values = {})
    {
        WsNodeRecord cloud = Record("Cloud", "CGasCloud", "GasCloud", values);
        int n = 0;
        for (const GasBox& box : boxes) {
            WsTriggerBox record;
            record.node.transform = WsPlacement{};
            for (int axis = 0; axis < 3; axis++) {
                record.min[axis] = box.min[axis];
                record.max[axis] = box.max[axis];
            }
            WsTokens data;
            wsTriggerBox(&data, record);
            cloud.children.push_back(NodeRecord("trigger_box", "Zone" + std::to_string(n++), data));
        }
        return LoadNodes<CGasCloud>({cloud});
    }
    int Live(const CGasCloud* cloud, int zone) const
    {
        int live = 0;
        for (int i = cloud->m_pZones[zone].first; i < cloud->m_pZones[zone].end; i++)
            live += cloud->m_pParticles[i].life > 0.0f ? 1 : 0;
        return live;
    }
};

TEST_F(GasCloud, RecordsAreSharedByMeasureClampedAndTheLastZoneTakesTheRest)
{
    const struct {
        const char* what;
        std::vector<GasBox> boxes;
        WsValues values;
        int count;
        std::vector<int> shares;
    } cases[] = {
        // Measures 100 and 300: 400 x 0.01 x 10 = 40 records, 10 and 30.
        {"by measure", {{{0, 0, 0}, {50, 25, 25}}, {{0, 0, 0}, {100, 100, 100}}}, {}, 40, {10, 30}},
        // Three equal zones and 10 records: 3, 3 and the rest.
        {"the rest", {{{0, 0, 0}, {100, 100, 100}}, {{0, 0, 0}, {100, 100, 100}}, {{0, 0, 0}, {100, 100, 100}}},
         {{"fParticlesMin", 10}, {"fParticlesMax", 10}}, 10, {3, 3, 4}},
        // The minimum wins when the two cross.
        {"crossed", {{{0, 0, 0}, {10, 10, 10}}}, {{"fParticlesMin", 20}, {"fParticlesMax", 10}}, 20, {20}},
        {"maximum", {{{0, 0, 0}, {1000, 1000, 1000}}}, {}, 150, {150}},
        // Zones of no size share nothing by measure: the last takes every record.
        {"no measure", {{{5, 5, 5}, {5, 5, 5}}, {{7, 7, 7}, {7, 7, 7}}}, {}, 5, {0, 5}},
        {"no records", {{{0, 0, 0}, {10, 10, 10}}}, {{"fDensity", 0}, {"fParticlesMin", 0}}, 0, {0}},
        // Sizes and densities far out of range ask for the most or the fewest, never an integer out of range.
        {"huge", {{{0, 0, 0}, {1e30f, 1e30f, 1e30f}}}, {}, 150, {150}},
        {"negative density", {{{0, 0, 0}, {10, 10, 10}}}, {{"fDensity", -1e30f}}, 5, {5}},
        {"endless", {{{-3e38f, 0, 0}, {3e38f, 0, 0}}, {{-3e38f, 0, 0}, {3e38f, 0, 0}}}, {}, 150, {0, 150}},
    };
    for (const auto& c : cases) {
        level->Free();
        CGasCloud* cloud = LoadCloud(c.boxes, c.values);
        ASSERT_NE(cloud, nullptr) << c.what;
        ASSERT_EQ(cloud->m_zoneCount, int(c.shares.size())) << c.what;
        EXPECT_EQ(cloud->m_particleCount, c.count) << c.what;
        int first = 0;
        for (int z = 0; z < cloud->m_zoneCount; z++) {
            const SGasZone& zone = cloud->m_pZones[z];
            EXPECT_EQ(zone.first, first) << c.what << " zone " << z;
            EXPECT_EQ(zone.shareCount, c.shares[z]) << c.what << " zone " << z;
            EXPECT_EQ(zone.targetCount, c.shares[z]) << c.what << " zone " << z;
            EXPECT_EQ(Live(cloud, z), c.shares[z]) << c.what << " filled to its target";
            for (int i = zone.first; i < zone.end; i++)
                EXPECT_EQ(cloud->m_pParticles[i].zone, z);
            first = zone.end;
        }
        // Placed, drawn and checked without touching anything outside the records.
        cloud->Update();
        cloud->Render_Foreground(nullptr);
    }
}

TEST_F(GasCloud, ACloudWithoutATriggerBoxMakesNothingAndRefusesFedParticles)
{
    CGasCloud* cloud = LoadCloud({});
    ASSERT_NE(cloud, nullptr);
    EXPECT_EQ(cloud->m_zoneCount, 0);
    EXPECT_EQ(cloud->m_particleCount, 0);
    EXPECT_EQ(cloud->m_pParticles, nullptr);
    TFParticle fed{};
    EXPECT_EQ(cloud->SpawnParticle(&fed), 0);
    cloud->UpdateParticles();
    cloud->CheckForDamagingEntities();
    Scribble();
    cloud->Render_Foreground(nullptr);
    EXPECT_EQ(Written2D(), 0);
}

TEST_F(GasCloud, ParticlesBounceSoftlyOffTheFacesAndBrakeWithinTheirBands)
{
    CGasCloud* cloud = LoadCloud({{{0, 0, 0}, {300, 300, 300}}}, {{"fDamping", 0.0}, {"fValue23", 0}});
    ASSERT_NE(cloud, nullptr);
    CFSystem::deltaTSeconds = 0.1f;
    const struct {
        const char* what;
        float y, vy;
        float wantY, wantVy;
    } cases[] = {
        {"through the top", 295.0f, 100.0f, 300.0f, -1.0f},
        {"into the top band", 245.0f, 100.0f, 255.0f, 97.5f},
        {"down in the top band", 280.0f, -100.0f, 270.0f, -100.0f},
        {"through the floor", 5.0f, -100.0f, 0.0f, 1.0f},
        {"into the floor band", 55.0f, -100.0f, 45.0f, -97.5f},
        {"in the middle", 150.0f, 100.0f, 160.0f, 100.0f},
    };
    for (const auto& c : cases) {
        for (int i = 0; i < cloud->m_particleCount; i++)
            cloud->m_pParticles[i].life = 0.0f;
        SGasParticle& p = cloud->m_pParticles[0];
        p = SGasParticle{};
        p.position[0] = p.position[2] = 150.0f;
        p.position[1] = c.y;
        p.velocity[1] = c.vy;
        p.life = p.lifetime = 10.0f;
        cloud->UpdateParticles();
        EXPECT_FLOAT_EQ(p.position[1], c.wantY) << c.what;
        EXPECT_FLOAT_EQ(p.velocity[1], c.wantVy) << c.what;
    }
    // A box thinner than two bands: the upper band wins, slowing a rising particle near the floor.
    level->Free();
    CGasCloud* thin = LoadCloud({{{0, 0, 0}, {300, 60, 300}}}, {{"fDamping", 0.0}, {"fValue23", 0}});
    ASSERT_NE(thin, nullptr);
    for (int i = 0; i < thin->m_particleCount; i++)
        thin->m_pParticles[i].life = 0.0f;
    SGasParticle& p = thin->m_pParticles[0];
    p = SGasParticle{};
    p.position[1] = 20.0f;
    p.velocity[1] = 100.0f;
    p.life = p.lifetime = 10.0f;
    thin->UpdateParticles();
    EXPECT_FLOAT_EQ(p.velocity[1], 97.5f);
}

TEST_F(GasCloud, FedParticlesRaiseTheTargetAndAZoneTakesOneAnUpdate)
{
    // One zone of measure 300: 30 records, at half target 15.
    CGasCloud* cloud = LoadCloud({{{0, 0, 0}, {100, 100, 100}}}, {{"fValue4", 0.5}, {"fValue23", 0}});
    ASSERT_NE(cloud, nullptr);
    SGasZone& zone = cloud->m_pZones[0];
    ASSERT_EQ(zone.shareCount, 30);
    ASSERT_EQ(zone.targetCount, 15);
    cloud->UpdateParticles();
    ASSERT_EQ(zone.liveCount, 15);
    ASSERT_EQ(zone.freeIndex, 29) << "the zone's last dead record";
    TFParticle fed{};
    fed.position[0] = fed.position[1] = fed.position[2] = 50.0f;
    fed.velocity[1] = 200.0f;
    fed.size = 10.0f;
    fed.angle = 0.25f;
    EXPECT_EQ(cloud->SpawnParticle(&fed), 1);
    EXPECT_EQ(zone.targetCount, 16);
    EXPECT_EQ(zone.freeIndex, -1);
    const SGasParticle& taken = cloud->m_pParticles[29];
    EXPECT_GT(taken.life, 0.0f);
    EXPECT_EQ(taken.spinAngle, 0.25f);
    EXPECT_EQ(taken.size, 10.0f);
    EXPECT_NEAR(taken.velocity[1], 200.0f, 100.0f + 1e-3f) << "(1 + u - 0.5) x 200";
    // The second in the same update raises the target but is refused.
    EXPECT_EQ(cloud->SpawnParticle(&fed), 0);
    EXPECT_EQ(zone.targetCount, 17);
    // Outside every zone: refused, the target unchanged.
    fed.position[1] = 500.0f;
    EXPECT_EQ(cloud->SpawnParticle(&fed), 0);
    EXPECT_EQ(zone.targetCount, 17);
}

TEST_F(GasCloud, ACharacterInTwoZonesIsHurtOncePerZone)
{
    // Two overlapping zones, each with one live particle at the character.
    CGasCloud* cloud = LoadCloud({{{0, 0, 0}, {200, 200, 200}}, {{100, 0, 0}, {300, 200, 200}}},
                                 {{"fParticlesMin", 4}, {"fParticlesMax", 4}, {"fValue23", 0}});
    ASSERT_NE(cloud, nullptr);
    ASSERT_GE(cloud->m_pZones[0].shareCount, 2);
    ASSERT_GE(cloud->m_pZones[1].shareCount, 1);
    for (int i = 0; i < cloud->m_particleCount; i++)
        cloud->m_pParticles[i].life = 0.0f;
    auto placeLive = [&](int index, float x, float y, float z) {
        SGasParticle& p = cloud->m_pParticles[index];
        p.position[0] = x, p.position[1] = y, p.position[2] = z, p.position[3] = 1.0f;
        p.size = 10.0f;
        p.life = p.lifetime = 5.0f;
    };
    placeLive(cloud->m_pZones[0].first, 150.0f, 50.0f, 100.0f);
    placeLive(cloud->m_pZones[0].first + 1, 150.0f, 60.0f, 100.0f);   // a second in the same zone hits no more
    placeLive(cloud->m_pZones[1].first, 150.0f, 50.0f, 100.0f + 30.0f);
    auto* victim = new ("File", 0, BALLOC_GAME) CGasVictim;
    victim->InitNode();
    victim->m_radius = 20.0f;
    victim->m_height = 100.0f;
    victim->fTransform->SetPosition(150.0f, 0.0f, 100.0f);
    cloud->CheckForDamagingCharacter(victim);
    ASSERT_EQ(victim->taken.size(), 2u);
    const SDamage& first = victim->taken[0];
    EXPECT_EQ(first.m_cause, DAMAGEDBY_GAS);
    EXPECT_EQ(first.m_amount, SDamage::GetDamage(DAMAGEDBY_GAS));
    EXPECT_EQ(first.m_position[1], 50.0f);
    EXPECT_FLOAT_EQ(first.m_direction[1], 1.0f) << "from the character's feet up to the particle";
    const SDamage& second = victim->taken[1];
    EXPECT_EQ(second.m_position[2], 130.0f);
    // (0, 50, 30) normalised.
    EXPECT_FLOAT_EQ(second.m_direction[1], 50.0f / std::sqrt(3400.0f));
    EXPECT_FLOAT_EQ(second.m_direction[2], 30.0f / std::sqrt(3400.0f));
    // A dead particle hurts no one.
    for (int i = 0; i < cloud->m_particleCount; i++)
        cloud->m_pParticles[i].life = 0.0f;
    victim->taken.clear();
    cloud->CheckForDamagingCharacter(victim);
    EXPECT_TRUE(victim->taken.empty());
    delete victim;
}

TEST_F(GasCloud, SpritesFadeInAndOutAsWorkedByHand)
{
    CGasCloud* cloud = LoadCloud({{{-100, -100, 400}, {100, 100, 600}}},
                                 {{"fParticlesMin", 1}, {"fParticlesMax", 1}, {"fValue23", 0}, {"fColour", {5, 67, 5, 200}}});
    ASSERT_NE(cloud, nullptr);
    ASSERT_EQ(cloud->m_particleCount, 1);
    SGasParticle& p = cloud->m_pParticles[0];
    p.position[0] = p.position[1] = 0.0f;
    p.position[2] = 500.0f;
    p.position[3] = 1.0f;
    p.size = 20.0f;
    p.spinAngle = 0.0f;
    const struct {
        float life, lifetime;
        int alpha;
    } cases[] = {
        {1.5f, 10.0f, 100},   // fading out: f = 1.5 x 256 / 3 = 128; 200 x 128 >> 8 = 100
        {9.75f, 10.0f, 50},   // fading in: f = 0.25 x 256 / 1 = 64; 200 x 64 >> 8 = 50
        {5.0f, 10.0f, 200},   // full
    };
    for (const auto& c : cases) {
        p.life = c.life;
        p.lifetime = c.lifetime;
        Scribble();
        cloud->Render_Foreground(nullptr);
        ASSERT_EQ(Written2D(), 4) << c.life;
        const std::vector<_TBPrimVertex2D> v = Vertices2D(4);
        EXPECT_EQ(int(v[0].colour[3]), c.alpha) << c.life;
        EXPECT_EQ(int(v[0].colour[1]), 67) << c.life;
    }
}

}   // namespace
