// Named events: reference counts, callback and queue clients, pop order and
// the overflow rules.
#include <cctype>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bDiscTestEnv.h"

namespace {

using Events = bDiscTestEnv;

// What a callback client saw.
struct Seen {
    std::vector<std::string> calls;   // "name:text" per call, "name:(null)" for a null text
    std::vector<int> inside;          // bInsideEventCallback during each call
    // Holds for the latest call only, unlike the two lists, which grow.
    bool nullData = false;
};

// Callback that notes its arguments. The context must be a Seen that lives as long as the client
// is attached.
void Record(char* name, char* text, void* data, void* context)
{
    auto* seen = static_cast<Seen*>(context);
    seen->calls.push_back(std::string(name) + ":" + (text ? text : "(null)"));
    seen->inside.push_back(bInsideEventCallback);
    seen->nullData = data == nullptr;
}

// Takes one entry from the queue and returns its text. "(empty)" stands for a queue with nothing
// in it, which keeps that apart from an entry whose text is empty. Callers that do not care about
// the data bytes leave the second argument out.
std::string Pop(_TBEventClient* client, uint8_t* data = nullptr)
{
    char text[BEVENT_TEXT_SIZE];
    uint8_t ignored[BEVENT_DATA_SIZE];
    if (!bkPopEvent(client, text, data ? data : ignored))
        return "(empty)";
    return text;
}

// Creating a name that exists adds a reference instead of a second event, and clients belong to
// the event, not to a reference. Two creations therefore need two deletions before raising returns
// 0.
TEST_F(Events, LiveUntilTheLastReferenceIsDropped)
{
    Seen seen;
    ASSERT_EQ(bkCreateEvent("_Thing"), 1);
    ASSERT_EQ(bkCreateEvent("_Thing"), 1);
    ASSERT_NE(bkTrapEventCallback("_Thing", Record, &seen), nullptr);

    bkDeleteEvent("_Thing");
    EXPECT_EQ(bkGenerateEvent("_Thing", "a", nullptr, 1), 1);
    EXPECT_EQ(seen.calls.size(), 1u) << "the client survives the first delete";

    bkDeleteEvent("_Thing");
    EXPECT_EQ(bkGenerateEvent("_Thing", "b", nullptr, 1), 0);
    EXPECT_EQ(bkTrapEventCallback("_Thing", Record, &seen), nullptr);
    bkDeleteEvent("_Thing");   // unknown: nothing happens
}

TEST_F(Events, DeletingAllDropsOneReferenceOfEach)
{
    bkCreateEvent("one");
    bkCreateEvent("two");
    bkCreateEvent("two");
    // A null name means all events, one reference each: "one" had a single reference and goes,
    // "two" had two and stays.
    bkDeleteEvent(nullptr);
    EXPECT_EQ(bkGenerateEvent("one", nullptr, nullptr, 0), 0);
    EXPECT_EQ(bkGenerateEvent("two", nullptr, nullptr, 0), 1);
}

TEST_F(Events, NamesAreFoundWithoutRegardToCase)
{
    Seen seen;
    bkCreateEvent("_PadChange");
    bkCreateEvent("_PADCHANGE");   // the same event: a second reference
    bkTrapEventCallback("_padchange", Record, &seen);
    EXPECT_EQ(bkGenerateEvent("_PaDcHaNgE", "1 1", nullptr, 1), 1);
    ASSERT_EQ(seen.calls.size(), 1u);
    EXPECT_EQ(seen.calls[0], "_PadChange:1 1") << "callbacks get the name the event was created with";
}

TEST_F(Events, RaisingWithoutClientsOrWithoutEvent)
{
    bkCreateEvent("quiet");
    // The result tells whether the event exists, not whether anybody received it.
    EXPECT_EQ(bkGenerateEvent("quiet", "x", nullptr, 1), 1);
    EXPECT_EQ(bkGenerateEvent("missing", "x", nullptr, 1), 0);
    EXPECT_EQ(bEventHasClients("quiet"), 0);
    EXPECT_EQ(bEventHasClients("missing"), 0);
}

TEST_F(Events, ClientsAreServedInTheOrderTheyAttached)
{
    Seen first, second;
    bkCreateEvent("order");
    bkTrapEventCallback("order", Record, &first);
    _TBEventClient* queue = bkTrapEventQueue("order", 4, 0);
    bkTrapEventCallback("order", Record, &second);
    EXPECT_EQ(bEventHasClients("order"), 1);

    bkGenerateEvent("order", "go", nullptr, 1);
    EXPECT_EQ(first.calls, std::vector<std::string>{"order:go"});
    EXPECT_EQ(second.calls, std::vector<std::string>{"order:go"});
    // bInsideEventCallback reads 1 while a callback runs and is back at 0 once the raise is over.
    EXPECT_EQ(first.inside, std::vector<int>{1});
    EXPECT_EQ(bInsideEventCallback, 0);
    EXPECT_EQ(Pop(queue), "go");
}

TEST_F(Events, NullParametersReachQueuesAsEmptyAndCallbacksAsNull)
{
    Seen seen;
    bkCreateEvent("nulls");
    _TBEventClient* queue = bkTrapEventQueue("nulls", 1, 0);
    bkTrapEventCallback("nulls", Record, &seen);
    bkGenerateEvent("nulls", nullptr, nullptr, 1);

    EXPECT_EQ(seen.calls, std::vector<std::string>{"nulls:(null)"});
    EXPECT_TRUE(seen.nullData);
    uint8_t data[BEVENT_DATA_SIZE];
    // Filled with a pattern first, so the zeros checked below must have been written by the pop.
    std::memset(data, 0xAA, sizeof(data));
    EXPECT_EQ(Pop(queue, data), "");
    for (uint8_t byte : data)
        EXPECT_EQ(byte, 0);
}

TEST_F(Events, PopOrderFollowsTheQueueFlag)
{
    const struct {
        unsigned int flags;
        const char* first;
        const char* second;
    } cases[] = {{0, "A", "B"}, {BEVENTQUEUE_NEWESTFIRST, "B", "A"}};
    for (const auto& c : cases) {
        bkCreateEvent("pop");
        _TBEventClient* queue = bkTrapEventQueue("pop", 4, c.flags);
        // Each entry carries a data byte that is the small letter of its text, so the checks show
        // that text and data stay together in either order.
        const uint8_t dataA[BEVENT_DATA_SIZE] = {'a'}, dataB[BEVENT_DATA_SIZE] = {'b'};
        bkGenerateEvent("pop", "A", dataA, 1);
        bkGenerateEvent("pop", "B", dataB, 1);

        uint8_t data[BEVENT_DATA_SIZE];
        EXPECT_EQ(Pop(queue, data), c.first) << c.flags;
        EXPECT_EQ(data[0], std::tolower(c.first[0]));
        EXPECT_EQ(Pop(queue, data), c.second) << c.flags;
        EXPECT_EQ(data[0], std::tolower(c.second[0]));
        EXPECT_EQ(Pop(queue), "(empty)") << c.flags;
        // The queue goes with its event, so the next case starts with a fresh "pop" and a queue
        // with other flags.
        bkDeleteEvent("pop");
    }
}

void Capture(const char* text, void* context) { static_cast<std::string*>(context)->append(text); }

int Count(const std::string& text, const std::string& part)
{
    int count = 0;
    // The search resumes one character after a match, so overlapping matches count too: "aa" is
    // found twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        count++;
    return count;
}

// Logs written while the function runs, with the game's verbose level 0.
template <typename Body> std::string LoggedAtLevelZero(Body body)
{
    std::string output;
    plSetDebugSink(Capture, &output);
    const uint32_t streamFlags = bDefaultDebugStream.flags;
    // The default stream may have no outputs at this point, since bDiscTestEnv does not start the
    // debug log. Debug output is switched on for the capture and the old flags are put back
    // afterwards.
    bDefaultDebugStream.flags |= BDEBUGSTREAM_DEBUGOUTPUT;
    bkPushVerboseLevel(BDVERBOSE_NONE, ~0u, 0);
    body();
    bkPopVerboseLevel();
    // The sink holds the address of a local string, so it must be removed before the function
    // returns.
    plSetDebugSink(nullptr, nullptr);
    bDefaultDebugStream.flags = streamFlags;
    return output;
}

TEST_F(Events, OverflowLosesTheNewOrDropsTheOldest)
{
    // Three entries go into a queue of two. With flags 0 the third is lost and reported once; with
    // BEVENTQUEUE_DROPOLDEST "A" makes room for "C" and nothing is logged.
    const struct {
        unsigned int flags;
        const char* kept[2];
        int warnings;
    } cases[] = {{0, {"A", "B"}, 1}, {BEVENTQUEUE_DROPOLDEST, {"B", "C"}, 0}};
    for (const auto& c : cases) {
        bkCreateEvent("full");
        _TBEventClient* queue = bkTrapEventQueue("full", 2, c.flags);
        // Data bytes that are not text and have no terminator.
        uint8_t data[BEVENT_DATA_SIZE];
        // The bytes run from 0xF0 to 0xFF, and the warning has to show them as 32 hex digits.
        // Printed as a string they would be unreadable and would run on past the end of the array.
        for (int i = 0; i < BEVENT_DATA_SIZE; i++)
            data[i] = uint8_t(0xF0 + i);
        const std::string output = LoggedAtLevelZero([&] {
            bkGenerateEvent("full", "A", data, 1);
            bkGenerateEvent("full", "B", data, 1);
            bkGenerateEvent("full", "C", data, 1);
        });

        EXPECT_EQ(Pop(queue), c.kept[0]) << c.flags;
        EXPECT_EQ(Pop(queue), c.kept[1]) << c.flags;
        EXPECT_EQ(Pop(queue), "(empty)") << c.flags;
        EXPECT_EQ(Count(output, "bkGenerateEvent: *** WARNING *** Event 'full' lost parameters 'C' "
                                "'f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff' due to queue overflow ***\n"),
                  c.warnings)
            << output;
        EXPECT_EQ(output.find("ERROR"), std::string::npos) << "a log line, not an error: " << output;
        bkDeleteEvent("full");
    }
}

TEST_F(Events, OverflowWarningWithNullParameters)
{
    bkCreateEvent("tiny");
    bkTrapEventQueue("tiny", 1, 0);
    const std::string output = LoggedAtLevelZero([] {
        bkGenerateEvent("tiny", "first", nullptr, 1);
        // The single place is taken by "first", so this raise overflows, and the warning has to
        // print both null parameters without reading them.
        bkGenerateEvent("tiny", nullptr, nullptr, 1);
    });
    EXPECT_NE(output.find("lost parameters '[NULL]' '[NULL]'"), std::string::npos) << output;
}

TEST_F(Events, LongNamesAndTextsAreCut)
{
    const std::string longName(40, 'n');
    const std::string longText(300, 't');
    Seen seen;
    ASSERT_EQ(bkCreateEvent(longName.c_str()), 1);
    _TBEventClient* queue = bkTrapEventQueue(longName.c_str(), 1, 0);
    bkTrapEventCallback(longName.c_str(), Record, &seen);
    EXPECT_EQ(bkGenerateEvent(longName.c_str(), longText.c_str(), nullptr, 1), 1);

    // Of the 40 letters the event keeps 31, yet raising it by the full name succeeded above.
    EXPECT_EQ(queue->event->name, longName.substr(0, BEVENT_NAME_SIZE - 1));
    EXPECT_EQ(Pop(queue), longText.substr(0, BEVENT_TEXT_SIZE - 1));
    ASSERT_EQ(seen.calls.size(), 1u);
    // The callback gets the shortened name but the caller's whole text of 300 characters; only
    // queues, which copy the text, cut it.
    EXPECT_EQ(seen.calls[0], longName.substr(0, BEVENT_NAME_SIZE - 1) + ":" + longText);
    // A different name that shares the first 31 characters is another event.
    EXPECT_EQ(bkGenerateEvent((longName + "x").c_str(), "x", nullptr, 1), 0);
}

TEST_F(Events, ClientsCanBeRemoved)
{
    Seen kept, removed;
    bkCreateEvent("rm");
    bkTrapEventCallback("rm", Record, &kept);
    _TBEventClient* client = bkTrapEventCallback("rm", Record, &removed);
    bkDeleteEventClient(client);
    bkGenerateEvent("rm", "1", nullptr, 1);
    EXPECT_EQ(kept.calls.size(), 1u);
    EXPECT_TRUE(removed.calls.empty());

    // Detaches the clients but leaves the event alive, so the raise below still returns 1. An
    // unknown name is passed over.
    bkDeleteEventTraps("rm");
    bkDeleteEventTraps("unknown");
    EXPECT_EQ(bEventHasClients("rm"), 0);
    EXPECT_EQ(bkGenerateEvent("rm", "2", nullptr, 1), 1);
    EXPECT_EQ(kept.calls.size(), 1u);
}

TEST_F(Events, RefusesBadTraps)
{
    bkCreateEvent("ok");
    EXPECT_EQ(bkTrapEventQueue("absent", 2, 0), nullptr);
    // A queue needs room for at least one entry; zero and negative sizes give no client.
    EXPECT_EQ(bkTrapEventQueue("ok", 0, 0), nullptr);
    EXPECT_EQ(bkTrapEventQueue("ok", -1, 0), nullptr);
    EXPECT_EQ(bkPopEvent(nullptr, nullptr, nullptr), 0);
}

// A callback that raises another event, with the mutex taken again.
struct Nested {
    Seen inner;
    // Starts at -1, a value the check below rejects, so a callback that never ran cannot pass.
    int insideAfterInner = -1;
};

void RaiseInner(char*, char*, void*, void* context)
{
    auto* nested = static_cast<Nested*>(context);
    bkGenerateEvent("inner", "deep", nullptr, 1);
    // Read after the inner raise has ended: that end must bring back 1, not 0, because the outer
    // callback has not returned yet.
    nested->insideAfterInner = bInsideEventCallback;
}

TEST_F(Events, CallbacksMayRaiseEvents)
{
    Nested nested;
    bkCreateEvent("outer");
    bkCreateEvent("inner");
    bkTrapEventCallback("outer", RaiseInner, &nested);
    bkTrapEventCallback("inner", Record, &nested.inner);
    EXPECT_EQ(bkGenerateEvent("outer", "x", nullptr, 1), 1);
    EXPECT_EQ(nested.inner.calls, std::vector<std::string>{"inner:deep"});
    EXPECT_EQ(nested.insideAfterInner, 1) << "the outer callback is still running";
    EXPECT_EQ(bInsideEventCallback, 0);
}

// Gets the address of the client pointer, because the client is not known until
// bkTrapEventCallback returns.
void DeleteSelf(char*, char*, void*, void* context) { bkDeleteEventClient(*static_cast<_TBEventClient**>(context)); }

TEST_F(Events, ACallbackMayDeleteItsOwnClient)
{
    Seen after;
    _TBEventClient* self = nullptr;
    bkCreateEvent("once");
    self = bkTrapEventCallback("once", DeleteSelf, &self);
    bkTrapEventCallback("once", Record, &after);
    bkGenerateEvent("once", "1", nullptr, 1);
    bkGenerateEvent("once", "2", nullptr, 1);
    // The later client is served in both raises, so deleting the current client does not break the
    // walk. The deleted one must not run in the second raise, where it would delete its record
    // again.
    EXPECT_EQ(after.calls.size(), 2u);
}

// A callback that deletes what a raise still has to walk: a later client of
// its event, the event's traps, the event itself, or a later client from a
// nested raise. It then traps a client of another event, which takes the
// freed memory if the deletion was not held back.
struct Deletion {
    const char* what;
    void (*act)(struct Scene&);
    // Tells what the second raise of "this" must return: 1 if the event is still there, 0 if the
    // callback deleted it.
    bool eventSurvives;
};

struct Scene {
    const Deletion* deletion;
    _TBEventClient* victim;
    Seen victimSeen, otherSeen;
};

// The victim is deleted once: the deleter runs again in the second raise,
// when the victim's record has been freed.
void DeleteVictim(char*, char*, void*, void* context)
{
    bkDeleteEventClient(std::exchange(static_cast<Scene*>(context)->victim, nullptr));
}

void Deleter(char*, char*, void*, void* context)
{
    auto* scene = static_cast<Scene*>(context);
    scene->deletion->act(*scene);
    bkTrapEventCallback("other", Record, &scene->otherSeen);
}

// In the last case the deletion is asked for two raises deep: "inner" calls DeleteVictim while
// "this" is still being walked. The end of the inner raise must not free the victim; only the end
// of the outer one may.
const Deletion deletions[] = {
    {"a later client", [](Scene& scene) { bkDeleteEventClient(std::exchange(scene.victim, nullptr)); }, true},
    {"the traps", [](Scene&) { bkDeleteEventTraps("this"); }, true},
    {"the event", [](Scene&) { bkDeleteEvent("this"); }, false},
    {"a later client from a nested raise", [](Scene&) { bkGenerateEvent("inner", "x", nullptr, 1); }, true},
};

TEST_F(Events, DeletionsDuringARaiseWaitUntilItEnds)
{
    for (const Deletion& deletion : deletions) {
        // Taken before anything is created, so that at the end of the case the heap must be back
        // at exactly this figure.
        const uint32_t usedBefore = bHeap.usedBytes;
        Scene scene{&deletion, nullptr, {}, {}};
        bkCreateEvent("this");
        bkCreateEvent("other");
        bkCreateEvent("inner");
        bkTrapEventCallback("inner", DeleteVictim, &scene);
        // The order matters: clients are served as they attached, so the victim is still ahead in
        // the walk when Deleter removes it.
        bkTrapEventCallback("this", Deleter, &scene);
        scene.victim = bkTrapEventCallback("this", Record, &scene.victimSeen);

        EXPECT_EQ(bkGenerateEvent("this", "first", nullptr, 1), 1) << deletion.what;
        EXPECT_TRUE(scene.victimSeen.calls.empty()) << deletion.what;
        // Had the new client taken over the victim's memory, the walk would have called it and
        // left "this:first" here. The message is only built when the check fails, so calls[0] is
        // not read from an empty list.
        EXPECT_TRUE(scene.otherSeen.calls.empty()) << deletion.what << ": " << scene.otherSeen.calls[0];
        EXPECT_EQ(bkGenerateEvent("other", "x", nullptr, 1), 1);
        EXPECT_EQ(scene.otherSeen.calls, std::vector<std::string>{"other:x"}) << deletion.what;
        EXPECT_EQ(bkGenerateEvent("this", "second", nullptr, 1), deletion.eventSurvives ? 1 : 0) << deletion.what;
        EXPECT_TRUE(scene.victimSeen.calls.empty()) << deletion.what;

        // In the case that deleted "this" the name is already unknown, and deleting it again does
        // nothing.
        for (const char* name : {"this", "other", "inner"})
            bkDeleteEvent(name);
        EXPECT_EQ(bHeap.usedBytes, usedBefore) << deletion.what << ": the held-back records are freed";
    }
}

// Inside the raise the old event is already hidden from lookups although its record is still being
// walked. The same name can therefore be created anew beside it, with a client of its own.
void DeleteAndCreateAgain(char*, char*, void*, void* context)
{
    bkDeleteEvent("again");
    EXPECT_EQ(bkGenerateEvent("again", "inside", nullptr, 1), 0) << "a deleted event is no longer found";
    bkCreateEvent("again");
    bkTrapEventCallback("again", Record, context);
}

TEST_F(Events, AnEventDeletedDuringARaiseCanBeMadeAgain)
{
    Seen seen;
    bkCreateEvent("again");
    bkTrapEventCallback("again", DeleteAndCreateAgain, &seen);
    EXPECT_EQ(bkGenerateEvent("again", "1", nullptr, 1), 1);
    // The raise goes on over the old event's clients, so the new client hears nothing until the
    // next raise.
    EXPECT_TRUE(seen.calls.empty());
    EXPECT_EQ(bEventHasClients("again"), 1);
    EXPECT_EQ(bkGenerateEvent("again", "2", nullptr, 1), 1);
    EXPECT_EQ(seen.calls, std::vector<std::string>{"again:2"});
    bkDeleteEvent("again");
    EXPECT_EQ(bkGenerateEvent("again", "3", nullptr, 1), 0);
}

void DeleteQueueAndPop(char*, char*, void*, void* context)
{
    auto* queue = *static_cast<_TBEventClient**>(context);
    bkDeleteEventClient(queue);
    // The entry "before" was never popped, so a result of 0 shows that deletion empties the queue
    // for its holder at once, even while the record itself is held back.
    EXPECT_EQ(bkPopEvent(queue, nullptr, nullptr), 0) << "a deleted queue has nothing to pop";
    EXPECT_EQ(bEventHasClients("q"), 1) << "the deleting callback is still a client";
}

TEST_F(Events, AQueueDeletedDuringARaiseGetsNothingMore)
{
    _TBEventClient* queue = nullptr;
    bkCreateEvent("q");
    queue = bkTrapEventQueue("q", 2, 0);
    bkGenerateEvent("q", "before", nullptr, 1);
    // Attached after the queue, so "during" reaches the queue before the callback deletes it. With
    // two places both entries fit, and neither can be popped afterwards.
    bkTrapEventCallback("q", DeleteQueueAndPop, &queue);
    EXPECT_EQ(bkGenerateEvent("q", "during", nullptr, 1), 1);
    bkDeleteEvent("q");
}

}   // namespace
