// Sound and audio-stream emitter nodes read from their records.
#include <gtest/gtest.h>

#include "Game/Audio/TestSamples.h"
#include "Platform/plOS.h"
#include "bKernel/bKernel.h"
#include "bKernel/bString.h"
#include "bSound/bSample.h"
#include "feCore/CFSoundContext.h"
#include "feCore/CFStreamHandler.h"
#include "frRuntime/CFWorldNodeSoundEmitter.h"
#include "frWorldNodeTestEnv.h"
#include "worldscript/worldscriptNodeKinds.h"

namespace {

class EmitterNodes : public WorldNodeTest {
protected:
    void SetUp() override
    {
        WorldNodeTest::SetUp();
        feStreamHandler = &handler;
    }
    void TearDown() override
    {
        WorldNodeTest::TearDown();
        feStreamHandler = nullptr;
    }
    // The whole kernel, with the sound layer the emitters play through.
    void StartKernel() override
    {
        plOSReset();
        ASSERT_EQ(bkInit(nullptr, 16 << 20, 0), 1);
    }
    void StopKernel() override { bkShutdown(); }

    CFWorldNodeAudioStreamEmitter* StreamEmitter(const std::string& name, const WsAudioStreamEmitter& record)
    {
        auto* node = dynamic_cast<CFWorldNodeAudioStreamEmitter*>(Make(FWORLDNODETYPE_AUDIOSTREAMEMITTER, name));
        EXPECT_NE(node, nullptr);
        WsTokens tokens;
        wsAudioStreamEmitter(&tokens, record);
        Read(node, tokens, WsForm::Text);
        return node;
    }

    // A sound context in the world, and "Hum", a looping sound emitter of
    // ranges 50 to 1,000 at the origin, read with the repeat count.
    CFWorldNodeSoundEmitter* HumEmitter(_TBSample* sample, int repeat)
    {
        world->SetSoundContext(new ("File", 0, BALLOC_ENGINE) CFSoundContext("CFSoundContext"));
        MakeTestSample(*sample, "hum.wav", BSAMPLEFLAG_LOOP);
        auto* node = dynamic_cast<CFWorldNodeSoundEmitter*>(Make(FWORLDNODETYPE_SOUNDEMITTER, "Hum"));
        EXPECT_NE(node, nullptr);
        if (!node)
            return nullptr;
        WsSoundEmitter record;
        record.node.transform = WsPlacement{};
        record.nearRange = 50, record.farRange = 1000;
        record.sound = "hum.wav";
        record.repeat = repeat;
        WsTokens tokens;
        wsSoundEmitter(&tokens, record);
        Read(node, tokens, WsForm::Text);
        return node;
    }
    // The listener on the x axis (the sound layer's matrix takes the world to him).
    static void Listen(float x)
    {
        float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-x, 0, 0, 1}};
        bsSetListener(m);
    }

    CFStreamHandler handler;
};

TEST_F(EmitterNodes, AStreamEmitterRegistersByItsRecordAndMode)
{
    struct Case {
        int mode;
        uint32_t bits;
    } cases[] = {{0, FSTREAMEMITTER_VOLUME},
                 {1, FSTREAMEMITTER_VOLUME},
                 {2, FSTREAMEMITTER_VOLUME | FSTREAMEMITTER_PAN},
                 {3, FSTREAMEMITTER_VOLUME | FSTREAMEMITTER_PAN},
                 {4, 0},
                 {9, 0}};
    std::vector<CFWorldNode*> nodes;
    for (const Case& c : cases) {
        WsAudioStreamEmitter record;
        record.node.transform = WsPlacement{};
        record.stream = "Level.Stream";
        record.group = "music";
        record.nearRange = 100, record.farRange = 500;
        record.flags = 7;
        record.mode = c.mode;
        nodes.push_back(StreamEmitter("E" + std::to_string(c.mode), record));
    }
    WsAudioStreamEmitter silent;
    silent.stream = "Level.Stream";
    silent.node.transform = WsPlacement{};
    nodes.push_back(StreamEmitter("NoGroup", silent));
    FixUp(nodes);
    for (size_t i = 0; i < std::size(cases); i++) {
        auto* node = static_cast<CFWorldNodeAudioStreamEmitter*>(nodes[i]);
        ASSERT_NE(node->fEmitter, nullptr) << i;
        EXPECT_EQ(node->fStreamCRC, bkStringCRC("Level.Stream", 0));
        EXPECT_EQ(node->fEmitter->groupCRC, bkStringCRC("music", 0));
        EXPECT_EQ(node->fEmitter->flags, 7u);
        EXPECT_EQ(node->fEmitter->farRange, 500.0f);
        EXPECT_EQ(node->fEmitter->stateBits, FSTREAMEMITTER_ENABLED | cases[i].bits) << cases[i].mode;
    }
    EXPECT_EQ(static_cast<CFWorldNodeAudioStreamEmitter*>(nodes.back())->fEmitter, nullptr)
        << "an empty group name registers nothing";
    auto* first = static_cast<CFWorldNodeAudioStreamEmitter*>(nodes[0]);
    first->EnableNode(0);
    EXPECT_EQ(first->fEmitter->stateBits & FSTREAMEMITTER_ENABLED, 0u);
    first->EnableNode(1);
    EXPECT_NE(first->fEmitter->stateBits & FSTREAMEMITTER_ENABLED, 0u);
    for (CFWorldNode* node : nodes)
        node->PreShutdown(0);
    EXPECT_EQ(handler.fEmitterRing.next, &handler.fEmitterRing);
}

TEST_F(EmitterNodes, ASoundEmitterReadsItsRecordAndWaitsTwentyUpdates)
{
    auto* node = dynamic_cast<CFWorldNodeSoundEmitter*>(Make(FWORLDNODETYPE_SOUNDEMITTER, "Wind"));
    ASSERT_NE(node, nullptr);
    WsSoundEmitter record;
    record.node.transform = WsPlacement{};
    record.volume = 200;
    record.nearRange = 50, record.farRange = 1000;
    record.minDelay = 1, record.maxDelay = 2;
    record.repeat = 3;
    record.sound = "";
    record.positionMode = 3;
    record.noReverb = 1;
    WsTokens tokens;
    wsSoundEmitter(&tokens, record);
    Read(node, tokens, WsForm::Text);
    EXPECT_EQ(node->fVolume, 200);
    EXPECT_EQ(node->fFarRange, 1000.0f);
    EXPECT_EQ(node->fMaxDelay, 2.0f);
    EXPECT_EQ(node->fRepeatCount, 3);
    EXPECT_EQ(node->fPositionMode, 3);
    EXPECT_EQ(node->fNoReverb, 1);
    EXPECT_EQ(node->fSoundCRC, 0u);
    FixUp({node});
    EXPECT_EQ(node->fSoundResource, nullptr) << "an empty name makes no sound";
    for (int i = 0; i < 20; i++)
        node->Update();
    EXPECT_EQ(node->fStartCountdown, 0);
    // The listener's distance against the far range.
    bSoundListenerPosition[0] = 999, bSoundListenerPosition[1] = 0, bSoundListenerPosition[2] = 0;
    EXPECT_TRUE(node->IsInListenerRange());
    bSoundListenerPosition[0] = 1000;
    EXPECT_FALSE(node->IsInListenerRange());
    bSoundListenerPosition[0] = 0;
    // A copy takes the settings but not the name.
    auto* copy = dynamic_cast<CFWorldNodeSoundEmitter*>(Make(FWORLDNODETYPE_SOUNDEMITTER, "Copy"));
    node->fSoundCRC = 5;
    node->fReplicateNodeData(copy);
    EXPECT_EQ(copy->fVolume, 200);
    EXPECT_EQ(copy->fRepeatCount, 3);
    EXPECT_EQ(copy->fSoundCRC, 0u);
    EXPECT_EQ(copy->fSoundResource, nullptr);
}

TEST_F(EmitterNodes, ASoundEmitterStartsAndStopsItsSoundAsTheListenerComesAndGoes)
{
    // A real sound context makes the emitter's sound; the sample stands in
    // for what the package would load into it.
    _TBSample sample;
    auto* node = HumEmitter(&sample, 0);
    ASSERT_NE(node, nullptr);
    auto listen = Listen;
    listen(5000);
    FixUp({node});
    CFSoundResource* sound = node->fSoundResource;
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(world->fSoundContext->fSounds.fSoundNext, sound) << "kept in the context's ring";
    sound->fSample = &sample;
    EXPECT_FALSE(sound->IsActive()) << "out of range at fix-up";
    listen(100);
    for (int i = 0; i < 20; i++)
        node->Update();
    EXPECT_TRUE(ChannelsOf(&sample).empty()) << "nothing before the 21st update";
    node->Update();
    EXPECT_TRUE(sound->IsActive());
    EXPECT_EQ(ChannelsOf(&sample).size(), 1u) << "in range: playing";
    listen(2000);
    node->Update();
    EXPECT_FALSE(sound->IsActive());
    EXPECT_TRUE(ChannelsOf(&sample).empty()) << "out of range: stopped";
    // Enabling starts the sound even out of range (kept: the sound layer
    // then gives it no channel); disabling stops it.
    node->EnableNode(0);
    node->EnableNode(1);
    EXPECT_TRUE(sound->IsActive());
    node->EnableNode(0);
    EXPECT_FALSE(sound->IsActive());
    listen(100);
    node->EnableNode(1);
    EXPECT_EQ(ChannelsOf(&sample).size(), 1u);
    node->PreShutdown(0);
    EXPECT_EQ(node->fSoundResource, nullptr);
    EXPECT_EQ(world->fSoundContext->fSounds.fSoundNext, &world->fSoundContext->fSounds) << "released";
    listen(0);
    FreeTestSample(sample);
}

// A sound the fix-up started (the listener in range) or enabling started
// is not started again when the updates find the listener in range: its
// first voice would play on where nothing could stop it. Leaving the range
// stops the one voice.
TEST_F(EmitterNodes, ASoundEmitterStartedAtFixUpOrByEnablingPlaysOnce)
{
    _TBSample sample;
    auto* node = HumEmitter(&sample, WsSoundEmitter{}.repeat);
    ASSERT_NE(node, nullptr);
    auto listen = Listen;
    listen(100);
    // The fix-up finds no sample loaded yet; the sound starts on the first play after it.
    FixUp({node});
    CFSoundResource* sound = node->fSoundResource;
    ASSERT_NE(sound, nullptr);
    sound->fSample = &sample;
    ASSERT_TRUE(sound->IsActive()) << "in range at fix-up";
    sound->Trigger();
    EXPECT_EQ(ChannelsOf(&sample).size(), 1u);
    // Gone by the countdown's end: the sound the fix-up started stops.
    listen(2000);
    for (int i = 0; i < 21; i++)
        node->Update();
    EXPECT_TRUE(ChannelsOf(&sample).empty()) << "out of range after the countdown: stopped";
    // Enabled in range, then updated: one voice, stopped when he goes.
    listen(100);
    node->EnableNode(0);
    node->EnableNode(1);
    node->Update();
    EXPECT_EQ(ChannelsOf(&sample).size(), 1u) << "one voice";
    listen(2000);
    node->Update();
    EXPECT_TRUE(ChannelsOf(&sample).empty());
    node->PreShutdown(0);
    listen(0);
    FreeTestSample(sample);
}

}   // namespace
