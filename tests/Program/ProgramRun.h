// Runs the program with arguments and gathers what it printed.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/plWindow.h"
#include "TestPaths.h"

struct ProgramRun {
    int status;           // the exit status; -1 when it did not exit
    std::string output;   // standard output and error together
};

// An empty folder, the disc of the runs that name none (one for every
// program, which none writes into).
inline const std::string& EmptyDisc()
{
    static const std::string folder = [] {
        const std::filesystem::path path = std::filesystem::temp_directory_path() / "gulpovia-empty-disc";
        std::filesystem::create_directories(path);
        return path.string();
    }();
    return folder;
}

// The program run with the arguments (words for a shell), waited for. A run
// that names no --disc plays an empty one: the program refuses a default
// folder that is not there. With a working folder, the program runs there
// and takes the arguments as they are.
inline ProgramRun RunProgram(const std::string& arguments, const std::string& workingFolder = {})
{
    std::string command = std::string(GULPOVIA_PATH) + " " + arguments + " 2>&1";
    if (!workingFolder.empty())
        command = "cd '" + workingFolder + "' && " + command;
    else if (arguments.find("--disc ") == std::string::npos)
        command = std::string(GULPOVIA_PATH) + " --disc " + EmptyDisc() + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ProgramRun run{-1, {}};
    if (!pipe)
        return run;
    std::array<char, 4096> buffer;
    size_t got;
    while ((got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        run.output.append(buffer.data(), got);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// A frame, or the frames from one to another (both included), for DrawOnly.
struct FrameRange {
    int from, to;
    FrameRange(int frame) : from(frame), to(frame) {}
    FrameRange(int first, int last) : from(first), to(last) {}
};

// The option that has the program draw, and dump, only the frames named
// (--draw-frames): the frames a test looks at. None named: no frame.
inline std::string DrawOnly(std::initializer_list<FrameRange> frames)
{
    std::string list;
    for (const FrameRange& range : frames) {
        list += (list.empty() ? "" : ",") + std::to_string(range.from);
        if (range.to != range.from)
            list += "-" + std::to_string(range.to);
    }
    return " --draw-frames " + (list.empty() ? std::string("none") : list);
}

// The frame the program dumped into the folder: 512 by 448 pixels of RGBA
// (black, and a failure, when it is missing or of another size).
inline std::vector<uint8_t> ReadDumpedFrame(const std::filesystem::path& folder, int frame)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame_%05d.png", frame);
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    EXPECT_TRUE(plReadPNG((folder / name).c_str(), &width, &height, &rgba)) << name;
    EXPECT_EQ(width, 512);
    EXPECT_EQ(height, 448);
    rgba.resize(size_t(512) * 448 * 4);
    return rgba;
}

// The pixels of a dumped frame in the box (columns left to right, rows top to
// bottom, ends excluded) whose red, green and blue pass the test.
template <class Test>
int FramePixels(const std::vector<uint8_t>& rgba, int left, int right, int top, int bottom, Test test)
{
    int count = 0;
    for (int y = top; y < bottom; y++)
        for (int x = left; x < right; x++) {
            const uint8_t* p = &rgba[(size_t(y) * 512 + size_t(x)) * 4];
            count += test(p[0], p[1], p[2]);
        }
    return count;
}

// Every warning the run logged is the kernel's own at start-up (its verbose level set low).
inline void ExpectOnlyKernelWarnings(const std::string& output)
{
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("WARNING") != std::string::npos) {
            EXPECT_NE(line.find("bkSetVerboseLevel: Setting level < BDVERBOSE_ASSERTS"), std::string::npos) << line;
        }
    }
}

// The run's log holds each of the lines' beginnings, in the order given; the first missing is a failure.
template <class Stages> void ExpectLoggedInOrder(const std::string& output, const Stages& stages)
{
    size_t at = 0;
    for (const char* stage : stages) {
        const size_t found = output.find(stage, at);
        if (found == std::string::npos) {
            ADD_FAILURE() << stage << " is not logged after what came before it\n" << output;
            return;
        }
        at = found;
    }
}
// The same for lines written in place.
inline void ExpectLoggedInOrder(const std::string& output, std::initializer_list<const char*> stages)
{
    ExpectLoggedInOrder<std::initializer_list<const char*>>(output, stages);
}

// Every dumped frame from one to another (both included) shows at least `least` pixels of the hero's lit
// yellow body (red and green 200 or more, blue 160 or less) anywhere in the picture; the first frame without
// is a failure.
inline void ExpectHeroInEveryFrame(const std::filesystem::path& folder, int from, int to, int least)
{
    const auto heroYellow = [](int r, int g, int b) { return r >= 200 && g >= 200 && b <= 160; };
    for (int frame = from; frame <= to; frame++) {
        const int hero = FramePixels(ReadDumpedFrame(folder, frame), 0, 512, 0, 448, heroYellow);
        if (hero < least) {
            ADD_FAILURE() << "frame " << frame << ": " << hero << " of the hero's pixels";
            return;
        }
    }
}

// The pixels of a dumped frame within the box (columns x0 to x1, rows y0 to y1, ends excluded) that pass the test.
inline int DumpedPixels(const std::vector<uint8_t>& rgba, int x0, int y0, int x1, int y1,
                        bool (*test)(const uint8_t*))
{
    int found = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
            found += test(&rgba[(size_t(y) * 512 + size_t(x)) * 4]);
    return found;
}

// The frame's pixels against the stored picture at the path, every channel
// within 2; GULPO_UPDATE_PICTURES=1 writes the picture instead.
inline void ExpectStoredPicture(const std::vector<uint8_t>& rgba, const std::filesystem::path& path)
{
    if (std::getenv("GULPO_UPDATE_PICTURES")) {
        std::filesystem::create_directories(path.parent_path());
        EXPECT_TRUE(plWritePNG(path.c_str(), 512, 448, rgba.data()));
        return;
    }
    std::vector<uint8_t> expected;
    int width = 0, height = 0;
    ASSERT_TRUE(plReadPNG(path.c_str(), &width, &height, &expected)) << path;
    ASSERT_EQ(expected.size(), rgba.size()) << path;
    int bad = 0, worst = 0;
    for (size_t i = 0; i < rgba.size(); i++) {
        if (i % 4 == 3)
            continue;
        const int difference = std::abs(int(rgba[i]) - int(expected[i]));
        worst = std::max(worst, difference);
        bad += difference > 2;
    }
    EXPECT_EQ(bad, 0) << path.filename() << ": worst difference " << worst;
}

// One run of the program over the road data/NAME.pads from an empty card
// folder, drawing and dumping only the frames given; its frames' and card's
// folders go when it does.
struct RoadRun {
    RoadRun(const std::string& road, int frames, std::initializer_list<FrameRange> drawn)
        : folder(std::filesystem::path(testing::TempDir()) / (road + "-frames-" + std::to_string(getpid()))),
          card(std::filesystem::path(testing::TempDir()) / (road + "-card-" + std::to_string(getpid())))
    {
        std::filesystem::remove_all(folder);
        std::filesystem::remove_all(card);
        std::filesystem::create_directories(card);
        const std::string pads = (std::filesystem::path(ROADS_DIR) / (road + ".pads")).string();
        run = RunProgram("--frames " + std::to_string(frames) + " --disc " + DEMO_DISC_PATH + " --card-slot 0:" +
                         card.string() + " --dump-frames " + folder.string() + " --pads " + pads + DrawOnly(drawn));
    }
    ~RoadRun()
    {
        std::filesystem::remove_all(folder);
        std::filesystem::remove_all(card);
    }
    std::filesystem::path folder, card;
    ProgramRun run;
};
