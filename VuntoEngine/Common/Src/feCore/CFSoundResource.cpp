// Sound resources: loading, playing, the per-frame step and the setters.
#include "feCore/CFSoundResource.h"

#include <algorithm>

#include "bKernel/bKernel.h"
#include "bKernel/bResource.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsScalar.h"
#include "bSound/bSound.h"
#include "feCore/CFResourceHandler.h"
#include "feCore/CFTransform.h"

namespace {

// The ranges a positional play uses until SetRange has set FSOUND_RANGED.
constexpr float kNear = 900000.0f, kFar = 1000000.0f;

float Since(uint64_t from)
{
    return bkTimerToMilliseconds(bkTimerDelta(from, bkTimerRead()));
}

}   // namespace

// Both ring links start at the sound itself, so the destructor can unlink it whether or not a
// context ever took it in.
CFSoundResource::CFSoundResource(unsigned int packageCrc, unsigned int nameCrc)
    : CFResourceClient(packageCrc, nameCrc, FRESOURCECLIENT_SOUNDPATCH), fUserWord(0), fSoundFlags(0),
      fSoundNext(this), fSoundPrev(this), fFixedPosition{}, fTransform(nullptr), fNearRange(kNear),
      fFarRange(kFar), fVolume(0), fMinDelay(0), fMaxDelay(0), fRepeatCount(0), fRepeatsLeft(0),
      fCurrentDelay(0), fStartTime(0), fTriggerTime(0), fFadeIn(0), fFadeOut(0), fFadeOutStart(0),
      fSample(nullptr), fPatch(nullptr), fVoice(-1), fWatched(false)
{
}

CFSoundResource::~CFSoundResource()
{
    // An active sound with a fade-out was left playing by Stop, so its voice is cut here.
    // Otherwise a voice still playing is only detached, as it may be reading a position that goes
    // away with this object.
    if (IsActive() && fFadeOut > 0.0f)
        StopVoice();
    else
        DetachVoicePosition();
    // Released only after the detaching above, which still reads the position through the
    // transform.
    if (fTransform)
        fTransform->Release(FREF_OWNER);
    fSoundPrev->fSoundNext = fSoundNext;
    fSoundNext->fSoundPrev = fSoundPrev;
}

int CFSoundResource::Load(_TBPackageIndex* index)
{
    CFResourceClient::Load(index);
    // At most one of the two is set, and fPatch then decides throughout whether fVoice is a patch
    // ID or a channel number.
    fSample = bkFindSampleByCRC(fNameCRC, index->packageId, BRESOURCEGROUP_DEFAULT, 1);
    fPatch = fSample ? nullptr : bkFindSoundPatchByCRC(fNameCRC, index->packageId, BRESOURCEGROUP_DEFAULT, 1);
    // A sound still active when its package arrives begins anew, with a fresh delay and the full
    // repeat count.
    if (IsActive())
        Start();
    return fSample || fPatch;
}

void CFSoundResource::Unload()
{
    // A patch's ID means nothing once the patch is gone: the voice is let go
    // (its bank stops it), never later taken for a channel number.
    if (fPatch && fVoice > 0) {
        DetachVoicePosition();
        fVoice = -1;
    }
    fSample = nullptr;
    fPatch = nullptr;
    CFResourceClient::Unload();
}

CFResourceClient* CFSoundResource::ReplicateResourceClient(CFResourceClient* target, CFMode* mode)
{
    if (!target)
        target = new ("File", 0, BALLOC_ENGINE) CFSoundResource(0, 0);
    return CFResourceClient::ReplicateResourceClient(target, mode);
}

void CFSoundResource::Start()
{
    fSoundFlags = (fSoundFlags | FSOUND_ACTIVE) & ~FSOUND_TRIGGERED;
    const float low = fMinDelay, high = std::max(fMaxDelay, fMinDelay);
    fRepeatsLeft = fRepeatCount;
    fStartTime = bkTimerRead();
    // The range is in seconds, the delay in milliseconds: 2 to 5 with a random value of 0.5 gives
    // 3500, which Update waits out. Without a range the voice is triggered before Start returns.
    if (high > low) {
        fCurrentDelay = (bmRandf() * (high - low) + low) * 1000.0f;
    } else {
        fCurrentDelay = 0.0f;
        Trigger();
    }
}

const float* CFSoundResource::Position() const
{
    return fTransform ? fTransform->fPosition : fFixedPosition;
}

void CFSoundResource::Trigger()
{
    fSoundFlags = (fSoundFlags | FSOUND_TRIGGERED) & ~FSOUND_SEEN;
    fTriggerTime = bkTimerRead();
    fWatched = false;
    if (!fSample && !fPatch)
        return;
    const unsigned int reverb = fSoundFlags & FSOUND_NOREVERB ? 512 : 0;
    if (fSoundFlags & FSOUND_POSITIONAL) {
        const unsigned int flags = reverb | (fSoundFlags & FSOUND_FLAG1024 ? 1024 : 0);
        const bool ranged = fSoundFlags & FSOUND_RANGED;
        const float nearRange = ranged ? fNearRange : kNear, farRange = ranged ? fFarRange : kFar;
        const float* at = Position();
        if (fSoundFlags & FSOUND_TRACKING)
            fVoice = fPatch ? int(bsPlayTrackingSoundPatch(fPatch, at, fVolume, 0, flags, nullptr, nullptr, nearRange,
                                                           farRange, nullptr))
                            : bsPlayTrackingSample(fSample, at, fVolume, 0, flags, nullptr, nullptr, nearRange,
                                                   farRange);
        else
            fVoice = fPatch ? int(bsPlayPositionalSoundPatch(fPatch, at, fVolume, 0, flags, nearRange, farRange,
                                                             nullptr))
                            : bsPlayPositionalSample(fSample, at, fVolume, 0, flags, nearRange, farRange);
    } else {
        fVoice = fPatch ? int(bsPlaySoundPatch(fPatch, fVolume, 0, 0, reverb, nullptr, nullptr))
                        : bsPlaySample(fSample, fVolume, 0, 0, reverb);
        // The voice was started at full volume, so it is silenced until Update raises it.
        if (fFadeIn > 0.0f)
            SetVoiceVolume(0);
    }
    // A patch reports failure as 0, a sample as a negative channel. Clearing the flag makes the
    // next Update try again, since the delay has already passed.
    if (fPatch ? fVoice == 0 : fVoice < 0)
        fSoundFlags &= ~FSOUND_TRIGGERED;
}

// Leaves fVolume alone, so the fades can keep scaling from the full volume.
void CFSoundResource::SetVoiceVolume(int volume)
{
    if (fPatch && fVoice != 0)
        bsSetPatchVolume(unsigned(fVoice), volume);
    else if (!fPatch && fVoice >= 0)
        bsSetChannelVolume(fVoice, volume);
}

int CFSoundResource::VoiceStatus() const
{
    return fPatch ? bsGetSoundPatchIDStatus(unsigned(fVoice)) : bsGetChannelStatus(fVoice);
}

void CFSoundResource::StopVoice()
{
    // Must come before fVoice is reset, since detaching needs the voice.
    DetachVoicePosition();
    if (fPatch && fVoice != 0)
        bsStopSoundPatch(unsigned(fVoice));
    else if (!fPatch && fVoice >= 0)
        bsStopChannel(fVoice);
    fVoice = -1;
    fSoundFlags &= ~FSOUND_ACTIVE;
}

void CFSoundResource::DetachVoicePosition()
{
    if (!(fSoundFlags & FSOUND_TRACKING))
        return;
    // A channel may have passed to another sound, so it is detached only while it still reads this
    // sound's position. Callers must therefore detach before they change fTransform.
    if (fPatch && fVoice > 0)
        bsDetachSoundPatchPosition(unsigned(fVoice));
    else if (!fPatch && fVoice >= 0 && bSoundChannel[fVoice].positionSource == Position())
        bsDetachChannelPosition(fVoice);
}

void CFSoundResource::Stop()
{
    // With a fade-out set the voice is left to Update, which fades it and then calls Stop again
    // with fFadeOut cleared.
    if (fFadeOut > 0.0f || !IsActive())
        return;
    StopVoice();
}

// Each step moves an active sound along: waiting for its delay, triggered, seen playing, then
// repeated or stopped. The time comes from the kernel timer, not from the argument.
void CFSoundResource::Update(float)
{
    if (!IsActive())
        return;
    if (!(fSoundFlags & FSOUND_TRIGGERED)) {
        if (Since(fStartTime) >= fCurrentDelay)
            Trigger();
        return;
    }
    if (fFadeIn > 0.0f) {
        const float elapsed = Since(fTriggerTime);
        // With volume 100 and a fade-in of 2000 ms, 500 ms gives 25; past the end the value is
        // capped at 100.
        SetVoiceVolume(std::min(bmFloatToInt(float(fVolume) * elapsed / fFadeIn), int(fVolume)));
        if (elapsed >= fFadeIn)
            fFadeIn = 0.0f;
    }
    if (fFadeOut > 0.0f) {
        if (fFadeIn > 0.0f) {
            // A fade-out during the fade-in goes on from where the fade-in is.
            fVolume = std::min(bmFloatToInt(float(fVolume) * Since(fTriggerTime) / fFadeIn), int(fVolume));
            SetVoiceVolume(fVolume);
            fFadeIn = 0.0f;
        } else if (fFadeOutStart == 0) {
            fFadeOutStart = bkTimerRead();
        } else {
            // With volume 100 and a fade-out of 1000 ms, 250 ms leaves 0.75, so volume 75.
            const float left = 1.0f - Since(fFadeOutStart) / fFadeOut;
            if (left > 0.0f) {
                SetVoiceVolume(bmFloatToInt(float(fVolume) * left));
            } else {
                // Cleared first, because Stop returns at once while a fade-out is set.
                fFadeOut = 0.0f;
                fFadeOutStart = 0;
                Stop();
                return;
            }
        }
    }
    const bool firstLook = !fWatched;
    fWatched = true;
    if (!(fSoundFlags & FSOUND_SEEN)) {
        if (VoiceStatus() != 0) {
            fSoundFlags |= FSOUND_SEEN;
            return;
        }
        // A voice over before the first look (shorter than an update, or
        // dropped at once) counts as played, else it would never repeat.
        if (!firstLook)
            return;
    } else if (VoiceStatus() != 0) {
        return;
    }
    if (fRepeatsLeft > 0 || fRepeatsLeft == -1) {
        // Start refills fRepeatsLeft, so the count is kept across it. A repeat count of 2 gives
        // three plays (2, 1, 0 left), and -1 repeats without end.
        const int kept = fRepeatsLeft;
        Start();
        fRepeatsLeft = kept == -1 ? -1 : kept - 1;
    } else {
        Stop();
    }
}

void CFSoundResource::SetVolume(int volume)
{
    fVolume = volume;
    if (IsActive())
        SetVoiceVolume(volume);
}

void CFSoundResource::SetRange(float nearRange, float farRange)
{
    fNearRange = nearRange;
    fFarRange = farRange;
    // The range is kept for later triggers and also given to a voice already playing.
    fSoundFlags |= FSOUND_RANGED;
    if (!IsActive())
        return;
    if (fPatch && fVoice != 0)
        bsSetPatchRange(unsigned(fVoice), nearRange, farRange);
    else if (!fPatch && fVoice >= 0)
        bsSetChannelRange(fVoice, nearRange, farRange);
}

void CFSoundResource::SetPosition(CFTransform* transform)
{
    // A voice already playing is not moved: it keeps where it was.
    DetachVoicePosition();
    if (fTransform)
        fTransform->Release(FREF_OWNER);
    fTransform = transform;
    if (transform) {
        fSoundFlags |= FSOUND_POSITIONAL;
        transform->AddRef(FREF_OWNER);
    } else {
        fSoundFlags &= ~FSOUND_POSITIONAL;
    }
}

void CFSoundResource::SetPosition(const float* position)
{
    DetachVoicePosition();
    if (fTransform)
        fTransform->Release(FREF_OWNER);
    fTransform = nullptr;
    fSoundFlags |= FSOUND_POSITIONAL;
    // The vector is copied, so the caller's may go away; a tracking voice started later follows
    // the copy.
    for (int i = 0; i < 3; i++)
        fFixedPosition[i] = position[i];
}

void CFSoundResource::SetDelayRange(float minimumSeconds, float maximumSeconds)
{
    // Read by the next Start; a delay already running stays as it is.
    fMinDelay = minimumSeconds;
    fMaxDelay = maximumSeconds;
}

void CFSoundResource::SetRepeatCount(int count) { fRepeatCount = count; }
// Update sets this back to 0 once the fade-in is done, so later repeats start at full volume.
void CFSoundResource::SetFadeIn(float milliseconds) { fFadeIn = milliseconds; }
// Setting this is enough to begin the fade: Update starts it once the sound has been triggered,
// without a call to Stop.
void CFSoundResource::SetFadeOut(float milliseconds) { fFadeOut = milliseconds; }

void CFSoundResource::StopAll()
{
    if (!feResourceHandler)
        return;
    CFResourceClient* head = &feResourceHandler->fClients;
    // Walks the clients of every mode. Stopping does not unregister a sound, and one with a
    // fade-out set plays on until Update ends it.
    for (CFResourceClient* client = head->fRegNext; client && client != head;) {
        CFResourceClient* next = client->fRegNext;
        if (client->fType == FRESOURCECLIENT_SOUNDPATCH)
            if (auto* sound = dynamic_cast<CFSoundResource*>(client))
                sound->Stop();
        client = next;
    }
}
