// The sound context and sound resources over a package of tool-built
// samples, timed by the virtual clock one frame at a time.
#include <cmath>

#include "bSound/bSound.h"
#include "bSound/bSoundUpdate.h"
#include "feCore/CFSoundContext.h"
#include "feCore/CFTransform.h"
#include "fePackageTestEnv.h"
#include "bankbuild/bank.h"
#include "samp/samp.h"

namespace {

// Sounds are asked for by the CRC of the whole entry name, extension included. A patch goes by its
// name in the bank text, such as "hum".
uint32_t Name(const char* name) { return bkStringCRC(name, 0); }

// Builds a sine tone at 32000 Hz, so count / 32000 is its length in seconds: 32000 samples last 1
// s, 3200 last 0.1 s and 40 last 1.25 ms.
std::vector<uint8_t> Samp(size_t count, uint32_t flags = 0)
{
    std::vector<int16_t> samples(count);
    for (size_t i = 0; i < count; i++)
        samples[i] = int16_t(5000 * std::sin(double(i) * 0.1));
    SampOptions options;
    options.flags = flags;
    return sampBuild(samples, 32000, options);
}

class Sounds : public fePackageTestEnv {
public:
    CFMode* mode = nullptr;
    CFSoundContext* context = nullptr;

    void SetUp() override
    {
        fePackageTestEnv::SetUp();
        const uint32_t samp = bFourCC("SAMP");
        std::string error;
        // The bank's one patch plays loop.wav, which is added to the same package below so that
        // the part can find its sample.
        const std::vector<uint8_t> bank = bankBuild("patch hum parts\npart loop.wav length 100 frequency 32000\n",
                                                    nullptr, &error);
        AddPackage("sounds", {Entry("long.wav", {samp}, Samp(32000)), Entry("blip.wav", {samp}, Samp(40)),
                              Entry("loop.wav", {samp}, Samp(3200, 0x10)),
                              Entry("bank.sbk", {bFourCC("SBNK")}, bank)});
        Publish(PackageSource::MemoryMaster);
        mode = PushNow(kModeA);
        // The context belongs to the fixture, not to the mode set as its owner. TearDown deletes
        // it before the base class takes the environment down.
        context = new ("File", 0, BALLOC_ENGINE) CFSoundContext("CFSoundContext");
        context->fOwner = mode;
        Request("sounds", 4, mode);
        RunUntilSettled();
        // An identity matrix leaves the listener at the origin, so the positions used in the tests
        // are also offsets from the listener.
        float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        bsSetListener(identity);
    }
    void TearDown() override
    {
        delete context;
        fePackageTestEnv::TearDown();
    }
    // A frame of the loop as far as sound goes: the context, the sound
    // layer, then the flip that moves the clock on.
    void SoundFrame()
    {
        // Both updates see the same clock value, since time moves only in Frame. A sound started
        // between two calls is therefore first updated at its own start time.
        context->fUpdate(1.0f);
        bsUpdate();
        Frame();
    }
    // Gives back a sound that is loaded but not started. It can be loaded at once because SetUp
    // has already brought the package in.
    CFSoundResource* Made(const char* name, unsigned int flags = 0)
    {
        CFSoundResource* sound = context->CreateSound(FPACKAGECRC_ANY, Name(name), 0, 200, flags);
        EXPECT_TRUE(sound->fIsLoaded()) << name;
        return sound;
    }
    // Frames until the sound stops (at most `limit`); the plays it made.
    int Plays(CFSoundResource* sound, int limit)
    {
        // A play is counted when the trigger time changes, so two plays at the same clock value
        // count as one. The check comes before the frame is run, which lets the play made by Start
        // itself be counted.
        int plays = 0;
        uint64_t last = 0;
        for (int frame = 0; frame < limit && sound->IsActive(); frame++) {
            if ((sound->fSoundFlags & FSOUND_TRIGGERED) && sound->fTriggerTime != last) {
                plays++;
                last = sound->fTriggerTime;
            }
            SoundFrame();
        }
        return plays;
    }
};

TEST_F(Sounds, OneShotsPlayByNameWithTheirFlags)
{
    // An unknown name gives -1. Otherwise the result is a channel index, which the lines below use
    // directly on bSoundChannel.
    EXPECT_EQ(context->PlaySound(Name("absent.wav"), 255, 0), -1);
    const int plain = context->PlaySound(Name("long.wav"), 255, 0x0F000000);
    ASSERT_GE(plain, 0);
    EXPECT_EQ(bSoundChannel[plain].flags & 0x200, 0u) << "no other bit has an effect";
    const int dry = context->PlaySound(Name("long.wav"), 255, 0x10000000);
    EXPECT_EQ(bSoundChannel[dry].flags & 0x200, 0x200u);
    float at[4] = {100, 0, 0, 1};
    const int placed = context->PlaySoundPositional(Name("long.wav"), 200, at, 10, 1000, 0);
    EXPECT_EQ(bSoundChannel[placed].attributes, 0u);
    // With 0x08000000 the channel keeps the address of the caller's array and does not just take
    // its values. The array is a local here, so the channels have to be stopped before the test
    // returns.
    const int follows = context->PlaySoundPositional(Name("long.wav"), 200, at, 10, 1000, 0x08000000);
    EXPECT_EQ(bSoundChannel[follows].positionSource, at);
    bsStopAllChannels();
}

TEST_F(Sounds, TheRingKeepsCreationOrderAndStopsTheOlderOfAName)
{
    CFSoundResource* first = Made("long.wav");
    CFSoundResource* second = Made("long.wav");
    CFSoundResource* other = Made("blip.wav");
    EXPECT_EQ(context->fSounds.fSoundNext, first);
    // A stop by name removes one sound, the first match from the oldest end of the ring, and it
    // does so even though none of these was started. The pointer to that sound must not be used
    // afterwards.
    EXPECT_EQ(context->StopSound(Name("long.wav")), 1);
    EXPECT_EQ(context->fSounds.fSoundNext, second) << "the older went";
    EXPECT_EQ(second->fSoundNext, other);
    EXPECT_EQ(context->StopSound(Name("absent.wav")), 0);
}

TEST_F(Sounds, RepeatCountsHoldForAOneShotShorterThanAnUpdate)
{
    // The count is of repeats after the first play, so 0 gives one play and 2 gives three. The
    // blip lasts 1.25 ms against an update of about 16.7 ms, so each play is over before the next
    // update and none may be lost.
    const struct {
        int count, plays;
    } cases[] = {{0, 1}, {2, 3}};
    for (const auto& c : cases) {
        CFSoundResource* sound = Made("blip.wav");
        sound->SetRepeatCount(c.count);
        sound->Start();
        EXPECT_EQ(Plays(sound, 60), c.plays) << c.count;
        EXPECT_FALSE(sound->IsActive());
        context->StopSound(sound);
    }
    CFSoundResource* forever = Made("blip.wav");
    forever->SetRepeatCount(-1);
    forever->Start();
    // A count of -1 never runs out, so the loop ends at its 30-frame limit. One play per frame
    // would make 30, and one may share the start's trigger time, which leaves 29.
    EXPECT_GE(Plays(forever, 30), 29) << "until stopped (the first update may play again at the start's time)";
    forever->Stop();
    EXPECT_FALSE(forever->IsActive());
}

TEST_F(Sounds, DelaysAreDrawnBetweenTheirBounds)
{
    CFSoundResource* sound = Made("long.wav");
    sound->SetDelayRange(2.0f, 2.0f);
    sound->Start();
    EXPECT_TRUE(sound->fSoundFlags & FSOUND_TRIGGERED) << "equal bounds: at once";
    sound->Stop();
    // The bounds are given in seconds but the drawn delay is kept in milliseconds, hence 1000 to
    // 3000 below.
    sound->SetDelayRange(1.0f, 3.0f);
    sound->Start();
    EXPECT_GE(sound->fCurrentDelay, 1000.0f);
    EXPECT_LE(sound->fCurrentDelay, 3000.0f);
    int frames = 0;
    // 3 s is 180 frames, so the limit of 400 only stops a sound that never triggers from hanging
    // the test.
    while (!(sound->fSoundFlags & FSOUND_TRIGGERED) && frames < 400) {
        SoundFrame();
        frames++;
    }
    // The frames waited are turned into milliseconds at 60 per second. The tolerance of 40 ms
    // allows for a little over two frames of rounding.
    EXPECT_NEAR(frames * 1000.0f / 60.0f, sound->fCurrentDelay, 40.0f);
    sound->Stop();
}

TEST_F(Sounds, AFadeOutRunsToItsEndAndThenStops)
{
    CFSoundResource* sound = Made("loop.wav");
    sound->Start();
    SoundFrame();
    const int ch = sound->fVoice;
    ASSERT_GE(ch, 0);
    sound->SetFadeOut(500);
    sound->Stop();
    EXPECT_TRUE(sound->IsActive()) << "Stop waits for the fade";
    SoundFrame();   // the fade begins
    // Starting above the first volume to be read lets the first comparison pass. After that the
    // volume may hold or fall but not rise, and 500 ms at 60 frames per second makes the expected
    // 30 frames.
    int frames = 0, last = 256;
    while (sound->IsActive() && frames < 60) {
        SoundFrame();
        frames++;
        if (sound->IsActive()) {
            EXPECT_LE(bSoundChannel[ch].volume, last);
            last = bSoundChannel[ch].volume;
        }
    }
    EXPECT_NEAR(frames, 30, 2) << "about 500 ms";
    EXPECT_EQ(bsGetChannelStatus(ch), 0);
}

TEST_F(Sounds, ALoopWithAFadeOutReleasedWhilePlayingStops)
{
    CFSoundResource* sound = Made("loop.wav");
    sound->SetFadeOut(500);
    sound->Start();
    SoundFrame();
    const int ch = sound->fVoice;
    ASSERT_EQ(bsGetChannelStatus(ch), 1);
    context->StopSound(sound);   // released: nothing would run its fade
    // Five frames are about 83 ms, far less than the 500 ms fade, so the voice must be cut off at
    // the release and not faded.
    for (int i = 0; i < 5; i++)
        SoundFrame();
    EXPECT_EQ(bsGetChannelStatus(ch), 0);
}

TEST_F(Sounds, ATrackingSoundOutlivesItsTransformsSafely)
{
    auto* first = new ("File", 0, BALLOC_ENGINE) CFTransform(0);
    auto* second = new ("File", 0, BALLOC_ENGINE) CFTransform(0);
    first->fPosition[0] = 40;
    second->fPosition[0] = 400;
    // The sound takes its own reference to the transform, which is why the test can release its
    // own and still start the sound.
    CFSoundResource* sound = context->CreateSoundPositional(FPACKAGECRC_ANY, Name("loop.wav"), 0, first, 200,
                                                            FSOUND_POSITIONAL | FSOUND_RANGED | FSOUND_TRACKING);
    sound->SetRange(10, 1000);
    first->Release();   // the sound holds the only reference now
    sound->Start();
    const int ch = sound->fVoice;
    ASSERT_GE(ch, 0);
    SoundFrame();
    // Replacing the position drops the last reference to the first transform. A voice that still
    // read from it would be using freed memory, so the voice must have its own copy of the 40.
    sound->SetPosition(second);   // the first transform is freed
    SoundFrame();
    EXPECT_EQ(bSoundChannel[ch].position[0], 40.0f) << "a voice already playing is not moved";
    sound->Release();   // gone without a stop: the voice plays on where it was
    second->Release();
    SoundFrame();
    EXPECT_EQ(bsGetChannelStatus(ch), 1);
    EXPECT_EQ(bSoundChannel[ch].position[0], 40.0f);
    // The sound object is gone and the sample loops, so the test has to stop the channel itself.
    bsStopChannel(ch);
}

TEST_F(Sounds, ATrackingPatchOutlivesItsTransformSafely)
{
    auto* where = new ("File", 0, BALLOC_ENGINE) CFTransform(0);
    where->fPosition[0] = 40;
    CFSoundResource* sound = context->CreateSoundPositional(FPACKAGECRC_ANY, Name("hum"), 0, where, 200,
                                                            FSOUND_POSITIONAL | FSOUND_RANGED | FSOUND_TRACKING);
    ASSERT_NE(sound->fPatch, nullptr);
    sound->SetRange(10, 1000);
    where->Release();   // the sound holds the only reference now
    sound->Start();
    // For a patch fVoice holds a patch id and not a channel index, and 0 means that nothing was
    // started. The channel is found by searching the playing parts for that id, passing over free
    // slots.
    const unsigned id = unsigned(sound->fVoice);
    ASSERT_NE(id, 0u);
    SoundFrame();
    int ch = -1;
    for (const _TBSoundPartInstance& inst : bPlayingParts)
        if (inst.state != BPATCHSTATE_FREE && inst.id == id)
            ch = inst.channel;
    ASSERT_GE(ch, 0);
    // Unlike the plain sample above, a patch's channel reads the transform's position array
    // directly. Releasing the sound must therefore detach the channel and leave the last position,
    // 40, in its own field before the transform is freed.
    EXPECT_EQ(bSoundChannel[ch].positionSource, where->fPosition);
    sound->Release();   // gone without a stop, and the transform with it
    SoundFrame();
    EXPECT_EQ(bsGetSoundPatchIDStatus(id), 2) << "the patch plays on where it was";
    EXPECT_EQ(bSoundChannel[ch].positionSource, nullptr);
    EXPECT_EQ(bSoundChannel[ch].position[0], 40.0f);
    // The patch is stopped by its id, since the sound that started it no longer exists.
    bsStopSoundPatch(id);
}

}   // namespace
