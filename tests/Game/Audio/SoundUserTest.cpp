// Sound users through a recording sound context in the current level world,
// and without one; re-pitching; the sound emitter's checkpoint record; lip
// sync on tracks made in code: duration, missing tracks, the controllers
// attached, the hero's mouth settling and closing, and an instance gone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Audio/CLipSync.h"
#include "Audio/CSoundEmitter.h"
#include "Audio/CSoundUser.h"
#include "Game/Audio/RecordingSoundContext.h"
#include "Game/Audio/TestSamples.h"
#include "Framework/Util/UtilStream.h"
#include "Game/Framework/Modes/LevelWorldTestEnv.h"
#include "bActor/bActorInstance.h"
#include "bKernel/bString.h"
#include "feCore/CFSoundContext.h"
#include "feCore/CFSoundResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"

namespace {

// Checks the sound user against a context that writes down its calls as text, the emitter's saved
// record against a flag on a local sound, and the lip sync by stepping it a frame at a time. The
// sound user is handed no context: it finds one through the game's current world, so the tests
// change the level or that pointer. The lip sync tests register a track from memory under a name
// hash, start it by that hash, and then read the controllers and weights that each NodeController
// call leaves behind.
struct SoundUsers : LevelWorldTest {
    CRecordingContext* context = nullptr;
    CSoundUser user;

    void SetUp() override
    {
        LevelWorldTest::SetUp();
        context = new ("File", 0, BALLOC_GAME) CRecordingContext;
        level->SetSoundContext(context);
    }
};

TEST_F(SoundUsers, WithoutAContextNothingIsMadeOrPlayed)
{
    // Setting null only detaches the context: the same pointer is put back further down and its
    // call list is still read.
    level->SetSoundContext(nullptr);
    float at[4] = {0, 0, 0, 1};
    EXPECT_EQ(user.CreateSound(1, 2, 3, 4, 5), nullptr);
    EXPECT_EQ(user.CreateSoundPositional(1, 2, nullptr, 0, 1, 3, 4, 5), nullptr);
    EXPECT_EQ(user.PlaySound(1, 2, 3), -1);
    EXPECT_EQ(user.PlaySoundPositional(1, at, 0, 1, 2, 3), -1);
    user.StopSound(1);
    // The other way to have no context: the level holds one again, but the user looks it up
    // through the game's current world and finds none.
    game->m_pCurrentWorld = nullptr;
    level->SetSoundContext(context);
    EXPECT_EQ(user.PlaySound(1, 2, 3), -1) << "no current level world";
    EXPECT_TRUE(context->calls.empty());
    game->m_pCurrentWorld = level;
}

TEST_F(SoundUsers, TheContextReceivesTheCallsAndTheSoundsTheirRange)
{
    float at[4] = {12, 0, 0, 1};
    // The numbers differ from one another so that a swapped argument shows in the recorded text:
    // the last one, 33, is passed to the context first, giving "create 33 11 22 200 1".
    EXPECT_EQ(user.CreateSound(11, 22, 200, 1, 33), &context->sound);
    EXPECT_EQ(context->sound.fNearRange, 0.0f);
    EXPECT_EQ(context->sound.fFarRange, 5000.0f);
    // Set to 9 beforehand, so that the zero delays checked below prove the positional create
    // resets them.
    context->sound.SetDelayRange(9.0f, 9.0f);
    CFTransform placed(0);
    // 100 and 900 do not reach the context, as the recorded text shows. They are set as the near
    // and far range on the sound it returns.
    EXPECT_EQ(user.CreateSoundPositional(11, 22, &placed, 100, 900, 150, 2, 33), &context->sound);
    EXPECT_EQ(context->sound.fNearRange, 100.0f);
    EXPECT_EQ(context->sound.fFarRange, 900.0f);
    EXPECT_EQ(context->sound.fMinDelay, 0.0f);
    EXPECT_EQ(context->sound.fMaxDelay, 0.0f);
    EXPECT_EQ(user.PlaySound(44, 3, 6), 7);
    // The flags have the top bit set and must stay unsigned on the way: 0xC0000000 is recorded as
    // 3221225472. The 12 in the recorded text is the x of the position.
    EXPECT_EQ(user.PlaySoundPositional(45, at, 50, 2000, 255, 0xC0000000u), 8);
    user.StopSound(46);
    const std::vector<std::string> expected = {"create 33 11 22 200 1", "positional 33 11 22 150 2 tracked",
                                               "play 44 3 6", "play at 45 255 12 50 2000 3221225472", "stop 46"};
    EXPECT_EQ(context->calls, expected);
}

TEST_F(SoundUsers, APitchIsAFactorOfTheSamplesBaseRate)
{
    _TBSample sample;
    MakeTestSample(sample, "engine.wav", 0, 22050);
    // An assert, because the lines below follow the voice pointer of channel 3, which needs a
    // sample playing there.
    ASSERT_EQ(bsPlaySampleOnChannel(3, &sample, 255, 0, 0, 0), 3);
    const uint32_t own = bSoundChannel[3].voice->ratio;
    CFSoundResource sound(0, 0);
    // Ties the sound to channel 3 by hand, since it was not started through a context.
    sound.fVoice = 3;
    user.SetPitch(nullptr, 2.0f);
    sound.fNameCRC = bkStringCRC("unloaded.wav", 0);
    user.SetPitch(&sound, 2.0f);
    EXPECT_EQ(bSoundChannel[3].voice->ratio, own) << "no sound, or its sample not loaded";
    sound.fNameCRC = sample.info.crc;
    user.SetPitch(&sound, 1.5f);
    // The ratio is 16.16 fixed point: 22050 x 1.5 = 33075, shifted up 16 bits and divided by the
    // output rate. At 48000 that would be 45158. The shifted value, 2167603200, fits an unsigned
    // 32-bit integer but not a signed one, hence the cast.
    EXPECT_EQ(bSoundChannel[3].voice->ratio, (uint32_t(33075) << 16) / uint32_t(bSoundInfo.outputRate));
    // The sample is a local that the resource list points to, so it must be unregistered before
    // the test returns.
    FreeTestSample(sample);
}

TEST_F(SoundUsers, TheEmitterKeepsWhetherItsSoundPlays)
{
    const struct {
        const char* what;
        // The sound plays after a load only if it played both when saved and just before loading:
        // loading can stop a sound but does not start one.
        int savedPlaying, playingNow, playingAfter;
    } cases[] = {
        {"saved silent, playing now: stopped", 0, 1, 0},
        {"saved playing, silent now: stays silent", 1, 0, 0},
        {"saved playing, playing now", 1, 1, 1},
        {"saved silent, silent now", 0, 0, 0},
    };
    for (const auto& c : cases) {
        CSoundEmitter emitter;
        CFSoundResource sound(0, 0);
        emitter.fSoundResource = &sound;
        sound.fSoundFlags = c.savedPlaying ? uint32_t(FSOUND_ACTIVE) : 0u;
        alignas(4) char record[8] = {};
        char* cursor = record;
        EXPECT_EQ(emitter.SaveNode(&cursor), 1);
        EXPECT_EQ(cursor - record, 4);
        // The record is one four-byte word with the flag in its last byte, as a big-endian 0 or 1
        // is laid out.
        EXPECT_EQ(record[3], char(c.savedPlaying));
        sound.fSoundFlags = c.playingNow ? uint32_t(FSOUND_ACTIVE) : 0u;
        // Saving moved the cursor four bytes on, so it goes back to the start before the load
        // reads the same word.
        cursor = record;
        emitter.LoadNode(&cursor);
        EXPECT_EQ(sound.IsActive(), bool(c.playingAfter)) << c.what;
    }
    CSoundEmitter silent;
    alignas(4) char record[8] = {};
    char* cursor = record;
    silent.SaveNode(&cursor);
    EXPECT_EQ(record[3], 0) << "no sound: 0";
}

// ------------------------------------------------------------ lip sync

struct LipSync : KernelTest {
    // The track's amplitudes point into this vector, so it must not reallocate while the track is
    // registered. Refilling it at the same size keeps the buffer.
    std::vector<uint8_t> levels;
    _TBLipSync track{};
    CLipSync lipSync;
    _TBActorNode plain{};
    _TBActorNodeInstance nodes[2] = {};

    void SetUp() override
    {
        KernelTest::SetUp();
        nodes[0].node = nodes[1].node = &plain;   // removing a controller resets the node's pose
    }

    // Registers a track with one level byte per frame, the same in each. StartLipsync can find it
    // only after this call.
    void Track(int frames, uint8_t level)
    {
        levels.assign(size_t(frames), level);
        track.info.crc = bkStringCRC("line.lip", 0);
        track.frameCount = uint32_t(frames);
        track.amplitudes = levels.data();
        bAddGlobalResource(&track.info, nullptr, BRESOURCETYPE_LIPSYNC, 0);
    }
    void TearDown() override
    {
        lipSync.StopLipsync();
        // The hash stays 0 until Track has run, so a test without a track does not unregister
        // something never added.
        if (track.info.crc)
            bDeleteGlobalResource(&track.info);
        KernelTest::TearDown();
    }
};

TEST_F(LipSync, DurationAndMissingTracks)
{
    EXPECT_EQ(lipSync.GetDurationSeconds(), 0.0f);
    EXPECT_EQ(lipSync.StartLipsync(nullptr, &nodes[0], nullptr, bkStringCRC("line.lip", 0), 0, 1, 1), 0);
    EXPECT_EQ(lipSync.m_state, LIPSYNC_IDLE);
    Track(90, 0);
    EXPECT_EQ(lipSync.StartLipsync(nullptr, &nodes[0], nullptr, bkStringCRC("line.lip", 0), 0, 1, 1), 1);
    // 90 frames at 60 a second.
    EXPECT_EQ(lipSync.GetDurationSeconds(), 1.5f);
}

TEST_F(LipSync, OnlyTheNodesGivenAreDrivenAndStoppingLetsThemGo)
{
    Track(30, 100);
    ASSERT_EQ(lipSync.StartLipsync(nullptr, &nodes[0], nullptr, track.info.crc, 0, 2.0f, 3.0f), 1);
    EXPECT_EQ(lipSync.m_controller1.useCount, 1);
    // No second node was given, so its controller is attached to nothing, yet its angle of 3 is
    // still stored.
    EXPECT_EQ(lipSync.m_controller2.useCount, 0);
    EXPECT_EQ(lipSync.m_controller1.values[0][0], 2.0f) << "the first node's angle";
    EXPECT_EQ(lipSync.m_controller2.values[0][0], 3.0f);
    lipSync.Pause();
    EXPECT_NE(lipSync.m_controller1.pauseStart, 0u);
    lipSync.Unpause();
    EXPECT_EQ(lipSync.m_controller1.pauseStart, 0u);
    lipSync.StopLipsync();
    EXPECT_EQ(lipSync.m_controller1.useCount, 0);
    EXPECT_EQ(lipSync.m_state, LIPSYNC_IDLE);
}

TEST_F(LipSync, TheHerosMouthWithoutHisInstanceOrFaceAttachesNothing)
{
    Track(30, 100);
    _TBActorInstance actor{};
    const struct {
        const char* what;
        _TBActorInstance* actor;
        _TBActorNodeInstance* face;
    } cases[] = {{"no instance", nullptr, &nodes[0]}, {"no face node", &actor, nullptr}};
    for (const auto& c : cases) {
        // Starting succeeds even though nothing can be attached: the track runs without moving a
        // mouth. The second node is valid in both cases and is still left alone.
        ASSERT_EQ(lipSync.StartLipsync(c.actor, c.face, &nodes[1], track.info.crc, 1, 0, 0), 1) << c.what;
        EXPECT_EQ(lipSync.m_controller1.useCount, 0) << c.what;
        EXPECT_EQ(lipSync.m_controller2.useCount, 0) << c.what;
        lipSync.StopLipsync();
    }
}

TEST_F(LipSync, OtherMouthsStopAtTheTracksEnd)
{
    Track(10, 100);
    CFSystem::deltaT60ths = 1.0f;
    lipSync.StartLipsync(nullptr, &nodes[0], &nodes[1], track.info.crc, 0, 1.0f, 1.0f);
    // At a step of 1, nine calls bring the time to 9 of 10 frames, still speaking. The tenth call
    // reaches the end.
    for (int frame = 0; frame < 9; frame++)
        lipSync.NodeController();
    EXPECT_EQ(lipSync.m_state, LIPSYNC_SPEAKING);
    EXPECT_EQ(lipSync.m_level, 100);
    lipSync.NodeController();
    EXPECT_EQ(lipSync.m_state, LIPSYNC_IDLE) << "closing stops at once";
}

TEST_F(LipSync, AQuietHeroSettlesAtNeutralAndEasesShutAfterwards)
{
    // Levels at the threshold (2) give v = 0: neutral eases to 0.8, shape and open to 0.
    Track(240, 2);
    CFSystem::deltaT60ths = 1.0f;
    _TBActorInstance* noActor = nullptr;
    ASSERT_EQ(lipSync.StartLipsync(noActor, &nodes[0], nullptr, track.info.crc, 1, 0, 0), 1);
    EXPECT_EQ(lipSync.m_controller1.useCount, 0) << "the hero's mouth needs his instance: nothing attached";
    EXPECT_EQ(lipSync.m_neutralWeight, 1.0f);
    // Each step halves the distance to the target, so after sixty the 0.2 between 1 and 0.8 is far
    // below the tolerance.
    for (int frame = 0; frame < 60; frame++)
        lipSync.NodeController();
    EXPECT_NEAR(lipSync.m_neutralWeight, 0.8f, 1e-5f);
    EXPECT_EQ(lipSync.m_shapeWeight, 0.0f);
    EXPECT_EQ(lipSync.m_openWeight, 0.0f);
    // One step worked by hand: level 66 gives v = (66 - 2) x 4 / 255 = 1.0039, capped at 1: neutral
    // target 0, shape target 2 x 0.5 = 1 (shape 5), open target 1 - 2 x 0.5 = 0.
    levels.assign(levels.size(), 66);
    // Read before the step because the result depends on it: from 0, the weight reaches 0.5 in one
    // step, but only 0.25 for shape A.
    const int shape = lipSync.m_mouthShape;
    lipSync.NodeController();
    EXPECT_NEAR(lipSync.m_neutralWeight, 0.4f, 1e-5f);
    EXPECT_NEAR(lipSync.m_shapeWeight, shape == LIPSYNC_TARGET_SHAPEA ? 0.25f : 0.5f, 1e-5f);
    EXPECT_NEAR(lipSync.m_openWeight, 0.0f, 1e-5f);
    // Past the end the mouth eases shut, then the lip sync stops.
    lipSync.m_time = 240.0f;
    // The limit makes a mouth that never closes fail the check below instead of hanging the test.
    int frames = 0;
    while (lipSync.m_state != LIPSYNC_IDLE && frames < 100) {
        lipSync.NodeController();
        frames++;
    }
    EXPECT_EQ(lipSync.m_state, LIPSYNC_IDLE);
    // A shut mouth is the one with m_openWeight near 1 and the neutral weight near 0, whatever the
    // name suggests.
    EXPECT_LT(1.0f - lipSync.m_openWeight, 0.02f);
    EXPECT_LT(lipSync.m_neutralWeight, 0.02f);
}

}   // namespace
