// The sound context: one-shot plays and the ring of a mode's sounds.
#include "feCore/CFSoundContext.h"

#include "bKernel/bResource.h"
#include "bKernel/heap/bHeap.h"
#include "bSound/bSound.h"
#include "feCore/CFResourceHandler.h"

namespace {

// The context's flags are its own bits, so they are translated for the sound layer: 0x18000000 (no
// reverb and tracking) gives 512, 0x08000000 alone gives 0.
unsigned int PlayFlags(unsigned int flags)
{
    return flags & FSOUNDCONTEXT_NOREVERB ? 512 : 0;
}

_TBSoundPatch* LoadedPatch(unsigned int nameCrc)
{
    return reinterpret_cast<_TBSoundPatch*>(bLoadResourceByCRC(nullptr, nameCrc, BRESOURCETYPE_SOUNDPATCH, 0));
}

_TBSample* LoadedSample(unsigned int nameCrc)
{
    return reinterpret_cast<_TBSample*>(bLoadResourceByCRC(nullptr, nameCrc, BRESOURCETYPE_SAMPLE, 0));
}

}   // namespace

// The head is itself a CFSoundResource whose constructor points its links at itself, so an empty
// ring needs no null checks when sounds are put in or taken out.
CFSoundContext::CFSoundContext(const char* className) : CFFactoryClass(className), fOwner(nullptr), fSounds(0, 0) {}

CFSoundContext::~CFSoundContext()
{
    // StopSound takes the first sound out of the ring, so the loop ends once the head points at
    // itself again.
    while (fSounds.fSoundNext != &fSounds)
        StopSound(fSounds.fSoundNext);
}

void CFSoundContext::fUpdate(float dt60ths)
{
    for (CFSoundResource* sound = fSounds.fSoundNext; sound != &fSounds;) {
        CFSoundResource* next = sound->fSoundNext;
        sound->Update(dt60ths);
        sound = next;
    }
}

void CFSoundContext::fActivate() {}
void CFSoundContext::fDeactivate() {}

int CFSoundContext::PlaySound(unsigned int nameCrc, int volume, unsigned int flags)
{
    // A patch wins over a sample of the same name. The results differ in kind: a patch ID here, a
    // channel number below.
    if (_TBSoundPatch* patch = LoadedPatch(nameCrc))
        return int(bsPlaySoundPatch(patch, volume, 0, 0, PlayFlags(flags), nullptr, nullptr));
    if (_TBSample* sample = LoadedSample(nameCrc))
        return bsPlaySample(sample, volume, 0, 0, PlayFlags(flags));
    return -1;
}

int CFSoundContext::PlaySoundPositional(unsigned int nameCrc, int volume, float* position, float nearRange,
                                        float farRange, unsigned int flags)
{
    const unsigned int play = PlayFlags(flags);
    // A tracking voice goes on reading the caller's vector, so the vector must outlive the play.
    const bool tracking = flags & FSOUNDCONTEXT_TRACKING;
    if (_TBSoundPatch* patch = LoadedPatch(nameCrc))
        return int(tracking ? bsPlayTrackingSoundPatch(patch, position, volume, 0, play, nullptr, nullptr, nearRange,
                                                       farRange, nullptr)
                            : bsPlayPositionalSoundPatch(patch, position, volume, 0, play, nearRange, farRange,
                                                         nullptr));
    if (_TBSample* sample = LoadedSample(nameCrc))
        return tracking ? bsPlayTrackingSample(sample, position, volume, 0, play, nullptr, nullptr, nearRange, farRange)
                        : bsPlayPositionalSample(sample, position, volume, 0, play, nearRange, farRange);
    return -1;
}

CFSoundResource* CFSoundContext::CreateSound(unsigned int packageCrc, unsigned int nameCrc, unsigned int userWord,
                                             int volume, unsigned int flags)
{
    auto* made = new ("File", 0, BALLOC_ENGINE) CFSoundResource(packageCrc, nameCrc);
    // Registering may load the sound at once, but it is not active yet, so Load does not start it.
    // Without a handler the new sound is kept unregistered.
    auto* sound =
        feResourceHandler ? static_cast<CFSoundResource*>(feResourceHandler->RegisterClient(made, fOwner, 0)) : made;
    sound->fUserWord = userWord;
    // Goes in between the last sound and the head. In an empty ring the last one is the head, so
    // both its links end up at the new sound.
    sound->fSoundNext = &fSounds;
    sound->fSoundPrev = fSounds.fSoundPrev;
    fSounds.fSoundPrev->fSoundNext = sound;
    fSounds.fSoundPrev = sound;
    sound->fSoundFlags = flags;
    sound->SetVolume(volume);
    return sound;
}

CFSoundResource* CFSoundContext::CreateSoundPositional(unsigned int packageCrc, unsigned int nameCrc,
                                                       unsigned int userWord, CFTransform* transform, int volume,
                                                       unsigned int flags)
{
    CFSoundResource* sound = CreateSound(packageCrc, nameCrc, userWord, volume, flags);
    sound->SetPosition(transform);
    return sound;
}

int CFSoundContext::StopSound(CFSoundResource* sound)
{
    // Stop does nothing while a fade-out is set; the destructor then cuts the voice off. The
    // unlinking comes before Release, which may delete the sound, and the links are pointed at the
    // sound itself so that its destructor's own unlinking leaves the ring alone.
    sound->Stop();
    sound->fSoundPrev->fSoundNext = sound->fSoundNext;
    sound->fSoundNext->fSoundPrev = sound->fSoundPrev;
    sound->fSoundNext = sound->fSoundPrev = sound;
    sound->Release();
    return 1;
}

int CFSoundContext::StopSound(unsigned int nameCrc)
{
    // Returns straight after the stop: the sound may be gone by then, so its link must not be read
    // again.
    for (CFSoundResource* sound = fSounds.fSoundNext; sound != &fSounds; sound = sound->fSoundNext)
        if (sound->fNameCRC == nameCrc)
            return StopSound(sound);
    return 0;
}

CFFactoryClass* ClassFactory_CFSoundContext() { return new ("File", 0, BALLOC_ENGINE) CFSoundContext("CFSoundContext"); }
