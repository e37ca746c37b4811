// The level-logic nodes made in code: the pulse generator's pulses of one
// frame about a second apart, the records as a table (bytes read equal bytes written,
// the timer's stopped byte sign-extended, the counter without a base
// record), and the countdown from 7.25 s frame by frame: its clock texts,
// its ticks and samples heard by a recording sound context, its end, and a
// stop after it ran out.
#include <cstring>
#include <string>

#include "Framework/Nodes/LevelLogicNodes.h"
#include "Game/Audio/RecordingSoundContext.h"
#include "Game/Framework/Modes/LevelWorldTestEnv.h"
#include "bKernel/bString.h"
#include "feCore/CFSystem.h"

namespace {

struct LevelLogicNodes : LevelWorldTest {
    CRecordingContext* sounds = nullptr;

    void SetUp() override
    {
        LevelWorldTest::SetUp();
        sounds = new ("File", 0, BALLOC_GAME) CRecordingContext;
        level->SetSoundContext(sounds);
        game->m_pCurrentWorld = level;
    }
    void TearDown() override
    {
        game->m_pCurrentWorld = nullptr;
        CFSystem::deltaTSeconds = 1.0f / 60.0f;
        LevelWorldTest::TearDown();
    }
    template <class Class>
    static Class* NewClass()
    {
        auto* entityClass = new ("File", 0, BALLOC_GAME) Class;
        entityClass->InitEntityClass();
        return entityClass;
    }
    static std::string Text(const char16_t* text)
    {
        std::string narrow;
        for (; *text; text++)
            narrow += char(*text);
        return narrow;
    }
    static std::string Play(const char* sample) { return "play " + std::to_string(bkStringCRC(sample, 0)) + " 255 0"; }
};

TEST_F(LevelLogicNodes, APulseOfOneSecondLastsOneFrameEachSecond)
{
    CRandomPulseGen pulse;
    auto* pulseClass = NewClass<CECRandomPulseGen>();
    pulseClass->fMinInterval = pulseClass->fMaxInterval = 1.0f;
    pulse.fEntityClass = pulseClass;
    pulse.PostLoadFixup(level, 0);
    EXPECT_EQ(pulse.m_remaining, 1.0f);
    CFSystem::deltaTSeconds = 0.125f;
    std::string pulses;
    for (int frame = 0; frame < 24; frame++) {
        pulse.Update();
        pulses += pulse.IsOn() ? '1' : '.';
    }
    // Due only below 0: at whole steps the time reaches 0 after eight frames and runs below it on the
    // ninth, which draws the next second from there.
    EXPECT_EQ(pulses, "........1........1......");
    // Maximum below minimum still draws within the range.
    pulseClass->fMinInterval = 2.0f;
    pulseClass->fMaxInterval = 1.0f;
    for (int i = 0; i < 20; i++) {
        pulse.PostLoadFixup(level, 1);
        EXPECT_GE(pulse.m_remaining, 1.0f);
        EXPECT_LE(pulse.m_remaining, 2.0f);
    }
    pulse.fEntityClass = nullptr;
    pulseClass->Release();
}

TEST_F(LevelLogicNodes, RecordsAreReadBackAsWritten)
{
    CCounter counter;
    counter.m_value = -7;
    counter.m_resetValue = 3;
    CTimer timer;
    timer.m_stopped = 255;
    timer.m_time = 2.5f;
    CCountdown countdown;
    countdown.m_tickIndex = 1;
    countdown.m_remaining = 4.75f;
    countdown.m_stopped = 0;
    const struct {
        CSaveableNode* node;
        ptrdiff_t size;
    } cases[] = {{&counter, 4}, {&timer, 8}, {&countdown, 9}};
    for (const auto& c : cases) {
        alignas(4) char record[32] = {};
        char* cursor = record;
        EXPECT_EQ(c.node->SaveNode(&cursor), 1);
        EXPECT_EQ(cursor - record, c.size);
        char* reader = record;
        c.node->LoadNode(&reader);
        EXPECT_EQ(reader, cursor) << c.size;
    }
    EXPECT_EQ(counter.m_value, -7);
    EXPECT_EQ(counter.m_resetValue, 3) << "the reset value is the class's";
    EXPECT_EQ(timer.m_stopped, -1) << "the stopped byte comes back sign-extended";
    EXPECT_EQ(timer.m_time, 2.5f);
    EXPECT_EQ(countdown.m_tickIndex, 1);
    EXPECT_EQ(countdown.m_remaining, 4.75f);
    EXPECT_EQ(countdown.m_stopped, 0);
}

TEST_F(LevelLogicNodes, TheCountdownShowsItsClockTicksAndEnds)
{
    CCountdown countdown;
    auto* countdownClass = NewClass<CECCountDown>();
    countdownClass->fStartTime = 7.25f;
    countdownClass->fTimeoutSound = 1;
    countdownClass->fCompleteSound = 1;
    countdown.fEntityClass = countdownClass;
    countdown.PostLoadFixup(level, 0);
    EXPECT_EQ(Text(countdown.m_text), "0:00:00");
    countdown.StartCountdown();
    CFSystem::deltaTSeconds = 0.125f;
    countdown.Update();
    EXPECT_EQ(Text(countdown.m_text), "0:07:25");
    std::vector<int> tickFrames;
    for (int frame = 1; frame < 80 && !countdown.m_stopped; frame++) {
        const size_t heard = sounds->calls.size();
        countdown.Update();
        if (sounds->calls.size() > heard && !countdown.m_stopped)
            tickFrames.push_back(frame);
        if (frame == 1) {
            EXPECT_EQ(Text(countdown.m_text), "0:07:12");
        }
    }
    // Update n starts from 7.25 - 0.125 n: whole seconds 7, 6 and 5 at n = 2, 10, 18, then the half
    // seconds 4.5 to 0.5 every fourth update.
    const std::vector<int> expected = {2, 10, 18, 22, 26, 30, 34, 38, 42, 46, 50, 54};
    EXPECT_EQ(tickFrames, expected);
    ASSERT_GE(sounds->calls.size(), 3u);
    EXPECT_EQ(sounds->calls[0], Play("ghost_gun_fire.wav"));
    EXPECT_EQ(sounds->calls[1], Play("ghost_gun_impact.wav"));
    EXPECT_EQ(sounds->calls[2], Play("ghost_gun_fire.wav"));
    EXPECT_EQ(sounds->calls.back(), Play("puzzle_time_out.wav"));
    EXPECT_EQ(countdown.m_remaining, 0.0f);
    EXPECT_EQ(countdown.m_stopped, 1);
    // Stopping it after it ran out plays nothing and changes nothing.
    const size_t heard = sounds->calls.size();
    countdown.StopCountdown();
    EXPECT_EQ(sounds->calls.size(), heard);
    EXPECT_EQ(countdown.m_remaining, 0.0f);
    // Stopped while running: the completion sample, the time kept.
    countdown.StartCountdown();
    countdown.Update();
    countdown.StopCountdown();
    EXPECT_EQ(sounds->calls.back(), Play("complete_puzzle.wav"));
    EXPECT_EQ(countdown.m_remaining, 7.125f);
    countdown.fEntityClass = nullptr;
    countdownClass->Release();
}

TEST_F(LevelLogicNodes, AHugeStartTimeIsCutToTheClocksSixteenCharacters)
{
    CCountdown countdown;
    countdown.m_startTime = 3e15f;
    countdown.StartCountdown();
    countdown.Update();
    EXPECT_EQ(Text(countdown.m_text).size(), 15u);
}

}   // namespace
