/*
 * Fetches the current level world's sound context anew in each create, play and stop call, so no
 * context pointer is kept across a change of level. Created sounds go through one helper that sets
 * their range and clears their delays, while plays hand back the context's own answer. Re-pitching
 * does not use the context: it works on the sound's voice, from the frequency of the loaded
 * sample.
 */
#include "Audio/CSoundUser.h"

#include "Framework/Modes/CGameMode_World.h"
#include "bSound/bSample.h"
#include "feCore/CFSoundContext.h"
#include "feCore/CFSoundResource.h"

namespace {

constexpr float kPlainRange = 5000.0f;

// A created sound heard within the range, without delays.
CFSoundResource* Ranged(CFSoundResource* sound, float minRange, float maxRange)
{
    // A null sound passes straight through, so callers can wrap the create call without testing
    // its result first.
    if (sound) {
        sound->SetRange(minRange, maxRange);
        sound->SetDelayRange(0.0f, 0.0f);
    }
    return sound;
}

}   // namespace

CFSoundContext* CurrentWorldSoundContext()
{
    CGameMode_World* world = CGameMode_World::Current();
    // Null covers two cases, no current world and a world without a context, so callers need one
    // test only.
    return world ? world->fSoundContext : nullptr;
}

CFSoundResource* CSoundUser::CreateSound(unsigned int sampleCrc, unsigned int nameCrc, int volume, unsigned int flags,
                                         unsigned int id)
{
    CFSoundContext* context = CurrentWorldSoundContext();
    return context ? Ranged(context->CreateSound(id, sampleCrc, nameCrc, volume, flags), 0.0f, kPlainRange) : nullptr;
}

CFSoundResource* CSoundUser::CreateSoundPositional(unsigned int sampleCrc, unsigned int nameCrc,
                                                   CFTransform* transform, float minRange, float maxRange, int volume,
                                                   unsigned int flags, unsigned int id)
{
    CFSoundContext* context = CurrentWorldSoundContext();
    return context ? Ranged(context->CreateSoundPositional(id, sampleCrc, nameCrc, transform, volume, flags),
                            minRange, maxRange)
                   : nullptr;
}

int CSoundUser::PlaySound(unsigned int nameCrc, int id, unsigned int flags)
{
    CFSoundContext* context = CurrentWorldSoundContext();
    return context ? context->PlaySound(nameCrc, id, flags) : -1;
}

int CSoundUser::PlaySoundPositional(unsigned int nameCrc, float* position, float minRange, float maxRange, int volume,
                                    unsigned int flags)
{
    CFSoundContext* context = CurrentWorldSoundContext();
    return context ? context->PlaySoundPositional(nameCrc, volume, position, minRange, maxRange, flags) : -1;
}

int CSoundUser::PlayPropSound(unsigned int nameCrc, float* position)
{
    constexpr float kNear = 50.0f, kFar = 5000.0f;
    constexpr int kVolume = 255;
    constexpr unsigned kFlags = 0xC0000000u;
    return nameCrc ? PlaySoundPositional(nameCrc, position, kNear, kFar, kVolume, kFlags) : -1;
}

void CSoundUser::StopSound(unsigned int nameCrc)
{
    if (CFSoundContext* context = CurrentWorldSoundContext())
        context->StopSound(nameCrc);
}

void CSoundUser::SetPitch(CFSoundResource* sound, float factor)
{
    if (!sound)
        return;
    // The rate starts from the sample's own frequency, not from the channel's present one, so
    // repeated calls do not add up: a factor of 1.5 on a 22050 sample gives 33075 however often it
    // is set.
    auto* sample =
        reinterpret_cast<_TBSample*>(bLoadResourceByCRC(nullptr, sound->fNameCRC, BRESOURCETYPE_SAMPLE, 0));
    // The product is cut toward zero, not rounded: 0.5 on 11025 gives 5512.
    if (sample)
        bsSetChannelFrequency(sound->fVoice, int(int64_t(factor * float(sample->frequency))));
}
