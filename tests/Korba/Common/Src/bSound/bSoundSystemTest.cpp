// Sound start-up and shutdown, the decibel table, the sound mode and the
// global reverb, read at the mixer's inputs.
#include <string>
#include <vector>

#include "bSound/bSoundStartup.h"
#include "bSoundTestEnv.h"

namespace {

using SoundSystem = SoundTest;

// Reads the sound library at its globals and getters. The table test needs no kernel and the
// start-up test swaps recording steps into bSoundStartup, while the SoundSystem tests work on the
// kernel that the fixture has started. Three of those restart it, in the order bkShutdown,
// plOSReset, bkInit, and leave it running because TearDown shuts it down once more.
TEST(SoundTable, EntriesAreTruncatedDecibelsWithSilenceAndFullVolumeFixed)
{
    EXPECT_EQ(bByteToDecibelLUT[0], -10000);
    // Entries are hundredths of a decibel, 2000 * log10(i / 255) cut toward zero: 1 gives
    // -4813.08, stored as -4813, and 128 gives -598.66, stored as -598.
    EXPECT_EQ(bByteToDecibelLUT[1], -4813);
    EXPECT_EQ(bByteToDecibelLUT[128], -598);
    EXPECT_EQ(bByteToDecibelLUT[150], -460);
    EXPECT_EQ(bByteToDecibelLUT[253], -6);
    // The formula would give -3 here. The entry is held at 0 because scaling 255 by 255 with a
    // shift of 8 yields 254, not 255.
    EXPECT_EQ(bByteToDecibelLUT[254], 0) << "full volume at full global volume";
    EXPECT_EQ(bByteToDecibelLUT[255], 0);
    EXPECT_EQ(255 * 255 >> 8, 254);
    // The lowest send equals table entry 150, so level 0 is quieter but not silent.
    EXPECT_EQ(bReverbSend(0), -460);
    EXPECT_EQ(bReverbSend(255), 0);
    EXPECT_EQ(bReverbSend(-40), -460) << "clamped";
    EXPECT_EQ(bReverbSend(1000), 0) << "clamped";
}

// At namespace scope because the lambdas below capture nothing and so cannot reach a test's
// locals.
std::vector<std::string> trace;
std::string failing;

// Records the name before deciding the result, so a failing step shows up in the trace too.
int Step(const char* name)
{
    trace.push_back(name);
    return failing == name ? 0 : 1;
}

TEST(SoundStartup, AFailedStepUnwindsTheStepsBeforeIt)
{
    const TBSoundStartup recording = {
        [] { return Step("wave"); },        [] { trace.push_back("~wave"); },
        [] { return Step("generic"); },     [] { trace.push_back("~generic"); },
        [] { return Step("music"); },       [] { trace.push_back("~music"); },
    };
    // A failing step's own shutdown is not run: with "music" failing, only generic and wave are
    // undone, last started first.
    const struct {
        const char* failing;
        int result;
        std::vector<std::string> trace;
    } cases[] = {
        {"", 1, {"wave", "generic", "music"}},
        {"wave", 0, {"wave"}},
        {"generic", 0, {"wave", "generic", "~wave"}},
        {"music", 0, {"wave", "generic", "music", "~generic", "~wave"}},
    };
    bSoundStartup = recording;
    for (const auto& c : cases) {
        trace.clear();
        failing = c.failing;
        EXPECT_EQ(bInitSound(), c.result) << c.failing;
        EXPECT_EQ(trace, c.trace) << c.failing;
    }
    // The table is global and the fixture's bkInit brings sound up, so the recording steps must
    // not outlive this test. The checks above are EXPECTs, which let a failure still reach this
    // line.
    bSoundStartup = bDefaultSoundStartup;
}

TEST_F(SoundSystem, StartUpTakesTheStoredModeAndTheRateFromTheFlags)
{
    EXPECT_EQ(bsGetSoundMode(), BSOUNDMODE_STEREO);
    EXPECT_EQ(bSoundInfo.outputRate, 48000);
    EXPECT_EQ(plAudioSampleRate(), 48000u);
    const struct {
        uint32_t stored, flags;
        int mode, rate;
    } cases[] = {{OS_SOUND_MODE_MONO, 0x80000000u, 0, 32000}, {OS_SOUND_MODE_SURROUND, 0, 1, 48000}};
    for (const auto& c : cases) {
        bkShutdown();
        plOSReset();
        // Has to come before bkInit, which reads the stored mode while starting.
        OSSetSoundMode(c.stored);
        ASSERT_EQ(bkInit(nullptr, 8 << 20, c.flags), 1);
        EXPECT_EQ(bsGetSoundMode(), c.mode) << c.stored;
        EXPECT_EQ(bSoundInfo.outputRate, c.rate);
        // A frame is a 200th of a second: 240 samples at 48000, 160 at 32000.
        EXPECT_EQ(plAudioFrameSamples(), c.rate / 200);
    }
}

TEST_F(SoundSystem, ReverbSettingsKeptCreatedOnceAndSwitchedWithTheMode)
{
    TBGlobalReverbSetting out{};
    const TBGlobalReverbSetting hall{7, 200, {11, 12}};
    bsSetGlobalReverbLevel(90);
    EXPECT_EQ(bGlobalReverb.level, 0) << "while disabled nothing changes";
    bsEnableGlobalReverb(&hall);
    EXPECT_EQ(bGlobalReverb.initialised, 1);
    bsGetGlobalReverb(&out);
    EXPECT_EQ(out.type, 7);
    EXPECT_EQ(out.user[1], 12);
    bsGetGlobalReverb(nullptr);
    // Null changes what plays but not what is stored: the level 200 comes from hall, and the
    // getter still returns hall's type 7.
    bsEnableGlobalReverb(nullptr);
    EXPECT_EQ(bGlobalReverb.type, 0) << "null: preset 0";
    EXPECT_EQ(bGlobalReverb.level, 200) << "at the current level";
    bsGetGlobalReverb(&out);
    EXPECT_EQ(out.type, 7) << "the stored setting is kept";
    const TBGlobalReverbSetting wild{39, 100, {}};
    bsEnableGlobalReverb(&wild);
    EXPECT_EQ(bGlobalReverb.type, 0) << "a type past the presets plays preset 0";

    // Changing the mode must bring the running reverb back as it was, with preset 0 and the level
    // 100 from wild.
    ASSERT_EQ(bsSetSoundMode(BSOUNDMODE_SURROUND), 1);
    EXPECT_EQ(bGlobalReverb.enabled, 1);
    EXPECT_EQ(bGlobalReverb.type, 0);
    EXPECT_EQ(bGlobalReverb.level, 100);
    EXPECT_EQ(MIXGetSoundMode(), uint32_t(MIX_SOUND_MODE_DPL2));
    EXPECT_EQ(bsSetSoundMode(EBSoundMode(7)), 0);
    EXPECT_EQ(bsGetSoundMode(), BSOUNDMODE_SURROUND) << "an unknown mode changes nothing";
    EXPECT_EQ(bGlobalReverb.enabled, 1);
    bsDisableGlobalReverb();
    EXPECT_EQ(bGlobalReverb.initialised, 0);
}

TEST_F(SoundSystem, ShutdownWithTheReverbOnLeavesNothingBehind)
{
    const TBGlobalReverbSetting room{3, 255, {}};
    bsEnableGlobalReverb(&room);
    // The reverb is deliberately still enabled, so the shutdown itself has to release it. SetUp
    // cleared the log, so the lines checked next come from this shutdown.
    bkShutdown();
    EXPECT_TRUE(Logged("nARAM Heap is clean (usage peaked at 0 Kb).")) << log;
    EXPECT_FALSE(Logged("Memory leaks detected")) << log;
    plOSReset();
    ASSERT_EQ(bkInit(nullptr, 8 << 20, 0), 1);
}

TEST_F(SoundSystem, ARestartHearsFromTheOriginAsTheFirstStartDid)
{
    // A listener far out along x, as a level's camera leaves it.
    float far[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-50000, 0, 0, 1}};
    bsSetListener(far);
    // The matrix holds the view's translation, so the position is its negative: -50000 in the
    // matrix puts the listener at 50000.
    ASSERT_EQ(bSoundListenerPosition[0], 50000.0f);
    bkShutdown();
    plOSReset();
    ASSERT_EQ(bkInit(nullptr, 8 << 20, 0), 1);
    EXPECT_EQ(bAutoListener, 1);
    // 10 units from the origin, inside the near range: full volume.
    const float near[4] = {10, 0, 0, 1};
    int volume = 0, pan = 0;
    // Measured from the old listener the sound would be 49,990 units away, far beyond the 2000
    // passed here, and could not come out at 255.
    CalculatePositionalVolumes(near, &volume, &pan, 50, 2000);
    EXPECT_EQ(volume, 255) << "the listener of the run before is forgotten";
}

}   // namespace
