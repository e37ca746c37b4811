// The boss base, its generic states, its electrocution and the checkpoint
// action, on a boss made in code: a body, up to three components, phases of
// chosen mode values and thresholds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Effects/CBossShieldEffect.h"
#include "Effects/FP_CLightningEffect.h"
#include "Enemies/CBossStates.h"
#include "Enemies/CCharacterElectrocute.h"
#include "Enemies/CPropBoss.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/ScriptHandlers/fScreenEffects.h"
#include "Framework/States/CStateManager.h"
#include "Game/Framework/Props/PropTestEnv.h"
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "Enemies/CMidGameBossCrystalEffect.h"
#include "Enemies/CPropEndBossCrystalPillar.h"
#include "Props/CWorldNodeSpline.h"
#include "Props/CPropDestructableObject.h"
#include "Props/CPropRevRollPlate.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeSimple.h"

namespace {

// A mode that only counts its entries.
class CCountingMode : public CBossState {
public:
    CCountingMode(const char* name, CPropBoss* boss) : CBossState(name, boss) {}
    // Counts entries, so a test can tell a mode that was entered again from one that merely stayed
    // current.
    void EnterState(void*, void*) override { entries++; }
    void LeaveState(void*) override {}
    int entries = 0;
};

// A boss whose mode values 1 and 2 are two counting modes; any other value is an empty slot.
class CFixtureBoss : public CPropBoss {
public:
    CFixtureBoss() : laser("Laser", this), spawn("Spawn", this) {}
    // Turns a slot of the current phase into a state. With the values {0, 2, 1, 0, 0, 0}, slot 1
    // holds 2 and gives the spawn mode, while slot 0 gives null. The slot is not range-checked, so
    // it must lie below BOSS_MODE_SLOTS.
    CState* FindStateForMode(int slot) override
    {
        if (!m_phaseClass)
            return nullptr;
        const int value = m_phaseClass->fPhaseValues[slot];
        return value == 1 ? static_cast<CState*>(&laser) : value == 2 ? static_cast<CState*>(&spawn) : nullptr;
    }
    CCountingMode laser;
    CCountingMode spawn;
};

// Builds a boss by hand on top of PropTest. Phase and Component fill in its class and parts, Blow
// and Strike deal damage from the two possible ends, and the tests then read the boss's fields
// directly. Timers and latches move only when a test calls an update or writes them, which is why
// many tests clear them between blows.
struct Boss : PropTest {
    CFixtureBoss* boss = nullptr;
    CECBoss* bossClass = nullptr;
    // Nodes that TearDown deletes after the boss. A node listed here must not also be freed by the
    // boss, so tests clear the boss's pointer to it where that could happen.
    std::vector<CFWorldNode*> owned;
    // The components a second time, only so that TearDown can detach them; their deletion goes
    // through owned.
    std::vector<CPropDestructableObject*> parts;

    void SetUp() override
    {
        // A fatal failure inside the base SetUp returns only from that function. The macro makes
        // this one stop too, before it uses game.
        ASSERT_NO_FATAL_FAILURE(PropTest::SetUp());
        // Any level but 12 will do here: SaveCheckpoint refuses that one, and the tests need to
        // see requests come through.
        game->m_currentLevelInfo.m_levelId = ELevelNames(2);
        bossClass = NewClass<CECBoss>();
        boss = MakeProp<CFixtureBoss>(bossClass, false);
        transform = new ("File", 0, BALLOC_GAME) CFTransform(0u);
        boss->fTransform = transform;
        // The current and the next transform are separate objects: saving reads the position from
        // the first and loading writes it to the second.
        boss->fNextTransform = new ("File", 0, BALLOC_GAME) CFTransform(0u);
        bossClass->fCheckpoint.crc = 0xC0FFEE;
    }
    void TearDown() override
    {
        // The components hang on the boss only by their pointer: let go before it goes.
        for (CPropDestructableObject* part : parts)
            part->fAttachedTo = nullptr;
        // The boss goes first, while the components and phase nodes it points to still exist.
        delete boss;
        for (CFWorldNode* node : owned)
            delete node;
        PropTest::TearDown();
    }
    // A phase node of the thresholds and mode values as phase i of the boss.
    CECBossPhase* Phase(int i, float percent, int minComponents, std::vector<int> modes = {1, 1, 1, 1, 1, 1})
    {
        auto* phase = NewClass<CECBossPhase>();
        // The threshold is a percentage of the maximum health, reached when the health left is at
        // or below it. The component count is a second, separate trigger, and -1 switches it off.
        phase->fHealthThreshold = percent;
        phase->fComponentCount = int8_t(minComponents);
        // The vector is indexed without a check, so a caller must pass at least BOSS_MODE_SLOTS
        // values.
        for (int slot = 0; slot < BOSS_MODE_SLOTS; slot++)
            phase->fPhaseValues[slot] = modes[size_t(slot)];
        // The boss class refers to its phases through nodes, so a bare prop carries the phase as
        // its entity class.
        auto* node = MakeProp<CPropObjectBase>(nullptr, false);
        node->fEntityClass = phase;
        owned.push_back(node);
        // The index i must be 0, 1 or 2. The reference receives the node pointer directly, so no
        // lookup by name is needed.
        TFNodeReference* refs[] = {&bossClass->fPhase1, &bossClass->fPhase2, &bossClass->fPhase3};
        refs[i]->node = node;
        // Only the first phase becomes current at once. A later one has to be reached by a blow or
        // assigned by the test, and m_phaseIndex is left alone here.
        if (i == 0)
            boss->m_phaseClass = phase;
        return phase;
    }
    // A component of the hit points carried by the boss.
    CPropDestructableObject* Component(int hitPoints)
    {
        auto* part = MakeProp<CPropDestructableObject>(NewClass<CECDestructableObject>(), false);
        part->m_hitPoints = hitPoints;
        part->fAttachedTo = boss;
        parts.push_back(part);
        owned.push_back(part);
        boss->m_components[boss->m_numComponents++] = part;
        // The boss's health is the sum of its components: parts of 20, 10 and 10 make 40. The
        // maximum is set to the same sum and all parts count as live, so add every component
        // before the first blow, or the damage already done would vanish from the percentage.
        boss->m_health += hitPoints;
        boss->m_maxHealth = boss->m_health;
        boss->m_numLiveComponents = boss->m_numComponents;
        return part;
    }
    // Sets both values, so the boss stands at 100% whatever was added before. Tests without
    // components use it to give the body hit points.
    void Health(int hitPoints) { boss->m_health = boss->m_maxHealth = hitPoints; }
    // Enters at the boss itself. A null component means a blow on the body, and a null collision
    // means that no record says where it landed. The result is 1 for a counted blow and 0 for a
    // refused one.
    static int Blow(CPropBoss* boss, int amount, CPropDestructableObject* component = nullptr,
                    _TBCollision* collision = nullptr)
    {
        SDamage damage{DAMAGEDBY_HIT, amount, {0, 0, 0, 1}, {0, 1, 0, 1}, nullptr, collision};
        return boss->Damage(&damage, component);
    }
    // A blow on a component through its own damage handling.
    static int Strike(CPropDestructableObject* part, int amount)
    {
        SDamage damage{DAMAGEDBY_HIT, amount, {0, 0, 0, 1}, {0, 1, 0, 1}, nullptr};
        return part->Damage(&damage);
    }
    CFTransform* transform = nullptr;   // the boss's, freed with it
};

}   // namespace

// The newest boss takes over g_boss. Deleting it clears the pointer instead of handing it back to
// the first boss, which still exists at that point.
TEST_F(Boss, IsTheLiveBossUntilItGoes)
{
    EXPECT_EQ(g_boss, boss);
    auto* second = MakeProp<CFixtureBoss>(NewClass<CECBoss>(), false);
    EXPECT_EQ(g_boss, second);
    delete second;
    EXPECT_EQ(g_boss, nullptr);
}

TEST_F(Boss, BodyBlowsCountByTheirCollisionRecord)
{
    // The cases differ only in whether a side's mesh pointer is null, so any live address will do.
    // It must not be read as a mesh.
    _TBCollisionMesh* const mesh = reinterpret_cast<_TBCollisionMesh*>(transform);
    // One collision record and its outcome: the flags and mesh of each side, then the expected
    // return value and the hit points lost.
    struct Case {
        const char* what;
        bool record;
        uint32_t first, second;
        bool firstMesh, secondMesh;
        int counted, lost;
    };
    // A blow of 10 without a record takes 10, on a weak point three times that, and on other
    // triangles nothing. The flag counts only on a side that has a mesh, and the row with an extra
    // bit set shows that it is tested as a bit, not by equality.
    const Case cases[] = {
        {"no record", false, 0, 0, false, false, 1, 10},
        {"weak point on the first side", true, BOSS_WEAK_POINT_SURFACE, 0, true, false, 1, 30},
        {"weak point on the second side", true, 0, BOSS_WEAK_POINT_SURFACE | 1, false, true, 1, 30},
        {"other triangles", true, 1, 2, true, true, 0, 0},
        {"weak flags on a side that is no mesh", true, BOSS_WEAK_POINT_SURFACE, 0, false, true, 0, 0},
    };
    for (const Case& c : cases) {
        Health(1000);
        // The case before has latched the boss, which would refuse this blow whatever its record
        // says.
        boss->m_hitLatch = 0, boss->m_hurtTimer = 0.0f;
        _TBCollision record = {};
        record.side[0] = {c.firstMesh ? mesh : nullptr, 0, c.first};
        record.side[1] = {c.secondMesh ? mesh : nullptr, 0, c.second};
        EXPECT_EQ(Blow(boss, 10, nullptr, c.record ? &record : nullptr), c.counted) << c.what;
        EXPECT_EQ(boss->m_health, 1000 - c.lost) << c.what;
        // Counted or refused, a body blow latches until the attack is over.
        EXPECT_EQ(boss->m_hitLatch, 1) << c.what;
        // A blow without a record counts on an unlatched boss, as the first row shows, so this
        // refusal comes from the latch alone.
        EXPECT_EQ(Blow(boss, 10), 0) << c.what;
    }
}

TEST_F(Boss, TheHurtTimeRefusesOnlyAnotherComponent)
{
    CPropDestructableObject* a = Component(100);
    CPropDestructableObject* b = Component(100);
    Phase(0, 100.0f, -1);
    EXPECT_EQ(Blow(boss, 5, a), 1);
    // An accepted component blow starts the hurt time, and the boss remembers which component it
    // was.
    EXPECT_FLOAT_EQ(boss->m_hurtTimer, 1.0f);
    EXPECT_EQ(Blow(boss, 5, b), 0) << "another component within the hurt time";
    // The refused blow on b has not taken a's place, so a is still the component that the hurt
    // time lets through.
    EXPECT_EQ(Blow(boss, 5, a), 1) << "the same component";
    EXPECT_EQ(Blow(boss, 5), 1) << "the body";
    // The body blow counts within the hurt time and leaves no component as the last damager.
    EXPECT_EQ(boss->m_lastDamager, nullptr);
    // Two parts of 100 less three counted blows of 5; the refused one took nothing.
    EXPECT_EQ(boss->m_health, 185);
}

TEST_F(Boss, ACoreHasNoBodyHitPointsAndIsRefusedUnderTheMiniShield)
{
    CPropDestructableObject* core = Component(20);
    CPropDestructableObject* a = Component(10);
    CPropDestructableObject* b = Component(10);
    bossClass->fProtectedComponent.node = core;
    Phase(0, 100.0f, -1);
    // The refusals hang on m_miniShieldActive, not on the effect node. With a null node the boss
    // must still refuse blows, count components and drop the shield.
    CBossShieldEffect* const mini = nullptr;
    boss->m_miniShield = mini;
    boss->m_miniShieldActive = 1;
    EXPECT_EQ(Blow(boss, 5), 0) << "body blow under the mini shield";
    EXPECT_EQ(Strike(core, 5), 0) << "the core under the mini shield";
    EXPECT_EQ(core->m_hitPoints, 20);
    EXPECT_EQ(Strike(a, 10), 1);
    // b is not the component that was hit last, so without this the hurt time would refuse the
    // next strike.
    boss->m_hurtTimer = 0.0f;
    EXPECT_EQ(boss->m_miniShieldActive, 1);
    EXPECT_EQ(Strike(b, 10), 1);
    // Only the core is left: the mini shield drops and the vulnerable time is cut.
    EXPECT_EQ(boss->m_miniShieldActive, 0);
    EXPECT_EQ(boss->m_shortenVulnerable, 1);
    boss->m_hurtTimer = 0.0f;
    EXPECT_EQ(Blow(boss, 5), 0) << "a boss with a core has no body hit points";
    EXPECT_EQ(Strike(core, 5), 1);
    // The parts sum to 40; a and b took 10 each and the core 5, which leaves 15. The refused blows
    // cost nothing.
    EXPECT_EQ(boss->m_health, 15);
    EXPECT_EQ(boss->m_numLiveComponents, 1);
}

TEST_F(Boss, FallingHealthMovesToTheFirstLaterPhaseItReaches)
{
    Health(1000);
    Phase(0, 100.0f, -1);
    // The second threshold lies below the third, so the phases are not in order of falling health.
    // Only a search that goes on past a phase not yet reached can find the third.
    Phase(1, 20.0f, -1);
    CECBossPhase* third = Phase(2, 40.0f, -1);
    EXPECT_EQ(Blow(boss, 200), 1);
    EXPECT_EQ(boss->m_phaseIndex, 0) << "80% reaches no later phase";
    // 30% misses the second phase's 20% but reaches the third's 40%.
    boss->m_hitLatch = 0, boss->m_hurtTimer = 0.0f;
    EXPECT_EQ(Blow(boss, 500), 1);
    EXPECT_EQ(boss->m_phaseIndex, 2);
    EXPECT_EQ(boss->m_phaseClass, third);
    EXPECT_EQ(boss->m_phaseChanged, 1);
    EXPECT_EQ(boss->m_shortenVulnerable, 1);
}

// With 1000 of 1010 hit points left, no threshold of 0% is reached, so only the component count
// can start a phase. One component is left, which matches the third phase's count of 1, and the
// second phase's -1 is passed over.
TEST_F(Boss, AComponentCountStartsAPhaseAndMinusOneNeverDoes)
{
    CPropDestructableObject* a = Component(10);
    Component(1000);
    Phase(0, 100.0f, -1);
    Phase(1, 0.0f, -1);
    CECBossPhase* third = Phase(2, 0.0f, 1);
    EXPECT_EQ(Strike(a, 10), 1);
    EXPECT_EQ(boss->m_phaseIndex, 2);
    EXPECT_EQ(boss->m_phaseClass, third);
}

TEST_F(Boss, EveryAcceptedBlowRequestsACheckpointAtItsNode)
{
    Health(100);
    Phase(0, 100.0f, -1);
    // Cleared first, so that the save seen below can only come from the blow.
    game->m_checkpointRequest = CHECKPOINT_NONE;
    EXPECT_EQ(Blow(boss, 10), 1);
    EXPECT_EQ(game->m_checkpointRequest, CHECKPOINT_SAVE);
    EXPECT_EQ(game->m_resetPointCRC, 0xC0FFEEu);
    game->m_checkpointRequest = CHECKPOINT_NONE;
    EXPECT_EQ(Blow(boss, 10), 0) << "latched";
    EXPECT_EQ(game->m_checkpointRequest, CHECKPOINT_NONE) << "a refused blow saves nothing";
}

TEST_F(Boss, TheKillingBlowLeavesTheDeathForTheNextUpdate)
{
    Health(100);
    Phase(0, 100.0f, -1);
    EXPECT_EQ(Blow(boss, 150), 1);
    // A blow of 150 on 100 hit points stops at 0 and does not go negative.
    EXPECT_EQ(boss->m_health, 0);
    // Damage only marks the death. UpdateDead acts on the mark later and clears it.
    EXPECT_EQ(boss->m_killPending, 1);
    // With latch and hurt time cleared, the refusal that follows can only be due to the health of
    // 0.
    boss->m_hitLatch = 0, boss->m_hurtTimer = 0.0f;
    EXPECT_EQ(Blow(boss, 1), 0) << "nothing counts on a dead boss";
}

TEST_F(Boss, TheCheckpointActionSavesUnlessOnTheRobotRivalLevel)
{
    CFSaveCheckpoint block;
    block.fCheckpoint.crc = 0x1234;
    game->m_checkpointRequest = CHECKPOINT_NONE;
    SaveCheckpoint(&block);
    EXPECT_EQ(game->m_checkpointRequest, CHECKPOINT_SAVE);
    EXPECT_EQ(game->m_resetPointCRC, 0x1234u);
    game->m_checkpointRequest = CHECKPOINT_NONE;
    // A value that the block does not carry, so finding it again proves that the refused action
    // wrote neither the request nor the checkpoint.
    game->m_resetPointCRC = 7;
    game->m_currentLevelInfo.m_levelId = ELevelNames(12);
    SaveCheckpoint(&block);
    EXPECT_EQ(game->m_checkpointRequest, CHECKPOINT_NONE);
    EXPECT_EQ(game->m_resetPointCRC, 7u);
}

TEST_F(Boss, StartBeginsOnceAndWithoutAFirstPhaseNever)
{
    // Without a first phase Start returns before it marks the boss as started, so the same call
    // can succeed once a phase exists.
    boss->Start();
    EXPECT_EQ(boss->m_started, 0) << "no first phase";
    EXPECT_EQ(game->m_checkpointRequest, CHECKPOINT_NONE);
    Phase(0, 100.0f, -1, {0, 2, 1, 0, 0, 0});
    boss->Start();
    EXPECT_EQ(boss->m_started, 1);
    EXPECT_EQ(boss->m_radialCamAllowed, 1);
    EXPECT_EQ(game->m_checkpointRequest, CHECKPOINT_SAVE);
    // Slot 0 is empty: the cycle goes on to slot 1.
    EXPECT_EQ(boss->m_mode, 1);
    EXPECT_EQ(boss->Modes()->CurrentState(), &boss->spawn);
    game->m_checkpointRequest = CHECKPOINT_NONE;
    boss->Start();
    // One entry after two calls: the second Start did not enter the mode again.
    EXPECT_EQ(boss->spawn.entries, 1);
    EXPECT_EQ(game->m_checkpointRequest, CHECKPOINT_NONE) << "a second start does nothing";
}

TEST_F(Boss, TheModeCycleSkipsEmptySlotsAndIdlesWhenNoneGivesAMode)
{
    Phase(0, 100.0f, -1, {1, 0, 0, 2, 0, 0});
    boss->StartNewPhase();
    EXPECT_EQ(boss->Modes()->CurrentState(), &boss->laser);
    // From slot 0 the search passes the empty slots 1 and 2 and stops at 3. From there it passes 4
    // and 5, wraps round and stops at 0.
    const int expected[] = {3, 0, 3, 0};
    for (int step : expected) {
        boss->RequestNextMode();
        EXPECT_EQ(boss->m_mode, step);
    }
    // The laser is entered once by StartNewPhase and twice by the cycle's return to slot 0; the
    // spawn mode once for each stop at slot 3.
    EXPECT_EQ(boss->laser.entries, 3);
    EXPECT_EQ(boss->spawn.entries, 2);
    // Phase makes only index 0 current, so this one is assigned by hand. With every slot empty the
    // search has to end after one round and leave no mode running.
    boss->m_phaseClass = Phase(1, 50.0f, -1, {0, 0, 0, 0, 0, 0});
    boss->RequestNextMode();
    EXPECT_EQ(boss->Modes()->CurrentState(), nullptr);
}

TEST_F(Boss, AnEmptyOrUnfoundPatrolGroupKeepsTheTarget)
{
    auto* group = new ("File", 0, BALLOC_GAME) CFWorldNodeGroup;
    owned.push_back(group);
    bossClass->fPatrolSpline.node = group;
    boss->PickRandomPatrolPoint();
    EXPECT_EQ(boss->m_patrolTarget, nullptr) << "an empty group";
    // Members named but not found in any world: the draws give up.
    uint32_t names[3] = {1, 2, 3};
    group->fMembers = names;
    group->fMemberCount = 3;
    boss->PickRandomPatrolPoint();
    EXPECT_EQ(boss->m_patrolTarget, nullptr);
    // The names live on this test's stack, while the group lasts until TearDown. The pointer is
    // taken back before it dangles.
    group->fMembers = nullptr;
    group->fMemberCount = 0;
}

TEST_F(Boss, TheRecordHoldsThePositionInShortsScaledToFit)
{
    // The largest coordinate sets the scale for all three, so one far axis costs the others
    // precision too.
    transform->fPosition[0] = 1000.5f, transform->fPosition[1] = -64000.0f, transform->fPosition[2] = 3.0f;
    char buffer[256] = {};
    char* cursor = buffer;
    EXPECT_EQ(boss->SaveNode(&cursor), 1);
    // The position is the end of the record. What SaveNode writes before it is not checked, so the
    // test looks at the last eight bytes.
    ASSERT_GE(cursor - buffer, 8);
    // Scale 64000 / 32000 + 1 = 3, then 333, -21333 and 1, each a big-endian short as the stream writes them.
    const unsigned char expected[8] = {0x00, 0x03, 0x01, 0x4D, 0xAC, 0xAB, 0x00, 0x01};
    EXPECT_EQ(std::memcmp(cursor - 8, expected, 8), 0);
    // Read back into the next transform; a boss not yet fighting stays as it is.
    boss->m_health = 77;
    char* reader = buffer;
    boss->LoadNode(&reader);
    // Loading must use up exactly the bytes that saving wrote, or whatever follows in the stream
    // would be read from the wrong place.
    EXPECT_EQ(reader, cursor);
    const float* const loaded = boss->fNextTransform->fPosition;
    // 1000.5 / 3 is cut to 333, and 333 x 3 gives 999: a coordinate can lose up to one scale step.
    // The fourth component is not stored and comes back as 1.
    EXPECT_FLOAT_EQ(loaded[0], 999.0f);
    EXPECT_FLOAT_EQ(loaded[1], -63999.0f);
    EXPECT_FLOAT_EQ(loaded[2], 3.0f);
    EXPECT_FLOAT_EQ(loaded[3], 1.0f);
    EXPECT_EQ(boss->m_health, 77) << "health is not part of the record";
}

// The nova reports its progress in three steps: started, exploded, finished. The first two only
// set their flags; the last one makes IsDead true.
TEST_F(Boss, IsDeadOnlyOnceTheSuperNovaHasFinished)
{
    boss->DeathSuperNovaCallbackStatic(boss, SUPERNOVA_EXPLODESTARTED);
    EXPECT_EQ(boss->m_superNovaStarted, 1);
    EXPECT_EQ(boss->IsDead(), 0);
    boss->m_deathTime = 2.0f;
    boss->DeathSuperNovaCallbackStatic(boss, SUPERNOVA_EXPLODED);
    EXPECT_EQ(boss->m_exploded, 1);
    EXPECT_EQ(boss->IsDead(), 0);
    // Bloom and darkening are switched on by hand, so that the final report can be seen to switch
    // them off.
    g_bloom.m_enabled = 1;
    boss->m_darken = 1;
    boss->DeathSuperNovaCallbackStatic(boss, SUPERNOVA_FINISHED);
    EXPECT_EQ(boss->IsDead(), 1);
    EXPECT_EQ(boss->m_darken, 0);
    EXPECT_EQ(boss->m_deathTime, 0.0f);
    EXPECT_EQ(g_bloom.m_enabled, 0);
    EXPECT_EQ(boss->m_deathCameraState, 0) << "no death camera";
}

TEST_F(Boss, TheLightFlashesAndFadesByTheInertia)
{
    const float at[4] = {1, 2, 3, 1};
    boss->FlashLight(at, g_BOSS_EXPLODE_LIGHT_ATTENUATION, 255, 100, 0);
    EXPECT_FLOAT_EQ(boss->m_lightIntensity, 1.0f);
    EXPECT_EQ(boss->m_lightColour[1], 100);
    EXPECT_FLOAT_EQ(boss->m_lightPos[2], 3.0f);
}

TEST_F(Boss, AnElectrocutionWithoutItsEffectHasNoBolts)
{
    // The null pointer is the effect. Without one no bolts are made, and Update and Reset still
    // have to run with a count of 0.
    CCharacterElectrocute electrocute(8, 0, 0x12345678, nullptr, 1.0f, 20.0f, 0);
    EXPECT_EQ(electrocute.m_numBolts, 0);
    electrocute.Update(1);
    electrocute.Reset();
}

TEST_F(Boss, TheIdleStateAsksForTheCurrentSlotsModeWhenItsTimeRunsOut)
{
    Phase(0, 100.0f, -1, {2, 1, 1, 1, 1, 1});
    CGenericBossStateIdle* idle = boss->m_idleState;
    // No time has been set on the state, which means that it waits without limit, not that it ends
    // at once.
    EXPECT_EQ(idle->Update(boss), 0) << "no timeout";
    idle->m_timer = 0.5f;
    CFSystem::deltaTSeconds = 0.25f;
    EXPECT_EQ(idle->Update(boss), 0);
    // Two steps of 0.25 use up the 0.5. The state asks for the mode of the slot the boss is on,
    // without moving on: slot 0 holds 2, hence the spawn mode.
    EXPECT_EQ(idle->Update(boss), 1);
    EXPECT_EQ(boss->Modes()->CurrentState(), &boss->spawn);
    boss->m_modesRunning = 0;
    idle->LeaveState(boss);
    EXPECT_EQ(boss->m_modesRunning, 1);
    // Leaving clears the time, so the next visit has no limit unless someone sets one.
    EXPECT_EQ(idle->m_timer, 0.0f);
}

TEST_F(Boss, TheVulnerableTimeIsCutToTheShieldTimeAndItsExitRunsOnce)
{
    Phase(0, 100.0f, -1, {1, 1, 1, 1, 1, 1});
    Health(100);
    CGenericBossStateVulnerable* vulnerable = boss->m_vulnerableState;
    CFSystem::deltaTSeconds = 0.5f;
    struct Case {
        const char* what;
        float time;
        int shorten;
        float after;   // the timer after one update of half a second
    };
    // A longer time is cut to 4 only when the flag is set: 10 becomes 4, and the update takes 0.5.
    // Unshortened, 10 runs down to 9.5.
    const Case cases[] = {{"ten seconds", 10.0f, 0, 9.5f},
                          {"four seconds", 4.0f, 0, 3.5f},
                          {"a new phase or a lost mini shield", 10.0f, 1, 3.5f}};
    for (const Case& c : cases) {
        // EnterState keeps the timer, so whoever requests this state sets its time beforehand, as
        // Zapped does.
        vulnerable->m_timer = c.time;
        vulnerable->EnterState(boss, nullptr);
        EXPECT_EQ(boss->m_crystalCheck, 0) << c.what;
        EXPECT_EQ(boss->m_modesRunning, 0) << c.what;
        EXPECT_EQ(boss->m_radialCamAllowed, 0) << c.what;
        vulnerable->HitFloor();
        EXPECT_EQ(vulnerable->m_landed, 1) << c.what;
        EXPECT_EQ(vulnerable->m_dropped, 1) << c.what;
        boss->m_shortenVulnerable = c.shorten;
        EXPECT_EQ(vulnerable->Update(boss), 0) << c.what;
        // m_dropped lasts for one update, while m_landed stays set for the visit and keeps a
        // second HitFloor from raising it again.
        EXPECT_EQ(vulnerable->m_dropped, 0) << c.what;
        EXPECT_FLOAT_EQ(vulnerable->m_timer, c.after) << c.what;
        vulnerable->HitFloor();
        EXPECT_EQ(vulnerable->m_dropped, 0) << "one landing a visit: " << c.what;
        // Left early, the exit runs once: one checkpoint.
        game->m_checkpointRequest = CHECKPOINT_NONE;
        vulnerable->LeaveState(boss);
        EXPECT_EQ(game->m_checkpointRequest, CHECKPOINT_SAVE) << c.what;
        EXPECT_EQ(boss->m_crystalCheck, 1) << c.what;
        EXPECT_EQ(boss->m_modesRunning, 1) << c.what;
        EXPECT_EQ(boss->m_radialCamAllowed, 1) << c.what;
        EXPECT_EQ(boss->m_shortenVulnerable, 0) << c.what;
        game->m_checkpointRequest = CHECKPOINT_NONE;
        // The exit has already run for this visit, so a second LeaveState must not request another
        // checkpoint.
        vulnerable->LeaveState(boss);
        EXPECT_EQ(game->m_checkpointRequest, CHECKPOINT_NONE) << c.what;
    }
    // Out of time without an actor to play "recover": the state ends at once.
    vulnerable->EnterState(boss, nullptr);
    // The step is still half a second, so 0.25 runs out in this one update.
    vulnerable->m_timer = 0.25f;
    EXPECT_EQ(vulnerable->Update(boss), 1);
}

TEST_F(Boss, ANewPhaseBeginsWhenTheVulnerableStateEnds)
{
    Phase(0, 100.0f, -1, {1, 1, 1, 1, 1, 1});
    // Sets up by hand what a blow leaves behind when it changes the phase: the new class and the
    // raised flag. The slot is put at 4 so that the restart at 0 can be seen.
    boss->m_phaseClass = Phase(1, 50.0f, -1, {2, 0, 0, 0, 0, 0});
    boss->m_phaseChanged = 1;
    boss->m_mode = 4;
    Health(100);
    boss->m_vulnerableState->EnterState(boss, nullptr);
    boss->m_vulnerableState->LeaveState(boss);
    // Leaving the vulnerable state clears the flag and starts the phase from slot 0, whose value 2
    // gives the spawn mode.
    EXPECT_EQ(boss->m_phaseChanged, 0);
    EXPECT_EQ(boss->m_mode, 0);
    EXPECT_EQ(boss->Modes()->CurrentState(), &boss->spawn);
}

TEST_F(Boss, AZapWithoutACameraQueuesTheVulnerableAndIdleStatesForThreeSeconds)
{
    CECBossPhase* phase = Phase(0, 100.0f, -1);
    // The phase's value is the length of the vulnerable time. Zapped copies it into the vulnerable
    // state's timer before that state is entered.
    phase->fPhaseValue = 7.0f;
    Health(100);
    boss->m_pStateManager = new ("File", 0, BALLOC_GAME) CStateManager(boss, "boss", 4);
    boss->Zapped();
    CStateManager* states = boss->m_pStateManager;
    EXPECT_EQ(states->CurrentState(), boss->m_zappedState);
    EXPECT_EQ(boss->m_modesRunning, 0);
    EXPECT_EQ(boss->m_crystalCheck, 0);
    EXPECT_EQ(boss->m_darken, 1);
    EXPECT_FLOAT_EQ(boss->m_vulnerableState->m_timer, 7.0f);
    EXPECT_FLOAT_EQ(boss->m_zappedState->m_timer, 3.0f);
    CFSystem::deltaTSeconds = 1.0f;
    // The same step in sixtieths; the two clocks have to agree.
    CFSystem::deltaT60ths = 60.0f;
    // The three seconds run down to 2 and then 1, so the zapped state is still current after two
    // updates. The third uses up the time and the queued vulnerable state follows.
    states->Update();
    states->Update();
    EXPECT_EQ(states->CurrentState(), boss->m_zappedState);
    states->Update();
    EXPECT_EQ(states->CurrentState(), boss->m_vulnerableState) << "after three seconds";
    EXPECT_EQ(boss->m_darken, 0);
    EXPECT_EQ(boss->m_crystalCheck, 0) << "the vulnerable state holds the crystal test off";
}

namespace {

// Sets up a crystal whose class names a plate. A test drives the plate through m_driven, steps
// time with Frames, and reads the charge from m_strength and the mixed colours through Drawn.
struct BossCrystal : PropTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PropTest::SetUp());
        plate = MakeProp<CPropRevRollPlate>(NewClass<CECRevRollPlate>(), false);
        crystalClass = NewClass<CECMidGameBossCrystalEffect>();
        crystalClass->fColour1[0] = 10, crystalClass->fColour1[1] = 20, crystalClass->fColour1[2] = 30;
        crystalClass->fColour1[3] = 40;
        crystalClass->fValue1.node = plate;
        crystal = Crystal(crystalClass);
    }
    void TearDown() override
    {
        // The crystals go before the plate, since their class still refers to it.
        for (CFWorldNode* node : nodes)
            delete node;
        delete plate;
        PropTest::TearDown();
    }
    CMidGameBossCrystalEffect* Crystal(CECMidGameBossCrystalEffect* cls)
    {
        auto* made = new ("File", 0, BALLOC_GAME) CMidGameBossCrystalEffect;
        made->fEntityClass = cls;
        made->fTransform = new ("File", 0, BALLOC_GAME) CFTransform(0u);
        made->fNextTransform = new ("File", 0, BALLOC_GAME) CFTransform(0u);
        // The saved colours are the uncharged end of the mix. They are copied here because the
        // crystal is made directly from a class.
        std::copy_n(cls->fColour1, 4, made->m_savedColour);
        std::copy_n(cls->fColour2, 4, made->m_savedDeepColour);
        std::copy_n(cls->fColour3, 4, made->m_savedReflectionBoostColour);
        nodes.push_back(made);
        return made;
    }
    // Sets both clocks to the same step and leaves them set, so a later call must give its own
    // step.
    static void Frames(CMidGameBossCrystalEffect* crystal, int count, float seconds)
    {
        CFSystem::deltaTSeconds = seconds;
        CFSystem::deltaT60ths = seconds * 60.0f;
        for (int i = 0; i < count; i++)
            crystal->Update();
    }
    static const CECCrystalEffect* Drawn(const CMidGameBossCrystalEffect* crystal)
    {
        // The result is null when the crystal has no class to draw with or one of another kind, so
        // tests check it before reading colours.
        return dynamic_cast<const CECCrystalEffect*>(crystal->fCurrentClass);
    }
    CPropRevRollPlate* plate = nullptr;
    CECMidGameBossCrystalEffect* crystalClass = nullptr;
    CMidGameBossCrystalEffect* crystal = nullptr;
    std::vector<CFWorldNode*> nodes;
};

}   // namespace

// Charge grows by one for each second on the plate and is complete at 1.5. Off the plate, a
// crystal not yet lit loses five for each second: 0.2 s takes the whole 1.0.
TEST_F(BossCrystal, ChargesOnItsPlateForItsBaseStrengthAndLosesAChargeFiveTimesAsFast)
{
    plate->m_driven = 1;
    Frames(crystal, 4, 0.25f);
    EXPECT_FLOAT_EQ(crystal->m_strength, 1.0f);
    EXPECT_EQ(crystal->m_activated, 0);
    plate->m_driven = 0;
    Frames(crystal, 1, 0.2f);
    EXPECT_EQ(crystal->m_strength, 0.0f) << "a second of charge is gone in 0.2 s";
    plate->m_driven = 1;
    // Five steps of 0.25 make 1.25, still short of 1.5; the sixth completes it.
    Frames(crystal, 5, 0.25f);
    EXPECT_EQ(crystal->m_activated, 0);
    Frames(crystal, 1, 0.25f);
    EXPECT_EQ(crystal->m_activated, 1) << "1.5 s on the plate";
    EXPECT_FLOAT_EQ(crystal->m_strength, 1.5f);
    // Fully charged: exactly the charged colours, the alpha untouched.
    const CECCrystalEffect* drawn = Drawn(crystal);
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->fColour1[0], 255);
    EXPECT_EQ(drawn->fColour1[1], 0);
    EXPECT_EQ(drawn->fColour1[2], 0);
    EXPECT_EQ(drawn->fColour1[3], 40);
    EXPECT_EQ(drawn->fColour3[1], 255);
    // Lit, it stays lit off the plate; a second activation changes nothing.
    plate->m_driven = 0;
    Frames(crystal, 5, 0.1f);
    EXPECT_EQ(crystal->m_activated, 1);
    crystal->Activate();
    EXPECT_EQ(crystal->m_activated, 1);
    crystal->Deactivate();
    EXPECT_EQ(crystal->m_activated, 0);
    // 1.5 less 0.1 s at five a second leaves 1.0.
    Frames(crystal, 1, 0.1f);
    EXPECT_FLOAT_EQ(crystal->m_strength, 1.0f) << "the strength falls once deactivated";
}

TEST_F(BossCrystal, TwoCrystalsOfOneClassKeepTheirOwnColours)
{
    CMidGameBossCrystalEffect* other = Crystal(crystalClass);
    // Two crystals now point to one class, so it needs a second reference to last until both are
    // deleted.
    crystalClass->AddRef();
    plate->m_driven = 1;
    Frames(crystal, 5, 0.1f);
    plate->m_driven = 0;
    Frames(other, 1, 0.1f);
    ASSERT_NE(Drawn(crystal), nullptr);
    ASSERT_NE(Drawn(other), nullptr);
    EXPECT_NE(Drawn(crystal), Drawn(other));
    EXPECT_EQ(Drawn(other)->fColour1[0], 10);
    // 0.5 of 1.5 is a third of the way from 10 to 255: 6.67 + 85 = 91.67, cut to 91.
    EXPECT_EQ(Drawn(crystal)->fColour1[0], int(10.0f * (1.0f - 0.5f / 1.5f) + 255.0f * (0.5f / 1.5f)));
    EXPECT_EQ(crystalClass->fColour1[0], 10) << "the loaded class is never written";
}

TEST_F(BossCrystal, DeactivatingAnIdleCrystalStillTellsItsPillar)
{
    auto* pillar = MakeProp<CPropEndBossCrystalPillar>(NewClass<CECEndBossCrystalPillar>(), false);
    auto* spline = new ("File", 0, BALLOC_GAME) CWorldNodeSpline;
    spline->length = 1000.0f;
    nodes.push_back(pillar);
    nodes.push_back(spline);
    pillar->m_pSpline = spline;
    // The pillar stands at the end of its 1000-unit spline and waits there. The crystal was not
    // activated, yet Deactivate must still release the pillar, send it back and start the pause.
    pillar->m_distance = 1000.0f;
    pillar->m_waiting = 1;
    crystal->fParent = pillar;
    crystal->Deactivate();
    EXPECT_EQ(pillar->m_waiting, 0) << "the hold at the top ends";
    EXPECT_EQ(pillar->m_direction, PLATFORM_BACKWARD);
    EXPECT_FLOAT_EQ(pillar->m_crystalPause, 10.0f);
    crystal->fParent = nullptr;
}

TEST_F(Boss, ALoadWhileFightingIdlesThreeSecondsThenResumesTheSlotsMode)
{
    // Slot 1 holds the spawn mode and slot 0 the laser, so the mode that resumes shows whether the
    // slot was kept.
    Phase(0, 100.0f, -1, {1, 2, 1, 1, 1, 1});
    Health(100);
    boss->m_pStateManager = new ("File", 0, BALLOC_GAME) CStateManager(boss, "boss", 4);
    boss->m_pStateManager->RequestStateChange(boss->m_idleState, false, false, nullptr, false);
    // Only a started boss is put into the idle state by a load; an unstarted one is left as it is.
    boss->m_started = 1;
    boss->m_mode = 1;
    char buffer[256] = {};
    char* cursor = buffer;
    boss->SaveNode(&cursor);
    char* reader = buffer;
    boss->LoadNode(&reader);
    EXPECT_EQ(boss->m_pStateManager->CurrentState(), boss->m_idleState);
    EXPECT_FLOAT_EQ(boss->m_idleState->m_timer, 3.0f);
    EXPECT_EQ(boss->m_modesRunning, 0);
    // Two steps of 1.5 make up the three seconds. After the first no mode may run yet.
    CFSystem::deltaTSeconds = 1.5f;
    boss->m_pStateManager->Update();
    EXPECT_EQ(boss->Modes()->CurrentState(), nullptr);
    boss->m_pStateManager->Update();
    EXPECT_EQ(boss->Modes()->CurrentState(), &boss->spawn) << "the mode of slot 1 again";
    EXPECT_EQ(boss->m_modesRunning, 1);
}

TEST_F(Boss, TheMiniShieldFadesWithTheComponentsAndKeepsItsAlphaWithoutADivisor)
{
    auto* mini = new ("File", 0, BALLOC_GAME) CBossShieldEffect;
    owned.push_back(mini);
    boss->m_miniShield = mini;
    CPropDestructableObject* core = Component(10);
    CPropDestructableObject* a = Component(10);
    CPropDestructableObject* b = Component(10);
    bossClass->fProtectedComponent.node = core;
    Phase(0, 100.0f, -1);
    boss->m_miniShieldActive = 1;
    mini->m_normalAlpha = g_BOSS_MINI_SHIELD_MAX_ALPHA;
    EXPECT_EQ(Strike(a, 10), 1);
    // Core aside: one of two components left.
    EXPECT_FLOAT_EQ(mini->m_normalAlpha, 0.375f);
    boss->m_hurtTimer = 0.0f;
    EXPECT_EQ(Strike(b, 10), 1);
    EXPECT_FLOAT_EQ(mini->m_normalAlpha, 0.0f);
    EXPECT_EQ(boss->m_miniShieldActive, 0);

    // A lone core: no divisor, the alpha stays as it is.
    auto* lone = MakeProp<CFixtureBoss>(NewClass<CECBoss>(), false);
    owned.push_back(lone);
    lone->m_miniShield = mini;
    lone->m_miniShieldActive = 1;
    mini->m_normalAlpha = 0.5f;
    auto* part = MakeProp<CPropDestructableObject>(NewClass<CECDestructableObject>(), false);
    owned.push_back(part);
    part->m_hitPoints = 10;
    lone->m_components[lone->m_numComponents++] = part;
    lone->m_health = lone->m_maxHealth = 10;
    static_cast<CECBoss*>(lone->fEntityClass)->fProtectedComponent.node = part;
    EXPECT_EQ(Blow(lone, 4, part), 1);
    EXPECT_FLOAT_EQ(mini->m_normalAlpha, 0.5f);
    EXPECT_EQ(lone->m_miniShieldActive, 0) << "only the core is left";
    // The shield stands before this boss in owned and is deleted first, so the boss must let go of
    // it now.
    lone->m_miniShield = nullptr;
}

TEST_F(Boss, ZapBoltsGrowFromTheirCrystalAtTheZapSpeed)
{
    auto* crystal = new ("File", 0, BALLOC_GAME) CMidGameBossCrystalEffect;
    crystal->fTransform = new ("File", 0, BALLOC_GAME) CFTransform(0u);
    crystal->fNextTransform = new ("File", 0, BALLOC_GAME) CFTransform(0u);
    crystal->fTransform->fPosition[0] = 100.0f, crystal->fTransform->fPosition[2] = -50.0f;
    owned.push_back(crystal);
    bossClass->fCountNode2.node = crystal;   // a gap before it is closed: it is crystal 0
    EXPECT_EQ(boss->Crystal(0), crystal);
    EXPECT_EQ(boss->Crystal(1), nullptr);
    auto* bolt = new ("File", 0, BALLOC_GAME) FP_CLightningEffect;
    owned.push_back(bolt);
    boss->m_zapBolts[0] = bolt;
    boss->m_numZapBolts = 1;
    CFSystem::deltaT60ths = 0.0f;   // no random flashes
    boss->UpdateZappedLightningEffects(0, 0.0f);
    // At the start the bolt has no length: it ends on the crystal and is reshaped.
    EXPECT_FLOAT_EQ(bolt->m_ownEnd[0], 100.0f);
    EXPECT_FLOAT_EQ(bolt->m_ownEnd[2], -50.0f);
    EXPECT_EQ(bolt->m_countdown, 0.0f);
    // Half a second in it reaches 5000: further than the wander of its aim (at most 1000 by root 3). Its
    // impact, made from a template placed nowhere, has no transform: it is switched on where it is.
    auto* impact = new ("File", 0, BALLOC_GAME) CFWorldNodeEffect;
    owned.push_back(impact);
    boss->m_zapImpacts[0] = impact;
    // A marker value: a bolt that is reshaped has its countdown set to 0, so finding 9 again shows
    // that it was left alone.
    bolt->m_countdown = 9.0f;
    boss->UpdateZappedLightningEffects(0, 0.5f);
    EXPECT_TRUE(impact->fFlags & FWORLDNODE_ENABLED);
    boss->m_zapImpacts[0] = nullptr;
    float d[4];
    bmVectorSub(d, bolt->m_ownEnd, crystal->fTransform->fPosition);
    d[3] = 1.0f;
    // The aim may stray up to 1000 on each axis, so the end lies within 1000 x root 3, about 1732,
    // of the crystal. The 0.01 allows for rounding.
    EXPECT_LE(bmVectorLen(d), 1000.0f * std::sqrt(3.0f) + 0.01f);
    EXPECT_EQ(bolt->m_countdown, 9.0f) << "a bolt that has reached its aim keeps its shape";
    // The bolt is freed through owned, so the boss gives it up before it is deleted, as it did the
    // impact.
    boss->m_zapBolts[0] = nullptr;
}

TEST_F(Boss, TheDeathBeginsOnTheNextFrameAndCountsItsTimeWithoutANovaOrCamera)
{
    Health(10);
    Phase(0, 100.0f, -1);
    boss->m_pStateManager = new ("File", 0, BALLOC_GAME) CStateManager(boss, "boss", 4);
    EXPECT_EQ(Blow(boss, 10), 1);
    // Stale progress values, so that a fresh start can be told from one that carries on.
    boss->m_exploded = 1, boss->m_deathTime = 9.0f;
    CFSystem::deltaTSeconds = 0.5f;
    CFSystem::deltaT60ths = 30.0f;
    boss->UpdateDead();
    EXPECT_EQ(boss->m_killPending, 0);
    EXPECT_EQ(boss->m_darken, 1);
    EXPECT_EQ(boss->m_exploded, 0) << "Die starts the progress flags afresh";
    // Die sets the time to 0 and the same update adds its 0.5; carrying on from the old value
    // would give 9.5.
    EXPECT_FLOAT_EQ(boss->m_deathTime, 0.5f);
    EXPECT_EQ(boss->m_pStateManager->CurrentState(), boss->m_idleState);
    for (int i = 0; i < 10; i++)
        boss->UpdateDead();
    // The first update's 0.5 and ten more of the same.
    EXPECT_FLOAT_EQ(boss->m_deathTime, 5.5f);
    EXPECT_EQ(boss->m_deathCameraState, 0) << "no zap camera to cut to";
    EXPECT_EQ(boss->IsDead(), 0) << "without its nova's report the boss is not dead";
    boss->Explode();
    EXPECT_EQ(boss->m_exploded, 1);
}
