// The HVQM4 player driven as the movie front end drives it (its status, the
// showing, a retrace a pass) on tool-built movies: the output-rate rule, a
// movie without sound on the system timer, the first picture only once six
// are decoded, a stop while buffering, a failed read during play, and the
// skip and reference rules once the decoder has fallen behind the clock.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/plAudio.h"
#include "Platform/plDisc.h"
#include "Platform/plTestFolder.h"
#include "bDisplay/bHVQM4Player.h"
#include "bDisplayTestEnv.h"
#include "movie/movieFile.h"

namespace {

struct ShownPicture {
    int frame, clock;
    uint8_t luma;          // the picture's first Y sample
    int decodedSlots;      // slots decoded and waiting when it was shown (itself included)
};
std::vector<ShownPicture>* gShown;

void RecordShown(unsigned char* picture, unsigned long frame)
{
    int decoded = 0;
    for (const HVQM4Slot& slot : PlayerObjPtr->slots)
        decoded += slot.state == 1;
    gShown->push_back({int(frame), PlayerObjPtr->clockFrame, picture[0], decoded});
}

class HVQM4PlayerTest : public DisplayTest {
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        Open();
        plDiscSetRoot(disc.path());
        gShown = &shown;
    }

    void TearDown() override
    {
        if (opened) {
            HVQM4PlayerStop(&player);
            HVQM4PlayerClose(&player);
        }
        if (created) {
            HVQM4PlayerRelease();
            HVQM4Shutdown();
        }
        gShown = nullptr;
        DisplayTest::TearDown();
    }

    // The kernel started again with its low-rate flag: output at 32 kHz.
    void LowRateOutput()
    {
        bdCloseDisplay();
        bkShutdown();
        ASSERT_EQ(bkInit(nullptr, 8 << 20, BKINIT_SOUND32K), 1);
        Open();
    }

    // A movie of `frames` flat pictures whose grey tells the frame; with
    // `noise` each picture is that grey with noise on it, which the codec
    // cannot pack (about 1.5 bytes a pixel).
    static MovieStream Stream(int frames, int size, const std::string& pattern, int soundRate = 0, bool noise = false)
    {
        MovieStream s;
        s.width = s.height = size;
        s.pattern = pattern;
        uint32_t seed = 12345;
        for (int f = 0; f < frames; ++f) {
            std::vector<uint8_t> rgb(size_t(size) * size * 3, uint8_t(4 * f + 30));
            if (noise)
                for (size_t i = 3; i < rgb.size(); ++i) {
                    seed = seed * 1664525u + 1013904223u;
                    rgb[i] = uint8_t(seed >> 24);
                }
            s.pictures.push_back(movieFromRgb(rgb.data(), size, size, MovieRange::Studio));
        }
        if (soundRate) {
            s.soundRate = soundRate;
            s.sound.assign(size_t(soundRate / 30) * frames * 2, 500);
        }
        return s;
    }

    std::vector<uint8_t> Write(const std::string& name, const MovieStream& s)
    {
        std::vector<uint8_t> file;
        std::string error;
        EXPECT_TRUE(movieBuildHvqm4(s, &file, &error)) << error;
        disc.write(name, std::string(file.begin(), file.end()));
        return file;
    }

    // Creates the player and opens the movie as the front end does; the
    // open's result (0 opened).
    int OpenMovie(const char* path)
    {
        EXPECT_EQ(HVQM4Init(), 0);
        frameBuffers[0] = bDisplayInfo.frameBuffer[0];
        frameBuffers[1] = bDisplayInfo.frameBuffer[1];
        EXPECT_EQ(HVQM4PlayerCreate(frameBuffers, 2), 0);
        created = true;
        std::vector<char> copy(path, path + std::strlen(path) + 1);
        const int result = HVQM4PlayerOpen(copy.data(), &player);
        opened = true;   // the read thread runs either way: close it
        if (result == 0) {
            buffer.assign(HVQM4PlayerGetBufferSize(&player) + 32, 0);
            auto at = reinterpret_cast<uintptr_t>(buffer.data());
            EXPECT_EQ(HVQM4PlayerSetBuffer(&player, reinterpret_cast<unsigned char*>((at + 31) & ~uintptr_t(31))), 0);
            HVQM4PlayerSetDonePictureDecode(&player, RecordShown);
        }
        return result;
    }

    // One pass of the front end's loop: its status, the showing, a retrace.
    uint32_t Pass()
    {
        const uint32_t status = HVQM4PlayerStatus(&player);
        HVQM4PlayerDrawPicture();
        VIWaitForRetrace();
        return status;
    }

    // Passes until the player stops by itself or reports a read error (at
    // most `cap`); the last status.
    uint32_t PlayOut(int cap = 400)
    {
        uint32_t status = 0;
        for (int i = 0; i < cap; ++i) {
            status = Pass();
            if (status == HVQM4_STATUS_STOPPED || ((status & 0x80000000u) && (status & 0x20000000u)))
                break;
        }
        return status;
    }

    std::vector<int> Frames() const
    {
        std::vector<int> frames;
        for (const ShownPicture& p : shown)
            frames.push_back(p.frame);
        return frames;
    }

    static std::vector<int> Range(int from, int to)
    {
        std::vector<int> frames;
        for (int f = from; f < to; ++f)
            frames.push_back(f);
        return frames;
    }

    plTestFolder disc;
    HVQM4PlayerObj player{};
    void* frameBuffers[2] = {};
    std::vector<uint8_t> buffer;
    std::vector<ShownPicture> shown;
    bool created = false, opened = false;
};

// The sound-rate tag must be the output's rate; a movie without sound plays
// on either.
TEST_F(HVQM4PlayerTest, TheSoundRateMustMatchTheOutput)
{
    struct Case {
        const char* name;
        int movieRate;      // 0: no sound
        bool lowOutput;     // the kernel's 32 kHz flag
        int result;
    } cases[] = {
        {"48 kHz on 32 kHz output", 48000, true, 1},
        {"32 kHz on 32 kHz output", 32000, true, 0},
        {"silent on 32 kHz output", 0, true, 0},
        {"32 kHz on 48 kHz output", 32000, false, 1},
        {"48 kHz on 48 kHz output", 48000, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.lowOutput)
            LowRateOutput();
        ASSERT_EQ(plAudioSampleRate(), c.lowOutput ? 32000u : 48000u);
        Write("Media/Rate.h4m", Stream(4, 16, "I", c.movieRate));
        EXPECT_EQ(OpenMovie("Media\\Rate.h4m"), c.result);
        // Refused or not, the read thread is alive until closed.
        EXPECT_NE(Status, HVQM4_READ_CLOSED);
        EXPECT_EQ(HVQM4PlayerClose(&player), 0);
        EXPECT_EQ(Status, HVQM4_READ_CLOSED);
        HVQM4PlayerRelease();
        HVQM4Shutdown();
        created = opened = false;
        if (c.lowOutput) {
            bdCloseDisplay();
            bkShutdown();
            ASSERT_EQ(bkInit(nullptr, 8 << 20, 0), 1);
            Open();
        }
    }
}

// Played with the sound bit, as the front end plays: the bit is cleared,
// the clock is the system timer (a picture every two retraces from the
// start) and the audio interrupt adds nothing.
TEST_F(HVQM4PlayerTest, AMovieWithoutSoundPlaysOnTheTimerAndAddsNoSound)
{
    const MovieStream s = Stream(12, 16, "IPB");
    Write("Media/Silent.h4m", s);
    ASSERT_EQ(OpenMovie("Media\\Silent.h4m"), 0);
    ASSERT_EQ(HVQM4PlayerPlay(&player, HVQM4_MODE_FRAMEBUFFER | HVQM4_MODE_SOUND), 0);
    EXPECT_EQ(player.mode, HVQM4_MODE_FRAMEBUFFER);
    std::vector<uint16_t> out(2048, 0x1234);
    std::vector<uint32_t> shownAt;   // the pass each picture was shown on
    uint32_t status = 0;
    for (uint32_t pass = 0; pass < 100 && status != HVQM4_STATUS_STOPPED; ++pass) {
        HVQM4PlayerAudioNextFrame(&player, out.data(), 4096, 127);
        const size_t before = shown.size();
        status = Pass();
        if (shown.size() > before)
            shownAt.push_back(pass);
    }
    EXPECT_EQ(status, HVQM4_STATUS_STOPPED);
    EXPECT_EQ(std::count(out.begin(), out.end(), 0x1234), std::ptrdiff_t(out.size())) << "sound added";
    EXPECT_EQ(Frames(), Range(0, 12));
    ASSERT_EQ(shownAt.size(), 12u);
    // Frame f is due 33,333 microseconds x f after the start: two retraces.
    for (size_t f = 0; f < shownAt.size(); ++f)
        EXPECT_EQ(shownAt[f] - shownAt[0], 2 * f) << f;
    for (const ShownPicture& p : shown)
        EXPECT_EQ(p.luma, s.pictures[size_t(p.frame)].y[0]) << p.frame;
}

// While buffering (status 9) nothing is shown. With the drive held after the
// opening reads (three 512 KB blocks) of a movie of some 300 KB pictures only
// five can be decoded, and the movie waits; once the drive serves the rest,
// the sixth is decoded and the first picture shown. A movie of fewer than six
// pictures starts once all are decoded.
TEST_F(HVQM4PlayerTest, TheFirstPictureWaitsForSixDecoded)
{
    struct Case {
        int frames, size;
        int heldPasses;   // passes with the drive held after play
    } cases[] = {{7, 448, 10}, {4, 16, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        shown.clear();
        Write("Media/Six.h4m", Stream(c.frames, c.size, "IPB", 0, c.size > 16));
        ASSERT_EQ(OpenMovie("Media/Six.h4m"), 0);
        if (c.heldPasses)
            plDiscInjectState(DVD_STATE_RETRY);
        ASSERT_EQ(HVQM4PlayerPlay(&player, HVQM4_MODE_FRAMEBUFFER), 0);
        for (int i = 0; i < c.heldPasses; ++i)
            Pass();
        if (c.heldPasses) {
            EXPECT_TRUE(shown.empty());
            EXPECT_EQ(player.status, HVQM4_STATUS_PLAYING | HVQM4_STATUS_BUFFERING);
            EXPECT_EQ(std::count_if(player.slots, player.slots + HVQM4_SLOTS,
                                    [](const HVQM4Slot& slot) { return slot.state == 1; }),
                      5);
            plDiscInjectState(DVD_STATE_END);
        }
        int buffering = 0;
        while (shown.empty() && buffering < 20) {
            EXPECT_TRUE(player.status & HVQM4_STATUS_BUFFERING);
            Pass();
            buffering += shown.empty();
        }
        ASSERT_FALSE(shown.empty());
        EXPECT_GE(buffering, 1);
        EXPECT_EQ(shown[0].frame, 0);
        EXPECT_EQ(shown[0].decodedSlots, std::min(c.frames, 6));
        EXPECT_EQ(player.status, HVQM4_STATUS_PLAYING);
        EXPECT_EQ(PlayOut(), HVQM4_STATUS_STOPPED);
        EXPECT_EQ(Frames(), Range(0, c.frames));
        HVQM4PlayerClose(&player);
        HVQM4PlayerRelease();
        HVQM4Shutdown();
        created = opened = false;
    }
}

// A stop while buffering, before and after the decoder filled the slots,
// leaves status 4 and no object being played; play then starts the movie
// again from its first picture.
TEST_F(HVQM4PlayerTest, AStopWhileBufferingStopsAndPlayStartsAgain)
{
    Write("Media/Stop.h4m", Stream(10, 16, "IPB"));
    ASSERT_EQ(OpenMovie("Media/Stop.h4m"), 0);
    for (int passes : {0, 1}) {
        SCOPED_TRACE(passes);
        ASSERT_EQ(HVQM4PlayerPlay(&player, HVQM4_MODE_FRAMEBUFFER), 0);
        EXPECT_EQ(player.status, HVQM4_STATUS_PLAYING | HVQM4_STATUS_BUFFERING);
        for (int i = 0; i < passes; ++i)
            Pass();
        EXPECT_TRUE(player.status & HVQM4_STATUS_BUFFERING);
        EXPECT_EQ(HVQM4PlayerStop(&player), 0);
        EXPECT_EQ(player.status, HVQM4_STATUS_STOPPED);
        EXPECT_EQ(PlayerObjPtr, nullptr);
        EXPECT_EQ(HVQM4PlayerStatus(&player), HVQM4_STATUS_STOPPED);
        for (int i = 0; i < 4; ++i)
            Pass();
        EXPECT_TRUE(shown.empty());
    }
    ASSERT_EQ(HVQM4PlayerPlay(&player, HVQM4_MODE_FRAMEBUFFER), 0);
    EXPECT_EQ(PlayOut(), HVQM4_STATUS_STOPPED);
    EXPECT_EQ(Frames(), Range(0, 10));
}

// A read that fails during play ends the movie early through the read error
// (status 0xA0000000): the file is cut on the disc after the open; the stream
// moving into its second 512 KB block frees the first for the next read,
// which fails. Stop and close still come back.
TEST_F(HVQM4PlayerTest, AFailedReadDuringPlayEndsTheMovie)
{
    // 24 pictures of 128 x 128 noise, some 25 KB each: about 600 KB.
    const std::vector<uint8_t> file = Write("Media/Cut.h4m", Stream(24, 128, "IPB", 0, true));
    ASSERT_GT(file.size(), HVQM4_READ_BLOCK + 40000);
    ASSERT_EQ(OpenMovie("Media/Cut.h4m"), 0);
    ASSERT_EQ(HVQM4PlayerPlay(&player, HVQM4_MODE_FRAMEBUFFER), 0);
    for (int i = 0; i < 4; ++i)
        Pass();
    ASSERT_FALSE(shown.empty());
    std::filesystem::resize_file(std::filesystem::path(disc.path()) / "Media/Cut.h4m", HVQM4_READ_BLOCK);
    EXPECT_EQ(PlayOut(), HVQM4_STATUS_READERROR);
    EXPECT_EQ(ReadErr, -1);
    // The pictures up to the failed read (at picture 20, the decoder six
    // ahead of the display), in order.
    EXPECT_EQ(Frames(), Range(0, int(shown.size())));
    EXPECT_GE(shown.back().frame, 10);
    EXPECT_LT(shown.back().frame, 20);
    EXPECT_EQ(HVQM4PlayerStop(&player), 0);
    EXPECT_EQ(HVQM4PlayerClose(&player), 0);
    EXPECT_EQ(Status, HVQM4_READ_CLOSED);
    opened = false;
}

// A busy drive (status 1) is a read in flight, which the reader has almost
// always: it is no error, so the status stays 1 (playing) while the drive is
// held busy for half a second, and every picture is shown in order.
TEST_F(HVQM4PlayerTest, ABusyDriveIsAReadInFlightAndNoError)
{
    Write("Media/Busy.h4m", Stream(30, 16, "IPBPBP"));
    ASSERT_EQ(OpenMovie("Media/Busy.h4m"), 0);
    ASSERT_EQ(HVQM4PlayerPlay(&player, HVQM4_MODE_FRAMEBUFFER), 0);
    while (shown.empty() || shown.back().frame < 8)
        Pass();
    const int from = int(plRetraceCount()) + 1;
    plDiscErrorScript(DVD_STATE_BUSY, from, from + 30);
    std::vector<uint32_t> busy;
    uint32_t status = 0;
    for (int i = 0; i < 200 && status != HVQM4_STATUS_STOPPED; ++i) {
        const bool held = int(plRetraceCount()) >= from && int(plRetraceCount()) < from + 30;
        status = Pass();
        if (held)
            busy.push_back(status);
    }
    ASSERT_FALSE(busy.empty());
    for (uint32_t s : busy)
        EXPECT_EQ(s, 1u);
    EXPECT_EQ(status, HVQM4_STATUS_STOPPED);
    EXPECT_EQ(Frames(), Range(0, 30));
}

// A drive error (the cover open for a second) pauses a movie on the timer:
// its status is the drive's with bit 31 while the cover is open; the player
// pauses (bits 2 and 16) and, once the drive is ready (18), goes on where it
// stopped, every picture shown in order.
TEST_F(HVQM4PlayerTest, ADriveErrorPausesAMovieUntilTheDriveIsReady)
{
    Write("Media/Cover.h4m", Stream(30, 16, "IPBPBP"));
    ASSERT_EQ(OpenMovie("Media/Cover.h4m"), 0);
    ASSERT_EQ(HVQM4PlayerPlay(&player, HVQM4_MODE_FRAMEBUFFER), 0);
    while (shown.empty() || shown.back().frame < 8)
        Pass();
    const int from = int(plRetraceCount()) + 1;
    plDiscErrorScript(DVD_STATE_COVER_OPEN, from, from + 60);
    std::vector<uint32_t> statuses;
    int held = 0;
    for (int i = 0; i < 200 && (statuses.empty() || statuses.back() != HVQM4_STATUS_STOPPED); ++i) {
        const size_t before = shown.size();
        statuses.push_back(Pass());
        held = shown.size() == before && shown.back().frame == 8 ? held + 1 : held;
        if (player.status & HVQM4_STATUS_DISCPAUSE) {
            EXPECT_EQ(player.status, HVQM4_STATUS_PAUSED | HVQM4_STATUS_DISCPAUSE);
        }
    }
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), 0x80000000u | DVD_STATE_COVER_OPEN), statuses.end());
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), uint32_t(HVQM4_STATUS_PAUSED | HVQM4_STATUS_DISCPAUSE)),
              statuses.end());
    EXPECT_EQ(statuses.back(), HVQM4_STATUS_STOPPED);
    EXPECT_GE(held, 60) << "picture 8 held through the error";
    EXPECT_EQ(Frames(), Range(0, 30));
}

// An I-P-B pattern played without a hitch shows every picture in order. With
// the showing held for 18 retraces, the decode thread (which waits on it)
// falls behind the clock: the pictures whose time has passed are never shown,
// those due before the clock plus the lead (1) are not decoded, a skipped
// reference takes the rest of its group with it, and decoding picks up at the
// next intra picture.
TEST_F(HVQM4PlayerTest, ADecoderBehindTheClockSkipsToTheNextIntraPicture)
{
    // Groups of six: I0 P1 B2 P3 B4 P5, decoded as I0 P1 P3 B2 P5 B4.
    Write("Media/Late.h4m", Stream(48, 16, "IPBPBP"));
    ASSERT_EQ(OpenMovie("Media/Late.h4m"), 0);
    ASSERT_EQ(HVQM4PlayerPlay(&player, HVQM4_MODE_FRAMEBUFFER), 0);
    EXPECT_EQ(PlayOut(), HVQM4_STATUS_STOPPED);
    EXPECT_EQ(Frames(), Range(0, 48));

    HVQM4PlayerStop(&player);
    shown.clear();
    ASSERT_EQ(HVQM4PlayerPlay(&player, HVQM4_MODE_FRAMEBUFFER), 0);
    int passes = 0;
    while (shown.empty() || shown.back().frame < 4) {
        Pass();
        ++passes;
    }
    // Frame 4 was shown on the 10th pass, 8 retraces after the clock started
    // on the 2nd. Six slots hold pictures up to frame 10 or 11 at most.
    ASSERT_EQ(passes, 10);
    for (int i = 0; i < 18; ++i)
        VIWaitForRetrace();
    Pass();
    // 27 retraces after the start: clock frame 13. Pictures 5 to 12 are past;
    // 12 (I) and 13 (P) are due before 13 + 1 and are skipped; 14 to 17 are
    // not late, but 15 and 17 (P) lack their past reference and 14 and 16 (B)
    // their references. Frame 18 is an I picture.
    EXPECT_EQ(player.clockFrame, 13);
    EXPECT_EQ(PlayOut(), HVQM4_STATUS_STOPPED);
    std::vector<int> expected = Range(0, 5);
    const std::vector<int> after = Range(18, 48);
    expected.insert(expected.end(), after.begin(), after.end());
    EXPECT_EQ(Frames(), expected);
}

}   // namespace
