// The destructible prop made in code: what damage it takes and refuses, its
// stages, a boss's veto, its deaths by death mode, its shards drawn from a
// fixed seed, its checkpoint record in each death state, the damaging
// relative and the dangerous object by character kind.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "Enemies/CPropBoss.h"
#include "Game/Props/PlatformTestEnv.h"
#include "GameSchema/fEntityClasses.h"
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "Props/CPropDangerousObject.h"
#include "Props/CPropDestructableObject.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSystem.h"

namespace {

// A destructible that records the actors it swaps to instead of loading them.
class CRecordingDestructable : public CPropDamagingDestructableObject {
public:
    // Each request is noted in the order it came, so a test can check which stage actor was asked
    // for and that a skipped stage asked for none.
    void SwapToActor(unsigned int crc) override { swaps.push_back(crc); }
    std::vector<unsigned int> swaps;
};

// A boss without modes.
class CModelessBoss : public CPropBoss {
public:
    // No mode has a state here, so the boss can stand in a test without any state objects of its
    // own.
    CState* FindStateForMode(int) override { return nullptr; }
};

struct Destructables : PlatformTest {
    // Nodes put in extraNodes belong to this fixture and go first, while everything PlatformTest
    // set up still stands. Nodes pushed onto the base class's own lists must not be added here as
    // well, or they would be deleted twice.
    void TearDown() override
    {
        for (CFWorldNode* node : extraNodes)
            delete node;
        PlatformTest::TearDown();
    }
    // The baseline is a prop that any hit of 1 or more hurts, that leaves its wreck in view and
    // has neither stages nor shards. Each test then changes only the settings it is about.
    CECDamagingDestructableObject* Settings(uint32_t hitPoints)
    {
        auto* ec = NewClass<CECDamagingDestructableObject>();
        ec->fObjectHitPoints = hitPoints;
        ec->fSmallestDamage = 1;
        ec->fWreckLook = DESTRUCTABLE_STAYS;
        ec->fStageHitPoints1 = ec->fStageHitPoints2 = ec->fStageHitPoints3 = 0;
        ec->fShardCount = 0;
        ec->fShardActor1.crc = ec->fShardActor2.crc = ec->fShardActor3.crc = 0;
        ec->fDestroySound = ec->fRevealed = 0;
        return ec;
    }
    // A crate of the class; crates sharing a class each hold a reference to it.
    CRecordingDestructable* Crate(CECDamagingDestructableObject* ec)
    {
        // The insert fails from the second crate of a class on. The first crate takes over the
        // reference the class was made with, and only later ones add their own.
        if (!used.insert(ec).second)
            ec->AddRef();
        CRecordingDestructable* crate = PlaceProp<CRecordingDestructable>(ec);
        // Both flags are set by hand so that the death tests can watch the prop clear them.
        crate->fFlags |= FWORLDNODE_ENABLED | FWORLDNODE_SHOWN;
        return crate;
    }
    // Returns the prop's own answer, 1 for a hit taken and 0 for one refused. Damage may rewrite
    // the amount, so taken reports what is left in the record afterwards: 5 against 2 hit points
    // comes back as 2, while a refused 2 stays 2.
    static int Hit(CPropDestructableObject* crate, int amount, int* taken = nullptr,
                   CPropObjectBase* source = nullptr)
    {
        const float at[4] = {0, 0, 0, 1};
        SDamage damage = SDamage::Of(DAMAGEDBY_HIT, at, at);
        // Set after Of, so the amount of the test case counts and not the one that goes with the
        // cause.
        damage.m_amount = amount;
        damage.m_pSource = source;
        const int result = crate->Damage(&damage);
        if (taken)
            *taken = damage.m_amount;
        return result;
    }
    // The hit reaction ends: the current character's attack is over.
    void EndAttack(CPropDestructableObject* crate)
    {
        // This call provides the hero whose attack flag is cleared next, so it has to come first.
        // One update is then enough to bring a surviving prop from HIT back to ALIVE, ready for
        // another hit.
        CurrentCharacterOfClass(FENTITYCLASSID_PLAYABLECHARACTER);
        hero->m_attackActive = 0;
        Run(crate, 1, 1.0f / 60.0f);
    }
    std::vector<CFWorldNode*> extraNodes;
    std::set<CFEntityClass*> used;
};

// In the table, result is what Damage returns, taken the amount left in the record, and left the
// hit points afterwards. A prop with hit points to spare goes to HIT; one brought to 0 goes
// straight to DEAD, because its wreck stays.
TEST_F(Destructables, DamageIsCappedByHitPointsAndRefusedBelowTheMinimumOrDuringTheSameAttack)
{
    struct Case {
        const char* name;
        uint32_t hitPoints, smallest;
        int amount;
        int result, taken, left, state;
    } cases[] = {
        {"one hit point dies at the first hit", 1, 1, 1, 1, 1, 0, DESTRUCTABLE_DEAD},
        {"amount cut to the hit points left", 2, 1, 5, 1, 2, 0, DESTRUCTABLE_DEAD},
        {"below the minimum", 5, 3, 2, 0, 2, 5, DESTRUCTABLE_ALIVE},
        {"a plain hit", 5, 1, 2, 1, 2, 3, DESTRUCTABLE_HIT},
    };
    for (const Case& c : cases) {
        auto* ec = Settings(c.hitPoints);
        ec->fSmallestDamage = c.smallest;
        CRecordingDestructable* crate = Crate(ec);
        int taken = 0;
        EXPECT_EQ(Hit(crate, c.amount, &taken), c.result) << c.name;
        EXPECT_EQ(taken, c.taken) << c.name;
        EXPECT_EQ(crate->m_hitPoints, c.left) << c.name;
        EXPECT_EQ(crate->m_deathState, c.state) << c.name;
        EXPECT_EQ(crate->IsDead(), c.left <= 0) << c.name;
    }

    CRecordingDestructable* crate = Crate(Settings(5));
    CurrentCharacterOfClass(FENTITYCLASSID_PLAYABLECHARACTER);
    // The running attack is what keeps the crate in HIT over the updates below. With the flag at 0
    // the first update would end the reaction and the second hit would be taken.
    hero->m_attackActive = 1;
    ASSERT_EQ(Hit(crate, 1), 1);
    Run(crate, 3, 1.0f / 60.0f);   // the punch still runs
    EXPECT_EQ(Hit(crate, 1), 0) << "a second hit of one attack";
    EXPECT_EQ(crate->m_hitPoints, 4);
    EndAttack(crate);
    EXPECT_EQ(crate->m_deathState, DESTRUCTABLE_ALIVE);
    EXPECT_EQ(Hit(crate, 1), 1);
}

TEST_F(Destructables, OneStagePerHitDeepestFirstAndOnlyWithAFirstStageActor)
{
    auto* ec = Settings(10);
    // A stage is reached at or below its hit points: with 8, 5 and 2, a prop with exactly 8 left
    // is already in stage 1.
    ec->fStageHitPoints1 = 8, ec->fStageHitPoints2 = 5, ec->fStageHitPoints3 = 2;
    ec->fStageActor1.crc = 0x111, ec->fStageActor2.crc = 0x222, ec->fStageActor3.crc = 0x333;
    CRecordingDestructable* deep = Crate(ec);
    // 10 - 9 leaves 1, which is under all three limits. The deepest stage wins, so a single swap
    // goes straight to the third actor.
    ASSERT_EQ(Hit(deep, 9), 1);
    EXPECT_EQ(deep->m_hitPoints, 1);
    EXPECT_EQ(deep->m_damageStage, 3);
    EXPECT_EQ(deep->swaps, std::vector<unsigned int>{0x333}) << "stages 1 and 2 never shown";

    CRecordingDestructable* steps = Crate(ec);
    const int hits[] = {2, 1, 2, 3};   // 8, 7, 5, 2 hit points left
    const int stages[] = {1, 1, 2, 3};
    // The reaction has to end after every hit, or the next one would be refused as part of the
    // same attack. The second hit, from 8 to 7, stays in stage 1 and asks for no swap, hence four
    // hits but three actors.
    for (int i = 0; i < 4; i++) {
        ASSERT_EQ(Hit(steps, hits[i]), 1);
        EndAttack(steps);
        EXPECT_EQ(steps->m_damageStage, stages[i]) << "hit " << i;
    }
    EXPECT_EQ(steps->swaps, (std::vector<unsigned int>{0x111, 0x222, 0x333}));

    // The limits are the same, but only the second and third stages have an actor. The hit leaves
    // 1 hit point, deep in stage 3, yet the stage stays 0: the first actor decides whether the
    // prop has stages at all.
    auto* noFirst = Settings(10);
    noFirst->fStageHitPoints1 = 8, noFirst->fStageHitPoints2 = 5, noFirst->fStageHitPoints3 = 2;
    noFirst->fStageActor2.crc = 0x222, noFirst->fStageActor3.crc = 0x333;
    CRecordingDestructable* plain = Crate(noFirst);
    Hit(plain, 9);
    EXPECT_EQ(plain->m_damageStage, 0);
    EXPECT_TRUE(plain->swaps.empty());
}

TEST_F(Destructables, ABossThatSaysNoKeepsItsComponentWholeAndRammersHarmless)
{
    // The boss's core under its mini shield is refused.
    auto* bossClass = NewClass<CECBoss>();
    auto* boss = MakeProp<CModelessBoss>(bossClass, false);
    extraNodes.push_back(boss);
    CRecordingDestructable* part = Crate(Settings(4));
    // The refusal is set up from three sides: the part is attached to the boss, the boss's class
    // names it as the protected component, and the mini shield is up.
    part->fAttachedTo = boss;
    bossClass->fProtectedComponent.node = part;
    boss->m_miniShieldActive = 1;
    int taken = 0;
    EXPECT_EQ(Hit(part, 3, &taken), 0);
    EXPECT_EQ(part->m_hitPoints, 4);
    EXPECT_EQ(part->m_deathState, DESTRUCTABLE_ALIVE);

    // An enemy ramming it fast does nothing to a boss's component, 3 of projectile damage to another prop.
    auto* enemyClass = NewClass<CECPropBodyBase>();
    // Only the class id makes this plain prop an enemy to the part it rams.
    enemyClass->fId = FENTITYCLASSID_MASTERENEMY;
    auto* enemy = MakeProp<CPropObjectBase>(enemyClass, true);
    // The main body pointer is aimed at the enemy's own body before GetMainBody is used to give it
    // a speed.
    enemy->fMainBody = reinterpret_cast<_TBBody**>(&enemy->fBody);
    platforms.push_back(enemy);
    nodes.push_back(enemy);
    enemy->GetMainBody()->velocity[0] = 300.0f;
    _TBSimulationCollision c = {};
    part->CollidedWith(FENTITYCLASSID_MASTERENEMY, enemy, &c, 1);
    EXPECT_EQ(part->m_hitPoints, 4);
    // Once detached, the part no longer has a boss to ask, and the same ram at 300 costs it 3 of
    // its 4 hit points.
    part->fAttachedTo = nullptr;
    part->CollidedWith(FENTITYCLASSID_MASTERENEMY, enemy, &c, 1);
    EXPECT_EQ(part->m_hitPoints, 1);
    // The ram left the part in HIT. Without ending that, the next ram would be refused for the
    // running reaction and the test would say nothing about the speed limit.
    EndAttack(part);
    enemy->GetMainBody()->velocity[0] = 250.0f;   // not above the speed
    part->CollidedWith(FENTITYCLASSID_MASTERENEMY, enemy, &c, 1);
    EXPECT_EQ(part->m_hitPoints, 1);
    part->fAttachedTo = nullptr;
}

TEST_F(Destructables, DeathModesFadeStayOrChangeNothing)
{
    auto* fades = Settings(1);
    fades->fWreckLook = DESTRUCTABLE_FADES;
    CRecordingDestructable* crate = Crate(fades);
    Hit(crate, 1);
    EXPECT_EQ(crate->m_deathState, DESTRUCTABLE_FADING);
    EXPECT_FLOAT_EQ(crate->m_fadeCounter, 30.0f);
    // The counter starts at 30 and loses one per update at 60 frames a second, and the opacity is
    // the share left: 15 of 30 is 0.5. After 30 updates it is exactly 0, and the 31st takes it
    // below and ends the fade.
    Run(crate, 15, 1.0f / 60.0f);
    EXPECT_NEAR(crate->m_opacity, 0.5f, 1e-4f);
    Run(crate, 15, 1.0f / 60.0f);   // at 0: not yet below
    EXPECT_EQ(crate->m_deathState, DESTRUCTABLE_FADING);
    Run(crate, 1, 1.0f / 60.0f);
    EXPECT_EQ(crate->m_deathState, DESTRUCTABLE_DEAD);
    Run(crate, 1, 1.0f / 60.0f);   // no shards: disabled and hidden
    EXPECT_FALSE(crate->fFlags & FWORLDNODE_ENABLED);
    EXPECT_FALSE(crate->fFlags & FWORLDNODE_SHOWN);

    CRecordingDestructable* stays = Crate(Settings(1));
    Hit(stays, 1);
    Run(stays, 1, 1.0f / 60.0f);
    EXPECT_FALSE(stays->fFlags & FWORLDNODE_ENABLED);
    EXPECT_TRUE(stays->fFlags & FWORLDNODE_SHOWN) << "mode 0 leaves the wreck in view";

    auto* unknown = Settings(1);
    // 7 is none of the known wreck looks. The hit still takes the last hit point and returns 1,
    // and IsDead goes by hit points and not by the death state, so the prop is dead while its
    // state says ALIVE.
    unknown->fWreckLook = 7;
    CRecordingDestructable* odd = Crate(unknown);
    EXPECT_EQ(Hit(odd, 1), 1);
    EXPECT_EQ(odd->m_deathState, DESTRUCTABLE_ALIVE) << "an unknown death mode changes no state";
    EXPECT_TRUE(odd->IsDead());
}

TEST_F(Destructables, TheScriptDestroysAPropOutrightAndAsksWhetherItIsDead)
{
    CRecordingDestructable* crate = Crate(Settings(5));
    CFIsDestructableObjectDead asked;
    asked.fObject.node = crate;
    EXPECT_EQ(IsDestructableObjectDead(&asked), 0u);
    CFDestroyDestructableObject destroy;
    destroy.fObject.node = crate;
    // All 5 hit points go in one call, with no damage record from the caller. The same question
    // block is then asked again and now answers 1.
    DestroyDestructableObject(&destroy);
    EXPECT_EQ(crate->m_hitPoints, 0);
    EXPECT_EQ(crate->m_deathState, DESTRUCTABLE_DEAD);
    EXPECT_EQ(IsDestructableObjectDead(&asked), 1u);
    asked.fObject.node = nullptr;
    EXPECT_EQ(IsDestructableObjectDead(&asked), 0u) << "a missing node is not a dead prop";
}

TEST_F(Destructables, ShardsFlyAtTheShardSpeedFadeOverTheSecondHalfAndGo)
{
    auto* ec = Settings(1);
    ec->fShardCount = 4;
    ec->fShardActor1.crc = 0xA1, ec->fShardActor2.crc = 0xA2;   // two actors: indices 0 and 1
    // Speed and radius are given in units of 100: 10 becomes 1000 and 0.5 becomes 50. Equal life
    // limits make each shard live exactly 2 seconds whatever is drawn.
    ec->fShardSpeed = 10.0f;
    ec->fShardRadius = 0.5f;
    ec->fShardLifeMin = 2.0f, ec->fShardLifeMax = 2.0f;
    CRecordingDestructable* crate = Crate(ec);
    ASSERT_EQ(crate->m_numShards, 4);
    EXPECT_EQ(crate->m_numShardActors, 2);
    EXPECT_FLOAT_EQ(crate->m_shardGeometry.radius, 50.0f);
    EXPECT_FLOAT_EQ(crate->m_shardGeometry.mass, 25.0f);

    // The draws of one shard: angle, two fractions, three angles, the actor, the life.
    bHoldRand = 12345u;
    uint32_t seed = 12345u;
    auto draw = [&] { return int(((seed = seed * 214013u + 2531011u) >> 16) & 0x7FFF); };
    for (int i = 0; i < 6; i++)
        draw();
    // The seventh draw, taken modulo the two actors, picks the first shard's actor. If the order
    // of draws when a shard is made changes, the loop above has to follow.
    const int firstActor = draw() % 2;
    Hit(crate, 1);
    Run(crate, 1, 1.0f / 60.0f);
    ASSERT_EQ(crate->m_deathState, DESTRUCTABLE_SHARDS);
    EXPECT_EQ(crate->m_numLiveShards, 4);
    EXPECT_EQ(crate->m_pShards[0].actorIndex, firstActor);
    for (int i = 0; i < 4; i++) {
        const SDestructableShard& s = crate->m_pShards[i];
        EXPECT_NEAR(bmVectorLen(s.body.velocity), 1000.0f, 0.5f) << i;
        EXPECT_NEAR(s.body.position[1], 55.0f, 1e-3f) << "raised by 55";
        EXPECT_FLOAT_EQ(s.lifeTotal, 2.0f);
        EXPECT_TRUE(s.actorIndex == 0 || s.actorIndex == 1);
    }
    EXPECT_FALSE(crate->fPollingFlags & FNODEPOLL_TESTVISIBILITY) << "shards draw while the prop is out of view";
    // A wreck without shards is disabled at its next update; this one must stay enabled so that
    // its shards go on being updated.
    EXPECT_TRUE(crate->fFlags & FWORLDNODE_ENABLED);

    // Opacity is the life left over half the total life, held at 1: 1 / 1 here, then 0.5 / 1. The
    // exact values also show that the update which made the shards took nothing off their life.
    Run(crate, 4, 0.25f);   // 1 s left of 2: still opaque
    EXPECT_FLOAT_EQ(crate->m_pShards[0].opacity, 1.0f);
    Run(crate, 2, 0.25f);   // 0.5 s left: half
    EXPECT_FLOAT_EQ(crate->m_pShards[0].opacity, 0.5f);
    Run(crate, 2, 0.25f);   // gone
    EXPECT_EQ(crate->m_numLiveShards, 0);
    EXPECT_TRUE(crate->fPollingFlags & FNODEPOLL_TESTVISIBILITY) << "the last shard switches the test back on";
    Run(crate, 1, 0.25f);
    EXPECT_FALSE(crate->fFlags & FWORLDNODE_ENABLED);

    auto* noActor = Settings(1);
    noActor->fShardCount = 4;
    EXPECT_EQ(Crate(noActor)->m_numShards, 0) << "a shard count without a shard actor makes no shards";
}

TEST_F(Destructables, TheRecordBringsBackAliveOrPlainlyDeadInEachDeathState)
{
    auto* ec = Settings(3);
    ec->fShardCount = 2;
    ec->fShardActor1.crc = 0xA1;
    ec->fShardLifeMin = ec->fShardLifeMax = 5.0f;
    struct Case {
        int state;
        int saved;
    } cases[] = {{DESTRUCTABLE_ALIVE, DESTRUCTABLE_ALIVE}, {DESTRUCTABLE_HIT, DESTRUCTABLE_ALIVE},
                 {DESTRUCTABLE_FADING, DESTRUCTABLE_DEAD}, {DESTRUCTABLE_DEAD, DESTRUCTABLE_DEAD},
                 {DESTRUCTABLE_SHARDS, DESTRUCTABLE_DEAD}};
    for (const Case& c : cases) {
        CRecordingDestructable* saved = Crate(ec);
        // A fresh crate of this class has 3 hit points and stage 0, so 2 and 1 can only have come
        // from the record.
        saved->m_hitPoints = 2;
        saved->m_damageStage = 1;
        saved->m_deathState = c.state;
        CRecordingDestructable* loaded = Crate(ec);
        // In this case the loading crate has shards of its own in flight. Loading has to drop them
        // and switch the visibility test back on, as the checks at the end of the loop demand.
        if (c.state == DESTRUCTABLE_SHARDS) {
            loaded->CreateShards();
            ASSERT_EQ(loaded->m_numLiveShards, 2);
        }
        alignas(4) char buffer[64] = {};
        SaveAndLoad(saved, loaded, buffer);
        EXPECT_EQ(loaded->m_deathState, c.saved) << c.state;
        EXPECT_EQ(loaded->m_hitPoints, 2) << c.state;
        EXPECT_EQ(loaded->m_damageStage, 1) << c.state;
        EXPECT_EQ(loaded->m_numLiveShards, 0) << c.state;
        EXPECT_TRUE(loaded->fPollingFlags & FNODEPOLL_TESTVISIBILITY);
    }
    // Cut short after the state: the rest keeps its value.
    CRecordingDestructable* saved = Crate(ec);
    saved->m_hitPoints = 1;
    saved->m_deathState = DESTRUCTABLE_DEAD;
    CRecordingDestructable* loaded = Crate(ec);
    alignas(4) char buffer[64] = {};
    char* cursor = buffer;
    saved->SaveNode(&cursor);
    // Without the stage and half the hit points: the state is read, the rest keeps its value.
    const char* before = SetCheckpointRecordEnd(cursor - 6);
    cursor = buffer;
    loaded->LoadNode(&cursor);
    // The earlier end is put back at once, or later loads would be measured against an address in
    // this local buffer. The loaded crate keeps its fresh 3 hit points, so a value only half
    // inside the record is not taken.
    SetCheckpointRecordEnd(before);
    EXPECT_EQ(loaded->m_deathState, DESTRUCTABLE_DEAD);
    EXPECT_EQ(loaded->m_hitPoints, 3);
}

TEST_F(Destructables, TheDamagingKindHurtsTheMainCharacterThatDestroysIt)
{
    auto* ec = Settings(2);
    // Damage is dealt in whole points, so 2.7 arrives as 2.
    ec->fDamageDealt = 2.7f;
    CRecordingDestructable* crate = Crate(ec);
    auto* main = new ("File", 0, BALLOC_GAME) CHurtCharacter;
    extraNodes.push_back(main);
    characters->m_pMainCharacter = main;
    Hit(crate, 1, nullptr, main);
    EXPECT_TRUE(main->taken.empty()) << "not destroyed yet";
    // Without this the second hit would be refused and the crate would never reach 0.
    EndAttack(crate);
    Hit(crate, 1, nullptr, main);
    ASSERT_EQ(main->taken.size(), 1u);
    EXPECT_EQ(main->taken[0].m_cause, DAMAGEDBY_DANGEROUSOBJECT);
    EXPECT_EQ(main->taken[0].m_amount, 2);
    EXPECT_EQ(main->taken[0].m_pSource, crate);
    // The character is deleted in TearDown, so the manager must not keep pointing at it.
    characters->m_pMainCharacter = nullptr;
}

TEST_F(Destructables, TheDangerousObjectHurtsPlayerCharactersOfItsKindAwayFromItself)
{
    // A filter of 0 hurts player characters of either kind, and 2 only those of kind 2. The last
    // row is no player character at all and is spared even without a filter.
    struct Case {
        uint32_t filter, kind;
        bool player, hurt;
    } cases[] = {{0, 1, true, true}, {0, 2, true, true}, {2, 2, true, true}, {2, 1, true, false},
                 {0, 0, false, false}};
    for (const Case& c : cases) {
        auto* ec = NewClass<CECDangerousObject>();
        ec->fCharacterFilter = c.filter;
        CPropDangerousObject* spikes = PlaceProp<CPropDangerousObject>(ec);
        EXPECT_FALSE(spikes->GetMainBody()->flags & BBODYFLAG_MOVING);
        CFEntityClass* otherClass;
        if (c.player) {
            auto* pc = NewClass<CECPlayableCharacter>();
            pc->fPlayableCharacterType = c.kind;
            otherClass = pc;
        } else {
            otherClass = NewClass<CECPropBodyBase>();
        }
        auto* other = MakeProp<CHurtProp>(otherClass, false);
        extraNodes.push_back(other);
        _TBSimulationCollision hit = {};
        hit.collision.point[0] = 30.0f, hit.collision.point[1] = 40.0f;
        EXPECT_EQ(spikes->CollidedWith(otherClass->fId, other, &hit, 1), 1);
        _TBSimulationContact touch = {};
        spikes->InContactWith(otherClass->fId, other, &touch, 1);
        // One damage comes from the collision and one from the contact. A spared prop gets
        // neither, although CollidedWith returns 1 all the same.
        ASSERT_EQ(other->damages.size(), c.hurt ? 2u : 0u) << c.filter << " " << c.kind;
        if (!c.hurt)
            continue;
        EXPECT_EQ(other->damages[0].m_cause, DAMAGEDBY_DANGEROUSOBJECT);
        EXPECT_EQ(other->damages[0].m_amount, SDamage::GetDamage(DAMAGEDBY_DANGEROUSOBJECT));
        // The push runs from the prop at the origin to the collision point (30, 40), which is 50
        // away: 30 / 50 and 40 / 50.
        EXPECT_FLOAT_EQ(other->damages[0].m_direction[0], 0.6f);
        EXPECT_FLOAT_EQ(other->damages[0].m_direction[1], 0.8f);
        EXPECT_EQ(other->damages[0].m_pSource, spikes);
    }
}

}   // namespace
