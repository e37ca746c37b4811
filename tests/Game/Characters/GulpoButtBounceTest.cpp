// The butt bounce on the hero in the ledge fixture: the chain of three slams
// with their causes, blasts and the end, the end on a fall the floor stops
// dead, the stick cutting the end short,
// a bounce off something counted as a landing, the stomp's hover and single
// slam, the third slam's ring, and the radial blast's rules on recorded props
// of the Hall.
#include <gtest/gtest.h>

#include <vector>

#include "Cameras/FP_CCameraManager.h"
#include "Characters/GulpoStates.h"
#include "Effects/CStompEffect.h"
#include "Framework/Nodes/SBodyOwner.h"
#include "Framework/Props/CPropObjectBase.h"
#include "Game/Characters/HeroWorld.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"

namespace {

// A prop that records the damage it is dealt.
class CBlastTarget : public CPropObjectBase {
public:
    int Damage(SDamage* damage) override
    {
        taken.push_back({damage->m_cause, damage->m_amount});
        return 1;
    }
    std::vector<std::pair<int, int>> taken;
};

struct ButtBounce : HeroWorld {
    void SetUp() override
    {
        HeroWorld::SetUp();
        bounce = static_cast<CGulpoStateButtBounce*>(gulpo->m_pStateButtBounce);
        gulpo->m_jumpVelocity = 10.0f;
    }
    void TearDown() override
    {
        for (CBlastTarget* target : targets) {
            target->fKind = FSIMOBJKIND_UNSET;
            target->fBody = nullptr;
            target->fMainBody = nullptr;
            target->Detach();
            delete target;
        }
        controllers->m_controller.fSticks[FINPUTSTICK_0].strength = 0.0f;
        HeroWorld::TearDown();
    }
    void Frame() { gulpo->m_pStateManager->Update(); }
    void SetVelocity(float y)
    {
        const float v[4] = {0.0f, y, 0.0f, 1.0f};
        bcBodySetVelocity(body, v, BBODYSPACE_WORLD);
    }
    // A frame in the air moving at vy, or on the ground.
    void Air(float vy)
    {
        gulpo->m_standingTime = 0.0f;
        SetVelocity(vy);
        Frame();
    }
    void Ground()
    {
        gulpo->m_standingTime = 10.0f;
        SetVelocity(-1200.0f);
        Frame();
    }
    // A target at the offset from the hero: a body with the owner record of the kind (-1 none), or a system.
    CBlastTarget* Target(float dx, float dy, int ownerKind = BODYOWNER_BODY, bool system = false)
    {
        auto* target = new ("File", 0, BALLOC_GAME) CBlastTarget;
        target->InitNode();
        const float* at = gulpo->fTransform->fPosition;
        target->GetSafeTransform()->SetPosition(at[0] + dx, at[1] + dy, at[2]);
        target->fFlags |= FWORLDNODE_ENABLED;
        Sector("Hall")->AttachChildNode(target, hallRoom);
        if (system) {
            target->fKind = FSIMOBJKIND_SYSTEM;
        } else {
            _TBCollisionGeometry* geometry =
                bcCollisionGeometryCreate(nullptr, BBODYTYPE_SPHERE, &sphere, 1.0f, nullptr, 0);
            geometries.push_back(geometry);
            owners.push_back({uint32_t(ownerKind), target});
            _TBBody* b = bcBodyCreate(nullptr, geometry, nullptr, target->fTransform->fPosition, nullptr, 0, 0,
                                      ownerKind >= 0 ? &owners.back() : nullptr);
            bodies.push_back(b);
            target->fKind = FSIMOBJKIND_BODY;
            target->fBody = b;
            target->fMainBody = reinterpret_cast<_TBBody**>(&target->fBody);
        }
        targets.push_back(target);
        return target;
    }

    CGulpoStateButtBounce* bounce = nullptr;
    std::vector<CBlastTarget*> targets;
    std::vector<SBodyOwner> owners = std::vector<SBodyOwner>();
};

TEST_F(ButtBounce, ThreeSlamsChainWithRisingCausesAndTheThirdBlastsWider)
{
    owners.reserve(8);
    CBlastTarget* near = Target(120.0f, 0.0f);    // inside 150
    CBlastTarget* far = Target(0.0f, 0.0f);
    far->GetSafeTransform()->SetPosition(gulpo->fTransform->fPosition[0] + 250.0f, gulpo->fTransform->fPosition[1],
                                         gulpo->fTransform->fPosition[2]);   // inside 300 only
    ASSERT_TRUE(gulpo->RequestState(bounce));
    EXPECT_EQ(bounce->m_stage, BUTTBOUNCE_RISING);
    Press(CONTROLLERCHANNEL_BUTTONBOTTOM);
    Air(400.0f);   // rising fast: no slam yet; the press adds nothing to the pending slam
    ReleaseAll();
    EXPECT_EQ(bounce->m_attackStarted, 0);
    const int causes[] = {1, 2, 3};
    for (int slam = 0; slam < 3; slam++) {
        Air(100.0f);   // rising slowly with a slam pending: it starts
        EXPECT_EQ(bounce->m_stage, BUTTBOUNCE_SLAMMING) << slam;
        EXPECT_EQ(gulpo->m_attackDamageKind, causes[slam]) << slam;
        EXPECT_FLOAT_EQ(body->velocity[1], -1200.0f) << "not falling: straight down at 1200";
        Ground();
        EXPECT_EQ(bounce->m_stage, BUTTBOUNCE_BOUNCING) << slam;
        EXPECT_EQ(bounce->m_bounceCount, slam + 1);
        EXPECT_FLOAT_EQ(body->velocity[1], 1000.0f) << "up at the jump velocity";
        EXPECT_EQ(gulpo->m_attackDamageKind, 0);
        Press(CONTROLLERCHANNEL_BUTTONBOTTOM);
        Air(-10.0f);
        ReleaseAll();
    }
    const std::vector<std::pair<int, int>> nearHits = {{1, 2}, {2, 2}, {3, 4}};
    const std::vector<std::pair<int, int>> farHits = {{3, 4}};
    EXPECT_EQ(near->taken, nearHits);
    EXPECT_EQ(far->taken, farHits);
    EXPECT_EQ(t_buttBounceAllowMultiple, 0) << "no fourth slam";
    EXPECT_EQ(bounce->m_attackPending, 0);
    Ground();   // the end: a hop and the end animation, which is over at once without an actor
    EXPECT_EQ(bounce->m_finished, 1);
    EXPECT_EQ(bounce->m_stage, BUTTBOUNCE_ENDED);
    EXPECT_FLOAT_EQ(body->velocity[1], 400.0f);
    Frame();
    EXPECT_EQ(Current(), gulpo->m_pBreatheState);
}

// The last fall brought to rest by the floor in one step (grounded, no
// vertical speed left) is a landing: the bounce ends as after any fall.
TEST_F(ButtBounce, AFallThatComesToRestOnTheFloorEndsTheBounce)
{
    ASSERT_TRUE(gulpo->RequestState(bounce));
    Air(-100.0f);   // the slam
    Ground();       // the bounce up
    Air(-10.0f);    // falling, no slam pending
    gulpo->m_standingTime = 10.0f;
    SetVelocity(0.0f);
    Frame();
    EXPECT_EQ(bounce->m_stage, BUTTBOUNCE_ENDED);
    EXPECT_EQ(bounce->m_finished, 1);
    EXPECT_FLOAT_EQ(body->velocity[1], 400.0f) << "the end's hop";
}

TEST_F(ButtBounce, TheStickCutsTheEndShortAndABounceOffSomethingIsALanding)
{
    ASSERT_TRUE(gulpo->RequestState(bounce));
    Air(-100.0f);   // the slam
    Air(-1200.0f);
    Air(200.0f);    // it was falling and now rises (below 250): it bounced off something
    EXPECT_EQ(bounce->m_stage, BUTTBOUNCE_BOUNCING);
    EXPECT_EQ(bounce->m_totalBounces, 1);
    controllers->m_controller.fSticks[FINPUTSTICK_0].strength = 0.5f;
    Ground();
    EXPECT_EQ(Current(), gulpo->m_pBreatheState) << "no end animation with the stick pushed";
}

// The stomp hovers 10 sixtieths, slams at twice the speed and lands once,
// blasting nothing itself; its damage falls off to half at the edge.
TEST_F(ButtBounce, TheStompHoversSlamsOnceAndItsBlastFallsOffWithDistance)
{
    owners.reserve(8);
    gulpo->m_pillType = 4;
    CBlastTarget* target = Target(0.0f, 0.0f);
    ASSERT_TRUE(gulpo->RequestState(bounce));
    EXPECT_EQ(bounce->m_stage, BUTTBOUNCE_HOVERING);
    for (int i = 0; i < 9; i++)
        Air(0.0f);
    EXPECT_FLOAT_EQ(body->velocity[1], -10.0f);
    Air(0.0f);
    EXPECT_EQ(bounce->m_stage, BUTTBOUNCE_SLAMMING);
    EXPECT_FLOAT_EQ(body->velocity[1], -2400.0f);
    EXPECT_EQ(gulpo->m_attackDamageKind, 4);
    Ground();
    EXPECT_EQ(bounce->m_finished, 1);
    EXPECT_TRUE(target->taken.empty());
    // 16 x (1 - 0.5 d^2 / 300^2), cut to an integer.
    const struct {
        float d;
        int amount;
    } cases[] = {{0.0f, 16}, {150.0f, 14}, {250.0f, 10}, {299.0f, 8}};
    for (const auto& c : cases) {
        target->GetSafeTransform()->SetPosition(gulpo->fTransform->fPosition[0] + c.d,
                                                gulpo->fTransform->fPosition[1], gulpo->fTransform->fPosition[2]);
        target->taken.clear();
        bounce->ButtBounceRadialBlast(gulpo, 300.0f);
        ASSERT_EQ(target->taken.size(), 1u) << c.d;
        EXPECT_EQ(target->taken[0], std::make_pair(4, c.amount)) << c.d;
    }
    gulpo->m_pillType = -1;
}

TEST_F(ButtBounce, TheBlastSparesWhatItsRulesExclude)
{
    owners.reserve(16);
    gulpo->m_attackDamageKind = 2;
    const struct {
        const char* what;
        CBlastTarget* target;
        bool hit;
    } cases[] = {
        {"a body with its record", Target(100.0f, 0.0f), true},
        {"199 above", Target(0.0f, 199.0f), true},
        {"200 above", Target(0.0f, 200.0f), false},
        {"200 below", Target(0.0f, -200.0f), false},
        {"out of reach", Target(150.0f, 0.0f), false},
        {"a system", Target(50.0f, 0.0f, BODYOWNER_BODY, true), true},
        {"a body without the record", Target(50.0f, 0.0f, -1), false},
        {"a body whose record is a system's", Target(50.0f, 0.0f, BODYOWNER_SYSTEM), false},
    };
    CBlastTarget* classed = Target(50.0f, 0.0f);
    classed->fEntityClass = new ("File", 0, BALLOC_GAME) CFEntityClass;
    classed->fEntityClass->fId = EFEntityClassId(226);
    CBlastTarget* disabled = Target(50.0f, 0.0f);
    disabled->fFlags &= ~FWORLDNODE_ENABLED;
    CBlastTarget* flagged = Target(50.0f, 0.0f);
    flagged->GetMainBody()->flags |= 0x2;
    bounce->ButtBounceRadialBlast(gulpo, 150.0f);
    for (const auto& c : cases) {
        EXPECT_EQ(c.target->taken.size(), c.hit ? 1u : 0u) << c.what;
        if (c.hit) {
            EXPECT_EQ(c.target->taken[0], std::make_pair(2, 2)) << c.what;
        }
    }
    EXPECT_TRUE(classed->taken.empty()) << "class 226";
    EXPECT_TRUE(disabled->taken.empty());
    EXPECT_TRUE(flagged->taken.empty()) << "body flag 2";
    gulpo->m_attackDamageKind = 0;
}

// The third slam's ring, parked disabled in the Yard with a ring of its
// last run, starts again where the hero lands: moved into his sector and
// room, at his position, shown, at its starting radius. The first two
// slams leave it where it is.
TEST_F(ButtBounce, TheThirdSlamStartsItsRingWhereTheHeroLands)
{
    auto* ring = new ("File", 0, BALLOC_GAME) CStompEffect;
    ring->InitNode();
    ring->GetSafeTransform()->SetPosition(0.0f, 0.0f, -400.0f);
    Sector("Yard")->AttachChildNode(ring, Get<CRoom>("YardRoom"));
    ring->EnableNode(0);
    ring->ShowNode(0);
    ring->m_radius = 500.0f;
    ring->m_progress = 0.5f;
    bounce->m_pThirdBounceEffect = ring;
    const auto slam = [&] {
        Air(100.0f);
        Ground();
    };
    ASSERT_TRUE(gulpo->RequestState(bounce));
    for (int i = 0; i < 2; i++) {
        slam();
        Press(CONTROLLERCHANNEL_BUTTONBOTTOM);
        Air(-10.0f);
        ReleaseAll();
    }
    EXPECT_FALSE(ring->fFlags & FWORLDNODE_ENABLED) << "the first two slams leave it";
    EXPECT_EQ(ring->fSector, Sector("Yard"));
    slam();
    ASSERT_EQ(bounce->m_bounceCount, 3);
    EXPECT_EQ(ring->fSector, gulpo->fSector);
    EXPECT_EQ(ring->fRoom, gulpo->fRoom);
    EXPECT_TRUE(ring->fFlags & FWORLDNODE_ENABLED);
    EXPECT_TRUE(ring->fFlags & FWORLDNODE_SHOWN);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(ring->fTransform->fPosition[i], gulpo->fTransform->fPosition[i]) << i;
    EXPECT_EQ(ring->m_radius, 90.0f) << "back at its start";
    EXPECT_EQ(ring->m_progress, 0.0f);
    bounce->m_pThirdBounceEffect = nullptr;
    ring->Detach();
    delete ring;
}

}   // namespace
