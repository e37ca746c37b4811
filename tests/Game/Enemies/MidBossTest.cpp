// The mid boss, its turret records, modes and body states, on a boss made in
// code in a level world's sector: a body, phases of chosen values, spawners,
// turret points in groups and a hero standing where each test puts him.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Cameras/CCameraManager.h"
#include "Cameras/CWorldNodeCamera.h"
#include "Enemies/CBossStates.h"
#include "Enemies/CGenericSpawner.h"
#include "Enemies/CMidBossStates.h"
#include "Enemies/CPropMidGameBoss.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/States/CStateManager.h"
#include "Game/Framework/Props/PropTestEnv.h"
#include "Props/CPropDestructableObject.h"
#include "bCollision/bSimulation/bBody.h"
#include "bDisplay/bView.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeParticleSystem.h"
#include "frRuntime/CFWorldNodeSimple.h"
#include "frRuntime/CFWorldSector.h"

namespace {

// Radians in one degree, so an angle of 30 degrees becomes 30 * kDegrees, about 0.524.
constexpr float kDegrees = BM_PI / 180.0f;

// The body states run on the manager SetUp gives the boss (Body()), the modes on the one Modes()
// returns. No test runs a frame loop: it sets the frame time with Frame, then calls Update on the
// boss, the modes, one state or one turret record by hand. A state moves a node through its next
// transform, so a test that needs the move to count calls Commit.
struct MidBoss : PropTest {
    CFWorldSector* sector = nullptr;
    CECMidgameBoss* bossClass = nullptr;
    CPropMidGameBoss* boss = nullptr;
    CHurtCharacter* hero = nullptr;
    CCharacterManager* characters = nullptr;

    // The base comes first because the sector is built on its level. If the base fails, the
    // assertion returns at once with every pointer still null, and gtest calls TearDown all the
    // same.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PropTest::SetUp());
        sector = new ("File", 0, BALLOC_ENGINE) CFWorldSector("World", nullptr, level);
        bossClass = NewClass<CECMidgameBoss>();
        boss = Add(MakeProp<CPropMidGameBoss>(bossClass, true), "boss");
        boss->m_pStateManager = new ("File", 0, BALLOC_GAME) CStateManager(boss, "boss", 4);
        hero = Add(MakeProp<CHurtCharacter>(nullptr, false), "hero");
        characters = new ("File", 0, BALLOC_GAME) CCharacterManager;
        // The hero the tests move about is the current character, so he has to be set here before
        // any mode or state looks for a target.
        characters->m_pCurrentCharacter = hero;
        // One sixtieth is the frame time for any test that sets none of its own, the hover test
        // for example.
        Frame(1.0f / 60.0f);
    }
    // Undoes SetUp backwards: the nodes go before the sector that links them, and both before the
    // base's level. The sector is null when SetUp stopped early, and its first node is null when
    // nothing was added.
    void TearDown() override
    {
        delete characters;
        if (sector && sector->fFirstNode)
            sector->fFirstNode->fDeleteNodeList();
        delete sector;
        PropTest::TearDown();
    }

    // Sets the same time in both units, since code may read either: 0.25 s is also 15 sixtieths.
    // Setting one without the other would let timers and motion disagree. It only sets the clock
    // and updates nothing.
    static void Frame(float seconds)
    {
        CFSystem::deltaTSeconds = seconds;
        CFSystem::deltaT60ths = seconds * 60.0f;
    }
    // The node in the sector (a child of the parent when given), named and found by its name.
    template <class Node>
    Node* Add(Node* node, const char* name, CFWorldNode* parent = nullptr)
    {
        node->InitNode();
        if (parent)
            sector->AttachChildNode(node, parent);
        else
            sector->AttachSiblingNode(node, nullptr);
        bkStringNPrintf(node->fName, sizeof node->fName, "%s", name);
        // Group copies this CRC into its member list, so a node has to go through Add before it
        // can be a group member. The CRC is of the lower-case name.
        node->fNameCRC = bkStringLwrCRC(name, 0);
        // Comes after the name and its CRC are set, as the tree is where the level finds its nodes
        // by name.
        level->fAddNodeToTree(node);
        return node;
    }
    static void Place(CFWorldNode* node, float x, float y, float z)
    {
        // Both transforms are set, so the node stands at the place now and a later Commit does not
        // throw it back to an old one.
        node->fNextTransform->SetPosition(x, y, z);
        node->fTransform->SetPosition(x, y, z);
    }
    // What the end of a frame does: the next transform becomes the current one.
    static void Commit(CFWorldNode* node) { node->fTransform->CopyValuesFrom(node->fNextTransform); }

    // A phase node of the class as phase i, with the mode values.
    CECMidGameBossPhase* Phase(int i, std::vector<int> modes)
    {
        // The index i runs from 0 to 2 and picks one of the class's three phase references. The
        // vector must hold at least BOSS_MODE_SLOTS values, since its index is not checked.
        auto* phase = NewClass<CECMidGameBossPhase>();
        for (int slot = 0; slot < BOSS_MODE_SLOTS; slot++)
            phase->fPhaseValues[slot] = modes[size_t(slot)];
        auto* node = Add(MakeProp<CPropObjectBase>(phase, false), i == 0 ? "phase1" : i == 1 ? "phase2" : "phase3");
        TFNodeReference* refs[] = {&bossClass->fPhase1, &bossClass->fPhase2, &bossClass->fPhase3};
        refs[i]->node = node;
        // The boss begins in its first phase, and these tests never call Start, so phase 0 is made
        // current here. A test that skips this has no phase class for FindStateForMode to read.
        if (i == 0)
            boss->m_phaseClass = phase;
        return phase;
    }
    // A group node whose members are the nodes.
    CFWorldNodeGroup* Group(const char* name, const std::vector<CFWorldNode*>& members)
    {
        auto* group = Add(new ("File", 0, BALLOC_GAME) CFWorldNodeGroup, name);
        // The group frees its member list.
        auto* crcs = static_cast<uint32_t*>(
            bkHeapCalloc(unsigned((members.size() + 1) * sizeof(uint32_t)), 0, "File", 0, FALLOC_RUNTIME_HEAP));
        // The group refers to its members by CRC and not by pointer. The zeroed array is one entry
        // longer than the list, so a 0 follows the last CRC and an empty group still gets an
        // array.
        for (size_t i = 0; i < members.size(); i++)
            crcs[i] = members[i]->fNameCRC;
        group->fMembers = crcs;
        group->fMemberCount = int32_t(members.size());
        // The index of the last member, not a count: three members give 2, and an empty group
        // gives -1.
        group->fLastMember = group->fMemberCount - 1;
        return group;
    }
    // A turret point of the class (its own when null) at the position.
    CFWorldNodeRefPoint* Point(const char* name, float x, float y, float z, CFEntityClass* cls = nullptr)
    {
        auto* point = Add(static_cast<CFWorldNodeRefPoint*>(level->ReturnParseNode(
                              FWORLDNODETYPE_REFPOINT, FWORLDNODESUBTYPE_DEFAULT, name, nullptr)),
                          name);
        // A shared class gets one reference per point; the caller lets go of its own.
        point->fEntityClass = cls ? cls : NewClass<CECMidGameBossTurretPoint>();
        // A class made just above comes with one reference, which the point keeps. Only a class
        // passed in needs another, or the first point to go would take it from the rest.
        if (cls)
            cls->AddRef();
        Place(point, x, y, z);
        return point;
    }
    CPropDestructableObject* Destructible(const char* name, CFEntityClass* cls)
    {
        // Both kinds of prop start disabled and hidden, so a flag found set later can only have
        // been set by the code under test.
        auto* prop = Add(MakeProp<CPropDestructableObject>(cls, false), name);
        prop->EnableNode(0);
        prop->ShowNode(0);
        return prop;
    }
    CGenericSpawner* Spawner(const char* name, float x)
    {
        // The spawner is a child of the boss because the fix-up looks for spawners among the
        // boss's children. Its four slots are the upper limit a phase's slot count is later held
        // to.
        auto* spawner = Add(MakeProp<CGenericSpawner>(NewClass<CECRoboticGruntSpawner>(), true), name, boss);
        Place(spawner, x, 0.0f, 0.0f);
        spawner->SetupSpawner(4);
        return spawner;
    }
    CStateManager* Body() const { return boss->m_pStateManager; }
    // The hover acts through the body's velocity and not through the transform, so this is where
    // its effect shows.
    float VelocityY() const { return boss->fGetBody()->velocity[1]; }
};

}   // namespace

// Slot i holds the value i, so slot and value can be read as one: 1 is the laser, 2 the spawn, 3
// and 4 the summon, and 0, 5 and negative values give no mode.
TEST_F(MidBoss, ModeValuesGiveTheirModes)
{
    Phase(0, {0, 1, 2, 3, 4, 5});
    const CState* want[] = {nullptr, boss->m_laserMode, boss->m_spawnMode, boss->m_summonMode, boss->m_summonMode,
                            nullptr};
    for (int slot = 0; slot < BOSS_MODE_SLOTS; slot++) {
        EXPECT_EQ(boss->FindStateForMode(slot), want[slot]) << "slot " << slot;
        // Values 3 and 4 share one summon mode, and the lookup itself writes the point group into
        // it: 3 gives group 0, 4 gives group 1. The check must follow its own lookup, as the next
        // one overwrites the group.
        if (slot == 3 || slot == 4) {
            EXPECT_EQ(boss->m_summonMode->m_pointGroup, slot - 3);
        }
    }
    boss->m_phaseClass->fPhaseValues[0] = -1;
    EXPECT_EQ(boss->FindStateForMode(0), nullptr);
}

// No slot of the phase holds 2, the spawn value, so the fix-up must close the spawners it picks.
// With three children it keeps the first and the last it meets.
TEST_F(MidBoss, TheLastPassTakesTheFirstAndLastSpawnerAndClosesThemForAPhaseWithoutSpawning)
{
    Phase(0, {1, 1, 3, 1, 1, 1});
    CGenericSpawner* made[] = {Spawner("spawner a", -100.0f), Spawner("spawner b", 0.0f),
                               Spawner("spawner c", 100.0f)};
    // The children in the order the fix-up meets them.
    std::vector<CGenericSpawner*> order;
    // The order of the children is read from the boss instead of assumed from the order they were
    // added. The loop ends on a null sibling or on coming back to the first child, so it suits an
    // open list and a ring.
    for (CFWorldNode* child = boss->fFirstChild; child; child = child->fNextSibling) {
        order.push_back(dynamic_cast<CGenericSpawner*>(child));
        if (child->fNextSibling == boss->fFirstChild)
            break;
    }
    ASSERT_EQ(order.size(), 3u);
    (void)made;
    boss->PostLoadFixup(level, fLastFixupPassNumber);
    EXPECT_EQ(boss->m_spawners[0], order[0]);
    EXPECT_EQ(boss->m_spawners[1], order[2]) << "a later spawner replaces the second";
    for (int slot = 0; slot < 2; slot++) {
        CGenericSpawner* spawner = boss->m_spawners[slot];
        // The largest float: no frame time can count it down, so the spawner stays idle until a
        // spawn mode sets a real time.
        EXPECT_EQ(spawner->m_spawnTimer, 3.4028235e38f);
        EXPECT_EQ(spawner->m_spawnVelocity, g_MID_GAME_BOSS_GRUNT_SPAWN_VELOCITY[slot]);
        EXPECT_EQ(spawner->fGetBody()->flags & 2u, 2u) << "closed: out of the collision space";
        EXPECT_TRUE(spawner->fFlags & 0x1000000u);
    }
    EXPECT_EQ(order[1]->fGetBody()->flags & 2u, 0u) << "the spawner left out is not touched";

    // The value goes into the last slot, which shows that the search for a spawn mode covers all
    // the slots and not just the current one.
    boss->m_phaseClass->fPhaseValues[5] = 2;
    EXPECT_EQ(boss->AreSpawnersActiveInCurrentPhase(), 1);
    boss->SetSpawnersStateForCurrentPhase();
    for (CGenericSpawner* spawner : boss->m_spawners)
        EXPECT_EQ(spawner->fGetBody()->flags & 2u, 0u) << "open";
}

// Follows one record through its whole life. Its timer tells the stages apart: above 0 while it
// waits to launch, exactly 0 while the container falls, and above 0 again while the container lies
// on the ground.
TEST_F(MidBoss, ATurretRecordLaunchesDropsLandsAndOpensOnItsPoint)
{
    CFWorldNodeRefPoint* point = Point("point", 100.0f, 50.0f, -30.0f);
    // The point is turned, so that the later comparison shows the turret takes over the
    // orientation as well as the position.
    bmQuatYRotation(point->fTransform->fOrientation, 0.5f);
    CMidGameBossTurretInfo record;
    record.m_turret = Destructible("turret", NewClass<CECDestructableObject>());
    record.m_container = Destructible("container", NewClass<CECMidGameBossTurretContainer>());
    CPropDestructableObject* container = record.m_container;
    EXPECT_EQ(record.InUse(), 0);
    // The point is marked as held by record 0 by hand. The record gives it back itself at the end
    // of the test.
    SetMidBossTurretSlot(point, 0);
    record.Init(point, 1);
    // The wait is the stagger in seconds plus 0.0001. The small extra keeps the timer of stagger 0
    // above zero, where 0 would read as not waiting.
    EXPECT_FLOAT_EQ(record.m_timer, 1.0001f) << "stagger 1 waits one second";
    EXPECT_EQ(record.InUse(), 1);

    Frame(0.25f);
    // Four quarter seconds take 1.0 from 1.0001 and leave 0.0001, so the container comes out at
    // the fifth update.
    for (int i = 0; i < 4; i++)
        record.Update();
    EXPECT_FALSE(container->fFlags & FWORLDNODE_ENABLED) << "still launching";
    record.Update();
    ASSERT_TRUE(container->fFlags & FWORLDNODE_ENABLED);
    EXPECT_FLOAT_EQ(container->fNextTransform->fPosition[1], 1050.0f) << "1000 above the point";
    EXPECT_FLOAT_EQ(container->fNextTransform->fPosition[0], 100.0f);

    // Falling under 5000 a second squared, a quarter second a frame: 1050 - 312.5, - 625, then held at the point.
    const float heights[] = {737.5f, 112.5f, 50.0f};
    // The speed grows before the move: 1250 x 0.25 is 312.5 in the first frame, 2500 x 0.25 is 625
    // in the second. The third would move 937.5, from 112.5 down to -825, and is held at the
    // point's 50.
    for (float height : heights) {
        // Stands for the end of the frame, so that each fall starts from the height the one before
        // it reached.
        Commit(container);
        record.Update();
        EXPECT_FLOAT_EQ(container->fNextTransform->fPosition[1], height);
        EXPECT_EQ(record.m_timer, 0.0f);
    }
    // Reaching the point and landing are two updates: the frame that stops the container at 50
    // still leaves the timer at 0, and only the next one starts the second on the ground.
    Commit(container);
    record.Update();
    EXPECT_FLOAT_EQ(record.m_timer, 1.0f) << "landed";
    for (int i = 0; i < 3; i++)
        record.Update();
    EXPECT_FALSE(record.m_turret->fFlags & FWORLDNODE_ENABLED) << "opens after a whole second";
    record.Update();
    CPropDestructableObject* turret = record.m_turret;
    ASSERT_TRUE(turret->fFlags & FWORLDNODE_ENABLED);
    for (int i = 0; i < 4; i++) {
        EXPECT_FLOAT_EQ(turret->fNextTransform->fPosition[i], point->fTransform->fPosition[i]);
        EXPECT_FLOAT_EQ(turret->fNextTransform->fOrientation[i], point->fTransform->fOrientation[i]);
    }
    EXPECT_EQ(MidBossTurretSlot(point), 0) << "deployed: the point stays taken";

    // A point is given back only through Update, once neither the turret nor the container is
    // enabled. Disabling them does not free it by itself.
    turret->EnableNode(0);
    container->EnableNode(0);
    record.Update();
    EXPECT_EQ(MidBossTurretSlot(point), MIDBOSS_TURRET_SLOT_FREE) << "both gone: the point is free again";
    EXPECT_EQ(record.InUse(), 0);
}

// Two of three points are used by a single launch of two turrets. The test then runs the mode out
// to see the next slot's summon begin on the other group.
TEST_F(MidBoss, ASummonLaunchesOntoFreePointsOneSecondApart)
{
    CECMidGameBossPhase* phase = Phase(0, {3, 4, 0, 0, 0, 0});
    phase->fMidByte4 = 2;   // turrets per launch
    phase->fMidByte5 = 1;   // launches
    phase->fMidValue8 = 5.0f;
    // Three points sharing one loaded class: each takes a copy before its first write.
    auto* shared = NewClass<CECMidGameBossTurretPoint>();
    // A point's slot is kept in its class, so a write to the shared class would mark all three
    // points as taken at once. The -1 is there to show that it was left alone.
    shared->fTurretByte = -1;
    std::vector<CFWorldNode*> points = {Point("p1", 0, 0, 0, shared), Point("p2", 500, 0, 0, shared),
                                        Point("p3", 1000, 0, 0, shared)};
    shared->Release();
    bossClass->fTurretPoints1.node = Group("points one", points);
    boss->m_numTurrets = 3;
    boss->m_turrets = new ("File", 0, BALLOC_GAME) CMidGameBossTurretInfo[3];

    boss->Modes()->RequestStateChange(boss->FindStateForMode(0), false, false, nullptr, false);
    EXPECT_EQ(Body()->CurrentState(), boss->m_idleState);
    // Half-second frames: the first update stays short of the one second before a launch, the
    // second reaches it.
    Frame(0.5f);
    boss->Modes()->Update();
    EXPECT_EQ(boss->m_turrets[0].m_timer, 0.0f) << "the first launch comes after one second";
    boss->Modes()->Update();
    EXPECT_EQ(boss->m_summonMode->m_launchesLeft, 0);
    // The first point taken waits longest: stagger index 1, then 0.
    EXPECT_FLOAT_EQ(boss->m_turrets[0].m_timer, 1.0001f);
    EXPECT_FLOAT_EQ(boss->m_turrets[1].m_timer, 0.0001f);
    EXPECT_EQ(boss->m_turrets[2].m_timer, 0.0f);
    // Which two points are chosen is not assumed. The test counts the taken ones and checks that
    // each leads to a record that points back at it.
    int taken = 0;
    for (CFWorldNode* point : points) {
        const int slot = MidBossTurretSlot(point);
        if (slot != MIDBOSS_TURRET_SLOT_FREE) {
            taken++;
            EXPECT_EQ(boss->m_turrets[slot].m_point, point);
        }
    }
    EXPECT_EQ(taken, 2);
    EXPECT_EQ(shared->fTurretByte, -1) << "the shared class is never written";

    // The mode ends five seconds after its last launch.
    const int mode = boss->m_mode;
    // (the launch's own update counts toward them)
    for (int i = 0; i < 8; i++)
        boss->Modes()->Update();
    // The launch's own update gave 0.5 s and these eight gave 4 s, so 4.5 s have passed. The ninth
    // makes it 5.0 and moves the boss to slot 1.
    EXPECT_EQ(boss->m_mode, mode);
    boss->Modes()->Update();
    EXPECT_EQ(boss->m_mode, 1) << "the next slot: the summon on the second group";
    EXPECT_EQ(boss->m_summonMode->m_pointGroup, 1);
    // The second group is not set: its launch sends nothing down.
    for (int i = 0; i < 2; i++)
        boss->Modes()->Update();
    // A launch is used up even when it finds no points. Otherwise a summon on an unset group would
    // never finish.
    EXPECT_EQ(boss->m_summonMode->m_launchesLeft, 0);
    EXPECT_EQ(boss->m_turrets[2].m_timer, 0.0f);
}

// Three launches with no interval still go one per update: the full second brings the first and
// leaves 2, then two short updates bring the others. There are no points here, as only the count
// matters.
TEST_F(MidBoss, ALaunchIntervalOfZeroLaunchesAgainAtTheNextUpdate)
{
    CECMidGameBossPhase* phase = Phase(0, {3, 0, 0, 0, 0, 0});
    phase->fMidByte4 = 1;
    phase->fMidByte5 = 3;
    phase->fMidValue8 = 0.0f;
    boss->Modes()->RequestStateChange(boss->FindStateForMode(0), false, false, nullptr, false);
    Frame(1.0f);
    boss->Modes()->Update();
    EXPECT_EQ(boss->m_summonMode->m_launchesLeft, 2);
    Frame(0.01f);
    boss->Modes()->Update();
    boss->Modes()->Update();
    EXPECT_EQ(boss->m_summonMode->m_launchesLeft, 0);
}

TEST_F(MidBoss, TheHoverPullsDownButNotUpWhileTouchingTheGround)
{
    Phase(0, {0, 0, 0, 0, 0, 0});
    boss->m_health = boss->m_maxHealth = 100;
    boss->m_crystalCheck = 0;   // no crystals: the all-lit test would zap it
    struct Case {
        const char* what;
        float dy;
        int contact;
        float vy;
    };
    // One sixtieth: dy x 1000 / 3600, blended by 0.2, then damped by 0.9 (0.2 and 0.9 as the shared power
    // table gives them for one sixtieth).
    const float pull = 100.0f * 1000.0f / 3600.0f * CoveredFraction(0.2f, 1.0f) * PowerByFrame(0.9f, 1.0f);
    // Checks the expected value itself against a sum by hand, 27.78 x 0.2 x 0.9 = 5.0, so that a
    // wrong power table cannot pass by being wrong on both sides.
    EXPECT_NEAR(pull, 5.0f, 0.5f);
    const Case cases[] = {
        {"below the height, in the air", 100.0f, 0, pull},
        {"below the height, on the ground", 100.0f, 5, 0.0f},
        {"above the height, on the ground", -100.0f, 5, -pull},
    };
    for (const Case& c : cases) {
        Place(boss, 0.0f, 0.0f, 0.0f);
        boss->m_hovering = 1;
        // The hover measures the height from the laser's offset on the boss, not from his origin.
        // With the boss at 0, adding the offset leaves exactly dy to cover.
        boss->m_hoverTargetY = c.dy + g_MID_GAME_BOSS_LASER_OFFSET[1];
        // A countdown above 0 means the boss has touched the ground lately. The upward pull is
        // then dropped and the downward one kept, as the last two cases show.
        boss->m_contactCountdown = c.contact;
        boss->Update();
        EXPECT_NEAR(VelocityY(), c.vy, 1e-4f) << c.what;
    }
}

TEST_F(MidBoss, TheEscapePodLeavesOnceWhenTheDeathHasLastedMoreThanFiveSeconds)
{
    auto* pod = Add(new ("File", 0, BALLOC_GAME) CFWorldNodeRefPoint, "pod");
    pod->MakeAttachment(boss, 0, 0);
    boss->m_escapePod = pod;
    boss->m_health = 0;
    // 4.75 and 0.25 add up to 5.0 exactly in a float, so the first update tests the limit itself,
    // without rounding. The second makes it 5.25 and lets the pod go.
    boss->m_deathTime = 4.75f;
    Frame(0.25f);
    boss->Update();
    EXPECT_FLOAT_EQ(boss->m_deathTime, 5.0f);
    EXPECT_EQ(pod->fAttachedTo, boss) << "at exactly five seconds it stays";
    boss->Update();
    EXPECT_EQ(pod->fAttachedTo, nullptr);
    auto* moving = dynamic_cast<CFMovingTransform*>(pod->fTransform);
    ASSERT_NE(moving, nullptr);
    EXPECT_FLOAT_EQ(moving->fVelocity[1], g_MID_GAME_BOSS_ESCAPE_VEL);
    // The velocity is cleared so that a second launch would show up as a value other than 0 at the
    // next update.
    moving->fVelocity[1] = 0.0f;
    boss->Update();
    EXPECT_EQ(moving->fVelocity[1], 0.0f) << "once";
}

// The same boss is zapped twice under two class ids. Both times he goes into the zapped state and
// his spawner is stopped, but only his own class id ends the hover.
TEST_F(MidBoss, AZapStopsTheHoverOnlyForTheMidBossClassItself)
{
    Phase(0, {1, 1, 1, 1, 1, 1});
    boss->m_health = boss->m_maxHealth = 100;
    CGenericSpawner* spawner = Spawner("spawner", 0.0f);
    boss->m_spawners[0] = spawner;
    spawner->m_spawnTimer = 1.0f;
    const EFEntityClassId ids[] = {FENTITYCLASSID_MIDGAMEBOSS, EFEntityClassId(300)};
    for (EFEntityClassId id : ids) {
        bossClass->fId = id;
        boss->m_hovering = 1;
        boss->Zapped();
        EXPECT_EQ(boss->m_hovering, id == FENTITYCLASSID_MIDGAMEBOSS ? 0 : 1) << int(id);
        EXPECT_EQ(Body()->CurrentState(), boss->m_zappedState);
        EXPECT_EQ(spawner->m_spawnTimer, 3.4028235e38f);
    }
    bossClass->fId = FENTITYCLASSID_MIDGAMEBOSS;
}

TEST_F(MidBoss, TheWalkGlidesEasedAndItsProgressIsNotClamped)
{
    auto* target = Add(new ("File", 0, BALLOC_GAME) CFWorldNodeRefPoint, "patrol point");
    Place(target, 1000.0f, 0.0f, 2000.0f);
    // With a single point in the group the boss can choose no other target.
    bossClass->fPatrolSpline.node = Group("patrol", {target});
    Place(boss, 0.0f, 300.0f, 0.0f);
    hero->m_rayHitPoint[1] = 20.0f;
    CMidBossWalkState* walk = boss->m_walkState;
    // Half the way a second, so progress is half the time walked: 0.1 after 0.2 s, 0.5 after 1 s
    // and 1.25 after 2.5 s.
    walk->m_progressRate = 0.5f;
    Body()->RequestStateChange(walk, false, false, nullptr, false);
    EXPECT_EQ(boss->m_patrolTarget, target);
    EXPECT_EQ(boss->m_hovering, 1);
    struct Step {
        float seconds;
        float s;   // 0.5 + 0.5 sin((progress - 0.5) pi)
        float pitch;
    };
    // The pitch climbs from 0.5 to 1 over the first 0.3 of s, stays at 1, and falls again over the
    // last 0.3. At s 0.8536 there is 0.1464 left, which gives about 0.744.
    const Step steps[] = {
        {0.2f, 0.0244717f, 0.5f + 0.0244717f / 0.3f * 0.5f},   // progress 0.1
        {0.8f, 0.5f, 1.0f},                                     // 0.5
        {1.5f, 0.8535534f, 0.5f + 0.1464466f / 0.3f * 0.5f},    // 1.25: back past the top of the ease
    };
    for (const Step& step : steps) {
        Frame(step.seconds);
        walk->Update(boss);
        EXPECT_NEAR(boss->fNextTransform->fPosition[0], 1000.0f * step.s, 0.01f);
        EXPECT_NEAR(boss->fNextTransform->fPosition[2], 2000.0f * step.s, 0.01f);
        EXPECT_FLOAT_EQ(boss->fNextTransform->fPosition[1], 300.0f) << "height is the hover's";
        EXPECT_NEAR(boss->m_thrustHomer.m_value, step.pitch, 1e-5f);
        // The homer's target is set along with its value, so it has nothing left to move toward
        // and the pitch follows the walk without lag.
        EXPECT_EQ(boss->m_thrustHomer.m_target, boss->m_thrustHomer.m_value);
    }
    EXPECT_FLOAT_EQ(boss->m_hoverTargetY, 70.0f);
    Body()->RequestStateChange(boss->m_idleState, false, false, nullptr, false);
    EXPECT_EQ(boss->m_hovering, 0);
}

TEST_F(MidBoss, OneLaserPerModeIsFollowedByIdleAndTheNextMode)
{
    // A phase of no lasers a mode fires one as well: counted down from 0 the mode would walk for ever.
    CECMidGameBossPhase* phase = Phase(0, {1, 2, 0, 0, 0, 0});
    phase->fMidValue1 = 1.0f;
    phase->fMidValue2 = 2.0f;
    for (uint8_t lasers : {1, 0}) {
        SCOPED_TRACE(int(lasers));
        phase->fMidByte1 = lasers;
        // Put back by hand, since the pass before ended in slot 1.
        boss->m_mode = 0;
        boss->Modes()->RequestStateChange(boss->FindStateForMode(0), false, false, nullptr, false);
        EXPECT_EQ(Body()->CurrentState(), boss->m_walkState);
        EXPECT_FLOAT_EQ(boss->m_walkState->m_progressRate, 1.0f);
        Frame(0.5f);
        boss->Modes()->Update();
        EXPECT_EQ(Body()->CurrentState(), boss->m_walkState);
        // At a progress rate of 1 a second, two half-second updates complete the walk, and the
        // laser takes over in the second.
        boss->Modes()->Update();
        EXPECT_EQ(Body()->CurrentState(), boss->m_laserState);
        EXPECT_FLOAT_EQ(boss->m_laserState->m_timer, 2.0f);
        // Looks one entry behind the queue's head, wrapping at its end, to see the state already
        // waiting after the laser.
        EXPECT_EQ(Body()->m_pQueue[(Body()->m_head + 1) % Body()->m_queueLength].pState, boss->m_idleState)
            << "the last laser is followed by idle";
        // While the laser fires the mode waits.
        boss->Modes()->Update();
        EXPECT_EQ(boss->m_mode, 0);
        // Stands for the laser running out. The mode watches the body state, so it moves on as
        // soon as that is no longer the laser.
        Body()->RequestStateChange(boss->m_idleState, false, false, nullptr, false);
        boss->Modes()->Update();
        EXPECT_EQ(boss->m_mode, 1);
        EXPECT_EQ(boss->Modes()->CurrentState(), boss->m_spawnMode);
    }
}

// With an aim angle of 30 degrees the limits are 15 and 30. Inside 15 the boss swings away at 120
// degrees a second to gain room. From 15 to 30 he charges only if he already turns toward the
// hero, then at 60. Otherwise he turns toward him at 120.
TEST_F(MidBoss, TheLaserTurnsAwayInsideHalfTheAimAngleAndChargesBetweenHalfAndAll)
{
    CECMidGameBossPhase* phase = Phase(0, {1, 0, 0, 0, 0, 0});
    phase->fMidValue3 = 30.0f;
    CMidBossLaserState* laser = boss->m_laserState;
    struct Case {
        const char* what;
        float degreesOff;   // of the hero from the laser's heading (-Z)
        float homerValue;
        int charging;
        float target;   // degrees a second
    };
    const Case cases[] = {
        {"well inside half the angle", 10.0f, 0.0f, 0, -120.0f},
        {"inside half, the other side", -10.0f, 0.0f, 0, 120.0f},
        {"between half and all, not yet turning toward him", 20.0f, 0.0f, 0, 120.0f},
        {"between half and all, turning away", 20.0f, -0.5f, 0, 120.0f},
        {"between half and all, turning toward him", 20.0f, 0.5f, 1, 60.0f},
        {"outside the angle", 40.0f, 0.5f, 0, 120.0f},
    };
    // No time passes, so the homer keeps the value each case gives it and the boss does not turn.
    // Only the choice of target and charge is tested.
    Frame(0.0f);
    for (const Case& c : cases) {
        Place(boss, 0.0f, 0.0f, 0.0f);
        bmQuatYRotation(boss->fTransform->fOrientation, 0.0f);
        const float a = c.degreesOff * kDegrees;
        // Puts the hero 1000 away at the angle from -Z: 10 degrees gives about (174, 0, -985), and
        // a negative angle mirrors x.
        Place(hero, 1000.0f * std::sin(a), 0.0f, -1000.0f * std::cos(a));
        Body()->RequestStateChange(laser, false, false, nullptr, false);
        // Set after the state is entered, so that entering cannot replace the value the case
        // needs.
        laser->m_turnHomer.m_value = c.homerValue;
        laser->Update(boss);
        EXPECT_EQ(laser->m_charging, c.charging) << c.what;
        EXPECT_NEAR(laser->m_turnHomer.m_target, c.target * kDegrees, 1e-5f) << c.what;
        EXPECT_EQ(laser->m_spin[1], laser->m_turnHomer.m_value) << c.what;
    }
}

TEST_F(MidBoss, TheLaserTurnsTowardTheHeroItAimsAt)
{
    Phase(0, {1, 0, 0, 0, 0, 0});
    CMidBossLaserState* laser = boss->m_laserState;
    Place(hero, 1000.0f * std::sin(0.35f), 0.0f, -1000.0f * std::cos(0.35f));
    Body()->RequestStateChange(laser, false, false, nullptr, false);
    laser->m_turnHomer.m_value = 1.0f;
    laser->m_turnHomer.m_target = 1.0f;
    laser->m_spin[1] = 1.0f;
    Frame(0.1f);
    laser->Update(boss);
    Commit(boss);
    // The laser (-Z) turned by about 0.1 radians toward the hero.
    float forward[4];
    bmQuatToForwardVector(forward, boss->fTransform->fOrientation);
    // The laser points against the forward vector, so both parts are negated. This gives the angle
    // from -Z in the sense the hero was placed by, and a positive result means a turn toward him.
    const float heading = std::atan2(-forward[0], forward[2]);
    EXPECT_GT(heading, 0.05f);
    EXPECT_LT(heading, 0.15f);
}

// Each frame adds 10 sixtieths: six make 60, too few, and the seventh makes 70. The laser's 3 s
// easily outlast the 70 sixtieths, about 1.17 s.
TEST_F(MidBoss, TheChargeEffectsComeOnWhenSeventySixtiethsHavePassed)
{
    Phase(0, {1, 0, 0, 0, 0, 0});
    CMidBossLaserState* laser = boss->m_laserState;
    laser->m_timer = 3.0f;
    Body()->RequestStateChange(laser, false, false, nullptr, false);
    laser->m_charging = 1;
    Frame(10.0f / 60.0f);
    for (int frame = 1; frame <= 6; frame++) {
        laser->Update(boss);
        EXPECT_EQ(laser->m_chargeEffectsOn, 0) << frame;
    }
    laser->Update(boss);
    EXPECT_FLOAT_EQ(laser->m_chargeTime, 70.0f);
    EXPECT_EQ(laser->m_chargeEffectsOn, 1);
    // The charge point is 200 beyond the laser's origin along -Z.
    EXPECT_NEAR(boss->m_lightPos[2], g_MID_GAME_BOSS_LASER_OFFSET[2] - 200.0f, 0.01f);
}

// The charge shows while the boss charges and fires, the charge point
// following him; in the frame the laser's time is up, the beam stops and
// "fireend" plays, and the charge point no longer follows: moved in that
// frame, it stays where the frame before left it.
TEST_F(MidBoss, TheChargeShowsNoMoreOnceTheLaserHasFired)
{
    Phase(0, {1, 0, 0, 0, 0, 0});
    CMidBossLaserState* laser = boss->m_laserState;
    Body()->RequestStateChange(laser, false, false, nullptr, false);
    laser->m_timer = 0.5f;
    laser->m_charging = 1;
    Frame(10.0f / 60.0f);
    std::vector<float> before;
    for (int i = 0; i < 10 && !laser->m_finished; i++) {
        // Copied before each update, so when the loop stops on the finishing frame this holds the
        // point of the frame before.
        before.assign(boss->m_lightPos, boss->m_lightPos + 3);
        Place(boss, 300.0f * float(i + 1), 0.0f, 0.0f);
        laser->Update(boss);
        if (!laser->m_finished) {
            EXPECT_NEAR(boss->m_lightPos[0], 300.0f * float(i + 1) + g_MID_GAME_BOSS_LASER_OFFSET[0], 0.01f)
                << "following the boss, frame " << i;
        }
    }
    // The loop also stops after ten frames. Without this check a laser that never finished would
    // reach the comparison below.
    ASSERT_EQ(laser->m_finished, 1);
    EXPECT_EQ(std::vector<float>(boss->m_lightPos, boss->m_lightPos + 3), before) << "left where it was";
}

TEST_F(MidBoss, ASpawnModeWithNoSpawnerAbleToSpawnEndsAtItsNextUpdate)
{
    CECMidGameBossPhase* phase = Phase(0, {2, 1, 0, 0, 0, 0});
    phase->fMidByte3 = 0;   // slots: none can spawn
    boss->Modes()->RequestStateChange(boss->FindStateForMode(0), false, false, nullptr, false);
    EXPECT_FLOAT_EQ(boss->m_spawnMode->m_timer, 0.0001f);
    EXPECT_EQ(Body()->CurrentState(), boss->m_idleState);
    boss->Modes()->Update();
    EXPECT_EQ(boss->m_mode, 1);
}

// The first spawn mode opens the spawners, which costs 2.5 s, and later ones skip that. The mode
// is entered twice to compare the times.
TEST_F(MidBoss, TheSpawnersAreArmedAndOnlyTheFirstSpawnModeAnimatesThem)
{
    CECMidGameBossPhase* phase = Phase(0, {2, 0, 0, 0, 0, 0});
    phase->fMidByte2 = 3;   // spawns per spawner
    phase->fMidByte3 = 2;   // slots
    phase->fMidValue6 = 10.0f;
    CGenericSpawner* a = Spawner("spawner a", -100.0f);
    CGenericSpawner* b = Spawner("spawner b", 100.0f);
    // Spawner makes a new class for each spawner, so the two intervals do not overwrite each
    // other.
    const_cast<CECGenericSpawner*>(a->Class())->fSpawnInterval = 2.0f;
    const_cast<CECGenericSpawner*>(b->Class())->fSpawnInterval = 4.0f;
    boss->m_spawners[0] = a;
    boss->m_spawners[1] = b;
    boss->m_rayHitPoint[1] = -50.0f;
    CMidBossSpawnMode* spawn = boss->m_spawnMode;
    boss->Modes()->RequestStateChange(spawn, false, false, nullptr, false);
    EXPECT_EQ(boss->m_hovering, 1);
    EXPECT_FLOAT_EQ(boss->m_hoverTargetY, 750.0f);
    EXPECT_FLOAT_EQ(a->m_spawnTimer, 3.5f) << "one second after the 2.5 of the opening";
    EXPECT_EQ(a->m_numSlots, 2);
    // With three spawns 4 s apart from 3.5 on, the last comes at 11.5, and the spawning ends half
    // an interval later, at 13.5.
    EXPECT_FLOAT_EQ(spawn->m_spawnTime, 2.5f * 4.0f + 3.5f) << "the later spawner's interval";
    EXPECT_FLOAT_EQ(spawn->m_timer, 12.5f);
    EXPECT_FLOAT_EQ(spawn->m_spawnerAnimTimer, 1.75f);
    Frame(1.0f);
    boss->Modes()->Update();
    EXPECT_FLOAT_EQ(spawn->m_spawnerAnimTimer, 0.75f);
    boss->Modes()->Update();
    // The second update crosses zero, and the timer goes to -0.75 instead of -0.25. The 1.75
    // before the opening and the 0.75 after it make up the 2.5 s.
    EXPECT_FLOAT_EQ(spawn->m_spawnerAnimTimer, -0.75f) << "opened; the post delay counts up";

    boss->Modes()->RequestStateChange(boss->m_idleState, false, false, nullptr, false);
    EXPECT_EQ(a->m_spawnTimer, 3.4028235e38f);
    EXPECT_EQ(spawn->m_animateSpawners, 0);
    boss->Modes()->RequestStateChange(spawn, false, false, nullptr, false);
    EXPECT_FLOAT_EQ(a->m_spawnTimer, 1.0f);
    EXPECT_EQ(spawn->m_spawnerAnimTimer, 0.0f);
    EXPECT_FLOAT_EQ(spawn->m_timer, 10.0f);
}

// The distance is taken over the ground. The first hero is exactly 2500 off that way but about
// 2550 in a straight line from the launch point 500 up, and no mortar is fired. At 3001 he is 2501
// off and one is.
TEST_F(MidBoss, NoMortarIsFiredAtAHeroWithin2500)
{
    CECMidGameBossPhase* phase = Phase(0, {2, 0, 0, 0, 0, 0});
    phase->fMidValue7 = 2.0f;   // mortar interval
    phase->fMidByte3 = 2;
    phase->fMidByte2 = 1;
    CGenericSpawner* a = Spawner("spawner a", 0.0f);
    boss->m_spawners[0] = a;
    CMidBossSpawnMode* spawn = boss->m_spawnMode;
    spawn->m_animateSpawners = 0;
    boss->Modes()->RequestStateChange(spawn, false, false, nullptr, false);
    spawn->m_spawnTime = 0.0f;   // spawning is over
    // Without a living grunt the mode would end at its next update, before any mortar is due.
    a->m_numAlive = 1;           // a grunt still fights
    // The launch point is (0, 500, 500); the hero 2500 beyond it, then farther.
    Place(hero, 0.0f, 0.0f, 3000.0f);
    Frame(2.0f);
    boss->Modes()->Update();
    EXPECT_FLOAT_EQ(spawn->m_mortarTimer, 0.00001f) << "tried again next frame";
    EXPECT_EQ(boss->m_radialCamAllowed, 0);
    Place(hero, 0.0f, 0.0f, 3001.0f);
    Frame(0.1f);
    boss->Modes()->Update();
    EXPECT_FLOAT_EQ(spawn->m_mortarTimer, 2.0f) << "fired: the interval again";
    a->m_numAlive = 0;
    const int mode = boss->m_mode;
    boss->Modes()->Update();
    EXPECT_NE(boss->Modes()->CurrentState(), nullptr);
    EXPECT_EQ(boss->m_mode, mode) << "the only slot: the spawn mode again";
    // The slot number is the same before and after, so this flag, 0 while the mortars were in
    // play, is what shows that the mode began again.
    EXPECT_EQ(boss->m_radialCamAllowed, 1) << "left and entered again";
}

// The speed is a field of the entity class, which several particle systems may share. Each jet
// therefore gets a copy as its current class before the first write, and later calls write into
// that same copy.
TEST_F(MidBoss, ThrusterSpeedsGoIntoEachParticleSystemsOwnClass)
{
    auto* shared = NewClass<CECDefaultParticleSystem>();
    shared->fSpeedMin = 100.0f;
    CFWorldNodeParticleSystem* jets[2];
    for (int i = 0; i < 2; i++) {
        jets[i] = Add(new ("File", 0, BALLOC_GAME) CFWorldNodeParticleSystem, i ? "jet b" : "jet a", boss);
        jets[i]->fEntityClass = shared;
        shared->AddRef();
    }
    shared->Release();
    boss->SetThrustersSpeed(g_MID_GAME_BOSS_THRUSTER_SPEED_WALK, 1);
    EXPECT_EQ(shared->fSpeedMin, 100.0f) << "the shared class is left as it was";
    EXPECT_EQ(shared->fInheritMotion, 0);
    for (CFWorldNodeParticleSystem* jet : jets) {
        auto* own = dynamic_cast<CECDefaultParticleSystem*>(jet->fCurrentClass);
        ASSERT_NE(own, nullptr);
        EXPECT_NE(own, shared);
        EXPECT_EQ(own->fSpeedMin, 800.0f);
        EXPECT_EQ(own->fInheritMotion, 1);
    }
    auto* first = jets[0]->fCurrentClass;
    boss->SetThrustersSpeed(g_MID_GAME_BOSS_THRUSTER_SPEED_NORMAL, 0);
    EXPECT_EQ(jets[0]->fCurrentClass, first) << "its own copy is written again";
    EXPECT_EQ(static_cast<CECDefaultParticleSystem*>(first)->fSpeedMin, 200.0f);
}

// The view stands at x -1000 and then at 1000, so first the spawner at -300 and then the one at
// 300 is the nearer. The camera goes to the outer side of it, at -500 or 500.
TEST_F(MidBoss, TheFirstSpawnCameraSitsBesideTheSpawnerNearerTheView)
{
    ASSERT_NE(game->m_pCameraManager, nullptr);
    CECMidGameBossPhase* phase = Phase(0, {2, 0, 0, 0, 0, 0});
    phase->fMidByte2 = 1;
    phase->fMidByte3 = 1;
    auto* camera = Add(new ("File", 0, BALLOC_GAME) CWorldNodeFixedCamera, "spawn camera");
    camera->fCamera = camera->CreateCamera();
    camera->PostLoadFixup(level, fFirstFixupPassNumber);
    ASSERT_NE(camera->m_pCamera, nullptr);
    boss->m_spawnCamera = camera;
    boss->m_spawners[0] = Spawner("spawner a", -300.0f);
    boss->m_spawners[1] = Spawner("spawner b", 300.0f);
    boss->m_hoverTargetY = 0.0f;
    // The boss faces +Z at the origin; the offset (500, 1700, -200) has its x negated beside spawner 0.
    const struct {
        float viewX;
        int near;
        float cameraX;
    } rows[] = {{-1000.0f, 0, -500.0f}, {1000.0f, 1, 500.0f}};
    for (const auto& row : rows) {
        // The view is global, so its position is kept here and put back as soon as the mode has
        // been entered, before any check reads the result.
        const float saved[4] = {bViewInfo.position[0], bViewInfo.position[1], bViewInfo.position[2], 1.0f};
        bViewInfo.position[0] = row.viewX, bViewInfo.position[1] = 500.0f, bViewInfo.position[2] = 0.0f;
        // Leaving the mode clears this flag, so it is set again for the second row to count as a
        // first spawn mode.
        boss->m_spawnMode->m_animateSpawners = 1;
        boss->Modes()->RequestStateChange(boss->m_spawnMode, false, false, nullptr, false);
        bmVectorCopy(bViewInfo.position, saved);
        EXPECT_EQ(boss->m_spawnMode->m_nearSpawner, row.near);
        EXPECT_NEAR(camera->fNextTransform->fPosition[0], row.cameraX, 0.01f);
        EXPECT_NEAR(camera->fNextTransform->fPosition[1], 1700.0f, 0.01f);
        EXPECT_NEAR(camera->fNextTransform->fPosition[2], -200.0f, 0.01f);
        EXPECT_EQ(boss->m_spawnMode->m_cameraPushed, 1);
        EXPECT_EQ(game->m_pCameraManager->TopCamera(), camera->m_pCamera);
        boss->Modes()->RequestStateChange(boss->m_idleState, false, false, nullptr, false);
        EXPECT_EQ(boss->m_spawnMode->m_cameraPushed, 0) << "popped on leaving";
    }
    camera->PreShutdown(0);
}

// Each step hands the boss incomplete data: points with no turret or container, one spawner
// instead of two, and more slots than the spawner has. The modes and the death must still run to
// their end.
TEST_F(MidBoss, DataOutsideItsLimitsIsSkippedOrKeptWithin)
{
    CECMidGameBossPhase* phase = Phase(0, {2, 3, 0, 0, 0, 0});
    phase->fMidByte2 = 2;
    phase->fMidByte3 = 9;   // more slots than the spawner was set up with (4)
    // Turret points without a turret or a container: no records.
    std::vector<CFWorldNode*> points = {Point("p1", 0, 0, 0), Point("p2", 100, 0, 0)};
    bossClass->fTurretPoints1.node = Group("points", points);
    bossClass->fTurretPoints1.crc = bossClass->fTurretPoints1.node->fNameCRC;
    CGenericSpawner* lone = Spawner("lone spawner", 200.0f);
    boss->PostLoadFixup(level, fLastFixupPassNumber);
    EXPECT_EQ(boss->m_numTurrets, 0);
    EXPECT_EQ(boss->m_turrets, nullptr);
    EXPECT_EQ(boss->m_spawners[0], lone);
    EXPECT_EQ(boss->m_spawners[1], nullptr);

    // The spawn mode with one spawner: it is the near one, its slots are kept within its array.
    boss->Modes()->RequestStateChange(boss->m_spawnMode, false, false, nullptr, false);
    // The phase asks for 9 slots, but the spawner was set up with 4, so a larger count would run
    // past its array.
    EXPECT_EQ(lone->m_numSlots, 4);
    EXPECT_EQ(boss->m_spawnMode->m_nearSpawner, 0);
    // A summon with no records launches nothing and still ends.
    boss->Modes()->RequestStateChange(boss->FindStateForMode(1), false, false, nullptr, false);
    Frame(1.0f);
    boss->Modes()->Update();
    EXPECT_EQ(MidBossTurretSlot(points[0]), MIDBOSS_TURRET_SLOT_FREE);
    EXPECT_EQ(MidBossTurretSlot(points[1]), MIDBOSS_TURRET_SLOT_FREE);
    // The death with a missing second spawner takes the lone one's grunts out of play.
    boss->m_health = 0;
    boss->Die();
    EXPECT_EQ(lone->m_numAlive, 0);
    EXPECT_EQ(Body()->CurrentState(), boss->m_idleState);
}
