// Sounds owned by a node: created, played, re-pitched and stopped by name
// CRC through the sound context of the root game mode's current level world.
// Without such a context every call does nothing and answers 0 (-1 for the
// plays).
#pragma once

class CFSoundContext;
class CFSoundResource;
class CFTransform;

// The current level world's sound context, or null.
CFSoundContext* CurrentWorldSoundContext();

class CSoundUser {
public:
    // A 2D sound heard from 0 to 5000 without delays; the sound, or 0.
    CFSoundResource* CreateSound(unsigned int sampleCrc, unsigned int nameCrc, int volume, unsigned int flags,
                                 unsigned int id);
    // A sound following the transform, heard within the range, without delays; the sound, or 0.
    CFSoundResource* CreateSoundPositional(unsigned int sampleCrc, unsigned int nameCrc, CFTransform* transform,
                                           float minRange, float maxRange, int volume, unsigned int flags,
                                           unsigned int id);
    // A one-shot 2D sound; the channel, or -1.
    int PlaySound(unsigned int nameCrc, int id, unsigned int flags);
    // A one-shot sound at the position; the channel, or -1.
    int PlaySoundPositional(unsigned int nameCrc, float* position, float minRange, float maxRange, int volume,
                            unsigned int flags);
    // A prop's one-shot at the position as props play them: heard from 50 to 5000 at volume 255; the
    // channel, or -1 (and nothing for a name CRC of 0).
    int PlayPropSound(unsigned int nameCrc, float* position);
    // Stops the named sound.
    void StopSound(unsigned int nameCrc);
    // The sound's channel plays at factor x its sample's base rate; nothing for no sound or no loaded sample.
    void SetPitch(CFSoundResource* sound, float factor);
};
