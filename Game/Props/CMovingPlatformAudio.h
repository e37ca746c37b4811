// The sounds of a moving platform: a reference point whose class names a
// start, a middle (travelling) and a stop sample, with second choices, and
// a pitch offset. The platform plays the start sound as it sets off, loops
// the middle one while it travels, its pitch rising with the speed from the
// sample's rate plus the offset at the slowest to the sample's own rate at
// cruise speed, and plays the stop sound as it halts.
#pragma once
#include "Audio/CSoundUser.h"
#include "Framework/Nodes/CRefPoint.h"

class CECMovingPlatformAudioRef;
class CFResourceClient;
class CFSoundResource;
class CFTransform;
enum EFResourceClientReason : int;

class CMovingPlatformAudio : public CRefPoint {
public:
    // The node's class when it is a moving-platform audio class, else null.
    const CECMovingPlatformAudioRef* Class() const;
};

// Creates the start, middle and stop sounds the audio class names (first
// choices, else second; none when both are 0) following the transform,
// each named after the node and its sample.
void FindPlatformSamples(CSoundUser* soundUser, const char* nodeName, CFSoundResource** start,
                         CFSoundResource** middle, CFSoundResource** stop, const CECMovingPlatformAudioRef* audio,
                         CFTransform* transform);

// A platform's three sounds and its middle sound's pitch range (-1.0 until
// the sample is known), with what both platforms do with them.
struct SPlatformSounds {
    // The sounds of the audio node (none without one), the middle one
    // re-pitched once its sample has loaded.
    void Create(const char* nodeName, const CMovingPlatformAudio* audio, CFTransform* transform);
    // Stops every sound; the sound context, which owns them, frees them with itself.
    void StopAll();
    // Starts the start sound unless it plays; stops a playing middle or stop sound.
    void PlayStart();
    // Stops a playing middle and stop sound; starts the start sound unless it plays.
    void PlayStartAfterOthers();
    // Starts the middle sound unless it plays, at its own pitch.
    void StartMiddle();
    // Starts the start sound, leaving the others as they are (the advanced platform's start).
    void StartStartSound();
    // Stops a playing middle and start sound; starts the stop sound unless it plays.
    void PlayStop();
    // The advanced platform's stop: only when the stop sound exists and is not
    // playing, it starts and a playing middle or start sound stops.
    void PlayStopOnce();
    void StopMiddle();
    // Starts the middle sound unless it plays, then pitches it by the speed
    // between the slowest and the cruise speed.
    void PlayMiddleAtSpeed(float speed, float minSpeed, float maxSpeed);
    // The middle sound's rates from its sample (when loaded) and the audio class's offset.
    void ReadMiddleFrequencies();
    // The channel frequency for the speed: the low frequency at the slowest,
    // the sample's rate at cruise speed.
    int MiddleFrequency(float speed, float minSpeed, float maxSpeed) const;

    CSoundUser m_soundUser;
    const CMovingPlatformAudio* m_pAudio = nullptr;
    CFSoundResource* m_pStartSound = nullptr;
    CFSoundResource* m_pMiddleSound = nullptr;
    CFSoundResource* m_pStopSound = nullptr;
    float m_middleBaseFrequency = -1.0f;
    float m_middleLowFrequency = -1.0f;
};

// The middle sound's load callback: on loading (reason 0) the sounds (user)
// read their middle frequencies.
void MiddleSoundResourceLoadCallback(EFResourceClientReason reason, CFResourceClient* client,
                                     CFResourceClient* other, void* user);
