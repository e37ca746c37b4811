// The video interface: frames are shown at a flush after a frame buffer was
// set, never while black, and dumped as pictures when asked; retraces count
// and call back at interrupt level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "Platform/Src/video/viXFB.h"
#include "Platform/plOS.h"
#include "Platform/plOptions.h"
#include "Platform/plVideo.h"
#include "Platform/plWindow.h"
#include "tests/Platform/graphics/gxEveryVectorUnit.h"
#include "tests/Platform/plTestFolder.h"

namespace {

struct VIVideo : testing::Test {
    void SetUp() override
    {
        plOSReset();
        plVideoReset();
        VIInit();
        mode = GXNtsc480IntDf;
        mode.fbWidth = 16;
        mode.xfbHeight = mode.viHeight = 8;
        VIConfigure(&mode);
        // A frame buffer of one colour: luma 128 and no colour difference is grey.
        xfb.assign(plXFBStride(16) * 8, 128);
    }
    // The display left paced would hold the next tests' threads to its retraces.
    void TearDown() override
    {
        VISetPostRetraceCallback(nullptr);
        plVideoReset();
    }

    // Fills the frame buffer (of the mode's size) with random bytes, shows it
    // and returns the picture shown.
    std::vector<uint8_t> ShowRandomFrame(uint32_t& seed, int& width, int& height)
    {
        xfb.resize(size_t(plXFBStride(mode.fbWidth)) * mode.xfbHeight);
        for (uint8_t& b : xfb) {
            seed = seed * 1664525u + 1013904223u;
            b = uint8_t(seed >> 24);
        }
        VISetNextFrameBuffer(xfb.data());
        VIFlush();
        const uint8_t* rgba = nullptr;
        EXPECT_TRUE(plVideoLastFrame(&width, &height, &rgba));
        return rgba ? std::vector<uint8_t>(rgba, rgba + size_t(width) * height * 4) : std::vector<uint8_t>();
    }

    GXRenderModeObj mode;
    std::vector<uint8_t> xfb;
};

// A run after a reset of the layer counts (and names its dumped pictures)
// from its own first frame, and shows nothing of the run before.
TEST_F(VIVideo, TheLayersResetStartsTheFramesAfresh)
{
    VISetBlack(false);
    VISetNextFrameBuffer(xfb.data());
    VIFlush();
    ASSERT_EQ(plVideoFramesShown(), 1u);
    plOSReset();
    EXPECT_EQ(plVideoFramesShown(), 0u);
    int width, height;
    const uint8_t* rgba;
    EXPECT_FALSE(plVideoLastFrame(&width, &height, &rgba));
}

TEST_F(VIVideo, FramesShowOnlyAfterAFrameBufferAndNotWhileBlack)
{
    VISetNextFrameBuffer(xfb.data());
    VIFlush();
    EXPECT_EQ(plVideoFramesShown(), 0u);   // black since start-up
    VISetBlack(false);
    VIFlush();
    EXPECT_EQ(plVideoFramesShown(), 0u);   // no new frame buffer
    VISetNextFrameBuffer(xfb.data());
    VIFlush();
    ASSERT_EQ(plVideoFramesShown(), 1u);
    int width, height;
    const uint8_t* rgba;
    ASSERT_TRUE(plVideoLastFrame(&width, &height, &rgba));
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 8);
    EXPECT_EQ(rgba[0], 128);
    EXPECT_EQ(rgba[3], 255);
}

// Random frame buffers shown in modes of several widths and heights, lines
// repeated where the VI shows more lines than the XFB holds: every byte read
// back is the plain per-pair conversion of the line the VI shows, in the
// blocks of every vector unit.
TEST_F(VIVideo, ScanOutMatchesThePlainArithmetic)
{
    const struct {
        int fbWidth, xfbHeight, viHeight;
    } modes[] = {{16, 8, 8}, {640, 480, 480}, {512, 224, 448},  {34, 5, 13},
                 {23, 9, 7}, {2, 1, 3},       {4, 60000, 60000}};   // line numbers times lines pass 32 bits
    auto clampByte = [](int v) { return uint8_t(std::clamp(v, 0, 255)); };
    VISetBlack(false);
    gxOnEveryVectorUnit([&] {
        uint32_t seed = 7;
        for (const auto& m : modes) {
            mode.fbWidth = uint16_t(m.fbWidth);
            mode.xfbHeight = uint16_t(m.xfbHeight);
            mode.viHeight = uint16_t(m.viHeight);
            VIConfigure(&mode);
            const uint32_t stride = plXFBStride(m.fbWidth);
            int width = 0, height = 0;
            const std::vector<uint8_t> rgba = ShowRandomFrame(seed, width, height);
            ASSERT_EQ(width, m.fbWidth & ~1);
            ASSERT_EQ(height, m.viHeight);
            for (int y = 0; y < height; ++y) {
                const uint8_t* in = &xfb[size_t(int64_t(y) * m.xfbHeight / m.viHeight) * stride];
                for (int x = 0; x < width; x += 2) {
                    const uint8_t* pair = in + x * 2;
                    const int cb = pair[1] - 128, cr = pair[3] - 128;
                    for (int i = 0; i < 2; ++i) {
                        const int luma = pair[i * 2];
                        const uint8_t expected[4] = {clampByte(luma + ((91881 * cr + 32768) >> 16)),
                                                     clampByte(luma + ((-22554 * cb - 46802 * cr + 32768) >> 16)),
                                                     clampByte(luma + ((116130 * cb + 32768) >> 16)), 255};
                        const uint8_t* got = &rgba[(size_t(y) * width + x + i) * 4];
                        ASSERT_TRUE(std::equal(expected, expected + 4, got))
                            << m.fbWidth << "x" << m.viHeight << " at " << x + i << ", " << y;
                    }
                }
            }
        }
    });
}

// A mode of the same size with another origin moves the picture by the
// origin's difference from the one the size came with (across in whole pixel
// pairs, scaled from the VI's width to the frame buffer's; down in rows),
// black where nothing reaches; a new size takes its own origin unmoved.
TEST_F(VIVideo, AMovedOriginMovesTheShownPicture)
{
    // Line l, pair p: both pixels grey of luma 16 l + 2 p + 1, no colour.
    for (int line = 0; line < 8; ++line)
        for (int pair = 0; pair < 8; ++pair) {
            uint8_t* at = &xfb[line * plXFBStride(16) + pair * 4];
            at[0] = at[2] = uint8_t(16 * line + 2 * pair + 1);
            at[1] = at[3] = 128;
        }
    mode.viWidth = 32;   // a VI pixel is half a frame-buffer pixel
    mode.viXOrigin = 100;
    mode.viYOrigin = 50;
    VIConfigure(&mode);
    VISetBlack(false);
    auto pixel = [&](int x, int y) {
        VISetNextFrameBuffer(xfb.data());
        VIFlush();
        int width = 0, height = 0;
        const uint8_t* rgba = nullptr;
        EXPECT_TRUE(plVideoLastFrame(&width, &height, &rgba));
        EXPECT_EQ(width, 16);
        EXPECT_EQ(height, 8);
        return rgba ? int(rgba[(y * width + x) * 4]) : -1;
    };
    EXPECT_EQ(pixel(5, 3), 16 * 3 + 2 * 2 + 1);   // at its own origin: unmoved
    const struct {
        int dx, dy, x, y, luma;
    } cases[] = {
        {4, 1, 0, 0, 0},
        {4, 1, 1, 5, 0},
        {4, 1, 2, 1, 1},
        {4, 1, 15, 7, 16 * 6 + 2 * 6 + 1},
        {-4, -2, 0, 0, 16 * 2 + 2 + 1},
        {-4, -2, 13, 5, 16 * 7 + 2 * 7 + 1},
        {-4, -2, 14, 0, 0},
        {-4, -2, 0, 6, 0},
        {3, 0, 0, 0, 1},   // less than a pair across stays put
        {0, 0, 5, 3, 16 * 3 + 2 * 2 + 1},
    };
    for (const auto& c : cases) {
        mode.viXOrigin = uint16_t(100 + c.dx);
        mode.viYOrigin = uint16_t(50 + c.dy);
        VIConfigure(&mode);
        EXPECT_EQ(pixel(c.x, c.y), c.luma) << c.dx << ", " << c.dy << " at " << c.x << ", " << c.y;
    }
    // Another size takes its origin as its own, whatever it is.
    mode.viXOrigin = 7;
    mode.viYOrigin = 3;
    mode.viWidth = 16;
    VIConfigure(&mode);
    EXPECT_EQ(pixel(0, 0), 1);
}

// Frame dumps: every frame shown becomes a PNG file of exactly the picture
// shown, named by the retrace it is shown from, written in the order shown,
// all of them by the time the video is reset.
TEST_F(VIVideo, DumpsEveryFrameShownInOrder)
{
    plTestFolder folder;
    plOptions options;
    options.dumpFrames = (std::filesystem::path(folder.path()) / "frames").string();
    plApplyOptions(options);
    plVideoReset();
    VIInit();
    mode.fbWidth = 40;
    mode.xfbHeight = 12;
    mode.viHeight = 24;   // each line shown twice
    VIConfigure(&mode);
    VISetBlack(false);

    constexpr int kFrames = 40;   // more than the workers and their queue hold
    std::vector<std::vector<uint8_t>> shown;
    uint32_t seed = 99;
    for (int frame = 0; frame < kFrames; ++frame) {
        int width = 0, height = 0;
        shown.push_back(ShowRandomFrame(seed, width, height));
        VIWaitForRetrace();   // one frame a retrace
    }
    plVideoReset();   // waits for the files

    auto previous = std::filesystem::file_time_type::min();
    for (int frame = 0; frame < kFrames; ++frame) {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%05d.png", frame);
        const std::filesystem::path path = std::filesystem::path(options.dumpFrames) / name;
        int width = 0, height = 0;
        std::vector<uint8_t> rgba;
        ASSERT_TRUE(plReadPNG(path.c_str(), &width, &height, &rgba)) << name;
        EXPECT_EQ(width, 40);
        EXPECT_EQ(height, 24);
        EXPECT_EQ(rgba, shown[size_t(frame)]) << name;
        const std::filesystem::file_time_type written = std::filesystem::last_write_time(path);
        EXPECT_GE(written, previous) << name;
        previous = written;
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(options.dumpFrames) / "frame_00040.png"));
    plApplyOptions(plOptions{});
}

// Pictures with an alpha other than 255 keep it; opaque ones read back opaque.
TEST(VIPictures, KeepTheirAlpha)
{
    plTestFolder folder;
    const std::string path = folder.path() + "/picture.png";
    for (uint8_t alpha : {uint8_t(255), uint8_t(77)}) {
        std::vector<uint8_t> rgba(6 * 5 * 4);
        for (size_t i = 0; i < rgba.size(); ++i)
            rgba[i] = i % 4 == 3 && i > 40 ? alpha : uint8_t(i * 7);
        for (size_t i = 3; i < 40; i += 4)
            rgba[i] = 255;
        ASSERT_TRUE(plWritePNG(path.c_str(), 6, 5, rgba.data()));
        int width = 0, height = 0;
        std::vector<uint8_t> back;
        ASSERT_TRUE(plReadPNG(path.c_str(), &width, &height, &back));
        EXPECT_EQ(back, rgba) << int(alpha);
    }
}

// A picture libpng refuses (wider than it allows) leaves no file behind.
TEST(VIPictures, APictureThatCannotBeEncodedLeavesNoFile)
{
    plTestFolder folder;
    const std::string path = folder.path() + "/picture.png";
    const std::vector<uint8_t> rgba(size_t(2000000) * 4, 255);
    EXPECT_FALSE(plWritePNG(path.c_str(), 2000000, 1, rgba.data()));
    EXPECT_FALSE(std::filesystem::exists(path));
}

uint32_t lastRetrace;
bool interruptsOffInCallback;

TEST_F(VIVideo, RetracesCountAndCallBackWithInterruptsOff)
{
    VISetPostRetraceCallback([](uint32_t count) {
        lastRetrace = count;
        interruptsOffInCallback = !plInterruptsEnabled();
    });
    const OSTime before = OSGetTime();
    const uint32_t count = VIGetRetraceCount();
    VIWaitForRetrace();
    VIWaitForRetrace();
    EXPECT_EQ(VIGetRetraceCount(), count + 2);
    EXPECT_EQ(lastRetrace, count + 2);
    EXPECT_TRUE(interruptsOffInCallback);
    // Headless, each retrace moves the virtual clock by one field.
    EXPECT_EQ(OSGetTime() - before, 2 * OSTime(OS_TIMER_CLOCK / 60));
}

TEST_F(VIVideo, FieldsLastAFiftiethOfASecondInPal)
{
    const struct {
        const GXRenderModeObj* mode;
        int fieldsPerSecond;
    } cases[] = {{&GXNtsc480IntDf, 60}, {&GXPal528IntDf, 50}, {&GXMpal480IntDf, 60}, {&GXEurgb60Hz480IntDf, 60}};
    for (const auto& c : cases) {
        VIConfigure(c.mode);
        const OSTime before = OSGetTime();
        VIWaitForRetrace();
        EXPECT_EQ(OSGetTime() - before, OSTime(OS_TIMER_CLOCK / c.fieldsPerSecond)) << c.fieldsPerSecond;
    }
}

}   // namespace
