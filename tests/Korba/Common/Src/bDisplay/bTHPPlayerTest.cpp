// The THP player on tool-built movies read from the disc: pictures taken in
// step with the retrace to the last frame, sound mixed into the output at the
// volume's gain, preparing from frame 3, a short read and a damaged picture
// ending in the error state, and stopping while paused.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "Platform/plAudio.h"
#include "Platform/plDisc.h"
#include "Platform/plTestFolder.h"
#include "bDisplay/bTHPPlayer.h"
#include "bDisplayTestEnv.h"
#include "movie/movieFile.h"

namespace {

class THPPlayerTest : public DisplayTest {
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        plDiscSetRoot(disc.path());
    }
    void TearDown() override
    {
        THPPlayerStop();
        THPPlayerClose();
        if (Initialized)
            THPPlayerQuit();
        DisplayTest::TearDown();
    }

    // A 16 x 8 movie of `frames` frames at 30 a second, each a flat grey
    // that tells its number; with sound a ramp per frame.
    MovieStream Stream(int frames, bool sound, bool offsets)
    {
        MovieStream s;
        s.width = 16;
        s.height = 8;
        s.offsetTable = offsets;
        for (int f = 0; f < frames; ++f) {
            std::vector<uint8_t> rgb(16 * 8 * 3, uint8_t(10 * f + 5));
            s.pictures.push_back(movieFromRgb(rgb.data(), 16, 8, MovieRange::Full));
        }
        if (sound)
            for (int i = 0; i < 1600 * frames; ++i)
                s.sound.insert(s.sound.end(), {int16_t(i % 1600 + 1), int16_t(-(i % 1600) - 1)});
        return s;
    }

    std::vector<uint8_t> Write(const std::string& name, const MovieStream& s)
    {
        std::vector<uint8_t> file;
        std::string error;
        EXPECT_TRUE(movieBuildThp(s, &file, &error)) << error;
        disc.write(name, std::string(file.begin(), file.end()));
        return file;
    }

    // Opens the movie and hands it buffers as the front end does.
    bool Open(const char* path)
    {
        if (!THPPlayerInit(0) || !THPPlayerOpen(path, 0))
            return false;
        THPPlayer& p = ActivePlayer;
        reads.assign(THP_READ_BUFFERS, std::vector<uint8_t>(p.header.bufSize));
        for (int i = 0; i < THP_READ_BUFFERS; ++i)
            p.readBuffer[i].ptr = reads[i].data();
        const size_t luma = size_t(p.videoInfo.xSize) * p.videoInfo.ySize;
        sets.assign(THP_TEXTURE_SETS, std::vector<uint8_t>(luma * 3 / 2));
        for (int i = 0; i < THP_TEXTURE_SETS; ++i)
            p.textureSet[i] = {sets[i].data(), sets[i].data() + luma, sets[i].data() + luma + luma / 4, 0};
        audio.assign(THP_AUDIO_BUFFERS, std::vector<int16_t>(2 * size_t(p.header.audioMaxSamples)));
        for (int i = 0; i < THP_AUDIO_BUFFERS; ++i)
            p.audioBuffer[i] = {audio[i].data(), audio[i].data(), 0};
        work.resize(THP_WORK_AREA);
        p.thpWork = work.data();
        return true;
    }

    // Plays until played or failed (at most `cap` retraces); the frame shown
    // after each retrace. The pictures that have left the screen are given
    // back after each retrace but those from `holdFrom` to `holdTo`.
    std::vector<int> Play(int cap = 600, int holdFrom = -1, int holdTo = -1)
    {
        std::vector<int> shown;
        EXPECT_EQ(THPPlayerPlay(), 1);
        for (int i = 0; i < cap; ++i) {
            VIWaitForRetrace();
            shown.push_back(THPPlayerDisplayedFrame());
            if (i < holdFrom || i >= holdTo)
                THPPlayerDrawDone();
            const uint8_t state = THPPlayerGetState();
            if (state == THP_STATE_PLAYED || state == THP_STATE_ERROR)
                break;
        }
        return shown;
    }

    // The frames in the order first shown.
    static std::vector<int> Distinct(const std::vector<int>& shown)
    {
        std::vector<int> out;
        for (int f : shown)
            if (f >= 0 && (out.empty() || out.back() != f))
                out.push_back(f);
        return out;
    }

    // The whole track in the output, in order, from the first sound heard.
    static void ExpectTrackHeard(const std::vector<int16_t>& heard, const std::vector<int16_t>& track)
    {
        size_t first = 0;
        while (first < heard.size() && heard[first] == 0)
            ++first;
        ASSERT_LE(first + track.size(), heard.size()) << "the track was cut short";
        EXPECT_EQ(std::memcmp(heard.data() + first, track.data(), track.size() * sizeof(int16_t)), 0);
    }

    plTestFolder disc;
    std::vector<std::vector<uint8_t>> reads, sets;
    std::vector<std::vector<int16_t>> audio;
    std::vector<uint8_t> work;
};

TEST_F(THPPlayerTest, VolumeTableWorkedOutByHand)
{
    EXPECT_EQ(VolumeTable[0], 0);
    EXPECT_EQ(VolumeTable[1], 2);        // 32768 / 16129
    EXPECT_EQ(VolumeTable[64], 8321);    // 32768 x 4096 / 16129 = 8321.6, down
    EXPECT_EQ(VolumeTable[127], 32768);
}

TEST_F(THPPlayerTest, AMovieWithoutSoundShowsEveryFrameToTheLast)
{
    const MovieStream s = Stream(6, false, false);
    Write("Media/Silent.thp", s);
    ASSERT_TRUE(Open("Media\\Silent.thp"));
    ASSERT_EQ(THPPlayerPrepare(0, 0, 0), 1);
    EXPECT_EQ(THPPlayerGetState(), THP_STATE_PREPARE);
    const std::vector<int> shown = Play();
    EXPECT_EQ(THPPlayerGetState(), THP_STATE_PLAYED);
    EXPECT_EQ(Distinct(shown), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    // 30 frames a second on 59.94 retraces: each picture holds about two.
    EXPECT_GE(shown.size(), 11u);
    EXPECT_LE(shown.size(), 14u);
    // The picture on show is the frame's: its grey in Y.
    const THPTextureSet* set = ActivePlayer.dispTextureSet;
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->ytexture[0], s.pictures[5].y[0]);
    THPPlayerStop();
    EXPECT_EQ(THPPlayerGetState(), THP_STATE_STOP);
    EXPECT_EQ(THPPlayerClose(), 1);
}

TEST_F(THPPlayerTest, SoundIsMixedAtTheVolumesGain)
{
    const MovieStream s = Stream(4, true, false);
    Write("sound.thp", s);
    for (int volume : {127, 0}) {
        SCOPED_TRACE(volume);
        ASSERT_TRUE(Open("sound.thp"));
        EXPECT_EQ(THPPlayerSetVolume(volume, 0), 1);
        ASSERT_EQ(THPPlayerPrepare(0, 0, 0), 1);
        plAudioCapture(true);
        Play();
        EXPECT_EQ(THPPlayerGetState(), THP_STATE_PLAYED);
        // The last mixed half plays a little after the end.
        for (int i = 0; i < 3; ++i)
            VIWaitForRetrace();
        const std::vector<int16_t> heard = plAudioTakeCaptured();
        plAudioCapture(false);
        // The movie's sound starts a little after play; from there on, in order.
        if (volume == 0)
            EXPECT_EQ(std::count(heard.begin(), heard.end(), int16_t(0)), std::ptrdiff_t(heard.size()));
        else
            ExpectTrackHeard(heard, s.sound);
        THPPlayerStop();
        THPPlayerClose();
        THPPlayerQuit();
    }
}

// The decoder held up for 16 retraces (the pictures it decoded are not given
// back, so it has no texture set to decode into) while the display goes on
// in step with the sound: the pictures it could not decode in time are
// dropped, never shown late; the last still appears, the movie ends played
// and its sound is heard whole.
TEST_F(THPPlayerTest, ADecoderThatFallsBehindDropsPicturesAndStillEnds)
{
    const MovieStream s = Stream(30, true, false);
    Write("slow.thp", s);
    ASSERT_TRUE(Open("slow.thp"));
    ASSERT_EQ(THPPlayerPrepare(0, 0, 0), 1);
    plAudioCapture(true);
    const std::vector<int> shown = Play(600, 10, 26);
    EXPECT_EQ(THPPlayerGetState(), THP_STATE_PLAYED);
    for (int i = 0; i < 3; ++i)
        VIWaitForRetrace();
    const std::vector<int16_t> heard = plAudioTakeCaptured();
    plAudioCapture(false);
    const std::vector<int> frames = Distinct(shown);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.front(), 0);
    EXPECT_EQ(frames.back(), 29);
    EXPECT_TRUE(std::is_sorted(frames.begin(), frames.end()));
    EXPECT_LT(frames.size(), 28u) << "pictures dropped";
    EXPECT_GE(frames.size(), 20u);
    // Each picture on show about two retraces, as without the hold.
    EXPECT_LE(shown.size(), 64u);
    ExpectTrackHeard(heard, s.sound);
}

TEST_F(THPPlayerTest, PreparingFromFrameThreeNeedsTheOffsetTable)
{
    Write("table.thp", Stream(6, false, true));
    Write("plain.thp", Stream(6, false, false));
    ASSERT_TRUE(Open("plain.thp"));
    EXPECT_EQ(THPPlayerPrepare(3, 0, 0), 0);
    EXPECT_EQ(THPPlayerPrepare(6, 0, 0), 0);   // past the last frame
    EXPECT_EQ(THPPlayerClose(), 1);
    THPPlayerQuit();
    ASSERT_TRUE(Open("table.thp"));
    ASSERT_EQ(THPPlayerPrepare(3, 0, 0), 1);
    const std::vector<int> shown = Play();
    EXPECT_EQ(THPPlayerGetState(), THP_STATE_PLAYED);
    EXPECT_EQ(Distinct(shown), (std::vector<int>{3, 4, 5}));
}

TEST_F(THPPlayerTest, AShortReadOrADamagedPictureEndsInTheErrorState)
{
    // A file cut inside its 21st frame, well past what the reader can read
    // ahead of the display: that read comes back short.
    std::vector<uint8_t> file = Write("cut.thp", Stream(30, false, false));
    THPFileInfo info;
    ASSERT_EQ(THPReadInfo(file.data(), uint32_t(file.size()), &info), 1);
    const uint32_t frameSize = info.header.firstFrameSize;
    ASSERT_TRUE(Open("cut.thp"));
    ASSERT_EQ(THPPlayerPrepare(0, 0, 0), 1);
    std::filesystem::resize_file(std::filesystem::path(disc.path()) / "cut.thp",
                                 info.header.movieDataOffsets + 20 * frameSize + 8);
    Play();
    EXPECT_EQ(THPPlayerGetState(), THP_STATE_ERROR);
    THPPlayerStop();
    EXPECT_EQ(THPPlayerClose(), 1);
    THPPlayerQuit();

    // The 21st frame's picture damaged: a decode error, which the decoder
    // meets a few frames ahead of the display.
    file[info.header.movieDataOffsets + 20 * frameSize + 12 + 12] = 0x7F;   // Y's first token: 128 zeros
    disc.write("bad.thp", std::string(file.begin(), file.end()));
    ASSERT_TRUE(Open("bad.thp"));
    ASSERT_EQ(THPPlayerPrepare(0, 0, 0), 1);
    const std::vector<int> shown = Play();
    EXPECT_EQ(THPPlayerGetState(), THP_STATE_ERROR);
    const std::vector<int> frames = Distinct(shown);
    ASSERT_FALSE(frames.empty());
    EXPECT_GE(frames.back(), 10);
    EXPECT_LT(frames.back(), 20);
}

TEST_F(THPPlayerTest, StopWhilePausedLeavesTheMovieOpenAndStopped)
{
    Write("pause.thp", Stream(30, true, false));
    ASSERT_TRUE(Open("pause.thp"));
    ASSERT_EQ(THPPlayerPrepare(0, 0, 0), 1);
    Play(10);
    THPPlayerPause();
    EXPECT_EQ(THPPlayerGetState(), THP_STATE_PAUSE);
    const int frozen = THPPlayerDisplayedFrame();
    for (int i = 0; i < 5; ++i)
        VIWaitForRetrace();
    EXPECT_EQ(THPPlayerDisplayedFrame(), frozen);
    EXPECT_EQ(THPPlayerClose(), 0);   // not while paused
    THPPlayerStop();
    EXPECT_EQ(THPPlayerGetState(), THP_STATE_STOP);
    EXPECT_EQ(THPPlayerDisplayedFrame(), -1);
    EXPECT_EQ(THPPlayerClose(), 1);
    // Not initialised again: open is refused.
    THPPlayerQuit();
    EXPECT_EQ(THPPlayerOpen("pause.thp", 0), 0);
}

}   // namespace
