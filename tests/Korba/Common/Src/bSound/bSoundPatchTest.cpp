// Sound banks built by the bank builder, their patches played, updated,
// culled and stopped.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "bDisplay/bView.h"
#include "bMaths/bMathsScalar.h"
#include "bSoundTestEnv.h"
#include "bankbuild/bank.h"

namespace {

// Each test builds a bank from source text, opens it in a memory package, then drives the patches
// by hand: time moves only through At, so every start, end and free falls on a known update. Tests
// read the instance arrays and channel records directly to check states between those updates.
struct Patches : SoundTest {
    void SetUp() override
    {
        SoundTest::SetUp();
        IdentityListener();
    }

    // Two seconds of tone at 32 kHz: "tone.wav" one-shot, "loop.wav" looping.
    static std::vector<MemoryPackageEntry> Samples()
    {
        return {{"tone.wav", "SAMP", Build(Tone(64000), SampFormat::PCM16)},
                {"loop.wav", "SAMP", Build(Tone(64000), SampFormat::PCM16, BSAMPLEFLAG_LOOP)}};
    }

    // The info callback answers for whatever name it is given, so a source naming a sample that is
    // in no package still builds. Its 2000 ms at 32000 Hz agrees with the 64000 samples of the
    // tones from Samples.
    static std::vector<uint8_t> Bank(const std::string& source)
    {
        std::string error;
        auto info = [](const std::string&, float* length, uint32_t* frequency) {
            *length = 2000;
            *frequency = 32000;
            return true;
        };
        std::vector<uint8_t> bank = bankBuild(source, info, &error);
        EXPECT_FALSE(bank.empty()) << error;
        return bank;
    }

    // Entries are taken by value because the bank is appended after the samples. A failed
    // assertion here leaves only Load, not the calling test, so the test runs on with no package.
    void Load(const std::string& source, std::vector<MemoryPackageEntry> entries = Samples())
    {
        entries.push_back({"bank.sbk", "SBNK", Bank(source)});
        package = OpenMemoryPackage(entries, 0x5A00, "sounds.gcp");
        ASSERT_NE(package, nullptr);
        bUpdateARAM();
    }

    // Gives null when no patch of that name is registered, which several tests use as their check
    // that a bank was refused or has gone.
    _TBSoundPatch* Patch(const char* name)
    {
        return bkFindSoundPatchByCRC(bkStringCRC(name, 0), 0, BRESOURCEGROUP_ANY, 0);
    }

    // Runs the patches at the time, in milliseconds.
    int At(unsigned int ms) { return bUpdateSoundPatches(ms); }

    // Skips free slots, since one may still hold the id of an earlier play. Finished parts are
    // included until the update that frees them. The pointers go into the global instance array,
    // so they show later changes and should be fetched again once a part may have been freed.
    static std::vector<const _TBSoundPartInstance*> PartsOf(unsigned int id)
    {
        std::vector<const _TBSoundPartInstance*> parts;
        for (const _TBSoundPartInstance& inst : bPlayingParts)
            if (inst.state != BPATCHSTATE_FREE && inst.id == id)
                parts.push_back(&inst);
        return parts;
    }
};

TEST_F(Patches, ThePitchShiftUsesItsTableClampedAndInterpolated)
{
    EXPECT_FLOAT_EQ(bSoundPatchShiftPitch(1000, 12), 2000);
    EXPECT_FLOAT_EQ(bSoundPatchShiftPitch(1000, -30), 250) << "clamped to two octaves down";
    EXPECT_FLOAT_EQ(bSoundPatchShiftPitch(1000, 30), 4000);
    // The tolerance tells linear interpolation from the exact power: halfway between 1 and
    // 1.059463 gives 1029.73, whereas 2 to the power 0.5/12 would give 1029.30.
    EXPECT_NEAR(bSoundPatchShiftPitch(1000, 0.5f), 1000 * (1 + 1.059463f) / 2, 0.01);
    EXPECT_NEAR(bSoundPatchShiftPitch(1000, -0.5f), 1000 * (1 + 0.943874f) / 2, 0.01);
    EXPECT_FLOAT_EQ(bSoundPatchShiftPitch(1000, std::nanf("")), 1000) << "no interval, no shift";
    EXPECT_FLOAT_EQ(bInterpolatePitch(-std::nanf("")), 1);
    // The table holds one ratio per semitone with no shift at index 24: entry 0 is 0.25, entry 24
    // is 1 and entry 36 is 2.
    for (int k = 0; k < BSOUND_PITCH_LOOKUPS; k++)
        EXPECT_NEAR(pitchShiftLookups[k], std::pow(2.0, (k - 24) / 12.0), 1e-5) << k;
}

TEST_F(Patches, TheBankRegistersItsPatchesWithTheirRecords)
{
    Load(R"(group 7
patch hum parts priority 4 exclusivity 1 noreverb
part tone.wav volume 200 pitch -15 pan 30 vary 5 6 7 direction 0 2 1 semitones random 0x12 range 3 length 500 frequency 22050
envelope volume rate 2 depth 0.25 delay 10 wave triangle reversed oscillator points 0 1 0.5 0.5 1 0
part missing.wav
patch seq sequence
track start 100 volume 128
step delay 10 20
event 5 silent 3 choices hum
event 7 choices hum nothing
)");
    _TBSoundPatch* hum = Patch("hum");
    ASSERT_NE(hum, nullptr);
    EXPECT_EQ(hum->info.type, BRESOURCETYPE_SOUNDPATCH);
    EXPECT_EQ(hum->info.group, 7);
    EXPECT_EQ(hum->kind, BSOUNDPATCH_PARTS);
    EXPECT_EQ(hum->flags, BSOUNDPATCHFLAG_NOREVERB);
    EXPECT_EQ(hum->exclusivity, 1);
    EXPECT_EQ(hum->priority, 4);
    ASSERT_EQ(hum->count, 2u);
    const _TBSoundPart& part = hum->parts[0];
    EXPECT_EQ(part.sample, bkFindSampleByCRC(bkStringCRC("tone.wav", 0), 0, BRESOURCEGROUP_ANY, 0));
    // The part itself stays in the count of two; only its sample pointer is null, so code that
    // plays parts has to check for it.
    EXPECT_EQ(hum->parts[1].sample, nullptr) << "a sample not found leaves the part without one";
    EXPECT_EQ(part.volume, 200);
    EXPECT_EQ(part.pitch, -15);
    EXPECT_EQ(part.pan, 30);
    EXPECT_EQ(part.flags, 0x13);
    // The three numbers after vary and after direction each have pitch in the middle: 6 out of 5 6
    // 7, and 2 out of 0 2 1.
    EXPECT_EQ(part.pitchVariation, 6);
    EXPECT_EQ(part.pitchDirection, 2);
    EXPECT_EQ(part.pitchRange, 3);
    EXPECT_EQ(part.length, 500);
    EXPECT_EQ(part.frequency, 22050u);
    ASSERT_NE(part.envelope[0], nullptr);
    EXPECT_EQ(part.envelope[1], nullptr);
    // Bit 0x1000 marks a curve of points, 0x800 the oscillator, 0x100 the reversed wave, and the
    // low value 3 selects the triangle.
    EXPECT_EQ(part.envelope[0]->flags, 0x1000 | 0x800 | 0x100 | 3);
    ASSERT_EQ(part.envelope[0]->numPoints, 3);
    // Points lie flat as pairs of position and value, so index 3 is the value of the second point,
    // and three points take six floats.
    EXPECT_EQ(part.envelope[0]->points[3], 0.5f);
    EXPECT_EQ(part.envelope[0]->oscillatorDelay, 10);

    _TBSoundPatch* seq = Patch("seq");
    ASSERT_NE(seq, nullptr);
    ASSERT_EQ(seq->count, 1u);
    const _TBSoundTrack& track = seq->tracks[0];
    EXPECT_EQ(track.startTime, 100);
    EXPECT_EQ(track.volume, 128);
    ASSERT_EQ(track.numSteps, 1u);
    ASSERT_EQ(track.steps[0].numEvents, 2u);
    EXPECT_EQ(track.steps[0].maxDelay, 20);
    const _TBSoundEvent& second = track.steps[0].events[1];
    EXPECT_EQ(track.steps[0].events[0].silentChoices, 3);
    EXPECT_EQ(track.steps[0].events[0].choices[0], hum);
    EXPECT_EQ(second.time, 7);
    ASSERT_EQ(second.numChoices, 2);
    EXPECT_EQ(second.choices[0], hum);
    // Choices are resolved to patch pointers when the bank loads. An unknown name keeps its place
    // as a null choice, so numChoices stays 2 and the odds are not changed.
    EXPECT_EQ(second.choices[1], nullptr) << "a name registered nowhere before the sequence";
}

TEST_F(Patches, ABankWithATableOutsideItIsRefusedAndRegistersNothing)
{
    // A small bank that still has one of every table: parts, an envelope, points, a track, a step,
    // an event and a choice. Each case below damages one place in a copy of it.
    const std::vector<uint8_t> good = Bank(R"(patch a parts
part tone.wav
envelope pitch points 0 0 1 1
patch b sequence
track
step
event 0 choices a
)");
    // Writes a big-endian word, the byte order of the bank. The bank comes in by value, so the
    // good one stays intact for the next case.
    auto put32 = [](std::vector<uint8_t> bank, size_t at, uint32_t value) {
        for (int i = 0; i < 4; i++)
            bank[at + i] = uint8_t(value >> (24 - 8 * i));
        return bank;
    };
    auto get32 = [&](size_t at) {
        return uint32_t(good[at]) << 24 | uint32_t(good[at + 1]) << 16 | uint32_t(good[at + 2]) << 8 | good[at + 3];
    };
    const uint32_t end = uint32_t(good.size());
    // Patch records start at 0x40 and take 52 bytes each, with the offset of their table at 0x24
    // and its count at 0x28. The part offset of patch a is thus read at 0x64 and the track offset
    // of patch b at 0x98.
    const uint32_t partsAt = get32(0x40 + 0x24), tracksAt = get32(0x40 + 52 + 0x24);
    const uint32_t envelopeAt = get32(partsAt + 8);
    // Offsets such as end - 4 start inside the bank, but the record there would run past it, so
    // checking the start alone is not enough. A count of 0x40000000 times a record size divisible
    // by four wraps to 0 in 32 bits. The word at end - 8 holds two 16-bit counts, silent then
    // choices: 0x0000FFFF makes the choices -1, and 0xFFFF0001 makes the silent count -1.
    const struct {
        const char* what;
        std::vector<uint8_t> bank;
    } cases[] = {
        {"cut inside its header", std::vector<uint8_t>(good.begin(), good.begin() + 0x30)},
        {"cut inside its last event", std::vector<uint8_t>(good.begin(), good.end() - 2)},
        {"too many patches", put32(good, 0x24, 0x10000000)},
        {"patches past the end", put32(good, 0x30, end - 8)},
        {"parts past the end", put32(good, 0x40 + 0x24, end)},
        {"an envelope past the end", put32(good, partsAt + 8, end - 4)},
        {"points past the end", put32(good, envelopeAt + 8, end - 4)},
        {"too many tracks", put32(good, 0x40 + 52 + 0x28, 0x40000000)},
        {"steps past the end", put32(good, tracksAt, end)},
        {"a negative choice count", put32(good, end - 8, 0x0000FFFF)},
        {"a negative silent count", put32(good, end - 8, 0xFFFF0001)},
    };
    for (const auto& c : cases) {
        std::vector<MemoryPackageEntry> entries = Samples();
        entries.push_back({"bank.sbk", "SBNK", c.bank});
        package = OpenMemoryPackage(entries, 0x5A00, "sounds.gcp");
        // A refused bank does not fail the package that carries it: the package still opens.
        ASSERT_NE(package, nullptr);
        EXPECT_EQ(bkFindResourceByCRC(BRESOURCETYPE_SOUNDBANK, bkStringCRC("bank.sbk", 0), 0, BRESOURCEGROUP_ANY, 0),
                  nullptr)
            << c.what;
        // Some cases damage only patch b, yet a must be absent too: the whole bank has to be
        // checked before its first patch is registered.
        EXPECT_EQ(Patch("a"), nullptr) << c.what;
        EXPECT_EQ(Patch("b"), nullptr) << c.what;
        EXPECT_TRUE(Logged("bLoadSoundBankByCRC")) << c.what;
        // Cleared so that the next case has to log its own refusal and cannot pass on this one's
        // message.
        log.clear();
        bkClosePackage(package);
        package = nullptr;
    }
}

TEST_F(Patches, PlaysShareAnIdThatWrapsPastZero)
{
    Load("patch two parts\npart tone.wav\npart loop.wav\npatch none parts\npart missing.wav\n");
    // Starts the handle at its last value, so the next play has to wrap. Id 0 means that nothing
    // was played, which is why the handle goes on to 1.
    bSoundPartHandle = 0xFFFFFFFFu;
    int counter = 0;
    EXPECT_EQ(bsPlaySoundPatch(Patch("two"), 255, 0, 0, 0, nullptr, &counter), 0xFFFFFFFFu);
    EXPECT_EQ(bSoundPartHandle, 1u);
    EXPECT_EQ(PartsOf(0xFFFFFFFFu).size(), 2u);
    EXPECT_EQ(bsPlaySoundPatch(Patch("none"), 255, 0, 0, 0, nullptr, nullptr), 0u) << "no part has a sample";
    EXPECT_EQ(bSoundPartHandle, 2u) << "the handle advances all the same";
    // Playing only sets the instances up. The counter moves when an update starts the parts, so it
    // is still 0 here.
    EXPECT_EQ(counter, 0);
    EXPECT_EQ(At(0), 2);
    EXPECT_EQ(counter, 2) << "each part that started";
    // Status 2 means playing, 3 paused, and 0 that nothing with this id is left.
    EXPECT_EQ(bsGetSoundPatchIDStatus(0xFFFFFFFFu), 2);
    const int channel = PartsOf(0xFFFFFFFFu)[0]->channel;
    EXPECT_EQ(bsGetChannelStatus(channel), BCHANNEL_PLAYING);
    EXPECT_NE(bSoundChannel[channel].attributes & BCHANNELATTR_PATCH, 0u);
    EXPECT_EQ(bsStopSoundPatch(0xFFFFFFFFu), 2);
    // Stopping takes back what starting added, so the caller's counter follows the number of its
    // parts still sounding.
    EXPECT_EQ(counter, 0);
    // Stopped before its first update, a part was never counted.
    const unsigned early = bsPlaySoundPatch(Patch("two"), 255, 0, 0, 0, nullptr, &counter);
    EXPECT_EQ(bsStopSoundPatch(early), 2);
    EXPECT_EQ(counter, 0);
    EXPECT_EQ(bNumPlayingParts, 0);
    EXPECT_EQ(bsGetChannelStatus(channel), BCHANNEL_IDLE);
    EXPECT_EQ(bSoundChannel[channel].attributes & BCHANNELATTR_PATCH, 0u);
}

TEST_F(Patches, EdgeCasesOfPlaying)
{
    Load(R"(patch once parts exclusivity 1
part tone.wav length 100
patch flat parts
part tone.wav volume 100
envelope volume points 0.5 50
patch looping parts
part loop.wav length 100
envelope volume points 0 0 1 255
patch empty parts
part tone.wav length 0
patch deaf parts
part tone.wav frequency 0
)");
    // Exclusivity 1: the second play of the frame is refused while the first plays.
    const unsigned a = bsPlaySoundPatch(Patch("once"), 255, 0, 0, 0, nullptr, nullptr);
    const unsigned b = bsPlaySoundPatch(Patch("once"), 255, 0, 0, 0, nullptr, nullptr);
    EXPECT_EQ(At(1000), 1);
    EXPECT_EQ(bsGetSoundPatchIDStatus(a), 2);
    EXPECT_EQ(bsGetSoundPatchIDStatus(b), 0);
    // A one-shot part ends when its progress reaches 1, and is freed a frame later.
    At(1099);
    // The part started at 1000 with a length of 100 ms, so at 1099 its progress is 0.99 and at
    // 1100 it is 1.
    EXPECT_EQ(PartsOf(a)[0]->state, BPATCHSTATE_PLAYING);
    At(1100);
    EXPECT_EQ(PartsOf(a)[0]->state, BPATCHSTATE_FINISHED);
    At(1101);
    EXPECT_EQ(bsGetSoundPatchIDStatus(a), 0);

    // A one-point curve matches no interval: the volume stays at the base.
    const unsigned flat = bsPlaySoundPatch(Patch("flat"), 256, 0, 0, 0, nullptr, nullptr);
    At(2000);
    At(2500);
    // The play volume of 256 leaves the base untouched, 100 x 256 >> 8 = 100. Had the lone point's
    // value been used, the volume would have been scaled down by 50 / 255.
    EXPECT_EQ(PartsOf(flat)[0]->volume, 100);

    // A looping part restarts its envelope at the end.
    const unsigned loop = bsPlaySoundPatch(Patch("looping"), 256, 0, 0, 0, nullptr, nullptr);
    At(3000);
    At(3050);
    // Halfway through its 100 ms the curve gives 127.5, so a base of 255 comes to 255 x 127.5 /
    // 255, truncated to 127.
    EXPECT_EQ(PartsOf(loop)[0]->volume, 127);
    At(3100);
    EXPECT_EQ(PartsOf(loop)[0]->state, BPATCHSTATE_PLAYING);
    EXPECT_EQ(PartsOf(loop)[0]->progress, 0) << "restarted";
    EXPECT_EQ(PartsOf(loop)[0]->volume, 0);
    // Pausing freezes the envelope and the channel.
    At(3150);
    EXPECT_EQ(bsPauseSoundPatch(loop, 1), 1);
    EXPECT_EQ(bsGetSoundPatchIDStatus(loop), 3);
    const int ch = PartsOf(loop)[0]->channel;
    EXPECT_EQ(bsGetChannelStatus(ch), BCHANNEL_PAUSED);
    At(3170);
    EXPECT_EQ(bsPauseSoundPatch(loop, 0), 1);
    At(3170);
    // The part had run 50 ms when it was paused at 3150. Counting the 20 ms of the pause would
    // give 70.
    EXPECT_EQ(PartsOf(loop)[0]->elapsedTime, 50) << "the paused time does not count";
    EXPECT_EQ(bsGetChannelStatus(ch), BCHANNEL_PLAYING);
    bsStopAllSoundPatches();

    // A part of length or base frequency 0 ends at its first update.
    for (const char* name : {"empty", "deaf"}) {
        int counter = 0;
        const unsigned id = bsPlaySoundPatch(Patch(name), 255, 0, 0, 0, nullptr, &counter);
        At(4000);
        EXPECT_EQ(PartsOf(id)[0]->state, BPATCHSTATE_FINISHED) << name;
        At(4001);
        EXPECT_EQ(bsGetSoundPatchIDStatus(id), 0) << name;
        // Whether or not such a part is counted for a moment, the caller must not be left with a
        // counter that never returns to 0.
        EXPECT_EQ(counter, 0) << name;
    }
}

TEST_F(Patches, ThePlayVolumeActsTwiceOnAPlainPatch)
{
    Load("patch hum parts\npart loop.wav volume 255 pan -40\n");
    const unsigned id = bsPlaySoundPatch(Patch("hum"), 128, 100, 0, 0, nullptr, nullptr);
    At(0);
    const _TBSoundPartInstance& inst = *PartsOf(id)[0];
    EXPECT_EQ(inst.volume, 127) << "255 x 128 >> 8";
    EXPECT_EQ(bSoundChannel[inst.channel].volume, 63) << "then 128 x 127 / 255 on the channel";
    EXPECT_EQ(bSoundChannel[inst.channel].pan, 60) << "the part's pan and the play's";
    // Both factors have to follow the new volume. The instance goes to 255 x 256 >> 8 = 255, and
    // the channel, at 256 x 255 / 255, ends at its 255. If the instance kept its old 127, the
    // channel would only reach 127.
    bsSetPatchVolume(id, 256);
    At(10);
    EXPECT_EQ(bSoundChannel[inst.channel].volume, 255);
}

// An instance of the part with the base values given, at a point of its life.
_TBSoundPartInstance Instance(_TBSoundPart& part, float progress, uint32_t components = 0x7E)
{
    // Fields not set here are zero. The instance keeps a pointer to the part, so the part has to
    // outlive it.
    _TBSoundPartInstance inst{};
    inst.part = &part;
    inst.baseVolume = 100;
    inst.baseFrequency = 1000;
    inst.basePan = 10;
    inst.progress = progress;
    inst.components = components;
    return inst;
}

TEST_F(Patches, EnvelopesFollowTheirWaveformsWorkedByHand)
{
    _TBSoundEnvelope env{};
    _TBSoundPart part{};
    part.envelope[BSOUNDENV_VOLUME] = &env;
    env.oscillatorRate = 2;   // a cycle every 500 ms
    env.oscillatorDepth = 0.5f;
    env.oscillatorDelay = 100;
    // The phase is the time since the delay over the 500 ms cycle: at 225 ms, (225 - 100) / 500 =
    // 0.25, where the sine is 1 and 100 + 255 x 1 x 0.5 = 227.5 gives 227. Truncation goes toward
    // zero, so -27.5 becomes -27, and the evaluation does not clamp negative volumes.
    const struct {
        uint16_t flags;
        float elapsed;
        int volume;   // 100 + 255 × value × depth, truncated
    } cases[] = {
        {0x800 | 0, 50, 100},             // before the delay
        {0x800 | 0, 225, 227},            // sine at phase 0.25: 1
        {0x800 | 0 | 0x100, 225, -27},    // reversed: sin(-pi/2)
        {0x800 | 1, 325, 227},            // square at 0.45
        {0x800 | 1, 375, -27},            // square at 0.55
        {0x800 | 2, 200, 23},             // saw at 0.2: -0.6, so 100 - 76.5
        {0x800 | 2 | 0x100, 200, 176},    // reversed saw at 0.8: 0.6
        {0x800 | 3, 160, 161},            // triangle at 0.12: 0.48, so 100 + 61.2
        {0x800 | 3, 310, 140},            // triangle at 0.42: -4 x (0.42 - 0.5) = 0.32
        {0x800 | 3, 410, 38},             // triangle at 0.62: -0.48
        {0x800 | 3 | 0x400, 410, 161},    // rectified
        {0x800 | 3 | 0x200, 160, 38},     // negated
        {0x800 | 4, 225, 100},            // no such waveform
        {0, 225, 100},                    // oscillator off
    };
    for (const auto& c : cases) {
        env.flags = c.flags;
        // The progress plays no part here: without flag 0x1000 there is no curve, and the
        // oscillator runs on the elapsed time alone.
        _TBSoundPartInstance inst = Instance(part, 0.5f);
        EXPECT_EQ(bEvaluateSoundEnvelope(&inst, c.elapsed, BSOUNDENV_VOLUME), c.volume)
            << std::hex << c.flags << std::dec << " at " << c.elapsed;
    }
    // A component switched off for the instance plays no oscillator.
    env.flags = 0x800;
    // Bit 0x4 of the components belongs to the volume. At 225 ms the same sine would give 227 with
    // the bit set, so 100 shows that it was skipped.
    _TBSoundPartInstance off = Instance(part, 0.5f, 0x7E & ~0x4);
    EXPECT_EQ(bEvaluateSoundEnvelope(&off, 225, BSOUNDENV_VOLUME), 100);
}

TEST_F(Patches, CurvesScaleVolumeAddToPanAndShiftPitchWithinTwoOctaves)
{
    // Pairs of position and value: the curve rises from 0 to 1 at the middle, then falls to 0.5 at
    // the end.
    const float points[] = {0, 0, 0.5f, 1, 1, 0.5f};
    _TBSoundEnvelope env{0, 0, points, 0, 0x1000, 3};
    _TBSoundPart part{};
    part.pitchRange = 12;
    for (auto& e : part.envelope)
        e = &env;
    _TBSoundPartInstance inst = Instance(part, 0.25f);   // curve value 0.5
    EXPECT_EQ(bEvaluateSoundEnvelope(&inst, 0, BSOUNDENV_VOLUME), 0) << "100 x 0.5 / 255";
    EXPECT_EQ(bEvaluateSoundEnvelope(&inst, 0, BSOUNDENV_PAN), 10) << "10 + 0.5";
    // The curve value scales the part's pitch range: 0.5 x 12 is 6 semitones, and 1000 x 1.41421
    // truncates to 1414.
    EXPECT_EQ(bEvaluateSoundEnvelope(&inst, 0, BSOUNDENV_PITCH), 1414) << "half an octave up";
    inst.progress = 0.5f;   // value 1
    EXPECT_EQ(bEvaluateSoundEnvelope(&inst, 0, BSOUNDENV_PITCH), 2000);
    // The last point's 0.5 is not held beyond the end. If it were, the pitch would be 1414 again
    // instead of the base 1000.
    inst.progress = 2;   // capped at 1: past the last interval, no curve value
    EXPECT_EQ(bEvaluateSoundEnvelope(&inst, 0, BSOUNDENV_PITCH), 1000);
    // An interval beyond two octaves is clamped as the pitch shift clamps it.
    for (int16_t range : {48, 1000, -1000}) {
        part.pitchRange = range;
        inst.progress = 0.5f;
        EXPECT_EQ(bEvaluateSoundEnvelope(&inst, 0, BSOUNDENV_PITCH), range > 0 ? 4000 : 250) << range;
    }
}

TEST_F(Patches, CullingTakesTheLowestPriorityPlayingLongestWorkedByHand)
{
    Load(R"(patch low parts priority 1
part loop.wav
patch mid parts priority 3
part loop.wav
patch high parts priority 5
part loop.wav
patch least parts priority 0
part loop.wav
)");
    _TBSample* filler = bkFindSampleByCRC(bkStringCRC("tone.wav", 0), 0, BRESOURCEGROUP_ANY, 0);
    // Plain samples take all but three channels. They belong to no patch and are not taken when a
    // part needs a channel, so only the patches below compete.
    for (int i = 0; i < noofSampleChannels - 3; i++)
        ASSERT_GE(bsPlaySample(filler, 255, 0, 0, 0), 0);
    // Three channels left: two low patches (the first older) and a high one.
    const unsigned older = bsPlaySoundPatch(Patch("low"), 255, 0, 0, 0, nullptr, nullptr);
    // Updating here starts the first patch 10 ms before the second. That difference in elapsed
    // time is what decides between two parts of equal priority.
    At(0);
    const unsigned newer = bsPlaySoundPatch(Patch("low"), 255, 0, 0, 0, nullptr, nullptr);
    const unsigned high = bsPlaySoundPatch(Patch("high"), 255, 0, 0, 0, nullptr, nullptr);
    At(10);
    At(20);
    const int olderChannel = PartsOf(older)[0]->channel;
    ASSERT_GE(olderChannel, 0);
    ASSERT_EQ(PartsOf(older)[0]->elapsedTime, 20);
    ASSERT_EQ(PartsOf(newer)[0]->elapsedTime, 10);

    int counter = 0;
    const unsigned mid = bsPlaySoundPatch(Patch("mid"), 255, 0, 0, 0, nullptr, &counter);
    // No channel is free now. Priority 3 beats both low patches at 1 but not the high one at 5,
    // and of the two low ones the part that has run 30 ms gives way to the one at 20.
    At(30);
    EXPECT_EQ(bsGetSoundPatchIDStatus(older), 0) << "the lowest priority, playing longest, was the victim";
    EXPECT_EQ(bsGetSoundPatchIDStatus(newer), 2);
    EXPECT_EQ(bsGetSoundPatchIDStatus(high), 2);
    ASSERT_EQ(PartsOf(mid).size(), 1u);
    EXPECT_EQ(PartsOf(mid)[0]->channel, olderChannel);
    EXPECT_NE(bSoundChannel[olderChannel].attributes & BCHANNELATTR_PATCH, 0u);
    EXPECT_EQ(counter, 1);

    // Nothing of lower or equal priority: the part is dropped and uncounted.
    int leastCounter = 0;
    const unsigned least = bsPlaySoundPatch(Patch("least"), 255, 0, 0, 0, nullptr, &leastCounter);
    // The update returns how many parts are playing, not how many it started: the three survivors
    // are counted although the new part was dropped.
    EXPECT_EQ(At(40), 3);
    EXPECT_EQ(bsGetSoundPatchIDStatus(least), 0);
    EXPECT_EQ(leastCounter, 0);
    EXPECT_EQ(bNumPlayingParts, 3);
}

TEST_F(Patches, ChoicesFollowTheirOddsOverSeededPlays)
{
    Load(R"(patch a parts
part tone.wav
patch b parts
part tone.wav
patch even sequence
track
step
event 0 silent 2 choices a b
patch sure sequence
track
step
event 0 silent 9 choices a
)");
    // A fixed seed makes the sequence of choices the same on every run, so the tolerances below
    // cannot fail by chance from one run to the next.
    bHoldRand = 12345;
    std::map<std::string, int> played;
    unsigned int t = 0;
    for (int i = 0; i < 400; i++) {
        const unsigned id = bsPlaySoundPatch(Patch("even"), 255, 0, 0, 0, nullptr, nullptr);
        // A sequence needs three updates to sound: the first sets its clock just below 0, the
        // second starts the track, and the third fires the event at 0.
        for (int frame = 0; frame < 3; frame++)
            At(t += 10);
        const auto parts = PartsOf(id);
        played[parts.empty() ? "silence" : parts[0]->patch == Patch("a") ? "a" : "b"]++;
        // The tone lasts two seconds, far longer than these three frames. Without the stop, parts
        // would pile up over the 400 plays until the instances ran out and plays were wrongly
        // taken for silence.
        bsStopSoundPatch(id);
    }
    // Two silent choices and two patches make four equal outcomes, so 400 plays give about 100,
    // 100 and 200. The standard deviations are about 9 and 10, which leaves the limits more than
    // three of them wide.
    EXPECT_NEAR(played["a"], 100, 30);
    EXPECT_NEAR(played["b"], 100, 30);
    EXPECT_NEAR(played["silence"], 200, 40);
    for (int i = 0; i < 20; i++) {
        const unsigned id = bsPlaySoundPatch(Patch("sure"), 255, 0, 0, 0, nullptr, nullptr);
        for (int frame = 0; frame < 3; frame++)
            At(t += 10);
        // If the nine silent choices counted, the patch would play about once in ten, and twenty
        // plays in a row would practically never pass.
        ASSERT_EQ(PartsOf(id).size(), 1u) << "a single choice always plays";
        bsStopSoundPatch(id);
    }
}

TEST_F(Patches, SequencesStepThroughTheirTracks)
{
    std::string wide = "patch wide sequence\n";
    for (int i = 0; i < 70; i++)
        wide += "track\nstep\nevent 0 choices short\n";
    Load(R"(patch short parts
part tone.wav length 50
patch steps sequence
track start 10 volume 128
step
event 0 choices short
step delay 30 30
step
event 5 silent 1
event 6
patch ghost sequence
track
step
event 0 choices nothing
)" + wide);
    // The times run from -0.001 ms: the track, due at 10 ms, starts at the
    // frame of 20; its event at 0 fires a frame later.
    const unsigned id = bsPlaySoundPatch(Patch("steps"), 200, 0, 0, 0, nullptr, nullptr);
    // Points at the live slot in the global array, so each update below shows through it. It is
    // read only until the sequence is freed at 180.
    const _TBSoundSequenceInstance* seq = nullptr;
    for (const _TBSoundSequenceInstance& s : bPlayingSequences)
        if (s.id == id)
            seq = &s;
    ASSERT_NE(seq, nullptr);
    At(0);
    At(10);
    // At 10 ms the sequence's clock reads 9.999, just short of the track's start.
    EXPECT_FALSE(seq->tracks[0].started);
    At(20);
    EXPECT_TRUE(seq->tracks[0].started);
    EXPECT_TRUE(PartsOf(id).empty());
    At(30);
    ASSERT_EQ(PartsOf(id).size(), 1u);
    // 200 x 128 >> 8 = 100.
    EXPECT_EQ(PartsOf(id)[0]->playVolume, 100) << "the sequence's volume by the track's";
    // The part ends at 80 and is freed at 90; the step moves on at 100.
    At(80);
    At(90);
    EXPECT_TRUE(PartsOf(id).empty());
    // All events of the step have fired, but the step waits for the parts it started to be freed
    // before it moves on.
    EXPECT_EQ(seq->tracks[0].stepIndex, 0u);
    At(100);
    EXPECT_EQ(seq->tracks[0].stepIndex, 1u);
    // This step has no events: it is over once its 30 ms delay has run.
    for (unsigned t : {110u, 120u, 130u, 140u}) {
        At(t);
        EXPECT_EQ(seq->tracks[0].stepIndex, 1u) << t;
    }
    At(150);
    EXPECT_EQ(seq->tracks[0].stepIndex, 2u);
    // The last step's events have no choices: silent, fired, and the sequence ends.
    At(160);
    // The events are due at 5 and 6 ms, both within the same 10 ms frame, so one update fires them
    // together.
    EXPECT_EQ(seq->tracks[0].eventsFired, 2u);
    At(170);
    EXPECT_EQ(seq->state, BPATCHSTATE_FINISHED);
    At(180);
    EXPECT_EQ(bsGetSoundPatchIDStatus(id), 0);
    EXPECT_EQ(bNumPlayingSequences, 0);

    // A choice of a patch not registered before it is silent and counts as fired.
    const unsigned ghost = bsPlaySoundPatch(Patch("ghost"), 255, 0, 0, 0, nullptr, nullptr);
    for (unsigned t = 200; t <= 240; t += 10)
        At(t);
    EXPECT_EQ(bsGetSoundPatchIDStatus(ghost), 0);
    EXPECT_EQ(bNumPlayingParts, 0);

    // More than 64 tracks: the first 64 play.
    const unsigned many = bsPlaySoundPatch(Patch("wide"), 255, 0, 0, 0, nullptr, nullptr);
    At(300);
    At(310);
    At(320);
    EXPECT_EQ(PartsOf(many).size(), 32u) << "as many as there are part instances";
    // The limit applies to playing only: the patch record keeps its full count.
    EXPECT_EQ(Patch("wide")->count, 70u);
    bsStopAllSoundPatches();
}

TEST_F(Patches, DeletingABankOrSampleStopsWhatUsesIt)
{
    Load(R"(patch a parts
part loop.wav
part tone.wav
patch run sequence
track
step
event 0 choices a
step
event 0 choices a
)");
    // This bank names patch a from the other bank. Its event keeps a pointer into that bank, so it
    // must load second and has to be updated when the first one is closed.
    std::string otherSource = "patch other sequence\ntrack\nstep\nevent 0 choices a\nstep\nevent 0 choices a\n";
    _TBPackageIndex* other = OpenMemoryPackage({{"other.sbk", "SBNK", Bank(otherSource)}}, 0x5B00, "other.gcp");
    ASSERT_NE(other, nullptr);
    const unsigned run = bsPlaySoundPatch(Patch("run"), 255, 0, 0, 0, nullptr, nullptr);
    const unsigned across = bsPlaySoundPatch(Patch("other"), 255, 0, 0, 0, nullptr, nullptr);
    At(0);
    At(10);
    At(20);
    ASSERT_EQ(PartsOf(run).size(), 2u);
    ASSERT_EQ(PartsOf(across).size(), 2u);
    // The sample goes: its parts stop and the part record forgets it.
    bDeleteResource(bkFindResourceByCRC(BRESOURCETYPE_SAMPLE, bkStringCRC("tone.wav", 0), 0, BRESOURCEGROUP_ANY, 0));
    EXPECT_EQ(Patch("a")->parts[1].sample, nullptr);
    ASSERT_EQ(PartsOf(run).size(), 1u) << "the part of the other sample plays on";
    // Deleting a sample stops only the parts that use it. The other part of the same play, with
    // the same id, is untouched.
    EXPECT_EQ(PartsOf(run)[0]->part, &Patch("a")->parts[0]);
    const unsigned again = bsPlaySoundPatch(Patch("a"), 255, 0, 0, 0, nullptr, nullptr);
    EXPECT_EQ(PartsOf(again).size(), 1u) << "only the part that still has its sample";
    // The first bank goes mid-sequence: the other bank's sequence plays on in silence.
    bkClosePackage(package);
    package = nullptr;
    EXPECT_EQ(Patch("a"), nullptr);
    EXPECT_EQ(bNumPlayingParts, 0);
    EXPECT_EQ(bsGetSoundPatchIDStatus(run), 0);
    // This sequence lost its parts with the first bank, but it is in a bank of its own and has a
    // second step to go, so it still counts as playing.
    EXPECT_EQ(bsGetSoundPatchIDStatus(across), 2);
    for (unsigned t = 30; t < 100; t += 10)
        At(t);
    EXPECT_EQ(bsGetSoundPatchIDStatus(across), 0) << "its choices became silence and it ran to its end";
    EXPECT_EQ(bNumPlayingParts, 0);
    bkClosePackage(other);
}

TEST_F(Patches, ATrackingPatchLetsGoOfItsCallersVector)
{
    Load("patch hum parts\npart loop.wav\n");
    // On the heap so that the vector can really be freed while the patch still plays.
    auto* where = new float[4]{1, 0, 5, 1};
    const unsigned id = bsPlayTrackingSoundPatch(Patch("hum"), where, 255, 0, 0, nullptr, nullptr, 1, 100, nullptr);
    At(0);
    const int ch = PartsOf(id)[0]->channel;
    ASSERT_GE(ch, 0);
    EXPECT_EQ(bSoundChannel[ch].positionSource, where);
    // Has to come before the delete: it copies the last position into the channel and drops the
    // pointer. The update that follows then works from the copy, whose third value is still 5.
    bsDetachSoundPatchPosition(id);
    delete[] where;
    EXPECT_EQ(bSoundChannel[ch].positionSource, nullptr);
    EXPECT_EQ(bSoundChannel[ch].position[2], 5);
    bsUpdate();
    At(10);
    EXPECT_EQ(bsGetSoundPatchIDStatus(id), 2);
    // The position (1, 0, 5) is about 5.1 from the listener at the origin, beyond the range of 4,
    // so nothing is played and the id is 0.
    EXPECT_EQ(bsPlayPositionalSoundPatch(Patch("hum"), bSoundChannel[ch].position, 255, 0, 0, 1, 4, nullptr), 0u)
        << "beyond its maximum range";
}

TEST_F(Patches, OneSecondOfAPatchMatchesTheStoredMix)
{
    // A looping tone fading out over its second, its pan swinging with a triangle.
    Load(R"(patch fade parts
part hum.wav length 1000 frequency 32000
envelope volume points 0 255 1 0
envelope pan rate 2 depth 0.5 wave triangle oscillator
)",
         {{"hum.wav", "SAMP", Build(Tone(32000, 0.05, 8000), SampFormat::PCM16, BSAMPLEFLAG_LOOP)}});
    const unsigned id = bsPlaySoundPatch(Patch("fade"), 256, 0, 0, 0, nullptr, nullptr);
    std::vector<int16_t> mixed;
    // 200 frames of 5 ms make the second. Each update comes before its mix, so every block sounds
    // with the settings of its own time. The last update is at 995 ms, so the looping part never
    // reaches the end that would restart its fade.
    for (unsigned frame = 0; frame < 200; frame++) {
        At(frame * 5);
        const std::vector<int16_t> out = Mix(1);
        mixed.insert(mixed.end(), out.begin(), out.end());
        if (frame == 100) {
            // By hand at 500 ms: volume 255 x 127.5 / 255 = 127, on the channel
            // 256 x 127 / 255 = 127, at full global volume 127 x 255 / 256 =
            // 126: entry 126 of the decibel table, -612, in whole decibels.
            const _TBSoundPartInstance& inst = *PartsOf(id)[0];
            EXPECT_EQ(inst.volume, 127);
            EXPECT_EQ(plMixPending(bSoundChannel[inst.channel].voice).input, -61);
            EXPECT_EQ(inst.pan, 0) << "the triangle at phase 0 again";
        }
        if (frame == 125) {
            // At 625 ms: the triangle at phase 0.25 gives 1, by the depth 0.5,
            // by 255: 127; the volume 255 x 0.375 = 95.6.
            const _TBSoundPartInstance& inst = *PartsOf(id)[0];
            EXPECT_EQ(inst.pan, 127);
            EXPECT_EQ(inst.volume, 95);
            EXPECT_EQ(bSoundChannel[inst.channel].pan, 127);
        }
    }
    // 48000 stereo pairs: each of the 200 calls to Mix gives 240 of them, or 5 ms.
    ASSERT_EQ(mixed.size(), 48000u * 2);
    EXPECT_EQ(mixed[0], 0) << "a sine starts at 0";

    ExpectMixAsStored(mixed, "patchfade.wav");
}

}   // namespace
