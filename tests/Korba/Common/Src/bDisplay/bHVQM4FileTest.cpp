// HVQM4 files made by the movie builder: the I, P and B pattern in decoding
// order with its display numbers worked out by hand, every picture and the
// sound read back, the output-rate rule, and damaged headers and records.
#include <gtest/gtest.h>

#include <cstring>

#include "bDisplay/bHVQM4File.h"
#include "movie/movieFile.h"

namespace {

MovieStream Stream(int frames, bool sound, const std::string& pattern)
{
    MovieStream s;
    s.width = 8;
    s.height = 4;
    s.pattern = pattern;
    std::vector<uint8_t> rgb(8 * 4 * 3);
    for (int f = 0; f < frames; ++f) {
        for (size_t i = 0; i < rgb.size(); ++i)
            rgb[i] = uint8_t(i * 5 + f * 30);
        s.pictures.push_back(movieFromRgb(rgb.data(), 8, 4, MovieRange::Studio));
    }
    if (sound)
        for (int i = 0; i < 2 * 1600 * frames; ++i)
            s.sound.push_back(int16_t(i * 3 - 7000));
    return s;
}

std::vector<uint8_t> Build(const MovieStream& s)
{
    std::vector<uint8_t> file;
    std::string error;
    EXPECT_TRUE(movieBuildHvqm4(s, &file, &error)) << error;
    return file;
}

struct Walked {
    std::string kinds;              // decoding order: I, P, B for pictures, a for audio
    std::vector<int> displayed;     // frame base + display number of each picture
    bool ok = true;
};

// Reads the file as the decode thread does, checking and decoding each record.
Walked Walk(const std::vector<uint8_t>& file, const MovieStream& s)
{
    Walked w;
    HVQM4Header h;
    EXPECT_EQ(HVQM4ReadHeader(file.data(), &h), 1);
    size_t at = HVQM4_HEADER_SIZE;
    int base = 0;
    uint32_t soundFrame = 0;
    std::vector<uint8_t> picture(8 * 4 * 3 / 2);
    for (uint32_t g = 0; g < h.groups; ++g) {
        HVQM4Group group;
        HVQM4ReadGroup(file.data() + at, &group);
        at += HVQM4_GROUP_SIZE;
        for (uint32_t r = 0; r < group.videoRecords + group.audioRecords; ++r) {
            HVQM4Record record;
            HVQM4ReadRecordHeader(file.data() + at, &record);
            at += HVQM4_RECORD_SIZE;
            const uint8_t* data = file.data() + at;
            at += record.size;
            if (!HVQM4CheckRecord(h, group, record, data)) {
                w.ok = false;
                return w;
            }
            const int first = data[0] << 24 | data[1] << 16 | data[2] << 8 | data[3];
            if (record.type == HVQM4_AUDIO) {
                w.kinds += 'a';
                std::vector<int16_t> pcm(2 * size_t(first));
                EXPECT_EQ(HVQM4ADPCMDecode(data + 4, record.size - 4, pcm.data(), uint32_t(first)), uint32_t(first));
                EXPECT_EQ(std::memcmp(pcm.data(), s.sound.data() + 2 * soundFrame, pcm.size() * 2), 0);
                soundFrame += uint32_t(first);
                continue;
            }
            w.kinds += record.format == HVQM4_INTRA ? 'I' : record.format == HVQM4_FORWARD ? 'P' : 'B';
            w.displayed.push_back(base + first);
            EXPECT_EQ(HVQM4DecodePicture(h, data + 4, record.size - 4, picture.data()), 0);
            const MoviePicture& expected = s.pictures[size_t(base + first)];
            EXPECT_EQ(std::vector<uint8_t>(picture.begin(), picture.begin() + 32), expected.y);
            EXPECT_EQ(std::vector<uint8_t>(picture.begin() + 32, picture.begin() + 40), expected.u);
        }
        base += int(group.videoRecords);
    }
    EXPECT_EQ(at, file.size());
    return w;
}

void Put(std::vector<uint8_t>* f, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        (*f)[at + i] = uint8_t(value >> (24 - 8 * i));
}

}   // namespace

TEST(HVQM4Files, ThePatternInDecodingOrderWithItsSound)
{
    // Display kinds I P B B | I P B: groups from each I; a group's last B
    // becomes P. Group 1 decodes I0 P1 P3 B2, group 2 I0 P1 P2.
    const MovieStream s = Stream(7, true, "IPBB");
    const std::vector<uint8_t> file = Build(s);
    HVQM4Header h;
    ASSERT_EQ(HVQM4ReadHeader(file.data(), &h), 1);
    EXPECT_EQ(h.groups, 2u);
    EXPECT_EQ(h.videoFrames, 7u);
    EXPECT_EQ(h.frameDuration, 33333u);
    EXPECT_EQ(h.rateTag, uint32_t(HVQM4_RATE_48K));
    EXPECT_EQ(h.width, 8);
    EXPECT_EQ(h.audioChannels, 2);
    EXPECT_EQ(h.maxAudioRecord, 4u + 1600 * 4);
    EXPECT_EQ(HVQM4CheckHeader(h, 48000), 1);
    EXPECT_EQ(HVQM4CheckHeader(h, 32000), 0);   // 48042 needs 48 kHz output
    const Walked w = Walk(file, s);
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.kinds, "aIaPaPaBaIaPaP");
    EXPECT_EQ(w.displayed, (std::vector<int>{0, 1, 3, 2, 4, 5, 6}));

    MovieStream low = Stream(2, true, "I");
    low.soundRate = 32000;
    const std::vector<uint8_t> lowFile = Build(low);
    ASSERT_EQ(HVQM4ReadHeader(lowFile.data(), &h), 1);
    EXPECT_EQ(h.rateTag, uint32_t(HVQM4_RATE_32K));
    EXPECT_EQ(HVQM4CheckHeader(h, 32000), 1);
    EXPECT_EQ(HVQM4CheckHeader(h, 48000), 0);

    const std::vector<uint8_t> silent = Build(Stream(3, false, "IP"));
    ASSERT_EQ(HVQM4ReadHeader(silent.data(), &h), 1);
    EXPECT_EQ(h.rateTag, 0u);
    EXPECT_EQ(HVQM4CheckHeader(h, 32000), 1);
    EXPECT_EQ(Walk(silent, Stream(3, false, "IP")).kinds, "IPI");   // groups I P and I
}

TEST(HVQM4Files, DamagedHeadersAndRecordsAreRefused)
{
    const MovieStream s = Stream(3, true, "IPB");
    const std::vector<uint8_t> good = Build(s);
    HVQM4Header h;
    auto header = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> f = good;
        Put(&f, at, value);
        return HVQM4ReadHeader(f.data(), &h) && HVQM4CheckHeader(h, 48000);
    };
    EXPECT_TRUE(header(32, 99));               // a count the player does not read
    EXPECT_FALSE(header(0, 0x48565132u));      // magic
    EXPECT_FALSE(header(36, 0));               // frame duration 0
    EXPECT_FALSE(header(52, 0x48565134u));     // another codec's video parameters
    EXPECT_FALSE(header(56, 0x00070004u));     // an odd width
    EXPECT_FALSE(header(64, 44100));           // an unknown sound-rate tag

    // Records: the first group header at 68, its first record (audio) at 88,
    // the first video record after that audio's data.
    const size_t audio = HVQM4_HEADER_SIZE + HVQM4_GROUP_SIZE;
    const uint32_t audioSize = uint32_t(good[audio + 4]) << 24 | good[audio + 5] << 16 | good[audio + 6] << 8 |
                               good[audio + 7];
    const size_t video = audio + 8 + audioSize;
    ASSERT_EQ(good[video + 1], 1);   // type video
    auto walks = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> f = good;
        Put(&f, at, value);
        return Walk(f, s).ok;
    };
    EXPECT_TRUE(walks(68 + 16, 0));                  // a group field the player does not read
    EXPECT_FALSE(walks(audio + 8, 1u << 30));        // samples beyond the ring and the data
    EXPECT_FALSE(walks(audio + 8, 1601));            // samples beyond the record's data
    EXPECT_FALSE(walks(video + 8, 3));               // display number outside the group of 3 (I P P)
    EXPECT_FALSE(walks(video, 0x00010040u));         // format 64
    EXPECT_FALSE(walks(video, 0x00020010u));         // type 2
    std::vector<uint8_t> small = good;
    Put(&small, 40, 16);                             // the largest video record made smaller
    EXPECT_FALSE(Walk(small, s).ok);
}
