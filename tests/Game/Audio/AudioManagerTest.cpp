// The audio manager over the level world's sound context: the animation
// events' voices, the reverb rules, pitch ramps worked by hand (one across a
// level unload) and emitter ramps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Audio/CAudioManager.h"
#include "Game/Audio/RecordingSoundContext.h"
#include "Game/Audio/TestSamples.h"
#include "Game/Framework/Modes/LevelWorldTestEnv.h"
#include "bKernel/bEvent.h"
#include "bSound/bSoundPatch.h"
#include "feCore/CFSoundContext.h"
#include "feCore/CFSoundResource.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFWorldNodeSoundEmitter.h"

namespace {

// Tests build on a loaded level world and borrow the audio manager that its set-up leaves in the
// static pointer; the fixture does not own it.
struct AudioManager : LevelWorldTest {
    CAudioManager* audio = nullptr;

    void SetUp() override
    {
        LevelWorldTest::SetUp();
        audio = CAudioManager::m_audioManager;
        ASSERT_NE(audio, nullptr);
        // A fixed step makes frame counts follow from durations: 30 updates are half a second.
        CFSystem::deltaTSeconds = 1.0f / 60;
    }

    // Only the audio manager is stepped, not the level, so whatever changes between two checks
    // comes from its Update.
    void Frames(int count)
    {
        for (int i = 0; i < count; i++)
            audio->Update();
    }
};

// Ten plays against nine voices show the wrap. The events spell the name "Clank" and "CLANK" while
// the expected CRC is that of "clank", so case must not matter.
TEST_F(AudioManager, AnimationSoundsRotateNineVoicesAndStaleHandlesAreDropped)
{
    auto* context = new ("File", 0, BALLOC_GAME) CRecordingContext;
    level->SetSoundContext(context);
    const unsigned int clank = bkStringCRC("clank", 0);
    // The counter is static and may hold a value from an earlier test; from 0 the expected handles
    // start at clank + 0.
    CAudioManager::m_soundEventSoundID = 0;
    std::vector<std::string> expected;
    for (int i = 0; i < 10; i++) {
        // Five at a time: the queues hold five.
        bkGenerateEvent("animevent_playsound2d", "00000001 00000001 Clank", nullptr, 1);
        // A voice's handle is the name's CRC plus its place in the rotation: i = 8 gives clank +
        // 8, and i = 9 comes round to clank + 0. The sum is made unsigned, so a large CRC wraps
        // rather than overflowing before it is printed as an int.
        expected.push_back("play " + std::to_string(clank) + " " + std::to_string(int(clank + unsigned(i % 9))) +
                           " 0");
        if (i % 5 == 4)
            audio->Update();
    }
    // An instance the actor layer does not know plays nothing; a stop needs no instance.
    bkGenerateEvent("animevent_playsound", "0000beef 00000002 clank", nullptr, 1);
    bkGenerateEvent("animevent_stopsound", "0000beef 00000002 CLANK", nullptr, 1);
    // Text without handles or a name must be ignored: these three events together add a single
    // "stop" to the expected calls.
    bkGenerateEvent("animevent_stopsound", "no-handles", nullptr, 1);
    audio->Update();
    expected.push_back("stop " + std::to_string(clank));
    EXPECT_EQ(context->calls, expected);
    // Ten plays take the counter through 0 to 8, back to 0 and on to 1. The play for the unknown
    // instance must not use up a voice, or this would be 2.
    EXPECT_EQ(CAudioManager::m_soundEventSoundID, 1);
}

// The steps share one manager and each starts from the reverb the last one left, so their order
// matters: a temporary reverb is refused while a permanent one is on, and accepted once that is
// switched off.
TEST_F(AudioManager, AReverbIsReleveledReplacedOrKeptByItsKind)
{
    // Each step: a call, then whether the reverb is on, its level, and whether it was enabled afresh.
    struct Step {
        const char* what;
        bool temp;
        // Type 0 asks for the reverb to be switched off.
        int type, level, delay, feedback;
        bool force;
        int enabled, levelAfter;
        bool fresh;
    };
    const Step steps[] = {
        {"a permanent reverb", false, 3, 50, 1, 2, false, 1, 50, true},
        {"only the level changes: re-levelled", false, 3, 80, 1, 2, false, 1, 80, false},
        {"forced: enabled afresh", false, 3, 90, 1, 2, true, 1, 90, true},
        {"a new delay: enabled afresh", false, 3, 90, 5, 2, false, 1, 90, true},
        {"a temporary one yields to it", true, 7, 20, 1, 1, false, 1, 90, false},
        {"a temporary off leaves it on", true, 0, 20, 1, 1, false, 1, 90, false},
        {"switched off", false, 0, 0, 0, 0, false, 0, 90, false},
        {"now a temporary one plays", true, 7, 20, 1, 1, false, 1, 20, true},
        {"another temporary one replaces it", true, 8, 30, 1, 1, false, 1, 30, true},
        {"and a temporary off ends it", true, 0, 0, 0, 0, false, 0, 30, false},
    };
    for (const Step& s : steps) {
        // The marker must differ from every delay in the table (0, 1 and 5). If it is still there
        // after the call, the reverb was at most re-levelled, not set up again.
        bGlobalReverb.setting.user[0] = -99;   // a fresh enable writes the delay here
        if (s.temp)
            audio->SetTempReverb(EBReverbType(s.type), s.level, s.delay, s.feedback);
        else
            audio->SetGlobalReverb(EBReverbType(s.type), s.level, s.delay, s.feedback, s.force);
        EXPECT_EQ(bGlobalReverb.enabled, s.enabled) << s.what;
        // The level is compared only while the reverb is on, so levelAfter in the "off" rows is
        // not checked.
        if (s.enabled) {
            EXPECT_EQ(bGlobalReverb.level, s.levelAfter) << s.what;
        }
        EXPECT_EQ(bGlobalReverb.setting.user[0] != -99, s.fresh) << s.what;
    }
}

// Ramps are checked against a real sound context and a 22,050 Hz sample. The level takes the
// context over and deletes it with itself, so the pointer here is good only while the level lives.
struct PitchRamps : AudioManager {
    _TBSample sample;
    CFSoundContext* context = nullptr;

    void SetUp() override
    {
        AudioManager::SetUp();
        context = new ("File", 0, BALLOC_GAME) CFSoundContext("CFSoundContext");
        level->SetSoundContext(context);
        MakeTestSample(sample, "horn.wav", 0, 22050);
    }
    void TearDown() override
    {
        FreeTestSample(sample);
        AudioManager::TearDown();
    }

    // The sounds form a ring through the context's own fSounds, which is the end mark and is not
    // counted; an empty ring points back to itself.
    int SoundsInContext() const
    {
        int n = 0;
        for (CFSoundResource* s = context->fSounds.fSoundNext; s != &context->fSounds; s = s->fSoundNext)
            n++;
        return n;
    }

    // Starts a ramp and gives its sound channel 3, playing the sample.
    CFSoundResource* Ramp(float duration, float from, float to)
    {
        if (!audio->StartPitchBendSound(sample.info.crc, duration, from, to))
            return nullptr;
        EXPECT_EQ(bsPlaySampleOnChannel(3, &sample, 255, 0, 0, 0), 3);
        // The new sound is taken from the end of the ring, so this must follow the start before
        // another sound is added.
        CFSoundResource* sound = context->fSounds.fSoundPrev;
        // Tying the sound to the channel lets the ramp reach a playing voice, whose ratio the
        // tests can read.
        sound->fVoice = 3;
        return sound;
    }

    // The voice's rate as 16.16 fixed point, 65,536 being the output rate. The shift needs 64
    // bits: 88,200 << 16 is 5,780,275,200, past what 32 bits hold.
    static uint32_t Ratio(int frequency) { return uint32_t((uint64_t(frequency) << 16) / uint64_t(bSoundInfo.outputRate)); }
};

// The slide is even in hertz, not in semitones: half-way up the octave is 33,075 Hz, where six
// semitones would give about 31,183 Hz.
TEST_F(PitchRamps, TheRateSlidesBetweenThePitchesAndTheSoundEndsWithTheRamp)
{
    // 22,050 Hz up an octave (44,100 Hz) over a second: half-way is 33,075 Hz,
    // after 45 frames 22,050 + 0.75 x 22,050 = 38,587.5, truncated.
    const struct {
        const char* what;
        float duration, from, to;
        // The frame at which the rate is read and the rate due then. Going down, -12 semitones is
        // 11,025 Hz, so half-way back is 16,537.5, truncated; +36 is held to +24, four times
        // 22,050.
        int frames, frequency;
    } cases[] = {
        {"half-way up an octave", 1.0f, 0.0f, 12.0f, 30, 33075},
        {"three quarters up", 1.0f, 0.0f, 12.0f, 45, 38587},
        {"an octave down to its own rate, half-way", 2.0f, -12.0f, 0.0f, 60, 16537},
        {"no pitch: its own rate", 1.0f, 0.0f, 0.0f, 59, 22050},
        {"past +24 semitones is +24", 1.0f, 36.0f, 36.0f, 1, 88200},
    };
    for (const auto& c : cases) {
        CFSoundResource* sound = Ramp(c.duration, c.from, c.to);
        ASSERT_NE(sound, nullptr) << c.what;
        Frames(c.frames);
        EXPECT_NEAR(double(bSoundChannel[3].voice->ratio), double(Ratio(c.frequency)), 2.0) << c.what;
        EXPECT_EQ(SoundsInContext(), 1) << c.what;
        // Runs the rest of the ramp and one frame more, in case the summed steps fall just short
        // of the duration: for one second read at frame 30, 31 more make 61. The slot is then free
        // for the next case.
        Frames(int(c.duration * 60) + 1 - c.frames);
        EXPECT_EQ(SoundsInContext(), 0) << c.what << ": stopped and released when the ramp ends";
        EXPECT_EQ(audio->m_rampSound[0], nullptr) << c.what;
    }
}

TEST_F(PitchRamps, SlotsRunOutUnloadedSamplesFailAndShortRampsEndAtOnce)
{
    EXPECT_EQ(audio->StartPitchBendSound(bkStringCRC("missing.wav", 0), 1, 0, 0), 0);
    EXPECT_EQ(SoundsInContext(), 0) << "the sound made for a missing sample is released";
    for (int i = 0; i < AUDIOMANAGER_RAMPS; i++)
        EXPECT_EQ(audio->StartPitchBendSound(sample.info.crc, 1, 0, 0), 1);
    EXPECT_EQ(audio->StartPitchBendSound(sample.info.crc, 1, 0, 0), 0) << "five slots";
    // The refused start must leave no sound behind, so the count stays at the number of slots.
    EXPECT_EQ(SoundsInContext(), AUDIOMANAGER_RAMPS);
    Frames(61);
    EXPECT_EQ(SoundsInContext(), 0);
    EXPECT_EQ(audio->StartPitchBendSound(sample.info.crc, 0, 0, 0), 1);
    EXPECT_EQ(audio->StartPitchBendSound(sample.info.crc, -2, 0, 0), 1);
    Frames(1);
    EXPECT_EQ(SoundsInContext(), 0) << "ramps of no length end at the next update";
}

// Both kinds of ramp are under way when the level goes, and neither may keep a pointer to what
// goes with it.
TEST_F(PitchRamps, ARampAcrossALevelUnloadIsDroppedWithTheLevel)
{
    ASSERT_NE(Ramp(1.0f, 0.0f, 12.0f), nullptr);
    CFWorldNodeSoundEmitter emitter;
    _TBSoundPatch patch{};
    CFSoundResource patchSound(0, 0);
    patchSound.fPatch = &patch;
    emitter.fSoundResource = &patchSound;
    audio->StartSoundEmitterPitchBend(&emitter, 1.0f, 5.0f, 0);
    Frames(10);
    // PrePop must clear the slots itself, while the sounds and emitters still exist; the level is
    // deleted only afterwards.
    level->PrePop(nullptr);
    EXPECT_EQ(audio->m_rampSound[0], nullptr) << "dropped with the level";
    EXPECT_EQ(audio->m_emitterRampEmitter[0], nullptr);
    emitter.fSoundResource = nullptr;
    delete level;   // its sound context releases the ramp's sound
    // Cleared so that a later delete of the pointer does nothing.
    level = nullptr;
    // Ten of the ramps' sixty frames had run, so sixty more go past the point where a ramp left in
    // its slot would have ended.
    Frames(60);
    EXPECT_EQ(audio->m_rampSound[0], nullptr);
    EXPECT_EQ(audio->m_emitterRampEmitter[0], nullptr);
}

TEST_F(PitchRamps, EmitterRampsHoldOrStopAtTheirEnd)
{
    _TBSoundPatch patch{};
    CFWorldNodeSoundEmitter plain, held, stopped;
    CFSoundResource plainSound(0, 0), heldSound(0, 0), stoppedSound(0, 0);
    // This sound has no patch, so its ramp is refused and slot 0 stays free for the held emitter.
    plain.fSoundResource = &plainSound;
    heldSound.fPatch = stoppedSound.fPatch = &patch;
    held.fSoundResource = &heldSound;
    stopped.fSoundResource = &stoppedSound;
    // Set by hand, since nothing is played here, so that the stop at the ramp's end can be seen.
    stoppedSound.fSoundFlags = FSOUND_ACTIVE;
    audio->StartSoundEmitterPitchBend(&plain, 1.0f, 4.0f, 0);
    EXPECT_EQ(audio->m_emitterRampEmitter[0], nullptr) << "a sample emitter has no patch to bend";
    audio->StartSoundEmitterPitchBend(&held, 1.0f, 4.0f, 0);
    // The last argument chooses the end: 1 stops the emitter's sound, 0 leaves it at the target
    // pitch.
    audio->StartSoundEmitterPitchBend(&stopped, 0.5f, -4.0f, 1);
    EXPECT_EQ(audio->m_emitterRampEmitter[0], &held);
    EXPECT_EQ(audio->m_emitterRampEmitter[1], &stopped);
    Frames(15);
    EXPECT_FLOAT_EQ(audio->m_emitterRampTimeLeft[0], 0.75f);
    // 31 frames in all, just past the half second of the second ramp, while the first still has
    // about half a second left.
    Frames(16);
    EXPECT_FALSE(stoppedSound.IsActive()) << "stop at the end";
    EXPECT_EQ(audio->m_emitterRampEmitter[1], nullptr);
    Frames(30);
    EXPECT_EQ(audio->m_emitterRampEmitter[0], nullptr) << "held at the target, the slot free";
    EXPECT_LT(audio->m_emitterRampDuration[0], 0.0f);
    audio->StartSoundEmitterPitchBend(&held, 0.0f, 4.0f, 0);
    Frames(1);
    EXPECT_EQ(audio->m_emitterRampEmitter[0], nullptr) << "no length: ends at the next update";
}

TEST_F(AudioManager, LoopingIsTheSamplesOrAnyPartsLoopBit)
{
    _TBSample once{}, looping{};
    looping.flags = BSAMPLEFLAG_LOOP;
    _TBSoundPart parts[2] = {};
    parts[0].sample = &once;
    parts[1].sample = &looping;
    _TBSoundPatch patch{};
    patch.parts = parts;
    patch.count = 2;
    CFSoundResource sound(0, 0);
    EXPECT_EQ(audio->IsSoundResourceLooping(nullptr), 0);
    EXPECT_EQ(audio->IsSoundResourceLooping(&sound), 0);
    sound.fSample = &looping;
    EXPECT_EQ(audio->IsSoundResourceLooping(&sound), 1);
    sound.fSample = nullptr;
    sound.fPatch = &patch;
    EXPECT_EQ(audio->IsSoundResourceLooping(&sound), 1);
    // The looping part is still in the array but beyond the count, so it must not be looked at.
    patch.count = 1;
    EXPECT_EQ(audio->IsSoundResourceLooping(&sound), 0);
    // With the count back at 2 the looping part is in range again, so the 0 below can come only
    // from the patch's kind.
    patch.count = 2;
    patch.kind = 1;
    EXPECT_EQ(audio->IsSoundResourceLooping(&sound), 0) << "a sequence is not searched";
}

}   // namespace
