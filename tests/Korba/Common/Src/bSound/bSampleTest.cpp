// Samples built by the sample builder, loaded, played on channels and mixed.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Platform/plADPCM.h"
#include "bDisplay/bView.h"
#include "bKernel/bEvent.h"
#include "bKernel/bString.h"
#include "bSound/bSampleStarts.h"
#include "bSoundTestEnv.h"

namespace {

// Fixture for samples on channels. Build makes the file bytes, LoadPackage loads them, a play call
// ties a channel to a voice, and Mix renders that voice. Tests then look at the channel table, at
// the pending mixer settings or at the rendered output.
struct Samples : SoundTest {
    void SetUp() override
    {
        // The base set-up comes first, then the listener is put at identity, so that the positions
        // in the tests are already relative to it.
        SoundTest::SetUp();
        IdentityListener();
    }
    // One second of PCM16 at 32 kHz: long enough to stay playing.
    static std::vector<uint8_t> Long(uint32_t flags = 0, uint16_t group = 0)
    {
        return Build(Tone(32000), SampFormat::PCM16, flags, group);
    }
    // Returns the settings by value, so call it again after each change. The channel must still
    // hold a voice, which it loses once its sample has ended or been stopped.
    static plMixChannel Mixer(int ch) { return plMixPending(bSoundChannel[ch].voice); }
};

TEST_F(Samples, EachFormatLoadsUploadsAndPlaysItsData)
{
    const std::vector<int16_t> tone = Tone(100, 0.3, 12000);
    LoadPackage({{"a.wav", Build(tone, SampFormat::PCM8)},
                 {"b.wav", Build(tone, SampFormat::PCM16)},
                 {"c.wav", Build(tone, SampFormat::ADPCM)}});
    const struct {
        const char* name;
        // The PCM lengths are rounded up to 32 bytes: 100 bytes become 128 and 200 become 224.
        // ADPCM is not rounded: 100 samples are 7 frames of 14 in 56 bytes, then a header byte and
        // one byte for the last two samples, 58 in all.
        uint32_t format, length;
    } cases[] = {{"a.wav", BSAMPLEFORMAT_PCM8, 128}, {"b.wav", BSAMPLEFORMAT_PCM16, 224}, {"c.wav", 0, 58}};
    for (const auto& c : cases) {
        _TBSample* sample = Sample(c.name);
        ASSERT_NE(sample, nullptr) << c.name;
        EXPECT_EQ(sample->format, c.format) << c.name;
        EXPECT_EQ(sample->length, c.length) << c.name;
        // Audio memory is taken in whole 32-byte units whatever the length, so the 58 bytes of
        // ADPCM occupy a multiple of 32 too.
        EXPECT_EQ(sample->aramSize % 32, 0u);
        EXPECT_EQ(sample->uploaded, 1u) << "the transfer's event came at the update";
        EXPECT_EQ(sample->frequency, 32000);
        // Played at the output rate, full left at full volume, each sample comes back.
        bSoundInfo.outputRate = 48000;
        // Frequency and output rate are both 48000, so no resampling alters the samples and they
        // can be compared exactly.
        const int ch = bsPlaySample(sample, 255, -255, 48000, 0);
        // Channel 0 every time round, which also shows that the previous format's channel was
        // given back.
        ASSERT_EQ(ch, 0);
        EXPECT_EQ(Mixer(ch).input, 0) << "full volume at full global volume: 0 dB";
        EXPECT_EQ(Mixer(ch).pan, 0);
        // One mix step is 240 stereo samples, 5 ms at 48000 Hz, so the whole tone of 100 fits in
        // it.
        const std::vector<int16_t> out = Mix(1);
        std::vector<int16_t> expected = tone;
        // ADPCM loses detail, so the expected values are the tone after the same encoding and
        // decoding, not the tone itself.
        if (c.format == BSAMPLEFORMAT_ADPCM) {
            const plAdpcmEncoded encoded = plAdpcmEncode(tone.data(), tone.size(), 0);
            expected = plAdpcmDecodeAll(encoded.data.data(), tone.size(), encoded.coefficients, encoded.start);
        }
        for (size_t i = 0; i < tone.size(); i++) {
            // PCM8 keeps only the high byte: 300 comes back as 256. The shift rounds down, so -1
            // comes back as -256.
            const int want = c.format == BSAMPLEFORMAT_PCM8 ? (expected[i] >> 8) * 256 : expected[i];
            // The output interleaves left and right, so even entries are the left side. The voice
            // starts one sample late, hence i + 1.
            ASSERT_EQ(out[(i + 1) * 2], want) << c.name << " " << i;
        }
        // The tone ends on a sounding sample: its voice runs down to silence over a frame, then goes.
        Mix(1);
        EXPECT_EQ(bsGetChannelStatus(ch), 0) << "the one-shot ended and was reclaimed";
        EXPECT_EQ(bSoundChannel[ch].sample, sample) << "the sample is still named";
    }
    EXPECT_GT(aramHeap.used, 0u);
    // Closing the package deletes its samples, and each must give its audio memory back for the
    // use to fall to 0.
    bkClosePackage(package);
    package = nullptr;
    EXPECT_EQ(aramHeap.used, 0u);
}

TEST_F(Samples, PlayFlagsApplyInTheirOrder)
{
    LoadPackage({{"loop.wav", Long(BSAMPLEFLAG_LOOP)},
                 {"g1.wav", Long(0, 5)},
                 {"g2.wav", Long(0, 5)},
                 {"other.wav", Long()}});
    _TBSample* loop = Sample("loop.wav");
    _TBSample* g1 = Sample("g1.wav");
    _TBSample* g2 = Sample("g2.wav");
    _TBSample* other = Sample("other.wav");
    // Loop: the sample's default combined by exclusive or, then the forcing flags.
    const struct {
        // 0x10 toggles the sample's own loop setting, then 0x20 forces looping on and 0x40 forces
        // it off. In 0x30 the toggle clears the loop and 0x20 sets it again; in 0x50 it stays off,
        // as 0x40 is no second toggle.
        unsigned int flags;
        bool loops;
    } loops[] = {{0, true}, {0x10, false}, {0x40, false}, {0x50, false}, {0x30, true}};
    for (const auto& c : loops) {
        const int ch = bsPlaySample(loop, 200, 0, 0, c.flags);
        ASSERT_GE(ch, 0);
        EXPECT_EQ(bool(bSoundChannel[ch].voice->addr.loopFlag), c.loops) << c.flags;
        bsStopChannel(ch);
    }
    // The first of 0x1, 0x2, 0x4, 0x8 set takes effect.
    const int first = bsPlaySample(g1, 200, 0, 0, 0);
    const AXVPB* before = bSoundChannel[first].voice;
    // With both bits set 0x1 has to win; had 0x2 been looked at first, the play would be refused
    // with -1.
    EXPECT_EQ(bsPlaySample(g1, 200, 0, 0, 0x2 | 0x1), first) << "0x1 stops it and takes its channel";
    EXPECT_NE(bSoundChannel[first].voice, nullptr);
    EXPECT_EQ(before->priority, 15u) << "a voice again, started anew";
    EXPECT_EQ(bsPlaySample(g1, 200, 0, 0, 0x2), -1) << "refused while it plays";
    // g1 and g2 are different samples in group 5, so g1 still playing is enough to refuse g2.
    EXPECT_EQ(bsPlaySample(g2, 200, 0, 0, 0x8), -1) << "refused while its group plays";
    EXPECT_GE(bsPlaySample(other, 200, 0, 0, 0x8), 0) << "another group";
    // Stopping the group frees g1's channel before a channel is chosen, so the new sound lands on
    // that same one.
    EXPECT_EQ(bsPlaySample(g2, 200, 0, 0, 0x4), first) << "0x4 stops the group first";
    EXPECT_EQ(bsStopSample(g2), 1);
    // A channel played again before it was stopped lets its old voice go.
    const int twice = bsPlaySampleOnChannel(40, other, 200, 0, 0, 0);
    AXVPB* old = bSoundChannel[twice].voice;
    ASSERT_EQ(bsPlaySampleOnChannel(40, other, 200, 0, 0, 0), 40);
    // The new play may pick up the very same voice or another one. Either is fine, as long as the
    // old voice is not left running without an owner.
    EXPECT_TRUE(old == bSoundChannel[40].voice || old->priority == 0) << "the old voice is free";
    int held = 0;
    for (int ch = 0; ch < noofSampleChannels; ch++)
        held += bSoundChannel[ch].voice != nullptr;
    // Counts the voices in use and compares them with those held by channels. A voice lost in the
    // replay above would make this number the larger one.
    int busy = 0;
    for (int v = 0; v < AX_MAX_VOICES; v++)
        busy += plAudioVoiceInUse(v);
    EXPECT_EQ(busy, held) << "no voice plays on without a channel";
    bsSetChannelFrequency(40, 0x7FFFFFFF);
    EXPECT_EQ(bSoundChannel[40].voice->ratio, AX_MAX_SRC_RATIO) << "a huge frequency is clamped";
    bsStopChannel(40);
    EXPECT_EQ(bsPlaySampleOnChannel(56, other, 200, 0, 0, 0), -1);
    EXPECT_EQ(bsPlaySampleOnChannel(-1, other, 200, 0, 0, 0), -1);
    // A volume for channel 99 must be ignored, not written past the table. Nothing is checked
    // directly here beyond getting through the call.
    bsSetChannelVolume(99, 3);
    EXPECT_EQ(bsGetChannelStatus(56), 0);
    // 0x400 changes nothing; 0x200 keeps the send silent under the reverb.
    const TBGlobalReverbSetting reverb{3, 255, {}};
    bsEnableGlobalReverb(&reverb);
    // Three plays with equal volume and pan, so that any difference in the mixer comes from their
    // flags alone.
    const int plain = bsPlaySample(other, 128, 0, 0, 0);
    const int marked = bsPlaySample(other, 128, 0, 0, 0x400);
    const int dry = bsPlaySample(other, 128, 0, 0, 0x200);
    EXPECT_EQ(Mixer(plain).input, -60) << "volume 128 x 255 / 256: entry 127, -605, truncated";
    EXPECT_EQ(Mixer(marked).input, Mixer(plain).input);
    EXPECT_EQ(Mixer(plain).auxA, 0);
    EXPECT_EQ(Mixer(dry).auxA, MIX_SILENCE);
    const TBGlobalReverbSetting quieter{3, 0, {}};
    bsEnableGlobalReverb(&quieter);
    EXPECT_EQ(Mixer(plain).auxA, 0) << "an enable does not reach playing channels";
    // Unlike enabling, setting the level does reach channels that are playing: the plain send
    // drops from 0 to -460, while the dry one stays at silence.
    bsSetGlobalReverbLevel(0);
    EXPECT_EQ(Mixer(plain).auxA, -460);
    EXPECT_EQ(Mixer(dry).auxA, MIX_SILENCE);
    // Volumes and pans out of range are clamped where they index the table or reach the mixer.
    bsSetChannelVolume(plain, 300);
    // 300 counts as 255, which at full global volume is 0 dB.
    EXPECT_EQ(Mixer(plain).input, 0);
    bsSetGlobalSampleVolume(-5);
    // A global volume of -5 counts as 0 and selects the first table entry instead of reading in
    // front of the table.
    EXPECT_EQ(Mixer(plain).input, bByteToDecibelLUT[0] / 10);
    bsSetGlobalSampleVolume(255);
    bsSetChannelPan(plain, -1000);
    EXPECT_EQ(Mixer(plain).pan, 0);
    bsSetSoundMode(BSOUNDMODE_MONO);
    EXPECT_EQ(Mixer(plain).pan, 64);
    bsSetChannelPan(plain, 255);
    EXPECT_EQ(Mixer(plain).pan, 64) << "mono centres every pan";
    bsSetSoundMode(BSOUNDMODE_STEREO);
    // The pan of 255 was set during mono, when the mixer showed the centre. It appears now, so the
    // channel keeps its own pan and the sound mode only overrides what the mixer gets.
    EXPECT_EQ(Mixer(plain).pan, 127);
    bsDisableGlobalReverb();
}

// Each voice a play starts is counted under its sample's name, a restart on
// the same channel too; a refused play and a silent positional one start none.
TEST_F(Samples, EachStartedVoiceIsCountedUnderItsSamplesName)
{
    LoadPackage({{"count.wav", Long()}, {"apart.wav", Long()}});
    _TBSample* sample = Sample("count.wav");
    const uint32_t crc = sample->info.crc, apartCrc = Sample("apart.wav")->info.crc;
    // Starts are compared as differences from here, so plays counted earlier under the same names
    // do not matter.
    const uint32_t before = bsSampleStarts(crc), apartBefore = bsSampleStarts(apartCrc);
    const int ch = bsPlaySample(sample, 200, 0, 0, 0);
    ASSERT_GE(ch, 0);
    EXPECT_EQ(bsPlaySampleOnChannel(ch, sample, 200, 0, 0, 0), ch);
    EXPECT_EQ(bsPlaySample(sample, 200, 0, 0, BSAMPLEFLAG_REFUSESAME), -1);
    const float far[3] = {0.0f, 0.0f, 1.0e6f};
    // Far beyond the range of 10, the volume comes to 0 and the call returns -2 without starting a
    // voice.
    EXPECT_EQ(bsPlayPositionalSample(sample, far, 255, 0, 0, 1.0f, 10.0f), -2);
    // The first play and the restart on its channel make two; the refused and the silent one add
    // nothing.
    EXPECT_EQ(bsSampleStarts(crc) - before, 2u);
    EXPECT_EQ(bsSampleStarts(apartCrc), apartBefore);
    EXPECT_EQ(bsSampleStarts(bkStringCRC("never.wav", 0)), 0u);
    bsStopSample(sample);
}

TEST_F(Samples, PositionalVolumeAndPanWorkedByHand)
{
    LoadPackage({{"p.wav", Long()}});
    _TBSample* sample = Sample("p.wav");
    const struct {
        float at[3];
        // Volume is full up to the minimum distance and falls to 0 at the maximum. The pan is the
        // sideways share of the distance x 255, shrunk inside a quarter of the maximum: 0.6 x 100
        // / 250 x 255 = 61.
        int volume, pan;
    } cases[] = {
        {{300, 0, 400}, 142, 153},   // d 500: 255 - trunc(400 x 255 / 900); pan 0.6 x 255
        {{60, 0, 80}, 255, 61},      // d 100, within a quarter of the range: 0.6 x 100 / 250
        {{0, 0, 100}, 255, 0},
        {{-1000, 0, 0}, 0, -255},
    };
    for (const auto& c : cases) {
        int volume = -1, pan = 99;
        CalculatePositionalVolumes(c.at, &volume, &pan, 100.0f, 1000.0f);
        EXPECT_EQ(volume, c.volume) << c.at[0];
        EXPECT_EQ(pan, c.pan) << c.at[0];
    }
    // Squaring 3e38 overflows a float to infinity, and a NaN fails every ordered comparison. Both
    // positions must come out silent and centred.
    const float nan[3] = {std::nanf(""), 0, 0}, huge[3] = {3e38f, 3e38f, 0};
    for (const float* at : {nan, huge}) {
        int volume = -1, pan = 99;
        CalculatePositionalVolumes(at, &volume, &pan, 100.0f, 1000.0f);
        EXPECT_EQ(volume, 0);
        EXPECT_EQ(pan, 0);
    }
    int volume = 0, pan = 0;
    // Equal limits would make the falloff divide by zero. With the maximum raised to 500.1,
    // distance 500 is still at the minimum, so the volume is full.
    CalculatePositionalVolumes(cases[0].at, &volume, &pan, 500.0f, 500.0f);
    EXPECT_EQ(volume, 255) << "min equal to max: max + 0.1";

    const int ch = bsPlayPositionalSample(sample, cases[0].at, 200, 0, 0, 100.0f, 1000.0f);
    ASSERT_GE(ch, 0);
    // The play volume is scaled by the positional one: 200 x 142 = 28400, shifted right by 8, is
    // 110.
    EXPECT_EQ(bSoundChannel[ch].volume, 200 * 142 >> 8);
    // The global volume comes on top: 110 x 255 / 256 truncates to entry 109 of the table.
    EXPECT_EQ(Mixer(ch).input, bByteToDecibelLUT[110 * 255 / 256] / 10);
    // Moves the pan from -255..255 to the mixer's 0..127: 408 x 127 / 510 truncates to 101.
    EXPECT_EQ(Mixer(ch).pan, (153 + 255) * 127 / 510);
    const float far[3] = {5000, 0, 0};
    EXPECT_EQ(bsPlayPositionalSample(sample, far, 200, 0, 0, 100.0f, 1000.0f), -2);
    EXPECT_EQ(bsGetChannelStatus(ch + 1), 0) << "no channel used";
    // The source may come closer later, so a tracking sound takes a channel at volume 0 where the
    // plain positional play returns -2.
    const int tracking = bsPlayTrackingSample(sample, far, 200, 0, 0, nullptr, nullptr, 100.0f, 1000.0f);
    ASSERT_EQ(tracking, ch + 1) << "a tracking sound starts even when silent";
    EXPECT_EQ(bSoundChannel[tracking].volume, 0);
    // It follows its source at the update; detached, it keeps the last position.
    float moving[3] = {300, 0, 400};
    const int follows = bsPlayTrackingSample(sample, moving, 200, 0, 0, nullptr, nullptr, 100.0f, 1000.0f);
    // Changes the array that the channel was given. The channel has to read it again at the
    // update, so the array must stay alive until it is detached.
    moving[0] = 60, moving[2] = 80;
    bsUpdate();
    bsSetListener(nullptr);
    // The source is now at distance 100, the minimum, so the positional volume is 255 and the
    // result 199.
    EXPECT_EQ(bSoundChannel[follows].volume, 200 * 255 >> 8);
    bsDetachChannelPosition(follows);
    moving[0] = 5000;
    bsUpdate();
    // The source moved to 5000 after the detach, so 60 shows that the channel kept its own copy.
    EXPECT_EQ(bSoundChannel[follows].position[0], 60.0f);
}

TEST_F(Samples, BadFilesAreRefusedAndShortDataZeroFilled)
{
    std::vector<uint8_t> good = Build(Tone(40), SampFormat::PCM16);   // 80 bytes of data, 96 in audio memory
    std::vector<uint8_t> adpcm = Build(Tone(40), SampFormat::ADPCM);
    // Patches a 32-bit value into a copy of the file, highest byte first. The file is passed by
    // value, so the good original can be patched again for the next case.
    auto with = [](std::vector<uint8_t> file, size_t at, uint32_t value) {
        for (int i = 0; i < 4; i++)
            file[at + i] = uint8_t(value >> (24 - 8 * i));
        return file;
    };
    std::vector<uint8_t> shortened = good;
    // Keeps the 0x20-byte header and the 80 bytes of real samples but drops the padding up to 96.
    // That is still accepted, while data.wav, one byte shorter, is not.
    shortened.resize(0x20 + 80);
    // Fills the start of audio memory with a marker, so that zeros found after the load must have
    // been written by it.
    std::memset(plARAMBytes() + aramHeap.base, 0xAA, 4096);
    // Each bad file breaks one thing: a header cut at 0x1F bytes, parameters cut short, one sample
    // byte missing, two impossible values in the first word, and an address far outside the data.
    // They come first, so the usable files must load after all the refusals.
    LoadPackage({{"header.wav", std::vector<uint8_t>(good.begin(), good.begin() + 0x1F)},
                 {"params.wav", std::vector<uint8_t>(adpcm.begin(), adpcm.begin() + 0x70)},
                 {"data.wav", std::vector<uint8_t>(good.begin(), good.begin() + 0x20 + 79)},
                 {"huge.wav", with(good, 0, 0xFFFFFFFFu)},
                 {"toobig.wav", with(good, 0, 0x01000000u)},
                 {"address.wav", with(adpcm, 0x20 + 0x14, 0x100000)},
                 {"short.wav", shortened},
                 {"empty.wav", Build({}, SampFormat::PCM16)}});
    for (const char* name : {"header.wav", "params.wav", "data.wav", "huge.wav", "toobig.wav", "address.wav"})
        EXPECT_EQ(Sample(name), nullptr) << name;
    _TBSample* zeroFilled = Sample("short.wav");
    ASSERT_NE(zeroFilled, nullptr);
    ASSERT_NE(zeroFilled->aram, nullptr);
    EXPECT_EQ(zeroFilled->aramSize, 96u);
    // The 16 bytes between the real data and the allocated size; without the fill they would still
    // hold 0xAA and could be heard at the end.
    for (uint32_t i = 80; i < 96; i++)
        EXPECT_EQ(plARAMBytes()[zeroFilled->aram->address + i], 0) << i;
    _TBSample* empty = Sample("empty.wav");
    ASSERT_NE(empty, nullptr);
    // A sample without data still loads, but takes no audio memory and cannot be played.
    EXPECT_EQ(empty->aram, nullptr);
    EXPECT_EQ(bsPlaySample(empty, 255, 0, 0, 0), -1);
}

TEST_F(Samples, ASampleWhoseUploadIsNeverAnnouncedStillDeletes)
{
    // Without this trap nothing receives the event that marks a sample as uploaded, so the flag
    // stays 0 for the whole test.
    bkDeleteEventTraps("_WaveDMA");
    LoadPackage({{"lost.wav", Long()}});
    _TBSample* sample = Sample("lost.wav");
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->uploaded, 0u);
    EXPECT_EQ(bsPlaySample(sample, 255, 0, 0, 0), -1) << "not uploaded";
    bkClosePackage(package);   // deletes it: the wait ends with the request
    package = nullptr;
    EXPECT_EQ(aramHeap.used, 0u);
}

// A one-shot that has ended leaves its channel naming it; deleted, it is
// forgotten there, so that a later play of its group, which looks at every
// channel's sample, reads no freed record.
TEST_F(Samples, ADeletedSampleIsForgottenByTheChannelThatPlayedIt)
{
    LoadPackage({{"short.wav", Build(Tone(50), SampFormat::PCM16, 0, 2)}});
    _TBSample* ended = Sample("short.wav");
    ASSERT_NE(ended, nullptr);
    const int ch = bsPlaySample(ended, 255, 0, 0, 0);
    ASSERT_GE(ch, 0);
    // The first step plays the 50 samples and the second lets the voice run down and go.
    Mix(2);
    EXPECT_EQ(bsGetChannelStatus(ch), 0) << "ended";
    // The channel must still name the ended sample at this point, or the check after the deletion
    // would pass without testing anything.
    ASSERT_EQ(bSoundChannel[ch].sample, ended);
    bkClosePackage(package);
    package = nullptr;
    for (const _TBSoundChannel& channel : bSoundChannel)
        EXPECT_NE(channel.sample, ended);
    LoadPackage({{"long.wav", Long(0, 2)}});
    // Same group 2 as the deleted sample, so the search for sounds to stop would compare groups
    // through any stale pointer left in the table.
    EXPECT_GE(bsPlaySample(Sample("long.wav"), 255, 0, 0, BSAMPLEFLAG_STOPGROUP), 0);
}

// Two tool-built samples, one looping with a reverb send, mixed for one
// second and compared with the stored output within one step a sample.
TEST_F(Samples, OneSecondOfTwoSamplesMatchesTheStoredMix)
{
    // The hum loops, so its 3200 samples last the whole second. The blip plays once at 22050 Hz,
    // about 0.18 seconds, which brings resampling into the mix.
    LoadPackage({{"hum.wav", Build(Tone(3200, 0.05, 6000), SampFormat::ADPCM, BSAMPLEFLAG_LOOP)},
                 {"blip.wav", Build(Tone(4000, 0.4, 9000), SampFormat::PCM8, 0, 0, 22050)}});
    const TBGlobalReverbSetting reverb{13, 180, {}};
    bsEnableGlobalReverb(&reverb);
    ASSERT_EQ(bsPlaySample(Sample("hum.wav"), 200, -120, 0, 0), 0);
    // 40 steps of 240 samples are 0.2 seconds of hum alone; the blip joins there and ends well
    // before the second is over.
    std::vector<int16_t> mixed = Mix(40);
    // 0x200 keeps the blip out of the reverb, so only the hum feeds it.
    ASSERT_EQ(bsPlaySample(Sample("blip.wav"), 255, 200, 0, 0x200), 1);
    const std::vector<int16_t> rest = Mix(160);
    mixed.insert(mixed.end(), rest.begin(), rest.end());
    // 200 steps x 240 samples make 48000, times two for left and right.
    ASSERT_EQ(mixed.size(), 48000u * 2);
    bsDisableGlobalReverb();

    ExpectMixAsStored(mixed, "twosamples.wav");
    // By hand: silence until the hum's first sample, which is 0 (a sine).
    EXPECT_EQ(mixed[0], 0);
    EXPECT_EQ(mixed[1], 0);
}

}   // namespace
