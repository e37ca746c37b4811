// The sound fixture world (tests/data/sound/fixture.world) read whole into a
// level world over the music rig's streams: each emitter is made from its
// record; the audio-stream emitter plays its stream while the listener is
// near; the two music emitters cross-fade the layers as the player walks
// between them, with a set piece prepared and released over them; and a
// checkpoint brings the music back once the level has been read again.
#include <gtest/gtest.h>

#include <cstddef>

#include "Framework/Main/GameNodeFactories.h"
#include "Game/Audio/MusicTestEnv.h"
#include "Game/Framework/EngineHandlers/EngineHandlerTestEnv.h"
#include "frRuntime/CFWorldNodeSoundEmitter.h"
#include "frRuntime/frRegistries.h"

namespace {

struct SoundFixture : EngineHandlerTest, MusicRig {
    const char* FixtureFile() const override { return "sound/fixture.world"; }
    // The stream handler and the music manager take the emitters at fix-up.
    void BeforeLoad() override
    {
        frRegisterNodeFactory("CMusicEmitter", NodeFactory_CMusicEmitter);
        StartMusic(game, level);
    }
    void TearDown() override
    {
        level->Free();   // the stream emitter leaves the handler before it goes
        StopMusic(level);
        EngineHandlerTest::TearDown();
    }

    // The sound layer's listener at (x, 0, z), looking along z.
    static void Listen(float x, float z)
    {
        float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-x, 0, -z, 1}};
        bsSetListener(m);
    }
    // The tracks' volumes of the emitter music once the player stands at (x, z).
    void ExpectMix(_TFStreamHandle* layers, float x, float z, int mode, const float (&volumes)[3])
    {
        Stand(x, z);
        music->Update();
        EXPECT_EQ(music->m_blendMode, mode) << x << ", " << z;
        for (int track = 0; track < 3; track++)
            EXPECT_NEAR(layers->channelVolume[track], volumes[track], 1e-4f) << x << ", " << z << " track " << track;
    }
};

TEST_F(SoundFixture, EachEmitterIsMadeFromItsRecord)
{
    auto* west = Get<CMusicEmitter>("West");
    auto* east = Get<CMusicEmitter>("East");
    ASSERT_NE(west, nullptr);
    ASSERT_NE(east, nullptr);
    EXPECT_EQ(west->m_streamCRC, Crc("layers"));
    EXPECT_EQ(east->m_streamCRC, Crc("layers"));
    EXPECT_EQ(west->m_trackVolume[0], 1.0f);
    EXPECT_EQ(west->m_trackVolume[1], 0.0f);
    EXPECT_FLOAT_EQ(east->m_trackVolume[2], 0.2f) << "51 of 255";
    EXPECT_EQ(east->m_position[0], 1000.0f);
    EXPECT_EQ(east->m_radius, 100.0f) << "the far range";
    EXPECT_EQ(music->m_emitterList.m_count, 2);

    auto* fountain = Get<CFWorldNodeAudioStreamEmitter>("Fountain");
    ASSERT_NE(fountain, nullptr);
    ASSERT_NE(fountain->fEmitter, nullptr) << "registered with the stream handler";
    EXPECT_EQ(fountain->fEmitter->streamCRC, Crc("tune"));
    EXPECT_EQ(fountain->fEmitter->groupCRC, Crc("music"));
    EXPECT_EQ(fountain->fEmitter->nearRange, 500.0f);
    EXPECT_EQ(fountain->fEmitter->farRange, 1500.0f);
    EXPECT_EQ(fountain->fEmitter->stateBits, FSTREAMEMITTER_ENABLED | FSTREAMEMITTER_VOLUME | FSTREAMEMITTER_PAN);

    auto* drip = Get<CFWorldNodeSoundEmitter>("Drip");
    ASSERT_NE(drip, nullptr);
    EXPECT_EQ(drip->fVolume, 180);
    EXPECT_EQ(drip->fNearRange, 100.0f);
    EXPECT_EQ(drip->fFarRange, 800.0f);
    EXPECT_EQ(drip->fMinDelay, 1.0f);
    EXPECT_EQ(drip->fMaxDelay, 3.0f);
    EXPECT_EQ(drip->fPositionMode, 3);
    EXPECT_EQ(drip->fSoundCRC, Crc("s_drip"));
    EXPECT_EQ(drip->fSoundResource, nullptr) << "no context holds its sound";
}

TEST_F(SoundFixture, TheStreamEmitterPlaysWhileTheListenerIsNear)
{
    auto* fountain = Get<CFWorldNodeAudioStreamEmitter>("Fountain");
    ASSERT_NE(fountain, nullptr);
    Frame();
    EXPECT_EQ(handler->FindStream(Crc("tune"), Crc("music")), nullptr) << "3,000 away";
    // 1,000 away, half-way between the ranges.
    Listen(0, 2000);
    Frame();
    _TFStreamHandle* tune = handler->FindStream(Crc("tune"), Crc("music"));
    ASSERT_NE(tune, nullptr);
    EXPECT_EQ(fountain->fEmitter->handle, tune);
    EXPECT_NE(fountain->fEmitter->stateBits & FSTREAMEMITTER_PLAYING, 0u);
    Frames(5);
    EXPECT_EQ(handler->FindStream(Crc("tune"), Crc("music")), tune) << "it plays on in range";
    Listen(0, 5000);
    Frame();
    EXPECT_EQ(fountain->fEmitter->stateBits & FSTREAMEMITTER_PLAYING, 0u);
    EXPECT_EQ(fountain->fEmitter->handle, nullptr);
    // Disabled, it counts as out of range.
    fountain->EnableNode(0);
    Listen(0, 3000);
    Frame();
    EXPECT_EQ(fountain->fEmitter->stateBits & FSTREAMEMITTER_PLAYING, 0u);
}

TEST_F(SoundFixture, TheMusicEmittersCrossFadeAroundASetPiece)
{
    _TFStreamHandle* layers = music->PlayEmitterStream(Crc("layers"), FSTREAMPLAY_FULL, 0, 1, 1);
    ASSERT_NE(layers, nullptr);
    // West at the origin and East 1,000 along x, radius 100 each: t is the
    // player's share of the way from West to East, f = (1000 t - 100) / 800,
    // each track West's volume times 1 - f plus East's times f.
    ExpectMix(layers, 500, 0, MUSICBLEND_AB, {0.5f, 0.5f, 0.1f});
    ExpectMix(layers, 300, 400, MUSICBLEND_AB, {0.75f, 0.25f, 0.05f});
    ExpectMix(layers, 50, 0, MUSICBLEND_A, {1.0f, 0.0f, 0.0f});
    ExpectMix(layers, 950, 0, MUSICBLEND_B, {0.0f, 1.0f, 0.2f});
    EXPECT_EQ(music->m_pEmitterA, Get<CMusicEmitter>("West"));
    EXPECT_EQ(music->m_pEmitterB, Get<CMusicEmitter>("East"));

    // A set piece prepared waits paused, then plays when released; the
    // emitter music goes on under it and the cross-fade with it.
    music->PrepareSetpieceStream(Crc("boom"));
    for (int i = 0; i < 120 && !GroupPaused("setpiece"); i++)
        Frame();
    ASSERT_EQ(GroupPaused("setpiece"), 1);
    EXPECT_EQ(music->m_setpiecePrepared, 1);
    _TFStreamHandle* boom = music->m_pSetpieceStream;
    ASSERT_NE(boom, nullptr);
    music->PlaySetpieceStream(Crc("boom"));
    EXPECT_EQ(music->m_pSetpieceStream, boom);
    EXPECT_EQ(GroupPaused("setpiece"), 0);
    Frames(10);
    EXPECT_EQ(bsGetAudioStreamFlags(boom->stream, BSTREAMFLAG_PAUSED), 0) << "the set piece plays";
    EXPECT_EQ(GroupPaused("emittermusic"), 0);
    ExpectMix(layers, 500, 0, MUSICBLEND_AB, {0.5f, 0.5f, 0.1f});
    music->UnPrepareSetpieceStream(0);
    EXPECT_EQ(music->m_pSetpieceStream, nullptr);
    EXPECT_EQ(handler->FindStream(Crc("boom"), 0), nullptr);
    EXPECT_EQ(handler->FindStream(Crc("layers"), 0), layers) << "the emitter music plays on";
}

TEST_F(SoundFixture, ACheckpointBringsTheMusicBackWithTheLevel)
{
    ASSERT_NE(music->PlayStream(Crc("tune"), FSTREAMPLAY_FULL, 0, 1, 1), nullptr);
    ASSERT_NE(music->PlayEmitterStream(Crc("layers"), FSTREAMPLAY_FULL, 0, 1, 1), nullptr);
    Frames(5);
    alignas(4) char record[64] = {};
    char* cursor = record;
    EXPECT_EQ(music->SaveNode(&cursor), 1);
    const ptrdiff_t size = cursor - record;
    // The level goes (its music with it) and is read again, as a restart does.
    music->CleanUpStream();
    EXPECT_EQ(music->GetCurrentCRC(), 0u);
    EXPECT_EQ(music->m_emitterList.m_count, 0);
    ASSERT_EQ(Reload(WsForm::Text), 1);
    EXPECT_EQ(music->m_emitterList.m_count, 2) << "the emitters read again";
    cursor = record;
    music->LoadNode(&cursor);
    EXPECT_EQ(cursor - record, size);
    EXPECT_EQ(music->GetCurrentCRC(), Crc("tune"));
    _TFStreamHandle* layers = music->m_pEmitterStream;
    ASSERT_NE(layers, nullptr);
    EXPECT_EQ(handler->FindStream(Crc("layers"), 0), layers);
    // The new level's emitters cross-fade it.
    ExpectMix(layers, 500, 0, MUSICBLEND_AB, {0.5f, 0.5f, 0.1f});
    EXPECT_EQ(music->m_pEmitterB, Get<CMusicEmitter>("East"));
}

}   // namespace
