/*
 * Creates up to three positional sounds for a moving platform and switches between them as the
 * platform sets off, travels and halts. Create must come first: it finds the samples and hooks the
 * middle sound's load callback, through which the pitch range is read once the sample is there.
 * Until then the range stays at -1.0 and the middle sound plays without being re-pitched. The play
 * methods differ mainly in whether the other sounds stop when the wanted one is missing or already
 * playing.
 */
#include "Props/CMovingPlatformAudio.h"

#include <cstdio>

#include "Framework/Main/GameNodeFactories.h"
#include "GameSchema/fEntityClasses.h"
#include "bKernel/bResource.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bSound/bSample.h"
#include "feCore/CFResourceClient.h"
#include "feCore/CFSoundResource.h"

namespace {

constexpr float kPlatformSoundNear = 50.0f;
constexpr float kPlatformSoundFar = 5000.0f;
constexpr float kPlatformSoundFarSecond = 1000.0f;   // the start sound and every second choice
constexpr int kPlatformSoundVolume = 255;
constexpr unsigned kPlatformSoundFlags = 0xC8000000u;

// One sound: the first choice (heard as far as `far`) or else the second; null for neither.
CFSoundResource* PlatformSound(CSoundUser* soundUser, const char* nodeName, unsigned first, unsigned second,
                               float far, CFTransform* transform)
{
    // An id of 0 means no choice. With first 0 and second 42, sample 42 is used and is heard to
    // 1000 units whatever `far` says.
    const unsigned sample = first ? first : second;
    if (!sample)
        return nullptr;
    char name[96];
    // Node "lift" with sample 42 becomes "lift42", so different samples of one node get different
    // names.
    std::snprintf(name, sizeof name, "%s%u", nodeName, sample);
    CFSoundResource* sound =
        soundUser->CreateSoundPositional(sample, bkStringCRC(name, 0), transform, kPlatformSoundNear,
                                         first ? far : kPlatformSoundFarSecond, kPlatformSoundVolume,
                                         kPlatformSoundFlags, unsigned(-1));
    if (sound)
        sound->SetRepeatCount(0);
    return sound;
}

bool Playing(const CFSoundResource* sound) { return sound && sound->IsActive(); }

void StopIfPlaying(CFSoundResource* sound)
{
    if (Playing(sound))
        sound->Stop();
}

}   // namespace

const CECMovingPlatformAudioRef* CMovingPlatformAudio::Class() const
{
    // The id is checked before the static_cast, which by itself would accept an entity class of
    // another kind.
    return fEntityClass && fEntityClass->fId == FENTITYCLASSID_MOVINGPLATFORMAUDIOREF
               ? static_cast<const CECMovingPlatformAudioRef*>(fEntityClass)
               : nullptr;
}

void FindPlatformSamples(CSoundUser* soundUser, const char* nodeName, CFSoundResource** start,
                         CFSoundResource** middle, CFSoundResource** stop, const CECMovingPlatformAudioRef* audio,
                         CFTransform* transform)
{
    *start = PlatformSound(soundUser, nodeName, audio->fStartSample, audio->fStartSample2, kPlatformSoundFarSecond,
                           transform);
    *middle = PlatformSound(soundUser, nodeName, audio->fMiddleSample, audio->fMiddleSample2, kPlatformSoundFar,
                            transform);
    *stop =
        PlatformSound(soundUser, nodeName, audio->fStopSample, audio->fStopSample2, kPlatformSoundFar, transform);
}

void SPlatformSounds::Create(const char* nodeName, const CMovingPlatformAudio* audio, CFTransform* transform)
{
    // Set before the callback is hooked, because ReadMiddleFrequencies needs the audio class to
    // work out the range.
    m_pAudio = audio;
    const CECMovingPlatformAudioRef* audioClass = audio ? audio->Class() : nullptr;
    if (!audioClass)
        return;
    FindPlatformSamples(&m_soundUser, nodeName, &m_pStartSound, &m_pMiddleSound, &m_pStopSound, audioClass,
                        transform);
    if (!m_pMiddleSound)
        return;
    // The callback keeps a pointer to this struct, so the struct must not move or die while the
    // sound can still call it.
    m_pMiddleSound->SetCallback(MiddleSoundResourceLoadCallback, this);
    // The sample may be in already, so the range is read at once; reading it again from the
    // callback gives the same values.
    if (m_pMiddleSound->fSample)
        ReadMiddleFrequencies();
}

void SPlatformSounds::StopAll()
{
    StopIfPlaying(m_pStartSound);
    StopIfPlaying(m_pMiddleSound);
    StopIfPlaying(m_pStopSound);
}

void SPlatformSounds::PlayStart()
{
    // With no start sound, or with one still playing, the middle and stop sounds are left running.
    if (!m_pStartSound || Playing(m_pStartSound))
        return;
    m_pStartSound->Start();
    StopIfPlaying(m_pMiddleSound);
    StopIfPlaying(m_pStopSound);
}

void SPlatformSounds::PlayStartAfterOthers()
{
    // Unlike PlayStart, this silences the other two even when there is no start sound to play.
    StopIfPlaying(m_pMiddleSound);
    StopIfPlaying(m_pStopSound);
    if (m_pStartSound && !Playing(m_pStartSound))
        m_pStartSound->Start();
}

void SPlatformSounds::StartMiddle()
{
    if (m_pMiddleSound && !Playing(m_pMiddleSound))
        m_pMiddleSound->Start();
}

void SPlatformSounds::StartStartSound()
{
    if (m_pAudio && m_pStartSound)
        m_pStartSound->Start();
}

void SPlatformSounds::PlayStop()
{
    // The platform falls silent here even without a stop sound, which PlayStopOnce does not do.
    StopIfPlaying(m_pMiddleSound);
    StopIfPlaying(m_pStartSound);
    if (m_pStopSound && !Playing(m_pStopSound))
        m_pStopSound->Start();
}

void SPlatformSounds::PlayStopOnce()
{
    if (!m_pStopSound || Playing(m_pStopSound))
        return;
    m_pStopSound->Start();
    StopIfPlaying(m_pMiddleSound);
    StopIfPlaying(m_pStartSound);
}

void SPlatformSounds::StopMiddle() { StopIfPlaying(m_pMiddleSound); }

void SPlatformSounds::PlayMiddleAtSpeed(float speed, float minSpeed, float maxSpeed)
{
    if (!m_pAudio || !m_pMiddleSound)
        return;
    if (!Playing(m_pMiddleSound))
        m_pMiddleSound->Start();
    // Asked again because Start may not have made the sound active. Without a known range and a
    // voice there is no frequency to set and no channel to set it on.
    if (Playing(m_pMiddleSound) && m_middleBaseFrequency != -1.0f && m_pMiddleSound->fVoice >= 0)
        bsSetChannelFrequency(m_pMiddleSound->fVoice, MiddleFrequency(speed, minSpeed, maxSpeed));
}

int SPlatformSounds::MiddleFrequency(float speed, float minSpeed, float maxSpeed) const
{
    // Equal speeds would divide by zero, so they count as full speed. With rates 18000 to 22000
    // and speeds 100 to 300, a speed of 200 gives a share of 0.5 and 20000. The share is not
    // clamped: 400 gives 1.5 and 24000.
    const float share = maxSpeed == minSpeed ? 1.0f : (speed - minSpeed) / (maxSpeed - minSpeed);
    return int(share * (m_middleBaseFrequency - m_middleLowFrequency) + m_middleLowFrequency);
}

void SPlatformSounds::ReadMiddleFrequencies()
{
    const CECMovingPlatformAudioRef* audioClass = m_pAudio ? m_pAudio->Class() : nullptr;
    if (!m_pMiddleSound || !audioClass)
        return;
    auto* sample = reinterpret_cast<_TBSample*>(
        bLoadResourceByCRC(nullptr, m_pMiddleSound->fNameCRC, BRESOURCETYPE_SAMPLE, 0));
    // Without the sample both rates keep their earlier values, at first -1.0, which
    // PlayMiddleAtSpeed takes as unknown.
    if (!sample)
        return;
    m_middleBaseFrequency = float(sample->frequency);
    const float low = m_middleBaseFrequency + audioClass->fPitchOffset;
    // A downward offset larger than the sample's rate stops at 0 and does not turn negative.
    m_middleLowFrequency = low < 0.0f ? 0.0f : low;
}

void MiddleSoundResourceLoadCallback(EFResourceClientReason reason, CFResourceClient*, CFResourceClient*, void* user)
{
    if (reason == EFResourceClientReason(0) && user)
        static_cast<SPlatformSounds*>(user)->ReadMiddleFrequencies();
}

CFWorldNode* NodeFactory_CMovingPlatformAudio() { return new ("File", 0, BALLOC_GAME) CMovingPlatformAudio; }
