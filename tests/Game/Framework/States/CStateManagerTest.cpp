// The queued state machine: immediate and queued requests, agreement,
// finishing, the ring's order and its limit, re-entrant changes and the
// freeing of states whose word is negative.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Framework/States/CStateManager.h"
#include "Game/Framework/GameTestEnv.h"
#include "bKernel/bString.h"

namespace {

// The log shared by all states, in order of the calls. It is global so that a state can still
// write to it from its destructor, after the machine or the test has let go of it.
std::vector<std::string> gCalls;

// A state that logs its operations and answers as told.
class Logged : public CState {
public:
    explicit Logged(const char* name) : CState(name), m_tag(name) {}
    ~Logged() override { gCalls.push_back("free " + m_tag); }
    void Init() override { gCalls.push_back("init " + m_tag); }
    void EnterState(void*, void* data) override
    {
        gCalls.push_back("enter " + m_tag + (data ? " with data" : ""));
    }
    // The callback runs before m_finish is read, so a state can change the machine from inside its
    // own Update and still report that it has finished.
    int Update(void* owner) override
    {
        gCalls.push_back("update " + m_tag);
        if (m_onUpdate)
            m_onUpdate(owner);
        return m_finish;
    }
    void LeaveState(void*) override { gCalls.push_back("leave " + m_tag); }
    // Nonzero lets the machine leave this state, 0 refuses the request.
    // NewStateRespondToStateRequest answers in the same way for entering.
    int CurrentStateRespondToStateRequest(CState*, void*) override
    {
        gCalls.push_back("asked current " + m_tag);
        return m_letOut;
    }
    int NewStateRespondToStateRequest(CState*, void*) override
    {
        gCalls.push_back("asked new " + m_tag);
        return m_letIn;
    }
    void DrawSpecial(void*) override { gCalls.push_back("draw " + m_tag); }

    // The tag keeps the name as given for the log, whatever the base class makes of it.
    std::string m_tag;
    int m_finish = 0;
    int m_letOut = 1;
    int m_letIn = 1;
    // A plain function pointer, so a lambda stored here cannot capture. The tests reach their
    // fixture through gMachine instead.
    void (*m_onUpdate)(void*) = nullptr;
};

struct StateMachine : GameModeTest {
    int owner = 0;
    CStateManager* machine = nullptr;
    // Owned by the fixture and not by the machine. Their word stays 0, so the machine must never
    // free them.
    Logged a{"A"}, b{"B"}, c{"C"}, d{"D"}, e{"E"};

    void SetUp() override
    {
        GameModeTest::SetUp();
        // The 4 is the size of the ring, slots 0 to 3, one of which holds the current state.
        machine = new ("File", 0, BALLOC_GAME) CStateManager(&owner, "Gulpo", 4);
        // The fixture's own states log "free" when they are destroyed, after TearDown, so lines of
        // an earlier test may still be here.
        gCalls.clear();
    }
    void TearDown() override
    {
        delete machine;
        GameModeTest::TearDown();
    }
    // Returns the log and empties it, so each check sees only the calls since the one before. A
    // bare Calls() throws away the lines of the setup.
    std::vector<std::string> Calls()
    {
        std::vector<std::string> calls;
        calls.swap(gCalls);
        return calls;
    }
};

TEST_F(StateMachine, AStateIsNamedByItsLowerCaseCrcAndStartsFromItsInit)
{
    EXPECT_EQ(a.m_nameCRC, bkStringLwrCRC("a", 0));
    EXPECT_EQ(a.m_word, 0);
    EXPECT_EQ(machine->m_type, MANAGERTYPE_STATE);
    EXPECT_STREQ(machine->m_name, "Gulpo");
    EXPECT_EQ(machine->CurrentState(), nullptr);
    machine->Update();
    machine->Draw();
    EXPECT_TRUE(Calls().empty()) << "an idle machine does nothing";
}

TEST_F(StateMachine, ImmediateRequestsAskTheCurrentStateFirstUnlessForced)
{
    // The arguments are the state, whether to queue it, whether to call its Init, the data for
    // EnterState, and whether to force the change. The answer is the state, or null when the
    // request is refused.
    EXPECT_EQ(machine->RequestStateChange(&a, false, true, &owner, false), &a);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"init A", "enter A with data"})) << "no one asked when idle";
    a.m_letOut = 0;
    EXPECT_EQ(machine->RequestStateChange(&b, false, false, nullptr, false), nullptr);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"asked current A"})) << "the new state is not asked";
    a.m_letOut = 1;
    b.m_letIn = 0;
    EXPECT_EQ(machine->RequestStateChange(&b, false, false, nullptr, false), nullptr);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"asked current A", "asked new B"}));
    EXPECT_EQ(machine->CurrentState(), &a);
    // B still refuses to be entered (m_letIn is 0), so only the force flag can get it in.
    EXPECT_EQ(machine->RequestStateChange(&b, false, false, nullptr, true), &b);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"leave A", "enter B"})) << "forced: nobody asked";
    // The current state again: left and entered again.
    EXPECT_EQ(machine->RequestStateChange(&b, false, false, nullptr, true), &b);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"leave B", "enter B"}));
}

TEST_F(StateMachine, QueuedStatesFillTheRingFromTheHeadAndAFullRingDropsTheRequest)
{
    machine->RequestStateChange(&a, false, false, nullptr, false);
    a.m_finish = 1;
    b.m_finish = 1;
    machine->RequestStateChange(&b, true, false, nullptr, false);
    machine->Update();   // A finishes, B enters from slot 1
    machine->Update();   // B finishes: the head moves to slot 2, empty
    EXPECT_EQ(machine->m_head, 2);
    machine->RequestStateChange(&c, false, false, nullptr, false);
    EXPECT_EQ(machine->m_head, 0) << "an immediate change starts again at slot 0";
    // Move the head to slot 2 with C current there.
    c.m_finish = 1;
    // C is current in slot 0, so A goes to slot 1 and B to slot 2. Two updates then finish C and A
    // in turn, which brings the head to B in slot 2.
    machine->RequestStateChange(&a, true, false, nullptr, false);
    machine->RequestStateChange(&b, true, false, nullptr, false);
    a.m_finish = b.m_finish = 1;
    machine->Update();
    machine->Update();
    ASSERT_EQ(machine->m_head, 2);
    ASSERT_EQ(machine->CurrentState(), &b);
    Calls();
    // From the head at 2 the waiting states take slots 3, 0 and 1, wrapping past the end. With the
    // current state in its own slot, a ring of 4 has room for three in waiting.
    for (CState* state : {static_cast<CState*>(&c), static_cast<CState*>(&d), static_cast<CState*>(&e)})
        EXPECT_EQ(machine->RequestStateChange(state, true, true, nullptr, false), state);
    EXPECT_EQ(machine->m_pQueue[3].pState, &c);
    EXPECT_EQ(machine->m_pQueue[0].pState, &d);
    EXPECT_EQ(machine->m_pQueue[1].pState, &e);
    // The return value of a queued request does not show whether it was stored. Only
    // AddStateToQueue tells, by answering null for a full ring.
    EXPECT_EQ(machine->RequestStateChange(&a, true, false, nullptr, false), &a) << "lost, yet answered";
    EXPECT_EQ(machine->AddStateToQueue(&a, false), nullptr);
    // B finishes; C is initialised (queued with the flag) and entered without data.
    machine->Update();
    // Init runs when C's turn comes and not when it was queued, and neither state is asked: a
    // queued change happens because the current state has finished.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"update B", "leave B", "init C", "enter C"}));
    // An immediate change drops the queue without leaving the dropped states.
    c.m_letOut = 1;
    machine->RequestStateChange(&a, false, false, nullptr, false);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"asked current C", "asked new A", "leave C", "enter A"}));
    EXPECT_EQ(machine->m_head, 0);
    // D and E were still waiting in the ring. They are forgotten without any call, and the slots
    // after the head must be empty so that A's finish would not bring them back.
    for (int i = 1; i < 4; i++)
        EXPECT_EQ(machine->m_pQueue[i].pState, nullptr);
}

TEST_F(StateMachine, DrawingGoesToTheCurrentState)
{
    machine->RequestStateChange(&a, false, false, nullptr, false);
    Calls();
    machine->Draw();
    // Adds no line to the log: the single "draw A" comes from Draw.
    machine->DrawAlpha();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"draw A"}));
}

// Set by a test before its callbacks run, and valid only while that test's fixture lives.
StateMachine* gMachine;

TEST_F(StateMachine, AChangeMadeInsideUpdateIsNotUndoneByTheFinish)
{
    gMachine = this;
    machine->RequestStateChange(&a, false, false, nullptr, false);
    a.m_finish = 1;   // it finishes as it changes the machine
    // By the time A's Update returns 1, B is already current at slot 0. The machine must notice
    // that and not apply the finish to B, which would leave B at once and move the head on to an
    // empty slot.
    a.m_onUpdate = [](void*) { gMachine->machine->RequestStateChange(&gMachine->b, false, false, nullptr, false); };
    Calls();
    machine->Update();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"update A", "asked current A", "asked new B", "leave A", "enter B"}))
        << "A is left once";
    EXPECT_EQ(machine->CurrentState(), &b);
    EXPECT_EQ(machine->m_head, 0);
}

TEST_F(StateMachine, AStateWithANegativeWordIsFreedOnceWhenItFinishes)
{
    // Allocated on the heap because the machine itself will delete it; a fixture member such as A
    // could not be given a negative word here.
    auto* temporary = new ("File", 0, BALLOC_GAME) Logged("T");
    temporary->m_word = -1;
    temporary->m_finish = 1;
    machine->RequestStateChange(temporary, false, false, nullptr, false);
    machine->RequestStateChange(&b, true, false, nullptr, false);
    Calls();
    machine->Update();
    // The finished state is freed after it has been left and before the next one is entered.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"update T", "leave T", "free T", "enter B"}));
    // One that changes the machine from its Update is freed too, once.
    gMachine = this;
    auto* changing = new ("File", 0, BALLOC_GAME) Logged("U");
    changing->m_word = -1;
    changing->m_finish = 1;
    changing->m_onUpdate = [](void*) { gMachine->machine->RequestStateChange(&gMachine->c, false, false, nullptr, true); };
    machine->RequestStateChange(changing, false, false, nullptr, true);
    Calls();
    machine->Update();
    // U is freed last, after C has been entered: the change happens inside U's own Update, so U
    // must stay alive until that call has returned.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"update U", "leave U", "enter C", "free U"}));
    EXPECT_EQ(machine->CurrentState(), &c);
    // Left by an immediate change, such a state is not freed: its owner still holds it.
    auto* kept = new ("File", 0, BALLOC_GAME) Logged("K");
    kept->m_word = -1;
    machine->RequestStateChange(kept, false, false, nullptr, true);
    machine->RequestStateChange(&a, false, false, nullptr, true);
    Calls();
    // This delete is right only because the machine left K alone. Had it freed K on the change, K
    // would be destroyed twice.
    delete kept;
}

TEST_F(StateMachine, ANameTooLongForTheBufferLeavesTheManagerWithoutOne)
{
    // 31 characters and the terminator fill a buffer of 32. One character more does not fit, and
    // the name is then left empty and not cut short.
    const std::string name(32, 'x');
    CStateManager longName(&owner, name.c_str(), 4);
    EXPECT_STREQ(longName.m_name, "");
    // The temporary string is gone after this statement, so the name read below must be the
    // manager's own copy.
    CStateManager justFits(&owner, std::string(31, 'y').c_str(), 4);
    EXPECT_EQ(std::string(justFits.m_name), std::string(31, 'y'));
    // The ids are worked out from the names in this pass over the game's manager list, so it has
    // to run before m_id is checked.
    game->m_managerList.FixupManagerList();
    EXPECT_EQ(longName.m_id, bkStringCRC("", 0)) << "its id is the CRC of an empty name";
}

}   // namespace
