// Timed properties: changes, loops, composition, the changed mask and the
// shared task pool, full pool included.
#include <cmath>

#include "feCore/CFProperty.h"
#include "feCoreTestEnv.h"

namespace {

// Every test starts with a pool of eight tasks, made once the base environment is up and shut down
// before the base is torn down. Tests that need another size shut this pool down and make their
// own. Two of them end with no pool, so the shutdown in TearDown also has to work when it follows
// another one.
struct Property : feCoreTestEnv {
    void SetUp() override
    {
        feCoreTestEnv::SetUp();
        feInitPropertyHandler(8);
    }
    void TearDown() override
    {
        feShutdownPropertyHandler();
        feCoreTestEnv::TearDown();
    }
    // Returning by value is fine because no change has been started yet, so no pool task belongs
    // to the local copy.
    _TFProperty Make(float value)
    {
        _TFProperty property;
        fePropertyInit(&property, value, 0);
        return property;
    }
    // Counts in the pool itself by each slot's curve mark, so a task leaked by a property that no
    // longer points to it still shows.
    static int FreeTasks()
    {
        int free = 0;
        for (int i = 0; i < fNoofTasks; i++)
            free += propertyTaskPool[i].curve == FPROPERTYCURVE_FREE;
        return free;
    }
};

TEST_F(Property, ALinearChangeRunsItsCourseThenFreesItsTask)
{
    _TFProperty p = Make(0.0f);
    fePropertyAlterTo(&p, 10.0f, 1.0f, FPROPERTYCURVE_LINEAR, 0);
    const float expected[] = {2.5f, 5.0f, 7.5f, 10.0f};
    for (float value : expected) {
        EXPECT_EQ(feUpdateProperties(&p, 1, 0.25f), 1u);
        EXPECT_FLOAT_EQ(p.value, value);
    }
    EXPECT_NE(p.task, FPROPERTY_NOTASK);   // elapsed equals the duration: not yet past it
    // The fifth step takes the elapsed time to 1.25, past the duration of 1. The task is freed
    // here, and the update still reports bit 0 although the value stays at 10.
    EXPECT_EQ(feUpdateProperties(&p, 1, 0.25f), 1u);
    EXPECT_EQ(p.value, 10.0f);
    EXPECT_EQ(p.task, FPROPERTY_NOTASK);
    EXPECT_EQ(FreeTasks(), 8);
    EXPECT_EQ(feUpdateProperties(&p, 1, 0.25f), 0u);
    // Setting a value marks the property as changed, so the next update reports it without any
    // task.
    fePropertySetFixed(&p, 3.0f, 0);
    EXPECT_EQ(feUpdateProperties(&p, 1, 0.25f), 1u);
}

TEST_F(Property, CurvesGiveTheirFactorsHalfWay)
{
    // Indexed by curve code. The angle is a quarter of pi, half of a quarter turn, which gives
    // about 0.293 for code 1 and 0.707 for code 2.
    const float half[] = {0.5f, 1.0f - std::cos(0.7853982f), std::sin(0.7853982f), 0.5f, 1.0f};
    for (int curve = 0; curve <= 4; curve++) {
        SCOPED_TRACE(curve);
        _TFProperty p = Make(0.0f);
        fePropertyAlterTo(&p, 1.0f, 2.0f, char(curve), 0);
        feUpdateProperties(&p, 1, 1.0f);
        EXPECT_NEAR(p.value, half[curve], 1e-6f);
        // The change is only half done and still holds its task, which would stay taken once p
        // goes out of scope.
        feFreeProperties(&p, 1);
    }
}

TEST_F(Property, AZeroDurationSetsAtOnceAndFreesTheRunningTask)
{
    _TFProperty p = Make(0.0f);
    fePropertyAlterTo(&p, 10.0f, 1.0f, FPROPERTYCURVE_LINEAR, 0);
    ASSERT_EQ(FreeTasks(), 7);
    fePropertyAlterTo(&p, 4.0f, 0.0f, FPROPERTYCURVE_LINEAR, 0);
    EXPECT_EQ(p.value, 4.0f);
    EXPECT_EQ(p.task, FPROPERTY_NOTASK);
    EXPECT_EQ(FreeTasks(), 8);
    // AlterFrom has no such shortcut: it ends at the next update.
    fePropertyAlterFrom(&p, 9.0f, 0.0f, FPROPERTYCURVE_LINEAR, 0);
    // AlterFrom runs from the given value to the one the property had, so 9 shows first and 4
    // becomes the end.
    EXPECT_EQ(p.value, 9.0f);
    feUpdateProperties(&p, 1, 0.016f);
    EXPECT_EQ(p.value, 4.0f);
    EXPECT_EQ(p.task, FPROPERTY_NOTASK);
    // A loop of no duration stays at its end value instead of dividing by zero.
    fePropertyAlterLooping(&p, 1.0f, 2.0f, 0.0f, 0.0f, FPROPERTYCURVE_LINEAR, FPROPERTYLOOP_REPEAT, 0);
    // Even a step of 0 gives the end value 2, not the start value 1.
    feUpdateProperties(&p, 1, 0.0f);
    EXPECT_EQ(p.value, 2.0f);
    feUpdateProperties(&p, 1, 0.5f);
    EXPECT_EQ(p.value, 2.0f);
}

TEST_F(Property, RelativeValuesCountFromTheRunningChangesEnd)
{
    _TFProperty p = Make(0.0f);
    fePropertyAlterTo(&p, 50.0f, 1.0f, FPROPERTYCURVE_LINEAR, 0);
    const uint16_t task = p.task;
    feUpdateProperties(&p, 1, 0.5f);
    // Half way the value is 25, which becomes the new start. The relative 10 is added to the
    // running end of 50, not to 25, and gives 60.
    fePropertyAlterTo(&p, 10.0f, 1.0f, FPROPERTYCURVE_LINEAR, 1);
    EXPECT_EQ(p.task, task);   // the running task is reused
    EXPECT_EQ(propertyTaskPool[task].from, 25.0f);
    EXPECT_EQ(propertyTaskPool[task].to, 60.0f);
    // The first call counts from the running end, 60 + 1. It also ends the change, so the second
    // counts from the value, 61 + 1.
    fePropertySetFixed(&p, 1.0f, 1);
    EXPECT_EQ(p.value, 61.0f);
    fePropertySetFixed(&p, 1.0f, 1);
    EXPECT_EQ(p.value, 62.0f);
    // Relative to 62, the start is 62 - 2 = 60, and the end stays at 62.
    fePropertyAlterFrom(&p, -2.0f, 1.0f, FPROPERTYCURVE_LINEAR, 1);
    EXPECT_EQ(p.value, 60.0f);
    EXPECT_EQ(propertyTaskPool[p.task].to, 62.0f);
}

TEST_F(Property, LoopsRepeatOrGoThereAndBack)
{
    _TFProperty pingPong = Make(0.0f);
    // The duration of 2 covers the way there and back: the value peaks after 1 second and is at 0
    // again after 2.
    fePropertyAlterLooping(&pingPong, 0.0f, 1.0f, 2.0f, 0.0f, FPROPERTYCURVE_LINEAR, FPROPERTYLOOP_PINGPONG, 0);
    const float pingPongValues[] = {0.5f, 1.0f, 0.5f, 0.0f, 0.5f, 1.0f};
    for (float value : pingPongValues) {
        feUpdateProperties(&pingPong, 1, 0.5f);
        EXPECT_FLOAT_EQ(pingPong.value, value);
    }
    _TFProperty repeat = Make(0.0f);
    // The offset of 0.25 counts from the first update: 0.25 + 0.5 = 0.75 gives 17.5, then 1.25
    // wraps to 0.25 and gives 12.5.
    fePropertyAlterLooping(&repeat, 10.0f, 20.0f, 1.0f, 0.25f, FPROPERTYCURVE_LINEAR, FPROPERTYLOOP_REPEAT, 0);
    EXPECT_EQ(repeat.value, 10.0f);
    const float repeatValues[] = {17.5f, 12.5f, 17.5f};
    for (float value : repeatValues) {
        feUpdateProperties(&repeat, 1, 0.5f);
        EXPECT_FLOAT_EQ(repeat.value, value);
    }
    // A step longer than the duration leaves t above 1 for that update.
    feUpdateProperties(&repeat, 1, 2.0f);
    // From 0.75 the step leads to 2.75. One duration is taken off, leaving 1.75, and 10 + 1.75 *
    // 10 = 27.5.
    EXPECT_FLOAT_EQ(repeat.value, 27.5f);
}

TEST_F(Property, ComposeAddsMultipliesOrKeepsTheValue)
{
    _TFProperty base = Make(3.0f);
    // With 2 composed on 3, bit 0x2 turns composing on and bit 0x4 then picks the sum over the
    // product. Bit 0x4 alone changes nothing.
    const struct {
        char flags;
        float expected;
    } cases[] = {{0x6, 5.0f}, {0x2, 6.0f}, {0x0, 2.0f}, {0x4, 2.0f}};
    for (const auto& c : cases) {
        _TFProperty p;
        fePropertyInit(&p, 2.0f, c.flags);
        EXPECT_EQ(fePropertyCompose(&p, &base), c.expected) << int(c.flags);
    }
}

TEST_F(Property, InitFreeAndTheChangedMask)
{
    _TFProperty array[40];
    feInitProperties(array, 40);
    EXPECT_EQ(array[39].value, 1.0f);
    // Fresh properties count as changed. The update clears their marks, so the next one returns 0.
    EXPECT_EQ(feUpdateProperties(array, 40, 0.1f), 0xFFFFFFFFu);
    EXPECT_EQ(feUpdateProperties(array, 40, 0.1f), 0u);
    fePropertyAlterTo(&array[3], 0.0f, 1.0f, FPROPERTYCURVE_LINEAR, 0);
    fePropertyAlterTo(&array[35], 0.0f, 1.0f, FPROPERTYCURVE_LINEAR, 0);
    EXPECT_EQ(feUpdateProperties(array, 40, 0.5f), 1u << 3);
    EXPECT_FLOAT_EQ(array[35].value, 0.5f);   // updated, though past the mask's 32 bits
    feFreeProperties(array, 40);
    EXPECT_EQ(array[3].task, FPROPERTY_NOTASK);
    EXPECT_EQ(FreeTasks(), 8);
}

TEST_F(Property, ThePoolIsWalkedFromTheSlotAfterTheLastOneTaken)
{
    feShutdownPropertyHandler();
    feInitPropertyHandler(3);
    _TFProperty p[3] = {Make(0), Make(0), Make(0)};
    for (_TFProperty& property : p)
        fePropertyAlterTo(&property, 1.0f, 1.0f, FPROPERTYCURVE_LINEAR, 0);
    // In a new pool the walk begins at slot 1 and wraps round to slot 0 last.
    EXPECT_EQ(p[0].task, 1);
    EXPECT_EQ(p[1].task, 2);
    EXPECT_EQ(p[2].task, 0);
    // The walk stops before the slot taken last: a free slot 0 is not seen from there.
    fFreePropertyTask(p[2].task);
    // The free call gets only the slot number, so the property's own index has to be cleared by
    // hand.
    p[2].task = FPROPERTY_NOTASK;
    EXPECT_EQ(fFindPropertyTask(FPROPERTY_NOTASK), FPROPERTY_NOTASK);
    fFreePropertyTask(p[0].task);
    EXPECT_EQ(fFindPropertyTask(FPROPERTY_NOTASK), 1);
}

TEST_F(Property, AFullPoolEndsChangesAtOnceWithoutATask)
{
    feShutdownPropertyHandler();
    feInitPropertyHandler(2);
    _TFProperty busy[2] = {Make(0.0f), Make(0.0f)};
    for (_TFProperty& property : busy)
        fePropertyAlterTo(&property, 1.0f, 1.0f, FPROPERTYCURVE_LINEAR, 0);
    ASSERT_EQ(FreeTasks(), 0);
    _TFProperty p = Make(5.0f);
    fePropertyAlterTo(&p, 8.0f, 1.0f, FPROPERTYCURVE_LINEAR, 0);
    EXPECT_EQ(p.task, FPROPERTY_NOTASK);
    EXPECT_EQ(p.value, 8.0f);
    // The end of an AlterFrom is the present value, so without a task the value stays at 8 and the
    // start of 0 is never seen.
    fePropertyAlterFrom(&p, 0.0f, 1.0f, FPROPERTYCURVE_LINEAR, 0);
    EXPECT_EQ(p.task, FPROPERTY_NOTASK);
    EXPECT_EQ(p.value, 8.0f);
    fePropertyAlterLooping(&p, 0.0f, 1.0f, 1.0f, 0.0f, FPROPERTYCURVE_LINEAR, FPROPERTYLOOP_REPEAT, 0);
    EXPECT_EQ(p.task, FPROPERTY_NOTASK);
    EXPECT_EQ(p.value, 8.0f);
    feUpdateProperties(&p, 1, 0.5f);
    EXPECT_EQ(p.value, 8.0f);
    // Without any pool at all the same holds.
    feShutdownPropertyHandler();
    fePropertyAlterTo(&p, 2.0f, 1.0f, FPROPERTYCURVE_LINEAR, 0);
    EXPECT_EQ(p.value, 2.0f);
}

TEST_F(Property, AChangeAskedWithTheFreeMarkStillHoldsItsTask)
{
    _TFProperty first = Make(0.0f), second = Make(0.0f);
    // Stored as given, this code would make the slot look free, and the next search would hand it
    // to second while first still uses it.
    fePropertyAlterTo(&first, 6.0f, 1.0f, FPROPERTYCURVE_FREE, 0);
    ASSERT_NE(first.task, FPROPERTY_NOTASK);
    EXPECT_NE(propertyTaskPool[first.task].curve, FPROPERTYCURVE_FREE);
    EXPECT_EQ(FreeTasks(), 7);
    fePropertyAlterTo(&second, 1.0f, 1.0f, FPROPERTYCURVE_LINEAR, 0);
    EXPECT_NE(second.task, first.task);
    feUpdateProperties(&first, 1, 0.25f);
    EXPECT_EQ(first.value, 6.0f);   // any code but 0 to 3 is the "at once" curve
    EXPECT_NE(first.task, FPROPERTY_NOTASK);
}

TEST_F(Property, ThePoolSizeKeepsTaskIndicesBelowTheNoneMark)
{
    feShutdownPropertyHandler();
    // Task indices are held in 16 bits. Cut to 65535 slots, the highest index is 65534, so the top
    // 16-bit value never names a slot.
    feInitPropertyHandler(70000);
    EXPECT_EQ(fNoofTasks, 65535);
    feShutdownPropertyHandler();
    EXPECT_EQ(propertyTaskPool, nullptr);
    EXPECT_EQ(fNoofTasks, 0);
}

}   // namespace
