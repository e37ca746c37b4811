// Audio streams built by the stream builder into a package on the disc,
// loaded, played through the background loader and mixed.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Platform/plADPCM.h"
#include "Platform/plDisc.h"
#include "Platform/plTestFolder.h"
#include "bKernel/bBkgLoad.h"
#include "bKernel/bDebug.h"
#include "bKernel/bEvent.h"
#include "bSound/bSoundInternal.h"
#include "bSoundTestEnv.h"
#include "stream/stream.h"

namespace {

constexpr int kRate = 48000;

struct Heard {
    _TBAudioStream* stream;
    EBSoundStreamCallbackReason reason;
    float markerTime;
};

struct Streams : SoundTest {
    plTestFolder disc;
    std::vector<Heard> heard;
    std::vector<_TBPackageIndex*> opened;

    void SetUp() override
    {
        SoundTest::SetUp();
        plDiscSetRoot(disc.path());
        bSoundInfo.outputRate = kRate;
        bsSetSoundMode(BSOUNDMODE_MONO);
    }

    void TearDown() override
    {
        bStopAllAudioStreams();
        for (_TBPackageIndex* p : opened)
            if (p != package)
                bkClosePackage(p);
        SoundTest::TearDown();
        plDiscInjectState(DVD_STATE_END);
    }

    // A tone of period 56 samples, at its peak at the first.
    static std::vector<int16_t> Tone56(size_t count, double amplitude = 8000)
    {
        std::vector<int16_t> samples(count);
        for (size_t i = 0; i < count; i++)
            samples[i] = int16_t(std::lround(amplitude * std::cos(2 * M_PI * double(i % 56) / 56.0)));
        return samples;
    }

    static StreamSource Source(const std::string& name, size_t tracks, size_t voices, size_t count, bool loop = false)
    {
        StreamSource source;
        source.name = name;
        source.rate = kRate;
        source.loop = loop;
        source.tracks.assign(tracks, std::vector<std::vector<int16_t>>(voices, Tone56(count)));
        return source;
    }

    // Writes the package of the streams to the disc and loads it.
    void LoadStreams(const std::vector<StreamSource>& sources, const char* name = "music")
    {
        std::vector<uint8_t> file;
        std::string error;
        ASSERT_TRUE(streamBuildPackage(sources, 2048, &file, &error)) << error;
        disc.write(std::string(name) + ".gcp", std::string(file.begin(), file.end()));
        package = bkOpenPackage(name);
        ASSERT_NE(package, nullptr);
        opened.push_back(package);
        bLoadPackageResources(package, 0xFFFFFFFF, BRESOURCEGROUP_DEFAULT, 0);
    }

    _TBAudioStream* Stream(const char* name)
    {
        return bkFindAudioStreamByCRC(bkStringCRC(name, 0), package->packageId, BRESOURCEGROUP_ANY, 0);
    }

    static void Callback(_TBAudioStream* stream, EBSoundStreamCallbackReason reason, void* data, void* context)
    {
        const float time = data ? static_cast<_TBAudioStreamMarker*>(data)->time : 0;
        static_cast<Streams*>(context)->heard.push_back({stream, reason, time});
    }

    void Play(_TBAudioStream* stream, unsigned int flags = 0, unsigned int volume = 255, int pan = 0)
    {
        ASSERT_EQ(bPlayAudioStreamADPCM(stream, flags, volume, pan, 0, &Callback, this), 1);
    }

    // One video frame: the clock (and the audio frames in it), then the
    // kernel's tick with the loader's worker given its turn.
    static void Frame()
    {
        plClockAdvance(OSTime(OS_TIMER_CLOCK / 60));
        bkUpdate(BKUPDATE_ALL);
        while (!bIsBkgWorkerIdle())
            OSYieldThread();
    }

    static void Frames(int n)
    {
        for (int i = 0; i < n; i++)
            Frame();
    }

    int Count(EBSoundStreamCallbackReason reason) const
    {
        int n = 0;
        for (const Heard& h : heard)
            n += h.reason == reason;
        return n;
    }
};

TEST_F(Streams, TheWriterLaysBlocksOutAsWorkedByHand)
{
    // One mono track: halves of 128 KiB, 16,384 frames; a segment is 16,380
    // frames of an even block and 16,384 of the odd one, less the last
    // sample, which the voice skips: 458,695 samples.
    EXPECT_EQ(streamSegmentSamples(1, 1), 458695u);
    EXPECT_EQ(streamSegmentSamples(2, 1), 229319u);
    EXPECT_EQ(streamSegmentSamples(1, 2), 229319u);
    EXPECT_EQ(streamSegmentSamples(2, 2), 114631u);
    struct Case {
        size_t tracks, voices, count;
        bool loop;
        uint32_t blocks, dataLength;
    } cases[] = {
        // 1000 samples: 72 frames after the 32-byte head, 608 bytes: 17 units.
        {1, 1, 1000, false, 1, 17},
        // Looping: padded to two blocks, nothing in the second: one block of 3,640 units.
        {1, 1, 1000, true, 2, 3640},
        // Two segments and one sample: the fifth block holds 32 + 8 bytes.
        {1, 1, 2 * 458695 + 1, false, 5, 4 * 3640 + 2},
        // Two stereo tracks: 64 KiB halves, 32 KiB per voice (4,096 frames),
        // 910 units a block; a segment is 8,188 frames less a sample, 114,631
        // samples, and 14 more end one frame past the third block's head: 40
        // bytes, 2 units.
        {2, 2, 114631 + 14, false, 3, 2 * 910 + 2},
    };
    for (const Case& c : cases) {
        StreamBuilt built;
        std::string error;
        ASSERT_TRUE(streamBuild(Source("s", c.tracks, c.voices, c.count, c.loop), &built, &error)) << error;
        const uint8_t* r = built.record.data();
        EXPECT_EQ(bSoundReadU32(r + 0x78), c.blocks) << c.count;
        EXPECT_EQ(bSoundReadU32(r + 0xD8), c.dataLength) << c.count;
        EXPECT_EQ(bSoundReadU32(r + 0x20), c.count);
        EXPECT_EQ(bSoundReadU32(r + 0x70), c.tracks);
        EXPECT_EQ(bSoundReadU32(r + 0x2C), (c.loop ? 1u : 0u) | (c.voices == 2 ? 2u : 0u));
        EXPECT_EQ(built.data.size(), size_t(c.blocks) * streamHalfSize(c.tracks) * c.tracks);
        EXPECT_EQ(built.record.size(), 0x110 + 96 * c.tracks * c.voices);
    }
}

TEST_F(Streams, ThePackageLoadsEveryRecordOfTheArray)
{
    StreamSource a = Source("a.wav", 1, 1, 5000);
    a.cues = {10, 20};
    a.markers = {{50.0f, "first"}, {80.0f, "second"}};
    LoadStreams({a, Source("b.wav", 3, 2, 700, true)});
    _TBAudioStream* sa = Stream("a.wav");
    _TBAudioStream* sb = Stream("b.wav");
    ASSERT_NE(sa, nullptr);
    ASSERT_NE(sb, nullptr);
    EXPECT_EQ(sa->frequency, kRate);
    EXPECT_EQ(sa->flags, BSTREAMFLAG_FROMARRAY);
    EXPECT_EQ(sb->flags, BSTREAMFLAG_FROMARRAY | BSTREAMFLAG_LOOP | BSTREAMFLAG_STEREO);
    EXPECT_EQ(sb->trackCount, 3);
    EXPECT_EQ(sb->voicesPerTrack, 2);
    EXPECT_NE(sb->params[5], nullptr);
    EXPECT_EQ(sb->params[6], nullptr);
    int frequency = 0, value20 = 0, unit = 0, cueCount = 0;
    int* cues = nullptr;
    bsGetAudioStreamInfo(sa, &frequency, &value20, nullptr, &unit, &cueCount, &cues);
    EXPECT_EQ(value20, 5000);
    EXPECT_EQ(unit, 1000);
    ASSERT_EQ(cueCount, 2);
    EXPECT_EQ(cues[1], 20);
    ASSERT_EQ(sa->markerCount, 2);
    EXPECT_EQ(sa->markers[1].time, 80.0f);
    EXPECT_STREQ(reinterpret_cast<const char*>(sa->markers[1].data), "second");
    EXPECT_NEAR(sa->passLength, 5000 * 1000.0f / kRate, 0.01f);
    // The data start is where the package builder put the data entry.
    const _TBPackageIndexEntry* data = bFindIndexFile(package, "a.wav.str");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(sa->dataStart, data->dataOffset);
}

TEST_F(Streams, DamagedRecordsAreRefused)
{
    StreamBuilt built;
    std::string error;
    ASSERT_TRUE(streamBuild(Source("s", 1, 1, 100), &built, &error));
    auto put = [](std::vector<uint8_t>& r, size_t at, uint32_t value) {
        for (int b = 0; b < 4; b++)
            r[at + size_t(b)] = uint8_t(value >> (24 - 8 * b));
    };
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
        bool loads;
    } cases[] = {
        {"sound", 0x20, 100, true},
        {"no tracks", 0x70, 0, false},
        {"five tracks", 0x70, 5, false},
        {"no blocks", 0x78, 0, false},
        {"negative cues", 0xC0, 0xFFFFFFFF, false},
        {"cues outside", 0xC0, 1000, false},
        {"markers outside", 0xE4, 3, false},
        {"parameters outside", 0xF0, 0x7FFFFFF0, false},
        {"cut short", 0x100, 0, false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> record = built.record;
        put(record, c.at, c.value);
        if (c.at == 0x100)
            record.resize(0x100);
        if (c.at == 0xC0)
            put(record, 0xC4, 0x110);
        if (c.at == 0xE4)
            put(record, 0xE0, 0x110);
        // The record's data, a block from the file's start.
        package = OpenMemoryPackage({{"bad.str", "ASTR", record}, {"bad.dat", "DATA", std::vector<uint8_t>(0x20000)}},
                                    0x5A00, "bad.gcp");
        ASSERT_NE(package, nullptr);
        EXPECT_EQ(Stream("bad.str") != nullptr, c.loads) << c.what;
        bkClosePackage(package);
        package = nullptr;
    }
}

// The array of records in a package file, at its byte offset.
size_t ArrayAt(const std::vector<uint8_t>& file)
{
    const auto word = [&](size_t at) { return bSoundReadU32(file.data() + at); };
    const uint32_t blockSize = word(4), count = word(12), index = word(16) * blockSize;
    for (uint32_t i = 0; i < count; i++)
        if (word(index + 32 * i + 4) == gcpEntryCRC("__audiostreamarray__"))
            return size_t(word(index + 32 * i)) * blockSize;
    ADD_FAILURE() << "no array";
    return 0;
}

TEST_F(Streams, ARecordWhoseDataRunsPastThePackageFileIsRefusedNamingIt)
{
    std::vector<uint8_t> good;
    std::string error;
    ASSERT_TRUE(streamBuildPackage({Source("a", 1, 1, 1000), Source("b", 2, 2, 1000)}, 2048, &good, &error)) << error;
    const size_t record = ArrayAt(good);
    ASSERT_EQ(good.size() % 2048, 0u);
    const uint32_t fileBlocks = uint32_t(good.size() / 2048);
    struct Case {
        const char* what;
        uint32_t dataStart, blocks, dataLength;
    } cases[] = {
        {"the data starts past the file", fileBlocks, 1, 17},
        {"a block starting inside the file ends past it", fileBlocks - 63, 1, 17},
        // Its own start, and three blocks: the file holds two after it (its own and b's) and the array.
        {"more blocks than the file holds", bSoundReadU32(good.data() + record + 0x38), 3, 17},
        // A damaged disc's record: counts and start far out of range.
        {"every count out of range", 0xFFFFFF00, 0x7FFFFFFF, 0x7FFFFFFF},
    };
    const auto put = [](std::vector<uint8_t>& file, size_t at, uint32_t value) {
        for (int b = 0; b < 4; b++)
            file[at + size_t(b)] = uint8_t(value >> (24 - 8 * b));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> file = good;
        put(file, record + 0x38, c.dataStart);
        put(file, record + 0x78, c.blocks);
        put(file, record + 0xD8, c.dataLength);
        disc.write("music.gcp", std::string(file.begin(), file.end()));
        log.clear();
        package = bkOpenPackage("music");
        ASSERT_NE(package, nullptr);
        bLoadPackageResources(package, 0xFFFFFFFF, BRESOURCEGROUP_DEFAULT, 0);
        EXPECT_EQ(Stream("a"), nullptr);
        EXPECT_TRUE(Logged("bLoadAudioStreamArray: Package 'music': entry '__audiostreamarray__'")) << log;
        EXPECT_TRUE(Logged("run past the package file's " + std::to_string(file.size()) + " bytes")) << log;
        bkClosePackage(package);
        package = nullptr;
    }
    // The file as written plays.
    LoadStreams({Source("a", 1, 1, 1000), Source("b", 2, 2, 1000)});
    ASSERT_NE(Stream("a"), nullptr);
    ASSERT_NE(Stream("b"), nullptr);
}

// A record from a damaged file with the layer's own "stopping" bit set in
// its flags word (mono, 30,000 samples, one block five blocks into its
// package): the bit stays behind at load, so the stream stops, gives its
// memory back and leaves its slot.
TEST_F(Streams, AFilesFlagsWordCannotSetTheBitsOfAPlayingStream)
{
    std::ifstream in(std::filesystem::path(GULPO_TEST_DATA_DIR) / "sound" / "stream-flag-stopping.bin", std::ios::binary);
    std::vector<uint8_t> array((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(array.size(), 2 * 0x110u + 96 + 1);
    array.pop_back();   // the play flags the file was played with: 0
    ASSERT_EQ(bSoundReadU32(array.data() + 0x2C), uint32_t(BSTREAMFLAG_STOPPING));
    GcpPackage built;
    built.soundHeaders = true;
    built.entries = {{"__audiostreamarray__", {}, array}, {"data.str", {}, std::vector<uint8_t>(0x30000)}};
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(gcpBuild(built, &file, &error)) << error;
    disc.write("music.gcp", std::string(file.begin(), file.end()));
    package = bkOpenPackage("music");
    ASSERT_NE(package, nullptr);
    opened.push_back(package);
    bLoadPackageResources(package, 0xFFFFFFFF, BRESOURCEGROUP_DEFAULT, 0);
    _TBAudioStream* s = bkFindAudioStreamByCRC(0x833F2A7D, package->packageId, BRESOURCEGROUP_ANY, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->flags, uint32_t(BSTREAMFLAG_FROMARRAY));
    const uint32_t aram = aramHeap.used, heap = bHeap.usedBytes;
    Play(s);
    Frames(5);
    EXPECT_EQ(s->status, BSTREAMSTATUS_PLAYING);
    bsStopAudioStream(s);
    EXPECT_EQ(s->status, BSTREAMSTATUS_STOPPED);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].reason, BSOUNDSTREAM_STOPPED);
    EXPECT_EQ(bNoofActiveAudioStreams, 0);
    EXPECT_EQ(bActiveAudioStream[0], nullptr);
    EXPECT_EQ(aramHeap.used, aram) << "both rings back";
    EXPECT_EQ(bHeap.usedBytes, heap) << "the buffer back";
}

TEST_F(Streams, AMonoStreamUsesOneRingAndAStereoPairFourOfAQuarter)
{
    LoadStreams({Source("mono", 1, 1, 1000), Source("pairs", 2, 2, 1000)});
    const uint32_t before = aramHeap.used;
    Play(Stream("mono"));
    Play(Stream("pairs"));
    EXPECT_EQ(bkHeapGetBlockSize(Stream("mono")->buffer), 262144);
    EXPECT_EQ(bkHeapGetBlockSize(Stream("pairs")->buffer), 262144);
    EXPECT_EQ(Stream("mono")->soundBuffers[0]->ring[0]->size, 262144u);
    for (int t = 0; t < 2; t++)
        for (int v = 0; v < 2; v++)
            EXPECT_EQ(Stream("pairs")->soundBuffers[t]->ring[v]->size, 65536u);
    EXPECT_EQ(aramHeap.used - before, 2 * 262144u);
    EXPECT_EQ(Stream("pairs")->soundBuffers[1]->voice[1]->priority, 16u);
    EXPECT_EQ(Stream("pairs")->slot, 1);
    // A third is refused with its message and leaves both playing.
    bVerboseModule |= BDVERBOSEMODULE_SOUND;
    bVerboseLevel = 1;
    LoadStreams({Source("third", 1, 1, 100)}, "more");
    EXPECT_EQ(bPlayAudioStreamADPCM(Stream("third"), 0, 255, 0, 0, nullptr, nullptr), 0);
    EXPECT_TRUE(Logged("bPlayAudioStreamADPC: The maximum number of streams are already playing"));
    EXPECT_EQ(bNoofActiveAudioStreams, 2);
}

TEST_F(Streams, ALoopingToneRunsThroughManyRingCyclesWithoutAGap)
{
    // Two whole segments: gapless by the writer's layout.
    const size_t count = 2 * streamSegmentSamples(1, 1);
    LoadStreams({Source("tone", 1, 1, count, true)});
    _TBAudioStream* s = Stream("tone");
    plAudioCapture(true);
    Play(s);
    // Nearly 60 s: six ring cycles and three passes of the data.
    Frames(60 * 60);
    const std::vector<int16_t> out = plAudioTakeCaptured();
    EXPECT_EQ(s->status, BSTREAMSTATUS_PLAYING);
    // Three passes have begun again by then; each is heard as its second block comes in.
    EXPECT_EQ(Count(BSOUNDSTREAM_LOOPED), 3);
    // The source again, from where it starts, at the mixer's gain: every
    // sample within the coder's error.
    size_t first = 0;
    while (first < out.size() && out[first] == 0)
        first += 2;
    ASSERT_LT(first, size_t(2 * kRate));
    const std::vector<int16_t> source = Tone56(count);
    const double gain = std::cos(M_PI / 4);   // centred
    // Each segment's first frame is coded from a history of 0 and may be
    // coarse; a gap or a stale block would be off by thousands.
    const size_t segment = streamSegmentSamples(1, 1);
    int worst = 0, worstRestart = 0;
    size_t worstAt = 0;
    for (size_t i = first; i < out.size(); i += 2) {
        const size_t at = ((i - first) / 2) % count;
        const int error = int(std::lround(std::abs(out[i] - gain * source[at])));
        if (at % segment < ADPCM_FRAME_SAMPLES) {
            worstRestart = std::max(worstRestart, error);
        } else if (error > worst) {
            worst = error;
            worstAt = (i - first) / 2;
        }
    }
    EXPECT_LT(worst, 300) << "at sample " << worstAt << " of " << out.size() / 2;
    EXPECT_LT(worstRestart, 1200);
}

TEST_F(Streams, AOneShotOfOneBlockPlaysOnceAndStops)
{
    LoadStreams({Source("short", 1, 1, 4800)});
    _TBAudioStream* s = Stream("short");
    plAudioCapture(true);
    Play(s);
    Frames(2);
    EXPECT_EQ(s->status, BSTREAMSTATUS_PLAYING);
    EXPECT_EQ(s->currentBlock, BSTREAM_BLOCK_ENDED);
    // The ring's second half comes round after 131,104 bytes: 229,000 samples, 4.8 s.
    Frames(6 * 60);
    EXPECT_EQ(s->status, BSTREAMSTATUS_STOPPED);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].reason, BSOUNDSTREAM_STOPPED);
    EXPECT_EQ(bNoofActiveAudioStreams, 0);
    EXPECT_EQ(s->buffer, nullptr);
    EXPECT_EQ(s->file, nullptr);
    const std::vector<int16_t> out = plAudioTakeCaptured();
    int loud = 0;
    for (size_t i = 0; i < out.size(); i += 2)
        loud += std::abs(out[i]) > 1000;
    // The tone is heard once: of its 4,800 samples, those where |cos| > 1,000 / 5,657.
    EXPECT_NEAR(loud, 4800 * (1 - 2 / M_PI * std::asin(1000.0 / 5657)), 100);
}

TEST_F(Streams, PlayTimeMarkersPausesAndRate)
{
    StreamSource source = Source("marked", 1, 1, 4 * kRate, true);
    source.markers = {{500.0f, "half"}, {1500.0f, "one and a half"}, {3900.0f, "end"}};
    LoadStreams({source});
    _TBAudioStream* s = Stream("marked");
    Play(s);
    Frames(5);
    ASSERT_EQ(s->status, BSTREAMSTATUS_PLAYING);
    Frames(60);   // one second
    ASSERT_EQ(Count(BSOUNDSTREAM_MARKER), 1);
    EXPECT_EQ(heard.back().markerTime, 500.0f);
    // Ten seconds of pause count for nothing.
    bsSetAudioStreamFlags(s, BSTREAMFLAG_PAUSED);
    EXPECT_EQ(s->status, BSTREAMSTATUS_PAUSED);
    const float paused = s->playTime;
    Frames(600);
    bsClearAudioStreamFlags(s, BSTREAMFLAG_PAUSED);
    Frames(1);
    EXPECT_NEAR(s->playTime, paused + 1000.0f / 60, 1.0f);
    EXPECT_EQ(Count(BSOUNDSTREAM_MARKER), 1);
    // The rate: held to 48,000 at most, 0 back to the stream's own; half the
    // rate, half the play time.
    bsSetAudioStreamFrequency(s, 100000);
    int frequency = 0;
    bsGetAudioStreamStatus(s, nullptr, nullptr, &frequency, 0);
    EXPECT_EQ(frequency, 48000);
    bsSetAudioStreamFrequency(s, 24000);
    EXPECT_EQ(s->soundBuffers[0]->voice[0]->ratio, 0x8000u);
    const float before = s->playTime;
    Frames(60);
    EXPECT_NEAR(s->playTime - before, 500.0f, 1.0f);
    bsSetAudioStreamFrequency(s, 0);
    EXPECT_EQ(s->currentFrequency, kRate);
    // Past the pass length (4,000 ms) the time starts again and the markers
    // with it: from about 1,550 ms (a second and three frames of play, half a
    // second's worth at half the rate), three seconds on is 550 ms into the next pass.
    Frames(3 * 60);
    EXPECT_NEAR(s->playTime, 550.0f, 20.0f);
    std::vector<float> times;
    for (const Heard& h : heard)
        if (h.reason == BSOUNDSTREAM_MARKER)
            times.push_back(h.markerTime);
    EXPECT_EQ(times, (std::vector<float>{500.0f, 1500.0f, 3900.0f, 500.0f}));
}

TEST_F(Streams, VolumeAndPanReachTheVoicesByTheirRule)
{
    bsSetSoundMode(BSOUNDMODE_STEREO);
    LoadStreams({Source("pair", 2, 2, 1000), Source("mono", 1, 1, 1000)});
    _TBAudioStream* pair = Stream("pair");
    Play(pair, 0, 255, 255);
    // The pan of this play reaches the voices only through a volume call:
    // they were set from the stored pans (0) when made.
    EXPECT_EQ(plMixPending(pair->soundBuffers[0]->voice[0]).pan, 0);
    EXPECT_EQ(plMixPending(pair->soundBuffers[0]->voice[1]).pan, 127);
    // Pan 0 is p = 255 × 127 / 510 = 63: the left voice weighs 64 (capped),
    // the right 63.
    const int full = bByteToDecibelLUT[255] / 10, right63 = bByteToDecibelLUT[63 * 255 / 64] / 10;
    EXPECT_EQ(plMixPending(pair->soundBuffers[0]->voice[1]).input, full)
        << "the play volume is set on every voice as it is";
    ASSERT_EQ(bsSetAudioStreamVolume(pair, 128, 255, 1), 1);
    // Full right: p = 127; the left voice weighs 0, the right 64.
    EXPECT_EQ(plMixPending(pair->soundBuffers[1]->voice[0]).input, bByteToDecibelLUT[0] / 10);
    EXPECT_EQ(plMixPending(pair->soundBuffers[1]->voice[1]).input, bByteToDecibelLUT[128 * 255 / 256] / 10);
    EXPECT_EQ(plMixPending(pair->soundBuffers[0]->voice[0]).pan, 0) << "track 0 is left alone";
    ASSERT_EQ(bsSetAudioStreamVolume(pair, 255, 0, -1), 1);
    EXPECT_EQ(plMixPending(pair->soundBuffers[0]->voice[0]).input, full);
    EXPECT_EQ(plMixPending(pair->soundBuffers[1]->voice[1]).input, right63);
    // A track outside the stream changes nothing.
    EXPECT_EQ(bsSetAudioStreamVolume(pair, 10, 0, 2), 1);
    int volume = 0;
    bsGetAudioStreamStatus(pair, &volume, nullptr, nullptr, 1);
    EXPECT_EQ(volume, 255);
    // A mono voice takes the pan whole.
    _TBAudioStream* mono = Stream("mono");
    Play(mono, 0, 200, -255);
    bsSetAudioStreamVolume(mono, 200, -255, 0);
    EXPECT_EQ(plMixPending(mono->soundBuffers[0]->voice[0]).pan, 0);
    EXPECT_EQ(plMixPending(mono->soundBuffers[0]->voice[0]).input, bByteToDecibelLUT[200 * 255 / 256] / 10);
    // Sound mode 0 centres everything.
    bsSetSoundMode(BSOUNDMODE_MONO);
    bsSetAudioStreamVolume(pair, 255, 255, -1);
    EXPECT_EQ(plMixPending(pair->soundBuffers[0]->voice[0]).pan, 64);
    EXPECT_EQ(plMixPending(pair->soundBuffers[0]->voice[1]).input, full);
    // Without voices there is nothing to set.
    bsStopAudioStream(mono);
    EXPECT_EQ(bsSetAudioStreamVolume(mono, 1, 0, -1), 0);
}

TEST_F(Streams, EveryVoiceOfAStereoTwoTrackStreamReadsItsOwnTail)
{
    // Three blocks; the last holds one frame per voice past its 32-byte head:
    // 40 bytes, 2 units. The file holds garbage past them.
    StreamSource source = Source("tail", 2, 2, 114631 + 14);
    for (size_t t = 0; t < 2; t++)
        for (size_t v = 0; v < 2; v++)
            for (int16_t& sample : source.tracks[t][v])
                sample = int16_t(sample / int(1 + t * 2 + v));
    StreamBuilt built;
    std::string error;
    ASSERT_TRUE(streamBuild(source, &built, &error));
    std::vector<uint8_t> file;
    ASSERT_TRUE(streamBuildPackage({source}, 2048, &file, &error));
    LoadStreams({source});
    _TBAudioStream* s = Stream("tail");
    const uint32_t blockBytes = 2 * 65536, lastAt = s->dataStart * 2048 + 2 * blockBytes;
    for (uint32_t part = 0; part < 4; part++)
        std::memset(&file[lastAt + part * 32768 + 40], 0x77, 32768 - 40);
    package->fileLength = uint32_t(file.size());
    disc.write("music.gcp", std::string(file.begin(), file.end()));
    Play(s);
    for (int frame = 0; frame < 5 * 60 && !(s->currentBlock == 2 && s->readsInFlight == 0); frame++)
        Frame();
    ASSERT_EQ(s->currentBlock, 2);
    ASSERT_EQ(s->readsInFlight, 0);
    const uint8_t* half = s->buffer + size_t(s->receivingHalf) * blockBytes;
    const uint8_t* written = built.data.data() + 2 * blockBytes;
    for (int part = 0; part < 4; part++) {
        const uint8_t* got = half + part * 32768;
        const uint8_t* want = written + part * 32768;
        EXPECT_EQ(std::memcmp(got, want, 40), 0) << "voice " << part << " has its own frame";
        if (part < 3) {
            EXPECT_NE(std::memcmp(got + 32, want + 32 + 32768, 8), 0) << "voice " << part << " is not the next one";
        }
        size_t nonZero = 0;
        for (size_t i = 72; i < 32768; i++)
            nonZero += got[i] != 0;
        EXPECT_EQ(nonZero, 0u) << "voice " << part << " is cleared past its 2 units";
    }
}

TEST_F(Streams, AFailedReadPausesTheStreamAndStopsItAtTheNextUpdate)
{
    LoadStreams({Source("cut", 1, 1, 3 * 458695)});
    _TBAudioStream* s = Stream("cut");
    // The data goes from the file after the package opened.
    const std::string path = disc.path() + "/music.gcp";
    std::filesystem::resize_file(path, uint64_t(s->dataStart) * 2048 + 1000);
    Play(s);
    for (int frame = 0; frame < 10 && !(s->playFlags & BSTREAMFLAG_READFAILED); frame++) {
        bUpdateBkgLoad();
        while (!bIsBkgWorkerIdle())
            OSYieldThread();
    }
    bUpdateBkgLoad();
    EXPECT_TRUE(Logged("BlockLoadedCallback: Load failed with error 5: Pausing audio stream and flagging for "
                       "termination"))
        << log;
    EXPECT_EQ(s->status, BSTREAMSTATUS_PAUSED);
    EXPECT_TRUE(bsGetAudioStreamFlags(s, BSTREAMFLAG_PAUSED | BSTREAMFLAG_READFAILED));
    bsClearAudioStreamFlags(s, BSTREAMFLAG_PAUSED);
    EXPECT_EQ(s->status, BSTREAMSTATUS_PAUSED) << "a failed stream is not resumed";
    bUpdateMusic();
    EXPECT_EQ(s->status, BSTREAMSTATUS_STOPPED);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].reason, BSOUNDSTREAM_STOPPED);
    EXPECT_EQ(bNoofActiveAudioStreams, 0);
}

TEST_F(Streams, StoppingWaitsOutADiscErrorWithTheVoicesSilent)
{
    LoadStreams({Source("long", 1, 1, 3 * 458695)});
    _TBAudioStream* s = Stream("long");
    Play(s);
    for (int frame = 0; frame < 30 && s->status != BSTREAMSTATUS_PLAYING; frame++)
        Frame();
    ASSERT_EQ(s->status, BSTREAMSTATUS_PLAYING);
    // Frames until a refill has queued the next read, then the cover opens for a while.
    for (int frame = 0; frame < 600 && s->readsInFlight == 0; frame++) {
        Frame();
        plClockAdvance(OSTime(OS_TIMER_CLOCK / 60));
        bkUpdate(BKUPDATE_SOUND);
    }
    ASSERT_EQ(s->readsInFlight, 1);
    AXVPB* voice = s->soundBuffers[0]->voice[0];
    plDiscInjectState(DVD_STATE_COVER_OPEN, 40);
    bUpdateBkgLoad();
    static AXVPB* watched;
    static uint32_t stateSeen;
    watched = voice;
    stateSeen = AX_PB_STATE_RUN;
    bkCreateEvent("_DiskError");
    bkTrapEventCallback("_DiskError", [](char*, char*, void*, void*) { stateSeen = watched->state; }, nullptr);
    bsStopAudioStream(s);
    EXPECT_EQ(stateSeen, AX_PB_STATE_STOP) << "the ring does not repeat while the disc error shows";
    EXPECT_EQ(s->status, BSTREAMSTATUS_STOPPED);
    EXPECT_EQ(s->readsInFlight, 0);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_TRUE(Logged("Closing background load file handle\nNULLing background load file handle\nClosed background "
                       "load file handle"));
    bkDeleteEventTraps("_DiskError");
}

}   // namespace
