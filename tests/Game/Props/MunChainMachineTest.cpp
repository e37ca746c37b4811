// Dot-chain machines feeding a straight 10-dot chain along x (a dot every 200
// units from 0 to 1800) in one room: switching on with and without a
// crystal, the release order and rate worked by hand, the slide of the
// newest dot, the first dot eaten by each kind of character, the chain left
// and run again, the checkpoint rules, and bad chains.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Framework/Nodes/CRoom.h"
#include "Game/Props/PlatformTestEnv.h"
#include "Props/CMunDotManager.h"
#include "Props/CMunDotSpline.h"
#include "Props/CPropMunChainMachine.h"
#include "bKernel/bString.h"
#include "feCore/CFSoundResource.h"

namespace {

using SMunDot = CMunDotManager::SMunDot;

// Fixture with one room and its dot manager, a hero, and builders for a chain and the machine that
// feeds it. The chain is made first, since Machine copies its name CRC and then fixes it up.
struct ChainMachines : PlatformTest {
    void SetUp() override
    {
        PlatformTest::SetUp();
        CurrentCharacterOfClass(FENTITYCLASSID_GULPO);
        characters->m_pMainCharacter = hero;
        // Well out of the machine's range of 200, so that no update switches it on until a test
        // brings the hero near.
        HeroAt(5000.0f);
        room = new ("File", 0, BALLOC_GAME) CRoom;
        room->m_pDotManager = new ("File", 0, BALLOC_GAME) CMunDotManager(room);
        ASSERT_EQ(room->m_pDotManager->Init(), 1);
        dots = room->m_pDotManager;
    }
    void TearDown() override
    {
        // The nodes are still there when the room is deleted, so their pointers to it are cleared
        // beforehand.
        for (CFWorldNode* node : nodes)
            node->fRoom = nullptr;
        delete room;
        PlatformTest::TearDown();
    }
    void HeroAt(float x)
    {
        const float position[3] = {x, 0.0f, 0.0f};
        auto* transform = new ("File", 0, BALLOC_GAME) CFTransform(position, FTRANSFORM_ORIENTED);
        hero->SetTransform(transform);
        transform->Release();
    }
    // A dot spline along x to the end (a dot every 200 units), in the room.
    CMunDotSpline* Chain(float end = 1800.0f)
    {
        // With end 0 both points coincide, the spline has no length and the chain gets no dots.
        auto* spline = LinearSplineThrough<CMunDotSpline>({{0.0f, 0.0f, 0.0f}, {end, 0.0f, 0.0f}});
        auto* ec = NewClass<CECMunDotSpline>();
        ec->fSnapToGround = 0;
        ec->fSpacingMode = 1;
        spline->fEntityClass = ec;
        spline->fRoom = room;
        Name(spline);
        nodes.push_back(spline);
        return spline;
    }
    // A machine in the room at the origin on the chain (fixed up before the chain lays its dots).
    CPropMunChainMachine* Machine(CFWorldNode* chain, bool startsRunning = false, uint32_t type = 1)
    {
        auto* ec = NewClass<CECMunChainMachine>();
        ec->fStartsRunning = uint8_t(startsRunning);
        ec->fCrystalType = type;
        if (chain) {
            ec->fChainSpline.crc = chain->fNameCRC;
            ec->fChainSpline.node = chain;
        }
        auto* machine = PlaceProp<CPropMunChainMachine>(ec, [this](CPropMunChainMachine* m) { m->fRoom = room; });
        // A plain spline or null fails the cast and is left alone; a dot chain runs its two fix-up
        // passes only now, when the machine already refers to it.
        if (auto* spline = dynamic_cast<CMunDotSpline*>(chain)) {
            spline->PostLoadFixup(nullptr, 0);
            spline->PostLoadFixup(nullptr, 1);
        }
        return machine;
    }
    SMunDot* Dot(CMunDotSpline* spline, int i) const { return spline->m_pDots[i]; }
    // The ids of a chain's dots are consecutive from m_firstDotId, so an index on the chain turns
    // into an id of the manager by adding it.
    bool Out(CMunDotSpline* spline, int i) const { return dots->IsDotInActiveList(spline->m_firstDotId + i) != 0; }
    int CountOut(CMunDotSpline* spline) const
    {
        int n = 0;
        for (int i = 0; i < spline->m_dotCount; i++)
            n += Out(spline, i);
        return n;
    }
    bool Played(const char* sample) const
    {
        const std::string crc = std::to_string(bkStringCRC(sample, 0));
        for (const std::string& call : sounds->calls)
            if (call.find(crc) != std::string::npos && call.rfind("play at", 0) == 0)
                return true;
        return false;
    }

    CRoom* room = nullptr;
    CMunDotManager* dots = nullptr;
};

TEST_F(ChainMachines, AWaitingMachineHidesItsChainAndSwitchesOnForTheHeroWithItsCrystal)
{
    CMunDotSpline* spline = Chain();
    CPropMunChainMachine* machine = Machine(spline);
    ASSERT_EQ(spline->m_dotCount, 10);
    EXPECT_EQ(spline->m_pMachine, machine);
    EXPECT_EQ(machine->m_state, MUNCHAIN_WAITING);
    EXPECT_FLOAT_EQ(machine->m_rangeSquared, 40000.0f) << "the default 2 in hundreds, squared";
    EXPECT_EQ(CountOut(spline), 0);
    // Each case from a waiting machine: the character's class, the crystals held, how far.
    struct Case {
        // x is also the distance, as the machine is at the origin. The range is exclusive: 199
        // squared is 39601, below 40000, while 200 gives exactly 40000 and does not count.
        // Switching on spends one crystal, so two become one.
        const char* name;
        EFEntityClassId character;
        int crystals;
        float x;
        int32_t state;
        int crystalsLeft;
    } cases[] = {
        {"the hero with two crystals, near", FENTITYCLASSID_GULPO, 2, 199.0f, MUNCHAIN_DISPENSING, 1},
        {"the hero without a crystal", FENTITYCLASSID_GULPO, 0, 0.0f, MUNCHAIN_WAITING, 0},
        {"the hero at the range", FENTITYCLASSID_GULPO, 1, 200.0f, MUNCHAIN_WAITING, 1},
        {"another character with a crystal", EFEntityClassId(127), 1, 0.0f, MUNCHAIN_WAITING, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set back by hand, because the first case leaves the machine dispensing.
        machine->m_state = MUNCHAIN_WAITING;
        CurrentCharacterOfClass(c.character);
        HeroAt(c.x);
        manager->m_collected[1] = c.crystals;
        machine->Update();
        EXPECT_EQ(machine->m_state, c.state);
        EXPECT_EQ(manager->m_collected[1], c.crystalsLeft);
    }
}

TEST_F(ChainMachines, ACrystalTypeOutsideTheManagersRangeNeverSwitchesItOn)
{
    CPropMunChainMachine* machine = Machine(Chain(), false, 9999);
    // The hero stands right on the machine, so distance is not what keeps it waiting.
    HeroAt(0.0f);
    machine->Update();
    EXPECT_EQ(machine->m_state, MUNCHAIN_WAITING);
}

TEST_F(ChainMachines, TheEffectFollowsTheCrystalTypeOrTheYellowCrystalWithoutOne)
{
    struct Case {
        // Types 23 and 24 have effects of their own, while 1 and 7 share the ruby; when no crystal
        // is needed the type makes no difference.
        int type;
        bool needsCrystal;
        const char* effect;
    } cases[] = {{1, true, "FX_Ruby"},           {23, true, "FX_Amber"},         {24, true, "FX_Sapphire"},
                 {7, true, "FX_Ruby"},           {23, false, "FX_YellowCrystal"}, {24, false, "FX_YellowCrystal"}};
    for (const Case& c : cases)
        EXPECT_STREQ(CPropMunChainMachine::EffectName(c.type, c.needsCrystal), c.effect) << c.type;
}

TEST_F(ChainMachines, TenDotsComeOutOneToNineThenTheFirstAtTheirRatesAndSlideIntoPlace)
{
    CMunDotSpline* spline = Chain();
    CPropMunChainMachine* machine = Machine(spline);
    machine->EnableMachine(false);
    EXPECT_EQ(machine->m_state, MUNCHAIN_WAITING) << "false never switches it";
    machine->EnableMachine(true);
    ASSERT_EQ(machine->m_state, MUNCHAIN_DISPENSING);
    EXPECT_EQ(machine->m_dotsOut, 0);
    // Starting from 1 rather than 0 lets the first dot out on the first update.
    EXPECT_FLOAT_EQ(machine->m_progress, 1.0f);

    // k = 0: (cos(-pi) + 1) x 10 + 5 = 5 dots a second; 0.1 s takes the progress to 1.5: dot 1 comes out.
    Run(machine, 1, 0.1f);
    EXPECT_EQ(machine->m_dotsOut, 1);
    // Letting a dot out takes 1 from the progress; the 0.5 left over is how far the newest dot has
    // got in its slide.
    EXPECT_NEAR(machine->m_progress, 0.5f, 1e-5f);
    EXPECT_TRUE(Out(spline, 1));
    EXPECT_FALSE(Out(spline, 0));
    // It eases out of the machine: t = sin(0.5 x pi/2 + 3 pi/2) + 1 = 1 - cos(pi/4) = 0.29289, 58.58 along x.
    EXPECT_NEAR(Dot(spline, 1)->position[0], 58.579f, 1e-2f);
    EXPECT_TRUE(Dot(spline, 1)->flags & MUNDOT_MOVED);

    // k = 5: cos(pi - pi) = 1, 25 a second; k = 9: (cos(0.8 pi) + 1) x 10 + 5 = 6.90983.
    const struct {
        // These rates fit (cos(2 pi k / 10 - pi) + 1) x 10 + 5, slowest at the start and fastest
        // half-way through the chain.
        int k;
        float rate;
    } rates[] = {{5, 25.0f}, {9, 6.9098301f}};
    for (const auto& r : rates) {
        machine->m_dotsOut = r.k;
        // From 0 the steps reach only 0.25 and 0.069, short of 1, so no dot comes out and the
        // progress shows the rate alone.
        machine->m_progress = 0.0f;
        Run(machine, 1, 0.01f);
        EXPECT_EQ(machine->m_dotsOut, r.k);
        EXPECT_NEAR(machine->m_progress, r.rate * 0.01f, 1e-6f) << r.k;
    }
    // At k = n - 1 every dot is one slot short of its place by 1 - sin(progress x pi/2).
    const float t = std::sin(machine->m_progress * float(M_PI / 2.0));
    // The progress left by k = 9 is 0.0691, so t = 0.1083: dot 9 is at 1621.67 on its way to 1800
    // and dot 4 at 621.67 on its way to 800.
    EXPECT_NEAR(Dot(spline, 9)->position[0], 1600.0f + 200.0f * t, 1e-2f);
    EXPECT_NEAR(Dot(spline, 4)->position[0], 600.0f + 200.0f * t, 1e-2f);

    // From the start again, in small steps: the order the dots come out in.
    machine->m_state = MUNCHAIN_READY;
    for (int i = 0; i < spline->m_dotCount; i++)
        dots->MoveToInactiveList(spline->m_firstDotId + i, nullptr, nullptr);
    machine->EnableMachine(true);
    std::vector<int> order;
    for (int frame = 0; frame < 1000 && machine->m_state == MUNCHAIN_DISPENSING; frame++) {
        // At the top rate of 25 a second a step adds 0.42 to the progress, so two dots cannot come
        // out in one frame and the loop over i cannot hide their order.
        Run(machine, 1, 1.0f / 60.0f);
        for (int i = 0; i < spline->m_dotCount; i++)
            if (Out(spline, i) && std::find(order.begin(), order.end(), i) == order.end())
                order.push_back(i);
    }
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 0}));
    EXPECT_EQ(machine->m_state, MUNCHAIN_COMPLETE);
    for (int i = 0; i < spline->m_dotCount; i++)
        EXPECT_FLOAT_EQ(Dot(spline, i)->position[0], 200.0f * float(i)) << "dot " << i << " in its place";
    machine->EnableMachine(true);
    EXPECT_EQ(machine->m_state, MUNCHAIN_COMPLETE) << "a complete machine stays so";
}

TEST_F(ChainMachines, OnlyTheHeroRidesWhenTheFirstDotIsEaten)
{
    CMunDotSpline* spline = Chain();
    CPropMunChainMachine* machine = Machine(spline, true);
    const int first = spline->m_firstDotId;
    EXPECT_EQ(machine->FirstDotCollected(first + 1), 0) << "any other dot";
    EXPECT_FALSE(Played("s_ge_mun_chain_start.wav"));
    // The ghost has the hero's C++ type but a different entity class.
    auto* ghost = MakeProp<CPropGulpo>(NewClass<CECPropBodyBase>(), false);
    nodes.push_back(ghost);
    struct Case {
        const char* name;
        CPropCharacter* current;
        EFEntityClassId mainClass;
        bool rides;
    } cases[] = {
        {"a ghost handed the controls", ghost, FENTITYCLASSID_GULPO, false},
        {"a rival as the main character", hero, EFEntityClassId(127), false},
        {"the hero", hero, FENTITYCLASSID_GULPO, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the sound of an earlier case would count for the next one.
        sounds->calls.clear();
        // Changes the class id of the hero, who is the main character in each case; the last case
        // puts it back.
        hero->fEntityClass->fId = c.mainClass;
        characters->m_pCurrentCharacter = c.current;
        EXPECT_EQ(machine->FirstDotCollected(first), 1);
        EXPECT_EQ(Played("s_ge_mun_chain_start.wav"), c.rides);
    }
}

TEST_F(ChainMachines, LeavingTheChainMakesItReadyAndTheHeroAloneRunsItAgain)
{
    CMunDotSpline* spline = Chain();
    CPropMunChainMachine* machine = Machine(spline, true);
    EXPECT_EQ(machine->m_state, MUNCHAIN_COMPLETE);
    machine->Update();
    EXPECT_EQ(machine->m_state, MUNCHAIN_COMPLETE);
    // Set by hand in place of the chain to say that it has been left. The machine clears it on
    // turning ready, so one leaving counts once.
    spline->m_chainLeft = 1;
    machine->Update();
    EXPECT_EQ(machine->m_state, MUNCHAIN_READY);
    EXPECT_EQ(spline->m_chainLeft, 0);
    machine->Update();
    EXPECT_EQ(machine->m_state, MUNCHAIN_READY) << "the hero far off";
    HeroAt(100.0f);
    machine->Update();
    EXPECT_EQ(machine->m_state, MUNCHAIN_DISPENSING) << "no crystal needed";
}

TEST_F(ChainMachines, ACheckpointKeepsASpentCrystalSpentAndShowsTheChainByState)
{
    CMunDotSpline* spline = Chain();
    CPropMunChainMachine* machine = Machine(spline);
    // Made without a chain, so that placing it does not fix the spline up a second time. The chain
    // is given to its class afterwards, for the load to show or hide.
    CPropMunChainMachine* copy = Machine(nullptr);
    copy->fRoom = room;
    static_cast<CECMunChainMachine*>(copy->fEntityClass)->fChainSpline.node = spline;
    // The record round-trips after another record: one byte after the base's.
    machine->m_state = MUNCHAIN_DISPENSING;
    copy->m_state = MUNCHAIN_WAITING;
    SaveAndLoadAfterARecord(machine, copy);
    EXPECT_EQ(copy->m_state, MUNCHAIN_COMPLETE) << "a saved dispensing machine loads complete";
    EXPECT_EQ(CountOut(spline), 10);
    EXPECT_FLOAT_EQ(Dot(spline, 3)->position[0], 600.0f);

    struct Case {
        const char* name;
        // live is the copy's state when the record is read. A waiting record does not take back a
        // machine that has gone past waiting: it becomes complete, its crystal being spent. A
        // saved ready or complete state replaces the live one, and the 9 leaves it as it was.
        int32_t saved, live, loaded;
        int out;
    } cases[] = {
        {"saved waiting after the crystal was used", MUNCHAIN_WAITING, MUNCHAIN_COMPLETE, MUNCHAIN_COMPLETE, 10},
        {"saved waiting, still waiting", MUNCHAIN_WAITING, MUNCHAIN_WAITING, MUNCHAIN_WAITING, 0},
        {"saved waiting while running", MUNCHAIN_WAITING, MUNCHAIN_DISPENSING, MUNCHAIN_COMPLETE, 10},
        {"saved ready after running again", MUNCHAIN_READY, MUNCHAIN_COMPLETE, MUNCHAIN_READY, 0},
        {"saved complete", MUNCHAIN_COMPLETE, MUNCHAIN_WAITING, MUNCHAIN_COMPLETE, 10},
        {"a state out of range", 9, MUNCHAIN_READY, MUNCHAIN_READY, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one chain and expect 10, 0, 10, 0, 10 and 0 dots out, so a load has to
        // hide dots as well as show them.
        machine->m_state = c.saved;
        copy->m_state = c.live;
        SaveAndLoadAfterARecord(machine, copy);
        EXPECT_EQ(copy->m_state, c.loaded);
        EXPECT_EQ(CountOut(spline), c.out);
    }
}

TEST_F(ChainMachines, AMissingChainLeavesTheMachineAsItIsAndAChainOfNoDotsCompletesAtOnce)
{
    // An ordinary spline is not a dot chain, so Spline gives null for it just as it does for no
    // chain at all.
    CWorldNodeSpline* plain = Spline({{0.0f, 0.0f, 0.0f}, {1000.0f, 0.0f, 0.0f}});
    for (CPropMunChainMachine* machine : {Machine(nullptr), Machine(plain)}) {
        EXPECT_EQ(machine->Spline(), nullptr);
        machine->EnableMachine(true);
        Run(machine, 3, 0.5f);
        // Without a chain the machine has no end to reach: after 1.5 s it is still dispensing.
        EXPECT_EQ(machine->m_state, MUNCHAIN_DISPENSING);
        EXPECT_EQ(machine->FirstDotCollected(0), 0);
        machine->PlaceMunDotsInFinalPosition();
    }
    CMunDotSpline* empty = Chain(0.0f);
    CPropMunChainMachine* machine = Machine(empty);
    ASSERT_EQ(empty->m_dotCount, 0);
    machine->EnableMachine(true);
    // There is no dot to let out, so a single short update completes the machine.
    Run(machine, 1, 0.01f);
    EXPECT_EQ(machine->m_state, MUNCHAIN_COMPLETE);
}

}   // namespace
