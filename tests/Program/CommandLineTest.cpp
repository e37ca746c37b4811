// What the program says of its command line and its start: a disc folder
// that is not there, settings nothing reads, numbers that are not numbers,
// sizes it cannot take; its log reaching a pipe as it goes; the sound
// libraries' own lines kept off the terminal; a run whose last frame plays a
// movie.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "TestPaths.h"

namespace {

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        count++;
    return count;
}

// Run with no --disc, the program looks for "disc" in its working folder:
// without one it stops before it starts, saying so; with one it runs.
TEST(Program, WithoutDiscTheDefaultFolderIsCheckedAsANamedOne)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("gulpovia-default-disc-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const ProgramRun missing = RunProgram("--frames 3", folder.string());
    EXPECT_EQ(missing.status, 1) << missing.output;
    EXPECT_EQ(missing.output.find("gulpovia: the disc folder 'disc' does not exist (--disc DIR names the disc)\n"), 0u)
        << missing.output;
    std::filesystem::create_directories(folder / "disc");
    const ProgramRun there = RunProgram("--frames 3", folder.string());
    EXPECT_EQ(there.status, 0) << there.output;
    EXPECT_NE(there.output.find("End of program"), std::string::npos) << there.output;
    std::filesystem::remove_all(folder);
}

// The log's first lines reach a pipe while the program still runs: it
// writes line by line, not when a block of output has filled. An empty disc
// gives a run that logs little after its start, and the run is long: it is
// ended once the line is read.
TEST(Program, TheLogReachesAPipeWhileTheProgramRuns)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(ends[1], STDOUT_FILENO);
        close(ends[0]);
        close(ends[1]);
        execl(GULPOVIA_PATH, GULPOVIA_PATH, "--disc", EmptyDisc().c_str(), "--frames", "100000000",
              "--draw-frames", "none", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ends[1]);
    std::string read;
    pollfd wait = {ends[0], POLLIN, 0};
    // A bound far above the start's second or so, not a measure of speed.
    while (read.find("Korba execution log\n") == std::string::npos && poll(&wait, 1, 120000) > 0) {
        char buffer[4096];
        const ssize_t got = ::read(ends[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        read.append(buffer, size_t(got));
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "the program still runs";
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    close(ends[0]);
    EXPECT_NE(read.find("Korba execution log\n"), std::string::npos) << read;
}

// A setting no part of the system reads, and a number setting that is not
// a number, are each said once; a size the display cannot take is said once
// with the size taken. Settings the engine and the game read say nothing.
TEST(Program, ASettingNothingReadsOrANumberThatIsNotOneIsSaidOnce)
{
    const struct {
        std::string settings;
        std::vector<std::string> said;
    } cases[] = {
        {"bogus=7", {"Setting 'bogus' is not known: ignored\n"}},
        {"garbage garbage", {"Setting 'garbage' is not known: ignored\n"}},
        {"yres=abc",
         {"Setting 'yres': 'abc' is not a number: 0 taken\n", "CFSystem: Unsupported Y-res (0), defaulting to min: 2\n"}},
        {"xres=100000", {"bChooseDisplay: Unsupported X-res (100000), defaulting to max: 640 [hardware max = 720]\n"}},
        {"xres=0", {"CFSystem: Unsupported X-res (0), defaulting to min: 16\n"}},
        {"soak widescreen ml=2 VL=3 x=320 lang=d mode=CMode_Frontend", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        const ProgramRun run = RunProgram("--frames 3 --draw-frames none " + c.settings);
        EXPECT_EQ(run.status, 0) << run.output;
        for (const std::string& line : c.said)
            EXPECT_EQ(Occurrences(run.output, line), 1u) << line << run.output;
        EXPECT_EQ(Occurrences(run.output, "Unsupported") + Occurrences(run.output, "\nSetting '"), c.said.size())
            << run.output;
    }
}

// The game silences the library's errors as it registers its classes: three
// settings below level 2, each warned of, before the display opens. Each
// level's end warns once more, as it holds the display's errors back while
// its render settings go (the empty disc's two worlds, once they have tried
// to load, end at shutdown).
TEST(Program, TheStartWarnsOfEachLevelBelowTwoItSets)
{
    const ProgramRun run = RunProgram("--frames 200 --draw-frames none");
    EXPECT_EQ(run.status, 0) << run.output;
    const std::string warning = "*WARNING* bkSetVerboseLevel: Setting level < BDVERBOSE_ASSERTS could cause problems\n";
    const size_t display = run.output.find("bStartDisplay: Setting");
    ASSERT_NE(display, std::string::npos) << run.output;
    EXPECT_EQ(Occurrences(run.output.substr(0, display), warning), 3u) << run.output;
    EXPECT_EQ(Occurrences(run.output.substr(display), warning), 2u) << run.output;
}

// Without a sound device the game says so in one line of its own; the lines
// the sound libraries print as they look for one stay off the terminal.
TEST(Program, WithoutASoundDeviceOnlyTheGameSaysSo)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    setenv("AUDIODEV", "gulpovia-no-such-device", 1);
    const ProgramRun run = RunProgram("--window --frames 5");
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("AUDIODEV");
    if (run.output.find("No window could be opened") != std::string::npos)
        GTEST_SKIP() << "SDL2 has no dummy window here: " << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Occurrences(run.output, "sound: no audio device, running silent\n"), 1u) << run.output;
    EXPECT_EQ(run.output.find("ALSA"), std::string::npos) << run.output;
}

// --frames counts retraces, a movie's too: a run whose last retrace falls
// within a movie (the boot's first splash movie, Vexlo's, from about retrace 410;
// a new game's story movie, from 1530 on the demo road) stops the movie
// there and ends as any run does. The dumps stop with the run's last
// retrace: none is written for the retraces the movie's and the program's
// ends wait for.
TEST(Program, ARunWhoseLastRetraceFallsInAMovieEndsThere)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("gulpovia-movieframes-" + std::to_string(getpid()));
    const struct {
        int frames;
        bool road;
        const char* played;      // the movie the run ends in
        const char* notPlayed;   // what would follow it
    } cases[] = {
        {500, false, "PlayVideo Media\\Vexlo: result 0", "PlayVideo Media\\Zarvo"},
        {1700, true, "PlayVideo Media\\ZRK5_CS1: result 0", "Checkpoint saved"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "card");
        const std::string pads = c.road ? std::string(" --pads ") + DEMO_ROAD_PAD_SCRIPT + " --card-slot 0:" +
                                              (folder / "card").string()
                                        : std::string();
        const ProgramRun run =
            RunProgram("--frames " + std::to_string(c.frames) + " --disc " + DEMO_DISC_PATH + pads + " --dump-frames " +
                       folder.string() + DrawOnly({FrameRange(c.frames - 2, c.frames + 20)}));
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("End of program"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(c.played), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find(c.notPlayed), std::string::npos) << run.output;
        for (int picture = c.frames - 2; picture <= c.frames + 20; picture++) {
            char name[32];
            std::snprintf(name, sizeof name, "frame_%05d.png", picture);
            EXPECT_EQ(std::filesystem::exists(folder / name), picture <= c.frames) << name;
        }
    }
    std::filesystem::remove_all(folder);
}

}   // namespace
