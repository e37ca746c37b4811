// THP files made by the movie builder from a text source of PNG cards and a
// WAV sound: every frame read back as the player reads it, the header worked
// out by hand, and damaged files and frames as tables.
#include <gtest/gtest.h>

#include <unistd.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "bDisplay/bMovieCodec.h"
#include "bDisplay/bTHPFile.h"
#include "common/bigEndianWriter.h"
#include "movie/movieFile.h"
#include "samp/samp.h"
#include "texture/texture.h"

namespace {

namespace fs = std::filesystem;

class THPFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A folder of the process's own: the normal and the sanitizer suites run side by side.
        folder = fs::temp_directory_path() /
                 ("thpfiles-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    void Card(const std::string& name, uint32_t rgb)
    {
        TexImage image;
        image.width = 8;
        image.height = 6;
        for (int i = 0; i < 48; ++i)
            image.rgba.insert(image.rgba.end(), {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255});
        image.rgba[0] = uint8_t(image.rgba[0] ^ 0x40);   // one odd pixel, so that rows differ
        std::string error;
        ASSERT_TRUE(texWritePNG((folder / name).string(), image, &error)) << error;
    }

    MovieStream Parse(const std::string& source, MovieRange range = MovieRange::Full)
    {
        MovieStream stream;
        std::string error;
        EXPECT_TRUE(movieParseSource(source, folder.string(), range, &stream, &error)) << error;
        return stream;
    }

    // The standard movie: a red card for 2 frames faded into a blue one over
    // 3, blue held 1; 6 frames at 30 a second; a mono 24 kHz ramp of 0.2 s.
    MovieStream Standard(bool offsets)
    {
        Card("red.png", 0xFF0000);
        Card("blue.png", 0x0000FF);
        std::vector<int16_t> ramp(4800);
        for (size_t i = 0; i < ramp.size(); ++i)
            ramp[i] = int16_t(i * 4);
        EXPECT_TRUE(writeWholeFile((folder / "tone.wav").string(), sampWriteWav(ramp, 1, 24000)));
        return Parse(std::string("size 8 6\nrate 30\npicture red.png 2 fade 3\npicture blue.png 1\nsound tone.wav\n") +
                     (offsets ? "offsets\n" : ""));
    }

    static std::vector<uint8_t> Thp(const MovieStream& stream)
    {
        std::vector<uint8_t> file;
        std::string error;
        EXPECT_TRUE(movieBuildThp(stream, &file, &error)) << error;
        return file;
    }

    fs::path folder;
};

uint32_t Word(const std::vector<uint8_t>& f, size_t at)
{
    return uint32_t(f[at]) << 24 | uint32_t(f[at + 1]) << 16 | uint32_t(f[at + 2]) << 8 | f[at + 3];
}

void Put(std::vector<uint8_t>* f, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        (*f)[at + i] = uint8_t(value >> (24 - 8 * i));
}

}   // namespace

TEST_F(THPFiles, EveryFrameComesBackAsTheToolMadeIt)
{
    const MovieStream stream = Standard(true);
    ASSERT_EQ(stream.pictures.size(), 6u);
    // Resampled to 48 kHz: twice the samples, the same on both sides, the
    // odd ones halfway between their neighbours.
    ASSERT_EQ(stream.sound.size(), 2u * 9600);
    EXPECT_EQ(stream.sound[2 * 2], 4);
    EXPECT_EQ(stream.sound[2 * 3], 6);
    EXPECT_EQ(stream.sound[2 * 3 + 1], 6);
    EXPECT_EQ(stream.sound[2 * 4], 8);
    // The fade's middle frame is the cards' even mix: red and blue 128 each
    // (255 x 2 / 4 rounded), so Y = 0.299 x 128 + 0.114 x 128 = 52.9.
    EXPECT_EQ(stream.pictures[3].y[5], 53);

    const std::vector<uint8_t> file = Thp(stream);
    THPFileInfo info;
    ASSERT_EQ(THPReadInfo(file.data(), uint32_t(file.size()), &info), 1);
    EXPECT_EQ(info.header.numFrames, 6u);
    EXPECT_FLOAT_EQ(info.header.frameRate, 30.0f);
    EXPECT_EQ(info.numComponents, 2u);
    EXPECT_EQ(info.video.xSize, 8u);
    EXPECT_EQ(info.video.ySize, 6u);
    EXPECT_EQ(info.audio.sndChannels, 2u);
    EXPECT_EQ(info.audio.sndFrequency, 48000u);
    EXPECT_EQ(info.audio.sndNumSamples, 9600u);
    EXPECT_EQ(info.audio.sndNumTracks, 1u);
    EXPECT_EQ(info.header.audioMaxSamples, 1600u);   // 48,000 / 30
    EXPECT_NE(info.header.offsetDataOffsets, 0u);

    // Read frame by frame as the reader does, each from the size the one
    // before named; the table names where each next frame begins.
    uint32_t offset = info.header.movieDataOffsets, size = info.header.firstFrameSize;
    for (int i = 0; i < 6; ++i) {
        ASSERT_LE(size, info.header.bufSize);
        const std::vector<uint8_t> buffer(file.begin() + offset, file.begin() + offset + size);
        THPFrame frame;
        ASSERT_EQ(THPSplitFrame(buffer.data(), size, info, &frame), 1) << i;
        std::vector<uint8_t> y(48), u(12), v(12);
        ASSERT_EQ(THPVideoDecode(frame.data[0], frame.size[0], info.video, y.data(), u.data(), v.data()), 0);
        EXPECT_EQ(y, stream.pictures[i].y) << i;
        EXPECT_EQ(u, stream.pictures[i].u) << i;
        EXPECT_EQ(v, stream.pictures[i].v) << i;
        std::vector<int16_t> sound(2 * 1600);
        ASSERT_EQ(THPAudioDecode(frame.data[1], frame.size[1], 0, 1, sound.data(), 1600), 1600u);
        EXPECT_EQ(std::memcmp(sound.data(), stream.sound.data() + 2 * 1600 * i, sound.size() * 2), 0) << i;
        EXPECT_EQ(THPAudioDecode(frame.data[1], frame.size[1], 1, 1, sound.data(), 1600), 0u);   // no track 1
        offset += size;
        EXPECT_EQ(Word(file, info.header.offsetDataOffsets + 4 * i), offset - info.header.movieDataOffsets);
        size = frame.nextSize;
    }
    EXPECT_EQ(offset, file.size());
    EXPECT_EQ(size, info.header.firstFrameSize);   // the last frame leads back to the first
}

TEST_F(THPFiles, DamagedFilesAreRefusedAtOpen)
{
    const std::vector<uint8_t> good = Thp(Standard(true));
    THPFileInfo info;
    ASSERT_EQ(THPReadInfo(good.data(), uint32_t(good.size()), &info), 1);
    const uint32_t comps = info.header.compInfoDataOffsets, video = comps + 20, audio = video + 12;
    const uint32_t table = info.header.offsetDataOffsets;
    auto with = [&](uint32_t at, uint32_t value) {
        std::vector<uint8_t> f = good;
        Put(&f, at, value);
        return f;
    };
    std::vector<uint8_t> unknownType = good;
    unknownType[comps + 4 + 1] = 2;
    const struct {
        const char* what;
        std::vector<uint8_t> file;
    } cases[] = {
        {"shorter than the header", std::vector<uint8_t>(good.begin(), good.begin() + 60)},
        {"magic", with(0, 0x54485000u | 'X')},
        {"version", with(4, 0x00010000u)},
        {"no frames", with(20, 0)},
        // Rates the player cannot time in its hundredths of a frame a second.
        {"frame rate 9.2e-41", with(16, 0x0000FFFFu)},
        {"frame rate 0.005", with(16, std::bit_cast<uint32_t>(0.005f))},
        {"frame rate not a number", with(16, 0x7FC00000u)},
        {"first frame larger than any", with(24, info.header.bufSize + 32)},
        {"frame data past the end", with(28, uint32_t(good.size()))},
        {"component information past the end", with(32, uint32_t(good.size()) - 8)},
        {"offset table past the end", with(36, uint32_t(good.size()) - 4)},
        {"first frame past the end", with(40, 0xFFFFFFF0u)},
        {"17 components", with(comps, 17)},
        {"no components", with(comps, 0)},
        {"unknown component type", unknownType},
        {"width 0", with(video, 0)},
        {"odd height", with(video + 4, 7)},
        {"planes too big", with(video, 0x40000000u)},
        {"sound without a track", with(audio + 12, 0)},
        {"offsets out of order", with(table + 4, Word(good, table))},
        {"an offset past the data", with(table, 0x7FFFFFFFu)},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> exact(c.file);
        exact.shrink_to_fit();
        EXPECT_EQ(THPReadInfo(exact.data(), uint32_t(exact.size()), &info), 0) << c.what;
    }
}

TEST_F(THPFiles, DamagedFramesAreReadOrDecodeErrors)
{
    const MovieStream stream = Standard(false);
    const std::vector<uint8_t> good = Thp(stream);
    THPFileInfo info;
    ASSERT_EQ(THPReadInfo(good.data(), uint32_t(good.size()), &info), 1);
    EXPECT_EQ(info.header.offsetDataOffsets, 0u);
    const uint32_t first = info.header.movieDataOffsets, size = info.header.firstFrameSize;
    const std::vector<uint8_t> frame(good.begin() + first, good.begin() + first + size);
    auto with = [&](uint32_t at, uint32_t value) {
        std::vector<uint8_t> f = frame;
        Put(&f, at, value);
        return f;
    };
    THPFrame split;
    ASSERT_EQ(THPSplitFrame(frame.data(), size, info, &split), 1);
    const struct {
        const char* what;
        std::vector<uint8_t> data;
    } refused[] = {
        {"next frame larger than any", with(0, info.header.bufSize + 32)},
        {"video size past the frame", with(8, size)},
        {"sound size past the frame", with(12, 0xFFFFFFFFu)},
        {"cut inside the sizes", std::vector<uint8_t>(frame.begin(), frame.begin() + 10)},
    };
    for (const auto& c : refused)
        EXPECT_EQ(THPSplitFrame(c.data.data(), uint32_t(c.data.size()), info, &split), 0) << c.what;
    // Damaged codec data splits but does not decode.
    std::vector<uint8_t> corrupt = frame;
    corrupt[16 + 8 + 4] = 0x7F;   // Y's first token: a run of 128, past the row of 8
    ASSERT_EQ(THPSplitFrame(corrupt.data(), size, info, &split), 1);
    std::vector<uint8_t> planes(72);
    EXPECT_EQ(THPVideoDecode(split.data[0], split.size[0], info.video, planes.data(), planes.data() + 48,
                             planes.data() + 60),
              BMOVIECODEC_PASTROW);
}

TEST_F(THPFiles, SourceErrorsNameTheirLine)
{
    Card("red.png", 0xFF0000);
    const struct {
        const char* source;
        const char* error;
    } cases[] = {
        {"size 8 6\npicture red.png 2\nwobble\n", "line 3: unknown item 'wobble'"},
        {"size 8 6\npicture missing.png 2\n", "line 2:"},
        {"size 8 6\npicture red.png two\n", "line 2: picture needs"},
        {"size 8 6\npicture red.png 2 fade\n", "line 2: picture needs"},
        {"size 7 6\npicture red.png 2\n", "even size"},
        {"size 4 6\npicture red.png 2\n", "not of the movie's size"},
        {"size 8 6\nrate 0\n", "line 2: rate"},
        {"size 8 6\nsoundrate 44100\n", "line 2: soundrate"},
    };
    for (const auto& c : cases) {
        MovieStream stream;
        std::string error;
        EXPECT_FALSE(movieParseSource(c.source, folder.string(), MovieRange::Full, &stream, &error)) << c.source;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    std::vector<uint8_t> file;
    std::string error;
    EXPECT_FALSE(movieBuildThp(MovieStream{}, &file, &error));
}
