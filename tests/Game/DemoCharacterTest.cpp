// The tool-built test character in the demo disc's test level, loaded as
// the game loads a level: its nodes and segments from glTF, its walk's
// animation events reaching the game (foot steps two at a time between two
// updates, the valid-action window opening and closing, the sound effects
// read from the channels they play on, a stale handle dropped) and its
// blob shadow drawn on the floor.
#include <cmath>
#include <cstdio>

#include "DemoLevelEnv.h"
#include "Game/Audio/TestSamples.h"
#include "Framework/Props/CActorResource.h"
#include "Framework/Props/CPropCharacter.h"
#include "bActor/bActorInstance.h"
#include "bKernel/bEvent.h"
#include "feCore/CFAnimationResource.h"
#include "feCore/CFResource.h"
#include "feCore/CFTransform.h"
#include "frRuntime/frRegistries.h"

namespace {

CFWorldNode* MakeCharacter() { return new ("File", 0, BALLOC_GAME) CPropCharacter; }

struct DemoCharacter : DemoLevelEnv {
    _TBSample footStep{}, hum{}, bang{};

    void SetUp() override
    {
        DemoLevelEnv::SetUp();
        frRegisterNodeFactory("CPropCharacter", MakeCharacter);
        for (auto [sample, name, flags] : {std::tuple{&footStep, "gulpo_foot00.wav", 0u},
                                           std::tuple{&hum, "hum.wav", uint32_t(BSAMPLEFLAG_LOOP)},
                                           std::tuple{&bang, "bang.wav", 0u}})
            MakeTestSample(*sample, name, flags);
    }
    void TearDown() override
    {
        for (_TBSample* sample : {&footStep, &hum, &bang})
            FreeTestSample(*sample);
        DemoLevelEnv::TearDown();
    }
    // The channels playing the sample, tracking or placed once.
    static int Count(bool tracking, _TBSample* sample)
    {
        int count = 0;
        for (int ch : ChannelsOf(sample))
            count += bool(bSoundChannel[ch].attributes & BCHANNELATTR_TRACKING) == tracking;
        return count;
    }
};

TEST_F(DemoCharacter, TheToolBuiltCharacterWalksWithItsEvents)
{
    CGameMode_World* level = LoadLevel("CharacterTest");
    ASSERT_NE(level, nullptr);
    auto* walker = Get<CPropCharacter>(level, "Walker");
    ASSERT_NE(walker, nullptr);
    auto* actor = dynamic_cast<CAnimatingActorResource*>(walker->fActorResource);
    ASSERT_NE(actor, nullptr);
    for (int frame = 0; frame < 100 && !(actor->fInstance && actor->fAnimationsLoaded()); frame++)
        Frame();
    ASSERT_NE(actor->fInstance, nullptr) << log;
    ASSERT_TRUE(actor->fAnimationsLoaded());
    for (const char* node : {"motion", "body", "head", "mouth", "left_eye", "right_eye"})
        EXPECT_NE(actor->FindNode(bkStringLwrCRC(node, 0)), nullptr) << node;
    for (const char* segment : {"idle", "walk"})
        EXPECT_NE(actor->GetAnimationResource()->FindSegment(bkStringCRC(segment, 0)), nullptr) << segment;
    walker->m_shadowOn = 1;

    // A stale handle of the walker's instance reaches nothing.
    char stale[64];
    std::snprintf(stale, sizeof stale, "%08x 00000001 bang.wav 90", actor->fInstance->handle + 0x10000);
    bsStopAllChannels();
    bkGenerateEvent("animevent_playsfx", stale, nullptr, 1);
    Frame();
    EXPECT_EQ(Count(false, &bang), 0);

    // The walk starts at frame 30; one update of 8 frames passes the light left steps at 32, 33
    // and 34 and the medium right step at 36.
    ASSERT_EQ(walker->PlayAnim(bkStringCRC("walk", 0), FANIMLOOP_ONCE, 0, 0.0f, 1.0f), 1);
    bsStopAllChannels();
    CFSystem::deltaT60ths = 8.0f;
    Frame();
    CFSystem::deltaT60ths = 1.0f;
    int light = 0, medium = 0;
    for (int ch : ChannelsOf(&footStep)) {
        light += bSoundChannel[ch].baseVolume == 100;
        medium += bSoundChannel[ch].baseVolume == 160;
    }
    EXPECT_EQ(light, 2) << "three left steps between two updates: the queue keeps two";
    EXPECT_EQ(medium, 1) << "the right foot's medium step";
    // Frame by frame: the window opens at 40 and closes at 50; the effects sound at 44 and 46.
    int opened = -1, closed = -1;
    for (int frame = 38; frame < 58; frame++) {
        const int before = actor->m_validAction;
        Frame();
        if (!before && actor->m_validAction)
            opened = frame;
        if (before && !actor->m_validAction)
            closed = frame;
    }
    EXPECT_NE(opened, -1) << "the window opened";
    EXPECT_GT(closed, opened) << "and closed";
    EXPECT_EQ(closed - opened, 10);
    EXPECT_EQ(Count(true, &hum), 1) << "the looping effect stays where it started";
    EXPECT_EQ(Count(false, &bang), 1);
    // The blob shadow drawn this frame lies on the floor under the walker: at y above the floor
    // (the ray's hit point is y below him) a square of half side 80 x (1 - y / 1000), lifted 1 + y / 100.
    walker->m_groundHeight = -1.0f;
    Frame();
    EXPECT_EQ(walker->m_rayHitFound, 1);
    EXPECT_NEAR(walker->m_groundHeight, 0.0f, 0.5f);
    EXPECT_NE(walker->m_pShadowTexture->fTexture, nullptr) << "\"T_BlobShadow\" of s1_world";
    const float* at = walker->fTransform->fPosition;
    const float half = 80.0f * (1.0f - at[1] / 1000.0f);
    for (const _TBPrimVertex& corner : walker->m_shadowVertices) {
        EXPECT_NEAR(std::fabs(corner.position[0] - at[0]), half, 0.5f);
        EXPECT_NEAR(std::fabs(corner.position[2] - at[2]), half, 0.5f);
        EXPECT_NEAR(corner.position[1], 1.0f + at[1] / 100.0f, 0.05f);
    }
}

}   // namespace
