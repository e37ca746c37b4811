// The movie front end on tool-built THP movies: the callback's reports and
// memory requests in order, the results of every way a movie ends, the quit
// buttons on both pads, pausing, the record and the audio handler given
// back, and a drawn frame's pixels against the full-range conversion.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Platform/plAudio.h"
#include "Platform/plDisc.h"
#include "Platform/plGraphics.h"
#include "Platform/plOS.h"
#include "Platform/plPad.h"
#include "Platform/plTestFolder.h"
#include "Platform/plVideo.h"
#include "Platform/plWindow.h"
#include "Platform/Src/graphics/gxState.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bHVQM4Player.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bSubtitle.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bDisplay/bTHPPlayer.h"
#include "bDisplay/bVideo.h"
#include "bInput/bInput.h"
#include "bKernel/bKernel.h"
#include "bKernel/heap/bHeap.h"
#include "TestPaths.h"
#include "bPictureCheck.h"
#include "movie/movieFile.h"

namespace {

// The four quadrants' colours of the test movie's pictures.
constexpr uint8_t kQuadrants[4][3] = {{255, 0, 0}, {0, 200, 0}, {30, 60, 220}, {128, 128, 128}};
constexpr int kWidth = 64, kHeight = 32;

struct Report {
    EBVideoReasonCode reason;
    int kind;           // memory requests and releases
    unsigned int size;  // memory requests
};

class VideoTest : public testing::Test {
public:
    void Start(const std::string& pads = "")
    {
        plOSReset();
        plVideoReset();
        plVideoSetTvFormat(VI_NTSC);
        std::string error;
        ASSERT_TRUE(plPadScriptLoadText(pads.empty() ? "0 0 plug\n" : pads, error)) << error;
        plSetDebugSink(&Capture, &log);
        ASSERT_EQ(bkInit(nullptr, 8 << 20, 0), 1);
        ASSERT_EQ(bdOpenDisplay(512, 448, 32, 32, 0), 1);
        plDiscSetRoot(disc.path());
        started = true;
    }

    void TearDown() override
    {
        if (!started)
            return;
        bdCloseDisplay();
        bkShutdown();
        plSetDebugSink(nullptr, nullptr);
    }

    static void Capture(const char* text, void* context) { static_cast<std::string*>(context)->append(text); }

    // A movie of `frames` frames whose pictures are four coloured quadrants;
    // with sound a steady tone.
    MovieStream Stream(int frames, bool sound)
    {
        MovieStream s;
        s.width = kWidth;
        s.height = kHeight;
        std::vector<uint8_t> rgb(kWidth * kHeight * 3);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                std::memcpy(&rgb[(y * kWidth + x) * 3], kQuadrants[(y >= kHeight / 2) * 2 + (x >= kWidth / 2)], 3);
        for (int f = 0; f < frames; ++f)
            s.pictures.push_back(movieFromRgb(rgb.data(), kWidth, kHeight, MovieRange::Full));
        if (sound)
            for (int i = 0; i < 1600 * frames; ++i)
                s.sound.insert(s.sound.end(), {int16_t(1000), int16_t(-1000)});
        return s;
    }

    THPHeader Write(const std::string& name, const MovieStream& s)
    {
        std::vector<uint8_t> file;
        std::string error;
        EXPECT_TRUE(movieBuildThp(s, &file, &error)) << error;
        disc.write(name, std::string(file.begin(), file.end()));
        THPFileInfo info{};
        EXPECT_EQ(THPReadInfo(file.data(), uint32_t(file.size()), &info), 1);
        return info.header;
    }

    // The recording callback: supplies the kinds in `supply` from its own
    // blocks, answers START and POLL as told, and runs `onPoll` each poll.
    static int Record(EBVideoReasonCode reason, int zero, void* params, void* context)
    {
        auto* self = static_cast<VideoTest*>(context);
        EXPECT_EQ(zero, 0);
        Report r{reason, -1, 0};
        if (reason == BVIDEOREASON_MEMREQUEST || reason == BVIDEOREASON_MEMRELEASE) {
            auto* request = static_cast<TBVideoMemRequest*>(params);
            r.kind = request->kind;
            r.size = request->size;
            if (reason == BVIDEOREASON_MEMREQUEST) {
                EXPECT_EQ(request->address, nullptr);
                if (self->supply & (1u << request->kind)) {
                    self->blocks[request->kind].assign(request->size + 32, 0);
                    auto at = reinterpret_cast<uintptr_t>(self->blocks[request->kind].data());
                    request->address = reinterpret_cast<void*>((at + 31) & ~uintptr_t(31));
                    self->given[request->kind] = request->address;
                }
            } else {
                EXPECT_EQ(request->address, self->given[request->kind]);
            }
        } else if (reason == BVIDEOREASON_FRAMEDRAWN) {
            auto* frame = static_cast<TBVideoFrameInfo*>(params);
            EXPECT_EQ(frame->texture, nullptr);
            EXPECT_EQ(frame->width, self->width);
            EXPECT_EQ(frame->reserved, -1);
            if (self->onDrawn)
                self->onDrawn();
        } else {
            auto* stream = static_cast<TBVideoStreamInfo*>(params);
            EXPECT_EQ(stream->width, self->width);
            EXPECT_EQ(stream->height, self->height);
            EXPECT_EQ(stream->reserved, -1);
        }
        self->reports.push_back(r);
        if (reason == BVIDEOREASON_START)
            return self->acceptStart;
        if (reason == BVIDEOREASON_POLL) {
            ++self->polls;
            if (self->onPoll)
                self->onPoll(self->polls);
            return self->polls != self->stopAtPoll;
        }
        return 1;
    }

    int Play(const char* path, unsigned int flags = BVIDEOPLAY_THP | 0x200, bool withCallback = true)
    {
        std::vector<char> copy(path, path + std::strlen(path) + 1);
        return bdVideoPlayStream(copy.data(), flags, withCallback ? &Record : nullptr, this, 255, 0, nullptr);
    }

    int Count(EBVideoReasonCode reason) const
    {
        return int(std::count_if(reports.begin(), reports.end(), [&](const Report& r) { return r.reason == reason; }));
    }

    bool Logged(const std::string& text) const { return log.find(text) != std::string::npos; }

    plTestFolder disc;
    std::string log;
    bool started = false;
    std::vector<Report> reports;
    uint32_t supply = 0;
    std::vector<uint8_t> blocks[BVIDEOMEM_KINDS];
    void* given[BVIDEOMEM_KINDS] = {};
    int acceptStart = 1, stopAtPoll = -1, polls = 0;
    int width = kWidth, height = kHeight;   // the movie's size the reports must give
    std::function<void(int)> onPoll;
    std::function<void()> onDrawn;
};

uint32_t Round32(uint64_t n) { return uint32_t((n + 31) & ~uint64_t(31)); }

TEST_F(VideoTest, WithoutACallbackEveryBlockComesFromTheHeapAndIsGivenBack)
{
    Start();
    Write("Media/Movie.thp", Stream(6, true));
    const int freeBefore = bkHeapFreeSpace(nullptr);
    const AIDCallback before = AIRegisterDMACallback(nullptr);
    AIRegisterDMACallback(before);
    plAudioCapture(true);
    EXPECT_EQ(Play("Media\\Movie.thp", BVIDEOPLAY_THP | 0x200, false), BVIDEORESULT_ENDED);
    const std::vector<int16_t> heard = plAudioTakeCaptured();
    plAudioCapture(false);
    EXPECT_EQ(bVideoInfo, nullptr);
    EXPECT_EQ(bkHeapFreeSpace(nullptr), freeBefore);
    EXPECT_EQ(AIRegisterDMACallback(before), before);
    EXPECT_EQ(bExclusiveMap, nullptr);
    // The tone at half of volume 255 (gain 127 of 127) was heard.
    EXPECT_NE(std::find(heard.begin(), heard.end(), int16_t(1000)), heard.end());
    EXPECT_FALSE(Logged("Unable to load"));
}

// The colour conversion chooses other constant colours on its stages; the
// shaders after the movie read constant 1 (white) wherever they take a
// constant, as before it.
TEST_F(VideoTest, AMovieLeavesTheStagesConstantsAsTheShadersHadThem)
{
    Start();
    Write("Media/Movie.thp", Stream(4, true));
    const gxState& gx = gxGet();
    for (int stage = 0; stage < GX_MAX_TEVSTAGE; ++stage) {
        ASSERT_EQ(gx.tev[stage].kColour, GX_TEV_KCSEL_K1) << stage;
        ASSERT_EQ(gx.tev[stage].kAlpha, GX_TEV_KASEL_1) << stage;
    }
    EXPECT_EQ(Play("Media\\Movie.thp", BVIDEOPLAY_THP | 0x200, false), BVIDEORESULT_ENDED);
    for (int stage = 0; stage < GX_MAX_TEVSTAGE; ++stage) {
        EXPECT_EQ(gx.tev[stage].kColour, GX_TEV_KCSEL_K1) << stage;
        EXPECT_EQ(gx.tev[stage].kAlpha, GX_TEV_KASEL_1) << stage;
    }
    const GXColor white = gx.kColours[1];
    EXPECT_EQ(white.r + white.g + white.b + white.a, 4 * 255);
}

TEST_F(VideoTest, ReportsInOrderAndReleasesOnlyWhatTheCallerSupplied)
{
    Start();
    const THPHeader header = Write("Media/Movie.thp", Stream(6, true));
    supply = 1u << BVIDEOMEM_READBUFFERS | 1u << BVIDEOMEM_TEXTURESET0 | 1u << BVIDEOMEM_WORKAREA;
    EXPECT_EQ(Play("Media/Movie.thp"), BVIDEORESULT_ENDED);
    const unsigned int set = Round32(kWidth * kHeight) + 2 * Round32(kWidth * kHeight / 4);   // 3072
    ASSERT_EQ(set, 3072u);
    const std::vector<std::pair<int, unsigned int>> requests = {
        {BVIDEOMEM_AUDIOOUT, 8192},
        {BVIDEOMEM_READBUFFERS, 10 * Round32(header.bufSize)},
        {BVIDEOMEM_TEXTURESET0, set},
        {BVIDEOMEM_TEXTURESET1, set},
        {BVIDEOMEM_TEXTURESET2, set},
        {BVIDEOMEM_AUDIOBUFFERS, 3 * Round32(4 * header.audioMaxSamples)},
        {BVIDEOMEM_WORKAREA, 4096},
    };
    ASSERT_GE(reports.size(), requests.size() + 5);
    for (size_t i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(reports[i].reason, BVIDEOREASON_MEMREQUEST);
        EXPECT_EQ(reports[i].kind, requests[i].first);
        EXPECT_EQ(reports[i].size, requests[i].second);
    }
    EXPECT_EQ(reports[requests.size()].reason, BVIDEOREASON_START);
    // Each pass draws, then polls; at the end the supplied blocks go back in
    // order, then END.
    const size_t tail = reports.size() - 4;
    for (size_t i = requests.size() + 1; i < tail; ++i)
        EXPECT_EQ(reports[i].reason, (i - requests.size()) % 2 ? BVIDEOREASON_FRAMEDRAWN : BVIDEOREASON_POLL) << i;
    EXPECT_GE(polls, 5);
    const int released[] = {BVIDEOMEM_READBUFFERS, BVIDEOMEM_TEXTURESET0, BVIDEOMEM_WORKAREA};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(reports[tail + i].reason, BVIDEOREASON_MEMRELEASE);
        EXPECT_EQ(reports[tail + i].kind, released[i]);
    }
    EXPECT_EQ(reports.back().reason, BVIDEOREASON_END);
    EXPECT_EQ(bVideoInfo, nullptr);
}

TEST_F(VideoTest, EveryWayAMovieEndsGivesItsResult)
{
    struct Case {
        const char* name;
        const char* path;
        int acceptStart, stopAtPoll, stopVideoAtPoll;
        int result;
        bool end, drawn;
    };
    const std::string longPath = "Media/" + std::string(260, 'x') + ".thp";
    const Case cases[] = {
        {"played", "Media/Movie.thp", 1, -1, -1, BVIDEORESULT_ENDED, true, true},
        {"start refused", "Media/Movie.thp", 0, -1, -1, BVIDEORESULT_REFUSED, true, false},
        {"poll stops", "Media/Movie.thp", 1, 3, -1, BVIDEORESULT_POLLSTOP, true, true},
        {"bStopVideo", "Media/Movie.thp", 1, -1, 3, BVIDEORESULT_QUIT, true, true},
        {"missing", "Media\\Gone.thp", 1, -1, -1, BVIDEORESULT_FAILED, false, false},
        {"too long", longPath.c_str(), 1, -1, -1, BVIDEORESULT_FAILED, false, false},
        {"damaged", "Media/Damaged.thp", 1, -1, -1, BVIDEORESULT_FAILED, false, false},
    };
    Start();
    Write("Media/Movie.thp", Stream(30, true));
    disc.write("Media/Damaged.thp", "THP\0 not a movie at all, far too short");
    const int freeBefore = bkHeapFreeSpace(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        log.clear();
        polls = 0;
        acceptStart = c.acceptStart;
        stopAtPoll = c.stopAtPoll;
        onPoll = [&](int poll) {
            if (poll == c.stopVideoAtPoll)
                bStopVideo = 1;
        };
        EXPECT_EQ(Play(c.path), c.result);
        EXPECT_EQ(Count(BVIDEOREASON_END), c.end ? 1 : 0);
        EXPECT_EQ(Count(BVIDEOREASON_FRAMEDRAWN) > 0, c.drawn);
        EXPECT_EQ(bStopVideo, 0);
        EXPECT_EQ(bVideoInfo, nullptr);
        EXPECT_EQ(bkHeapFreeSpace(nullptr), freeBefore);
        EXPECT_EQ(THPPlayerGetState(), THP_STATE_STOP);
        if (c.stopAtPoll > 0) {
            EXPECT_EQ(polls, c.stopAtPoll);
        }
    }
}

// Header words that the buffers or the timing cannot take (the sizes as
// damaged boot movies carry them): the movie is refused with 6, everything
// is given back, and the next movie plays. A movie that did start would be
// stopped by the poll instead, so that none can run for ever.
TEST_F(VideoTest, AMovieWhoseHeaderTheBuffersOrTimingCannotTakeIsRefused)
{
    const struct {
        const char* what;
        uint32_t at, value;
    } cases[] = {
        {"largest frame 0xFFFFFFF0 bytes", 0x08, 0xFFFFFFF0u},
        {"largest sound 0x40000000 samples", 0x0C, 0x40000000u},
        {"largest sound 0x40000008 samples", 0x0C, 0x40000008u},
        {"frame rate 9.2e-41", 0x10, 0x0000FFFFu},
        {"frame rate 0.005", 0x10, std::bit_cast<uint32_t>(0.005f)},
    };
    Start();
    std::vector<uint8_t> good;
    std::string error;
    ASSERT_TRUE(movieBuildThp(Stream(4, true), &good, &error)) << error;
    disc.write("Media/Good.thp", std::string(good.begin(), good.end()));
    const int freeBefore = bkHeapFreeSpace(nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> damaged = good;
        for (int i = 0; i < 4; ++i)
            damaged[c.at + size_t(i)] = uint8_t(c.value >> (24 - 8 * i));
        disc.write("Media/Damaged.thp", std::string(damaged.begin(), damaged.end()));
        reports.clear();
        polls = 0;
        stopAtPoll = 600;
        EXPECT_EQ(Play("Media/Damaged.thp"), BVIDEORESULT_FAILED);
        EXPECT_EQ(Count(BVIDEOREASON_START), 0);
        EXPECT_EQ(bVideoInfo, nullptr);
        EXPECT_EQ(bkHeapFreeSpace(nullptr), freeBefore);
        stopAtPoll = -1;
        EXPECT_EQ(Play("Media/Good.thp"), BVIDEORESULT_ENDED);
    }
}

TEST_F(VideoTest, AMissingFileIsLoggedWithBothSpellings)
{
    Start();
    EXPECT_EQ(Play("Media\\Gone.thp"), BVIDEORESULT_FAILED);
    EXPECT_TRUE(Logged("bdVideoPlayStream: Unable to load Media\\Gone.thp [as Media/Gone.thp]\n")) << log;
    EXPECT_EQ(Count(BVIDEOREASON_START), 0);
    EXPECT_EQ(Count(BVIDEOREASON_END), 0);
    // Only the audio block was asked for, and it was not supplied: no release.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].kind, BVIDEOMEM_AUDIOOUT);
}

TEST_F(VideoTest, QuitButtonsHeldAtTheStartDoNotCountAndFreshOnesOnEitherPadDo)
{
    // A held on pad 0 from before the movie to frame 40; B on pad 1 at 60.
    Start("0 0 plug buttons=A\n0 1 plug\n40 0 buttons=none\n60 1 buttons=B\n70 1 buttons=none\n");
    Write("Media/Movie.thp", Stream(60, false));
    _TBIChannelMap* seen = nullptr;
    onPoll = [&](int) { seen = bExclusiveMap; };
    EXPECT_EQ(Play("Media/Movie.thp"), BVIDEORESULT_QUIT);
    EXPECT_NE(seen, nullptr);
    EXPECT_EQ(bExclusiveMap, nullptr);
    EXPECT_GE(plRetraceCount(), 60u);
    EXPECT_LE(plRetraceCount(), 64u);
}

TEST_F(VideoTest, WithNoQuitAPressChangesNothingAndTheExclusiveMapIsUntouched)
{
    Start("0 0 plug\n5 0 buttons=START\n");
    Write("Media/Short.thp", Stream(6, false));
    _TBIChannelMap* mine = biCreateMap(1);
    bExclusiveMap = mine;
    onPoll = [&](int) { EXPECT_EQ(bExclusiveMap, mine); };
    EXPECT_EQ(Play("Media/Short.thp", BVIDEOPLAY_THP | BVIDEOPLAY_NOQUIT), BVIDEORESULT_ENDED);
    EXPECT_EQ(bExclusiveMap, mine);
    bExclusiveMap = nullptr;
    biDeleteMap(mine);
}

TEST_F(VideoTest, PauseFreezesATHPMovieUntilTheDiscErrorLoopContinuesIt)
{
    Start();
    bVideoPause();   // no movie: nothing happens
    bVideoContinue();
    Write("Media/Movie.thp", Stream(20, true));
    onPoll = [&](int poll) {
        if (poll == 5) {
            bVideoPause();
            EXPECT_EQ(THPPlayerGetState(), THP_STATE_PAUSE);
            EXPECT_TRUE(bVideoInfo->flags & BVIDEOPLAY_PAUSED);
        } else if (poll == 6) {
            // The pass's disc-error check found no error and let it go on.
            EXPECT_EQ(THPPlayerGetState(), THP_STATE_PLAY);
            EXPECT_FALSE(bVideoInfo->flags & BVIDEOPLAY_PAUSED);
        }
    };
    EXPECT_EQ(Play("Media/Movie.thp"), BVIDEORESULT_ENDED);
    EXPECT_GT(polls, 6);
}

// Red, green and blue of the full-range conversion as the GPU's constants
// give it. The stages' products are truncated to 8 bits and the second one
// is doubled, so the drawn colour may fall up to 3 below it.
void FullRange(int y, int u, int v, int rgb[3])
{
    const double r = y + 1.404 * v - 180, g = y - 0.345 * u - 0.714 * v + 135, b = y + 1.773 * u - 228;
    for (int k = 0; k < 3; ++k)
        rgb[k] = std::clamp(int(std::lround(k == 0 ? r : k == 1 ? g : b)), 0, 255);
}

// The known source picture of the plain frames: eight bars 16 pixels wide,
// left to right in these colours.
constexpr int kBarsWidth = 128, kBarsHeight = 48;
constexpr uint8_t kBars[8][3] = {{255, 0, 0}, {0, 255, 0},     {0, 0, 255},     {255, 255, 255},
                                 {0, 0, 0},   {255, 255, 0},   {128, 128, 128}, {40, 160, 220}};

// The bars as the movie tool makes a movie of them: drawn into a PNG in
// `folder` and read through a moviebuild source holding it four frames.
MovieStream BarsMovie(const std::string& folder, MovieRange range)
{
    std::vector<uint8_t> rgba(kBarsWidth * kBarsHeight * 4, 255);
    for (int y = 0; y < kBarsHeight; ++y)
        for (int x = 0; x < kBarsWidth; ++x)
            std::memcpy(&rgba[size_t(y * kBarsWidth + x) * 4], kBars[x / 16], 3);
    EXPECT_TRUE(plWritePNG((folder + "/bars.png").c_str(), kBarsWidth, kBarsHeight, rgba.data()));
    MovieStream s;
    std::string error;
    EXPECT_TRUE(movieParseSource("size 128 48\npicture bars.png 4\n", folder, range, &s, &error)) << error;
    return s;
}

// Each bar's middle in a 512 by 448 picture with the movie centred on it
// (at 192, 200) within `tolerance` of its source colour, black outside.
void ExpectBarsShown(const uint8_t* rgba, int tolerance)
{
    for (int bar = 0; bar < 8; ++bar)
        for (int y : {202, 224, 245})
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(rgba[(size_t(y) * 512 + 192 + 16 * bar + 8) * 4 + k], kBars[bar][k], tolerance)
                    << "bar " << bar << ", line " << y << ", channel " << k;
    for (const auto& [x, y] : {std::pair{190, 224}, {321, 224}, {256, 198}, {256, 249}})
        for (int k = 0; k < 3; ++k)
            EXPECT_LE(rgba[(size_t(y) * 512 + x) * 4 + k], 2) << x << "," << y;
}

// A plain THP frame of the known picture, as drawn: each bar in its source
// colour within 4 (the full-range 8-bit YCbCr and the conversion stages'
// truncation: red, Y 76, Cb 85, Cr 255, comes back as 254, 0, 0), and as
// stored.
TEST_F(VideoTest, APlainFrameShowsItsSourcePicture)
{
    Start();
    width = kBarsWidth;
    height = kBarsHeight;
    Write("Media/Bars.thp", BarsMovie(disc.path(), MovieRange::Full));
    std::vector<uint8_t> efb(512 * 448 * 4);
    bool read = false;
    onDrawn = [&] {
        if (!read && THPPlayerDisplayedFrame() >= 0)
            plGXReadEFB(0, 0, 512, 448, efb.data());
        read = read || THPPlayerDisplayedFrame() >= 0;
    };
    EXPECT_EQ(Play("Media/Bars.thp"), BVIDEORESULT_ENDED);
    ASSERT_TRUE(read);
    ExpectBarsShown(efb.data(), 4);
    // Stored as the display shows it: the EFB's alpha is not shown.
    for (size_t i = 3; i < efb.size(); i += 4)
        efb[i] = 255;
    bCheckPictureRgba("movies/thp_bars.png", efb.data(), 512, 448, 2);
}

TEST_F(VideoTest, ADrawnFrameMatchesTheFullRangeConversion)
{
    Start();
    const MovieStream s = Stream(4, false);
    Write("Media/Movie.thp", s);
    std::vector<uint8_t> efb(kWidth * kHeight * 4);
    bool read = false;
    onDrawn = [&] {
        if (!read && THPPlayerDisplayedFrame() >= 0)
            plGXReadEFB(224, 208, kWidth, kHeight, efb.data());   // centred: (512 - 64) / 2, (448 - 32) / 2
        read = read || THPPlayerDisplayedFrame() >= 0;
    };
    EXPECT_EQ(Play("Media/Movie.thp"), BVIDEORESULT_ENDED);
    ASSERT_TRUE(read);
    const MoviePicture& picture = s.pictures[0];
    // Inside each quadrant (the filter blends across the middle lines).
    for (int y : {4, 8, 22, 27})
        for (int x : {6, 16, 40, 56}) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            int expected[3];
            FullRange(picture.y[y * kWidth + x], picture.u[(y / 2) * (kWidth / 2) + x / 2],
                      picture.v[(y / 2) * (kWidth / 2) + x / 2], expected);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(efb[(y * kWidth + x) * 4 + k], expected[k], 3) << k;
        }
    // Worked by hand for the red quadrant: Y 76, Cb 85, Cr 255 give (254, 0, 0).
    EXPECT_NEAR(efb[(8 * kWidth + 16) * 4 + 0], 254, 2);
    EXPECT_LE(efb[(8 * kWidth + 16) * 4 + 1], 2);
    EXPECT_LE(efb[(8 * kWidth + 16) * 4 + 2], 2);
}

}   // namespace

namespace {

// HVQM4 movies through the front end: written into the frame buffer or, in
// texture mode, converted into the movie texture.
class VideoHVQM4Test : public VideoTest {
protected:
    // A movie of flat pictures whose grey tells the frame (studio range).
    MovieStream Flat(int frames, bool sound, int rate = 48000)
    {
        MovieStream s;
        s.width = kWidth;
        s.height = kHeight;
        s.pattern = "IPB";
        s.soundRate = rate;
        for (int f = 0; f < frames; ++f) {
            std::vector<uint8_t> rgb(kWidth * kHeight * 3);
            for (size_t i = 0; i < rgb.size(); i += 3) {
                rgb[i] = uint8_t(8 * f + 20);
                rgb[i + 1] = 100;
                rgb[i + 2] = 200;
            }
            s.pictures.push_back(movieFromRgb(rgb.data(), kWidth, kHeight, MovieRange::Studio));
        }
        if (sound)
            for (int i = 0; i < rate / 30 * frames; ++i)
                s.sound.insert(s.sound.end(), {int16_t(1000), int16_t(-1000)});
        return s;
    }

    void WriteHvqm4(const std::string& name, const MovieStream& s)
    {
        std::vector<uint8_t> file;
        std::string error;
        ASSERT_TRUE(movieBuildHvqm4(s, &file, &error)) << error;
        disc.write(name, std::string(file.begin(), file.end()));
    }
};

TEST_F(VideoHVQM4Test, AMovieWritesEachPictureIntoTheFrameBufferAndEnds)
{
    Start();
    const MovieStream s = Flat(12, false);
    WriteHvqm4("Media/Movie.h4m", s);
    const int freeBefore = bkHeapFreeSpace(nullptr);
    // The grey of the picture at the centre of the frame after each pass.
    std::vector<int> seen;
    onPoll = [&](int) {
        for (void* buffer : bDisplayInfo.frameBuffer) {
            if (!buffer)
                continue;
            const uint8_t* word = static_cast<uint8_t*>(buffer) + (size_t(224) * 512 + 256) * 2;
            // The studio-range samples stretched to the frame buffer's full range.
            const auto luma = [](int y) { return std::clamp(int(std::lround((y - 16) * 255.0 / 219)), 0, 255); };
            const auto chroma = [](int c) { return std::clamp(int(std::lround(128 + (c - 128) * 255.0 / 224)), 0, 255); };
            for (int f = 0; f < 12; ++f)
                if (word[0] == luma(s.pictures[size_t(f)].y[0]) && word[1] == chroma(s.pictures[size_t(f)].u[0]) &&
                    word[3] == chroma(s.pictures[size_t(f)].v[0]) && (seen.empty() || seen.back() < f))
                    seen.push_back(f);
        }
    };
    EXPECT_EQ(Play("Media\\Movie.h4m", 0), BVIDEORESULT_ENDED);
    EXPECT_EQ(Count(BVIDEOREASON_START), 1);
    EXPECT_EQ(Count(BVIDEOREASON_END), 1);
    EXPECT_EQ(Count(BVIDEOREASON_FRAMEDRAWN), 0);
    // Every picture reached the screen, in order.
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(bVideoInfo, nullptr);
    EXPECT_EQ(bkHeapFreeSpace(nullptr), freeBefore);
    EXPECT_EQ(PlayerObjPtr, nullptr);
    EXPECT_EQ(bDecodeThread, 0);
}

TEST_F(VideoHVQM4Test, TextureModeConvertsEachPictureAndRestoresTheStates)
{
    Start();
    const MovieStream s = Flat(8, true);
    WriteHvqm4("Media/Movie.h4m", s);
    const uint32_t projection = bViewInfo.projectionMode;
    _TBRenderStatePair before[BDRENDERSTATE_KEYS];
    std::memcpy(before, bRenderState.current, sizeof before);
    int drawTexture = 0;
    std::vector<uint8_t> texel;
    // Every draw refused: only what the callback draws reaches the screen.
    auto refuse = [](EBVideoReasonCode reason, int zero, void* params, void* context) {
        auto* self = static_cast<VideoHVQM4Test*>(context);
        if (reason != BVIDEOREASON_DRAWTEXTURE)
            return Record(reason, zero, params, context);
        auto* frame = static_cast<TBVideoFrameInfo*>(params);
        EXPECT_NE(frame->texture, nullptr);
        // No blend mode of its own for a drawer to impose.
        if (frame->texture) {
            EXPECT_EQ(frame->texture->blendMode, 255);
        }
        EXPECT_EQ(frame->width, kWidth);
        self->reports.push_back({reason, -1, 0});
        return 0;
    };
    onPoll = [&](int) {
        if (bVideoInfo->texture)
            texel.assign(bVideoInfo->texture->image, bVideoInfo->texture->image + 64);
    };
    plAudioCapture(true);
    std::vector<char> path = {'M', 'e', 'd', 'i', 'a', '/', 'M', 'o', 'v', 'i', 'e', '.', 'h', '4', 'm', 0};
    EXPECT_EQ(bdVideoPlayStream(path.data(), BVIDEOPLAY_TOTEXTURE, refuse, this, 255, 0, nullptr),
              BVIDEORESULT_ENDED);
    const std::vector<int16_t> heard = plAudioTakeCaptured();
    plAudioCapture(false);
    drawTexture = Count(BVIDEOREASON_DRAWTEXTURE);
    EXPECT_GE(drawTexture, 8);
    // The sound still played: 1000 at VOLUME_TABLE[127] = 65535, shifted by 16.
    EXPECT_EQ(VOLUME_TABLE[127], 65535);
    EXPECT_EQ(VOLUME_TABLE[0], 511);
    EXPECT_NE(std::find(heard.begin(), heard.end(), int16_t(999)), heard.end());
    // The last picture's first texel, worked out by hand in studio range:
    // the tile starts with alpha 255 and red; green and blue 32 bytes on.
    ASSERT_EQ(texel.size(), 64u);
    const MoviePicture& last = s.pictures.back();
    const int y = (last.y[0] - 16) * 74, u = last.u[0] - 128, v = last.v[0] - 128;
    auto clip = [](int x) { return std::clamp((x + 8224) / 64 - 128, 0, 255); };
    EXPECT_EQ(texel[0], 255);
    EXPECT_NEAR(texel[1], clip(y + 102 * v), 1);
    EXPECT_NEAR(texel[32], clip(y - 25 * u - 52 * v), 1);
    EXPECT_NEAR(texel[33], clip(y + 129 * u), 1);
    EXPECT_NEAR(texel[1], 76, 3);    // red 76 in the picture (8 x 7 + 20)
    EXPECT_NEAR(texel[32], 100, 3);
    EXPECT_NEAR(texel[33], 200, 3);
    EXPECT_EQ(bViewInfo.projectionMode, projection);
    for (int key = 0; key < BDRENDERSTATE_KEYS; ++key)
        EXPECT_EQ(bRenderState.current[key].value, before[key].value) << key;
    EXPECT_EQ(bRenderState.textures[0], nullptr);
}

// A plain HVQM4 frame of the known picture (studio range), written into the
// frame buffer and shown: each bar in its source colour within 3 (the 8-bit
// YCbCr each way), and as stored.
TEST_F(VideoHVQM4Test, APlainFrameInTheFrameBufferShowsItsSourcePicture)
{
    Start();
    width = kBarsWidth;
    height = kBarsHeight;
    WriteHvqm4("Media/Bars.h4m", BarsMovie(disc.path(), MovieRange::Studio));
    // The movie writes only its own rectangle: the frame buffers are set black first (Y 0, Cb and Cr 128),
    // so that the surround is not whatever an earlier test left in them.
    for (void* buffer : bDisplayInfo.frameBuffer)
        if (buffer)
            for (size_t i = 0; i < size_t(512) * 448; ++i) {
                static_cast<uint8_t*>(buffer)[i * 2] = 0;
                static_cast<uint8_t*>(buffer)[i * 2 + 1] = 128;
            }
    EXPECT_EQ(Play("Media/Bars.h4m", 0), BVIDEORESULT_ENDED);
    int shownWidth = 0, shownHeight = 0;
    const uint8_t* rgba = nullptr;
    ASSERT_TRUE(plVideoLastFrame(&shownWidth, &shownHeight, &rgba));
    ASSERT_EQ(shownWidth, 512);
    ASSERT_EQ(shownHeight, 448);
    ExpectBarsShown(rgba, 3);
    bCheckPictureRgba("movies/hvqm4_bars.png", rgba, 512, 448, 2);
}

TEST_F(VideoHVQM4Test, MoviesThatCannotPlayAreRefusedWithSix)
{
    Start();
    WriteHvqm4("Media/Low.h4m", Flat(6, true, 32000));   // needs 32 kHz output; this one runs at 48
    disc.write("Media/Damaged.h4m", std::string(100, 'x'));
    const int freeBefore = bkHeapFreeSpace(nullptr);
    for (const char* path : {"Media/Low.h4m", "Media/Damaged.h4m", "Media/Gone.h4m"}) {
        SCOPED_TRACE(path);
        reports.clear();
        log.clear();
        EXPECT_EQ(Play(path, 0), BVIDEORESULT_FAILED);
        EXPECT_TRUE(Logged("bdVideoPlayStream: Unable to load")) << log;
        EXPECT_EQ(Count(BVIDEOREASON_END), 0);
        EXPECT_EQ(bVideoInfo, nullptr);
        EXPECT_EQ(bkHeapFreeSpace(nullptr), freeBefore);
        EXPECT_EQ(Status, HVQM4_READ_CLOSED);
    }
}

TEST_F(VideoHVQM4Test, StopAndPollEndAMovieAndPauseLeavesItAlone)
{
    Start();
    WriteHvqm4("Media/Movie.h4m", Flat(40, true));
    struct Case {
        int stopAtPoll, stopVideoAtPoll, result;
    } cases[] = {{3, -1, BVIDEORESULT_POLLSTOP}, {-1, 2, BVIDEORESULT_QUIT}, {-1, 20, BVIDEORESULT_QUIT}};
    for (const Case& c : cases) {
        reports.clear();
        polls = 0;
        stopAtPoll = c.stopAtPoll;
        onPoll = [&](int poll) {
            bVideoPause();   // never pauses an HVQM4 movie
            EXPECT_FALSE(bVideoInfo->flags & BVIDEOPLAY_PAUSED);
            if (poll == c.stopVideoAtPoll)
                bStopVideo = 1;
        };
        EXPECT_EQ(Play("Media/Movie.h4m", 0), c.result);
        EXPECT_EQ(Count(BVIDEOREASON_END), 1);
        EXPECT_EQ(PlayerObjPtr, nullptr);
    }
}

}   // namespace

namespace {

int NoText(EBSubtitleReasonCode, _TBSubtitleParams*, void*) { return 1; }

TEST_F(VideoTest, ADiscErrorHoldsTheMovieAndEndsASubtitledOneWithZero)
{
    Start();
    Write("Media/Movie.thp", Stream(40, true));
    for (bool subtitled : {false, true}) {
        SCOPED_TRACE(subtitled);
        reports.clear();
        polls = 0;
        _TBSubtitle none{};
        int font = 0;
        if (subtitled) {
            ASSERT_EQ(bdVideoInitSubtitles(&none, reinterpret_cast<_TBFont*>(&font), NoText, nullptr), 1);
        }
        uint32_t errorFrom = 0;
        int frameAtError = -1;
        onPoll = [&](int poll) {
            if (poll == 10) {
                errorFrom = plRetraceCount() + 1;
                plDiscErrorScript(DVD_STATE_COVER_OPEN, int(errorFrom), int(errorFrom) + 30);
                frameAtError = THPPlayerDisplayedFrame();
            }
        };
        const uint32_t start = plRetraceCount();
        EXPECT_EQ(Play("Media/Movie.thp"), BVIDEORESULT_ENDED);
        EXPECT_EQ(Count(BVIDEOREASON_END), 1);
        if (subtitled) {
            // The pass after the error began (poll 11) found it and ended the movie.
            EXPECT_EQ(polls, 11);
            EXPECT_GE(plRetraceCount(), errorFrom + 30);
            EXPECT_GE(frameAtError, 3);
            bdVideoCloseSubtitles();
        } else {
            // Held for the error's 30 retraces, then played to its end.
            EXPECT_GE(plRetraceCount() - start, 80u + 30u);
            EXPECT_GT(polls, 30);
        }
        EXPECT_EQ(bVideoInfo, nullptr);
    }
}

}   // namespace

namespace {

TEST_F(VideoHVQM4Test, ADamagedRecordEndsTheMovieEarlyWithZero)
{
    Start();
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(movieBuildHvqm4(Flat(30, false), &file, &error)) << error;
    // The 20th video record's size above the header's largest.
    HVQM4Header header;
    ASSERT_EQ(HVQM4ReadHeader(file.data(), &header), 1);
    size_t at = HVQM4_HEADER_SIZE;
    int videos = 0;
    while (videos < 20) {
        HVQM4Group group;
        HVQM4ReadGroup(file.data() + at, &group);
        at += HVQM4_GROUP_SIZE;
        for (uint32_t r = 0; r < group.videoRecords + group.audioRecords && videos < 20; ++r) {
            HVQM4Record record;
            HVQM4ReadRecordHeader(file.data() + at, &record);
            if (record.type == HVQM4_VIDEO && ++videos == 20) {
                file[at + 4] = 0x7F;
                break;
            }
            at += HVQM4_RECORD_SIZE + record.size;
        }
    }
    disc.write("Media/Damaged.h4m", std::string(file.begin(), file.end()));
    int shownFrames = 0;
    onPoll = [&](int) { shownFrames = int(PlayerObjPtr ? PlayerObjPtr->clockFrame : shownFrames); };
    EXPECT_EQ(Play("Media/Damaged.h4m", 0), BVIDEORESULT_ENDED);
    EXPECT_EQ(Count(BVIDEOREASON_END), 1);
    // Pictures up to the damage were shown (the decoder runs up to six ahead).
    EXPECT_GE(shownFrames, 10);
    EXPECT_LT(shownFrames, 20);
}

}   // namespace

namespace {

// The track moviebuild made for the disc's movie `name` from its source in
// the build's work folder (the synthesised WAV beside it): 16-bit stereo
// frames at 48,000 Hz. The source is read without its pictures, which the
// sound does not need.
std::vector<int16_t> ToolTrack(const std::string& name)
{
    const std::filesystem::path folder = std::filesystem::path(DEMO_MOVIE_WORK_PATH) / name;
    std::ifstream file(folder / (name + ".txt"));
    std::string text;
    for (std::string line; std::getline(file, line);)
        if (line.rfind("picture", 0) != 0)
            text += line + "\n";
    MovieStream stream;
    std::string error;
    EXPECT_TRUE(movieParseSource(text, folder.string(), MovieRange::Full, &stream, &error)) << error;
    EXPECT_EQ(stream.soundRate, 48000);
    return stream.sound;
}

// The movies the build makes, as the game plays them (flags 0x241 for a
// splash): a card's colour, a pass a frame, and the sound heard sample by
// sample: the tool's whole track at full volume (the player's gain is 1 at
// the game's volume 255), with silence before and after. The splash movies
// move: their bar, white on the first picture, has faded to its lit colour
// by the last, and is part way between half way through.
TEST_F(VideoTest, TheDemoDiscsMoviesPlayWithTheirCardsAndSound)
{
    struct Case {
        const char* name;
        int frames;
        int x, y;            // a place on the card, worked out from its drawing
        uint8_t rgb[3];
        bool splash;         // a splash card, whose bar (256, 337) fades from white to `lit`
        uint8_t lit[3];
    };
    const Case cases[] = {
        {"Vexlo", 60, 256, 200, {250, 210, 40}, true, {250, 200, 60}},   // the diamond's centre
        {"Zarvo", 60, 256 + 75, 210, {60, 200, 90}, true, {60, 200, 90}},   // on the ring
        {"ZRK5_CS1", 180, 380, 100, {250, 230, 120}, false, {}},           // the sun
        {"Attract", 240, 170, 310, {250, 215, 40}, false, {}},             // the hero, below his eyes
        {"ZRK5_CS8", 180, 115, 110, {235, 235, 210}, false, {}},           // the moon's crescent
    };
    Start();
    plDiscSetRoot(DEMO_DISC_PATH);
    width = 512;
    height = 448;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string("Media\\") + c.name + ".thp";
        reports.clear();
        polls = 0;
        uint8_t pixel[4] = {};
        bool read = false;
        // The bar's middle on each picture shown.
        std::vector<std::array<uint8_t, 4>> bar;
        onDrawn = [&] {
            if (!read && THPPlayerDisplayedFrame() >= 0)
                plGXReadEFB(c.x, c.y, 1, 1, pixel);
            read = read || THPPlayerDisplayedFrame() >= 0;
            const int shown = THPPlayerDisplayedFrame();
            if (shown >= 0 && size_t(shown) == bar.size()) {
                bar.emplace_back();
                plGXReadEFB(256, 337, 1, 1, bar.back().data());
            }
        };
        plAudioCapture(true);
        EXPECT_EQ(Play(path.c_str(), 0x241), BVIDEORESULT_ENDED);
        const std::vector<int16_t> heard = plAudioTakeCaptured();
        plAudioCapture(false);
        ASSERT_TRUE(read);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(pixel[k], c.rgb[k], 4) << k;
        // A pass each two retraces: one per frame.
        EXPECT_NEAR(polls, c.frames, 4);
        if (c.splash) {
            ASSERT_EQ(int(bar.size()), c.frames);
            const std::array<uint8_t, 4>& first = bar.front();
            const std::array<uint8_t, 4>& middle = bar[size_t(c.frames / 2)];
            const std::array<uint8_t, 4>& last = bar.back();
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(first[k], 255, 4) << k;
                EXPECT_NEAR(last[k], c.lit[k], 4) << k;
                // Half way through the second's fade (pictures 15 to 45) the bar is half way between.
                EXPECT_NEAR(middle[k], (255 + c.lit[k]) / 2, 12) << k;
            }
        }

        // The track from its first sound, lined up on the first sound heard.
        const std::vector<int16_t> track = ToolTrack(c.name);
        const auto sounding = [](const std::vector<int16_t>& s) {
            return size_t(std::find_if(s.begin(), s.end(), [](int16_t v) { return v != 0; }) - s.begin()) & ~size_t(1);
        };
        const size_t from = sounding(track), start = sounding(heard);
        ASSERT_LT(from, track.size()) << "the tool's track is silent";
        ASSERT_LT(start, heard.size()) << "nothing was heard";
        // Heard within two movie frames (3,200 sample frames) of the call.
        EXPECT_LT(start, 2 * 3200u + from);
        ASSERT_GE(heard.size() - start, track.size() - from) << "the track was cut short";
        size_t off = 0;
        int worst = 0;
        for (size_t i = from; i < track.size(); ++i) {
            const int difference = std::abs(int(heard[start + i - from]) - int(track[i]));
            worst = std::max(worst, difference);
            off += difference > 1;
        }
        EXPECT_EQ(off, 0u) << "worst difference " << worst << " over " << (track.size() - from) / 2 << " frames";
        const size_t after = start + track.size() - from;
        EXPECT_EQ(std::count(heard.begin() + std::ptrdiff_t(after), heard.end(), int16_t(0)),
                  std::ptrdiff_t(heard.size() - after))
            << "sound after the track";
    }
}

}   // namespace

namespace {

// The heap filled up to `leave` free bytes, for every `leave` from nothing
// to enough: each block in turn is the first that cannot be had. The call
// then answers 6 having given back everything, without END.
TEST_F(VideoTest, EveryAllocationThatFailsEndsWithSixAndGivesEverythingBack)
{
    Start();
    Write("Media/Movie.thp", Stream(4, true));
    const AIDCallback before = AIRegisterDMACallback(nullptr);
    AIRegisterDMACallback(before);
    std::set<std::string> messages;
    int failed = 0;
    bool played = false;
    for (int leave = 0; leave <= 200000 && !played; leave += 512) {
        int largest = 0;
        bkHeapFreeSpace(&largest);
        void* filler = largest > leave ? bkHeapAlloc(unsigned(largest - leave), "File", __LINE__, 0) : nullptr;
        const int freeBefore = bkHeapFreeSpace(nullptr);
        reports.clear();
        log.clear();
        const int result = Play("Media/Movie.thp");
        EXPECT_TRUE(result == BVIDEORESULT_FAILED || result == BVIDEORESULT_ENDED) << leave;
        EXPECT_EQ(bkHeapFreeSpace(nullptr), freeBefore) << leave;
        EXPECT_EQ(bVideoInfo, nullptr);
        EXPECT_EQ(AIRegisterDMACallback(before), before);
        if (result == BVIDEORESULT_FAILED) {
            ++failed;
            EXPECT_EQ(Count(BVIDEOREASON_END), 0) << leave;
            for (const char* message : {"Unable to allocate working buffer", "Unable to load"})
                if (Logged(message))
                    messages.insert(message);
        }
        played = result == BVIDEORESULT_ENDED;
        bkHeapFree(filler);
    }
    EXPECT_TRUE(played);
    EXPECT_GT(failed, 10);
    EXPECT_EQ(messages.count("Unable to allocate working buffer"), 1u);
}

}   // namespace
