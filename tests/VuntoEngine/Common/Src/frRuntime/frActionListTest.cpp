// Action lists: records in both forms, timing by frames and seconds, wait,
// repeat and delete, the 16-bit run count, complete runs, the ring and
// replication.
#include <string>
#include <vector>

#include "feCore/CFSystem.h"
#include "frRuntime/frRuntime.h"
#include "frTestSchema.h"
#include "worldscript/worldscript.h"

namespace {

// Writes action records with the world-script writer, reads them back through the parser and steps
// the resulting ring. Parse encodes the same records in both forms, compares the two lists and
// keeps the text one in list; Steps then runs it and returns, for each step, the tags that ran
// followed by the step's result. Actions report through the shared gSchemaLog, so Parse and Steps
// clear it, and tests that call the runtime directly clear it where older tags would mix in. A
// step can change the head of the ring, which is why it gets the address of list.
WsAction Log(const std::string& tag, int delayFrames, int runCount = 1, int amount = 1)
{
    WsAction action;
    action.key = kLogKey();
    action.delayInFrames = true;
    action.delay = delayFrames;
    action.intervalInFrames = true;
    // With 1 frame between runs, a run count of n gives runs at n consecutive steps.
    action.interval = 1;
    action.runCount = runCount;
    action.parameters = {wsString(tag), wsInt(amount)};
    return action;
}

class ActionList : public frRuntimeTest {
protected:
    void TearDown() override
    {
        // The entries go before the base fixture is torn down; list is null here when a test or a
        // step has already removed them.
        if (list)
            list->DeleteActionList();
        frRuntimeTest::TearDown();
    }

    // Parses the records in the text form into list; the binary form must
    // build the same entries.
    void Parse(const std::vector<WsAction>& actions, int count = -1)
    {
        // The records carry no count of their own, so the parser has to be told how many to read;
        // a negative count means all of them.
        if (count < 0)
            count = int(actions.size());
        if (list)
            list->DeleteActionList();
        WsTokens tokens;
        wsActionList(&tokens, actions);
        // A marker behind the records: ExpectAfter finds it only if the parser consumed exactly
        // the tokens of the list.
        tokens.push_back(wsString("after"));
        std::vector<uint8_t> text, binary;
        std::string error;
        ASSERT_TRUE(wsEncode(tokens, WsForm::Text, &text, &error)) << error;
        ASSERT_TRUE(wsEncode(tokens, WsForm::Binary, &binary, &error)) << error;
        Binary(binary);
        CFActionListEntry* other = parser.fParseActionList(count);
        ExpectAfter();
        Text(std::string(text.begin(), text.end()));
        list = parser.fParseActionList(count);
        ExpectAfter();
        ASSERT_EQ(Describe(list), Describe(other));
        if (other)
            other->DeleteActionList();
        // Deleting lists logs "free" tags, so the log is emptied here and a test starts with what
        // it does itself.
        gSchemaLog.clear();
    }

    void ExpectAfter()
    {
        char token[8];
        parser.fGetNextToken(token, sizeof token);
        EXPECT_STREQ(token, "after");
    }

    // Each entry's row, flags, times and run state.
    static std::vector<std::string> Describe(CFActionListEntry* first)
    {
        std::vector<std::string> entries;
        CFActionListEntry* entry = first;
        // The entries form a ring, so the walk ends on coming back to first; i == 0 lets it past
        // the start. A null list gives no rows, so two null lists compare equal.
        for (int i = 0; entry && (i == 0 || entry != first); i++, entry = entry->fNext) {
            char text[128];
            std::snprintf(text, sizeof text, "%s %08x %08x %08x %08x %u %u", entry->fRegistryEntry->name,
                          entry->fFlags, entry->fDelay.frames, entry->fInterval.frames, entry->fCountdown.frames,
                          entry->fRunCount, entry->fRunsLeft);
            entries.push_back(text);
        }
        return entries;
    }

    // Runs `steps` steps; the results and what ran at each, joined.
    std::vector<std::string> Steps(int steps)
    {
        std::vector<std::string> out;
        for (int i = 0; i < steps; i++) {
            gSchemaLog.clear();
            // The return value ends each string: "b 0" means that b ran and the step returned 0,
            // and a bare "1" that nothing ran and it returned 1.
            const int done = frExecActionList(&list);
            std::string ran;
            for (const std::string& tag : gSchemaLog)
                ran += tag + " ";
            out.push_back(ran + std::to_string(done));
        }
        return out;
    }

    // Owned by the fixture. A test that deletes the list itself must set this to null, or TearDown
    // would delete it again.
    CFActionListEntry* list = nullptr;
};

TEST_F(ActionList, RecordsBecomeEntries)
{
    WsAction strict;
    strict.key = kStrictKey();
    strict.delay = 1500;   // milliseconds
    strict.interval = 250;
    // 70000 is 0x11170, so the low 16 bits leave 4464.
    strict.runCount = 70000;   // kept in 16 bits
    strict.repeatForEver = true;
    strict.wait = true;
    strict.deleteWhenFinished = true;
    strict.signature = kStrictSignature;
    strict.parameters = {wsInt(42)};
    Parse({Log("a", 3), strict});
    ASSERT_NE(list, nullptr);
    auto* log = static_cast<CFTestLog*>(list);
    EXPECT_STREQ(log->fTag, "a");
    EXPECT_EQ(log->fFlags, FACTION_DELAYFRAMES | FACTION_INTERVALFRAMES | FACTION_COUNTDOWNFRAMES);
    EXPECT_EQ(log->fDelay.frames, 3u);
    EXPECT_EQ(log->fCountdown.frames, 3u);   // reset: the countdown is the delay
    EXPECT_EQ(log->fRunsLeft, 1);
    auto* second = static_cast<CFTestStrict*>(list->fNext);
    EXPECT_EQ(second->fNext, list);
    EXPECT_EQ(list->fPrev, second);
    EXPECT_EQ(second->fValue, 42);
    // None of the frame flags are set, so the times count in seconds: 1500 ms becomes 1.5.
    EXPECT_EQ(second->fFlags, FACTION_REPEATFOREVER | FACTION_WAIT | FACTION_DELETEWHENFINISHED);
    EXPECT_FLOAT_EQ(second->fDelay.seconds, 1.5f);
    EXPECT_FLOAT_EQ(second->fInterval.seconds, 0.25f);
    EXPECT_EQ(second->fRunCount, 70000 & 0xFFFF);
    EXPECT_EQ(second->fRegistryEntry->key, kStrictKey());
}

TEST_F(ActionList, UnknownAndMismatchedRecords)
{
    // The unknown record is dropped, but its four parameters must still be skipped, "x y" as one
    // token, or the next record would be read from the wrong place.
    WsAction unknown = Log("u", 0);
    unknown.key = 0x0ddba11;
    unknown.parameters = {wsString("x y"), wsInt(1), wsFloat(2.0f), wsHex(3)};
    WsAction mismatched;
    mismatched.key = kStrictKey();
    // The key is known but the signature is not the row's: the entry is still made, its parameters
    // are passed over and the constructor's value stays. It heads the list because the unknown
    // record left no entry.
    mismatched.signature = 0x12345678;
    mismatched.parameters = {wsInt(42), wsString("more")};
    Parse({unknown, mismatched, Log("b", 0)});
    EXPECT_EQ(parser.fErrorCount, 0);
    EXPECT_EQ(parser.fStatus, 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(static_cast<CFTestStrict*>(list)->fValue, -1);   // its constructor's
    EXPECT_STREQ(static_cast<CFTestLog*>(list->fNext)->fTag, "b");

    // Nothing known, or nothing at all, gives no list.
    Parse({unknown, unknown});
    EXPECT_EQ(list, nullptr);
    Parse({}, 0);
    EXPECT_EQ(list, nullptr);
}

TEST_F(ActionList, DelaysInFrames)
{
    Parse({Log("a", 0), Log("b", 2), Log("c", 3)});
    // A delay of 0 runs at the first step, and 2 and 3 at steps 2 and 3. The last entry to finish
    // turns the result to 1, and step 4 finds nothing left to run.
    EXPECT_EQ(Steps(4), (std::vector<std::string>{"a 0", "b 0", "c 1", "1"}));
}

TEST_F(ActionList, AWaitingEntryHoldsBackTheOnesAfterIt)
{
    std::vector<WsAction> actions{Log("a", 0), Log("b", 2), Log("c", 3)};
    actions[1].wait = true;
    Parse(actions);
    // c does not count down while b waits. It is first reached at step 2, when b finishes, and its
    // 3 frames pass at steps 2, 3 and 4 instead of 1, 2 and 3.
    EXPECT_EQ(Steps(5), (std::vector<std::string>{"a 0", "b 0", "0", "c 1", "1"}));
}

TEST_F(ActionList, DelayAndIntervalInSeconds)
{
    WsAction timed = Log("t", 0, 3);
    timed.delayInFrames = timed.intervalInFrames = false;
    timed.delay = 500;
    timed.interval = 250;
    Parse({timed});
    CFSystem::deltaTSeconds = 0.2f;
    std::vector<int> ranAt;
    // Twenty steps go well past the third run, so a fourth one would show up. Carrying the
    // overshoot along would give runs at 0.6, 0.8 and 1.0 s, which is steps 3, 4 and 5.
    for (int step = 1; step <= 20; step++) {
        gSchemaLog.clear();
        frExecActionList(&list);
        if (!gSchemaLog.empty())
            ranAt.push_back(step);
    }
    // 0.5 s have passed at step 3; what is left below 0 is dropped, so each
    // 0.25 s takes two steps.
    EXPECT_EQ(ranAt, (std::vector<int>{3, 5, 7}));
    EXPECT_TRUE(list->fFlags & FACTION_FINISHED);
    EXPECT_EQ(frExecActionList(&list), 1);
}

TEST_F(ActionList, IntervalsRepeatAndRunCountsWrap)
{
    // Run count 3 with an interval of 2 frames; then one that repeats for ever.
    WsAction three = Log("3", 0, 3);
    three.interval = 2;
    WsAction forever = Log("f", 0, 1);
    forever.interval = 0;
    forever.repeatForEver = true;
    Parse({three, forever});
    // The first entry uses up its runs at steps 1, 3 and 5, yet the result stays 0 because the
    // repeating entry does not finish.
    EXPECT_EQ(Steps(6), (std::vector<std::string>{"3 f 0", "f 0", "3 f 0", "f 0", "3 f 0", "f 0"}));

    // A run count of 0 runs 65,536 times.
    Parse({Log("z", 0, 0)});
    gSchemaTotal = 0;
    int runs = 0;
    // The count is taken down before it is compared with 0, so a 16-bit 0 wraps to 65535 first.
    // The bound of 70000 ends the loop should the entry not finish.
    for (int step = 0; step < 70000 && !(list->fFlags & FACTION_FINISHED); step++) {
        frExecActionList(&list);
        runs++;
    }
    EXPECT_EQ(runs, 65536);
    EXPECT_EQ(gSchemaTotal, 65536);
}

TEST_F(ActionList, FinishedEntriesWithTheDeleteFlagLeaveTheList)
{
    std::vector<WsAction> actions{Log("a", 0), Log("b", 0), Log("c", 2)};
    actions[0].deleteWhenFinished = true;
    Parse(actions);
    // Kept to compare with the head once the first entry has been freed.
    CFActionListEntry* second = list->fNext;
    // The first leaves: the list moves on and the step ends there.
    EXPECT_EQ(Steps(1), std::vector<std::string>{"a 1"});
    EXPECT_EQ(list, second);
    EXPECT_EQ(list->fPrev->fNext, list);
    // The first step ended before reaching b and c, so b runs one step late and c's 2 frames pass
    // in these two steps.
    EXPECT_EQ(Steps(2), (std::vector<std::string>{"b 0", "c 1"}));

    // The only entry leaves: the list is gone.
    std::vector<WsAction> only{Log("o", 0)};
    only[0].deleteWhenFinished = true;
    Parse(only);
    EXPECT_EQ(Steps(1), std::vector<std::string>{"o 1"});
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(frExecActionList(&list), 1);
    EXPECT_EQ(frExecActionList(nullptr), 1);
}

TEST_F(ActionList, ACompleteRunCallsEveryEntryOnceAndChangesNothing)
{
    Parse({Log("a", 5), Log("b", 0), Log("c", 9)});
    // One step first, so that the run state compared below is a mixed one: a and c are partway
    // through their delays and b is finished.
    frExecActionList(&list);   // b finishes
    const std::vector<std::string> before = Describe(list);
    gSchemaLog.clear();
    frExecCompleteActionList(list);
    frExecCompleteActionList(nullptr);
    EXPECT_EQ(gSchemaLog, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(Describe(list), before);
}

TEST_F(ActionList, WalksAndReset)
{
    Parse({Log("a", 2, 1), Log("b", 0, 2)});
    fPostLoadFixupActionList(list, nullptr);
    EXPECT_EQ(gSchemaLog, (std::vector<std::string>{"fixup a", "fixup b"}));
    // Three steps finish both entries: a runs at step 2, b at steps 1 and 2.
    Steps(3);
    EXPECT_TRUE(list->fFlags & FACTION_FINISHED);
    frResetActionList(list);
    EXPECT_FALSE(list->fFlags & FACTION_FINISHED);
    EXPECT_EQ(list->fCountdown.frames, 2u);
    EXPECT_EQ(list->fNext->fRunsLeft, 2);
    gSchemaLog.clear();
    list->DeleteActionList();
    list = nullptr;
    // Entries are freed from the last to the first.
    EXPECT_EQ(gSchemaLog, (std::vector<std::string>{"free b", "free a"}));
}

TEST_F(ActionList, AttachAndUnlinkKeepTheRing)
{
    auto* a = new ("File", 0, FALLOC_RUNTIME) CFActionListEntry;
    auto* b = new ("File", 0, FALLOC_RUNTIME) CFActionListEntry;
    auto* c = new ("File", 0, FALLOC_RUNTIME) CFActionListEntry;
    // A new entry is a ring of one, linked to itself.
    EXPECT_EQ(a->fNext, a);
    a->Attach(b);
    a->Attach(c);
    a->Attach(c);   // already last: nothing moves
    a->Attach(a);
    EXPECT_EQ(a->fNext, b);
    EXPECT_EQ(b->fNext, c);
    EXPECT_EQ(c->fNext, a);
    EXPECT_EQ(a->fPrev, c);
    // Deleting an entry joins its neighbours, here a and c.
    delete b;
    EXPECT_EQ(a->fNext, c);
    EXPECT_EQ(c->fPrev, a);
    // Hands the remaining ring to the fixture, whose TearDown deletes it.
    list = a;
}

TEST_F(ActionList, ReplicasAreMadeByTheirRowsWithTheSourcesArguments)
{
    WsAction strict;
    strict.key = kStrictKey();
    strict.signature = kStrictSignature;
    strict.parameters = {wsInt(7)};
    WsAction other;
    other.key = kOtherKey();
    Parse({Log("a", 4, 2, 10), strict, other});
    // Stepping first shows that a replica takes over the current countdown and runs left instead
    // of starting afresh.
    frExecActionList(&list);
    CFActionListEntry* copy = frReplicateActionList(list);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Describe(copy), Describe(list));
    EXPECT_NE(dynamic_cast<CFTestLog*>(copy), nullptr);
    EXPECT_EQ(static_cast<CFTestLog*>(copy)->fAmount, 10);
    EXPECT_EQ(static_cast<CFTestStrict*>(copy->fNext)->fValue, 7);
    gSchemaLog.clear();
    frExecCompleteActionList(copy);
    EXPECT_EQ(gSchemaLog, (std::vector<std::string>{"a", "strict 7", "other"}));
    EXPECT_EQ(frReplicateActionList(nullptr), nullptr);
    // The replica is a separate ring that the fixture does not know of, so it is deleted here.
    copy->DeleteActionList();
}

}   // namespace
