// The mode stack: the merged poll order with its scene, focus and visibility
// reports, the deferred queue and its limits.
#include <algorithm>
#include <string>
#include <vector>

#include "feModeTestEnv.h"

namespace {

using Events = std::vector<std::string>;

// Drives the global feModeStack with TestMode objects, which write the calls they receive into the
// shared list TestMode::events for comparison as text. Push, ExtractMode and MoveMode only queue
// an action; fRunActionQueue, which Poll also reaches at its end, carries the actions out, after
// which focus and visibility are reported. PushNow leaves a mode on the stack with the list empty,
// and other steps clear the list first, so an expected list covers just the step under test.
// Stack() gives the names from the bottom, fModes[0], to the top.
struct ModeStack : feModeTestEnv {};

TEST_F(ModeStack, ModesPushedByNameArePolledInTheMergedPhaseOrder)
{
    feModeStack->Push("ModeA", nullptr);
    feModeStack->Push("modeb", nullptr);   // names are found without regard to case
    EXPECT_TRUE(TestMode::events.empty()) << "pushes wait for the queue";
    feModeStack->fRunActionQueue();
    // Both pushes run before focus, then visibility, are worked out once.
    EXPECT_EQ(TestMode::events, (Events{"ModeA pushed", "ModeB pushed", "ModeB gainedfocus F8000000",
                                        "ModeA gainedvisibility F8000000", "ModeB gainedvisibility F8000000"}));
    TestMode::events.clear();
    feModeStack->Poll(0);
    // A phase goes through the modes from the bottom up before the next phase starts. The star
    // marks a call made while the scene is open: input and update come before it, postrender after
    // its end.
    EXPECT_EQ(TestMode::events,
              (Events{"ModeA input", "ModeB input", "ModeA update", "ModeB update", "ModeA prerender*",
                      "ModeB prerender*", "ModeA render*", "ModeB render*", "ModeA postrender", "ModeB postrender"}));
    EXPECT_EQ(bDisplayInfo.inScene, 0);
}

TEST_F(ModeStack, AnOpaqueModeHidesTheModesBelowForItsTypes)
{
    PushNow("ModeA");
    TestMode* top = static_cast<TestMode*>(feModeStack->Push("ModeB", nullptr));
    // Set between the push and the queue run, so the first focus and visibility reports already
    // take it into account.
    top->fOpaqueFlags = fFocusBit(FMODEFOCUS_INPUT) | fFocusBit(FMODEFOCUS_RENDER);
    feModeStack->fRunActionQueue();
    // 90000000 is the input bit 80000000 plus the render bit 10000000, the two types ModeB is
    // opaque for; ModeA stays visible for the other three. The focus goes over to ModeB for all
    // five types, opaque or not.
    EXPECT_EQ(TestMode::events,
              (Events{"ModeB pushed", "ModeA lostfocus F8000000", "ModeB gainedfocus F8000000",
                      "ModeA lostvisibility 90000000", "ModeB gainedvisibility F8000000"}));
    TestMode::events.clear();
    feModeStack->Poll(0);
    EXPECT_EQ(TestMode::events,
              (Events{"ModeB input", "ModeA update", "ModeB update", "ModeA prerender*", "ModeB prerender*",
                      "ModeB render*", "ModeA postrender", "ModeB postrender"}));

    // Behaviour "always" for render keeps the lower mode's render and visibility.
    CFMode* bottom = feModeStack->fModes[0];
    bottom->fBehaviour[FMODEFOCUS_RENDER] = FMODEBEHAVIOUR_ALWAYS;
    bottom->SetPollFlags(kAllPhases, kAllPhases);
    feModeStack->Poll(0);   // the flags are worked out at the end of this poll
    EXPECT_EQ(TestMode::events.back(), "ModeA gainedvisibility 10000000");
    TestMode::events.clear();
    feModeStack->Poll(0);
    // ModeB's input, two updates and two prerenders fill entries 0 to 4, so entry 5 is the first
    // render call.
    EXPECT_EQ(TestMode::events[5], "ModeA render*");
    // Searching from the bottom, the normal behaviour passes over ModeA, which is now "always" for
    // render, and finds ModeB; any behaviour stops at ModeA.
    EXPECT_EQ(feModeStack->FindFirstVisibleMode(FMODEFOCUS_RENDER, FMODEBEHAVIOUR_NORMAL, FFOCUSSENSE_BOTTOMUP), top);
    EXPECT_EQ(feModeStack->FindFirstVisibleMode(FMODEFOCUS_RENDER, FMODEBEHAVIOUR_ANY, FFOCUSSENSE_BOTTOMUP), bottom);
}

TEST_F(ModeStack, InputFocusGoesToTheTopmostModeTakingPartInIt)
{
    PushNow("ModeA");
    TestMode* top = PushNow("ModeB");
    // The first argument holds the new values and the second the mask of bits to change, so this
    // clears input and leaves the other phases on.
    top->SetPollFlags(0, fFocusBit(FMODEFOCUS_INPUT));
    feModeStack->Poll(0);
    EXPECT_TRUE(feModeStack->fModes[0]->fFocusNow & fFocusBit(FMODEFOCUS_INPUT));
    // An opaque mode above that takes no part in input keeps the focus from everybody.
    top->SetOpaqueFlags(fFocusBit(FMODEFOCUS_INPUT), fFocusBit(FMODEFOCUS_INPUT));
    feModeStack->Poll(0);
    EXPECT_FALSE(feModeStack->fModes[0]->fFocusNow & fFocusBit(FMODEFOCUS_INPUT));
    EXPECT_FALSE(top->fFocusNow & fFocusBit(FMODEFOCUS_INPUT));
}

TEST_F(ModeStack, ARenderOrderPastTheSceneEndRunsOutsideTheScene)
{
    PushNow("ModeA");
    TestMode* late = PushNow("ModeB");
    late->fPhaseOrder[FMODEFOCUS_RENDER] = 90;
    // The phase order was written straight into the mode, so the merged list has to be rebuilt
    // before Poll can follow it.
    feModeStack->fCalculatePollOrder();
    feModeStack->Poll(0);
    // Skips the two inputs and two updates. ModeB's render has lost its star but still comes
    // before both postrenders.
    EXPECT_EQ(Events(TestMode::events.begin() + 4, TestMode::events.end()),
              (Events{"ModeA prerender*", "ModeB prerender*", "ModeA render*", "ModeB render", "ModeA postrender",
                      "ModeB postrender"}));
}

TEST_F(ModeStack, ASceneBegunInAPollIsAlwaysEnded)
{
    // Every phase either before the scene or after its end: one step jumps
    // over both thresholds.
    TestMode* mode = PushNow("ModeA");
    mode->SetPollFlags(fFocusBit(FMODEFOCUS_INPUT) | fFocusBit(FMODEFOCUS_POSTRENDER), kAllPhases);
    feModeStack->Poll(0);
    EXPECT_EQ(bDisplayInfo.inScene, 0);
    // A scene that is still open after the last phase is ended too.
    mode->SetPollFlags(fFocusBit(FMODEFOCUS_RENDER), kAllPhases);
    // This poll still runs the phases from before the change, since new flags take effect at its
    // end; the poll after it is the one that is checked.
    feModeStack->Poll(0);
    TestMode::events.clear();
    feModeStack->Poll(0);
    EXPECT_EQ(TestMode::events, (Events{"ModeA render*"}));
    EXPECT_EQ(bDisplayInfo.inScene, 0);
}

TEST_F(ModeStack, TheGlobalContextSetsUpTheSceneEvenWhenTheDisplayIsClosed)
{
    PushNow("ModeA");
    bdCloseDisplay();
    // Clears, fog, viewport and the blended quad all go to a closed display.
    feGlobalDisplayContext->SetFlags(0xF0000000, 0xF0000000);
    feGlobalDisplayContext->SetFlipColour(10, 20, 30, 64, FCHANGE_ATONCE, 0.0f);
    // Cleared so that the check below can only pass if Poll itself made the global context
    // current.
    feCurrentDisplayContext = nullptr;
    feModeStack->Poll(0);
    EXPECT_EQ(feCurrentDisplayContext, feGlobalDisplayContext);
    EXPECT_EQ(bdOpenDisplay(640, 448, 32, 32, 0), 1);
}

TEST_F(ModeStack, AnEmptyStackPollsNobody)
{
    feModeStack->Poll(0);
    EXPECT_TRUE(TestMode::events.empty());
    EXPECT_EQ(feModeStack->fPollOrder->count, 0);
}

TEST_F(ModeStack, ActionsQueuedDuringAPollRunAtItsEnd)
{
    PushNow("ModeA");
    TestMode* middle = PushNow("ModeB");
    PushNow("ModeC");
    feModeStack->MoveMode(FMODEMOVE_TOP, "ModeA", nullptr);
    feModeStack->ExtractMode(middle, nullptr);
    EXPECT_EQ(Stack(), (Events{"ModeA", "ModeB", "ModeC"}));
    feModeStack->Poll(0);
    // The actions run in the order queued: moving ModeA to the top gives ModeB, ModeC, ModeA, and
    // then ModeB is taken out.
    EXPECT_EQ(Stack(), (Events{"ModeC", "ModeA"}));
    EXPECT_EQ(feModeStack->fActionCount, 0);
    // The extracted mode is told what it held, leaves and is released; then
    // the new top takes the focus.
    const Events tail(TestMode::events.end() - 6, TestMode::events.end());
    EXPECT_EQ(tail, (Events{"ModeB lostvisibility F8000000", "ModeB prepop", "ModeB postpop", "ModeB deleted",
                            "ModeC lostfocus F8000000", "ModeA gainedfocus F8000000"}));
}

TEST_F(ModeStack, MovesReorderTheStack)
{
    PushNow("ModeA");
    PushNow("ModeB");
    PushNow("ModeC");
    // The cases run one after another on the same stack, so each expected order is the starting
    // point of the next. Moving the top mode to the top, the bottom one down or an unknown name
    // changes nothing.
    const struct {
        EFModeStackMoveType type;
        const char* mode;
        Events after;
    } cases[] = {
        {FMODEMOVE_TOP, "ModeA", {"ModeB", "ModeC", "ModeA"}},
        {FMODEMOVE_TOP, "ModeA", {"ModeB", "ModeC", "ModeA"}},
        {FMODEMOVE_DOWN, "ModeA", {"ModeB", "ModeA", "ModeC"}},
        {FMODEMOVE_BOTTOM, "ModeC", {"ModeC", "ModeB", "ModeA"}},
        {FMODEMOVE_UP, "ModeC", {"ModeB", "ModeC", "ModeA"}},
        {FMODEMOVE_DOWN, "ModeB", {"ModeB", "ModeC", "ModeA"}},   // already the bottom
        {FMODEMOVE_TOP, "NoSuchMode", {"ModeB", "ModeC", "ModeA"}},
    };
    for (const auto& c : cases) {
        feModeStack->MoveMode(c.type, c.mode, nullptr);
        feModeStack->fRunActionQueue();
        EXPECT_EQ(Stack(), c.after) << c.mode << " " << c.type;
    }
}

TEST_F(ModeStack, DeferredActionsWaitForTheirModeAndKeepTheirOrder)
{
    TestMode* bottom = PushNow("ModeA");
    TestMode* held = PushNow("ModeB");
    held->fModeFlags |= FMODEFLAG_DEFERPOP;
    feModeStack->ExtractMode(held, nullptr);
    // Nothing holds ModeA itself back, but running this move ahead of the waiting extract would
    // change the order of the actions, so it has to wait as well.
    feModeStack->MoveMode(FMODEMOVE_TOP, bottom, nullptr);
    feModeStack->fRunActionQueue();
    EXPECT_EQ(Stack(), (Events{"ModeA", "ModeB"}));
    ASSERT_EQ(feModeStack->fActionCount, 2);
    EXPECT_EQ(feModeStack->fActions[0].kind, FMODEACTION_EXTRACT);
    EXPECT_EQ(feModeStack->fActions[1].kind, FMODEACTION_MOVE);
    held->fModeFlags &= ~FMODEFLAG_DEFERPOP;
    feModeStack->fRunActionQueue();
    EXPECT_EQ(Stack(), (Events{"ModeA"}));
    EXPECT_EQ(feModeStack->fActionCount, 0);
}

TEST_F(ModeStack, AModeRemovedBeforeADeferredExtractIsNotPolledAgain)
{
    feModeStack->Push("ModeA", nullptr);
    TestMode* held = static_cast<TestMode*>(feModeStack->Push("ModeB", nullptr));
    Settle();
    held->fModeFlags |= FMODEFLAG_DEFERPOP;
    feModeStack->ExtractMode(feModeStack->fModes[0], nullptr);
    feModeStack->ExtractMode(held, nullptr);
    feModeStack->fRunActionQueue();
    // A is gone; B's extract waits, and the poll order is not worked out again.
    EXPECT_EQ(Stack(), Events{"ModeB"});
    EXPECT_EQ(feModeStack->fActionCount, 1);
    TestMode::events.clear();
    // The deferred extract is still pending here. If the old poll order kept its entries for
    // ModeA, this poll would call into a deleted mode.
    feModeStack->Poll(0);
    EXPECT_EQ(TestMode::events, (Events{"ModeB input", "ModeB update", "ModeB prerender*", "ModeB render*",
                                        "ModeB postrender"}));
}

// A mode whose flags ask for deferral once it is being deleted: a second
// extract that read them from the deleted mode would hold the queue up.
class DeferringWhenGoneMode : public TestMode {
public:
    DeferringWhenGoneMode() : TestMode("ModeB") {}
    ~DeferringWhenGoneMode() override { fModeFlags |= FMODEFLAG_DEFERPOP; }
};

TEST_F(ModeStack, AModeExtractedTwiceInOneRunIsRemovedOnce)
{
    PushNow("ModeA");
    CFMode* top = feModeStack->Push(new ("File", 0, BALLOC_ENGINE) DeferringWhenGoneMode, nullptr);
    Settle();
    // The queue now holds the same pointer twice. The first extract releases the mode, so the
    // second must be dropped without reading anything through the pointer.
    feModeStack->ExtractMode(top, nullptr);
    feModeStack->ExtractMode(top, nullptr);
    feModeStack->fRunActionQueue();
    EXPECT_EQ(Stack(), Events{"ModeA"});
    EXPECT_EQ(std::count(TestMode::events.begin(), TestMode::events.end(), "ModeB deleted"), 1);
    EXPECT_EQ(feModeStack->fActionCount, 0);
}

TEST_F(ModeStack, PushesStillQueuedAreReleasedWithTheStack)
{
    TestMode* held = PushNow("ModeA");
    held->fModeFlags |= FMODEFLAG_DEFERPOP;
    feModeStack->ExtractMode(held, nullptr);
    // Queued behind an extract that is held back, so this push cannot run and ModeB never reaches
    // the stack.
    feModeStack->Push("ModeB", nullptr);
    feModeStack->fRunActionQueue();
    ASSERT_EQ(feModeStack->fActionCount, 2);
    // Takes ModeA off although its flag defers popping, and leaves the queue alone; what the
    // deletion below reports is then ModeB only.
    feModeStack->fFlushNow(1, nullptr);
    TestMode::events.clear();
    delete feModeStack;
    // The stack is a global, so a new one takes its place rather than leaving the pointer on the
    // deleted object.
    feModeStack = new ("File", 0, BALLOC_ENGINE) CFModeStack;
    // Never pushed: released without being told of a pop.
    EXPECT_EQ(TestMode::events, Events{"ModeB deleted"});
    EXPECT_EQ(TestMode::live, 0);
}

TEST_F(ModeStack, SuppressedModesMissOnlyTheirInputAndUpdate)
{
    PushNow("ModeA");
    TestMode* top = PushNow("ModeB");
    // A mode is suppressed when its class shares a bit with the mask: 1 & 3 is not zero, so the
    // last case stops ModeB, while the default class has neither of those two bits and ModeA goes
    // on.
    top->fSuppressionClass = 0x00000001;
    const struct {
        uint32_t mask;
        Events polled;
    } cases[] = {
        {0, {"ModeA input", "ModeB input", "ModeA update", "ModeB update", "ModeA prerender*", "ModeB prerender*",
             "ModeA render*", "ModeB render*", "ModeA postrender", "ModeB postrender"}},
        // The default class is suppressed; ModeB's class shares no bit with the mask.
        {FMODE_SUPPRESSIONCLASS, {"ModeB input", "ModeB update", "ModeA prerender*", "ModeB prerender*",
                                  "ModeA render*", "ModeB render*", "ModeA postrender", "ModeB postrender"}},
        {0x00000003, {"ModeA input", "ModeA update", "ModeA prerender*", "ModeB prerender*", "ModeA render*",
                      "ModeB render*", "ModeA postrender", "ModeB postrender"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        feModeStack->fSuppressionMask = c.mask;
        TestMode::events.clear();
        feModeStack->Poll(0);
        EXPECT_EQ(TestMode::events, c.polled);
    }
}

TEST_F(ModeStack, StepModeUpdatesOnlyOnEveryTenthFlip)
{
    PushNow("ModeA");
    feSystem->fStepMode = 1;
    std::vector<uint32_t> updatedOn;
    for (int frame = 0; frame < 25; frame++) {
        TestMode::events.clear();
        feModeStack->Poll(0);
        if (std::count(TestMode::events.begin(), TestMode::events.end(), "ModeA update"))
            updatedOn.push_back(bFlipCount);
        // The other phases run every frame.
        EXPECT_EQ(std::count(TestMode::events.begin(), TestMode::events.end(), "ModeA input"), 1);
        EXPECT_EQ(std::count(TestMode::events.begin(), TestMode::events.end(), "ModeA render*"), 1);
        // Moves bFlipCount on by one. Without it the count would stay at 0 and the update would
        // run in every frame.
        bdFlip(0, 0, 0, 127, 0);
    }
    EXPECT_EQ(updatedOn, (std::vector<uint32_t>{0, 10, 20}));
    feSystem->fStepMode = 0;
    TestMode::events.clear();
    // The count is 25 here, no multiple of ten, so this update shows that step mode is really off.
    feModeStack->Poll(0);
    EXPECT_EQ(std::count(TestMode::events.begin(), TestMode::events.end(), "ModeA update"), 1);
}

TEST_F(ModeStack, BehaviourNeverKeepsAModeOutOfFocusVisibilityAndPoll)
{
    TestMode* bottom = PushNow("ModeA");
    TestMode* top = PushNow("ModeB");
    top->fBehaviour[FMODEFOCUS_INPUT] = FMODEBEHAVIOUR_NEVER;
    top->fBehaviour[FMODEFOCUS_RENDER] = FMODEBEHAVIOUR_NEVER;
    // Opaque for render all the same: the mode below is hidden without the top being seen.
    top->SetOpaqueFlags(fFocusBit(FMODEFOCUS_RENDER), fFocusBit(FMODEFOCUS_RENDER));
    feModeStack->Poll(0);
    EXPECT_EQ(top->fFocusNow & fFocusBit(FMODEFOCUS_INPUT), 0u);
    EXPECT_NE(bottom->fFocusNow & fFocusBit(FMODEFOCUS_INPUT), 0u);   // the focus passes down
    // The three types left over: input and render are missing because the behaviour "never" rules
    // them out.
    EXPECT_EQ(top->fVisibleNow, fFocusBit(FMODEFOCUS_UPDATE) | fFocusBit(FMODEFOCUS_PRERENDER) |
                                    fFocusBit(FMODEFOCUS_POSTRENDER));
    EXPECT_EQ(bottom->fVisibleNow & fFocusBit(FMODEFOCUS_RENDER), 0u);
    TestMode::events.clear();
    feModeStack->Poll(0);
    // Nobody renders: ModeB never does, and its opaque flag hides ModeA.
    EXPECT_EQ(TestMode::events,
              (Events{"ModeA input", "ModeA update", "ModeB update", "ModeA prerender*", "ModeB prerender*",
                      "ModeA postrender", "ModeB postrender"}));
    EXPECT_EQ(feModeStack->FindFirstVisibleMode(FMODEFOCUS_RENDER, FMODEBEHAVIOUR_ANY, FFOCUSSENSE_BOTTOMUP), nullptr);
}

TEST_F(ModeStack, APartialFlushStopsAtAMarkedMode)
{
    PushNow("ModeA")->fModeFlags |= FMODEFLAG_FLUSHSTOP;
    PushNow("ModeB");
    PushNow("ModeC");
    // Pops from the top down, ModeC and then ModeB, and stops at ModeA, which stays on the stack.
    // With 1 as the first argument the mark is ignored.
    feModeStack->fFlushNow(0, nullptr);
    EXPECT_EQ(Stack(), (Events{"ModeA"}));
    feModeStack->fFlushNow(1, nullptr);
    EXPECT_TRUE(Stack().empty());
}

TEST_F(ModeStack, AnUnregisteredClassIsRefused)
{
    EXPECT_EQ(feModeStack->Push("NoSuchMode", nullptr), nullptr);
    EXPECT_EQ(feModeStack->fActionCount, 0);
}

TEST_F(ModeStack, EveryRegisteredClassThatIsNotAModeIsRefusedAndReleased)
{
    // Controllers, cameras and contexts are registered alongside the modes.
    std::vector<const char*> others;
    for (int i = 0; i < noofRegisteredClasses; i++) {
        CFFactoryClass* made = feCreateClass(registeredClasses[i].key);
        // Sorts by the real type of the object and not by its name, so classes registered later
        // are covered without a list kept here.
        if (!dynamic_cast<CFMode*>(made))
            others.push_back(registeredClasses[i].name);
        made->Release();
    }
    // Keeps the test from passing with nothing to try.
    ASSERT_GE(others.size(), 8u);
    const int freeBefore = bkHeapFreeSpace(nullptr);
    for (const char* name : others) {
        SCOPED_TRACE(name);
        log.clear();
        EXPECT_EQ(feModeStack->Push(name, nullptr), nullptr);
        EXPECT_NE(log.find(std::string("Class '") + name + "' is not a mode, not pushed"), std::string::npos) << log;
    }
    EXPECT_EQ(feModeStack->fActionCount, 0);
    // An object that was refused but not released would show up here as lost heap space.
    EXPECT_EQ(bkHeapFreeSpace(nullptr), freeBefore);
}

TEST_F(ModeStack, AModeFlaggedAsFailedIsDeletedInsteadOfPushed)
{
    TestMode* mode = new ("File", 0, BALLOC_ENGINE) TestMode("ModeA");
    mode->fModeFlags |= FMODEFLAG_FAILED;
    // Unlike a push refused by a full queue, this one takes the mode and deletes it, so the
    // pointer must not be used afterwards.
    EXPECT_EQ(feModeStack->Push(mode, nullptr), nullptr);
    EXPECT_EQ(TestMode::live, 0);
    EXPECT_EQ(feModeStack->fActionCount, 0);
}

TEST_F(ModeStack, ACallersModeThatTheFullQueueRefusesStaysTheCallers)
{
    // No ModeA is on the stack, but a move is queued all the same, since its name is not looked up
    // until the queue runs.
    for (int i = 0; i < FMODESTACK_MAX_ACTIONS; i++)
        feModeStack->MoveMode(FMODEMOVE_TOP, "ModeA", nullptr);
    TestMode* mode = new ("File", 0, BALLOC_ENGINE) TestMode("ModeA");
    EXPECT_EQ(feModeStack->Push(mode, nullptr), nullptr);
    EXPECT_NE(log.find("Action queue full (40 actions), mode 'ModeA' not pushed"), std::string::npos) << log;
    EXPECT_EQ(TestMode::live, 1);
    // The refused push left the caller's single reference untouched, so the Release below is the
    // caller's own and deletes the mode.
    EXPECT_EQ(mode->fRefCount, 1);
    EXPECT_EQ(mode->Release(), 0);
}

TEST_F(ModeStack, APushByNameIntoAFullQueueIsRefusedAndReleased)
{
    for (int i = 0; i < FMODESTACK_MAX_ACTIONS; i++)
        feModeStack->MoveMode(FMODEMOVE_TOP, "ModeA", nullptr);
    EXPECT_EQ(feModeStack->Push("ModeA", nullptr), nullptr);
    // The caller only gets a null pointer back and could not release the object, so Push has to do
    // it, in contrast to a mode the caller made.
    EXPECT_EQ(TestMode::live, 0);
    EXPECT_EQ(feModeStack->fActionCount, FMODESTACK_MAX_ACTIONS);
}

TEST_F(ModeStack, ATwentyFirstModeIsRefusedAndReleased)
{
    // The queue has room for 40 actions, so all 21 pushes are accepted here; the limit on modes is
    // applied when the queue runs.
    for (int i = 0; i < FMODESTACK_MAX_MODES + 1; i++)
        feModeStack->Push("ModeA", nullptr);
    feModeStack->fRunActionQueue();
    EXPECT_EQ(feModeStack->fModeCount, FMODESTACK_MAX_MODES);
    EXPECT_EQ(TestMode::live, FMODESTACK_MAX_MODES);
    EXPECT_NE(log.find("mode 'ModeA' refused"), std::string::npos) << log;
}

} // namespace
