// A mode's sounds: active while the mode is visible for sound.
#pragma once
#include "feCore/CFFactoryClass.h"

class CFMode;

class CFSoundContext : public CFFactoryClass {
public:
    explicit CFSoundContext(const char* className);
    void fUpdate(float dt60ths);
    void fActivate();
    void fDeactivate();
    // Plays the sound of the name CRC once at the volume (0 to 255); the channel, or -1.
    virtual int PlaySound(unsigned int nameCrc, int volume, unsigned int flags);

    CFMode* fOwner;
};

CFFactoryClass* ClassFactory_CFSoundContext();
