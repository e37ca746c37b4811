// The music manager over the engine's stream handler, playing streams that
// the stream builder puts in a package on a scratch disc, in a level world
// whose player walks between music emitters: queued music, released
// handles, cross-fade volumes at chosen points, the set piece, the
// checkpoint record and the emitters' fix-up and going.
#include <gtest/gtest.h>

#include <vector>

#include "Audio/CAudioManager.h"
#include "Framework/Saves/CSaveableNode.h"
#include "Framework/Util/UtilStream.h"
#include "Game/Audio/MusicTestEnv.h"
#include "Game/Framework/Modes/LevelWorldTestEnv.h"

namespace {

struct MusicManager : MusicLevelTest {};

TEST_F(MusicManager, MusicAskedForDuringALevelStartCutscenePlaysItsLastRequestLater)
{
    game->m_gameFlags |= GAMEFLAG_LEVELSTARTCUTSCENE;
    EXPECT_EQ(music->PlayStream(Crc("other"), FSTREAMPLAY_FULL, 0, 1, 1), nullptr);
    EXPECT_EQ(music->PlayStream(Crc("tune"), FSTREAMPLAY_PREPARE, 0, 1, 1), nullptr);
    EXPECT_EQ(handler->FindStream(Crc("tune"), 0), nullptr);
    EXPECT_EQ(handler->FindStream(Crc("other"), 0), nullptr);
    game->m_gameFlags &= ~GAMEFLAG_LEVELSTARTCUTSCENE;
    music->PlayQueuedMusic();
    EXPECT_EQ(music->GetCurrentCRC(), Crc("tune"));
    EXPECT_EQ(handler->FindStream(Crc("other"), 0), nullptr) << "only the last request";
    EXPECT_EQ(GroupVolume("music"), 200) << "the audio manager's music volume";
    for (int i = 0; i < 120 && !CMusicManager::m_preseek; i++)
        Frame();
    EXPECT_EQ(CMusicManager::m_preseek, 1);
    music->PlayQueuedMusic();
    EXPECT_EQ(music->m_pMusicStream, handler->FindStream(Crc("tune"), 0)) << "nothing queued any more";
    music->StopStream(0, 0);
    EXPECT_EQ(music->GetCurrentCRC(), 0u);
    EXPECT_EQ(CMusicManager::m_finished, 1);
}

TEST_F(MusicManager, AHandleTheHandlerGaveToAnotherStreamIsNoLongerTheMusic)
{
    _TFStreamHandle* tune = music->PlayStream(Crc("tune"), FSTREAMPLAY_FULL, 0, 1, 1);
    ASSERT_NE(tune, nullptr);
    Frames(10);
    // A play in the group from elsewhere stops the tune at once and may reuse its handle.
    handler->StopStream(tune, 0);
    _TFStreamHandle* other = handler->PlayStream(Crc("other"), Crc("music"), FSTREAMPLAY_FULL, 0, 0, 1, nullptr,
                                                 nullptr);
    ASSERT_EQ(other, tune) << "the handle was reused";
    music->m_pMusicStream = tune;   // as if no stop had been reported
    EXPECT_EQ(music->GetCurrentCRC(), 0u);
    music->StopStream(0, 0);
    EXPECT_EQ(handler->FindStream(Crc("other"), 0), other) << "the other stream plays on";
    music->StopEmitterStream(0, 0);   // nothing to stop: only the message
}

TEST_F(MusicManager, TheEmitterTracksCrossFadeBetweenTheNearestTwoEmitters)
{
    // A at the origin and B 1,000 along x, radius 100 each: t is the listener's
    // share of the way from A to B, f = (1000 t - 100) / 800.
    CMusicEmitter a, b, far, stranger;
    const struct {
        CMusicEmitter* emitter;
        const char* stream;
        float x, radius, volumes[3];
    } places[] = {
        {&a, "layers", 0, 100, {1.0f, 0.0f, 0.0f}},
        {&b, "layers", 1000, 100, {0.0f, 1.0f, 0.5f}},
        {&far, "layers", 5000, 100, {0.3f, 0.3f, 0.3f}},
        {&stranger, "tune", 10, 100, {0.9f, 0.9f, 0.9f}},
    };
    for (const auto& p : places) {
        p.emitter->m_streamCRC = Crc(p.stream);
        p.emitter->m_position[0] = p.x;
        p.emitter->m_radius = p.radius;
        for (int i = 0; i < 3; i++)
            p.emitter->m_trackVolume[i] = p.volumes[i];
        music->AddEmitter(p.emitter);
    }
    Stand(500, 0);
    music->Update();
    EXPECT_EQ(music->m_pEmitterA, nullptr) << "no emitter stream: nothing";
    _TFStreamHandle* layers = music->PlayEmitterStream(Crc("layers"), FSTREAMPLAY_FULL, 0, 1, 1);
    ASSERT_NE(layers, nullptr);
    EXPECT_EQ(GroupVolume("emittermusic"), 200);
    const struct {
        const char* what;
        float x, z;
        int mode;
        float volumes[3];
    } points[] = {
        {"half-way: f = 0.5", 500, 0, MUSICBLEND_AB, {0.5f, 0.5f, 0.25f}},
        {"off the line, t = 0.3: f = 0.25", 300, 400, MUSICBLEND_AB, {0.75f, 0.25f, 0.125f}},
        {"inside A's radius", 50, 0, MUSICBLEND_A, {1.0f, 0.0f, 0.0f}},
        {"inside B's radius", 950, 0, MUSICBLEND_B, {0.0f, 1.0f, 0.5f}},
        {"beyond B: t above 1", 1500, 0, MUSICBLEND_B, {0.0f, 1.0f, 0.5f}},
        {"behind A: t below 0", -500, 0, MUSICBLEND_A, {1.0f, 0.0f, 0.0f}},
    };
    for (const auto& p : points) {
        Stand(p.x, p.z);
        music->Update();
        EXPECT_EQ(music->m_pEmitterA == &a || music->m_pEmitterA == &b, true) << p.what;
        EXPECT_EQ(music->m_blendMode, p.mode) << p.what;
        for (int track = 0; track < 3; track++)
            EXPECT_NEAR(layers->channelVolume[track], p.volumes[track], 1e-4f) << p.what << " track " << track;
    }
    EXPECT_NE(music->m_pEmitterA, &far);
    EXPECT_NE(music->m_pEmitterB, &far);
    // Radii that fill the gap (500 + 500 of 1,000, and 600 + 600), the listener
    // outside both: A's volumes up to A's radius along the way, B's beyond.
    for (float radius : {500.0f, 600.0f}) {
        a.m_radius = b.m_radius = radius;
        for (const auto& [x, wanted] : {std::pair{radius - 20, &a}, std::pair{radius + 20, &b}}) {
            Stand(x, 900);
            music->Update();
            EXPECT_EQ(music->m_blendMode, MUSICBLEND_AB);
            for (int track = 0; track < 3; track++)
                EXPECT_FLOAT_EQ(layers->channelVolume[track], wanted->m_trackVolume[track]) << radius << " at " << x;
        }
    }
    music->StopEmitterStream(0, 0);
    music->CleanUpStream();
    EXPECT_EQ(music->m_pEmitterA, nullptr);
    EXPECT_EQ(music->m_pEmitterB, nullptr);
    EXPECT_EQ(music->m_emitterList.m_count, 0);
}

TEST_F(MusicManager, AnEmitterGoingLeavesTheListAndItsSlot)
{
    auto* a = new ("File", 0, BALLOC_GAME) CMusicEmitter;
    auto* b = new ("File", 0, BALLOC_GAME) CMusicEmitter;
    CECMusicEmitter ec;
    ec.fStream = Crc("layers");
    ec.fTrackVolume1 = 255;
    ec.fTrackVolume2 = 51;
    ec.fTrackVolume3 = 0;
    a->fEntityClass = b->fEntityClass = &ec;
    a->fFarRange = 300;
    a->PostLoadFixup(level, 0);
    b->PostLoadFixup(level, 0);
    EXPECT_EQ(a->m_streamCRC, Crc("layers"));
    EXPECT_FLOAT_EQ(a->m_trackVolume[1], 0.2f);
    EXPECT_FLOAT_EQ(a->m_radius, 300.0f);
    EXPECT_EQ(music->m_emitterList.m_count, 2);
    b->m_position[0] = 1000;
    ASSERT_NE(music->PlayEmitterStream(Crc("layers"), FSTREAMPLAY_FULL, 0, 1, 1), nullptr);
    Stand(0, 0);
    music->Update();
    ASSERT_EQ(music->m_pEmitterA, a);
    ASSERT_EQ(music->m_pEmitterB, b);
    a->fEntityClass = b->fEntityClass = nullptr;
    delete a;
    EXPECT_EQ(music->m_pEmitterA, nullptr);
    music->Update();   // nothing reads the emitter gone
    EXPECT_EQ(music->m_pEmitterB, b);
    delete b;
    EXPECT_EQ(music->m_pEmitterB, nullptr);
    EXPECT_EQ(music->m_emitterList.m_count, 0);
}

TEST_F(MusicManager, APreparedSetPieceWaitsPausedUntilItIsPlayed)
{
    music->PrepareSetpieceStream(Crc("boom"));
    for (int i = 0; i < 120 && !GroupPaused("setpiece"); i++)
        Frame();
    EXPECT_EQ(GroupPaused("setpiece"), 1) << "paused once ready";
    music->Pause();
    music->Unpause();
    EXPECT_EQ(GroupPaused("music"), 0);
    EXPECT_EQ(GroupPaused("setpiece"), 1) << "a prepared set piece stays paused";
    _TFStreamHandle* boom = music->m_pSetpieceStream;
    music->PlaySetpieceStream(Crc("boom"));
    EXPECT_EQ(music->m_pSetpieceStream, boom) << "the prepared one is released, not played anew";
    EXPECT_EQ(GroupPaused("setpiece"), 0);
    EXPECT_EQ(bsGetAudioStreamFlags(boom->stream, BSTREAMFLAG_PAUSED), 0) << "the stream plays";
    EXPECT_EQ(GroupVolume("setpiece"), 255) << "the effects volume";
    EXPECT_EQ(music->m_setpiecePrepared, 0);
    music->UnPrepareSetpieceStream(0);
    EXPECT_EQ(music->m_pSetpieceStream, nullptr);
    EXPECT_EQ(handler->FindStream(Crc("boom"), 0), nullptr);
    // Played without preparing: anew.
    music->PlaySetpieceStream(Crc("boom"));
    EXPECT_NE(music->m_pSetpieceStream, nullptr);
    music->UnPrepareSetpieceStream(Crc("boom"));
    EXPECT_EQ(music->m_pSetpieceStream, nullptr);
}

TEST_F(MusicManager, TheCheckpointRecordRestoresTheMusicTheQueueAndSilence)
{
    alignas(4) char record[64] = {};
    char* cursor = record;
    // None: two zero words.
    EXPECT_EQ(music->SaveNode(&cursor), 1);
    EXPECT_EQ(cursor - record, 8);
    // Found: the tune's three tracks with their volumes and rates, then the layers.
    _TFStreamHandle* tune = music->PlayStream(Crc("tune"), FSTREAMPLAY_FULL, 0, 1, 1);
    ASSERT_NE(tune, nullptr);
    handler->SetStreamVolume(tune, 0.5f, 0, 2.0f);
    music->PlayEmitterStream(Crc("layers"), FSTREAMPLAY_FULL, 0, 1, 1);
    alignas(4) char found[64] = {};
    cursor = found;
    music->SaveNode(&cursor);
    ASSERT_EQ(cursor - found, 4 + 24 + 4);
    music->CleanUpStream();
    EXPECT_EQ(music->GetCurrentCRC(), 0u);
    cursor = found;
    music->LoadNode(&cursor);
    EXPECT_EQ(cursor - found, 32);
    EXPECT_EQ(music->GetCurrentCRC(), Crc("tune"));
    EXPECT_FLOAT_EQ(music->m_pMusicStream->channelVolume[0], 1.0f);
    EXPECT_FLOAT_EQ(music->m_pMusicStream->channelVolumeRate[0], 0.5f) << "the saved rate";
    ASSERT_NE(music->m_pEmitterStream, nullptr);
    // Queued: the pairs are read and dropped, and the emitter music still plays.
    music->CleanUpStream();
    game->m_gameFlags |= GAMEFLAG_LEVELSTARTCUTSCENE;
    cursor = found;
    music->LoadNode(&cursor);
    EXPECT_EQ(cursor - found, 32);
    EXPECT_EQ(music->m_queuedMusic, Crc("tune"));
    EXPECT_NE(music->m_pEmitterStream, nullptr);
    game->m_gameFlags &= ~GAMEFLAG_LEVELSTARTCUTSCENE;
    // Silence stops both.
    music->PlayQueuedMusic();
    cursor = record;
    music->LoadNode(&cursor);
    EXPECT_EQ(music->GetCurrentCRC(), 0u);
    EXPECT_EQ(music->m_pEmitterStream, nullptr);
    // A record cut after its first word is read that far.
    cursor = found;
    const char* outer = SetCheckpointRecordEnd(found + 4);
    music->LoadNode(&cursor);
    SetCheckpointRecordEnd(outer);
    EXPECT_EQ(cursor - found, 4);
    EXPECT_EQ(music->GetCurrentCRC(), Crc("tune"));
}

}   // namespace
