// A mode's sounds. One-shot sounds are played by the name CRC of a loaded
// sound patch or sample, plain or at a position; longer-lived sounds
// (CFSoundResource) are created for the mode, kept in a ring in creation
// order, advanced every frame and stopped here.
#pragma once
#include "feCore/CFFactoryClass.h"
#include "feCore/CFSoundResource.h"

class CFMode;
class CFTransform;

enum : unsigned int {
    FSOUNDCONTEXT_NOREVERB = 0x10000000,   // the sound layer's play flag 512
    FSOUNDCONTEXT_TRACKING = 0x08000000,   // a positional play follows the vector
};

class CFSoundContext : public CFFactoryClass {
public:
    explicit CFSoundContext(const char* className);
    // Stops and releases every sound, oldest first.
    ~CFSoundContext() override;
    // Advances every sound of the ring.
    void fUpdate(float dt60ths);
    void fActivate();
    void fDeactivate();
    // Plays the loaded patch, else sample, of the name once; the play's result, or -1.
    virtual int PlaySound(unsigned int nameCrc, int volume, unsigned int flags);
    // A sound of the package (-1: any) and name, registered for the mode and
    // kept in the ring, not started; the client the handler kept.
    virtual CFSoundResource* CreateSound(unsigned int packageCrc, unsigned int nameCrc, unsigned int userWord,
                                         int volume, unsigned int flags);
    // The same, following the transform.
    virtual CFSoundResource* CreateSoundPositional(unsigned int packageCrc, unsigned int nameCrc,
                                                   unsigned int userWord, CFTransform* transform, int volume,
                                                   unsigned int flags);
    // Plays once at the position (following it with 0x08000000); the play's result, or -1.
    virtual int PlaySoundPositional(unsigned int nameCrc, int volume, float* position, float nearRange,
                                    float farRange, unsigned int flags);
    // Stops the first sound of the name and releases it; 1, or 0 when none.
    virtual int StopSound(unsigned int nameCrc);
    // Stops the sound, takes it out of the ring and releases it; 1.
    int StopSound(CFSoundResource* sound);

    CFMode* fOwner;
    CFSoundResource fSounds;   // the ring's head, never loaded
};

CFFactoryClass* ClassFactory_CFSoundContext();
