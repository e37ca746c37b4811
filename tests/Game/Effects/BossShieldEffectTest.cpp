// The boss shield: its hit ellipsoid (a point on it is inside), a hit that
// flashes once with its sound and three impact effects and not again while
// it still flashes, the alpha falling back as powf says, the power-up and
// power-down flickers frame by frame, push-back never downwards, its bolts
// made from the template and bound to it without writing any class, bolts
// seeded from a known generator state, bolts and shields outliving each
// other, and its lights put out again once it is drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Effects/CBossShieldEffect.h"
#include "Effects/FP_CLightningEffect.h"
#include "Enemies/CAIState.h"
#include "Enemies/CTestEnemy.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Props/CPropCharacter.h"
#include "Game/Audio/RecordingSoundContext.h"
#include "Game/Effects/ParticleTestEnv.h"
#include "Game/Framework/Props/PropTestEnv.h"
#include "Game/Framework/Worlds/GameWorldTestEnv.h"
#include "Game/Generated/fGameClassesTestSupport.h"
#include "bActor/bLight.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFLightingContext.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldSector.h"
#include "frRuntime/frRegistries.h"
#include "worldscript/worldscriptNodeKinds.h"

namespace {

// A character that records the damage it is dealt, on a body of its own outside any simulation.
class CShieldVictim : public CPropCharacter {
public:
    CShieldVictim()
    {
        InitNode();
        fKind = FSIMOBJKIND_BODY;
        fBody = &body;
    }
    ~CShieldVictim() override { fBody = nullptr; }
    int Damage(SDamage* damage) override
    {
        taken.push_back(*damage);
        return 1;
    }
    _TBBody body = {};
    std::vector<SDamage> taken;
};

// An enemy with its generic patrol state, standing on a body of its own.
class CEnemyVictim : public CTestEnemy {
public:
    CEnemyVictim()
    {
        InitNode();
        fKind = FSIMOBJKIND_BODY;
        fBody = &body;
    }
    ~CEnemyVictim() override { fBody = nullptr; }
    int PushedBack() const { return static_cast<CAIPatrolState*>(m_pPatrolState)->m_pushedBack; }
    _TBBody body = {};
};

// The shield sits at z 1000, 128 across in x and z and 64 in y: exact in floats.
constexpr float kShieldZ = 1000.0f;

struct BossShieldEffect : ParticleTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ParticleTest::SetUp());
        frRegisterNodeFactory("CBossShieldEffect", NodeFactory_CBossShieldEffect);
        frRegisterNodeFactory("FP_CLightningEffect", NodeFactory_FP_CLightningEffect);
        sounds = new ("File", 0, BALLOC_GAME) CRecordingContext;
        level->SetSoundContext(sounds);
        game->m_pCurrentWorld = level;
    }
    void TearDown() override
    {
        game->m_pCurrentWorld = nullptr;
        delete actor;
        ParticleTest::TearDown();
    }
    static WsNodeRecord ShieldRecord(const std::string& name, const WsValues& values)
    {
        WsEffect record = TemplateRecord(1.0f);
        record.node.node.enabled = record.node.node.shown = true;
        record.noTimeout = true;
        WsPlacement placement;
        placement.position[2] = kShieldZ;
        placement.scale[0] = placement.scale[2] = 128.0f;
        placement.scale[1] = 64.0f;
        record.node.node.transform = placement;
        WsTokens data;
        wsEffect(&data, record);
        WsNodeRecord node = NodeRecord("effect", name, data, {}, "", "CBossShieldEffect");
        node.entityClass = ClassRecord("Boss Shield Effect", values, 1);
        return node;
    }
    // A shield of the values, with impact templates in the static world and
    // the given bolts' records beside it; a plain actor (no instance) at alpha 0.8.
    CBossShieldEffect* LoadShield(const WsValues& values, std::vector<WsNodeRecord> others = {})
    {
        std::vector<WsNodeRecord> impacts;
        for (const char* name : {"FX_PunchImpactGlow", "FX_PunchImpactRay", "FX_PunchImpactSparks"})
            impacts.push_back(EffectNode(name, TemplateRecord(1.0f), "", kTestPlainEffect));
        others.insert(others.begin(), ShieldRecord("Shield", values));
        Load(impacts, others, kParticleVertices);
        auto* shield = dynamic_cast<CBossShieldEffect*>(Find("Shield"));
        if (shield) {
            actor = new ("File", 0, BALLOC_GAME) CFActorResource(0, "shield", 0, 0);
            actor->fAlpha = 0.8f;
            shield->m_pActor = actor;
        }
        return shield;
    }
    static WsNodeRecord BoltRecord(const WsValues& values = {})
    {
        return Record("Bolt", "FP_CLightningEffect", "Lightning Effect", values);
    }
    // One frame of the seconds (and its sixtieths).
    static void Frame(CFWorldNodeEffect* effect, float seconds)
    {
        CFSystem::deltaT60ths = seconds * 60.0f;
        Step(effect, seconds);
    }
    int Children(const CFWorldNode* node) const
    {
        int count = 0;
        if (const CFWorldNode* first = node->fFirstChild)
            for (const CFWorldNode* child = first; child; child = child->fNextSibling == first ? nullptr : child->fNextSibling)
                count++;
        return count;
    }
    int Plays(const char* sample) const
    {
        const std::string prefix = "play at " + std::to_string(bkStringCRC(sample, 0)) + " ";
        int count = 0;
        for (const std::string& call : sounds->calls)
            count += call.rfind(prefix, 0) == 0 ? 1 : 0;
        return count;
    }

    CRecordingContext* sounds = nullptr;
    CFActorResource* actor = nullptr;
};

TEST_F(BossShieldEffect, PointsOnTheEllipsoidAreInsideAndOutsideItAreNot)
{
    CBossShieldEffect* shield = LoadShield({});
    ASSERT_NE(shield, nullptr);
    EXPECT_EQ(g_pBossShieldEffect, shield);
    // Before the actor has an instance: the node's scaled unit sphere.
    EXPECT_EQ(shield->m_hitRadiusSquared, 1.0f);
    const struct {
        float x, y, z;
        int inside;
    } cases[] = {
        {128.0f, 0.0f, kShieldZ, 1},            // on the surface: local (1, 0, 0)
        {0.0f, 64.0f, kShieldZ, 1},
        {0.0f, -64.0f, kShieldZ, 1},
        {90.0f, 45.0f, kShieldZ, 1},            // 0.703125² x 2 = 0.98877
        {0.0f, 64.5f, kShieldZ, 0},
        {0.0f, 0.0f, kShieldZ + 128.5f, 0},
        {100.0f, 50.0f, kShieldZ, 0},           // 0.78125² x 2 = 1.2207
    };
    for (const auto& c : cases) {
        float point[4] = {c.x, c.y, c.z, 1.0f};
        EXPECT_EQ(shield->IsPointInsideShield(point, 0), c.inside) << c.x << " " << c.y << " " << c.z;
    }
    EXPECT_TRUE(sounds->calls.empty()) << "no flash without asking";
    // The surface point nearest a point: along its direction from the centre.
    const float far[4] = {0.0f, 300.0f, kShieldZ, 1.0f};
    float out[4];
    shield->GetNearestPointOnSurface(far, out);
    EXPECT_NEAR(out[1], 64.0f, 1e-4f);
    EXPECT_NEAR(out[2], kShieldZ, 1e-4f);
}

TEST_F(BossShieldEffect, AHitFlashesOnceWithItsSoundAndImpactsAndNotAgainWhileFlashing)
{
    CBossShieldEffect* shield = LoadShield({});
    ASSERT_NE(shield, nullptr);
    float hit[4] = {0.0f, 64.0f, kShieldZ, 1.0f};
    EXPECT_EQ(shield->IsPointInsideShield(hit, 1), 1);
    EXPECT_FLOAT_EQ(actor->fAlpha, 0.9f);
    EXPECT_EQ(Plays("s_shield_impact.wav"), 1);
    const std::string play = "play at " + std::to_string(bkStringCRC("s_shield_impact.wav", 0)) + " 255 0 1000 5000 " +
                             std::to_string(0xC0000000u);
    EXPECT_EQ(sounds->calls.back(), play);
    EXPECT_EQ(Children(shield), 3) << "glow, ray and sparks under the shield";
    // Still in the upper half between 0.8 and 0.9: inside, but nothing new.
    actor->fAlpha = 0.851f;
    EXPECT_EQ(shield->IsPointInsideShield(hit, 1), 1);
    EXPECT_EQ(Plays("s_shield_impact.wav"), 1);
    EXPECT_EQ(Children(shield), 3);
    // Below half-way it flashes again.
    actor->fAlpha = 0.849f;
    EXPECT_EQ(shield->IsPointInsideShield(hit, 1), 1);
    EXPECT_EQ(Plays("s_shield_impact.wav"), 2);
    EXPECT_EQ(Children(shield), 6);
}

TEST_F(BossShieldEffect, TheAlphaFallsBackToNormalAsPowfSays)
{
    CBossShieldEffect* shield = LoadShield({});
    ASSERT_NE(shield, nullptr);
    // The table's row is the nearest 0.3 of a sixtieth and its column 1 - factor
    // cut to a 250th (232 / 250 = 0.928): 0.928^0.6, ^0.9, ^2.1 and ^3.0.
    const struct {
        float sixtieths;
        float exponent;
    } cases[] = {{0.5f, 0.6f}, {1.0f, 0.9f}, {2.0f, 2.1f}, {3.0f, 3.0f}};
    for (const auto& c : cases) {
        actor->fAlpha = 0.9f;
        Frame(shield, c.sixtieths / 60.0f);
        const float table = std::pow(0.928f, c.exponent);
        EXPECT_NEAR(actor->fAlpha, 0.9f * table + 0.8f * (1.0f - table), 1e-5f) << c.sixtieths;
        // Within a few thousandths of powf.
        const float p = std::pow(1.0f - 0.07f, c.sixtieths);
        EXPECT_NEAR(actor->fAlpha, 0.9f * p + 0.8f * (1.0f - p), 2e-3f) << c.sixtieths;
    }
    // Far beyond the table: powf itself.
    actor->fAlpha = 0.9f;
    Frame(shield, 30.0f / 60.0f);
    EXPECT_NEAR(actor->fAlpha, 0.9f * std::pow(0.93f, 30.0f) + 0.8f * (1.0f - std::pow(0.93f, 30.0f)), 1e-6f);
}

TEST_F(BossShieldEffect, ThePowerUpFlickersWithGrowingSpellsAndEndsShownAndFlashing)
{
    CBossShieldEffect* shield = LoadShield({{"fSound", "shield_loop.wav"}});
    ASSERT_NE(shield, nullptr);
    ASSERT_EQ(shield->m_pLoopSound, &sounds->sound);
    shield->SwitchOff();
    Frame(shield, 1.0f / 64.0f);
    bHoldRand = 99;
    shield->SwitchOn();
    EXPECT_EQ(shield->m_flashFactor, 0.07f);
    EXPECT_TRUE(sounds->sound.fSoundFlags & FSOUND_ACTIVE);
    shield->m_turnOnTimer = g_BOSS_SHIELD_TURN_ON_TIME;
    // Frames of 1/64 s: the 4 s run out exactly at frame 256.
    int toggles = 0;
    bool shown = shield->fFlags & FWORLDNODE_SHOWN;
    for (int frame = 1; frame < 256; frame++) {
        Frame(shield, 1.0f / 64.0f);
        ASSERT_EQ(shield->m_turnOnTimer, 4.0f - frame / 64.0f) << frame;
        EXPECT_EQ(shield->m_flashFactor, 0.2f) << frame;
        const bool now = shield->fFlags & FWORLDNODE_SHOWN;
        EXPECT_EQ(bool(sounds->sound.fSoundFlags & FSOUND_ACTIVE), now) << frame;
        if (now == shown)
            continue;
        toggles++;
        shown = now;
        // A spell just begun: shown ones at most (1 - q) x 0.2, hidden ones q x 0.4.
        const float q = shield->m_turnOnTimer / 4.0f;
        EXPECT_LE(shield->m_flickerTimer, now ? (1.0f - q) * 0.2f : q * 0.4f) << frame;
        if (now) {
            EXPECT_FLOAT_EQ(actor->fAlpha, 0.2f) << frame;
        }
    }
    EXPECT_GT(toggles, 4);
    Frame(shield, 1.0f / 64.0f);
    EXPECT_EQ(shield->m_turnOnTimer, 0.0f);
    EXPECT_TRUE(shield->fFlags & FWORLDNODE_SHOWN);
    EXPECT_TRUE(sounds->sound.fSoundFlags & FSOUND_ACTIVE);
    EXPECT_EQ(shield->m_flashFactor, 0.07f);
    EXPECT_EQ(actor->fAlpha, 0.9f);
}

TEST_F(BossShieldEffect, ThePowerDownFlickersAtRandomThenSwitchesOff)
{
    CBossShieldEffect* shield = LoadShield({});
    ASSERT_NE(shield, nullptr);
    bHoldRand = 7;
    shield->m_turnOffTimer = 1.0f;
    int shownFrames = 0;
    for (int frame = 1; frame < 64; frame++) {
        Frame(shield, 1.0f / 64.0f);
        shownFrames += (shield->fFlags & FWORLDNODE_SHOWN) ? 1 : 0;
        ASSERT_GT(shield->m_turnOffTimer, 0.0f) << frame;
    }
    EXPECT_GT(shownFrames, 10);
    EXPECT_LT(shownFrames, 53);
    Frame(shield, 1.0f / 64.0f);
    EXPECT_EQ(shield->m_turnOffTimer, 0.0f);
    EXPECT_TRUE(shield->fEffectFlags & (FEFFECT_STOPPING | FEFFECT_IDLE)) << "switched off";
}

TEST_F(BossShieldEffect, APropInsideIsThrownOutwardsNeverDownwardsAndTheHeroHurt)
{
    CBossShieldEffect* shield = LoadShield({});
    ASSERT_NE(shield, nullptr);
    const struct {
        const char* what;
        float position[3];
        float velocity[3];
        int hurt;
        int repelled;
        float expected[3];
    } cases[] = {
        // From below the centre: (0, -20, 50) raised to (0, 0, 50), unit z.
        {"below", {0.0f, -20.0f, kShieldZ + 50.0f}, {5.0f, -30.0f, 0.0f}, 1, 1, {5.0f, -30.0f, 1000.0f}},
        // Straight up from the centre: y gains 1000 then is capped at 1000.
        {"above", {0.0f, 30.0f, kShieldZ}, {0.0f, 200.0f, 0.0f}, 0, 1, {0.0f, 1000.0f, 0.0f}},
        {"outside", {0.0f, 70.0f, kShieldZ}, {1.0f, 2.0f, 3.0f}, 1, 0, {1.0f, 2.0f, 3.0f}},
    };
    for (const auto& c : cases) {
        CShieldVictim victim;
        for (int axis = 0; axis < 3; axis++) {
            victim.body.position[axis] = c.position[axis];
            victim.body.velocity[axis] = c.velocity[axis];
        }
        victim.body.position[3] = 1.0f;
        EXPECT_EQ(shield->RepelNode(&victim, c.hurt), c.repelled) << c.what;
        for (int axis = 0; axis < 3; axis++)
            EXPECT_NEAR(victim.body.velocity[axis], c.expected[axis], 1e-3f) << c.what << " " << axis;
        ASSERT_EQ(victim.taken.size(), size_t(c.hurt && c.repelled)) << c.what;
        if (!victim.taken.empty()) {
            const SDamage& damage = victim.taken[0];
            EXPECT_EQ(damage.m_cause, DAMAGEDBY_SCRIPT);
            EXPECT_EQ(damage.m_amount, 1);
            EXPECT_FLOAT_EQ(damage.m_direction[2], 1.0f);
            EXPECT_EQ(damage.m_direction[1], 0.0f);
            EXPECT_EQ(damage.m_position[2], kShieldZ);
        }
    }
}

// The running shield throws back every master enemy of its sector inside
// it: one at the sector's top and one under another node (as in a room),
// both found on the sector's ring of their node type; one without the
// enemies' prop flag, or disabled, stays as it was.
TEST_F(BossShieldEffect, TheRunningShieldThrowsBackTheEnemiesOfItsSectorWhereverTheyHang)
{
    WsTokens holderData;
    wsAdvancedNode(&holderData, WsAdvancedNode{});
    CBossShieldEffect* shield = LoadShield({}, {NodeRecord("refpoint", "Room", holderData)});
    ASSERT_NE(shield, nullptr);
    CFWorldNode* room = Find("Room");
    ASSERT_NE(room, nullptr);
    struct Case {
        const char* what;
        bool underRoom, flagged, enabled, thrown;
    };
    const Case cases[] = {{"at the top", false, true, true, true},
                          {"in a room", true, true, true, true},
                          {"not an enemy of the shield's", true, false, true, false},
                          {"disabled", true, true, false, false}};
    std::vector<CEnemyVictim*> victims;
    for (const Case& c : cases) {
        auto* victim = new ("File", 0, BALLOC_GAME) CEnemyVictim;
        EXPECT_EQ(victim->PushedBack(), 0);
        victim->fEntityClass = PropTest::NewClass<CECMasterEnemy>();
        if (c.flagged)
            victim->fPropFlags |= 0x10000000u;
        if (c.enabled)
            victim->fFlags |= FWORLDNODE_ENABLED;
        victim->body.position[1] = 30.0f, victim->body.position[2] = kShieldZ, victim->body.position[3] = 1.0f;
        if (c.underRoom)
            LevelSector()->AttachChildNode(victim, room);
        else
            LevelSector()->AttachSiblingNode(victim, nullptr);
        victims.push_back(victim);
    }
    Frame(shield, 1.0f / 60.0f);
    for (size_t i = 0; i < victims.size(); i++) {
        EXPECT_FLOAT_EQ(victims[i]->body.velocity[1], cases[i].thrown ? 1000.0f : 0.0f) << cases[i].what;
        EXPECT_EQ(victims[i]->PushedBack(), cases[i].thrown ? 1 : 0) << cases[i].what;
    }
    for (CEnemyVictim* victim : victims) {
        victim->Detach();
        delete victim;
    }
}

TEST_F(BossShieldEffect, BoltsComeFromTheTemplateAndNoClassIsWritten)
{
    const float pillar[4] = {500.0f, 0.0f, 0.0f, 1.0f};
    CBossShieldEffect* shield = LoadShield({{"fBolts", 3}, {"fLightning", "Bolt"}},
                                           {BoltRecord({{"fEndNode", "Pillar"}}),
                                            Record("Pillar", kTestPlainEffect, "Lightning Effect", {}, pillar)});
    ASSERT_NE(shield, nullptr);
    ASSERT_EQ(shield->m_boltCount, 3);
    auto* settings = static_cast<CECBossShieldEffect*>(shield->fEntityClass);
    EXPECT_EQ(settings->fBolts, 3);
    auto* first = dynamic_cast<FP_CLightningEffect*>(Find("Bolt"));
    ASSERT_EQ(shield->m_pBolts[0].bolt, first);
    auto* boltClass = static_cast<CECLightningEffect*>(first->fEntityClass);
    EXPECT_NE(boltClass->fEndNode.node, nullptr) << "the template's class keeps its end node";
    for (int i = 0; i < 3; i++) {
        FP_CLightningEffect* bolt = shield->m_pBolts[i].bolt;
        ASSERT_NE(bolt, nullptr) << i;
        EXPECT_EQ(bolt->m_pStart, shield->m_pBolts[i].start) << i;
        EXPECT_EQ(bolt->m_pEnd, bolt->m_ownEnd) << i;
        EXPECT_EQ(bolt->m_pAttachedMatrix, shield->m_matrix) << i;
        EXPECT_EQ(bolt->m_sphere, 1) << i;
    }
    EXPECT_NE(shield->m_pBolts[1].bolt, first);
    EXPECT_EQ(std::string(shield->m_pBolts[1].bolt->fName), "CopyOfBolt");
    // No bolt count or no template: no bolts, and the class as it was.
    for (const WsValues& values : {WsValues{{"fBolts", 0}, {"fLightning", "Bolt"}}, WsValues{{"fLightning", "Nowhere"}}}) {
        level->Free();
        staticWorld->Free();
        delete actor;
        actor = nullptr;
        CBossShieldEffect* none = LoadShield(values, {BoltRecord()});
        ASSERT_NE(none, nullptr);
        EXPECT_EQ(none->m_boltCount, 0);
        EXPECT_EQ(none->m_pBolts, nullptr);
        EXPECT_EQ(static_cast<CECBossShieldEffect*>(none->fEntityClass)->fBolts, values[0].first == "fBolts" ? 0 : 3);
    }
}

TEST_F(BossShieldEffect, BoltsAreSeededOnTheSurfaceFromAKnownGeneratorState)
{
    CBossShieldEffect* shield = LoadShield({{"fBolts", 1}, {"fLightning", "Bolt"}, {"fMargin", 0.5}}, {BoltRecord()});
    ASSERT_NE(shield, nullptr);
    ASSERT_EQ(shield->m_boltCount, 1);
    // From 0 the generator gives 38, 7719, 21238 (the axis, each x 6.103702e-5 - 1),
    // 2437 (the angle), 8855 (the arc), 11797 (the speed) and 8365 (the precession).
    bHoldRand = 0;
    shield->MakeReady(2.0f);
    EXPECT_EQ(shield->m_ready, 1);
    EXPECT_EQ(shield->m_actorRadius, 2.0f);
    EXPECT_FLOAT_EQ(shield->m_hitRadiusSquared, 6.25f);
    const SBossShieldBolt& record = shield->m_pBolts[0];
    const float* end = record.bolt->m_ownEnd;
    float axis[4] = {38.0f * 6.103702e-5f - 1.0f, 7719.0f * 6.103702e-5f - 1.0f, 21238.0f * 6.103702e-5f - 1.0f, 1.0f};
    const float length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    for (int k = 0; k < 3; k++)
        axis[k] /= length;
    // Both ends on the sphere of radius 2, turned about the axis from (2, 0, 0):
    // their parts along the axis stay 2 x axis.x.
    EXPECT_NEAR(bmVectorLen(record.start), 2.0f, 1e-4f);
    EXPECT_NEAR(bmVectorLen(end), 2.0f, 1e-4f);
    const float along = 2.0f * axis[0];
    EXPECT_NEAR(bmVectorDot(record.start, axis), along, 1e-4f);
    EXPECT_NEAR(bmVectorDot(end, axis), along, 1e-4f);
    // Seen down the axis, the ends are the arc 8855 x 3.051851e-5 x 0.6 + 0.3 = 0.46214 apart.
    float a[3], b[3];
    for (int k = 0; k < 3; k++) {
        a[k] = record.start[k] - along * axis[k];
        b[k] = end[k] - along * axis[k];
    }
    const float cosine = (a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) /
                         std::sqrt((a[0] * a[0] + a[1] * a[1] + a[2] * a[2]) * (b[0] * b[0] + b[1] * b[1] + b[2] * b[2]));
    EXPECT_NEAR(std::acos(cosine), 8855.0f * 3.051851e-5f * 0.6f + 0.3f, 1e-3f);
    // The spin along the axis at 11797 x 3.051851e-5 x 0.05 + 0.05 = 0.0680013 a sixtieth.
    EXPECT_NEAR(bmVectorLen(record.spin), 0.0680013f, 1e-6f);
    EXPECT_NEAR(bmVectorDot(record.spin, axis), 0.0680013f, 1e-5f);
    // Precessing about a level axis across the spin at (8365 x 6.103702e-5 - 1) x 0.007.
    EXPECT_NEAR(record.precessionAxis[1], 0.0f, 1e-6f);
    EXPECT_NEAR(bmVectorDot(record.precessionAxis, record.spin), 0.0f, 1e-6f);
    EXPECT_NEAR(bmVectorLen(record.precessionAxis), 1.0f, 1e-5f);
    EXPECT_NEAR(record.precessionRate, -0.00342598f, 1e-7f);
    // A radius of no size keeps radius 1.
    shield->MakeReady(0.0f);
    EXPECT_EQ(shield->m_actorRadius, 1.0f);
    EXPECT_FLOAT_EQ(shield->m_hitRadiusSquared, 2.25f);
}

TEST_F(BossShieldEffect, BoltsOutliveTheirShieldAndASecondShieldReplacesTheFirst)
{
    CBossShieldEffect* shield = LoadShield({{"fBolts", 2}, {"fLightning", "Bolt"}},
                                           {BoltRecord(), ShieldRecord("Second", {})});
    ASSERT_NE(shield, nullptr);
    auto* second = dynamic_cast<CBossShieldEffect*>(Find("Second"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(g_pBossShieldEffect, second) << "made last";
    auto* bolt = dynamic_cast<FP_CLightningEffect*>(Find("Bolt"));
    ASSERT_NE(bolt, nullptr);
    // A bolt gone before its shield is forgotten by it.
    ASSERT_NE(shield->m_pBolts[1].bolt, nullptr);
    shield->m_pBolts[1].bolt->Delete();
    EXPECT_EQ(shield->m_pBolts[1].bolt, nullptr);
    // The first shield goes: the live one stays, and the bolt reads nothing of the gone one.
    shield->Delete();
    EXPECT_EQ(g_pBossShieldEffect, second);
    EXPECT_EQ(bolt->m_pAttachedMatrix, nullptr);
    EXPECT_EQ(bolt->m_sphere, 0);
    EXPECT_EQ(bolt->m_pStart, bolt->fTransform->fPosition);
    bolt->m_countdown = 0.0f;
    Frame(bolt, 1.0f / 60.0f);
    EXPECT_EQ(bolt->m_vertexCount, 2 * bolt->m_pointCount + 4);
    second->Delete();
    EXPECT_EQ(g_pBossShieldEffect, nullptr);
}

TEST_F(BossShieldEffect, TwoShieldsNamingOneBoltNeverBothHoldIt)
{
    // Both shields take the template itself as their first bolt: the one
    // that takes it last holds it, the other forgets it, and neither touches
    // it once it has gone.
    CBossShieldEffect* shield = LoadShield({{"fBolts", 1}, {"fLightning", "Bolt"}},
                                           {BoltRecord(), ShieldRecord("Second", {{"fBolts", 1}, {"fLightning", "Bolt"}})});
    ASSERT_NE(shield, nullptr);
    auto* second = dynamic_cast<CBossShieldEffect*>(Find("Second"));
    ASSERT_NE(second, nullptr);
    auto* bolt = dynamic_cast<FP_CLightningEffect*>(Find("Bolt"));
    ASSERT_NE(bolt, nullptr);
    ASSERT_EQ(shield->m_boltCount, 1);
    ASSERT_EQ(second->m_boltCount, 1);
    EXPECT_EQ((shield->m_pBolts[0].bolt == bolt) + (second->m_pBolts[0].bolt == bolt), 1);
    bolt->Delete();
    EXPECT_EQ(shield->m_pBolts[0].bolt, nullptr);
    EXPECT_EQ(second->m_pBolts[0].bolt, nullptr);
    shield->Delete();
    second->Delete();
    EXPECT_EQ(g_pBossShieldEffect, nullptr);
}

// The shield draws under lights of its own and leaves the lighting as it found it: the context that was
// current is current again with its lights lit, and with none current the shield's two lights are out and
// the ambient colour is back; so nothing drawn after it, nor any frame once it is no longer drawn, is lit
// by them.
TEST_F(BossShieldEffect, ItsLightsAreOutOnceItIsDrawn)
{
    CBossShieldEffect* shield = LoadShield({});
    ASSERT_NE(shield, nullptr);
    CFLightingContext* const before = fCurrentLightingContext;
    CFLightingContext world("CFLightingContext");
    CFLightsource* const worldLight = world.AddLight(nullptr, FLIGHTFLAG_ENABLED);
    for (CFLightingContext* current : {static_cast<CFLightingContext*>(nullptr), &world}) {
        if (current)
            current->fActivate();
        else if (fCurrentLightingContext)
            fCurrentLightingContext->fDeactivate();
        baSetAmbientLight(12, 34, 56);
        const int lit = bNoofActiveLights;
        shield->Render_Foreground(nullptr);
        EXPECT_EQ(fCurrentLightingContext, current);
        for (const CFLightsource* light : shield->m_pLights)
            EXPECT_FALSE(light->fLight.flags & BLIGHTFLAG_ACTIVE) << (current ? "world" : "none");
        EXPECT_EQ(bNoofActiveLights, lit);
        if (current) {
            EXPECT_TRUE(worldLight->fLight.flags & BLIGHTFLAG_ACTIVE);
        } else {
            EXPECT_EQ(bAmbientLight[0], 12);
            EXPECT_EQ(bAmbientLight[1], 34);
            EXPECT_EQ(bAmbientLight[2], 56);
        }
    }
    world.fDeactivate();
    if (before)
        before->fActivate();
}

}   // namespace
