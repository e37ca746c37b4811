// The music manager over the engine's stream handler, playing the streams
// that the stream builder puts in the package "music" on a scratch disc:
// "tune" (two seconds, looping), "other" (one second), "layers" (two
// seconds of three tracks, looping) and "boom" (one second). A player
// character, the level's current character, stands where the emitter
// tracks are heard from; the sound layer's listener stays at the origin.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Audio/CMusicManager.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Props/CPropCharacter.h"
#include "Platform/plDisc.h"
#include "Platform/plTestFolder.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bSound/bSound.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "Game/Framework/Modes/LevelWorldTestEnv.h"
#include "VuntoEngine/Common/Src/feCore/StreamTestEnv.h"

struct MusicRig {
    static constexpr int kRate = 32000;

    plTestFolder disc;
    CFStreamHandler* handler = nullptr;
    CMusicManager* music = nullptr;
    CPropCharacter* player = nullptr;

    // The streams' package loaded, the music groups pushed, the player in the level.
    void StartMusic(CMode_Game* game, CGameMode_World* level)
    {
        plDiscSetRoot(disc.path());
        bSoundInfo.outputRate = 48000;
        float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        bsSetListener(identity);
        CFSystem::deltaTDebugSeconds = 1.0f / 60;
        std::vector<StreamSource> sources = {ToneStream("tune", 2, kRate, 1, true), ToneStream("other", 1, kRate),
                                             ToneStream("layers", 2, kRate, 3, true), ToneStream("boom", 1, kRate)};
        std::vector<uint8_t> file;
        std::string error;
        ASSERT_TRUE(streamBuildPackage(sources, 2048, &file, &error)) << error;
        disc.write("music.gcp", std::string(file.begin(), file.end()));
        handler = new CFStreamHandler;
        feStreamHandler = handler;
        handler->fInitialise();
        music = game->m_pMusicManager;
        ASSERT_EQ(music->LoadMusicPackage("music"), 1);
        music->Initialise();
        player = new ("File", 0, BALLOC_GAME) CPropCharacter;
        auto* transform = new ("File", 0, BALLOC_GAME) CFTransform(0);
        player->SetTransform(transform);
        transform->Release();
        level->m_pCharacterManager->m_pCurrentCharacter = player;
    }
    // Everything StartMusic made, gone; the level's nodes must be gone first.
    void StopMusic(CGameMode_World* level)
    {
        level->m_pCharacterManager->m_pCurrentCharacter = nullptr;
        delete player;
        if (music) {
            music->UnloadMusicPackage("music");
            music->Shutdown();
        }
        delete handler;
        feStreamHandler = nullptr;
        plDiscInjectState(DVD_STATE_END);
    }

    // A sixtieth of a second of the streams, then the music manager's update.
    void Frame()
    {
        StreamFrame(handler);
        music->Update();
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; i++)
            Frame();
    }
    static uint32_t Crc(const char* name) { return bkStringCRC(name, 0); }
    int GroupVolume(const char* name) const { return handler->FindGroup(Crc(name))->volume; }
    int GroupPaused(const char* name) const { return handler->FindGroup(Crc(name))->paused; }
    // Places the player on the ground at (x, z).
    void Stand(float x, float z) { player->fTransform->SetPosition(x, 0.0f, z); }
};

// A level world with the music rig started over it.
struct MusicLevelTest : LevelWorldTest, MusicRig {
    void SetUp() override
    {
        LevelWorldTest::SetUp();
        StartMusic(game, level);
    }
    void TearDown() override
    {
        StopMusic(level);
        LevelWorldTest::TearDown();
    }
};
