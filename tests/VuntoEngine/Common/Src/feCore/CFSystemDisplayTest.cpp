// The system's display: opening it from the settings and switching between
// PAL and NTSC.
#include "bDisplay/bDisplay.h"
#include "feCore/CFSystem.h"
#include "feCoreTestEnv.h"

namespace {

// Fixture that brings the display library up before a test and down after it. A test calls Start
// and then fStartup itself, since the settings differ from test to test.
struct SystemDisplay : feCoreTestEnv {
    CFSystem* system = nullptr;

    void SetUp() override
    {
        feCoreTestEnv::SetUp();
        ASSERT_EQ(bInitDisplay(), 1);
    }
    void TearDown() override
    {
        // A test that stopped before fStartup has no open display to shut down, and one that
        // finished its loop has no system left; delete accepts the null pointer.
        if (system && (bDisplayInfo.flags & BDISPLAYFLAG_OPEN))
            system->fShutdown();
        delete system;
        bShutdownDisplay();
        feCoreTestEnv::TearDown();
    }
    void Start(std::vector<std::string> arguments)
    {
        // The settings must be in place first, because fInitialise reads them.
        Settings(std::move(arguments));
        system = new ("File", 0, BALLOC_ENGINE) CFSystem;
        system->fInitialise();
    }
};

TEST_F(SystemDisplay, OpensInPALAndSwitchesToNTSCAfterTwoBlackFrames)
{
    Start({"pal=1", "x=640", "y=480"});
    ASSERT_EQ(system->fStartup(), 1);
    EXPECT_TRUE(bDisplayInfo.flags & BDISPLAYFLAG_PAL);
    EXPECT_EQ(system->fDisplayWidth, bDisplayInfo.width);
    EXPECT_EQ(system->fDisplayHeight, bDisplayInfo.height);

    system->fTogglePALMode();   // nothing wanted: nothing happens
    EXPECT_TRUE(bDisplayInfo.flags & BDISPLAYFLAG_PAL);

    // Only the difference is checked, so flips made earlier do not matter.
    const uint32_t flips = bFlipCount;
    system->fWantedPALMode = 0;
    system->fTogglePALMode();
    EXPECT_EQ(bFlipCount, flips + 2);
    EXPECT_EQ(system->fPALMode, 0);
    EXPECT_EQ(system->fDisplayFlags & (FDISPFLAG_NTSC | FDISPFLAG_PAL), FDISPFLAG_NTSC);
    EXPECT_TRUE(bDisplayInfo.flags & BDISPLAYFLAG_OPEN);
    EXPECT_TRUE(bDisplayInfo.flags & BDISPLAYFLAG_NTSC);
    EXPECT_FALSE(bDisplayInfo.flags & BDISPLAYFLAG_PAL);
}

TEST_F(SystemDisplay, FlippedFramesArePacedOnTheVirtualClock)
{
    // A second is 40500000 ticks, so a frame at 20 per second is 40500000 / 20 = 2025000 ticks, or
    // 60 / 20 = 3 sixtieths.
    const struct {
        const char* fps;
        uint64_t ticks;
        float sixtieths;
    } cases[] = {{"fps=60", 675000, 1.0f}, {"fps=30", 1350000, 2.0f}, {"fps=20", 2025000, 3.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fps);
        Start({c.fps});
        ASSERT_EQ(system->fStartup(), 1);
        bdFlip(0, 0, 0, 127, 0);
        system->fUpdate();   // the first frame also holds the display's opening
        for (int frame = 0; frame < 3; frame++) {
            const uint64_t before = bkTimerRead();
            bdFlip(0, 0, 0, 127, 0);
            system->fUpdate();
            EXPECT_EQ(bkTimerRead() - before, c.ticks);
            EXPECT_FLOAT_EQ(CFSystem::deltaT60ths, c.sixtieths);
        }
        // The next row opens the display again at its own rate, so this system closes it first.
        // The null pointer keeps TearDown from using the deleted system.
        system->fShutdown();
        delete system;
        system = nullptr;
    }
}

}   // namespace
