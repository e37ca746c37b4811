// The program as a whole: boots, ticks, shuts down and says so.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Platform/plWindow.h"
#include "ProgramRun.h"
#include "TestPaths.h"

namespace {

TEST(Program, RunsFramesHeadlessAndEndsCleanly)
{
    const ProgramRun run = RunProgram("--frames 60");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("End of program"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Memory leaks detected"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Resource list is clean"), std::string::npos) << run.output;
}

TEST(Program, DumpsEveryShownFrameAsAPicture)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("gulpovia-frames-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const ProgramRun run = RunProgram("--frames 60 --dump-frames " + folder.string());
    EXPECT_EQ(run.status, 0) << run.output;
    int pictures = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        pictures += entry.path().extension() == ".png";
    EXPECT_EQ(pictures, 60);
    std::filesystem::remove_all(folder);
}

// A reset ends the program early; every frame shown before it is a whole file.
TEST(Program, WritesEveryDumpedFrameWhenEndedEarly)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("gulpovia-reset-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    const ProgramRun run = RunProgram("--frames 600 --reset-button 30:40 --dump-frames " + folder.string());
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Console reset"), std::string::npos) << run.output;
    int pictures = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        pictures += entry.path().extension() == ".png";
    EXPECT_GE(pictures, 30);
    EXPECT_LT(pictures, 600);
    // A whole PNG file ends with its IEND chunk; frames are numbered from 0.
    const std::string end("\0\0\0\0IEND\xAE\x42\x60\x82", 12);
    for (int frame = 0; frame < pictures; ++frame) {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%05d.png", frame);
        std::ifstream file(folder / name, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        ASSERT_GE(bytes.size(), end.size()) << name;
        EXPECT_EQ(bytes.substr(bytes.size() - end.size()), end) << name;
    }
    std::filesystem::remove_all(folder);
}

// A pad script that is a folder or never ends stops the program with the
// script's name and the reason.
TEST(Program, APadScriptThatCannotBeReadStopsTheProgram)
{
    const std::string folder = std::filesystem::temp_directory_path().string();
    const struct {
        std::string path, message;
    } cases[] = {
        {folder, "Pad script " + folder + ": cannot be read (Is a directory)"},
        {"/dev/zero", "Pad script /dev/zero: longer than 16777216 bytes"},
    };
    for (const auto& c : cases) {
        const ProgramRun run = RunProgram("--frames 3 --pads " + c.path);
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }
}

TEST(Program, AClassThatIsNotAModeIsRefusedAsAMode)
{
    for (const char* name : {"CFController", "CFCamera", "CFFlyAroundCamera", "CFPivotCamera", "CFDisplayContext",
                             "CFLightingContext", "CFSoundContext", "CFCameraContext"}) {
        SCOPED_TRACE(name);
        const ProgramRun run = RunProgram(std::string("--frames 3 mode=") + name);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find(std::string("Class '") + name + "' is not a mode, not pushed"), std::string::npos)
            << run.output;
        EXPECT_NE(run.output.find("End of program"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Memory leaks detected"), std::string::npos) << run.output;
    }
}

// The smallest display shows pictures: 16 pixels by 2 lines.
TEST(Program, DisplaySizesBelowTheSmallestOpenTheSmallestDisplay)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("gulpovia-smallest-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    const ProgramRun run = RunProgram("--frames 3 --dump-frames " + folder.string() + " xres=0 yres=-5");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("bChooseDisplay: Unsupported X-res (1), defaulting to min: 16"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("bChooseDisplay: Unsupported Y-res (1), defaulting to min: 2"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("bStartDisplay: Set (16x2)"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("End of program"), std::string::npos) << run.output;
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    EXPECT_TRUE(plReadPNG((folder / "frame_00002.png").c_str(), &width, &height, &rgba));
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 2);
    std::filesystem::remove_all(folder);
}

// A place the run cannot use is refused before it starts, saying which and why.
TEST(Program, RefusesPlacesItCannotUse)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("gulpovia-places-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "file").string();
    std::ofstream(file) << "not a folder";
    const struct {
        std::string arguments;
        std::string message;
    } cases[] = {
        {"--disc " + (folder / "none").string(), "the disc folder '" + (folder / "none").string() + "' does not exist"},
        {"--disc " + file, "the disc '" + file + "' is not a folder"},
        {"--dump-frames " + file + "/frames", "cannot write the frames into '" + file + "/frames': "},
        {"--dump-frames " + file, "cannot write the frames into '" + file + "': "},
        {"--dump-sound " + file + "/sound.wav", "cannot write the sound to '" + file + "/sound.wav': Not a directory"},
        {"--dump-sound " + folder.string(), "cannot write the sound to '" + folder.string() + "': Is a directory"},
        {"--card-slot 1:" + file, "memory-card slot 1: '" + file + "' cannot be a card: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const ProgramRun run = RunProgram("--frames 3 " + c.arguments);
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_EQ(run.output.find("gulpovia: " + c.message), 0u) << run.output;
        EXPECT_EQ(run.output.find("End of program"), std::string::npos) << run.output;
    }
    std::filesystem::remove_all(folder);
}

TEST(Program, ReadsThePackageOfTheDemoDiscAndEndsCleanly)
{
    const ProgramRun run = RunProgram(std::string("--frames 60 --disc ") + DEMO_DISC_PATH + " package=s_generic");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("End of program"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Memory leaks detected"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Resource list is clean"), std::string::npos) << run.output;
}

// The demo disc's first world, from its binary and its text script: it
// streams its sectors, runs the global sector's condition each second and
// the streamed sector's once its package is in, ends its camera's flight in
// the Cavern, whose flip colour (30, 15, 40) is the clear colour (as the
// frame buffer's 6 bits a channel give it back, (28, 12, 40)), and ends
// cleanly.
// On the disc without the game's worlds, whose front-end level would cover it.
TEST(Program, LoadsTheDemoWorldInBothForms)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("gulpovia-world-" + std::to_string(getpid()));
    for (const char* world : {"levels/demo/first", "levels/demo/firsttext"}) {
        SCOPED_TRACE(world);
        std::filesystem::remove_all(folder);
        const ProgramRun run = RunProgram(std::string("--frames 600 --disc ") + ENGINE_DISC_PATH + " --dump-frames " +
                                          folder.string() + " world=" + world);
        int width = 0, height = 0;
        std::vector<uint8_t> rgba;
        ASSERT_TRUE(plReadPNG((folder / "frame_00599.png").c_str(), &width, &height, &rgba));
        const size_t centre = (size_t(height / 2) * size_t(width) + size_t(width / 2)) * 4;
        const int flip[3] = {28, 12, 40};
        for (int channel = 0; channel < 3; channel++)
            EXPECT_NEAR(rgba[centre + size_t(channel)], flip[channel], 2) << channel;
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output.find("ParseFETData"), std::string::npos) << run.output;
        // The game's own worlds may be missing from this disc; the demo world is not.
        const std::string name = std::string(world).substr(std::string(world).rfind('/') + 1);
        EXPECT_EQ(run.output.find(name + "': no script"), std::string::npos) << run.output;
        size_t seconds = 0;
        for (size_t at = run.output.find("Every second\n"); at != std::string::npos;
             at = run.output.find("Every second\n", at + 1))
            seconds++;
        // Ten seconds less the frames the packages take: the root mode's
        // generic package and the overlay mode's resident one come first.
        EXPECT_GE(seconds, 8u) << run.output;
        EXPECT_LE(seconds, 10u) << run.output;
        const size_t arrived = run.output.find("Meadow's package is in\n");
        EXPECT_NE(arrived, std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Meadow's package is in", arrived + 1), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Memory leaks detected"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("Resource list is clean"), std::string::npos) << run.output;
    }
    std::filesystem::remove_all(folder);
}

// The enemies' class world of the demo disc, from its binary script and its
// text twin, runs two seconds as the program's only world: its script is
// found and everything it made is gone at the end.
TEST(Program, RunsTheEnemiesWorldInBothFormsAndLeavesNothing)
{
    for (const char* world : {"levels/demo/enemies", "levels/demo/enemiestext"}) {
        SCOPED_TRACE(world);
        const ProgramRun run = RunProgram(std::string("--frames 120 --disc ") + DEMO_DISC_PATH + " world=" + world);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output.find("no script"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("End of program"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Memory leaks detected"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("Resource list is clean"), std::string::npos) << run.output;
    }
}

TEST(Program, RefusesAnUnknownPlatformOption)
{
    EXPECT_EQ(RunProgram("--no-such-option").status, 2);
}

} // namespace

namespace {

// The yellow pixels of a dumped frame left of x = 120, where the
// disc-error text begins and the loading screen's yellow muncher and dots
// never come: red and green alike, little blue.
int YellowPixels(const std::filesystem::path& picture)
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    if (!plReadPNG(picture.c_str(), &width, &height, &rgba))
        return -1;
    int count = 0;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        count += int(i / 4) % width < 120 && rgba[i] > 120 && std::abs(int(rgba[i]) - int(rgba[i + 1])) < 24 &&
                 rgba[i + 2] < rgba[i] / 2 + 24;
    return count;
}

}   // namespace

// The drive held in its read-error state from retrace 60 to 120: the
// program draws the disc-error screen in those retraces (frames beyond the
// 300 of the main loop), in English or, with lang=f, in French, and ends
// cleanly once the drive has recovered.
TEST(Program, ADriveErrorShowsItsScreenUntilTheDriveRecovers)
{
    for (const std::string language : {"", " lang=f"}) {
        SCOPED_TRACE(language);
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("gulpovia-drive-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        const ProgramRun run = RunProgram("--frames 300 --disc " + std::string(DEMO_DISC_PATH) + " --dump-frames " +
                                          folder.string() + " --drive-error 4:60:120" + language);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("End of program"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Memory leaks detected"), std::string::npos) << run.output;
        int pictures = 0, withText = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            ++pictures;
            withText += YellowPixels(entry.path()) > 150;
        }
        // One disc-error frame a retrace while the drive fails.
        EXPECT_GE(pictures, 300 + 55);
        EXPECT_LE(pictures, 300 + 64);
        EXPECT_GE(withText, 55);
        EXPECT_LE(withText, 61);
        std::filesystem::remove_all(folder);
    }
}
