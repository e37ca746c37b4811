// Audio memory, voices, the mixer, the reverb and the frame output.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Platform/plADPCM.h"
#include "Platform/plAudio.h"
#include "Platform/plOS.h"

namespace {

class plAudioTest : public testing::Test {
protected:
    void SetUp() override
    {
        plOSReset();
        AXInit();
        MIXInit();
    }
    void TearDown() override { plOSReset(); }

    static void Completed(uintptr_t request) { reinterpret_cast<ARQRequest*>(request)->owner = 99; }

    // A PCM16 voice over the words at `address`, centred at 0 dB, running.
    static AXVPB* PcmVoice(uint32_t address, const std::vector<int16_t>& words, bool loop, uint32_t ratio = 0x10000)
    {
        uint8_t* aram = plARAMBytes();
        for (size_t i = 0; i < words.size(); i++) {
            aram[address + i * 2] = uint8_t(uint16_t(words[i]) >> 8);
            aram[address + i * 2 + 1] = uint8_t(words[i]);
        }
        AXVPB* voice = AXAcquireVoice(15, nullptr, 0);
        AXPBADDR addr{uint16_t(loop), AX_PB_FORMAT_PCM16, address / 2, uint32_t(address / 2 + words.size() - 1),
                      address / 2};
        AXSetVoiceAddr(voice, &addr);
        AXSetVoiceSrcRatio(voice, ratio);
        MIXInitChannel(voice, 0, 0, MIX_SILENCE, MIX_SILENCE, 0, 127, 0);   // full left
        AXSetVoiceState(voice, AX_PB_STATE_RUN);
        return voice;
    }

    static std::vector<int16_t> Frame()
    {
        std::vector<int16_t> frame(size_t(plAudioFrameSamples()) * 2);
        plAudioMixFrame(frame.data());
        return frame;
    }
};

TEST_F(plAudioTest, CopiesCompleteAtOnceUnlessHeld)
{
    const uint8_t bytes[4] = {1, 2, 3, 4};
    ARQRequest request{};
    ARQPostRequest(&request, 0, ARQ_TYPE_MRAM_TO_ARAM, ARQ_PRIORITY_LOW, reinterpret_cast<uintptr_t>(bytes), 0x8000,
                   4, Completed);
    EXPECT_EQ(request.owner, 99u);
    EXPECT_EQ(std::memcmp(plARAMBytes() + 0x8000, bytes, 4), 0);

    uint8_t back[4] = {};
    plARQHold(true);
    ARQPostRequest(&request, 0, ARQ_TYPE_ARAM_TO_MRAM, ARQ_PRIORITY_LOW, 0x8000, reinterpret_cast<uintptr_t>(back), 4,
                   Completed);
    EXPECT_EQ(request.owner, 0u) << "held pending";
    plARQHold(false);
    EXPECT_EQ(request.owner, 99u);
    EXPECT_EQ(std::memcmp(back, bytes, 4), 0);

    ARQPostRequest(&request, 0, ARQ_TYPE_MRAM_TO_ARAM, ARQ_PRIORITY_LOW, reinterpret_cast<uintptr_t>(bytes),
                   AR_SIZE - 2, 4, Completed);
    EXPECT_EQ(request.owner, 99u) << "refused, but completed";
}

// Audio memory costs the host the pages written, and a reset hands them back
// reading as zeros.
TEST_F(plAudioTest, AudioMemoryIsResidentOnlyWhereWrittenAndResetToZeros)
{
    constexpr size_t kPage = 4096;
    const auto resident = [] {
        std::vector<unsigned char> pages(AR_SIZE / kPage);
        EXPECT_EQ(mincore(plARAMBytes(), AR_SIZE, pages.data()), 0);
        size_t count = 0;
        for (unsigned char page : pages)
            count += page & 1;
        return count;
    };
    plOSReset();
    EXPECT_EQ(resident(), 0u);
    const uint8_t bytes[3] = {7, 8, 9};
    ARQRequest request{};
    ARQPostRequest(&request, 0, ARQ_TYPE_MRAM_TO_ARAM, ARQ_PRIORITY_LOW, reinterpret_cast<uintptr_t>(bytes),
                   0x123456, 3, Completed);
    EXPECT_EQ(plARAMBytes()[0x123457], 8);
    EXPECT_EQ(resident(), 1u);
    plOSReset();
    EXPECT_EQ(resident(), 0u);
    EXPECT_EQ(plARAMBytes()[0x123457], 0);
}

int gDropped = -1;

TEST_F(plAudioTest, HigherPriorityTakesTheLowestVoice)
{
    std::vector<AXVPB*> voices;
    for (int i = 0; i < AX_MAX_VOICES; i++)
        voices.push_back(AXAcquireVoice(i == 10 ? 5 : 15, [](void* v) { gDropped = int(static_cast<AXVPB*>(v)->index); },
                                        uintptr_t(i)));
    EXPECT_EQ(AXAcquireVoice(5, nullptr, 0), nullptr) << "none below 5";
    AXVPB* taken = AXAcquireVoice(20, nullptr, 7);
    ASSERT_EQ(taken, voices[10]);
    EXPECT_EQ(gDropped, 10);
    EXPECT_EQ(taken->userContext, 7u);
    AXFreeVoice(voices[3]);
    EXPECT_EQ(AXAcquireVoice(1, nullptr, 0), voices[3]) << "a free voice at any priority";
}

TEST_F(plAudioTest, PcmVoicePlaysItsSamplesThenStops)
{
    AXVPB* voice = PcmVoice(0x10000, {1000, 2000, 3000}, false);
    const std::vector<int16_t> frame = Frame();
    // One sample late (the voice starts from silence), then the three; the
    // last, mid-wave, runs down to silence over a frame's 160 samples
    // (3000 x 159 / 160 = 2981.25, x 80 / 160 = 1500).
    EXPECT_EQ(frame[0], 0);
    EXPECT_EQ(frame[2], 1000);
    EXPECT_EQ(frame[4], 2000);
    EXPECT_EQ(frame[6], 3000);
    EXPECT_EQ(frame[8], 2981);
    EXPECT_EQ(frame[2 * 83], 1500);
    EXPECT_EQ(frame[3], 0) << "full left";
    EXPECT_EQ(voice->state, uint32_t(AX_PB_STATE_RUN)) << "running down";
    const std::vector<int16_t> next = Frame();
    EXPECT_EQ(next[0], 56) << "3000 x 3 / 160 = 56.25";
    EXPECT_EQ(next[4], 19);
    EXPECT_EQ(next[6], 0);
    EXPECT_EQ(std::count(next.begin(), next.end(), 0), 320 - 3);
    EXPECT_EQ(voice->state, uint32_t(AX_PB_STATE_STOP));
}

// A voice whose data runs on past the end of audio memory plays what lies
// within it, then silence, and stops: a read outside ends its data there,
// in each format read sample by sample (one fetched past the end gives 0).
TEST_F(plAudioTest, AVoiceReadingPastTheEndOfAudioMemoryStopsThere)
{
    for (const uint16_t format : {AX_PB_FORMAT_PCM16, AX_PB_FORMAT_PCM8}) {
        plOSReset();
        AXInit();
        MIXInit();
        uint8_t* aram = plARAMBytes();
        const int16_t words[] = {1000, 2000, 3000};
        const bool wide = format == AX_PB_FORMAT_PCM16;
        const uint32_t first = wide ? AR_SIZE / 2 - 3 : AR_SIZE - 3;   // the samples' addresses
        for (uint32_t i = 0; i < 3; i++) {
            if (wide) {
                aram[(first + i) * 2] = uint8_t(uint16_t(words[i]) >> 8);
                aram[(first + i) * 2 + 1] = uint8_t(words[i]);
            } else {
                aram[first + i] = uint8_t(words[i] / 256);   // 3, 7, 11: x 256 = 768, 1792, 2816
            }
        }
        AXVPB* voice = AXAcquireVoice(15, nullptr, 0);
        const AXPBADDR addr{0, format, first, first + 1000, first};
        AXSetVoiceAddr(voice, &addr);
        MIXInitChannel(voice, 0, 0, MIX_SILENCE, MIX_SILENCE, 0, 127, 0);
        AXSetVoiceState(voice, AX_PB_STATE_RUN);
        const std::vector<int16_t> frame = Frame();
        const int16_t heard[] = {0, int16_t(wide ? 1000 : 768), int16_t(wide ? 2000 : 1792),
                                 int16_t(wide ? 3000 : 2816), 0};
        for (size_t i = 0; i < 5; i++)
            EXPECT_EQ(frame[i * 2], heard[i]) << format << " sample " << i;
        EXPECT_EQ(std::count(frame.begin(), frame.end(), 0), std::ptrdiff_t(frame.size()) - 3) << format;
        EXPECT_EQ(voice->state, uint32_t(AX_PB_STATE_STOP)) << format;
    }
}

// A voice stopped, freed or taken mid-wave: what it last gave each side runs
// down in a straight line over the next frame (160 samples at 32 kHz), from
// the value it was at, and nothing is left after it.
TEST_F(plAudioTest, AVoiceCutOffMidWaveRunsDownOverAFrameWithoutAStep)
{
    enum Cut { kStop, kFree, kTaken };
    for (Cut cut : {kStop, kFree, kTaken}) {
        SCOPED_TRACE(cut);
        AXInit();
        AXVPB* voice = PcmVoice(0x10000, {6000, 6000}, true);   // held at 6000, full left
        MIXSetPan(voice, 64);
        AXRegisterCallback(MIXUpdateSettings);
        const std::vector<int16_t> before = Frame();
        const float left = 6000 * std::cos(64 / 127.0f * 0.5f * float(M_PI));
        const float right = 6000 * std::sin(64 / 127.0f * 0.5f * float(M_PI));
        ASSERT_EQ(before[2 * 159], std::lrint(left));
        ASSERT_EQ(before[2 * 159 + 1], std::lrint(right));
        if (cut == kStop)
            AXSetVoiceState(voice, AX_PB_STATE_STOP);
        else if (cut == kFree)
            AXFreeVoice(voice);
        for (int i = 0; cut == kTaken && i < AX_MAX_VOICES; i++)
            AXAcquireVoice(20, nullptr, 0);   // the last of them takes the sounding voice
        const std::vector<int16_t> after = Frame();
        for (int i = 0; i < 160; i++) {
            EXPECT_NEAR(after[2 * i], left * float(159 - i) / 160, 1.0) << i;
            EXPECT_NEAR(after[2 * i + 1], right * float(159 - i) / 160, 1.0) << i;
        }
        const std::vector<int16_t> silent = Frame();
        EXPECT_EQ(std::count(silent.begin(), silent.end(), 0), 320);
    }
    // A voice that ran out of data and ran down leaves nothing when freed.
    AXInit();
    AXVPB* voice = PcmVoice(0x10000, {3000, 3000}, false);
    Frame();
    Frame();
    ASSERT_EQ(voice->state, uint32_t(AX_PB_STATE_STOP));
    AXFreeVoice(voice);
    const std::vector<int16_t> after = Frame();
    EXPECT_EQ(std::count(after.begin(), after.end(), 0), 320);
}

// A level set while a voice sounds (as a muted sample volume sets every
// channel's to silence) moves there over the next frame, from the gain the
// voice was at, rather than in one step; and back up the same way.
TEST_F(plAudioTest, ALevelChangeMovesOverAFrameWithoutAStep)
{
    AXVPB* voice = PcmVoice(0x10000, {6000, 6000}, true);   // held at 6000, full left
    AXRegisterCallback(MIXUpdateSettings);
    ASSERT_EQ(Frame()[2 * 159], 6000);
    MIXSetInput(voice, -1000);
    const std::vector<int16_t> down = Frame();
    for (int i = 0; i < 160; i++)
        EXPECT_NEAR(down[2 * i], 6000.0 * (159 - i) / 160, 1.0) << i;
    const std::vector<int16_t> silent = Frame();
    EXPECT_EQ(std::count(silent.begin(), silent.end(), 0), 320) << "silent once there";
    MIXSetInput(voice, 0);
    const std::vector<int16_t> up = Frame();
    for (int i = 0; i < 160; i++)
        EXPECT_NEAR(up[2 * i], 6000.0 * (i + 1) / 160, 1.0) << i;
    EXPECT_EQ(Frame()[0], 6000);
}

TEST_F(plAudioTest, LoopingVoiceRepeatsAndHalfRateInterpolates)
{
    PcmVoice(0x10000, {1000, 3000}, true, 0x8000);
    const std::vector<int16_t> frame = Frame();
    const int16_t expected[] = {0, 500, 1000, 2000, 3000, 2000, 1000, 2000, 3000};
    for (size_t i = 0; i < std::size(expected); i++)
        EXPECT_EQ(frame[i * 2], expected[i]) << i;
}

TEST_F(plAudioTest, LevelsAndPanReachTheMixAtTheirGains)
{
    AXVPB* voice = PcmVoice(0x10000, {10000, 10000, 10000, 10000, 10000, 10000}, true);
    MIXSetInput(voice, -60);   // -6 dB
    MIXSetPan(voice, 127);
    EXPECT_EQ(plMixPushed(voice).input, 0) << "pushed only by the frame callback's update";
    AXRegisterCallback(MIXUpdateSettings);
    const std::vector<int16_t> frame = Frame();
    EXPECT_EQ(plMixPushed(voice).input, -60);
    EXPECT_EQ(frame[20], 0);
    EXPECT_NEAR(frame[21], 10000 * std::pow(10.0, -0.3), 1.0);
    EXPECT_EQ(plMixGain(-904), 0.0f);
    EXPECT_EQ(plMixGain(0), 1.0f);

    MIXSetSoundMode(MIX_SOUND_MODE_MONO);
    const std::vector<int16_t> mono = Frame();
    EXPECT_EQ(mono[20], mono[21]) << "mono centres";
    EXPECT_NEAR(mono[20], 10000 * std::pow(10.0, -0.3) * std::sqrt(0.5), 1.0);
}

TEST_F(plAudioTest, AdpcmRoundTripWithinOnePercentOfFullScale)
{
    std::vector<int16_t> wave(700);
    for (size_t i = 0; i < wave.size(); i++)
        wave[i] = int16_t(12000 * std::sin(double(i) * 0.05) + 4000 * std::sin(double(i) * 0.31));
    const plAdpcmEncoded encoded = plAdpcmEncode(wave.data(), wave.size(), 140);
    ASSERT_EQ(encoded.data.size(), 50u * ADPCM_FRAME_BYTES);
    const std::vector<int16_t> back =
        plAdpcmDecodeAll(encoded.data.data(), wave.size(), encoded.coefficients, encoded.start);
    for (size_t i = 0; i < wave.size(); i++)
        ASSERT_NEAR(back[i], wave[i], 328) << i;
    EXPECT_EQ(encoded.loop.history1, back[139]);
    EXPECT_EQ(encoded.loop.history2, back[138]);

    // The voice decodes the same from audio memory, in nibble addresses.
    std::memcpy(plARAMBytes() + 0x20000, encoded.data.data(), encoded.data.size());
    AXVPB* voice = AXAcquireVoice(15, nullptr, 0);
    AXPBADDR addr{0, AX_PB_FORMAT_ADPCM, 0, 0x40000 + plAdpcmNibbleOf(wave.size() - 1), 0x40000 + 2};
    AXSetVoiceAddr(voice, &addr);
    AXPBADPCM adpcm{};
    std::memcpy(adpcm.coefficients, encoded.coefficients, sizeof adpcm.coefficients);
    adpcm.predictorScale = uint16_t(encoded.start.predictorScale);
    AXSetVoiceAdpcm(voice, &adpcm);
    MIXInitChannel(voice, 0, 0, MIX_SILENCE, MIX_SILENCE, 0, 127, 0);
    AXSetVoiceState(voice, AX_PB_STATE_RUN);
    std::vector<int16_t> played;
    while (played.size() < wave.size() + 1) {
        const std::vector<int16_t> frame = Frame();
        for (size_t i = 0; i < frame.size(); i += 2)
            played.push_back(frame[i]);
    }
    for (size_t i = 0; i < wave.size(); i++)
        ASSERT_EQ(played[i + 1], back[i]) << i;
}

// A file's coefficients, scale and history at their extremes take the sum
// past 32 bits: the sample still clamps to the side the sum lies on.
TEST(plAdpcm, ExtremeCoefficientsClampInsteadOfWrapping)
{
    const struct {
        int16_t c1, c2;
        int history, nibble, expected;
    } cases[] = {
        {32767, 32767, 32767, 7, 32767},     // 7 x 2^15 x 2^11 + 2 x 32767^2: past 2^31
        {-32768, -32768, 32767, 8, -32768},  // -8 x 2^15 x 2^11 - 2 x 32768 x 32767
        {32767, 0, -32768, 0, -32768},
    };
    for (const auto& c : cases) {
        int16_t coefficients[16] = {};
        coefficients[14] = c.c1;
        coefficients[15] = c.c2;
        plAdpcmState state{0x7F, c.history, c.history};   // predictor 7, scale 2^15
        EXPECT_EQ(plAdpcmDecode(state, coefficients, c.nibble), c.expected) << c.c1 << " " << c.nibble;
    }
}

TEST_F(plAudioTest, ReverbTakesItsBuffersThroughTheHooksAndRings)
{
    static int allocations = 0;
    AXFXSetHooks([](unsigned long size) -> void* { allocations++; return std::malloc(size); },
                 [](void* p) { allocations--; std::free(p); });
    AXFX_REVERBSTD reverb{1.0f, 0.0f, 0.0f, 0.5f, 1.0f, 0, nullptr};
    ASSERT_EQ(AXFXReverbStdInit(&reverb), 1);
    EXPECT_EQ(allocations, 1);
    AXRegisterAuxACallback(AXFXReverbStdCallback, &reverb);
    AXVPB* voice = PcmVoice(0x10000, {20000, -20000}, false);
    MIXSetAuxA(voice, 0);
    AXRegisterCallback(MIXUpdateSettings);
    Frame();
    bool tail = false;
    for (int f = 0; f < 10; f++)
        for (int16_t value : Frame())
            tail = tail || value != 0;
    EXPECT_TRUE(tail) << "the reverb rings on after the voice";
    AXRegisterAuxACallback(nullptr, nullptr);
    AXFXReverbStdShutdown(&reverb);
    EXPECT_EQ(allocations, 0);
}

TEST_F(plAudioTest, HeadlessFramesFollowTheClockIntoTheWav)
{
    const std::string path = testing::TempDir() + "plAudioTest.wav";
    AISetDSPSampleRate(AI_SAMPLERATE_48KHZ);
    ASSERT_TRUE(plAudioDumpTo(path));
    AIInit();
    PcmVoice(0x10000, {100, 200, 300, 400}, true);
    plClockAdvance(OS_TIMER_CLOCK / 100);   // two frames
    plAudioDumpTo("");
    std::ifstream file(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 44u + 2 * 240 * 4);
    EXPECT_EQ(std::memcmp(bytes.data(), "RIFF", 4), 0);
    EXPECT_EQ(bytes[24] | bytes[25] << 8 | bytes[26] << 16, 48000);
    EXPECT_EQ(bytes[40] | bytes[41] << 8, 2 * 240 * 4);
    EXPECT_EQ(int16_t(bytes[48] | bytes[49] << 8), 100) << "second stereo sample, left";
    std::filesystem::remove(path);
}

// The mixer's output, to the bit, over a scene of every kind of voice: the
// three formats, looping and running out, rates from half to nearly three
// times the output's, pans across, sends to bus A (whose buffers the aux
// callback sees and halves) and to bus B, stereo and mono. The hash was taken
// of the plain sample-at-a-time mixer this one replaced, then again once the
// voices whose data ends mid-wave ran down over an audio frame: the two
// outputs differ only in the 240 samples after each of the six ends.
uint64_t gAuxHash = 0;

uint64_t Fnv(uint64_t hash, const void* bytes, size_t count)
{
    for (size_t i = 0; i < count; i++)
        hash = (hash ^ static_cast<const uint8_t*>(bytes)[i]) * 0x100000001B3ull;
    return hash;
}

TEST_F(plAudioTest, TheMixGivesTheSameSamplesToTheBit)
{
    AISetDSPSampleRate(AI_SAMPLERATE_48KHZ);
    const uint32_t ratios[] = {0x8000, 0xAAAA, 0x10000, 0x18000, 0x2F123, 0xAAAB};
    uint32_t address = 0x10000;
    for (int v = 0; v < 24; v++) {
        std::vector<int16_t> wave(700 + 37 * size_t(v));
        for (size_t i = 0; i < wave.size(); i++)
            wave[i] = int16_t(9000 * std::sin(double(i) * (0.03 + 0.007 * v)) + 3000 * std::sin(double(i) * 0.4));
        const bool loop = v % 4 != 3;
        AXVPB* voice = AXAcquireVoice(15, nullptr, 0);
        uint8_t* aram = plARAMBytes() + address;
        AXPBADDR addr{};
        if (v % 3 == 0) {
            const plAdpcmEncoded encoded = plAdpcmEncode(wave.data(), wave.size(), 0);
            std::memcpy(aram, encoded.data.data(), encoded.data.size());
            addr = {uint16_t(loop), AX_PB_FORMAT_ADPCM, address * 2 + 2,
                    address * 2 + plAdpcmNibbleOf(wave.size() - 1), address * 2 + 2};
            AXPBADPCM adpcm{};
            std::memcpy(adpcm.coefficients, encoded.coefficients, sizeof adpcm.coefficients);
            adpcm.predictorScale = uint16_t(encoded.start.predictorScale);
            AXSetVoiceAdpcm(voice, &adpcm);
            const AXPBADPCMLOOP adpcmLoop{uint16_t(encoded.loop.predictorScale), int16_t(encoded.loop.history1),
                                          int16_t(encoded.loop.history2)};
            AXSetVoiceAdpcmLoop(voice, &adpcmLoop);
            address += uint32_t(encoded.data.size());
        } else if (v % 3 == 1) {
            for (size_t i = 0; i < wave.size(); i++) {
                aram[i * 2] = uint8_t(uint16_t(wave[i]) >> 8);
                aram[i * 2 + 1] = uint8_t(wave[i]);
            }
            addr = {uint16_t(loop), AX_PB_FORMAT_PCM16, address / 2, uint32_t(address / 2 + wave.size() - 1),
                    address / 2};
            address += uint32_t(wave.size() * 2);
        } else {
            for (size_t i = 0; i < wave.size(); i++)
                aram[i] = uint8_t(wave[i] >> 8);
            addr = {uint16_t(loop), AX_PB_FORMAT_PCM8, address, uint32_t(address + wave.size() - 1), address};
            address += uint32_t(wave.size());
        }
        address = (address + 31) & ~31u;
        AXSetVoiceAddr(voice, &addr);
        AXSetVoiceSrcRatio(voice, ratios[v % 6]);
        MIXInitChannel(voice, 0, -10 * v, v % 2 ? -150 : MIX_SILENCE, v % 5 == 0 ? -90 : MIX_SILENCE, v * 127 / 23,
                       127, v % 7 == 0 ? -30 : 0);
        AXSetVoiceState(voice, AX_PB_STATE_RUN);
    }
    gAuxHash = 0xCBF29CE484222325ull;
    AXRegisterAuxACallback(
        [](float* left, float* right, int samples, void*) {
            gAuxHash = Fnv(gAuxHash, left, sizeof(float) * size_t(samples));
            gAuxHash = Fnv(gAuxHash, right, sizeof(float) * size_t(samples));
            for (int i = 0; i < samples; i++)
                left[i] *= 0.5f, right[i] *= 0.5f;
        },
        nullptr);
    uint64_t hash = 0xCBF29CE484222325ull;
    for (int f = 0; f < 300; f++) {
        MIXSetSoundMode(f >= 200 && f < 250 ? MIX_SOUND_MODE_MONO : MIX_SOUND_MODE_STEREO);
        const std::vector<int16_t> frame = Frame();
        hash = Fnv(hash, frame.data(), frame.size() * sizeof(int16_t));
    }
    AXRegisterAuxACallback(nullptr, nullptr);
    EXPECT_EQ(hash, 0x5F1B2FD2A9D5B8ECull);
    EXPECT_EQ(gAuxHash, 0xE22B23924ED19B28ull);
}

// In a window with no sound device to be had, the output says so once on
// standard error and runs on, mixing as before.
TEST_F(plAudioTest, WithoutASoundDeviceItSaysSoOnceAndRunsSilent)
{
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    plClockSetVirtual(false);
    testing::internal::CaptureStderr();
    AIInit();
    AIQuit();
    AIInit();   // started again: not said again
    AIQuit();
    const std::string said = testing::internal::GetCapturedStderr();
    plClockSetVirtual(true);
    unsetenv("SDL_AUDIODRIVER");
    EXPECT_EQ(said, "sound: no audio device, running silent\n");
    PcmVoice(0x10000, {700, 700}, true);
    EXPECT_EQ(Frame()[2], 700) << "the mix goes on";
}

// Two buffers of 100 frames that the callback programs in turn, as a movie
// player does: A holds 1 and -1, B 2 and -2.
struct DmaBuffers {
    int16_t a[200], b[200];
    int calls = 0;
};
DmaBuffers gDma;

void DmaAlternate()
{
    ++gDma.calls;
    AIInitDMA(AIGetDMAStartAddr() == gDma.a ? gDma.b : gDma.a, sizeof gDma.a);
    AIStartDMA();   // running already: changes nothing
}

TEST_F(plAudioTest, TheDmaPlaysProgrammedBuffersInPlaceOfTheMix)
{
    for (int i = 0; i < 100; ++i) {
        gDma.a[2 * i] = 1, gDma.a[2 * i + 1] = -1;
        gDma.b[2 * i] = 2, gDma.b[2 * i + 1] = -2;
    }
    gDma.calls = 0;
    AISetDSPSampleRate(AI_SAMPLERATE_48KHZ);
    plAudioCapture(true);
    AIInit();
    PcmVoice(0x10000, {500, 500, 500, 500}, true);   // mixed, but not heard while the DMA plays
    EXPECT_EQ(AIRegisterDMACallback(DmaAlternate), plAudioOwnOutput);
    plClockAdvance(OS_TIMER_CLOCK / 200);   // a frame before the DMA starts: silence
    AIInitDMA(gDma.a, sizeof gDma.a);
    AIStartDMA();
    plClockAdvance(OS_TIMER_CLOCK / 200);   // 240 frames: A, B, then 40 of A
    std::vector<int16_t> frames = plAudioTakeCaptured();
    ASSERT_EQ(frames.size(), 2u * 2 * 240);
    EXPECT_EQ(frames[0], 0);
    EXPECT_EQ(frames[2 * 239], 0);
    const int16_t* second = frames.data() + 2 * 240;
    EXPECT_EQ(second[0], 1);
    EXPECT_EQ(second[1], -1);
    EXPECT_EQ(second[2 * 99], 1);
    EXPECT_EQ(second[2 * 100], 2);
    EXPECT_EQ(second[2 * 199 + 1], -2);
    EXPECT_EQ(second[2 * 200], 1);
    EXPECT_EQ(second[2 * 239], 1);
    EXPECT_EQ(gDma.calls, 3);   // at each start: A, B, A

    // The own output back: the voices are heard again.
    EXPECT_EQ(AIRegisterDMACallback(plAudioOwnOutput), DmaAlternate);
    plClockAdvance(OS_TIMER_CLOCK / 200);
    frames = plAudioTakeCaptured();
    ASSERT_EQ(frames.size(), 2u * 240);
    EXPECT_EQ(frames[2 * 10], 500);
    EXPECT_EQ(gDma.calls, 3);
}

}   // namespace
