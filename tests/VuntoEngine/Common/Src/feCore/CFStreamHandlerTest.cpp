// The stream handler over streams built by the stream builder into a package
// on a scratch disc, played by the sound layer frame by frame.
#include <gtest/gtest.h>

#include <cmath>

#include "Platform/plDisc.h"
#include "Platform/plOS.h"
#include "Platform/plTestFolder.h"
#include "bKernel/bBkgLoad.h"
#include "bKernel/bKernel.h"
#include "bKernel/bString.h"
#include "bSound/bSound.h"
#include "feCore/CFStreamHandler.h"
#include "feCore/CFSystem.h"
#include "VuntoEngine/Common/Src/feCore/StreamTestEnv.h"
#include "stream/stream.h"

namespace {

// The tones are made at the same rate that SetUp gives the sound layer as its output rate.
constexpr int kRate = 48000;

// Each test gets a fresh kernel, a scratch disc holding one package of streams, and a handler with
// the groups "music" and "effects" pushed once each.
class StreamHandler : public ::testing::Test {
protected:
    plTestFolder disc;
    CFStreamHandler* handler = nullptr;
    std::string log;

    void SetUp() override
    {
        plOSReset();
        plDiscSetRoot(disc.path());
        // The sink is set before the kernel starts and removed only after it shuts down, so that a
        // leak report printed at shutdown ends up in the log that TearDown searches.
        plSetDebugSink(&Capture, &log);
        ASSERT_EQ(bkInit(nullptr, 16 << 20, 0), 1);
        bSoundInfo.outputRate = kRate;
        float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        bsSetListener(identity);
        // Fixes the time step at 1/60 s, which is what lets Seconds turn a time into a number of
        // frames.
        CFSystem::deltaTDebugSeconds = 1.0f / 60;
        std::vector<StreamSource> sources = {Source("a", 1), Source("b", 1), Source("c", 1), Source("long", 3),
                                             Source("loop", 2, true)};
        std::vector<uint8_t> file;
        std::string error;
        ASSERT_TRUE(streamBuildPackage(sources, 2048, &file, &error)) << error;
        disc.write("music.gcp", std::string(file.begin(), file.end()));
        handler = new CFStreamHandler;
        feStreamHandler = handler;
        handler->fInitialise();
        ASSERT_EQ(handler->LoadStreamPackage("music"), 1);
        handler->PushStreamGroup("music", 0, 0);
        handler->PushStreamGroup("effects", 0, 0);
    }

    void TearDown() override
    {
        // The handler has to go before bkShutdown, or the memory it holds would still be allocated
        // when the kernel closes.
        delete handler;
        feStreamHandler = nullptr;
        bkShutdown();
        plSetDebugSink(nullptr, nullptr);
        plDiscInjectState(DVD_STATE_END);
        EXPECT_EQ(log.find("Memory leaks detected"), std::string::npos) << log;
    }

    static void Capture(const char* text, void* context) { static_cast<std::string*>(context)->append(text); }

    // A mono stream of about `seconds` seconds of tone.
    static StreamSource Source(const std::string& name, double seconds, bool loop = false)
    {
        return ToneStream(name, seconds, kRate, 1, loop);
    }

    static uint32_t CRC(const char* name) { return bkStringCRC(name, 0); }

    void Frame() { StreamFrame(handler); }

    // Rounds to the nearest whole frame, because plain truncation could lose one to floating-point
    // error: 0.1 s is 6 frames and 0.2 s is 12.
    void Seconds(double seconds)
    {
        for (int i = 0; i < int(std::lround(seconds * 60)); i++)
            Frame();
    }

    // Looks the stream up by name on each call, so it can be asked about a stream whose handle has
    // already been given back.
    static int Status(const char* name)
    {
        return bsGetAudioStreamStatus(bkFindAudioStreamByCRC(CRC(name), 0, BRESOURCEGROUP_ANY, 0), nullptr, nullptr,
                                      nullptr, 0);
    }
};

TEST_F(StreamHandler, QueuedFullPlaysFollowOneAnotherInPlayOrder)
{
    const uint32_t music = CRC("music");
    // With KEEPGROUP each play lines up behind the earlier ones. No frame has run yet, so all
    // three are still counted as queued afterwards.
    for (const char* name : {"a", "b", "c"})
        ASSERT_NE(handler->PlayStream(CRC(name), music, FSTREAMPLAY_FULL, FSTREAMPLAYFLAG_KEEPGROUP, 0, 1, nullptr,
                                      nullptr),
                  nullptr);
    EXPECT_EQ(handler->FindGroup(music)->queuedCount, 3);
    std::vector<std::string> order;
    // About 3 s of sound gets up to 30 s of frames, so a stalled queue fails the comparison below
    // and does not hang. A name is added only when it differs from the last one, which records
    // each start once.
    for (int frame = 0; frame < 30 * 60 && order.size() < 3; frame++) {
        Frame();
        for (const char* name : {"a", "b", "c"})
            if (Status(name) == BSTREAMSTATUS_PLAYING && (order.empty() || order.back() != name))
                order.push_back(name);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));
    // Without flag 4 a play stops what the group has.
    _TFStreamHandle* b = handler->PlayStream(CRC("b"), music, FSTREAMPLAY_FULL, 0, 0, 1, nullptr, nullptr);
    ASSERT_NE(b, nullptr);
    // The loop above ended as soon as "c" began, so "c" was still playing when this play stopped
    // it. Its channel is back at once, and "b" takes none until a frame is run.
    EXPECT_EQ(Status("c"), BSTREAMSTATUS_STOPPED);
    EXPECT_EQ(handler->fChannelsInUse, 0);
    // Unknown groups and streams change no count.
    EXPECT_EQ(handler->PlayStream(CRC("nothing"), music, FSTREAMPLAY_FULL, 4, 0, 1, nullptr, nullptr), nullptr);
    EXPECT_EQ(handler->PlayStream(CRC("a"), CRC("nogroup"), FSTREAMPLAY_FULL, 4, 0, 1, nullptr, nullptr), nullptr);
    // The one queued play is "b". Both failed calls must return before they alter the group.
    EXPECT_EQ(handler->FindGroup(music)->queuedCount, 1);
}

TEST_F(StreamHandler, VolumeRampsTakeTheirTimeOrJumpAtZero)
{
    _TFStreamHandle* h = handler->PlayStream(CRC("long"), CRC("music"), FSTREAMPLAY_FULL, 0, 0, 1, nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    // Waits for playback to begin, since the stream must first be read from the disc. The limit of
    // 60 frames keeps a failure from hanging.
    for (int frame = 0; frame < 60 && Status("long") != BSTREAMSTATUS_PLAYING; frame++)
        Frame();
    // The last argument is the time for a full-scale change, not for this one: 2 s for a whole
    // unit is 0.5 per second. From 1 to 0.5 thus takes 1 s, passing 0.75 halfway.
    handler->SetStreamVolume(h, 0.5f, -1, 2);
    Seconds(0.5);
    EXPECT_NEAR(h->channelVolume[0], 0.75f, 0.01f);
    Seconds(0.5);
    EXPECT_NEAR(h->channelVolume[0], 0.5f, 0.001f);
    handler->SetStreamVolume(h, 0.25f, -1, 0);
    EXPECT_EQ(h->channelVolume[0], 0.25f);
    // The handle's volume jumps at once, but the sound layer is told only when a frame runs. It
    // holds whole steps up to 127, so 0.25 arrives as 31.75 cut to 31.
    Frame();
    int volume = 0;
    bsGetAudioStreamStatus(h->stream, &volume, nullptr, nullptr, 0);
    EXPECT_EQ(volume, int(0.25f * 127));
}

TEST_F(StreamHandler, PoppingAGroupToNothingMidFadeStopsItsStreamsAtOnce)
{
    _TFStreamHandle* h = handler->PlayStream(CRC("long"), CRC("effects"), FSTREAMPLAY_FULL, 0, 0, 1, nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    for (int frame = 0; frame < 60 && Status("long") != BSTREAMSTATUS_PLAYING; frame++)
        Frame();
    ASSERT_EQ(h->state, FSTREAMSTATE_PLAYING);
    // The group was pushed only once, so this pop removes it altogether. The one-second fade has
    // no group left to run in, and the stream must stop immediately.
    EXPECT_EQ(handler->PopStreamGroup(CRC("effects"), 1.0f), 1);
    EXPECT_EQ(handler->FindGroup(CRC("effects")), nullptr);
    EXPECT_EQ(h->flags & FSTREAMHANDLE_INUSE, 0u) << "the handle went with its group";
    EXPECT_EQ(Status("long"), BSTREAMSTATUS_STOPPED);
    EXPECT_EQ(handler->fChannelsInUse, 0);
    Seconds(1.5);   // the fade's time: nothing touches the freed group
}

TEST_F(StreamHandler, EmittersStartByRangeAndLetGoOfAReleasedHandle)
{
    // The emitters keep pointers to these arrays, so writing a new z below moves them. The arrays
    // must outlive the emitters' use of them.
    float near[4] = {0, 0, 50, 1}, far[4] = {0, 0, 2000, 1};
    _TFStreamEmitter* a = handler->AddStreamEmitter(&near, CRC("loop"), CRC("music"), 0, 100, 500);
    _TFStreamEmitter* b = handler->AddStreamEmitter(&far, CRC("long"), CRC("music"), 0, 100, 500);
    // Not enabled: silent.
    Seconds(0.2);
    EXPECT_EQ(a->handle, nullptr);
    a->stateBits |= FSTREAMEMITTER_ENABLED | FSTREAMEMITTER_VOLUME | FSTREAMEMITTER_PAN;
    b->stateBits |= FSTREAMEMITTER_ENABLED | FSTREAMEMITTER_VOLUME | FSTREAMEMITTER_PAN;
    Seconds(0.5);
    ASSERT_NE(a->handle, nullptr);
    _TFStreamHandle* first = a->handle;
    EXPECT_EQ(first->channelVolumeTarget[0], 1.0f) << "inside near range";
    // B comes to 300: half volume; its start fades A's stream out over a second.
    far[2] = 300;
    Seconds(0.1);
    ASSERT_NE(b->handle, nullptr);
    // Between the near range of 100 and the far range of 500 the volume falls in a straight line:
    // (500 - 300) / (500 - 100) = 0.5.
    EXPECT_NEAR(b->handle->channelVolumeTarget[0], 0.5f, 0.001f);
    EXPECT_EQ(first->state, FSTREAMSTATE_FADINGOUT);
    // A's stream goes by another hand and a third play takes its handle; A
    // must neither range nor stop that when it leaves range.
    b->stateBits &= ~FSTREAMEMITTER_ENABLED;
    Frame();
    // A time of 0 stops the stream at once and frees its handle while emitter A still points to
    // it.
    handler->StopStream(first, 0);
    _TFStreamHandle* third = handler->PlayStream(CRC("c"), CRC("effects"), FSTREAMPLAY_FULL, 0, 0, 1, nullptr, nullptr);
    // The rest of the test depends on this reuse: A's old pointer now leads to a handle that
    // belongs to another play.
    ASSERT_EQ(third, first);
    // Well past the far range of 500, where A would normally stop its own stream. It must notice
    // that the handle is no longer its own, leave "c" playing at full volume and clear its pointer
    // and playing bit.
    near[2] = 5000;
    Seconds(0.2);
    EXPECT_TRUE(third->flags & FSTREAMHANDLE_INUSE);
    EXPECT_EQ(third->stream->info.crc, CRC("c"));
    EXPECT_EQ(third->channelVolumeTarget[0], 1.0f);
    EXPECT_EQ(a->handle, nullptr);
    EXPECT_EQ(a->stateBits & FSTREAMEMITTER_PLAYING, 0u);
    EXPECT_EQ(handler->RemoveStreamEmitter(a), 1);
    EXPECT_EQ(handler->RemoveStreamEmitter(nullptr), 0);
}

}   // namespace
