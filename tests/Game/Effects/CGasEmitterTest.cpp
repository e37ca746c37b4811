// The gas emitter: young particles fed to the cloud it is placed under (two
// counted for each one taken), the damage record a character is dealt, the
// alpha reference that decides which particles count, the attached systems
// held through the start delay, and the jet offset kept in the node.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Effects/CGasCloud.h"
#include "Effects/CGasEmitter.h"
#include "Effects/CGasJet.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Player/SDamage.h"
#include "Framework/Props/CPropCharacter.h"
#include "Game/Effects/ParticleTestEnv.h"
#include "Game/Framework/Worlds/GameWorldTestEnv.h"
#include "Game/Generated/fGameClassesTestSupport.h"
#include "GameSchema/fEntityClasses.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/frRegistries.h"
#include "worldscript/worldscriptNodeKinds.h"

namespace {

// A character that records the damage it is dealt.
class CEmitterVictim : public CPropCharacter {
public:
    int Damage(SDamage* damage) override
    {
        taken.push_back(*damage);
        return 1;
    }
    std::vector<SDamage> taken;
};

struct GasEmitter : ParticleTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ParticleTest::SetUp());
        frRegisterNodeFactory("CGasEmitter", NodeFactory_CGasEmitter);
        frRegisterNodeFactory("CGasCloud", NodeFactory_CGasCloud);
        frRegisterNodeFactory("CGasJet", NodeFactory_CGasJet);
        bHoldRand = 555;
    }
    // The record of a particle system following the node of the name.
    static WsNodeRecord Follower(const std::string& name, const std::string& target)
    {
        WsEffect record = TemplateRecord(1.0f);
        record.node.node.enabled = true;
        record.node.node.shown = true;
        record.noTimeout = true;
        WsAttachment attachment;
        attachment.target = target;
        record.node.attachment = attachment;
        WsTokens data;
        wsEffect(&data, record);
        WsNodeRecord node = NodeRecord("effect", name, data, {}, "", "CFWorldNodeParticleSystem");
        node.entityClass = ClassRecord("DefaultParticleSystem", {{"fMaxParticles", 2}}, 1);
        return node;
    }
    static WsValues Quiet(WsValues values)
    {
        // No emission of its own in the tests: particles are placed by hand.
        values.push_back({"fEmitInterval", 100.0});
        values.push_back({"fGravityOn", 0});
        return values;
    }
    static void Hush(CGasEmitter* emitter) { emitter->fEmissionTimer = 50.0f; }
    // A victim standing at the point, 20 in radius and 100 high.
    static CEmitterVictim* Victim(float x, float y, float z)
    {
        auto* victim = new ("File", 0, BALLOC_GAME) CEmitterVictim;
        victim->InitNode();
        victim->m_radius = 20.0f;
        victim->m_height = 100.0f;
        victim->fTransform->SetPosition(x, y, z);
        return victim;
    }
};

TEST_F(GasEmitter, YoungParticlesFeedTheCloudTwoCountedForEachTaken)
{
    const struct {
        int feedCount;
        int taken;
    } cases[] = {{5, 3}, {1, 1}, {4, 2}};
    for (const auto& c : cases) {
        level->Free();
        // Four zones in a row, two records each, one of them live: one dead record a zone.
        WsNodeRecord cloud = Record("Cloud", "CGasCloud", "GasCloud",
                                    {{"fParticlesMin", 8}, {"fParticlesMax", 8}, {"fValue4", 0.5}, {"fValue23", 0}});
        for (int z = 0; z < 4; z++) {
            WsTriggerBox box;
            box.node.transform = WsPlacement{};
            box.min[0] = float(z) * 100.0f, box.max[0] = float(z) * 100.0f + 100.0f;
            box.max[1] = box.max[2] = 100.0f;
            WsTokens data;
            wsTriggerBox(&data, box);
            cloud.children.push_back(NodeRecord("trigger_box", "Zone" + std::to_string(z), data));
        }
        cloud.children.push_back(
            Record("Vent", "CGasEmitter", "GasEmitter", Quiet({{"fFeedCount", c.feedCount}, {"fDamages", 0}})));
        LoadLevel({cloud});
        auto* gas = dynamic_cast<CGasCloud*>(Find("Cloud"));
        auto* emitter = dynamic_cast<CGasEmitter*>(Find("Vent"));
        ASSERT_NE(gas, nullptr);
        ASSERT_NE(emitter, nullptr);
        ASSERT_EQ(emitter->m_pCloud, gas);
        ASSERT_EQ(gas->m_zoneCount, 4);
        Hush(emitter);
        gas->UpdateParticles();   // each zone's dead record is free to take
        // An old particle first (age 1 of 5: not young), then one young particle in each zone.
        Place(emitter, 0, {50, 50, 50}, 10.0f, 4.0f, 5.0f);
        for (int z = 0; z < 4; z++)
            Place(emitter, 1 + z, {float(z) * 100.0f + 50.0f, 50, 50}, 10.0f, 4.9f, 5.0f);
        emitter->m_feedCountdown = 0.0f;
        Tick(emitter, 0.01f);
        EXPECT_FLOAT_EQ(emitter->m_feedCountdown, emitter->m_pSettings->fFeedInterval);
        EXPECT_GT(emitter->fParticles[0].lifeLeft, 0.0f) << "the old particle stays";
        int taken = 0;
        for (int z = 0; z < 4; z++) {
            const bool gone = emitter->fParticles[1 + z].lifeLeft <= 0.0f;
            taken += gone;
            // A zone that took one has its target raised to its share.
            EXPECT_EQ(gas->m_pZones[z].targetCount, z < c.taken ? 2 : 1) << c.feedCount << " zone " << z;
            EXPECT_EQ(gone, z < c.taken) << c.feedCount << " zone " << z;
        }
        EXPECT_EQ(taken, c.taken) << c.feedCount;
    }
}

TEST_F(GasEmitter, TheDamageRecordOfTheFirstParticleThatMeetsTheCharacter)
{
    CGasEmitter* emitter = LoadNodes<CGasEmitter>({Record("Vent", "CGasEmitter", "GasEmitter", Quiet({}))});
    ASSERT_NE(emitter, nullptr);
    Hush(emitter);
    CEmitterVictim* victim = Victim(0.0f, 0.0f, 0.0f);
    // Half-size 10 cubes: the first is 35 away on x, beyond 20 + 10; the second meets the box.
    Place(emitter, 0, {35, 50, 0}, 20.0f, 1.0f, 2.0f);
    Place(emitter, 1, {25, 50, 0}, 20.0f, 1.0f, 2.0f);
    Place(emitter, 2, {0, 50, 0}, 20.0f, 1.0f, 2.0f);
    emitter->CheckForDamagingCharacter(victim);
    ASSERT_EQ(victim->taken.size(), 1u) << "one hit a check";
    const SDamage& hit = victim->taken[0];
    EXPECT_EQ(hit.m_cause, DAMAGEDBY_GAS);
    EXPECT_EQ(hit.m_amount, SDamage::GetDamage(DAMAGEDBY_GAS));
    EXPECT_EQ(hit.m_position[0], 25.0f);
    EXPECT_EQ(hit.m_position[1], 50.0f);
    // From the particle (25, 50, 0) to the character's feet (0, 0, 0): (-25, -50, 0) normalised.
    EXPECT_FLOAT_EQ(hit.m_direction[0], -25.0f / std::sqrt(3125.0f));
    EXPECT_FLOAT_EQ(hit.m_direction[1], -50.0f / std::sqrt(3125.0f));
    EXPECT_FLOAT_EQ(hit.m_direction[2], 0.0f);
    delete victim;
}

TEST_F(GasEmitter, WithAnAlphaReferenceOnlyVisibleParticlesCount)
{
    CGasEmitter* emitter = LoadNodes<CGasEmitter>({Record(
        "Vent", "CGasEmitter", "GasEmitter", Quiet({{"fAlphaRef", 128}, {"fFadeInTime", 1.0}, {"fFadeOutTime", 2.0}}))});
    ASSERT_NE(emitter, nullptr);
    CEmitterVictim* victim = Victim(0.0f, 0.0f, 0.0f);
    const struct {
        float lifeLeft, totalLife, visibility;
        bool hurts;
    } cases[] = {
        {9.5f, 10.0f, 0.5f, false},   // fading in: age 0.5 of 1
        {9.4f, 10.0f, 0.6f, true},    // 0.6 > 128 / 255
        {1.0f, 10.0f, 0.5f, false},   // fading out: 1 left of 2
        {1.2f, 10.0f, 0.6f, true},
        {4.0f, 10.0f, 0.6f, true},    // between the fades: age over life
        {6.0f, 10.0f, 0.4f, false},
    };
    for (const auto& c : cases) {
        TFParticle& particle = Place(emitter, 0, {0, 50, 0}, 20.0f, c.lifeLeft, c.totalLife);
        EXPECT_NEAR(emitter->Visibility(particle), c.visibility, 1e-5f) << c.lifeLeft;
        victim->taken.clear();
        emitter->CheckForDamagingCharacter(victim);
        EXPECT_EQ(victim->taken.size(), c.hurts ? 1u : 0u) << c.lifeLeft;
    }
    delete victim;
}

TEST_F(GasEmitter, TheStartDelayHoldsTheAttachedSystemsThenReleasesThem)
{
    LoadLevel({Record("Vent", "CGasEmitter", "GasEmitter", Quiet({{"fStartDelay", 0.5}})), Follower("Sparks", "Vent")});
    auto* emitter = dynamic_cast<CGasEmitter*>(Find("Vent"));
    auto* sparks = dynamic_cast<CFWorldNodeParticleSystem*>(Find("Sparks"));
    ASSERT_NE(emitter, nullptr);
    ASSERT_NE(sparks, nullptr);
    ASSERT_EQ(emitter->fFirstDependant, sparks);
    EXPECT_FALSE(sparks->fPollingFlags & FNODEPOLL_UPDATE) << "held at the last fix-up pass";
    Hush(emitter);
    Tick(emitter, 0.25f);
    EXPECT_FLOAT_EQ(emitter->m_startDelay, 0.25f);
    EXPECT_FALSE(sparks->fPollingFlags & FNODEPOLL_UPDATE);
    EXPECT_EQ(emitter->fEmissionTimer, 50.0f) << "nothing else while waiting";
    Tick(emitter, 0.25f);
    EXPECT_TRUE(sparks->fPollingFlags & FNODEPOLL_UPDATE) << "released";
    // Stopping switches the attached system off.
    emitter->SwitchOff();
    EXPECT_TRUE(sparks->fEffectFlags & FEFFECT_STOPPING);
}

TEST_F(GasEmitter, EachEmitterKeepsItsOwnJetOffsetAndTheClassIsNeverWritten)
{
    WsTokens jetData;
    wsAdvancedNode(&jetData, WsAdvancedNode{});
    WsNodeRecord jet = NodeRecord("refpoint", "Jet", jetData, {}, "", "CGasJet");
    jet.entityClass = ClassRecord("GasJet", {});
    const WsValues values = Quiet({{"fJetNode", "Jet"}, {"fJetOffset", 0.25}});
    WsNodeRecord a = Record("VentA", "CGasEmitter", "GasEmitter", values);
    WsNodeRecord b = Record("VentB", "CGasEmitter", "GasEmitter", values);
    LoadLevel({jet, a, b});
    auto* first = dynamic_cast<CGasEmitter*>(Find("VentA"));
    auto* second = dynamic_cast<CGasEmitter*>(Find("VentB"));
    auto* gasJet = dynamic_cast<CGasJet*>(Find("Jet"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(gasJet, nullptr);
    ASSERT_EQ(first->Jet(), gasJet);
    EXPECT_EQ(first->m_jetOffset, 0.25f);
    Hush(first);
    Tick(first, 0.01f);
    EXPECT_NE(first->m_jetOffset, 0.25f);
    EXPECT_GE(first->m_jetOffset, 0.0f);
    EXPECT_LE(first->m_jetOffset, 1.0f);
    EXPECT_NEAR(gasJet->m_widthFlicker, 1.0f, 0.2f);
    EXPECT_NEAR(gasJet->m_lengthFlicker, 1.0f, 0.2f);
    EXPECT_EQ(second->m_jetOffset, 0.25f);
    EXPECT_EQ(first->m_pSettings->fJetOffset, 0.25f);
    first->Render_Foreground(nullptr);
}

}   // namespace
