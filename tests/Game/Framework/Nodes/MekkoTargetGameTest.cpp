// The robot rival's target game, driven step by step: the pool sized and
// count B raised at fix-up (the classes left as they are), a wave chain that
// loops walked once, a kill-target-0 wave ending after count A hits across
// cycles, points sharing a class keeping masks of their own, the grouped
// walk ending past the highest group, punches by reach, a target that would
// appear next to the character going down unseen, the results (a first best
// score unlocks the card without the high-score message, the attempts run
// out into a won round), the one-dot payout, and the record then a reset.
#include <gtest/gtest.h>

#include "Framework/Nodes/CMekkoTargetManager.h"
#include "Framework/Nodes/CPropMekkoTarget.h"
#include "Game/Props/PlatformTestEnv.h"
#include "GameSchema/fEntityClasses.h"
#include "bInput/bInput.h"
#include "Framework/Modes/CMode_Game.h"
#include "feCore/CFTransform.h"

namespace {

struct TargetGame : PlatformTest {
    CMekkoTargetManager* gallery = nullptr;   // (the collectibles manager is PickUpTest::manager)
    CECMekkoTargetManager* managerClass = nullptr;
    std::vector<CFWorldNode*> points;

    void SetUp() override
    {
        PlatformTest::SetUp();
        CurrentCharacterOfClass(FENTITYCLASSID_GULPO);
        const float away[3] = {0.0f, 0.0f, 100000.0f};
        auto* at = new ("File", 0, BALLOC_GAME) CFTransform(away, FTRANSFORM_ORIENTED);
        hero->SetTransform(at);
        at->Release();
        managerClass = NewClass<CECMekkoTargetManager>();
        managerClass->fManagerByte1 = 10;
        managerClass->fManagerByte2 = 50;
        gallery = At<CMekkoTargetManager>(0.0f, 0.0f, 0.0f);
        gallery->fEntityClass = managerClass;
    }
    void TearDown() override
    {
        // The fixture frees the nodes: none frees its children or unlinks from a parent.
        for (CFWorldNode* node : nodes)
            node->fFirstChild = node->fParent = node->fNextSibling = node->fPrevSibling = nullptr;
        PlatformTest::TearDown();
    }
    // A point for the waves and sub-waves of the masks, in the group, its class shared when given.
    CFWorldNode* Point(float x, uint32_t waves, uint32_t subWaves, int group = 0, CECMekkoTargetPoint* shared = nullptr)
    {
        CECMekkoTargetPoint* ec = shared;
        if (!ec) {
            ec = NewClass<CECMekkoTargetPoint>();
            ec->fWaves = waves;
            ec->fSubWaves = subWaves;
            ec->fPointNumber = int8_t(group);
        }
        auto* point = MakeProp<CHurtProp>(ec, false);
        const float at[3] = {x, 0.0f, 0.0f};
        auto* transform = new ("File", 0, BALLOC_GAME) CFTransform(at, FTRANSFORM_ORIENTED);
        point->SetTransform(transform);
        transform->Release();
        nodes.push_back(point);
        points.push_back(point);
        return point;
    }
    CECMekkoTargetWave* Wave(int a, int b, int kill, float lifetime = 3.0f)
    {
        auto* ec = NewClass<CECMekkoTargetWave>();
        ec->fSubWaveByte1 = uint8_t(a);
        ec->fSubWaveByte2 = uint8_t(b);
        ec->fSubWaveValue1 = lifetime;
        ec->fWaveByte = int8_t(kill);
        At<CFWorldNodeRefPoint>(0.0f, 0.0f, 0.0f)->fEntityClass = ec;
        return ec;
    }
    static CFWorldNode* NodeOf(CFEntityClass* ec, std::vector<CFWorldNode*>& nodes)
    {
        for (CFWorldNode* node : nodes)
            if (node->fEntityClass == ec)
                return node;
        return nullptr;
    }
    // Links the points under the gallery and runs its last fix-up pass with the first wave, filling the
    // pool with targets of the fixture's own (a copy needs a sector).
    void FixUp(CECMekkoTargetWave* first)
    {
        managerClass->fManagerNode1.node = NodeOf(first, nodes);
        auto* templateClass = NewClass<CECMekkoTarget>();
        managerClass->fManagerNode2.node = PlaceProp<CPropMekkoTarget>(templateClass);
        gallery->fFirstChild = points.empty() ? nullptr : points[0];
        for (size_t i = 0; i < points.size(); i++) {
            points[i]->fParent = gallery;
            points[i]->fNextSibling = points[(i + 1) % points.size()];
        }
        gallery->PostLoadFixup(level, fLastFixupPassNumber);
        for (int i = 1; i < gallery->m_poolSize; i++) {
            templateClass->AddRef();
            gallery->m_pPool[i] = PlaceProp<CPropMekkoTarget>(templateClass);
            gallery->m_pPool[i]->m_pManager = gallery;
        }
        gallery->m_pWave = first;
        gallery->m_pSubWave = first;
    }
    void Chain(CECMekkoTargetWave* from, CECMekkoTargetWave* to) { from->fWaveNode.node = NodeOf(to, nodes); }
    void Run(int frames, float dt)
    {
        CFSystem::deltaTSeconds = dt;
        CFSystem::deltaT60ths = dt * 60.0f;
        for (int i = 0; i < frames; i++) {
            for (int t = 0; t < gallery->m_poolSize; t++)
                gallery->m_pPool[t]->Update();
            gallery->Update();
        }
    }
    // Punches every target that is up.
    int PunchAll()
    {
        int hits = 0;
        for (int t = 0; t < gallery->m_cycleTargets; t++) {
            CPropMekkoTarget* target = gallery->m_pPool[t];
            if (target->IsDestructable()) {
                const float* at = target->fTransform->fPosition;
                const float fist[3] = {at[0] + 5.0f, at[1] + target->HitHeight(), at[2]};
                gallery->CheckCollisions(fist, 10.0f);
                hits += target->m_hit;
            }
        }
        return hits;
    }
};

constexpr uint32_t kAll = 0xFFFFFFFFu;

TEST_F(TargetGame, FixUpRaisesCountBKeepsTheClassesAndWalksALoopingChainOnce)
{
    for (int i = 0; i < 4; i++)
        Point(100.0f * i, kAll, kAll);
    CECMekkoTargetWave* first = Wave(3, 1, 2);    // B below A: raised to A
    CECMekkoTargetWave* second = Wave(2, 6, 0);   // kill target 0: count A sizes the pool
    Chain(first, second);
    Chain(second, first);   // a chain that comes back round
    FixUp(first);
    EXPECT_EQ(gallery->CountB(first), 3);
    EXPECT_EQ(first->fSubWaveByte2, 1) << "the class is not written";
    EXPECT_EQ(gallery->m_poolSize, 3);
    EXPECT_EQ(gallery->m_pointCount, 4);
    EXPECT_EQ(gallery->m_waveCount, 2) << "the chain that comes back round is walked once";
    // The cycle asks for A + rand % (B - A + 1) = 3 targets, never a modulo by 0.
    gallery->StartCurrentWave();
    gallery->StartCurrentCycle();
    EXPECT_EQ(gallery->m_cycleTargets, 3);
    EXPECT_EQ(gallery->m_state, MEKKOGAME_PLAYING);
    // Back round the loop is no next wave: the game finishes.
    gallery->m_pWave = second;
    gallery->m_pSubWave = second;
    gallery->m_waveIndex = 1;
    gallery->AdvanceToNextWave();
    EXPECT_EQ(gallery->m_state, MEKKOGAME_RESULTS);
}

TEST_F(TargetGame, AKillTargetZeroWaveEndsAfterCountAHitsAcrossCycles)
{
    for (int i = 0; i < 3; i++)
        Point(1000.0f + 500.0f * i, kAll, kAll);
    CECMekkoTargetWave* wave = Wave(5, 5, 0);
    FixUp(wave);
    ASSERT_EQ(gallery->m_poolSize, 5);
    gallery->m_timeLeft = 100.0f;
    gallery->StartCurrentWave();
    gallery->StartCurrentCycle();
    EXPECT_EQ(gallery->m_cycleTargets, 3) << "no more than the valid points";
    Run(1, 0.01f);
    EXPECT_EQ(PunchAll(), 3);
    EXPECT_EQ(gallery->m_destroyedInWave, 3);
    EXPECT_FLOAT_EQ(gallery->m_score, 30.0f);
    EXPECT_EQ(gallery->m_state, MEKKOGAME_CYCLEOVER);
    // The hit points are out of this sub-wave: the next cycle has 5 - 3 = 2 asked and no point left, so
    // the gallery keeps the masks; the class's is untouched.
    EXPECT_EQ(gallery->m_available[0] & 0x80000000u, 0u);
    EXPECT_EQ(static_cast<CECMekkoTargetPoint*>(points[0]->fEntityClass)->fOpenSubWaves, 0u);
    gallery->InitPoints();   // as a new sub-wave would find them
    gallery->m_validPoints = gallery->CountNumPoints(0, 0);
    gallery->StartCurrentCycle();
    EXPECT_EQ(gallery->m_cycleTargets, 2) << "count A less those destroyed";
    Run(1, 0.01f);
    PunchAll();
    EXPECT_TRUE(gallery->EnoughTargetsDestroyedToEndWave());
    EXPECT_EQ(gallery->m_clockPaused, 1) << "the last wave ended: the clock stops";
}

TEST_F(TargetGame, PointsSharingAClassKeepMasksOfTheirOwn)
{
    auto* shared = NewClass<CECMekkoTargetPoint>();
    shared->fWaves = shared->fSubWaves = kAll;
    Point(1000.0f, 0, 0, 0, shared);
    shared->AddRef();   // one reference a holder
    Point(2000.0f, 0, 0, 0, shared);
    CECMekkoTargetWave* wave = Wave(1, 1, 0);
    FixUp(wave);
    gallery->StartCurrentWave();
    gallery->TargetDeactivated(1, points[0]);
    EXPECT_FALSE(gallery->IsPointValid(0, 0, 0)) << "the hit point is out";
    EXPECT_TRUE(gallery->IsPointValid(1, 0, 0)) << "its twin is not";
}

TEST_F(TargetGame, TheGroupedWalkEndsPastTheHighestGroup)
{
    Point(1000.0f, kAll, kAll, 0);
    Point(2000.0f, kAll, kAll, 2);
    CECMekkoTargetWave* wave = Wave(4, 4, 4);
    wave->fSubWaveByte3 = 1;   // grouped
    wave->fSubWaveValue3 = 0.5f;
    FixUp(wave);
    gallery->StartCurrentWave();
    EXPECT_EQ(gallery->m_highestGroup, 2);
    gallery->StartCurrentCycle();
    EXPECT_EQ(gallery->m_cycleTargets, 2) << "one a group; group 1 is empty";
    EXPECT_FLOAT_EQ(gallery->m_pPool[0]->m_delay, MEKKO_TARGET_MIN_DELAY);
    EXPECT_FLOAT_EQ(gallery->m_pPool[1]->m_delay, 0.5f) << "one stagger after the group that placed one";
    EXPECT_FLOAT_EQ(gallery->m_pPool[1]->m_lifetime, 3.0f + 0.5f - 1.0f) << "lifetime shrinks every group";
}

TEST_F(TargetGame, ATargetDueBesideTheCharacterGoesDownUnseen)
{
    Point(100.0f, kAll, kAll);
    CECMekkoTargetWave* wave = Wave(1, 1, 1);
    FixUp(wave);
    gallery->StartCurrentWave();
    gallery->m_timeLeft = 100.0f;
    hero->fTransform->SetPosition(100.0f, 500.0f, 250.0f);   // 250 away across the ground
    gallery->StartCurrentCycle();
    Run(1, 0.01f);
    CPropMekkoTarget* target = gallery->m_pPool[0];
    EXPECT_EQ(target->m_active, 0);
    EXPECT_EQ(target->fFlags & FWORLDNODE_SHOWN, 0u);
    EXPECT_EQ(gallery->m_destroyedInWave, 0) << "missed";
    EXPECT_EQ(gallery->m_state, MEKKOGAME_PAUSE) << "the cycle ended with nothing to wait for";
}

TEST_F(TargetGame, ResultsCardAttemptsAndTheOneDotPayout)
{
    CECMekkoTargetWave* wave = Wave(1, 1, 1);
    Point(100.0f, kAll, kAll);
    FixUp(wave);
    managerClass->fManagerShort = 100;
    managerClass->fManagerByte3 = 2;
    managerClass->fManagerValue2 = 0.5f;
    const auto results = [&](float score) {
        gallery->m_score = score;
        gallery->m_timeLeft = 0.0f;
        gallery->m_state = MEKKOGAME_RESULTS;
        gallery->m_resultShown = 0;
        Run(1, 0.1f);
    };
    results(40.0f);
    EXPECT_EQ(gallery->m_bestScore, 40);
    EXPECT_EQ(gallery->m_resultShown, 2) << "a first best score: straight to the verdict";
    EXPECT_EQ(gallery->m_failedAttempts, 1);
    EXPECT_EQ(gallery->m_passed, 0);
    EXPECT_EQ(gallery->m_won, 0);
    Run(60, 0.1f);
    EXPECT_EQ(gallery->m_state, MEKKOGAME_CHOICE);
    results(50.0f);
    EXPECT_EQ(gallery->m_resultShown, 1) << "a better score after a first: the high score first";
    Run(25, 0.1f);
    EXPECT_EQ(gallery->m_failedAttempts, 2);
    EXPECT_EQ(gallery->m_passed, 1) << "the attempts ran out: it passes anyway";
    EXPECT_EQ(gallery->m_won, 1);
}

TEST_F(TargetGame, ContinuingWithABestScoreOfZeroPaysOneDot)
{
    Point(100.0f, kAll, kAll);
    FixUp(Wave(1, 1, 1));
    managerClass->fManagerValue2 = 0.5f;
    CurrentCharacterOfClass(FENTITYCLASSID_GHOST);   // no hero to chomp the dots
    CFController& pad = CMode_Game::Get()->m_controllers.m_controller;
    ASSERT_TRUE(pad.fChannels && CONTROLLERCHANNEL_BUTTONRIGHT < pad.fChannelCount);
    gallery->m_state = MEKKOGAME_CHOICE;
    gallery->m_passed = 1;
    gallery->m_bestScore = 0;
    pad.fChannels[CONTROLLERCHANNEL_BUTTONRIGHT]->pressed = 1;
    Run(1, 0.01f);
    pad.fChannels[CONTROLLERCHANNEL_BUTTONRIGHT]->pressed = 0;
    EXPECT_EQ(gallery->m_state, MEKKOGAME_PAYOUT);
    EXPECT_EQ(gallery->m_dotsToPay, 1);
    const int dotsBefore = PickUpTest::manager->m_collected[COLLECTIBLETYPE_DOT];
    Run(1, 0.03f);
    EXPECT_EQ(PickUpTest::manager->m_collected[COLLECTIBLETYPE_DOT] - dotsBefore, 1);
    EXPECT_EQ(gallery->m_dotsToPay, 0);
    EXPECT_EQ(gallery->m_state, MEKKOGAME_PAYOUT) << "paid, and the level completes";
}

TEST_F(TargetGame, TheRecordRoundTripsThenResets)
{
    Point(100.0f, kAll, kAll);
    FixUp(Wave(1, 1, 1));
    gallery->m_won = 1;
    gallery->m_failedAttempts = 3;
    gallery->m_bestScore = 1234;
    gallery->m_state = MEKKOGAME_PLAYING;
    auto* other = At<CMekkoTargetManager>(0.0f, 0.0f, 0.0f);
    managerClass->AddRef();
    other->fEntityClass = managerClass;
    other->m_state = MEKKOGAME_PAUSE;
    alignas(16) char record[32];
    EXPECT_GT(SaveAndLoad(gallery, other, record), 0);
    EXPECT_EQ(other->m_won, 1);
    EXPECT_EQ(other->m_failedAttempts, 3);
    EXPECT_EQ(other->m_bestScore, 1234);
    EXPECT_EQ(other->m_state, MEKKOGAME_IDLE) << "then reset";
}

}   // namespace
