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

    CFMode* fOwner;
};

CFFactoryClass* ClassFactory_CFSoundContext();
