// The music, sound and rumble actions over the music manager of a level
// world playing the test streams: volumes clamped and written back, the
// play flags, stops of the current stream and of an emitter stream (the
// music group's stream of that name plays on), the set piece prepared,
// played and unprepared, the empty actions, the rumble of pad 0 through
// the option, and the end boss's walking sound.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Enemies/CPropBoss.h"
#include "Enemies/CPropEndGameBoss.h"
#include "Framework/Player/Rumble.h"
#include "Game/Audio/MusicTestEnv.h"
#include "Game/Audio/RecordingSoundContext.h"
#include "Game/Framework/Modes/LevelWorldTestEnv.h"
#include "Game/Framework/Props/PropTestEnv.h"
#include "frRuntime/CFActionListEntry.h"
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "bInput/bRumble.h"
#include "bKernel/bKernel.h"

namespace {

// The fixture adds one lookup to the music level: the handle of the stream with that name, or null
// when there is none. The tests read null as "not playing", so they assert a handle non-null
// before looking inside it.
struct SoundActions : MusicLevelTest {
    _TFStreamHandle* Playing(const char* name) const { return handler->FindStream(Crc(name), 0); }
};

TEST_F(SoundActions, SubStreamVolumesAreClampedIntoZeroToOneAndWrittenBack)
{
    CFPlayMusicStream play;
    play.fStream = Crc("layers");
    PlayMusicStream(&play);
    // The stream runs for some frames first, so that the volume changes below meet a stream that
    // is already playing.
    Frames(10);
    _TFStreamHandle* layers = Playing("layers");
    ASSERT_NE(layers, nullptr);
    // Each row pairs a requested volume with the one that must be kept. NaN needs its own row: it
    // compares false with every bound, so a clamp has to send it to 0 deliberately. 0.4 is in
    // range and must come back unchanged.
    const struct {
        float volume, stored;
    } rows[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}, {0.4f, 0.4f}};
    for (const auto& row : rows) {
        // A fresh block for each row, since the action overwrites fVolume with the clamped value.
        // The check below reads that same field back.
        CFSetSubStreamVolume block;
        block.fStream = Crc("layers");
        block.fChannel = 1;
        block.fVolume = row.volume;
        block.fTime = 0.0f;
        SetSubStreamVolume(&block);
        EXPECT_EQ(block.fVolume, row.stored) << row.volume;
        EXPECT_NEAR(layers->channelVolumeTarget[1], row.stored, 1e-6f) << row.volume;
    }
}

TEST_F(SoundActions, PlayingMusicStopsTheCurrentStreamAndPassesTheFlags)
{
    // The loop toggle follows fNoEndTransition alone: {0, 1} expects it clear and {1, 0} expects
    // it set, so fKeepGroup must not leak into it.
    const struct {
        uint8_t noEnd, keep;
        bool loopToggle;
    } rows[] = {{0, 0, false}, {1, 0, true}, {0, 1, false}, {1, 1, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << int(row.noEnd) << int(row.keep));
        // The block is used twice. It first starts "other" with its default flags, to give the
        // second call a current stream to stop, then it is refilled for "tune" with the flags of
        // the row.
        CFPlayMusicStream play;
        play.fStream = Crc("other");
        PlayMusicStream(&play);
        Frames(2);
        play.fStream = Crc("tune");
        play.fNoEndTransition = row.noEnd;
        play.fKeepGroup = row.keep;
        PlayMusicStream(&play);
        EXPECT_EQ(Playing("other"), nullptr) << "stopped at once first";
        ASSERT_NE(Playing("tune"), nullptr);
        EXPECT_EQ(bool(Playing("tune")->flags & FSTREAMHANDLE_LOOPTOGGLE), row.loopToggle);
        EXPECT_EQ(music->GetCurrentCRC(), Crc("tune"));
        CFStopMusicStream stop;   // CRC 0: the current one, at once
        StopMusicStream(&stop);
        // A current CRC of 0 means that no music is current, which also leaves a clean start for
        // the next row.
        EXPECT_EQ(music->GetCurrentCRC(), 0u);
    }
}

TEST_F(SoundActions, AnEmitterStopLeavesTheMusicGroupAlone)
{
    // Started through the manager and not by an emitter action, so the stream belongs to the music
    // group and an emitter stop of the same name must not find it.
    music->PlayStream(Crc("tune"), FSTREAMPLAY_FULL, 0, 1, 1);
    CFStopMusicEmitterStream stop;
    stop.fStream = Crc("tune");
    stop.fFadeTime = -128;
    StopMusicEmitterStream(&stop);   // not playing as an emitter stream: nothing
    EXPECT_EQ(music->GetCurrentCRC(), Crc("tune"));
    CFPlayMusicEmitter emitter;
    emitter.fStream = Crc("layers");
    emitter.fNoEndTransition = 1;
    PlayMusicEmitter(&emitter);
    ASSERT_NE(Playing("layers"), nullptr);
    // The emitter's fNoEndTransition ends up in the same handle flag as that of the music action.
    EXPECT_TRUE(Playing("layers")->flags & FSTREAMHANDLE_LOOPTOGGLE);
    stop.fStream = Crc("layers");
    stop.fFadeTime = 0;
    // No frame runs between this stop and the check, so with a fade time of 0 the stream must be
    // gone when the call returns.
    StopMusicEmitterStream(&stop);
    EXPECT_EQ(Playing("layers"), nullptr);
}

TEST_F(SoundActions, ASetPieceIsPreparedPlayedAndUnprepared)
{
    CFPrepareSetpieceAudio prepare;
    prepare.fStream = Crc("boom");
    PrepareSetpieceAudio(&prepare);
    // Preparing takes a number of frames. The loop ends as soon as the group is held, and the
    // limit of 120 turns a piece that never gets ready into a failure below instead of an endless
    // wait.
    for (int i = 0; i < 120 && !GroupPaused("setpiece"); i++)
        Frame();
    EXPECT_EQ(GroupPaused("setpiece"), 1) << "held, ready";
    // The handle is kept from before the play action, so that the comparison after it proves the
    // prepared stream itself was released and not a second one started.
    _TFStreamHandle* boom = music->m_pSetpieceStream;
    ASSERT_NE(boom, nullptr);
    CFPlaySetpieceAudio play;
    play.fStream = Crc("boom");
    PlaySetpieceAudio(&play);
    EXPECT_EQ(music->m_pSetpieceStream, boom);
    EXPECT_EQ(GroupPaused("setpiece"), 0);
    CFUnPrepareSetpieceAudio unprepare;
    unprepare.fStream = Crc("boom");
    // The piece is already playing here, so unpreparing must also stop it: both the manager's
    // pointer and the stream's handle have to go.
    UnPrepareSetpieceAudio(&unprepare);
    EXPECT_EQ(music->m_pSetpieceStream, nullptr);
    EXPECT_EQ(Playing("boom"), nullptr);
}

TEST_F(SoundActions, TheEmptyActionsChangeNothing)
{
    music->PlayStream(Crc("tune"), FSTREAMPLAY_FULL, 0, 1, 1);
    // Taken before the actions run. This volume and the current stream are the two things compared
    // afterwards.
    const int volume = GroupVolume("music");
    CFSetAudioReverb reverb;
    reverb.fReverbType = 3;
    SetAudioReverb(&reverb);
    CFStartSound start;
    StartSound(&start);
    CFStopSound stop;
    StopSound(&stop);
    CFEnableSoundEmitter enable;
    enable.fEnable = 0;
    EnableSoundEmitter(&enable);
    CFSetNeededSoundPaks packages;
    SetNeededSoundPaks(&packages);
    EXPECT_EQ(music->GetCurrentCRC(), Crc("tune"));
    EXPECT_EQ(GroupVolume("music"), volume);
}

TEST_F(SoundActions, RumbleGoesToPadZeroOnlyWithTheOptionOn)
{
    CFStartPadRumble rumble;
    rumble.fPad = 2;
    rumble.fStrength = 0.5f;
    rumble.fDuration = 0.25f;
    // With the option at 0 the request must leave no effect behind, so the count of 1 further down
    // can only come from the second call.
    game->m_options.SetU8(GAMEOPTION_RUMBLE, 0);
    StartPadRumble(&rumble);
    EXPECT_EQ(bRumbleControllers[0].effectCount, 0);
    // Initialising the options brings back their defaults. The assertion after it makes sure that
    // rumble is on among them, without which the rest would test nothing.
    game->InitGameOptions();
    ASSERT_NE(game->m_options.U8(GAMEOPTION_RUMBLE), 0);
    StartPadRumble(&rumble);
    ASSERT_EQ(bRumbleControllers[0].effectCount, 1);
    EXPECT_EQ(bRumbleControllers[0].effects[0].strength, 16383) << "0.5 x 32767, truncated";
    // The block gives its duration in seconds and the timer helper takes milliseconds: 0.25 s
    // becomes 250 ms.
    EXPECT_EQ(bRumbleControllers[0].effects[0].length, bkMillisecondsToTimer(250.0f));
    EXPECT_EQ(bRumbleControllers[2].effectCount, 0) << "its pad number is not read";
    // The controllers are global, so the effect is stopped here and does not outlive the test.
    StopRumble(-1);
}

// A boss with no modes of its own.
class CSoundBoss : public CPropBoss {
public:
    CState* FindStateForMode(int) override { return nullptr; }
};

// The end boss's walking sound from its own action list, blended by its turn
// animation speed, through a level world's recording sound context.
struct EndBossSound : PropTest {
    // Handed to the level in SetUp and not deleted in TearDown, unlike the two bosses, which the
    // fixture deletes itself.
    CRecordingContext* sounds = nullptr;
    CPropEndGameBoss* boss = nullptr;
    CPropBoss* other = nullptr;

    void SetUp() override
    {
        PropTest::SetUp();
        sounds = new ("File", 0, BALLOC_GAME) CRecordingContext;
        level->SetSoundContext(sounds);
        game->m_pCurrentWorld = level;
        boss = Boss<CPropEndGameBoss>(NewClass<CECEndgameBoss>());
    }
    void TearDown() override
    {
        // The global must let go of the boss before the boss is deleted. The current world is
        // likewise cleared before the base class takes its fixture down.
        fCurrentActionNode = nullptr;
        delete other;
        delete boss;
        game->m_pCurrentWorld = nullptr;
        PropTest::TearDown();
    }
    template <class T>
    T* Boss(CFEntityClass* entityClass)
    {
        auto* made = MakeProp<T>(entityClass, false);
        auto* transform = new ("File", 0, BALLOC_GAME) CFTransform(0u);
        transform->SetPosition(300.0f, 0.0f, 0.0f);
        made->SetTransform(transform);
        // Gives up the creator's reference once the prop has the transform, leaving the prop to
        // keep it alive.
        transform->Release();
        return made;
    }
};

TEST_F(EndBossSound, TheVolumeBlendsByTheTurnSpeedUpToOne)
{
    CFPlayEndBossAnimSound block;
    // 0x1234 is the 4660 in the recorded call.
    block.fSound = 0x1234;
    block.fStartVolume = 100;
    block.fEndVolume = 201;
    block.fStartPitch = 1.0f;
    block.fEndPitch = 2.0f;
    // The action finds its boss through this global; the block names only the sound and its
    // ranges.
    fCurrentActionNode = boss;
    // The volume is start + (end - start) x speed, truncated: 100 + 101 x 0.5 = 150.5 gives 150,
    // which is why the end is an odd 201. A speed of 1.5 would give 251, but the blend stops at 1
    // and the volume at 201.
    const struct {
        float speed;
        int volume;
    } rows[] = {{0.0f, 100}, {0.5f, 150}, {1.0f, 201}, {1.5f, 201}};
    for (const auto& row : rows) {
        // Emptied for each row, so that the size of 1 counts this row's call alone.
        sounds->calls.clear();
        boss->m_turnAnimSpeed = row.speed;
        PlayEndBossAnimSound(&block);
        ASSERT_EQ(sounds->calls.size(), 1u) << row.speed;
        EXPECT_EQ(sounds->calls[0], "play at 4660 " + std::to_string(row.volume) + " 300 50 20000 3221225472")
            << row.speed;
    }
    // Another node's list, or none, plays nothing.
    sounds->calls.clear();
    // A boss, but not an end boss, so the action must look at the node's actual class. Kept in the
    // fixture's member so that TearDown deletes it even after a failure.
    other = Boss<CSoundBoss>(NewClass<CECBoss>());
    fCurrentActionNode = other;
    PlayEndBossAnimSound(&block);
    fCurrentActionNode = nullptr;
    PlayEndBossAnimSound(&block);
    EXPECT_TRUE(sounds->calls.empty());
}

}   // namespace
