// System settings and frame pacing on the virtual clock: frame times in
// seconds and sixtieths, scaled and unscaled, time scale and step mode.
#include <cmath>

#include "feCore/CFSystem.h"
#include "feCoreTestEnv.h"

namespace {

// 60 x 675000 = 40500000 ticks make one second, the number the expected frame lengths below are
// derived from.
constexpr uint64_t kRetrace = 675000;   // ticks of one field at 60 per second

// Fixture for a system whose display is never opened: the tests call fInitialise and fUpdate but
// not fStartup, and time moves on the virtual clock.
struct System : feCoreTestEnv {
    CFSystem* system = nullptr;

    void TearDown() override
    {
        delete system;
        feCoreTestEnv::TearDown();
    }
    void Start(std::vector<std::string> arguments)
    {
        Settings(std::move(arguments));
        system = new ("File", 0, BALLOC_ENGINE) CFSystem;
        system->fInitialise();
    }
    // A frame whose work took the given ticks, then the pacing; the ticks
    // the whole frame took.
    uint64_t Frame(uint64_t ticks)
    {
        // The difference covers both the simulated work and any wait inside fUpdate, because that
        // wait moves the same clock.
        const uint64_t before = bkTimerRead();
        plClockAdvance(OSTime(ticks));
        system->fUpdate();
        return bkTimerRead() - before;
    }
};

TEST_F(System, ConstructionStartsAtOneFrameOfSixty)
{
    // The times are static and outlive a system, so they are first set to wrong values; only a
    // constructor that resets them passes.
    CFSystem::deltaT60ths = 3.0f;
    CFSystem::timeRunningSeconds = 9.0f;
    system = new ("File", 0, BALLOC_ENGINE) CFSystem;
    EXPECT_EQ(CFSystem::deltaTSeconds, 1.0f / 60.0f);
    EXPECT_EQ(CFSystem::deltaT60ths, 1.0f);
    EXPECT_EQ(CFSystem::deltaTDebugSeconds, 1.0f / 60.0f);
    EXPECT_EQ(CFSystem::deltaTDebug60ths, 1.0f);
    EXPECT_EQ(CFSystem::timeRunningSeconds, 0.0f);
    EXPECT_EQ(CFSystem::timeRunning60ths, 0.0f);
    EXPECT_STREQ(system->fAppName, "VuntoEngine");
    EXPECT_EQ(system->fTimeScale, 1.0f);
    EXPECT_EQ(system->fTimeScaleOn, 0);
    EXPECT_EQ(system->fCapFrameRate, 1);
    EXPECT_EQ(system->fQuit, 0);
}

TEST_F(System, InitialiseReadsTheDisplaySettings)
{
    Start({});
    EXPECT_EQ(system->fTargetFrameRate, 60.0f);
    EXPECT_EQ(system->fDisplayWidth, 512);
    EXPECT_EQ(system->fDisplayHeight, 448);
    EXPECT_EQ(system->fHalfWidth, 256.0f);
    EXPECT_EQ(system->fHalfHeight, 224.0f);
    EXPECT_EQ(system->fDisplayFlags, 0x2u);
    EXPECT_EQ(system->fPALMode, 0);
    // Start overwrites the pointer without deleting, so the first system has to go before the
    // second is made.
    delete system;

    Start({"x=640", "yres=480", "bpp=16", "z=24", "df=64", "pspclip=1", "pal=1", "fps=50"});
    EXPECT_EQ(system->fTargetFrameRate, 50.0f);
    EXPECT_EQ(system->fDisplayWidth, 640);
    EXPECT_EQ(system->fDisplayHeight, 480);
    EXPECT_EQ(system->fBitsPerPixel, 16);
    EXPECT_EQ(system->fDepthBits, 24);
    EXPECT_EQ(system->fHalfWidth, 320.0f);
    // The 64 comes from df, and the pspclip and pal settings add their bits to it. The 0x2 of the
    // default run is gone, since PAL was asked for.
    EXPECT_EQ(system->fDisplayFlags, 64u | 0x400000u | 0x4u);
    EXPECT_EQ(system->fPALMode, 1);
    EXPECT_EQ(system->fWantedPALMode, 1);
    // Nothing has advanced the virtual clock since fInitialise, so the stamp taken there still
    // equals the current time.
    EXPECT_EQ(system->fStartStamp, bkTimerRead());
}

TEST_F(System, DisplaySizesBelowTheSmallestTheDisplayOpensBecomeItWithAMessage)
{
    // The smallest size is 16 by 2. Text such as "tall" reads as 0 and is raised like any other
    // small value, while 15 is just below the limit for x and 16 just on it. A null message means
    // that no complaint may be logged.
    const struct {
        std::vector<std::string> settings;
        int width, height;
        const char* message;
    } cases[] = {
        {{"xres=-640", "yres=-1"}, 16, 2,
         "Unsupported X-res (-640), defaulting to min: 16\nCFSystem: Unsupported Y-res (-1), defaulting to min: 2\n"},
        {{"x=0", "y=tall"}, 16, 2, "Unsupported X-res (0), defaulting to min: 16\nCFSystem: Unsupported Y-res (0)"},
        {{"xres=15", "yres=2"}, 16, 2, "Unsupported X-res (15), defaulting to min: 16\n"},
        {{"xres=16", "yres=2"}, 16, 2, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings[0]);
        // On the first pass the pointer is still null. Later passes drop the previous system and
        // settings, and the log is emptied so that a message from an earlier row cannot satisfy
        // this one.
        delete system;
        delete feEnvVars;
        log.clear();
        Start(c.settings);
        EXPECT_EQ(system->fDisplayWidth, c.width);
        EXPECT_EQ(system->fDisplayHeight, c.height);
        EXPECT_EQ(system->fHalfWidth, float(c.width) * 0.5f);
        if (c.message)
            EXPECT_NE(log.find(c.message), std::string::npos) << log;
        else
            EXPECT_EQ(log.find("Unsupported"), std::string::npos) << log;
    }
}

TEST_F(System, LanguageByCodeElseTheConsoles)
{
    // Without a language setting the result is US English even on a German console. The console's
    // language counts only when a code is given but not known, as with "zz", and a console value
    // of 6 has no match either. Codes match in upper or mixed case.
    const struct {
        const char* argument;
        uint8_t console;
        EBLanguageID expected;
    } cases[] = {
        {"", OS_LANG_GERMAN, BLANGUAGE_US},       {"lang=FIN", OS_LANG_ENGLISH, BLANGUAGE_FINNISH},
        {"language=Nl", OS_LANG_ENGLISH, BLANGUAGE_DUTCH}, {"lang=zz", OS_LANG_GERMAN, BLANGUAGE_GERMAN},
        {"lang=zz", 6, BLANGUAGE_UNKNOWN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        plSetLanguage(c.console);
        Start({c.argument});
        EXPECT_EQ(bLanguage, c.expected);
        // Cleared so that TearDown does not delete the same system again after the last row.
        delete system;
        system = nullptr;
    }
}

TEST_F(System, PacingGivesTheFrameTimes)
{
    // The paced frame is 40500000 / fps ticks when the work took less: 810000 at 50, and 5785714
    // at 7 with the fraction cut off. The sixtieths are 60 / fps, so 50 gives 1.2. Work of 0 ticks
    // is not padded by a wait, yet still counts as one target frame.
    const struct {
        const char* fps;
        uint64_t work;         // ticks the frame's work took
        uint64_t frame;        // ticks the paced frame took
        float sixtieths;
    } cases[] = {
        {"fps=60", kRetrace, kRetrace, 1.0f},
        {"fps=60", 2 * kRetrace, 2 * kRetrace, 2.0f},           // slower than the target: no wait
        {"fps=60", 24300000, 24300000, 1.0f},                   // 0.6 s: counted as one target frame
        {"fps=60", 0, 0, 1.0f},
        {"fps=30", kRetrace, 2 * kRetrace, 2.0f},               // the wait itself moves the virtual clock
        {"fps=50", kRetrace, 810000, 1.2f},
        {"fps=7", kRetrace, 5785714, 60.0f / 7.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fps << " " << c.work);
        Start({c.fps});
        EXPECT_EQ(Frame(c.work), c.frame);
        EXPECT_NEAR(CFSystem::deltaT60ths, c.sixtieths, 1e-4f);
        EXPECT_NEAR(CFSystem::deltaTSeconds, c.sixtieths / 60.0f, 1e-6f);
        // The time scale is off here, so the scaled and unscaled times must be identical.
        EXPECT_EQ(CFSystem::deltaTDebug60ths, CFSystem::deltaT60ths);
        delete system;
        system = nullptr;
    }
}

TEST_F(System, ATargetBetweenWholeRatesStillEnds)
{
    Start({});
    // Set directly on the system, after the settings were read. One frame is 40500000 / 59.94,
    // about 675676 ticks, slightly more than the work of 675000, so the pacing has to wait a
    // little and then stop.
    system->fTargetFrameRate = 59.94f;
    const uint64_t frame = Frame(kRetrace);
    EXPECT_GE(frame, uint64_t(40500000 / 59.94));
    EXPECT_LE(bkTimerToFPS(frame), 59.94f);
    EXPECT_NEAR(CFSystem::deltaT60ths, 60.0f / 59.94f, 1e-3f);
}

TEST_F(System, ATargetOfZeroHoldsNothingBack)
{
    // "fast" is not a number and reads as 0, which turns the wait off.
    Start({"fps=fast"});
    EXPECT_EQ(system->fTargetFrameRate, 0.0f);
    EXPECT_EQ(Frame(kRetrace / 2), kRetrace / 2);
    EXPECT_NEAR(CFSystem::deltaT60ths, 0.5f, 1e-4f);
    // A frame of no ticks has no length to measure and no target to fall back on, so it counts as
    // one sixtieth.
    Frame(0);
    EXPECT_EQ(CFSystem::deltaT60ths, 1.0f);
}

TEST_F(System, TimeScaleScalesOnlyTheGameTimes)
{
    Start({});
    system->fTimeScale = 0.5f;
    Frame(kRetrace);   // the scale is off
    EXPECT_EQ(CFSystem::deltaT60ths, 1.0f);
    system->fTimeScaleOn = 1;
    // The running time adds up the scaled times: 1 sixtieth from the frame before the scale was
    // on, then 0.5 and 0.5, gives 2 after three frames. The debug times stay at a full frame.
    Frame(kRetrace);
    Frame(kRetrace);
    EXPECT_FLOAT_EQ(CFSystem::deltaTSeconds, 1.0f / 120.0f);
    EXPECT_FLOAT_EQ(CFSystem::deltaT60ths, 0.5f);
    EXPECT_FLOAT_EQ(CFSystem::deltaTDebugSeconds, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(CFSystem::deltaTDebug60ths, 1.0f);
    EXPECT_FLOAT_EQ(CFSystem::timeRunning60ths, 2.0f);
    EXPECT_FLOAT_EQ(CFSystem::timeRunningSeconds, 2.0f / 60.0f);
    system->fTimeScale = 0.0f;   // a scale of 0 is ignored
    Frame(kRetrace);
    EXPECT_FLOAT_EQ(CFSystem::deltaT60ths, 1.0f);
}

TEST_F(System, StepModeCountsEveryFrameAsOneTargetFrame)
{
    Start({"fps=30"});
    system->fStepMode = 1;
    // The work took three sixtieths and the clock shows it, but the reported time is one frame at
    // 30 per second: 60 / 30 = 2 sixtieths.
    EXPECT_EQ(Frame(3 * kRetrace), 3 * kRetrace);
    EXPECT_FLOAT_EQ(CFSystem::deltaT60ths, 2.0f);
    EXPECT_FLOAT_EQ(CFSystem::deltaTDebugSeconds, 1.0f / 30.0f);
}

}   // namespace
