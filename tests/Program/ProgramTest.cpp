// The program as a whole: boots, ticks, shuts down and says so.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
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

// Each retrace's picture is a file named by the retrace, from the first
// frame shown (at retrace 6) to the run's last retrace.
TEST(Program, DumpsThePictureOfEveryRetraceFromTheFirstFrame)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("gulpovia-frames-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const ProgramRun run = RunProgram("--frames 60 --dump-frames " + folder.string());
    EXPECT_EQ(run.status, 0) << run.output;
    std::vector<std::string> names, expected;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    for (int retrace = 6; retrace <= 60; retrace++) {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%05d.png", retrace);
        expected.push_back(name);
    }
    EXPECT_EQ(names, expected);
    std::filesystem::remove_all(folder);
}

// Frames named to draw are dumped as a run that draws every frame dumps them,
// and no other frame is written.
TEST(Program, DrawsAndDumpsOnlyTheFramesNamed)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("gulpovia-drawn-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    const std::string run = std::string("--frames 400 --disc ") + DEMO_DISC_PATH + " --dump-frames ";
    ASSERT_EQ(RunProgram(run + (folder / "all").string()).status, 0);
    const ProgramRun named = RunProgram(run + (folder / "named").string() + " --draw-frames 156,306-307");
    EXPECT_EQ(named.status, 0) << named.output;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "named"))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"frame_00156.png", "frame_00306.png", "frame_00307.png"}));
    for (int frame : {156, 306, 307}) {
        SCOPED_TRACE(frame);
        const std::vector<uint8_t> all = ReadDumpedFrame(folder / "all", frame);
        EXPECT_GT(std::count_if(all.begin(), all.end(), [](uint8_t c) { return c > 40 && c < 255; }), 10000)
            << "a lit picture";
        EXPECT_EQ(ReadDumpedFrame(folder / "named", frame), all);
    }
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
    // A whole PNG file ends with its IEND chunk; the pictures are those of
    // the retraces from the first frame's (6) on.
    const std::string end("\0\0\0\0IEND\xAE\x42\x60\x82", 12);
    for (int frame = 6; frame < 6 + pictures; ++frame) {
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

// The smallest display shows pictures: 16 pixels by 2 lines. Each size is
// said once, as given and as taken.
TEST(Program, DisplaySizesBelowTheSmallestOpenTheSmallestDisplay)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("gulpovia-smallest-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    const ProgramRun run = RunProgram("--frames 8 --dump-frames " + folder.string() + " xres=0 yres=-5");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("CFSystem: Unsupported X-res (0), defaulting to min: 16\n"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("CFSystem: Unsupported Y-res (-5), defaulting to min: 2\n"), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("bChooseDisplay: Unsupported"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("bStartDisplay: Set (16x2)"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("End of program"), std::string::npos) << run.output;
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    EXPECT_TRUE(plReadPNG((folder / "frame_00008.png").c_str(), &width, &height, &rgba));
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
                                          folder.string() + DrawOnly({599}) + " world=" + world);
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
int YellowPixels(const std::vector<uint8_t>& rgba)
{
    return FramePixels(rgba, 0, 120, 0, 448, [](int r, int g, int b) {
        return r > 120 && std::abs(r - g) < 24 && b < r / 2 + 24;
    });
}

// The splash movie whose card a dumped frame shows: Vexlo's yellow diamond
// on dark blue or Zarvo's green ring on maroon (places and colours from the
// cards' drawings), or none.
enum ESplashCard { NO_CARD, VEXLO_CARD, ZARVO_CARD };

ESplashCard SplashCard(const std::vector<uint8_t>& rgba)
{
    const auto near = [&](int x, int y, int r, int g, int b) {
        const uint8_t* p = &rgba[(size_t(y) * 512 + size_t(x)) * 4];
        return std::abs(p[0] - r) <= 8 && std::abs(p[1] - g) <= 8 && std::abs(p[2] - b) <= 8;
    };
    if (near(256, 200, 250, 210, 40) && near(20, 20, 11, 22, 64))
        return VEXLO_CARD;
    if (near(331, 210, 60, 200, 90) && near(20, 20, 90, 10, 20))
        return ZARVO_CARD;
    return NO_CARD;
}

}   // namespace

// The drive held in its read-error state for 60 retraces: the program draws
// the disc-error screen in those retraces (frames beyond the main loop's),
// in English or, with lang=f, in French.
// In French the error comes in the boot's black, and the program ends
// cleanly once the drive has recovered.
// In English it comes inside the first splash movie (Vexlo, from about
// retrace 405, a picture each two retraces): the movie holds its picture
// under the screen and goes on where it stopped, and the game logs its
// result 0; "A" pressed again and again does not quit either movie, which
// the game plays unskippable. The reset button, released inside the second
// (Zarvo, from about retrace 596), stops it and restarts the console, which
// the game's reset client does outside the licence pages: the run ends
// there on a Zarvo picture, without the movie's result.
TEST(Program, ADriveErrorShowsItsScreenUntilTheDriveRecovers)
{
    const std::filesystem::path pads =
        std::filesystem::temp_directory_path() / ("gulpovia-drive-" + std::to_string(getpid()) + ".pads");
    {
        std::ofstream script(pads);
        script << "0 0 plug\n";
        for (int retrace = 410; retrace < 700; retrace += 20)
            script << retrace << " 0 buttons=A\n" << retrace + 2 << " 0 buttons=\n";
    }
    const struct {
        const char* language;
        std::string options;
        bool inMovies;
    } cases[] = {
        {"", "--frames 900 --drive-error 4:440:500 --reset-button 640:646 --pads " + pads.string(), true},
        {" lang=f", "--frames 305 --drive-error 4:60:120", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options + c.language);
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("gulpovia-drive-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        const ProgramRun run = RunProgram(c.options + " --disc " + std::string(DEMO_DISC_PATH) + " --dump-frames " +
                                          folder.string() + c.language);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output.find("Memory leaks detected"), std::string::npos) << run.output;
        // The pictures of the retraces from the first frame's (6) on, as
        // cards[retrace - 6].
        int pictures = 0, withText = 0, textFrom = -1, textTo = -1;
        std::vector<ESplashCard> cards;
        for (char name[32]; std::snprintf(name, sizeof name, "frame_%05d.png", 6 + pictures),
                            std::filesystem::exists(folder / name);
             ++pictures) {
            const std::vector<uint8_t> rgba = ReadDumpedFrame(folder, 6 + pictures);
            if (YellowPixels(rgba) > 150) {
                ++withText;
                textFrom = textFrom < 0 ? pictures : textFrom;
                textTo = pictures;
            }
            cards.push_back(SplashCard(rgba));
        }
        // One disc-error frame a retrace while the drive fails.
        EXPECT_GE(withText, 55);
        EXPECT_LE(withText, 61);
        if (!c.inMovies) {
            EXPECT_NE(run.output.find("End of program"), std::string::npos) << run.output;
            // The retraces from 6 to the run's 305th, the last frame's wait
            // for the drive perhaps a few past it.
            EXPECT_GE(pictures, 300);
            EXPECT_LE(pictures, 304);
            std::filesystem::remove_all(folder);
            continue;
        }
        EXPECT_NE(run.output.find("PlayVideo Media\\Vexlo: result 0\n"), std::string::npos) << run.output;
        const size_t zarvo = run.output.find("PlayVideo Media\\Zarvo\n");
        EXPECT_NE(zarvo, std::string::npos) << run.output;
        EXPECT_NE(run.output.find("Console reset", zarvo), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("PlayVideo Media\\Zarvo: result"), std::string::npos) << run.output;
        // Vexlo's 61 pictures as without the error, each shown for two
        // retraces (the last till the player has ended), some before the
        // error's and the rest after; then Zarvo's up to the reset at 646,
        // from about retrace 600.
        const auto count = [&](ESplashCard card, int from, int to) {
            return std::count(cards.begin() + from, cards.begin() + to, card);
        };
        const int end = int(cards.size());
        ASSERT_GT(textFrom, 0);
        EXPECT_GE(count(VEXLO_CARD, 0, textFrom), 30);
        EXPECT_LE(count(VEXLO_CARD, 0, textFrom), 36);
        EXPECT_GE(count(VEXLO_CARD, 0, end), 120);
        EXPECT_LE(count(VEXLO_CARD, 0, end), 121);
        EXPECT_EQ(count(ZARVO_CARD, 0, textTo), 0);
        EXPECT_GE(count(ZARVO_CARD, 0, end), 40);
        EXPECT_LE(count(ZARVO_CARD, 0, end), 52);
        EXPECT_EQ(cards.back(), ZARVO_CARD) << "the last picture";
        std::filesystem::remove_all(folder);
    }
    std::filesystem::remove(pads);
}
