// A mode's sounds: active while the mode is visible for sound. Its users
// create sounds that follow a transform or stay put, play one-shot sounds by
// the sample's name CRC, and stop them.
#pragma once
#include "feCore/CFFactoryClass.h"

class CFMode;
class CFSoundResource;
class CFTransform;

class CFSoundContext : public CFFactoryClass {
public:
    explicit CFSoundContext(const char* className);
    void fUpdate(float dt60ths);
    void fActivate();
    void fDeactivate();
    // Plays the sound of the name CRC once at the volume (0 to 255); the channel, or -1.
    virtual int PlaySound(unsigned int nameCrc, int volume, unsigned int flags);

    // A 2D sound of the sample, named, at the volume; null when none could be made.
    virtual CFSoundResource* CreateSound(unsigned int id, unsigned int sampleCrc, unsigned int nameCrc, int volume,
                                         unsigned int flags);
    // A sound following the transform; null when none could be made.
    virtual CFSoundResource* CreateSoundPositional(unsigned int id, unsigned int sampleCrc, unsigned int nameCrc,
                                                   CFTransform* transform, int volume, unsigned int flags);
    // A one-shot sound at the position, heard within the range; the channel, or -1.
    virtual int PlaySoundPositional(unsigned int nameCrc, int volume, float* position, float minRange, float maxRange,
                                    unsigned int flags);
    // Stops the named sound.
    virtual void StopSound(unsigned int nameCrc);

    CFMode* fOwner;
};

CFFactoryClass* ClassFactory_CFSoundContext();
