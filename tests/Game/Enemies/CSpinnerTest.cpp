// The spinner: its tiers, the straight-line chase that brakes, searches and
// gives up on the 19th frame (also without a player), the patrol's speeds,
// the lean and the impact effect of a fast chase, the beam skipped every
// fifth frame and drawn from the head node only, contact damage and bounces,
// the hurts it takes, and its arc: restarted on its timer, once for the top
// tier, and stopped when the spinner is released.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Characters/CPropGulpo.h"
#include "Effects/ElectricityEffects.h"
#include "Enemies/AIStateHelpers.h"
#include "Enemies/CSpinner.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Player/SDamage.h"
#include "Game/Audio/RecordingSoundContext.h"
#include "Game/Characters/HeroWorld.h"
#include "Game/Effects/EffectWorldsTestEnv.h"
#include "Game/Enemies/EnemyTestEnv.h"
#include "bCollision/bSimulation/bBody.h"
#include "bDisplay/bDisplay.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsMatrix.h"
#include "feCore/CFActorResource.h"
#include "bMaths/bMathsQuat.h"
#include "feCore/CFSoundResource.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frRuntime/CFWorldNodeSimple.h"
#include "frRuntime/frRegistries.h"

namespace {

// A spinner of the master tier through both fix-up passes, active in the level's manager, in a seen room.
CSpinner* ReadySpinner(CFMode_World* level, CEnemyManager* manager, CFWorldNodeRoom* room, uint32_t tier)
{
    return ReadyTieredEnemy<CSpinner, CECMasterSpinner>(level, manager, room, tier);
}

class Spinners : public SteppedEnemyTest {   // the spinner registers its loop sounds
protected:
    void SetUp() override
    {
        SteppedEnemyTest::SetUp();
        // A playable class, so that contact hurts the hero.
        hero->fEntityClass->Release();
        hero->fEntityClass = NewClass<CECPlayableCharacter>();
    }
    CSpinner* Spinner(uint32_t tier = 0)
    {
        CSpinner* spinner = ReadySpinner(level, manager, &room, tier);
        enemies.push_back(spinner);
        return spinner;
    }
    static void SetVelocity(CSpinner* spinner, float vx, float vz)
    {
        const float v[4] = {vx, 0.0f, vz, 1.0f};
        bcBodySetVelocity(spinner->fGetBody(), v, BBODYSPACE_WORLD);
    }
};

TEST_F(Spinners, TheMastersTierFixesTheType)
{
    const struct {
        uint32_t tier;
        EEnemyType type;
    } cases[] = {{0, ENEMYTYPE_SPINNER_T1}, {1, ENEMYTYPE_SPINNER_T2}, {2, ENEMYTYPE_SPINNER_T3},
                 {7, ENEMYTYPE_SPINNER_T3}};
    for (const auto& c : cases)
        EXPECT_EQ(Spinner(c.tier)->m_enemyType, c.type) << c.tier;
}

TEST_F(Spinners, WithoutASplineItBrakesThenSearchesAndGivesUpOnThe19thFrame)
{
    // The player far out of sight and hearing, or no player at all: the same search.
    for (bool withPlayer : {true, false}) {
        SCOPED_TRACE(withPlayer);
        characters->m_pCurrentCharacter = withPlayer ? hero : nullptr;
        Place(hero, 0.0f, 0.0f, 50000.0f);
        CSpinner* spinner = Spinner();
        EXPECT_EQ(spinner->EnterChaseCondition(), 0);
        spinner->RequestState(spinner->m_pChaseState);
        auto* chase = static_cast<CAISpinnerChaseState*>(spinner->m_pChaseState);
        EXPECT_EQ(spinner->m_beamColour[0], 255) << "red while chasing";
        spinner->m_speed = 400.0f;
        chase->Update(spinner);
        EXPECT_EQ(chase->m_phase, SPINNERCHASE_BRAKING);
        EXPECT_FLOAT_EQ(spinner->m_speed, 400.0f) << "the braking starts on the next frame";
        chase->Update(spinner);   // without a body it stands already
        ASSERT_EQ(chase->m_phase, SPINNERCHASE_SEARCHING);
        EXPECT_EQ(spinner->m_speed, 0.0f);
        EXPECT_FLOAT_EQ(spinner->m_targetSpinRate, 7.539823f);
        const float heading = AIFacingHeading(spinner->m_targetOrientation);
        int frames = 0;
        while (chase->m_isHunting && frames < 40) {
            chase->Update(spinner);
            frames++;
        }
        EXPECT_EQ(frames, 19) << "18 steps of 10 degrees summed in float stay just below pi";
        EXPECT_NEAR(std::remainder(AIFacingHeading(spinner->m_targetOrientation) - heading, 6.2831853f),
                    -170.0f * 3.1415927f / 180.0f, 1e-3f)
            << "190 degrees turned";
        EXPECT_EQ(spinner->ExitChaseCondition(), 1);
    }
}

TEST_F(Spinners, ASightingWhileSearchingChargesAgainAndAnElectrifiedOneNeverChases)
{
    CSpinner* spinner = Spinner();
    Place(hero, 0.0f, 0.0f, 50000.0f);
    spinner->RequestState(spinner->m_pChaseState);
    auto* chase = static_cast<CAISpinnerChaseState*>(spinner->m_pChaseState);
    chase->Update(spinner);
    chase->Update(spinner);
    ASSERT_EQ(chase->m_phase, SPINNERCHASE_SEARCHING);
    Place(hero, 0.0f, 0.0f, 300.0f);   // heard, so seen whatever the facing
    chase->Update(spinner);
    EXPECT_EQ(chase->m_phase, SPINNERCHASE_CHARGING);
    EXPECT_FLOAT_EQ(spinner->m_turnSpeed, 0.2f);
    chase->Update(spinner);
    EXPECT_FLOAT_EQ(spinner->m_speed, 375.0f / 60.0f) << "charging from a standstill at 375 a second squared";
    EXPECT_FLOAT_EQ(spinner->m_targetSpinRate, 25.132742f);
    EXPECT_EQ(spinner->EnterChaseCondition(), 1);
    spinner->m_isElectrified = 1;
    EXPECT_EQ(spinner->EnterChaseCondition(), 0);
    ASSERT_EQ(chase->m_isHunting, 1);
    characters->m_pCurrentCharacter = nullptr;
    EXPECT_EQ(spinner->ExitChaseCondition(), 1) << "hunting, it gives up without a player";
}

TEST_F(Spinners, ThePatrolSlowsWithin800OfItsTargetAndKeepsBetween300And500)
{
    CSpinner* spinner = Spinner();
    spinner->RequestState(spinner->m_pPatrolState);
    auto* patrol = static_cast<CAISpinnerPatrolState*>(spinner->m_pPatrolState);
    EXPECT_EQ(spinner->m_beamColour[1], 255) << "green on patrol";
    const struct {
        float distance, speed, after;
    } cases[] = {{799.0f, 400.0f, 400.0f - 125.0f / 60.0f},
                 {801.0f, 400.0f, 400.0f + 250.0f / 60.0f},
                 {100.0f, 301.0f, 300.0f},
                 {2000.0f, 499.0f, 500.0f}};
    for (const auto& c : cases) {
        spinner->m_speed = c.speed;
        // The patrol's update may choose a new target only after the speed is set.
        patrol->m_targetPoint[0] = spinner->fTransform->fPosition[0] + c.distance;
        patrol->m_targetPoint[2] = spinner->fTransform->fPosition[2];
        patrol->Update(spinner);
        EXPECT_FLOAT_EQ(spinner->m_speed, c.after) << c.distance;
        EXPECT_FLOAT_EQ(patrol->m_walkRate, c.after);
    }
}

TEST_F(Spinners, ContactHurtsAPlayableCharacterOnceByCause12AndSpinnersBounceApart)
{
    CSpinner* spinner = Spinner();
    Place(spinner, 0.0f, 0.0f, 0.0f);
    MakeSphereBody(spinner);
    spinner->CollidedWith(FENTITYCLASSID_PLAYABLECHARACTER, hero, nullptr, 0);
    ASSERT_EQ(hero->damages.size(), 1u);
    EXPECT_EQ(hero->damages[0].m_cause, EDamagedBy(12));
    EXPECT_EQ(hero->damages[0].m_amount, 1);
    // Not while dying or out of health.
    spinner->m_health = 0;
    spinner->CollidedWith(FENTITYCLASSID_PLAYABLECHARACTER, hero, nullptr, 0);
    EXPECT_EQ(hero->damages.size(), 1u);

    CSpinner* other = Spinner();
    Place(other, 30.0f, 0.0f, 40.0f);   // the spinner at the origin goes off along (-0.6, 0, -0.8)
    EXPECT_EQ(spinner->CollidedWith(FENTITYCLASSID_MASTERSPINNER, other, nullptr, 0), 0);
    float v[4];
    bcBodyGetVelocity(spinner->fGetBody(), v, BBODYSPACE_WORLD);
    EXPECT_NEAR(v[0], -600.0f, 1e-2f);
    EXPECT_NEAR(v[1], 0.0f, 1e-2f);
    EXPECT_NEAR(v[2], -800.0f, 1e-2f);
}

TEST_F(Spinners, OrdinaryHitsTellOnlyWhileKnockBackIsAllowed)
{
    const struct {
        int reason;
        int knockBack;
        int accepted;
    } cases[] = {{0, 1, 1}, {0, 0, 0}, {1, 0, 0}, {5, 0, 1}, {8, 0, 1}, {9, 0, 1}, {13, 0, 1}, {12, 1, 0}, {2, 1, 0}};
    for (const auto& c : cases) {
        CSpinner* spinner = Spinner();
        spinner->m_knockBackAllowed = c.knockBack;
        EXPECT_EQ(spinner->HurtEnemy(EAIBaseHurtReason(c.reason), 2), c.accepted) << c.reason;
        EXPECT_EQ(spinner->m_health, c.accepted ? 3 : 5) << c.reason;
    }
    CSpinner* entering = Spinner();
    entering->m_inEntryState = 1;
    EXPECT_EQ(entering->HurtEnemy(EAIBaseHurtReason(8), 2), 0);
}

TEST_F(Spinners, ItLeansHarderInTheChaseAndTheBeamIsSkippedOnEveryFifthFlip)
{
    const struct {
        bool chasing;
        float speed;
        float lean;   // the y of the target direction before normalising
    } cases[] = {{false, 500.0f, -14.0f}, {true, 500.0f, -35.0f}, {true, 0.0f, 0.0f}};
    for (const auto& c : cases) {
        CSpinner* spinner = Spinner();
        MakeSphereBody(spinner);
        Place(hero, 0.0f, 0.0f, 300.0f);
        spinner->RequestState(c.chasing ? spinner->m_pChaseState : spinner->m_pPatrolState);
        AIFaceHeading(spinner, 0.0f);
        SetVelocity(spinner, 0.0f, c.speed);
        spinner->Update();
        float d[4];
        bmQuatToDirection(d, spinner->m_targetOrientation, nullptr);
        // Normalised from (0, lean, 90), give or take the square-root estimate and the state's own turn.
        EXPECT_NEAR(d[1], c.lean / std::sqrt(90.0f * 90.0f + c.lean * c.lean), 2e-3f) << c.chasing << c.speed;
    }
    CSpinner* spinner = Spinner();
    for (uint32_t flip : {4u, 5u, 6u, 10u}) {
        bFlipCount = flip;
        spinner->Update();
        EXPECT_EQ(spinner->m_skipBeamDraw, flip % 5 == 0 ? 1 : 0) << flip;
    }
    bFlipCount = 0;
}

TEST_F(Spinners, WithoutAHeadNodeItLogsEachFrameAndDrawsNoBeam)
{
    CSpinner* spinner = Spinner();
    bFlipCount = 1;
    spinner->Update();
    spinner->Update();
    bFlipCount = 0;
    EXPECT_EQ(spinner->m_headNode, nullptr);
    size_t lines = 0;
    for (size_t at = log.find("CSpinner ERROR: Cannot find headnode"); at != std::string::npos;
         at = log.find("CSpinner ERROR: Cannot find headnode", at + 1))
        lines++;
    EXPECT_EQ(lines, 2u);
    float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    EXPECT_EQ(std::memcmp(spinner->m_beamMatrix, identity, sizeof identity), 0) << "the beam stays where it was made";
    spinner->Render_Foreground(nullptr);   // and is not drawn
}

// The spinner with the effect manager and templates in the static world.
struct SpinnerEffects : EffectWorldsTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(EffectWorldsTest::SetUp());
        frRegisterNodeFactory("CSpinnerElectricityEffect", NodeFactory_CSpinnerElectricityEffect);
        StartPackageHandlers();
        room.fRoomFlags = FROOM_REACHED;
        game->m_pCurrentWorld = level;
        sounds = new ("File", 0, BALLOC_GAME) CRecordingContext;   // the world's from here on
        level->SetSoundContext(sounds);
    }
    void TearDown() override
    {
        for (CSpinner* spinner : spinners) {
            spinner->fRoom = nullptr;
            delete spinner;
        }
        delete spawner;
        StopPackageHandlers();
        EffectWorldsTest::TearDown();
    }
    // The arc "FX_SpinnerArc" and the impact effect, both long-lived, unless left out.
    void LoadTemplates(bool arc = true, bool impact = true)
    {
        std::vector<WsNodeRecord> nodes;
        if (arc)
            nodes.push_back(EffectNode("FX_SpinnerArc", TemplateRecord(100.0f), "", "CSpinnerElectricityEffect"));
        if (impact)
            nodes.push_back(EffectNode("SpinnerImpactEffect", TemplateRecord(100.0f)));
        Load(nodes, {});
    }
    // A spinner of the tier spawned by a "Spinner" class naming the arc.
    CSpinner* Spawned(uint32_t tier)
    {
        CSpinner* spinner = ReadySpinner(level, level->m_pEnemyManager, &room, tier);
        spinner->fSector = LevelSector();
        spinners.push_back(spinner);
        if (!spawner) {
            spawner = new ("File", 0, BALLOC_GAME) CFWorldNodeDummy;
            auto* c = new ("File", 0, BALLOC_GAME) CECSpinner;
            c->InitEntityClass();
            c->fHitPoints = 3;
            c->fElectricityEffect.crc = bkStringLwrCRC("FX_SpinnerArc", 0);
            spawner->fEntityClass = c;
        }
        spinner->CopyAttributesFromSpawner(spawner);
        return spinner;
    }

    CFWorldNodeRoom room;
    CRecordingContext* sounds = nullptr;   // one sound for all: the grind and the loop share it
    CFWorldNode* spawner = nullptr;
    std::vector<CSpinner*> spinners;
};

TEST_F(SpinnerEffects, TheArcIsRestartedEveryFourThenTwoSecondsAndOnlyOnceOnTheTopTier)
{
    LoadTemplates();
    CSpinner* low = Spawned(0);
    CSpinner* middle = Spawned(1);
    CSpinner* top = Spawned(2);
    EXPECT_EQ(low->ElectricityEffect(), nullptr) << "the lowest tier has no arc";
    EXPECT_EQ(low->m_health, 3);
    for (CSpinner* spinner : {middle, top}) {
        auto* arc = dynamic_cast<CSpinnerElectricityEffect*>(spinner->ElectricityEffect());
        ASSERT_NE(arc, nullptr);
        EXPECT_EQ(arc->m_pOwner, spinner);
        EXPECT_FALSE(arc->fFlags & (FWORLDNODE_SHOWN | FWORLDNODE_ENABLED)) << "started hidden";
    }
    // The first update restarts it at once: it was hidden, so hits do not tell for 4 s.
    for (CSpinner* spinner : {low, middle, top})
        spinner->Update();
    EXPECT_EQ(low->m_knockBackAllowed, 1) << "as the base set it";
    for (CSpinner* spinner : {middle, top}) {
        EXPECT_EQ(spinner->m_knockBackAllowed, 0);
        EXPECT_FLOAT_EQ(spinner->m_electricityTimer, 4.0f);
        EXPECT_TRUE(spinner->ElectricityEffect()->fFlags & FWORLDNODE_SHOWN) << "the restart shows it";
    }
    // 4 s on, the middle tier's shown arc restarts and opens it to hits for 2 s; the top tier's never does.
    for (int frame = 0; frame < 241; frame++)
        for (CSpinner* spinner : {middle, top})
            spinner->Update();
    EXPECT_EQ(middle->m_knockBackAllowed, 1);
    EXPECT_NEAR(middle->m_electricityTimer, 2.0f, 1.0f / 60.0f);
    for (int frame = 0; frame < 600; frame++)
        top->Update();
    EXPECT_EQ(top->m_knockBackAllowed, 0);
    EXPECT_FLOAT_EQ(top->m_electricityTimer, 4.0f);
}

TEST_F(SpinnerEffects, AReleasedSpinnerStopsItsArcAndItsNextSpawnHasOnlyANewOne)
{
    LoadTemplates();
    CSpinner* spinner = Spawned(1);
    CFWorldNodeEffect* first = spinner->ElectricityEffect();
    ASSERT_NE(first, nullptr);
    const SEffectHandle firstHandle = spinner->m_electricityEffect;
    CFWorldNodeEffect* impact = spinner->ImpactEffect();
    ASSERT_NE(impact, nullptr);
    spinner->ReleaseEnemy();
    EXPECT_EQ(manager->Resolve(firstHandle), nullptr) << "the old arc is gone";
    EXPECT_EQ(spinner->ElectricityEffect(), nullptr);
    spinner->CopyAttributesFromSpawner(spawner);
    spinner->RestoreEnemy();
    auto* second = dynamic_cast<CSpinnerElectricityEffect*>(spinner->ElectricityEffect());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->m_pOwner, spinner);
    EXPECT_EQ(spinner->ImpactEffect(), impact) << "the impact effect is kept";
    // The arc lets go of a spinner deleted before it.
    spinners.clear();
    delete spinner;
    EXPECT_EQ(second->m_pOwner, nullptr);
}

TEST_F(SpinnerEffects, AChaseFasterThan428_6GrindsWithTheImpactEffect135Ahead)
{
    LoadTemplates();
    CSpinner* spinner = Spawned(0);
    _TBCollisionSphere sphere = {{0, 0, 0, 1}, 40.0f};
    _TBCollisionGeometry* geometry = bcCollisionGeometryCreate(nullptr, BBODYTYPE_SPHERE, &sphere, 1.0f, nullptr, 0);
    _TBBody* body = bcBodyCreate(nullptr, geometry, nullptr, spinner->fTransform->fPosition, nullptr,
                                 int(BBODYFLAG_MOVING), 0, nullptr);
    spinner->fKind = FSIMOBJKIND_BODY;
    spinner->fBody = body;
    CFWorldNodeEffect* impact = spinner->ImpactEffect();
    ASSERT_NE(impact, nullptr);
    const struct {
        float speed;
        bool grinds;
    } cases[] = {{440.0f, true}, {420.0f, false}, {500.0f, true}};
    for (const auto& c : cases) {
        const float v[4] = {0.0f, 0.0f, c.speed, 1.0f};
        bcBodySetVelocity(body, v, BBODYSPACE_WORLD);
        spinner->RequestState(spinner->m_pChaseState);   // no player: each update ends the chase after the lean
        spinner->Update();
        EXPECT_EQ(bool(impact->fFlags & FWORLDNODE_SHOWN), c.grinds) << c.speed;
        EXPECT_EQ(bool(impact->fFlags & FWORLDNODE_ENABLED), c.grinds) << c.speed;
        EXPECT_EQ(spinner->m_grindSound && spinner->m_grindSound->IsActive(), c.grinds) << c.speed;
    }
    // 135 ahead along its facing, 20 up.
    const float* at = impact->fNextTransform->fPosition;
    float ahead[4];
    bmQuatToDirection(ahead, spinner->fTransform->fOrientation, nullptr);
    EXPECT_NEAR(at[0], 135.0f * ahead[0], 1e-2f);
    EXPECT_NEAR(at[2], 135.0f * ahead[2], 1e-2f);
    EXPECT_NEAR(at[1], 135.0f * ahead[1] + 20.0f, 1e-2f);
    spinner->ReleaseEnemy();
    EXPECT_FALSE(impact->fFlags & FWORLDNODE_SHOWN);
    EXPECT_FALSE(spinner->m_grindSound && spinner->m_grindSound->IsActive());
    spinner->fKind = FSIMOBJKIND_UNSET;
    spinner->fBody = nullptr;
    bcBodyDelete(body, 0);
    bcCollisionGeometryDelete(geometry, 1);
}

TEST_F(SpinnerEffects, MissingTemplatesAreReportedAndTheSpinnerGoesOnWithout)
{
    LoadTemplates(false, false);
    CSpinner* spinner = Spawned(1);
    EXPECT_EQ(spinner->ElectricityEffect(), nullptr);
    EXPECT_EQ(spinner->ImpactEffect(), nullptr);
    EXPECT_EQ(spinner->m_health, 3);
    spinner->RequestState(spinner->m_pChaseState);
    for (int frame = 0; frame < 3; frame++)
        spinner->Update();
    spinner->ReleaseEnemy();
    EXPECT_EQ(spinner->m_electricityTimer, 0.0f) << "no arc, no cycle";
}

TEST_F(SpinnerEffects, TheBeamHangsFromTheHeadNodeLookingDownAheadAndWobbles)
{
    LoadTemplates();
    CSpinner* spinner = Spawned(0);
    // An instance at the origin with a "spine" and a "head" 120 up, 10 across and 5 ahead.
    TwoNodeInstance spinnerActor("spine", "head", 10.0f, 120.0f, 5.0f);
    _TBActorInstance& instance = spinnerActor.instance;
    _TBActorNodeInstance* nodes = spinnerActor.nodes;
    auto* actor = new ("File", 0, BALLOC_GAME) CFActorResource(0u, "spinner", 0, 0);
    actor->fInstance = &instance;
    spinner->fActorResource = actor;
    bFlipCount = 1;
    spinner->Update();   // the head is found and the beam placed; the spine is found
    spinner->Update();   // the spine turns
    EXPECT_EQ(spinner->m_headNode, &nodes[1]);
    EXPECT_EQ(spinner->m_spineNode, &nodes[0]);
    const float(*m)[4] = spinner->m_beamMatrix;
    EXPECT_FLOAT_EQ(m[3][0], 10.0f);
    EXPECT_FLOAT_EQ(m[3][1], 120.0f);
    EXPECT_FLOAT_EQ(m[3][2], 5.0f);
    // Unturned, the spinner faces -z: the beam's far end (local z -160) lies along (0, -50, -100) from the head,
    // swung about the vertical by sin(0.1) (two updates' phase): 160 / sqrt(5) = 71.55 lower, 143.1 out.
    const float w = std::sin(0.1f), flat = 160.0f * 2.0f / std::sqrt(5.0f);
    const float far[4] = {0.0f, 0.0f, -160.0f, 1.0f};
    float end[4];
    bmMatMultiplyVector2(end, m, far);
    EXPECT_NEAR(end[1], 120.0f - 71.5542f, 1e-3f);
    EXPECT_NEAR(std::fabs(end[0] - 10.0f), flat * std::sin(w), 1e-3f);
    EXPECT_NEAR(end[2], 5.0f - flat * std::cos(w), 1e-3f);
    spinner->Render_Foreground(nullptr);   // drawn in green: the colours are written as it draws
    for (const _TBPrimVertex& v : spinner->m_beamVertices) {
        EXPECT_EQ(v.colour[0], 0);
        EXPECT_EQ(v.colour[1], 128) << "the colour it was made with: no patrol entered";
        EXPECT_EQ(v.colour[3], 40);
    }
    EXPECT_EQ(spinner->m_beamVertices[1].position[0], 11.0f);
    EXPECT_EQ(spinner->m_beamVertices[1].position[2], -160.0f);
    EXPECT_EQ(spinner->m_beamVertices[2].u, 1.0f);
    // A reload of the actor forgets both nodes.
    CSpinner::ActorResourceCallback(FRESOURCEREASON_UNLOADING, actor, nullptr, spinner);
    EXPECT_EQ(spinner->m_spineNode, nullptr);
    EXPECT_EQ(spinner->m_headNode, nullptr);
    bFlipCount = 0;
    spinner->fActorResource = nullptr;
    actor->fInstance = nullptr;
    delete actor;
}

// Against the hero himself: his butt bounce is safe from the spinner.
struct SpinnerAgainstHero : HeroWorld {};

TEST_F(SpinnerAgainstHero, ASpinnerRunningIntoTheButtBouncingHeroDoesNotHurtHim)
{
    gulpo->fEntityClass->Release();
    auto* heroClass = new ("File", 0, BALLOC_GAME) CECGulpo;
    heroClass->InitEntityClass();
    gulpo->fEntityClass = heroClass;
    CFWorldNodeRoom room;
    room.fRoomFlags = FROOM_REACHED;
    CSpinner* spinner = ReadySpinner(game->m_pCurrentWorld, nullptr, &room, 0);
    struct {
        bool bouncing;
        bool hurt;
    } cases[] = {{true, false}, {false, true}};
    for (const auto& c : cases) {
        Force(c.bouncing ? gulpo->m_pStateButtBounce : gulpo->m_pBreatheState);
        ASSERT_EQ(gulpo->IsButtBouncing(), c.bouncing);
        game->m_player.Health(3);
        gulpo->m_hurtTimer = 0.0f;
        spinner->CollidedWith(FENTITYCLASSID_GULPO, gulpo, nullptr, 0);
        EXPECT_EQ(game->m_player.Health(), c.hurt ? 2 : 3) << c.bouncing;
    }
    spinner->fRoom = nullptr;
    delete spinner;
}

}   // namespace
